#include "base/option_files.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/case_files.h"

namespace korvane {
namespace {

// Target files state coordinates in percent of the chord.
constexpr double kPercentToFraction = 0.01;

// The word conversion in ReadWord holds exactly kMaxWordLength characters.
static_assert(kMaxWordLength == 15, "update the %15s conversion");

void ReportReadError(std::string_view name, Console& console) {
  console.Print("Error reading %s", std::string(name).c_str());
}

void ReportWriteError(std::string_view name, Console& console) {
  console.Print("\nError writing %s", std::string(name).c_str());
}

enum class WordRead { kOk, kMissing, kTooLong, kHoldsNul };

// Reads one white-space delimited word of at most kMaxWordLength characters.
// A longer word is detected by the character that follows the conversion.
// The conversion takes NUL bytes as part of a word; such a word would come
// out cut short (or empty, naming the case folder itself), so it is refused
// like the writer refuses it.
WordRead ReadWord(std::FILE* in, std::string* word) {
  char buffer[kMaxWordLength + 1] = {};
  int start = 0;
  int end = 0;
  if (std::fscanf(in, " %n%15s%n", &start, buffer, &end) != 1) return WordRead::kMissing;
  const int next = std::fgetc(in);
  if (next != EOF && std::isspace(next) == 0) return WordRead::kTooLong;
  if (std::strlen(buffer) != static_cast<size_t>(end - start)) return WordRead::kHoldsNul;
  *word = buffer;
  return WordRead::kOk;
}

bool IsValidWord(std::string_view word) {
  if (word.empty() || word.size() > static_cast<size_t>(kMaxWordLength)) return false;
  for (const char c : word) {
    if (c == '\0' || std::isspace(static_cast<unsigned char>(c)) != 0) return false;
  }
  return true;
}

// Reads one (x, y) pair; false unless both numbers convert.
bool ReadPair(std::FILE* in, double* x, double* y) {
  return std::fscanf(in, "%lf", x) == 1 && std::fscanf(in, "%lf", y) == 1;
}

// The integer form of an inflection-count bound, truncated as a C cast
// would; values outside the range of int are clamped rather than undefined.
int IntegerBound(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

bool IsIntegerBoundRow(int fileRow) {
  return fileRow == kCamberInflectionCountRow || fileRow == kThicknessInflectionCountRow;
}

}  // namespace

int WriteNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string_view word,
                     int flag, Console& console) {
  // A word that the readers could not read back as it stands is refused.
  if (!IsValidWord(word)) {
    ReportWriteError(fileName, console);
    return 0;
  }
  CaseFileWriter out(folder, fileName, &console);
  if (!out) return 0;
  const std::string text(word);
  std::fprintf(out.get(), "%s\n", text.c_str());
  std::fprintf(out.get(), "%d", flag);
  return out.Finish() ? 1 : 0;
}

int ReadNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string* word,
                    int* flag, Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  std::string name;
  int value = 0;
  if (ReadWord(in.get(), &name) != WordRead::kOk || std::fscanf(in.get(), "%d", &value) != 1) {
    ReportReadError(fileName, console);
    return 0;
  }
  *word = std::move(name);
  *flag = value;
  return 1;
}

int ReadThreeValues(const CaseFolder& folder, std::string_view fileName, double* a, double* b,
                    double* c, Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  double first = 0.0;
  double second = 0.0;
  double third = 0.0;
  if (std::fscanf(in.get(), "%lf %lf %lf", &first, &second, &third) != 3) {
    ReportReadError(fileName, console);
    return 0;
  }
  *a = first;
  *b = second;
  *c = third;
  return 1;
}

int WriteThreeValues(const CaseFolder& folder, std::string_view fileName, double a, double b,
                     double c, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  if (!out) return 0;
  std::fprintf(out.get(), "%f\n", a);
  std::fprintf(out.get(), "%f\n", b);
  std::fprintf(out.get(), "%f\n", c);
  return out.Finish() ? 1 : 0;
}

int ReadValueColumn(const CaseFolder& folder, std::string_view fileName, double* values, int count,
                    Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  const std::string name(fileName);
  for (int i = 0; i < count; ++i) {
    // A word that is not a number stops the stream where it stands, so the
    // remaining reads fail on it too and leave their values as they were;
    // the loop is bounded by count all the same.
    if (std::feof(in.get()) != 0 || std::fscanf(in.get(), "%lf", &values[i]) == EOF) {
      console.Print("Error reading %s\n", name.c_str());
      return 0;
    }
  }
  return 1;
}

int WriteValueColumn(const CaseFolder& folder, std::string_view fileName, const double* values,
                     int count, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  if (!out) return 0;
  for (int i = 0; i < count; ++i) std::fprintf(out.get(), "%f\n", values[i]);
  return out.Finish() ? 1 : 0;
}

