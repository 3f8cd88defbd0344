// Readers and writers of the option files of a design case.
//
// Two kinds of file exist. Keyword and pointer files hold one word (no white
// space, at most kMaxWordLength characters) and one integer. Data files hold
// numbers in free format. Every routine returns a Status: ok, or the message
// that says what was wrong, in which file and, where it is known, on which
// line. The same message goes to the console the routine is given, printed
// by one helper per kind of failure: "\nError opening %s" for a file that
// cannot be opened, "Error reading %s..." for one that cannot be read.
// File names are resolved against the case folder. Writers replace their
// file whole (CaseFileWriter): a failed write leaves the earlier file as it
// was.
//
// What no file may hold, whatever a format's own rules say (a careless or
// hostile file must not slip into a run):
// - NaN or infinity, written as such or as a number too large for a double;
// - an integer outside the range of int (it would wrap round);
// A UTF-8 byte-order mark at the start of a file, which some editors write,
// is skipped.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/case_files.h"
#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"

namespace korvane {

// Keyword and pointer files ------------------------------------------------

// Creates or overwrites the file with the word and a line end, then the
// integer without a line end. A word that is empty, holds white space or is
// longer than kMaxWordLength is refused ("\nError writing %s"); no file is
// written then.
Status WriteNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string_view word,
                        int flag, Console& console);

// Reads the word and the integer; a line end after the integer is optional.
// A missing item fails with "Error reading %s"; a word longer than
// kMaxWordLength, a name with a space in it and an integer outside the
// range of int fail with a message that says so. The outputs change only on
// success.
Status ReadNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string* word,
                       int* flag, Console& console);

// Data files ---------------------------------------------------------------

// Three numbers ("InterDes.r", "InterInF.r"). All three must convert to
// finite numbers, else "Error reading %s"; the outputs change only on
// success.
Status ReadThreeValues(const CaseFolder& folder, std::string_view fileName, double* a, double* b,
                       double* c, Console& console);
// Three lines "%f\n".
Status WriteThreeValues(const CaseFolder& folder, std::string_view fileName, double a, double b,
                        double c, Console& console);

// Reads count numbers into values[0..count-1] (camber and thickness files).
// Running out of numbers fails with "Error reading %s\n", a NaN or infinity
// with the line it stands on. A word that is not a number leaves its value,
// and every value after it, unchanged.
Status ReadValueColumn(const CaseFolder& folder, std::string_view fileName, double* values,
                       int count, Console& console);
// One line "%f\n" per value.
Status WriteValueColumn(const CaseFolder& folder, std::string_view fileName, const double* values,
                        int count, Console& console);

// Target files ---------------------------------------------------------------

// Reads (x, y) pairs into x[1..], y[1..] (arrays of kMaxTargetPoints + 1
// entries) and sets count; an empty file gives count 0 (the run refuses a
// target without points, the target dialog shows it). The last y may end
// the file without a line end. More than kMaxTargetPoints pairs, an x
// without its y, a word that is not a number and a NaN or infinity fail with
// a message naming the cause (and the line). count changes only on success.
Status ReadXYColumns(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                     int* count, Console& console);

// Reads a NACA profile file: three header words (the first must be "NACA",
// else "Error reading %s: no NACA header"), n and n pairs of the first
// surface, m and m pairs of the second surface of which the first m - 1 are
// stored in reverse order after the first surface. count = n + m - 1; every
// stored value is scaled from percent to a fraction of the chord. Counts that
// do not fit 0..kMaxTargetPoints, and unreadable, missing or non-finite
// numbers, fail with "Error reading %s" and the cause.
Status ReadNacaTarget(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                      int* count, Console& console);

// Shape parameter file ("InterPAR.r") ----------------------------------------

inline constexpr int kParameterFileRows = 17;

struct ParameterFileRow {
  int flag = 0;  // 1 = the parameter is a design variable
  double initial = 0.0;
  double upper = 0.0;
  double lower = 0.0;

  bool operator==(const ParameterFileRow&) const = default;
};

struct ParameterFile {
  int leCamberPoints = 0;        // 3 or 4 control points of the leading-edge camber part
  int freeLeadingParameter = 0;  // 0 = b0 is free, 1 = b1
  int scaleFlag = 0;             // 1 = the bi are percentages between their bounds
  std::array<ParameterFileRow, kParameterFileRows> rows{};  // row 1 at index 0

