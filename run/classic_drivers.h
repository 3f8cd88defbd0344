// The drivers of the classic minimizers: Downhill Simplex ("DownSimp"),
// Powell's method ("Powell") and simulated annealing ("SimAnneal"). Each
// sets up its optimizer around the run's design, runs it on the run's
// objective, prints its report and evaluates the best design once more with
// the final-output flag set. The design is left at the best point found.
#pragma once

#include <string>
#include <string_view>

#include "base/case_folder.h"
#include "base/records.h"
#include "design/design_vector.h"
#include "design/run_state.h"
#include "optim/annealing.h"

namespace korvane {

// Iteration limit of the Downhill Simplex driver's search.
inline constexpr int kDownhillSimplexIterations = 5000;

// Each returns true: these optimizers always run (the annealing driver ends
// the run with FatalNumericAbort when its data file cannot be read).
bool OptimizeDownhillSimplex(const RunContext& context, DesignVector& design, double ftol);
bool OptimizePowell(const RunContext& context, DesignVector& design, double ftol);
bool OptimizeAnnealing(const RunContext& context, DesignVector& design, double ftol);

// The annealing data file (named by "SimAnnIn.r"): m, epsilon and k on one
// line, read with "%d", "%lf" and "%lf" and written as "%d %f %f\n".

// Reads the three numbers in turn and stops at the first that does not
// convert; the ones the file lacks keep their values and *complete, when
// given, tells whether all three were read. Fails with a message naming the
// file (and the line and value) when it cannot be opened, for a NaN or
// infinity and for an m beyond the range of int (which would wrap round).
Status ReadAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                             AnnealingSchedule* schedule, bool* complete = nullptr);

// Replaces the file with the schedule. Returns ok; an error after
// "\nError opening %s" when it cannot be written, an earlier file of that
// name then staying as it was.
Status WriteAnnealingDataFile(const CaseFolder& folder, std::string_view fileName,
                              const AnnealingSchedule& schedule, Console& console);

// Follows "SimAnnIn.r" to the annealing data file (its name into *dataFile)
// and reads the schedule. Fails, with a message naming the file, when either
// file cannot be opened (cannotOpen set), the three numbers cannot be read
// or m is negative (every stage would end before its first evaluation, and
// the stages would follow one another for ever). The run makes this check
// before anything is evaluated; the driver makes it again.
Status ReadAnnealingSchedule(const CaseFolder& folder, Console& console,
                             AnnealingSchedule* schedule, std::string* dataFile);

}  // namespace korvane
