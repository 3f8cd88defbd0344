#include "optim/numerics.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

namespace korvane {

void FatalNumericError(const char* text) {
  std::fputs("Numerical Recipes run-time error...\n", stderr);
  std::fputs(text, stderr);
  std::fputs("\n", stderr);
  std::fputs("...now exiting to system...\n", stderr);
  std::fflush(stderr);
  throw FatalNumericAbort(text);
}

// ---------------------------------------------------------------------------
// Vectors and matrices
// ---------------------------------------------------------------------------

namespace {

// Largest element count of one block of T whose size in bytes still fits a
// pointer difference.
template <class T>
constexpr long MaxBlockElements() {
  constexpr auto limit = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T);
  constexpr auto longMax = static_cast<std::size_t>(std::numeric_limits<long>::max());
  return static_cast<long>(limit < longMax ? limit : longMax);
}

// The row pointer for a row whose column `clo` is at `firstColumn`, so that
// indexing it with a column number reaches that column. For lower column
// bounds other than 0 and 1 this address lies outside the element block,
// which pointer arithmetic may not form; integer arithmetic on the address
// may, and indexing then brings every valid column back inside the block.
template <class T>
T* PositionRow(T* firstColumn, long clo) {
  const auto address = reinterpret_cast<std::uintptr_t>(firstColumn);
  const auto shift = static_cast<std::uintptr_t>(clo) * sizeof(T);  // modular for clo < 0
  return reinterpret_cast<T*>(address - shift);
}

}  // namespace

template <class T>
NumVector<T> NumVector<T>::Allocate(long lo, long hi, const char* failureText) {
  long span = 0;  // hi - lo; -1 for an empty vector
  if (__builtin_sub_overflow(hi, lo, &span) || span < -1 ||
      span > MaxBlockElements<T>() - 2) {
    FatalNumericError(failureText);
  }
  // One spare element ahead of the range.
  T* block = new (std::nothrow) T[static_cast<std::size_t>(span + 2)]();
  if (block == nullptr) FatalNumericError(failureText);
  NumVector v;
  v.block_ = block;
  v.lo_ = lo;
  v.hi_ = hi;
  return v;
}

template <class T>
NumMatrix<T> NumMatrix<T>::Allocate(long rlo, long rhi, long clo, long chi,
                                    const char* rowTableFailure, const char* blockFailure) {
  long rowSpan = 0;  // rhi - rlo
  if (__builtin_sub_overflow(rhi, rlo, &rowSpan) || rowSpan < -1 ||
      rowSpan > MaxBlockElements<T*>() - 2) {
    FatalNumericError(rowTableFailure);
  }
  const long nrow = rowSpan + 1;
  // One spare row pointer ahead of the range.
  T** rows = new (std::nothrow) T*[static_cast<std::size_t>(nrow + 1)]();
  if (rows == nullptr) FatalNumericError(rowTableFailure);

  long colSpan = 0;  // chi - clo
  long cells = 0;    // nrow * ncol
  if (__builtin_sub_overflow(chi, clo, &colSpan) || colSpan < -1 ||
      __builtin_mul_overflow(nrow, colSpan + 1, &cells) ||
      cells > MaxBlockElements<T>() - 1) {
    delete[] rows;
    FatalNumericError(blockFailure);
  }
  const long ncol = colSpan + 1;
  // One spare element ahead of the rows.
  T* block = new (std::nothrow) T[static_cast<std::size_t>(cells + 1)]();
  if (block == nullptr) {
    delete[] rows;
    FatalNumericError(blockFailure);
  }
  for (long k = 0; k < nrow; ++k) rows[k + 1] = PositionRow(block + 1 + k * ncol, clo);

  NumMatrix m;
  m.rows_ = rows;
  m.block_ = block;
  m.rlo_ = rlo;
  m.rhi_ = rhi;
  m.clo_ = clo;
  m.chi_ = chi;
  return m;
}

template class NumVector<float>;
template class NumVector<double>;
template class NumVector<std::int32_t>;
template class NumVector<unsigned char>;
template class NumMatrix<float>;
template class NumMatrix<double>;
template class NumMatrix<std::int32_t>;

namespace {
constexpr const char* kMatrixRowTableFailure = "allocation failure 1 in matrix()";
constexpr const char* kMatrixBlockFailure = "allocation failure 2 in matrix()";
}  // namespace