  bool operator==(const ParameterFile&) const = default;
};

// Header and 17 rows; any missing, unreadable or non-finite number fails
// with "Error reading %s" and leaves the record unchanged.
Status ReadParameterFile(const CaseFolder& folder, std::string_view fileName, ParameterFile* file,
                         Console& console);
// Header "%d %d %d\n", rows "%d %f %f %f\n".
Status WriteParameterFile(const CaseFolder& folder, std::string_view fileName,
                          const ParameterFile& file, Console& console);

// Constraint file ("InterCon.r") ---------------------------------------------

// Rows 2..22 of the file; row r is at index r - 2.
inline constexpr int kConstraintFileRows = 21;
// The inflection-point count rows (file rows 19 and 22), whose bounds are
// written as integers.
inline constexpr int kCamberInflectionCountRow = 19;
inline constexpr int kThicknessInflectionCountRow = 22;

struct ConstraintFileRow {
  int flag = 0;  // 1 = the constraint is active
  double upper = 0.0;
  double lower = 0.0;
  double weight = 0.0;

  bool operator==(const ConstraintFileRow&) const = default;
};

struct ConstraintFile {
  int method = 0;   // 0 = immune system, 1 = penalty function
  double pb = 0.0;  // percent of antibodies
  double pe = 0.0;  // percent of exposure
  double pg = 0.0;  // percent of antigens
  std::array<ConstraintFileRow, kConstraintFileRows> rows{};

  bool operator==(const ConstraintFile&) const = default;
};

// Reads every row as an integer and three numbers; any missing, unreadable
// or non-finite number fails with "Error reading %s" and leaves the record
// unchanged.
Status ReadConstraintFile(const CaseFolder& folder, std::string_view fileName, ConstraintFile* file,
                          Console& console);
// Row 1 "%d %f %f %f\n"; the count rows "%d %d %d %f\n" (bounds truncated
// to integers), all others "%d %f %f %f\n".
Status WriteConstraintFile(const CaseFolder& folder, std::string_view fileName,
                           const ConstraintFile& file, Console& console);

// Reading numbers from an option or data file --------------------------------
//
// The one way every reader of these files (here, the DE and DS data files
// and the annealing schedule) takes its items, so that each refuses the
// same things with the same messages.

enum class ItemRead {
  kOk,
  kEnd,         // the file ends before the item
  kNotANumber,  // a word that does not begin a number; nothing is consumed
  kNotFinite,   // NaN or infinity; the value is left unchanged
  kOutOfRange,  // an integer outside the range of int; value unchanged
};

class OptionFileReader {
 public:
  // Opens the file of the case folder and skips a UTF-8 byte-order mark at
  // its start. No message is printed; OpenError() gives it.
  OptionFileReader(const CaseFolder& folder, std::string_view name);

  explicit operator bool() const { return static_cast<bool>(in_); }
  std::FILE* get() const { return in_.get(); }
  const std::string& name() const { return name_; }

  // Reads a real as "%lf" does; single = true reads it through a float, as
  // "%f" does.
  ItemRead ReadReal(double* value, bool single = false);
  // Reads an integer as "%d" does (white space, a sign, digits), but in a
  // wide type first, so that one beyond the range of int is refused rather
  // than wrapped round.
  ItemRead ReadInteger(int* value);

  // The line (from 1) of the item read last, and its text as it stands in
  // the file (at most a few dozen characters).
  int ItemLine();
  std::string ItemText();

  // "Error opening <name>".
  Status OpenError() const;
  // "Error reading <name>" and, when given, ": <cause>".
  Status ReadError(std::string_view cause = {}) const;
  // The message of a failed read of `item` (a value's name, or "" for a
  // plain number): "Error reading <name>, line <n>: ..." saying what the
  // file holds there.
  Status ItemError(ItemRead result, std::string_view item = {});

 private:
  CaseFileReader in_;
  bool itemSingle_ = false;  // the last real was read through a float
  std::string name_;
  long itemStart_ = 0;
  long itemEnd_ = 0;
};

}  // namespace korvane
