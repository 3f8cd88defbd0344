#include "base/option_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/case_files.h"
#include "base/limits.h"
#include "base/text_format.h"

namespace korvane {
namespace {

// Target files state coordinates in percent of the chord.
constexpr double kPercentToFraction = 0.01;

// The word conversion in ReadWord holds exactly kMaxWordLength characters.
static_assert(kMaxWordLength == 15, "update the %15s conversion");

// Most characters of an item that a message quotes.
constexpr long kMaxQuotedItem = 40;

// The one place where a reader's failure reaches the console. The line ends
// are the ones these messages have always had: an open failure starts on a
// new line, a read failure does not; a value column ends its line.
Status Failed(Console& console, Status status, const char* lineEnd = "") {
  if (status.cannotOpen) {
    console.Print("\n%s", status.message.c_str());
  } else {
    console.Print("%s%s", status.message.c_str(), lineEnd);
  }
  return status;
}

Status WriteFailed(std::string_view name, Console& console) {
  console.Print("\nError writing %s", std::string(name).c_str());
  return Status::Error("Error writing " + std::string(name));
}

// A writer that never opened has printed "\nError opening %s" itself; one
// that opened but failed to commit, "\nError writing %s".
Status Finished(CaseFileWriter& out, std::string_view name, bool opened) {
  if (out.Finish()) return Status::Ok();
  return Status::Error(std::string(opened ? "Error writing " : "Error opening ") +
                       std::string(name));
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
  if (next != EOF && std::isspace(next) == 0) {
    // Keep the whole word for the message.
    *word = buffer;
    for (int c = next; c != EOF && std::isspace(c) == 0 && word->size() < 64; c = std::fgetc(in)) {
      *word += static_cast<char>(c);
    }
    return WordRead::kTooLong;
  }
  if (next == '\n') std::ungetc(next, in);  // the caller may ask whether the line goes on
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

// True when the rest of the current line holds something other than white
// space; the stream is left where it was.
bool LineGoesOn(std::FILE* in) {
  const long here = std::ftell(in);
  bool more = false;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    if (std::isspace(c) == 0) {
      more = true;
      break;
    }
  }
  std::clearerr(in);
  std::fseek(in, here, SEEK_SET);
  return more;
}

// The integer form of an inflection-count bound, truncated as a C cast
// would; values outside the range of int are clamped rather than undefined.
int IntegerBound(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// A value of a target file beyond kMaxTargetValue, named with its line.
Status TargetValueError(OptionFileReader& in) {
  return Status::Error(StringPrintf("Error reading %s, line %d: '%s' is out of range (target "
                                    "values lie from %g to %g)",
                                    in.name().c_str(), in.ItemLine(), in.ItemText().c_str(),
                                    -kMaxTargetValue, kMaxTargetValue));
}

bool IsIntegerBoundRow(int fileRow) {
  return fileRow == kCamberInflectionCountRow || fileRow == kThicknessInflectionCountRow;
}

}  // namespace

// OptionFileReader ------------------------------------------------------------

OptionFileReader::OptionFileReader(const CaseFolder& folder, std::string_view name)
    : in_(folder, name), name_(name) {
  std::FILE* f = in_.get();
  if (f == nullptr) return;
  // The byte-order mark would otherwise read as a word that is not a
  // number, and leave the first value (or the keyword) as it was.
  static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
  unsigned char head[3] = {};
  const size_t got = std::fread(head, 1, 3, f);
  if (got != 3 || std::memcmp(head, kMark, 3) != 0) {
    std::clearerr(f);
    std::rewind(f);
  }
}

ItemRead OptionFileReader::ReadReal(double* value, bool single) {
  std::FILE* f = in_.get();
  std::fscanf(f, " ");
  itemStart_ = std::ftell(f);
  double read = 0.0;
  int converted = 0;
  itemSingle_ = single;
  if (single) {
    float narrow = 0.0f;
    converted = std::fscanf(f, "%f", &narrow);
    read = narrow;
  } else {
    converted = std::fscanf(f, "%lf", &read);
  }
  itemEnd_ = std::ftell(f);
  if (converted == EOF) return ItemRead::kEnd;
  if (converted != 1) return ItemRead::kNotANumber;
  // A number too large for its type converts to infinity: as unusable as a
  // written "inf", and refused with it.
  if (!std::isfinite(read)) return ItemRead::kNotFinite;
  *value = read;
  return ItemRead::kOk;
}

ItemRead OptionFileReader::ReadInteger(int* value) {
  std::FILE* f = in_.get();
  std::fscanf(f, " ");
  itemStart_ = std::ftell(f);
  int c = std::fgetc(f);
  if (c == EOF) {
    itemEnd_ = itemStart_;
    return ItemRead::kEnd;
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = std::fgetc(f);
  }
  long long magnitude = 0;
  bool digits = false;
  bool overflow = false;
  while (c != EOF && std::isdigit(c) != 0) {
    digits = true;
    if (magnitude > (LLONG_MAX - 9) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + (c - '0');
    }
    c = std::fgetc(f);
  }
  if (c != EOF) std::ungetc(c, f);
  itemEnd_ = std::ftell(f);
  if (!digits) return ItemRead::kNotANumber;
  // Digits that go on as a real ("1e400", "3.0e10") beyond the range of int
  // are a number out of range, not an integer followed by a word; a real
  // within the range reads as before, up to its last digit.
  if (c == '.' || c == 'e' || c == 'E') {
    char text[kMaxQuotedItem + 1] = {};
    std::clearerr(f);
    std::fseek(f, itemStart_, SEEK_SET);
    const size_t got = std::fread(text, 1, kMaxQuotedItem, f);
    text[got] = '\0';
    char* end = nullptr;
    const double real = std::strtod(text, &end);
    const bool beyond = !(real >= static_cast<double>(INT_MIN) && real <= static_cast<double>(INT_MAX));
    std::clearerr(f);
    if (end != text && beyond) {
      itemEnd_ = itemStart_ + static_cast<long>(end - text);
      std::fseek(f, itemEnd_, SEEK_SET);
      return ItemRead::kOutOfRange;
    }
    std::fseek(f, itemEnd_, SEEK_SET);
  }
  const long long wide = negative ? -magnitude : magnitude;
  if (overflow || wide > INT_MAX || wide < INT_MIN) return ItemRead::kOutOfRange;
  *value = static_cast<int>(wide);
  return ItemRead::kOk;
}

int OptionFileReader::ItemLine() {
  std::FILE* f = in_.get();
  const long here = std::ftell(f);
  std::clearerr(f);
  std::rewind(f);
  int line = 1;
  for (long i = 0; i < itemStart_; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\n') ++line;
  }
  std::clearerr(f);
  std::fseek(f, here, SEEK_SET);
  return line;
}

std::string OptionFileReader::ItemText() {
  std::FILE* f = in_.get();
  const long here = std::ftell(f);
  std::clearerr(f);
  std::fseek(f, itemStart_, SEEK_SET);
  std::string text;
  // A word that did not convert has consumed nothing: quote it up to the
  // next white space.
  const long end = itemEnd_ > itemStart_ ? itemEnd_ : itemStart_ + kMaxQuotedItem;
  for (long i = itemStart_; i < end && static_cast<long>(text.size()) < kMaxQuotedItem; ++i) {
    const int c = std::fgetc(f);
    if (c == EOF || (itemEnd_ <= itemStart_ && std::isspace(c) != 0)) break;
    text += static_cast<char>(c);
  }
  std::clearerr(f);
  std::fseek(f, here, SEEK_SET);
  return text;
}

Status OptionFileReader::OpenError() const { return Status::OpenError("Error opening " + name_); }

Status OptionFileReader::ReadError(std::string_view cause) const {
  std::string message = "Error reading " + name_;
  if (!cause.empty()) message.append(": ").append(cause);
  return Status::Error(std::move(message));
}

Status OptionFileReader::ItemError(ItemRead result, std::string_view item) {
  if (result == ItemRead::kEnd) {
    return item.empty() ? ReadError() : ReadError(std::string(item) + " is missing");
  }
  std::string message = "Error reading " + name_ + ", line " + std::to_string(ItemLine()) + ": ";
  const std::string text = "'" + ItemText() + "'";
  const std::string what = item.empty() ? text : std::string(item) + " " + text;
  switch (result) {
    case ItemRead::kNotANumber:
      message += what + " is not a number";
      break;
    case ItemRead::kNotFinite:
      // Digits that converted to infinity: a number too large for a real.
      if (std::any_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        message += what + StringPrintf(" is out of range (a number of magnitude at most %g)",
                                       itemSingle_ ? static_cast<double>(FLT_MAX) : DBL_MAX);
      } else {
        message += what + " is not a finite number";
      }
      break;
    case ItemRead::kOutOfRange:
      message += what + " is out of range (an integer from " + std::to_string(INT_MIN) + " to " +
                 std::to_string(INT_MAX) + ")";
      break;
    case ItemRead::kOk:
    case ItemRead::kEnd:
      break;
  }
  return Status::Error(std::move(message));
}

// Keyword and pointer files ---------------------------------------------------

Status WriteNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string_view word,
                        int flag, Console& console) {
  // A word that the readers could not read back as it stands is refused.
  if (!IsValidWord(word)) return WriteFailed(fileName, console);
  CaseFileWriter out(folder, fileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
    const std::string text(word);
    std::fprintf(out.get(), "%s\n", text.c_str());
    std::fprintf(out.get(), "%d", flag);
  }
  return Finished(out, fileName, opened);
}

Status ReadNameAndFlag(const CaseFolder& folder, std::string_view fileName, std::string* word,
                       int* flag, Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  std::string name;
  switch (ReadWord(in.get(), &name)) {
    case WordRead::kOk:
      break;
    case WordRead::kTooLong:
      return Failed(console, in.ReadError("the name '" + name + "' is longer than " +
                                          std::to_string(kMaxWordLength) + " characters"));
    case WordRead::kMissing:
    case WordRead::kHoldsNul:
      return Failed(console, in.ReadError());
  }
  // A name with a space in it reads as two words: the second stands where
  // the integer should, on the same line.
  const bool sameLine = LineGoesOn(in.get());
  int value = 0;
  const ItemRead read = in.ReadInteger(&value);
  if (read == ItemRead::kNotANumber && sameLine) {
    std::string rest;
    ReadWord(in.get(), &rest);
    return Failed(console, in.ReadError("the name '" + name + " " + rest +
                                        "' holds a space; names hold no white space"));
  }
  if (read == ItemRead::kOutOfRange) return Failed(console, in.ItemError(read, "the integer"));
  if (read != ItemRead::kOk) return Failed(console, in.ReadError());
  *word = std::move(name);
  *flag = value;
  return Status::Ok();
}

// Data files ----------------------------------------------------------------------

Status ReadThreeValues(const CaseFolder& folder, std::string_view fileName, double* a, double* b,
                       double* c, Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  double values[3] = {};
  for (double& value : values) {
    const ItemRead read = in.ReadReal(&value);
    if (read == ItemRead::kNotFinite) return Failed(console, in.ItemError(read));
    if (read != ItemRead::kOk) return Failed(console, in.ReadError());
  }
  *a = values[0];
  *b = values[1];
  *c = values[2];
  return Status::Ok();
}

Status WriteThreeValues(const CaseFolder& folder, std::string_view fileName, double a, double b,
                        double c, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
    std::fprintf(out.get(), "%f\n", a);
    std::fprintf(out.get(), "%f\n", b);
    std::fprintf(out.get(), "%f\n", c);
  }
  return Finished(out, fileName, opened);
}

