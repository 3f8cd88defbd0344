// The settings of a Differential Evolution run, as the DE and DS data files
// give them, their display names and their checks.
#pragma once

#include <string>

#include "base/run_monitor.h"

namespace korvane {

// Fixed sizes of the population storage.
inline constexpr int MAXDIM = 35;   // design variables
inline constexpr int MAXPOP = 500;  // members

// The settings of one run, as the DE and DS data files give them.
struct DeSettings {
  int strategy = 0;  // 1..10
  int genmax = 0;    // generation limit (may double during a run)
  int refresh = 0;   // publish progress every this many generations
  int D = 0;         // design variables
  int NP = 0;        // population size
  double inibound_h = 0.0;  // only compared with inibound_l
  double inibound_l = 0.0;
  double F = 0.0;   // weight of the difference vectors
  double CR = 0.0;  // crossover constant, 0..1
  int seed = 0;     // > 0
  double BR = 0.0;  // birthrate; 0 = fixed birthrate
  int iade = 0;     // immune acceleration switch
  double PBA = 0.0;  // antibody share
  double PEA = 0.0;  // exposure share
  double PGA = 0.0;  // antigen share
  int hybridization = 0;  // 0 = off, else simplex choice * 10 + replacement choice
  int frequency = 0;      // a hybrid step every this many generations
  int simplexIterations = 0;

  int SimplexChoice() const { return hybridization / 10; }
  int ReplacementChoice() const { return hybridization % 10; }
};

// Display names; "" for numbers outside their tables.
const char* StrategyName(int strategy);
const char* SimplexChoiceName(int choice);
const char* ReplacementChoiceName(int choice);

// What the options panel shows of the settings.
DeSettingsView MakeSettingsView(const DeSettings& settings);

// The message of the first failing parameter check, or "" when the settings
// can run.
std::string CheckDeSettings(const DeSettings& settings);

}  // namespace korvane
