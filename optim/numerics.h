// Numerical support shared by the optimizers: vectors and matrices whose
// index ranges the caller chooses (nearly always starting at 1), the fatal
// error routine of the numerical library, two uniform random generators and
// polynomial interpolation.
//
// Vectors and matrices are thin owning handles: moving one hands the heap
// blocks over, destroying one (or calling its release routine) frees them.
// Exhausted memory or an impossible index range is a fatal numeric error
// (FatalNumericError).
//
// The generators keep no state of their own. The caller owns both the state
// word passed by address and the shared record (shuffle table and friends),
// so independent runs can hold independent generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "base/console.h"
#include "base/random.h"

namespace korvane {

// A failure after which a run cannot go on (a numerical library limit,
// exhausted memory, an optimizer input file that cannot be read). It ends
// the run, not the program: the run driver catches it, prints what() to the
// run's console and reports the run as ended by a fatal error; the headless
// program then exits with status 1, the window program shows the text and
// stays open. what() is the bare text, for example "NMAX exceeded".
class FatalNumericAbort : public std::runtime_error {
 public:
  explicit FatalNumericAbort(const std::string& text) : std::runtime_error(text) {}
};

// Writes the three-line numerical library error report, with `text` as its
// middle line, to the standard error stream, then throws FatalNumericAbort
// carrying `text`. Never call it where an exception cannot leave (inside a
// parallel region, a destructor or a noexcept function).
[[noreturn]] void FatalNumericError(const char* text);

// ---------------------------------------------------------------------------
// Vectors and matrices with chosen index ranges
// ---------------------------------------------------------------------------

// A vector for indices lo..hi. The heap block holds hi - lo + 2 elements: one
// spare ahead of the range, then the range, so element lo is the block's
// second element. An empty vector (hi == lo - 1) is allowed. Indexing
// outside lo..hi is a caller error and is not checked.
template <class T>
class NumVector {
 public:
  NumVector() = default;
  NumVector(const NumVector&) = delete;
  NumVector& operator=(const NumVector&) = delete;
  NumVector(NumVector&& other) noexcept
      : block_(other.block_), lo_(other.lo_), hi_(other.hi_) {
    other.block_ = nullptr;
  }
  NumVector& operator=(NumVector&& other) noexcept {
    if (this != &other) {
      release();
      block_ = other.block_;
      lo_ = other.lo_;
      hi_ = other.hi_;
      other.block_ = nullptr;
    }
    return *this;
  }
  ~NumVector() { release(); }

  // Allocates a vector for lo..hi with zeroed elements. On an impossible
  // range or exhausted memory, calls FatalNumericError(failureText).
  static NumVector Allocate(long lo, long hi, const char* failureText);

  T& operator[](long i) { return block_[i - lo_ + 1]; }
  const T& operator[](long i) const { return block_[i - lo_ + 1]; }

  long lo() const { return lo_; }
  long hi() const { return hi_; }
  long size() const { return hi_ - lo_ + 1; }
  // Element lo; the range continues contiguously up to element hi.
  T* data() { return block_ + 1; }
  const T* data() const { return block_ + 1; }
  bool allocated() const { return block_ != nullptr; }

  // Frees the block now; the handle is empty afterwards.
  void release() {
    delete[] block_;
    block_ = nullptr;
  }

 private:
  T* block_ = nullptr;
  long lo_ = 1;
  long hi_ = 0;
};

// A matrix for rows rlo..rhi and columns clo..chi. It consists of a row table
// of nrow + 1 pointers (one spare ahead) and one element block of
// nrow * ncol + 1 elements (one spare ahead). Row rlo starts at the block's
// second element and each following row starts ncol elements later, so the
// rows lie back to back and the whole matrix can be walked as one array
// from data(). m[i][j] is row i, column j; indexing outside the ranges is a
// caller error and is not checked.
template <class T>
class NumMatrix {
 public:
  NumMatrix() = default;
  NumMatrix(const NumMatrix&) = delete;
  NumMatrix& operator=(const NumMatrix&) = delete;
  NumMatrix(NumMatrix&& other) noexcept { TakeFrom(other); }
  NumMatrix& operator=(NumMatrix&& other) noexcept {
    if (this != &other) {
      release();
      TakeFrom(other);
    }
    return *this;
  }
  ~NumMatrix() { release(); }