Status ReadValueColumn(const CaseFolder& folder, std::string_view fileName, double* values,
                       int count, Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  for (int i = 0; i < count; ++i) {
    if (std::feof(in.get()) != 0) return Failed(console, in.ReadError(), "\n");
    const ItemRead read = in.ReadReal(&values[i]);
    if (read == ItemRead::kEnd) return Failed(console, in.ReadError(), "\n");
    // A word that is not a number would leave its value and those after it
    // as they were, and the design built from them would fail its checks
    // for no reason the user could see: the file and line are named.
    if (read != ItemRead::kOk) return Failed(console, in.ItemError(read), "\n");
  }
  return Status::Ok();
}

Status WriteValueColumn(const CaseFolder& folder, std::string_view fileName, const double* values,
                        int count, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
    for (int i = 0; i < count; ++i) std::fprintf(out.get(), "%f\n", values[i]);
  }
  return Finished(out, fileName, opened);
}

// Target files ---------------------------------------------------------------------

Status ReadXYColumns(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                     int* count, Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  // Pairs beyond the arrays are still read, so that the message can say how
  // many the file holds; nothing is stored beyond kMaxTargetPoints.
  int pairs = 0;
  for (;;) {
    double px = 0.0;
    double py = 0.0;
    ItemRead read = in.ReadReal(&px);
    if (read == ItemRead::kEnd) break;
    if (read != ItemRead::kOk) return Failed(console, in.ItemError(read));
    if (std::fabs(px) > kMaxTargetValue) return Failed(console, TargetValueError(in));
    read = in.ReadReal(&py);
    if (read == ItemRead::kEnd) {
      return Failed(console, in.ReadError("the last x has no y"));
    }
    if (read != ItemRead::kOk) return Failed(console, in.ItemError(read));
    if (std::fabs(py) > kMaxTargetValue) return Failed(console, TargetValueError(in));
    ++pairs;
    if (pairs <= kMaxTargetPoints) {
      x[pairs] = px;
      y[pairs] = py;
    }
  }
  if (std::ferror(in.get()) != 0) return Failed(console, in.ReadError());
  if (pairs > kMaxTargetPoints) {
    return Failed(console, in.ReadError("too many target points (" + std::to_string(pairs) +
                                        ", at most " + std::to_string(kMaxTargetPoints) + ")"));
  }
  *count = pairs;
  return Status::Ok();
}

