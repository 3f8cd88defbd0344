#include "base/random.h"

#include <cstdint>
#include <limits>

namespace korvane {


namespace {

// Steps taken while filling the shuffle table; the first ones are discarded
// so the table does not start with the seed's earliest, correlated values.
constexpr int kWarmUpSteps = 8;

// One step s -> a * s mod m of a multiplicative congruential generator by
// Schrage's method (m = a * q + r with r < q), which keeps every
// intermediate inside signed 32 bits.
struct Congruential {
  std::int32_t a;  // multiplier
  std::int32_t m;  // modulus
  std::int32_t q;  // m div a
  std::int32_t r;  // m mod a

  std::int32_t Step(std::int32_t s) const {
    const std::int32_t k = s / q;
    std::int32_t next = a * (s - k * q) - k * r;
    if (next < 0) next += m;
    return next;
  }
};

// The two generators combined by UniformCombined (L'Ecuyer's constants).
constexpr Congruential kCombinedFirst{40014, 2147483563, 53668, 12211};
constexpr Congruential kCombinedSecond{40692, 2147483399, 52774, 3791};
// Table slot width of the combined output, 1 + (m1 - 1) div 32.
constexpr std::int32_t kCombinedSlotWidth = 1 + (kCombinedFirst.m - 1) / kShuffleTableSize;
constexpr double kCombinedScale = 1.0 / kCombinedFirst.m;

// The Park-Miller minimal standard generator.
constexpr Congruential kMinimal{16807, 2147483647, 127773, 2836};
// Table slot width of the minimal output, 1 + (m - 1) div 32.
constexpr std::int32_t kMinimalSlotWidth = 1 + (kMinimal.m - 1) / kShuffleTableSize;
constexpr double kMinimalScale = 1.0 / kMinimal.m;

static_assert(kCombinedSlotWidth == 67108862);
static_assert(kMinimalSlotWidth == 67108864);

// The seed a seeding state word stands for: its magnitude, at least 1. The
// most negative word, whose magnitude does not fit, counts as the most
// positive one. A seed that is a multiple of one of the moduli would lock
// that generator at zero for good, so it is replaced by 1.
std::int32_t SeedFromWord(std::int32_t word, std::int32_t modulus1, std::int32_t modulus2) {
  std::int64_t seed = -static_cast<std::int64_t>(word);
  if (seed < 1) seed = 1;
  if (seed > std::numeric_limits<std::int32_t>::max()) {
    seed = std::numeric_limits<std::int32_t>::max();
  }
  if (seed % modulus1 == 0 || seed % modulus2 == 0) seed = 1;
  return static_cast<std::int32_t>(seed);
}

// Fills the shuffle table from the generator started at *state, after the
// warm-up steps; table slot 0 receives the last value.
void FillShuffleTable(const Congruential& gen, std::int32_t* state,
                      std::int32_t (&table)[kShuffleTableSize]) {
  for (int j = kShuffleTableSize + kWarmUpSteps - 1; j >= 0; --j) {
    *state = gen.Step(*state);
    if (j < kShuffleTableSize) table[j] = *state;
  }
}

}  // namespace

double UniformCombined(std::int32_t* stateWord, UniformCombinedState& shared) {
  if (*stateWord <= 0) {
    *stateWord = SeedFromWord(*stateWord, kCombinedFirst.m, kCombinedSecond.m);
    shared.secondState = *stateWord;
    FillShuffleTable(kCombinedFirst, stateWord, shared.table);
    shared.lastOutput = shared.table[0];
  }
  *stateWord = kCombinedFirst.Step(*stateWord);
  shared.secondState = kCombinedSecond.Step(shared.secondState);

  // lastOutput stays within 0..m1-2, so the slot is within the table.
  const int slot = shared.lastOutput / kCombinedSlotWidth;
  shared.lastOutput = shared.table[slot] - shared.secondState;
  shared.table[slot] = *stateWord;
  if (shared.lastOutput < 1) shared.lastOutput += kCombinedFirst.m - 1;

  const double deviate = kCombinedScale * shared.lastOutput;
  return deviate > kLargestUniformDeviate ? kLargestUniformDeviate : deviate;
}

double UniformMinimal(std::int32_t* stateWord, UniformMinimalState& shared) {
  if (*stateWord <= 0 || shared.lastOutput == 0) {
    *stateWord = SeedFromWord(*stateWord, kMinimal.m, kMinimal.m);
    FillShuffleTable(kMinimal, stateWord, shared.table);
    shared.lastOutput = shared.table[0];
  }
  *stateWord = kMinimal.Step(*stateWord);

  // Table entries are states in 1..m-1, so the slot is within the table.
  const int slot = shared.lastOutput / kMinimalSlotWidth;
  shared.lastOutput = shared.table[slot];
  shared.table[slot] = *stateWord;

  const double deviate = kMinimalScale * shared.lastOutput;
  return deviate > kLargestUniformDeviate ? kLargestUniformDeviate : deviate;
}

}  // namespace korvane