  // Allocates a matrix with zeroed elements. A failing row table calls
  // FatalNumericError(rowTableFailure), a failing element block
  // FatalNumericError(blockFailure).
  static NumMatrix Allocate(long rlo, long rhi, long clo, long chi,
                            const char* rowTableFailure, const char* blockFailure);

  // Row pointer of row `row`, positioned so that [clo] is its first column.
  T* operator[](long row) { return rows_[row - rlo_ + 1]; }
  const T* operator[](long row) const { return rows_[row - rlo_ + 1]; }

  long rlo() const { return rlo_; }
  long rhi() const { return rhi_; }
  long clo() const { return clo_; }
  long chi() const { return chi_; }
  long rows() const { return rhi_ - rlo_ + 1; }
  long cols() const { return chi_ - clo_ + 1; }
  // Element (rlo, clo); rows() * cols() elements follow contiguously.
  T* data() { return block_ + 1; }
  const T* data() const { return block_ + 1; }
  bool allocated() const { return rows_ != nullptr; }

  // Frees the element block, then the row table; the handle is empty
  // afterwards.
  void release() {
    delete[] block_;
    block_ = nullptr;
    delete[] rows_;
    rows_ = nullptr;
  }

 private:
  void TakeFrom(NumMatrix& other) {
    rows_ = other.rows_;
    block_ = other.block_;
    rlo_ = other.rlo_;
    rhi_ = other.rhi_;
    clo_ = other.clo_;
    chi_ = other.chi_;
    other.rows_ = nullptr;
    other.block_ = nullptr;
  }

  T** rows_ = nullptr;
  T* block_ = nullptr;
  long rlo_ = 1;
  long rhi_ = 0;
  long clo_ = 1;
  long chi_ = 0;
};

// The element types of the allocator family.
extern template class NumVector<float>;
extern template class NumVector<double>;
extern template class NumVector<std::int32_t>;
extern template class NumVector<unsigned char>;
extern template class NumMatrix<float>;
extern template class NumMatrix<double>;
extern template class NumMatrix<std::int32_t>;

// The allocator family. Each allocator ends the process with its own
// failure message when the range is impossible or memory is exhausted. The
// release routines free the handle's blocks; the bounds are those the
// handle was allocated with.
NumVector<float> vector(long lo, long hi);
NumVector<std::int32_t> ivector(long lo, long hi);
NumVector<unsigned char> cvector(long lo, long hi);
NumVector<std::int32_t> lvector(long lo, long hi);  // 32-bit "long" elements
NumVector<double> dvector(long lo, long hi);
NumMatrix<float> matrix(long rlo, long rhi, long clo, long chi);
NumMatrix<double> double_matrix(long rlo, long rhi, long clo, long chi);
NumMatrix<std::int32_t> int_matrix(long rlo, long rhi, long clo, long chi);

void release_vector(NumVector<float>& v, long lo, long hi);
void release_ivector(NumVector<std::int32_t>& v, long lo, long hi);
void release_cvector(NumVector<unsigned char>& v, long lo, long hi);
void release_lvector(NumVector<std::int32_t>& v, long lo, long hi);
void release_dvector(NumVector<double>& v, long lo, long hi);
void release_matrix(NumMatrix<float>& m, long rlo, long rhi, long clo, long chi);
void release_double_matrix(NumMatrix<double>& m, long rlo, long rhi, long clo, long chi);
void release_int_matrix(NumMatrix<std::int32_t>& m, long rlo, long rhi, long clo, long chi);

// ---------------------------------------------------------------------------
// Polynomial interpolation
// ---------------------------------------------------------------------------

// Neville's algorithm: the value at x of the polynomial of degree n - 1
// through (xa[i], ya[i]), i = 1..n (1-based arrays, element 0 unused), in
// *y, with an error estimate in *dy. Returns 1; returns 0 when n < 1, and
// after printing "\nError in routine polint" to `out` when two abscissae
// are equal (then *y and *dy hold the values reached so far).
int polint(const double* xa, const double* ya, int n, double x, double* y, double* dy,
           Console& out);

}  // namespace korvane