namespace {

// One (x, y) pair of a NACA file.
Status ReadNacaPair(OptionFileReader& in, double* x, double* y) {
  for (double* value : {x, y}) {
    const ItemRead read = in.ReadReal(value);
    if (read != ItemRead::kOk) return in.ItemError(read);
    if (std::fabs(*value) > kMaxTargetValue) return TargetValueError(in);
  }
  return Status::Ok();
}

// A point count of a NACA file: an integer from `low` to `high`.
Status ReadNacaCount(OptionFileReader& in, const char* what, int low, int high, int* value) {
  const ItemRead read = in.ReadInteger(value);
  if (read != ItemRead::kOk) return in.ItemError(read, what);
  if (*value < low || *value > high) {
    return in.ReadError(std::string(what) + " " + std::to_string(*value) + " is outside " +
                        std::to_string(low) + " to " + std::to_string(high));
  }
  return Status::Ok();
}

}  // namespace

Status ReadNacaTarget(const CaseFolder& folder, std::string_view fileName, double* x, double* y,
                      int* count, Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  std::FILE* f = in.get();

  std::string word;
  if (ReadWord(f, &word) != WordRead::kOk || word != "NACA") {
    return Failed(console, in.ReadError("no NACA header (its first word must be NACA)"));
  }
  for (int k = 0; k < 2; ++k) {
    if (ReadWord(f, &word) != WordRead::kOk) return Failed(console, in.ReadError());
  }

  int n = 0;
  Status status = ReadNacaCount(in, "the first-surface count", 0, kMaxTargetPoints, &n);
  if (!status) return Failed(console, status);
  for (int i = 1; i <= n; ++i) {
    status = ReadNacaPair(in, &x[i], &y[i]);
    if (!status) return Failed(console, status);
  }

  // The second surface runs from the leading edge to the trailing edge as
  // well; its pairs are stored backwards after the first surface and its
  // trailing-edge pair, the m-th, is not read. With m = 0 the last
  // first-surface point drops out of the count.
  int m = 0;
  status =
      ReadNacaCount(in, "the second-surface count", n == 0 ? 1 : 0, kMaxTargetPoints + 1 - n, &m);
  if (!status) return Failed(console, status);
  for (int b = m - 1; b >= 1; --b) {
    status = ReadNacaPair(in, &x[n + b], &y[n + b]);
    if (!status) return Failed(console, status);
  }

  const int total = n + m - 1;
  for (int i = 1; i <= total; ++i) {
    x[i] *= kPercentToFraction;
    y[i] *= kPercentToFraction;
  }
  *count = total;
  return Status::Ok();
}