int ReadXYColumns(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                  int* count, Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  std::FILE* f = in.get();
  for (int a = 1;; ++a) {
    // The end was reached while reading the previous y: the file does not
    // end with white space.
    if (std::feof(f) != 0) {
      ReportReadError(fileName, console);
      return 0;
    }
    double value = 0.0;
    const int read = std::fscanf(f, "%lf", &value);
    if (read == 0) return 0;  // not a number
    if (read == EOF) {
      if (std::ferror(f) != 0) {
        ReportReadError(fileName, console);
        return 0;
      }
      *count = a - 1;
      return 1;
    }
    // An x that ends the file has no y; more pairs than the arrays hold are
    // refused before anything is stored beyond them.
    if (std::feof(f) != 0 || a > kMaxTargetPoints) {
      ReportReadError(fileName, console);
      return 0;
    }
    x[a] = value;
    std::fscanf(f, "%lf", &y[a]);
  }
}

int ReadNacaTarget(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                   int* count, Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  std::FILE* f = in.get();

  std::string word;
  if (ReadWord(f, &word) != WordRead::kOk || word != "NACA") return 0;
  for (int k = 0; k < 2; ++k) {
    if (ReadWord(f, &word) != WordRead::kOk) {
      ReportReadError(fileName, console);
      return 0;
    }
  }

  int n = 0;
  if (std::fscanf(f, "%d", &n) != 1 || n < 0 || n > kMaxTargetPoints) {
    ReportReadError(fileName, console);
    return 0;
  }
  for (int i = 1; i <= n; ++i) {
    if (std::feof(f) != 0 || !ReadPair(f, &x[i], &y[i])) {
      ReportReadError(fileName, console);
      return 0;
    }
  }

  // The second surface runs from the leading edge to the trailing edge as
  // well; its pairs are stored backwards after the first surface and its
  // trailing-edge pair, the m-th, is not read. With m = 0 the last
  // first-surface point drops out of the count.
  int m = 0;
  if (std::fscanf(f, "%d", &m) != 1 || m < 0 || n + m - 1 < 0 || m > kMaxTargetPoints + 1 - n) {
    ReportReadError(fileName, console);
    return 0;
  }
  for (int b = m - 1; b >= 1; --b) {
    if (std::feof(f) != 0 || !ReadPair(f, &x[n + b], &y[n + b])) {
      ReportReadError(fileName, console);
      return 0;
    }
  }

  const int total = n + m - 1;
  for (int i = 1; i <= total; ++i) {
    x[i] *= kPercentToFraction;
    y[i] *= kPercentToFraction;
  }
  *count = total;
  return 1;
}

int ReadParameterFile(const CaseFolder& folder, std::string_view fileName, ParameterFile* file,
                      Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  ParameterFile read;
  if (std::fscanf(in.get(), "%d %d %d", &read.leCamberPoints, &read.freeLeadingParameter,
                  &read.scaleFlag) != 3) {
    ReportReadError(fileName, console);
    return 0;
  }
  for (ParameterFileRow& row : read.rows) {
    if (std::fscanf(in.get(), "%d %lf %lf %lf", &row.flag, &row.initial, &row.upper, &row.lower) !=
        4) {
      ReportReadError(fileName, console);
      return 0;
    }
  }
  *file = read;
  return 1;
}

int WriteParameterFile(const CaseFolder& folder, std::string_view fileName,
                       const ParameterFile& file, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  if (!out) return 0;
  std::fprintf(out.get(), "%d %d %d\n", file.leCamberPoints, file.freeLeadingParameter,
               file.scaleFlag);
  for (const ParameterFileRow& row : file.rows) {
    std::fprintf(out.get(), "%d %f %f %f\n", row.flag, row.initial, row.upper, row.lower);
  }
  return out.Finish() ? 1 : 0;
}

int ReadConstraintFile(const CaseFolder& folder, std::string_view fileName, ConstraintFile* file,
                       Console& console) {
  CaseFileReader in(folder, fileName, &console);
  if (!in) return 0;
  ConstraintFile read;
  if (std::fscanf(in.get(), "%d %lf %lf %lf", &read.method, &read.pb, &read.pe, &read.pg) != 4) {
    ReportReadError(fileName, console);
    return 0;
  }
  // The integer bounds of the count rows read as numbers like any other.
  for (ConstraintFileRow& row : read.rows) {
    if (std::fscanf(in.get(), "%d %lf %lf %lf", &row.flag, &row.upper, &row.lower, &row.weight) !=
        4) {
      ReportReadError(fileName, console);
      return 0;
    }
  }
  *file = read;
  return 1;
}

int WriteConstraintFile(const CaseFolder& folder, std::string_view fileName,
                        const ConstraintFile& file, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  if (!out) return 0;
  std::fprintf(out.get(), "%d %f %f %f\n", file.method, file.pb, file.pe, file.pg);
  for (int i = 0; i < kConstraintFileRows; ++i) {
    const ConstraintFileRow& row = file.rows[static_cast<size_t>(i)];
    const int fileRow = i + 2;
    if (IsIntegerBoundRow(fileRow)) {
      std::fprintf(out.get(), "%d %d %d %f\n", row.flag, IntegerBound(row.upper),
                   IntegerBound(row.lower), row.weight);
    } else {
      std::fprintf(out.get(), "%d %f %f %f\n", row.flag, row.upper, row.lower, row.weight);
    }
  }
  return out.Finish() ? 1 : 0;
}

}  // namespace korvane
