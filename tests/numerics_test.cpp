/*
 * Checks the numeric routines that the optimizers build on: two random generators, index-range
 * vectors and matrices, the fatal-error path and polynomial interpolation. The generators keep
 * their state in a seed word and a shared struct, both owned by the caller, so the tests can
 * compare that state with the same recurrences worked in plain 64-bit arithmetic. A failed
 * allocation ends in FatalNumericError, which prints to the error stream and throws; CaptureFatal
 * collects both texts. The interpolation routine instead reports trouble through its return value
 * and a console, and the run goes on.
 */
#include "optim/numerics.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

namespace korvane {
namespace {

// ---------------------------------------------------------------------------
// Generators
// ---------------------------------------------------------------------------

// Draws `count` deviates from a fresh generator started with `word`.
std::vector<double> CombinedDraws(std::int32_t word, int count) {
  UniformCombinedState shared;
  std::vector<double> draws;
  // Each call writes the generator's new state back into word. As word is passed by value, the
  // caller's seed stays as it was.
  for (int i = 0; i < count; ++i) draws.push_back(UniformCombined(&word, shared));
  return draws;
}

// The signature matches CombinedDraws, so both can stand in one table although their state types
// differ.
std::vector<double> MinimalDraws(std::int32_t word, int count) {
  UniformMinimalState shared;
  std::vector<double> draws;
  for (int i = 0; i < count; ++i) draws.push_back(UniformMinimal(&word, shared));
  return draws;
}

// The function pointer hides which state type a generator needs, so one loop can put both through
// the same checks.
struct GeneratorCase {
  const char* name;
  std::vector<double> (*draws)(std::int32_t word, int count);
};

const GeneratorCase kGenerators[] = {
    {"UniformCombined", CombinedDraws},
    {"UniformMinimal", MinimalDraws},
};

// Zero cannot serve as a state, because multiplying it modulo anything gives zero again. A zero
// seed therefore has to be replaced, and it acts as magnitude 1. The draws come from equal integer
// states, so exact comparison of the doubles is right.
TEST(UniformGeneratorsTest, ZeroSeedGivesTheSequenceOfMinusOne) {
  for (const auto& gen : kGenerators) {
    SCOPED_TRACE(gen.name);
    EXPECT_EQ(gen.draws(0, 200), gen.draws(-1, 200));
  }
}

TEST(UniformGeneratorsTest, SameSeedRepeatsAndOtherSeedsDiffer) {
  for (const auto& gen : kGenerators) {
    SCOPED_TRACE(gen.name);
    EXPECT_EQ(gen.draws(-4711, 500), gen.draws(-4711, 500));
    EXPECT_NE(gen.draws(-4711, 50), gen.draws(-4712, 50));
  }
  // The same seed must not lead both generators through the same sequence.
  EXPECT_NE(CombinedDraws(-4711, 50), MinimalDraws(-4711, 50));
  EXPECT_NE(CombinedDraws(-1, 50), MinimalDraws(-1, 50));
}

// A used shared state re-seeded with a negative word must restart the
// sequence exactly: that is what makes a run reproducible from its seed.
TEST(UniformGeneratorsTest, ReseedingAUsedStateRestartsTheSequence) {
  const std::vector<double> fresh = CombinedDraws(-99, 100);
  UniformCombinedState combined;
  std::int32_t word = -12345;
  // These draws leave a used shuffle table, last output and second state behind. Re-seeding must
  // replace them all: a stale table slot would show up as soon as a draw selected it.
  for (int i = 0; i < 777; ++i) UniformCombined(&word, combined);
  word = -99;
  std::vector<double> again;
  for (int i = 0; i < 100; ++i) again.push_back(UniformCombined(&word, combined));
  EXPECT_EQ(again, fresh);

  // The minimal generator has its own state type and seeding, so the check is repeated for it.
  const std::vector<double> freshMinimal = MinimalDraws(-99, 100);
  UniformMinimalState minimal;
  word = -12345;
  for (int i = 0; i < 777; ++i) UniformMinimal(&word, minimal);
  word = -99;
  std::vector<double> againMinimal;
  for (int i = 0; i < 100; ++i) againMinimal.push_back(UniformMinimal(&word, minimal));
  EXPECT_EQ(againMinimal, freshMinimal);
}

// Includes the seeds whose magnitude equals a modulus (they would lock a
// generator at zero), the word whose magnitude does not fit 32 bits, and a
// positive word on a fresh state.
TEST(UniformGeneratorsTest, DeviatesStayStrictlyInsideTheUnitInterval) {
  const std::int32_t seeds[] = {-1,          0,           1,           -59746541,
                                -2147483647, -2147483563, -2147483399, INT32_MIN,
                                INT32_MAX};
  for (const auto& gen : kGenerators) {
    for (std::int32_t seed : seeds) {
      SCOPED_TRACE(std::string(gen.name) + " seed " + std::to_string(seed));
      const std::vector<double> draws = gen.draws(seed, 20000);
      // The starting values lie at the opposite ends, so the first draw inside the interval
      // replaces both.
      double lowest = 1.0;
      double highest = 0.0;
      for (double u : draws) {
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
      }
      EXPECT_GT(lowest, 0.0);
      EXPECT_LT(highest, 1.0);
      // The literal is 1 - 1.2e-7. It is checked beside the named constant so that the limit does
      // not rest on the constant alone.
      EXPECT_LE(highest, 0.99999988);
      EXPECT_LE(highest, kLargestUniformDeviate);
      // A working generator spreads over the interval.
      EXPECT_LT(lowest, 0.01);
      EXPECT_GT(highest, 0.99);
    }
  }
}

TEST(UniformGeneratorsTest, LongRunStaysInRangeAndAveragesOneHalf) {
  UniformCombinedState combined;
  UniformMinimalState minimal;
  std::int32_t combinedWord = -7;
  std::int32_t minimalWord = -7;
  double combinedSum = 0.0;
  double minimalSum = 0.0;
  constexpr int kDraws = 1000000;
  for (int i = 0; i < kDraws; ++i) {
    const double a = UniformCombined(&combinedWord, combined);
    const double b = UniformMinimal(&minimalWord, minimal);
    // ASSERT stops at the first bad draw; an EXPECT could report up to a million of them.
    ASSERT_TRUE(a > 0.0 && a <= kLargestUniformDeviate) << a;
    ASSERT_TRUE(b > 0.0 && b <= kLargestUniformDeviate) << b;
    combinedSum += a;
    minimalSum += b;
  }
  // A uniform deviate has a standard deviation of about 0.289, so the mean of a million draws
  // strays by about 0.0003. The tolerance is nearly seven times that, and the fixed seed makes the
  // result the same in each run.
  EXPECT_NEAR(combinedSum / kDraws, 0.5, 0.002);
  EXPECT_NEAR(minimalSum / kDraws, 0.5, 0.002);
}

TEST(UniformGeneratorsTest, IndependentStatesDoNotAffectEachOther) {
  // The reference sequences are drawn with no other generator in between, then compared with the
  // same seeds drawn in alternation.
  const std::vector<double> combinedAlone = CombinedDraws(-31, 300);
  const std::vector<double> minimalAlone = MinimalDraws(-31, 300);

  UniformCombinedState combinedA, combinedB;
  UniformMinimalState minimalA, minimalB;
  std::int32_t wordA = -31, wordB = -5, wordC = -31, wordD = -5;
  std::vector<double> combinedInterleaved, minimalInterleaved;
  for (int i = 0; i < 300; ++i) {
    combinedInterleaved.push_back(UniformCombined(&wordA, combinedA));
    UniformCombined(&wordB, combinedB);
    // This happens at i = 0, 50, 100, 150, 200 and 250, so B's table is rebuilt six times while A
    // is in use.
    if (i % 50 == 0) wordB = -(i + 1);  // re-seeding B must leave A alone
    minimalInterleaved.push_back(UniformMinimal(&wordC, minimalA));
    UniformMinimal(&wordD, minimalB);
    if (i % 50 == 0) wordD = -(i + 1);
  }
  EXPECT_EQ(combinedInterleaved, combinedAlone);
  EXPECT_EQ(minimalInterleaved, minimalAlone);
}

// Plain 64-bit modular steps, independent of the 32-bit Schrage arithmetic.
std::int64_t ModStep(std::int64_t s, std::int64_t a, std::int64_t m) { return a * s % m; }

TEST(UniformMinimalTest, FollowsTheParkMillerRecurrence) {
  constexpr std::int64_t kM = 2147483647;
  // The first states of the minimal standard generator from 1, and its
  // well-known 10000th state.
  std::vector<std::int64_t> x = {1};
  // x[k] is the state after k steps from 1, so the indices below can be read as step counts.
  for (int k = 1; k <= 10000; ++k) x.push_back(ModStep(x.back(), 16807, kM));
  ASSERT_EQ(x[1], 16807);
  ASSERT_EQ(x[2], 282475249);
  ASSERT_EQ(x[3], 1622650073);
  ASSERT_EQ(x[10000], 1043618065);

  // Seeding from 1 takes 40 steps: the first 8 are discarded, x[9]..x[40]
  // fill slots 31..0, and the last output starts as slot 0 = x[40]. The
  // first call then steps to x[41]; x[40] = 784558821 selects slot
  // 784558821 / 67108864 = 11, which holds x[29] = 893351816.
  UniformMinimalState shared;
  std::int32_t word = -1;
  const double first = UniformMinimal(&word, shared);
  EXPECT_EQ(x[40], 784558821);
  // The word holds the new state, while the value returned comes from the table; the two differ
  // because of the shuffle.
  EXPECT_EQ(word, x[41]);
  EXPECT_EQ(shared.lastOutput, 893351816);
  EXPECT_EQ(x[29], 893351816);
  EXPECT_DOUBLE_EQ(first, 893351816.0 / 2147483647.0);
  EXPECT_EQ(shared.table[11], x[41]);  // the used slot takes the new state
  // Slot s was filled with x[40 - s]: slot 31 holds x[9] and slot 0 holds x[40]. All but the used
  // slot must still hold their seeding values after one call.
  for (int slot = 0; slot < 32; ++slot) {
    if (slot != 11) {
      EXPECT_EQ(shared.table[slot], x[40 - slot]) << slot;
    }
  }

  // The state word carries the plain recurrence: after the 40 seeding steps
  // each call adds one step.
  for (int call = 2; call <= 9960; ++call) UniformMinimal(&word, shared);
  EXPECT_EQ(word, 1043618065);
}

// A model of the combined generator with plain 64-bit modular arithmetic.
struct CombinedModel {
  // The two component generators have different moduli; outputs are formed modulo kM1 - 1 and
  // scaled by kM1.
  static constexpr std::int64_t kM1 = 2147483563;
  static constexpr std::int64_t kM2 = 2147483399;
  std::int64_t first = 0;
  std::int64_t second = 0;
  std::int64_t table[32] = {};
  std::int64_t last = 0;

