// The two uniform random generators of the program. Their shuffle tables are
// run-wide state that the caller owns and passes in, so that a run (and its
// sequence of draws) lives in explicit objects.
#pragma once

#include <cstdint>

namespace korvane {

// Size of the Bays-Durham shuffle table of both generators.
inline constexpr int kShuffleTableSize = 32;

// Largest deviate either generator returns: 1 - 1.2e-7, so that a result
// never rounds to 1 in single precision.
inline constexpr double kLargestUniformDeviate = 1.0 - 1.2e-7;

// Shared state of UniformCombined: the shuffle table, the last table output
// and the state of the second generator.
struct UniformCombinedState {
  std::int32_t table[kShuffleTableSize] = {};
  std::int32_t lastOutput = 0;
  std::int32_t secondState = 123456789;
};

// L'Ecuyer's combined generator (two multiplicative congruential generators,
// period about 2.3e18) with a shuffle. A state word of zero or below seeds
// the generator from its magnitude and resets `shared`; the word then holds
// the first generator's state. Returns a deviate strictly between 0 and 1,
// at most kLargestUniformDeviate.
double UniformCombined(std::int32_t* stateWord, UniformCombinedState& shared);

// Shared state of UniformMinimal: the shuffle table and the last table
// output (0 until the generator is first seeded).
struct UniformMinimalState {
  std::int32_t table[kShuffleTableSize] = {};
  std::int32_t lastOutput = 0;
};

// The Park-Miller minimal standard generator (period 2147483646) with a
// shuffle. Seeds when the state word is zero or below, or on first use of
// `shared`. Returns a deviate strictly between 0 and 1, at most
// kLargestUniformDeviate.
double UniformMinimal(std::int32_t* stateWord, UniformMinimalState& shared);

}  // namespace korvane