// Shape parameter and constraint files --------------------------------------------

namespace {

// Reads one row of integers and reals as the layout gives them; the first
// item that is missing, not a number, not finite or out of range fails.
Status ReadRow(OptionFileReader& in, std::initializer_list<int*> integers,
               std::initializer_list<double*> reals) {
  for (int* value : integers) {
    const ItemRead read = in.ReadInteger(value);
    if (read == ItemRead::kEnd || read == ItemRead::kNotANumber) return in.ReadError();
    if (read != ItemRead::kOk) return in.ItemError(read);
  }
  for (double* value : reals) {
    const ItemRead read = in.ReadReal(value);
    if (read == ItemRead::kEnd || read == ItemRead::kNotANumber) return in.ReadError();
    if (read != ItemRead::kOk) return in.ItemError(read);
  }
  return Status::Ok();
}

}  // namespace

Status ReadParameterFile(const CaseFolder& folder, std::string_view fileName, ParameterFile* file,
                         Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  ParameterFile read;
  Status status =
      ReadRow(in, {&read.leCamberPoints, &read.freeLeadingParameter, &read.scaleFlag}, {});
  if (!status) return Failed(console, status);
  for (ParameterFileRow& row : read.rows) {
    status = ReadRow(in, {&row.flag}, {&row.initial, &row.upper, &row.lower});
    if (!status) return Failed(console, status);
  }
  *file = read;
  return Status::Ok();
}

