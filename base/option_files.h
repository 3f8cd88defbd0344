// Readers and writers of the option files of a design case.
//
// Two kinds of file exist. Keyword and pointer files hold one word (no white
// space, at most kMaxWordLength characters) and one integer. Data files hold
// numbers in free format. Every routine returns 1 on success and 0 on
// failure, after printing its message on the console it is given. File names
// are resolved against the case folder. Writers replace their file whole
// (CaseFileWriter): a failed write leaves the earlier file as it was.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/case_folder.h"
#include "base/console.h"
#include "base/records.h"

namespace korvane {

// Keyword and pointer files ------------------------------------------------

// Creates or overwrites the file with the word and a line end, then the
// integer without a line end. A word that is empty, holds white space or is
// longer than kMaxWordLength is refused ("\nError writing %s"); no file is
// written then.
int WriteNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string_view word,
                     int flag, Console& console);

// Reads the word and the integer; a line end after the integer is optional.
// A missing item or a word longer than kMaxWordLength fails with
// "Error reading %s". The outputs change only on success.
int ReadNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string* word,
                    int* flag, Console& console);

// Data files ---------------------------------------------------------------

// Three numbers ("InterDes.r", "InterInF.r"). All three must convert, else
// "Error reading %s"; the outputs change only on success.
int ReadThreeValues(const CaseFolder& folder, std::string_view fileName, double* a, double* b,
                    double* c, Console& console);
// Three lines "%f\n".
int WriteThreeValues(const CaseFolder& folder, std::string_view fileName, double a, double b,
                     double c, Console& console);

// Reads count numbers into values[0..count-1] (camber and thickness files).
// Running out of numbers fails with "Error reading %s\n". A word that is not
// a number leaves its value, and every value after it, unchanged.
int ReadValueColumn(const CaseFolder& folder, std::string_view fileName, double* values, int count,
                    Console& console);
// One line "%f\n" per value.
int WriteValueColumn(const CaseFolder& folder, std::string_view fileName, const double* values,
                     int count, Console& console);

// Target files ---------------------------------------------------------------

// Reads (x, y) pairs into x[1..], y[1..] (arrays of kMaxTargetPoints + 1
// entries) and sets count. The file is accepted only when the attempt to
// read one more x meets its end, so white space must follow the last y;
// otherwise, and for more than kMaxTargetPoints pairs or an x without its y,
// it fails with "Error reading %s". A word that is not a number fails without
// a message. count changes only on success.
int ReadXYColumns(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                  int* count, Console& console);

// Reads a NACA profile file: three header words (the first must be "NACA",
// else the routine fails without a message), n and n pairs of the first
// surface, m and m pairs of the second surface of which the first m - 1 are
// stored in reverse order after the first surface. count = n + m - 1; every
// stored value is scaled from percent to a fraction of the chord. Counts that
// do not fit 0..kMaxTargetPoints, and unreadable or missing numbers, fail
// with "Error reading %s".
int ReadNacaTarget(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                   int* count, Console& console);

// Shape parameter file ("InterPAR.r") ----------------------------------------

inline constexpr int kParameterFileRows = 17;

struct ParameterFileRow {
  int flag = 0;  // 1 = the parameter is a design variable
  double initial = 0.0;
  double upper = 0.0;
  double lower = 0.0;
};

struct ParameterFile {
  int leCamberPoints = 0;        // 3 or 4 control points of the leading-edge camber part
  int freeLeadingParameter = 0;  // 0 = b0 is free, 1 = b1
  int scaleFlag = 0;             // 1 = the bi are percentages between their bounds
  std::array<ParameterFileRow, kParameterFileRows> rows{};  // row 1 at index 0
};

// Header and 17 rows; any missing or unreadable number fails with
// "Error reading %s" and leaves the record unchanged.
int ReadParameterFile(const CaseFolder& folder, std::string_view fileName, ParameterFile* file,
                      Console& console);
// Header "%d %d %d\n", rows "%d %f %f %f\n".
int WriteParameterFile(const CaseFolder& folder, std::string_view fileName,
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
};

struct ConstraintFile {
  int method = 0;  // 0 = immune system, 1 = penalty function
  double pb = 0.0;  // percent of antibodies
  double pe = 0.0;  // percent of exposure
  double pg = 0.0;  // percent of antigens
  std::array<ConstraintFileRow, kConstraintFileRows> rows{};
};

// Reads every row as an integer and three numbers; any missing or unreadable
// number fails with "Error reading %s" and leaves the record unchanged.
int ReadConstraintFile(const CaseFolder& folder, std::string_view fileName, ConstraintFile* file,
                       Console& console);
// Row 1 "%d %f %f %f\n"; the count rows "%d %d %d %f\n" (bounds truncated
// to integers), all others "%d %f %f %f\n".
int WriteConstraintFile(const CaseFolder& folder, std::string_view fileName,
                        const ConstraintFile& file, Console& console);

}  // namespace korvane
