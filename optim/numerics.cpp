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