Status WriteParameterFile(const CaseFolder& folder, std::string_view fileName,
                          const ParameterFile& file, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
    std::fprintf(out.get(), "%d %d %d\n", file.leCamberPoints, file.freeLeadingParameter,
                 file.scaleFlag);
    for (const ParameterFileRow& row : file.rows) {
      std::fprintf(out.get(), "%d %f %f %f\n", row.flag, row.initial, row.upper, row.lower);
    }
  }
  return Finished(out, fileName, opened);
}

Status ReadConstraintFile(const CaseFolder& folder, std::string_view fileName, ConstraintFile* file,
                          Console& console) {
  OptionFileReader in(folder, fileName);
  if (!in) return Failed(console, in.OpenError());
  ConstraintFile read;
  Status status = ReadRow(in, {&read.method}, {&read.pb, &read.pe, &read.pg});
  if (!status) return Failed(console, status);
  // The integer bounds of the count rows read as numbers like any other.
  for (ConstraintFileRow& row : read.rows) {
    status = ReadRow(in, {&row.flag}, {&row.upper, &row.lower, &row.weight});
    if (!status) return Failed(console, status);
  }
  *file = read;
  return Status::Ok();
}

Status WriteConstraintFile(const CaseFolder& folder, std::string_view fileName,
                           const ConstraintFile& file, Console& console) {
  CaseFileWriter out(folder, fileName, &console);
  const bool opened = static_cast<bool>(out);
  if (opened) {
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
  }
  return Finished(out, fileName, opened);
}

}  // namespace korvane