NumVector<float> vector(long lo, long hi) {
  return NumVector<float>::Allocate(lo, hi, "allocation failure in vector()");
}
NumVector<std::int32_t> ivector(long lo, long hi) {
  return NumVector<std::int32_t>::Allocate(lo, hi, "allocation failure in ivector()");
}
NumVector<unsigned char> cvector(long lo, long hi) {
  return NumVector<unsigned char>::Allocate(lo, hi, "allocation failure in cvector()");
}
NumVector<std::int32_t> lvector(long lo, long hi) {
  return NumVector<std::int32_t>::Allocate(lo, hi, "allocation failure in lvector()");
}
NumVector<double> dvector(long lo, long hi) {
  return NumVector<double>::Allocate(lo, hi, "allocation failure in dvector()");
}
NumMatrix<float> matrix(long rlo, long rhi, long clo, long chi) {
  return NumMatrix<float>::Allocate(rlo, rhi, clo, chi, kMatrixRowTableFailure,
                                    kMatrixBlockFailure);
}
NumMatrix<double> double_matrix(long rlo, long rhi, long clo, long chi) {
  return NumMatrix<double>::Allocate(rlo, rhi, clo, chi, kMatrixRowTableFailure,
                                     kMatrixBlockFailure);
}
NumMatrix<std::int32_t> int_matrix(long rlo, long rhi, long clo, long chi) {
  return NumMatrix<std::int32_t>::Allocate(rlo, rhi, clo, chi, kMatrixRowTableFailure,
                                           kMatrixBlockFailure);
}

namespace {
template <class T>
void ReleaseVector(NumVector<T>& v, long lo) {
  assert(!v.allocated() || v.lo() == lo);
  v.release();
}
template <class T>
void ReleaseMatrix(NumMatrix<T>& m, long rlo, long clo) {
  assert(!m.allocated() || (m.rlo() == rlo && m.clo() == clo));
  m.release();
}
}  // namespace

void release_vector(NumVector<float>& v, long lo, long) { ReleaseVector(v, lo); }
void release_ivector(NumVector<std::int32_t>& v, long lo, long) { ReleaseVector(v, lo); }
void release_cvector(NumVector<unsigned char>& v, long lo, long) { ReleaseVector(v, lo); }
void release_lvector(NumVector<std::int32_t>& v, long lo, long) { ReleaseVector(v, lo); }
void release_dvector(NumVector<double>& v, long lo, long) { ReleaseVector(v, lo); }
void release_matrix(NumMatrix<float>& m, long rlo, long, long clo, long) {
  ReleaseMatrix(m, rlo, clo);
}
void release_double_matrix(NumMatrix<double>& m, long rlo, long, long clo, long) {
  ReleaseMatrix(m, rlo, clo);
}
void release_int_matrix(NumMatrix<std::int32_t>& m, long rlo, long, long clo, long) {
  ReleaseMatrix(m, rlo, clo);
}

// ---------------------------------------------------------------------------
// Uniform random generators
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Polynomial interpolation
// ---------------------------------------------------------------------------

int polint(const double* xa, const double* ya, int n, double x, double* y, double* dy,
           Console& out) {
  if (n < 1) return 0;
  *dy = 0.0;

  // Start from the tabulated point nearest to x; the first of equally near
  // points wins.
  int ns = 1;
  double nearest = std::fabs(x - xa[1]);
  NumVector<double> c = dvector(1, n);   // corrections towards higher x
  NumVector<double> d = dvector(1, n);   // corrections towards lower x
  for (int i = 1; i <= n; ++i) {
    const double distance = std::fabs(x - xa[i]);
    if (distance < nearest) {
      ns = i;
      nearest = distance;
    }
    c[i] = ya[i];
    d[i] = ya[i];
  }
  *y = ya[ns--];

  for (int m = 1; m < n; ++m) {
    for (int i = 1; i <= n - m; ++i) {
      const double ho = xa[i] - x;
      const double hp = xa[i + m] - x;
      const double w = c[i + 1] - d[i];
      double den = ho - hp;
      if (den == 0.0) {
        out.Print("\nError in routine polint");
        return 0;
      }
      den = w / den;
      d[i] = hp * den;
      c[i] = ho * den;
    }
    // Take the correction that keeps the path through the tableau closest
    // to the middle.
    *dy = (2 * ns < n - m) ? c[ns + 1] : d[ns--];
    *y += *dy;
  }
  return 1;
}

}  // namespace korvane