  // The seed is the positive magnitude; the generator under test gets the same number negated.
  // Only the first component runs during seeding, so the second still equals the seed when Next is
  // first called.
  explicit CombinedModel(std::int64_t seed) : first(seed), second(seed) {
    // Of the 40 steps, those for j = 39 to 32 are discarded. The 9th state then goes into slot 31
    // and the 40th into slot 0, so slot j holds state 40 - j.
    for (int j = 39; j >= 0; --j) {
      first = ModStep(first, 40014, kM1);
      if (j < 32) table[j] = first;
    }
    last = table[0];
  }
  std::int64_t Next() {
    first = ModStep(first, 40014, kM1);
    second = ModStep(second, 40692, kM2);
    // The last output lies in 1 to 2147483562, and 32 times 67108862 is 2147483584, so the slot is
    // at most 31.
    const std::int64_t slot = last / 67108862;
    // The slot must be read before the next line overwrites it with the first component's new
    // state.
    last = table[slot] - second;
    table[slot] = first;
    // The difference can be zero or negative. Adding kM1 - 1 brings it back into range: 0 becomes
    // 2147483562, and the lowest possible difference, 1 - 2147483398, becomes 165.
    if (last < 1) last += kM1 - 1;
    return last;
  }
};

TEST(UniformCombinedTest, FirstDrawForSeedMinusOneByHand) {
  // From 1 the first generator's 40th state selects slot 25 of the table,
  // which holds its 15th state, 612891482; the second generator's first
  // state is 40692, so the output is 612891482 - 40692 = 612850790.
  CombinedModel model(1);
  // The model has only been seeded here, so last is still the 40th state that picks the slot for
  // the first draw.
  EXPECT_EQ(model.last / 67108862, 25);
  EXPECT_EQ(model.table[25], 612891482);

  UniformCombinedState shared;
  std::int32_t word = -1;
  const double first = UniformCombined(&word, shared);
  EXPECT_EQ(shared.secondState, 40692);
  EXPECT_EQ(shared.lastOutput, 612850790);
  EXPECT_EQ(word, 1454538876);  // the first generator's 41st state
  EXPECT_EQ(shared.table[25], 1454538876);
  EXPECT_DOUBLE_EQ(first, 612850790.0 / 2147483563.0);
}

TEST(UniformCombinedTest, MatchesThePlainModularModel) {
  // 2147483562 is one below the first modulus and above the second, so the second component starts
  // from a value that its first step has to reduce.
  for (std::int32_t seed : {1, 17, 2147483562, 123456789}) {
    SCOPED_TRACE(seed);
    CombinedModel model(seed);
    UniformCombinedState shared;
    std::int32_t word = -seed;
    for (int i = 0; i < 20000; ++i) {
      const double u = UniformCombined(&word, shared);
      const std::int64_t expected = model.Next();
      // The integer states are compared before the scaled value, so a mismatch names the component
      // and the draw at which the sequences part.
      ASSERT_EQ(shared.lastOutput, expected) << "draw " << i;
      ASSERT_EQ(word, model.first) << "draw " << i;
      ASSERT_EQ(shared.secondState, model.second) << "draw " << i;
      // The cap matters for outputs from 2147483306 upwards: 2147483562 / 2147483563 would be
      // about 0.9999999995, above the largest deviate allowed.
      ASSERT_DOUBLE_EQ(u, std::min(expected / 2147483563.0, 1.0 - 1.2e-7));
    }
  }
}

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------

TEST(NumVectorTest, IndexRangesAndContiguity) {
  struct Range {
    long lo, hi;
  };
  // The ranges cover a lower bound of one, of zero, a range across zero and a single element. For
  // -3..4 the size is 4 + 3 + 1 = 8.
  for (Range r : {Range{1, 10}, Range{0, 4}, Range{-3, 4}, Range{7, 7}}) {
    SCOPED_TRACE(std::to_string(r.lo) + ".." + std::to_string(r.hi));
    NumVector<double> v = dvector(r.lo, r.hi);
    ASSERT_TRUE(v.allocated());
    EXPECT_EQ(v.lo(), r.lo);
    EXPECT_EQ(v.hi(), r.hi);
    EXPECT_EQ(v.size(), r.hi - r.lo + 1);
    EXPECT_EQ(&v[r.lo], v.data());
    for (long i = r.lo; i <= r.hi; ++i) {
      EXPECT_EQ(v[i], 0.0);  // elements start zeroed
      EXPECT_EQ(&v[i], v.data() + (i - r.lo));
      v[i] = 100.0 * i;
    }
    // Values written through the index are read back through the raw pointer, which shows that
    // both reach the same elements.
    for (long i = r.lo; i <= r.hi; ++i) EXPECT_EQ(v.data()[i - r.lo], 100.0 * i);
    release_dvector(v, r.lo, r.hi);
    EXPECT_FALSE(v.allocated());
  }

  // A range whose upper bound is one below the lower is a valid empty vector. A wider reversal
  // such as 5..3 is a fatal error, as tested further down.
  NumVector<double> empty = dvector(1, 0);
  EXPECT_TRUE(empty.allocated());
  EXPECT_EQ(empty.size(), 0);
}

TEST(NumVectorTest, OtherElementTypesAndMoves) {
  NumVector<std::int32_t> iv = ivector(0, 9);
  NumVector<std::int32_t> lv = lvector(-5, -1);
  NumVector<unsigned char> cv = cvector(1, 3);
  NumVector<float> fv = vector(2, 4);
  for (long i = 0; i <= 9; ++i) iv[i] = static_cast<std::int32_t>(i * i);
  lv[-5] = -50;
  lv[-1] = -10;
  cv[3] = 255;
  fv[4] = 0.5f;
  EXPECT_EQ(iv[9], 81);
  EXPECT_EQ(lv.data()[0], -50);
  // Index -1 in a vector that starts at -5 is element -1 - (-5) = 4 of the block.
  EXPECT_EQ(lv.data()[4], -10);
  EXPECT_EQ(cv.data()[2], 255);
  EXPECT_EQ(fv.data()[2], 0.5f);

  // The address is taken before the move, so the check below can tell that the block was handed
  // over and not copied.
  std::int32_t* elements = iv.data();
  NumVector<std::int32_t> moved = std::move(iv);
  EXPECT_FALSE(iv.allocated());
  EXPECT_EQ(moved.data(), elements);
  EXPECT_EQ(moved[9], 81);
  moved = ivector(1, 2);  // the old block is freed, the new one taken over
  EXPECT_EQ(moved.lo(), 1);
  EXPECT_EQ(moved.hi(), 2);
  release_ivector(moved, 1, 2);
  release_lvector(lv, -5, -1);
  release_cvector(cv, 1, 3);
  release_vector(fv, 2, 4);
  EXPECT_FALSE(moved.allocated() || lv.allocated() || cv.allocated() || fv.allocated());
}

TEST(NumMatrixTest, SimplexShapedMatrixHasRowsBackToBack) {
  for (long D : {1L, 2L, 5L, 35L}) {
    SCOPED_TRACE(D);
    NumMatrix<double> m = double_matrix(1, D + 1, 1, D);
    EXPECT_EQ(m.rows(), D + 1);
    EXPECT_EQ(m.cols(), D);
    EXPECT_EQ(&m[1][1], m.data());
    // Row i + 1 must start exactly D elements after row i, which is what lets the matrix be passed
    // on as one array.
    for (long i = 1; i <= D; ++i) EXPECT_EQ(&m[i + 1][1], &m[i][1] + D);
    for (long i = 1; i <= D + 1; ++i) {
      // With at most 35 columns, 1000 i + j is different for each cell, so a misplaced element
      // cannot pass unnoticed.
      for (long j = 1; j <= D; ++j) m[i][j] = 1000.0 * i + j;
    }
    // The whole matrix read as one array, row after row.
    const double* walk = m.data();
    for (long i = 1; i <= D + 1; ++i) {
      for (long j = 1; j <= D; ++j) EXPECT_EQ(*walk++, 1000.0 * i + j);
    }
    release_double_matrix(m, 1, D + 1, 1, D);
    EXPECT_FALSE(m.allocated());
  }
}

TEST(NumMatrixTest, OtherLowerBoundsAndElementTypes) {
  struct Bounds {
    long rlo, rhi, clo, chi;
  };
  for (Bounds b : {Bounds{0, 2, 0, 3}, Bounds{-2, 1, 3, 5}, Bounds{5, 7, -4, -1},
                   Bounds{1, 1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(b.rlo) + ".." + std::to_string(b.rhi) + " x " +
                 std::to_string(b.clo) + ".." + std::to_string(b.chi));
    NumMatrix<std::int32_t> m = int_matrix(b.rlo, b.rhi, b.clo, b.chi);
    const long ncol = b.chi - b.clo + 1;
    EXPECT_EQ(&m[b.rlo][b.clo], m.data());
    for (long i = b.rlo; i <= b.rhi; ++i) {
      for (long j = b.clo; j <= b.chi; ++j) {
        EXPECT_EQ(m[i][j], 0);
        // Elements lie row by row, counted from both lower bounds. For rows -2..1 and columns
        // 3..5, element [0][4] is at offset (0 + 2) * 3 + (4 - 3) = 7.
        EXPECT_EQ(&m[i][j], m.data() + (i - b.rlo) * ncol + (j - b.clo));
        m[i][j] = static_cast<std::int32_t>(100 * i + j);
      }
    }
    EXPECT_EQ(m[b.rhi][b.chi], 100 * b.rhi + b.chi);
    release_int_matrix(m, b.rlo, b.rhi, b.clo, b.chi);
  }

  NumMatrix<float> f = matrix(1, 3, 1, 2);
  f[3][2] = 2.5f;
  // In a matrix of three rows and two columns, [3][2] is the last element, at offset 2 * 2 + 1 =
  // 5.
  EXPECT_EQ(f.data()[5], 2.5f);
  NumMatrix<float> moved = std::move(f);
  EXPECT_FALSE(f.allocated());
  EXPECT_EQ(moved[3][2], 2.5f);
  release_matrix(moved, 1, 3, 1, 2);

  // As with vectors, a row range of 1..0 is accepted and gives no rows.
  NumMatrix<double> empty = double_matrix(1, 0, 1, 4);
  EXPECT_EQ(empty.rows(), 0);
}

// ---------------------------------------------------------------------------
// Fatal errors
// ---------------------------------------------------------------------------

// The error stream without the lines a sanitizer runtime adds itself: built
// with AddressSanitizer and run with allocator_may_return_null=1, a request no
// heap can meet still comes back null, but the runtime first prints
// "==<pid>==WARNING: AddressSanitizer failed to allocate ... bytes".
std::string WithoutSanitizerLines(const std::string& text) {
  std::string kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The end is put after the newline, so kept lines retain their breaks. A last line without one
    // runs to the end of the text, and start moves forward on each pass.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string_view line(text.data() + start, end - start);
    // Both marks are required, so a line that shows only one of them is kept and compared.
    const bool sanitizer = line.starts_with("==") && line.find("Sanitizer failed to allocate") !=
                                                         std::string_view::npos;
    if (!sanitizer) kept.append(line);
    start = end;
  }
  return kept;
}

// Runs `body`, which must end in FatalNumericError; returns what it wrote to
// the error stream and stores the text the abort carried.
std::string CaptureFatal(const std::function<void()>& body, std::string* abortText) {
  ::testing::internal::CaptureStderr();
  try {
    body();
    // This is reached only if body returns normally. It records the failure without leaving the
    // function, so the capture is still ended below and abortText stays as it was.
    ADD_FAILURE() << "no fatal numeric error";
  } catch (const FatalNumericAbort& abort) {
    *abortText = abort.what();
  }
  return WithoutSanitizerLines(::testing::internal::GetCapturedStderr());
}

TEST(FatalNumericErrorTest, PrintsThreeLinesAndAbortsTheRunWithItsText) {
  std::string text;
  // The error stream carries the message between two fixed lines, while the exception carries the
  // message alone.
  EXPECT_EQ(CaptureFatal([] { FatalNumericError("NMAX exceeded"); }, &text),
            "Numerical Recipes run-time error...\n"
            "NMAX exceeded\n"
            "...now exiting to system...\n");
  EXPECT_EQ(text, "NMAX exceeded");
}

TEST(FatalNumericErrorTest, ImpossibleOrExhaustingAllocationsAreFatal) {
  // The shift needs a 64-bit long. As a count of doubles it asks for 2^61 bytes.
  constexpr long kHuge = 1L << 58;  // passes the size checks, but no heap has it
  struct Case {
    const char* what;
    std::function<void()> allocate;
    const char* message;
  };
  // Vector failures name the function called. Matrix failures carry 1 for the row range or row
  // table and 2 for the column range or the elements. The overflowing count is 2^20 rows of 2^45
  // columns, or 2^65 elements, more than 64 bits can count.
  const Case cases[] = {
      {"reversed vector range", [] { dvector(5, 3); }, "allocation failure in dvector()"},
      {"exhausted dvector", [] { dvector(1, kHuge); }, "allocation failure in dvector()"},
      {"overflowing range", [] { ivector(LONG_MIN, LONG_MAX); },
       "allocation failure in ivector()"},
      {"exhausted vector", [] { vector(1, kHuge); }, "allocation failure in vector()"},
      {"exhausted cvector", [] { cvector(0, kHuge); }, "allocation failure in cvector()"},
      {"exhausted lvector", [] { lvector(0, kHuge); }, "allocation failure in lvector()"},
      {"reversed row range", [] { double_matrix(3, 1, 1, 2); },
       "allocation failure 1 in matrix()"},
      {"exhausted row table", [] { double_matrix(1, kHuge, 1, 1); },
       "allocation failure 1 in matrix()"},
      {"reversed column range", [] { double_matrix(1, 2, 4, 1); },
       "allocation failure 2 in matrix()"},
      {"overflowing element count", [] { matrix(1, 1L << 20, 1, 1L << 45); },
       "allocation failure 2 in matrix()"},
      {"exhausted element block", [] { int_matrix(1, 4, 1, kHuge / 4); },
       "allocation failure 2 in matrix()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    // CaptureFatal fills text while this comparison is evaluated, so the check of text has to come
    // after it.
    EXPECT_EQ(CaptureFatal(c.allocate, &text), std::string("Numerical Recipes run-time error...\n") +
                                                    c.message + "\n...now exiting to system...\n");
    EXPECT_EQ(text, c.message);
  }
}

// ---------------------------------------------------------------------------
// polint
// ---------------------------------------------------------------------------

// p(x) = sum of coefficients[k] x^k.
double Polynomial(const std::vector<double>& coefficients, double x) {
  double value = 0.0;
  // Horner's scheme from the highest coefficient down: {1, -3} at x = 2 gives -3, then -3 * 2 + 1
  // = -5. Testing k before decrementing it lets an unsigned index reach 0 without wrapping round.
  for (auto k = coefficients.size(); k-- > 0;) value = value * x + coefficients[k];
  return value;
}

TEST(PolintTest, ReproducesPolynomialsOfDegreeNMinusOne) {
  struct Case {
    std::vector<double> abscissae;  // n points, in any order
    std::vector<double> coefficients;
  };
  // Each case has as many coefficients as points, so exactly one polynomial of degree n - 1 or
  // less passes through them and the result must be that polynomial at any x.
  const Case cases[] = {
      {{0.3}, {2.5}},
      {{-1.0, 2.0}, {1.0, -3.0}},
      {{0.0, 0.5, 1.5, 2.0}, {1.0, -2.0, 0.5, 3.0}},
      {{2.0, -1.0, 0.25, 1.0}, {-0.5, 0.0, 4.0, -1.0}},
      {{-2.0, -1.1, 0.0, 0.7, 1.9, 3.0}, {0.1, 1.0, -0.3, 0.2, -0.05, 0.01}},
  };
  StringConsole console;
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.abscissae.size());
    SCOPED_TRACE(n);
    // The routine counts its points from 1, so the arrays are one longer than the number of
    // points.
    std::vector<double> xa(n + 1, 0.0), ya(n + 1, 0.0);  // element 0 unused
    for (int i = 1; i <= n; ++i) {
      xa[i] = c.abscissae[i - 1];
      ya[i] = Polynomial(c.coefficients, xa[i]);
    }
    // The values include some of the given points, places between them, and -2.5 and 3.5, which
    // lie outside all the sets and need extrapolation.
    for (double x : {-2.5, -1.0, 0.0, 0.3, 0.8, 1.25, 2.0, 3.5}) {
      double y = 0.0, dy = 0.0;
      ASSERT_EQ(polint(xa.data(), ya.data(), n, x, &y, &dy, console), 1);
      EXPECT_NEAR(y, Polynomial(c.coefficients, x), 1e-10) << "x = " << x;
    }
  }
  EXPECT_EQ(console.Text(), "");
}

// With one point more than the degree needs, the last correction, which is
// the error estimate, vanishes.
TEST(PolintTest, ErrorEstimateVanishesWhenThePolynomialIsOfLowerDegree) {
  const std::vector<double> cubic = {1.0, -1.0, 2.0, 0.5};
  // The leading 0.0 is the unused element 0; the five points are -1, 0, 0.5, 1 and 2, one more
  // than a cubic needs.
  const double xa[] = {0.0, -1.0, 0.0, 0.5, 1.0, 2.0};
  double ya[6] = {};
  for (int i = 1; i <= 5; ++i) ya[i] = Polynomial(cubic, xa[i]);
  StringConsole console;
  // dy starts at 1, so the check for zero can pass only if the call writes it.
  double y = 0.0, dy = 1.0;
  ASSERT_EQ(polint(xa, ya, 5, 0.7, &y, &dy, console), 1);
  EXPECT_NEAR(y, Polynomial(cubic, 0.7), 1e-12);
  EXPECT_NEAR(dy, 0.0, 1e-12);

  // For a function that is no polynomial the estimate is of the size of the
  // actual error.
  const double sa[] = {0.0, 0.0, 0.4, 0.8, 1.2};
  double sy[5] = {};
  for (int i = 1; i <= 4; ++i) sy[i] = std::sin(sa[i]);
  ASSERT_EQ(polint(sa, sy, 4, 0.6, &y, &dy, console), 1);
  const double error = std::fabs(y - std::sin(0.6));
  EXPECT_GT(std::fabs(dy), 0.0);
  // The estimate is the last correction and no strict bound, so the error is only required to stay
  // within ten times its size.
  EXPECT_LT(error, 10.0 * std::fabs(dy));
  EXPECT_LT(std::fabs(dy), 1e-2);
}

TEST(PolintTest, EqualAbscissaeReportAndReturnZeroWithoutEndingTheProcess) {
  // The second and third points share the abscissa 1.0, so the difference between them, a divisor
  // in the interpolation, is zero.
  const double xa[] = {0.0, 0.0, 1.0, 1.0, 2.0};
  const double ya[] = {0.0, 1.0, 2.0, 3.0, 4.0};
  StringConsole console;
  double y = -7.0, dy = -7.0;
  EXPECT_EQ(polint(xa, ya, 4, 0.4, &y, &dy, console), 0);
  EXPECT_EQ(console.Text(), "\nError in routine polint");
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_TRUE(std::isfinite(dy));

  // The routine stays usable afterwards.
  console.Clear();
  const double good[] = {0.0, 0.0, 1.0};
  const double values[] = {0.0, 1.0, 3.0};
  ASSERT_EQ(polint(good, values, 2, 0.5, &y, &dy, console), 1);
  // The line through (0, 1) and (1, 3) has the value 2 at x = 0.5.
  EXPECT_DOUBLE_EQ(y, 2.0);
  EXPECT_EQ(console.Text(), "");
}

TEST(PolintTest, NoPointsIsAFailure) {
  const double xa[] = {0.0};
  StringConsole console;
  double y = 5.0, dy = 5.0;
  // With no points the call returns 0 like the case above, but it writes no message and leaves y
  // at its earlier value.
  EXPECT_EQ(polint(xa, xa, 0, 1.0, &y, &dy, console), 0);
  EXPECT_EQ(y, 5.0);
  EXPECT_EQ(console.Text(), "");
}

}  // namespace
}  // namespace korvane
