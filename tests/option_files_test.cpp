/*
 * Checks the readers and writers of a case folder's small text files against exact results, stored
 * values and console text. The tests share a fixture holding a temporary case folder, a string
 * console and a pair of guarded target arrays. A test usually writes a file into the folder, calls
 * one routine, then compares its result, its outputs and the console. Loops over case tables clear
 * the console before each case, and reset the arrays where the case uses them, so that one case
 * cannot satisfy or spoil the next. Failure cases also check that outputs keep the values they had
 * before the call.
 */
#include "base/option_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_case.h"

namespace korvane {
namespace {

using testing::TempCase;

// Marks a slot that has not been written. It is stored and compared but never calculated with, so
// exact equality on a double is reliable here.
constexpr double kUntouched = -777.0;

// Target arrays with two guard entries beyond the room a reader may use.
struct TargetArrays {
  // Both arrays start out filled with the marker, so a write to any slot shows up as a changed
  // value.
  TargetArrays() {
    x.fill(kUntouched);
    y.fill(kUntouched);
  }
  // Points are one-based: slot 0 stays unused, slots 1 to kMaxTargetPoints hold points, and the
  // last two slots are guards. With a maximum of 399 that makes 402 slots, with the guards at 400
  // and 401.
  std::array<double, kMaxTargetPoints + 3> x;
  std::array<double, kMaxTargetPoints + 3> y;
  // No successful read yields -1, since an empty file gives 0, so -1 after a call means that the
  // reader left the count alone.
  int count = -1;
  // Looks only at the slots past the last permitted point. Slot 0 is not covered;
  // XYColumnsStoresOneBasedPairs checks that one for x.
  bool GuardsIntact() const {
    for (size_t i = kMaxTargetPoints + 1; i < x.size(); ++i) {
      if (x[i] != kUntouched || y[i] != kUntouched) return false;
    }
    return true;
  }
};

// Line i holds i and -i, so Pairs(2) is "1 -1\n2 -2\n". The value tells which line it came from
// and the sign tells which column, which exposes swapped or shifted storage.
std::string Pairs(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + " " + std::to_string(-i) + "\n";
  return text;
}

// Gives each test a fresh folder, console and target arrays, because GoogleTest builds a new
// fixture object per test. The two helpers write the content under a fixed name and read it back
// into t, so the expected messages quote T.r for column files and N.r for NACA files. Their int
// result is 1 for success and 0 for failure.
class OptionFilesTest : public ::testing::Test {
 protected:
  int ReadXY(std::string_view content) {
    dir.Write("T.r", content);
    return ReadXYColumns(dir.Folder(), "T.r", t.x.data(), t.y.data(), &t.count, console);
  }
  int ReadNaca(std::string_view content) {
    dir.Write("N.r", content);
    return ReadNacaTarget(dir.Folder(), "N.r", t.x.data(), t.y.data(), &t.count, console);
  }

  TempCase dir;
  StringConsole console;
  TargetArrays t;
};

// Two-column target files -----------------------------------------------------

struct XYCase {
  const char* label;
  const char* content;
  int result;
  // On failure the expected count is -1, the starting value of TargetArrays.
  int count;  // -1: left unchanged
  const char* message;
};

// Running out of input before an x is a normal end, even with no points at all, while running out
// between x and y is an error. The failing cases have a good first pair, yet the count must still
// be left unchanged: it is set only when the whole file has been accepted.
TEST_F(OptionFilesTest, XYColumnsEndOfFileRules) {
  const XYCase cases[] = {
      {"empty file", "", 1, 0, ""},
      {"white space only", " \n\n", 1, 0, ""},
      {"line end after the last y", "0.1 0.2\n0.3 0.4\n", 1, 2, ""},
      {"blank after the last y", "0.1 0.2 0.3 0.4 ", 1, 2, ""},
      // An editor that writes no final line end loses no point.
      {"last y is the last character", "0.1 0.2\n0.3 0.4", 1, 2, ""},
      {"x without y, with line end", "0.1 0.2\n0.3\n", 0, -1,
       "Error reading T.r: the last x has no y"},
      {"x without y at the very end", "0.1 0.2\n0.3", 0, -1,
       "Error reading T.r: the last x has no y"},
      {"word in place of x", "0.1 0.2\nabc 0.4\n", 0, -1,
       "Error reading T.r, line 2: 'abc' is not a number"},
      {"word in place of y", "0.1 0.2\n0.3 abc\n", 0, -1,
       "Error reading T.r, line 2: 'abc' is not a number"},
      {"NaN x", "0.1 0.2\nnan 0.4\n", 0, -1,
       "Error reading T.r, line 2: 'nan' is not a finite number"},
      {"infinite y", "0.1 0.2\n0.3 -inf\n", 0, -1,
       "Error reading T.r, line 2: '-inf' is not a finite number"},
      {"y too large for a double", "0.1 1e999\n", 0, -1,
       "Error reading T.r, line 1: '1e999' is out of range (a number of magnitude at most "
       "1.79769e+308)"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "0.1 0.2\n0.3 0.4\n",
       1, 2, ""},
  };
  for (const XYCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Brings the count back to -1. Without this, a failing case would see the count stored by an
    // earlier successful one.
    t = TargetArrays();
    console.Clear();
    EXPECT_EQ(ReadXY(c.content), c.result);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(console.Text(), c.message);
  }
}

// Mixes spaces, a tab and exponent notation to show that any of them may separate or form values:
// 2e-1 is read as 0.2. The first pair lands in slot 1 and slot 0 keeps its marker.
TEST_F(OptionFilesTest, XYColumnsStoresOneBasedPairs) {
  ASSERT_EQ(ReadXY("0 -0.5\n0.25\t0.125\n1.0 2e-1\n"), 1);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.x[0], kUntouched);
  EXPECT_DOUBLE_EQ(t.x[1], 0.0);
  EXPECT_DOUBLE_EQ(t.y[1], -0.5);
  EXPECT_DOUBLE_EQ(t.x[2], 0.25);
  EXPECT_DOUBLE_EQ(t.y[2], 0.125);
  EXPECT_DOUBLE_EQ(t.x[3], 1.0);
  EXPECT_DOUBLE_EQ(t.y[3], 0.2);
}

// Tests both sides of the limit: 399 pairs fill the last usable slot, and a 400th makes the whole
// file fail instead of being cut to 399.
TEST_F(OptionFilesTest, XYColumnsHoldsAtMost399Points) {
  ASSERT_EQ(ReadXY(Pairs(kMaxTargetPoints)), 1);
  EXPECT_EQ(t.count, kMaxTargetPoints);
  EXPECT_DOUBLE_EQ(t.y[kMaxTargetPoints], -kMaxTargetPoints);

  // Only the arrays are reset here. The console is not cleared, so the exact comparison below also
  // requires the successful read before it to have printed nothing.
  t = TargetArrays();
  EXPECT_EQ(ReadXY(Pairs(kMaxTargetPoints + 1)), 0);
  EXPECT_EQ(console.Text(), "Error reading T.r: too many target points (400, at most 399)");
  EXPECT_EQ(t.count, -1);
  // The 400th pair would belong in the first guard slot, so this proves that the limit is checked
  // before storing.
  EXPECT_TRUE(t.GuardsIntact());
}

// NACA target files -----------------------------------------------------------

// First surface (0,0) (50,6) (100,0); second surface (0,0) (50,-4) (100,0)
// with the given second-surface count.
std::string Naca(int m) {
  // The first surface always has three points, so the whole target has 3 + m - 1 points when m is
  // at least 1.
  std::string text = "NACA 0012 test\n3\n0 0\n50 6\n100 0\n" + std::to_string(m) + "\n";
  const char* second[] = {"0 0\n", "50 -4\n", "100 0\n"};
  // At most three pairs are available. An m above 3 would announce more pairs than the text holds,
  // and the file would then count as cut short.
  for (int i = 0; i < m && i < 3; ++i) text += second[i];
  return text;
}

// Coordinates are in percent and are stored divided by 100, so 50 6 becomes 0.5 0.06. The first
// surface fills slots 1 to 3. The second is stored backwards after it, so its pair 2 goes to slot
// 4 and its pair 1 to slot 5. Its pair 3 repeats the point already in slot 3 and is dropped, which
// gives 3 + 3 - 1 = 5 points.
TEST_F(OptionFilesTest, NacaReversesTheSecondSurfaceAndDropsItsLastPair) {
  ASSERT_EQ(ReadNaca(Naca(3)), 1);
  EXPECT_EQ(console.Text(), "");
  ASSERT_EQ(t.count, 5);
  const double x[] = {0.0, 0.5, 1.0, 0.5, 0.0};
  const double y[] = {0.0, 0.06, 0.0, -0.04, 0.0};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(t.x[static_cast<size_t>(i)], x[i - 1]) << i;
    EXPECT_DOUBLE_EQ(t.y[static_cast<size_t>(i)], y[i - 1]) << i;
  }
}

// The count is n + m - 1. With n = 3 and m = 1 the only second-surface pair is the dropped one, so
// 3 points remain and slot 4 is never written.
TEST_F(OptionFilesTest, NacaCountFollowsTheSecondSurfaceCount) {
  ASSERT_EQ(ReadNaca(Naca(1)), 1);
  EXPECT_EQ(t.count, 3);
  EXPECT_DOUBLE_EQ(t.x[3], 1.0);
  EXPECT_EQ(t.x[4], kUntouched);

  // m = 0: the last first-surface point is read but not counted or scaled.
  t = TargetArrays();
  ASSERT_EQ(ReadNaca(Naca(0)), 1);
  // 3 + 0 - 1 = 2 points. Scaling stops at the count, which is why slot 3 still holds the raw 100
  // below.
  EXPECT_EQ(t.count, 2);
  EXPECT_DOUBLE_EQ(t.y[2], 0.06);
  EXPECT_DOUBLE_EQ(t.x[3], 100.0);
  EXPECT_EQ(console.Text(), "");
}

struct NacaFailure {
  const char* label;
  // An owned string, unlike the literal pointer in XYCase, because many cases join their content
  // at run time from header and Pairs.
  std::string content;
  const char* message;
};

// The second-surface limit follows from n + m - 1 being at most 399. With n = 3, m may reach 397,
// so 398 is refused; with n = 0 it may reach 400. With n = 0 the lower limit rises to 1, because m
// = 0 would give a count of -1.
TEST_F(OptionFilesTest, NacaRejectsBadFilesWithinTheArrays) {
  const std::string header = "NACA 0012 test\n";
  const NacaFailure cases[] = {
      {"first word not NACA", "naca 0012 test\n1\n0 0\n1\n",
       "Error reading N.r: no NACA header (its first word must be NACA)"},
      {"not a NACA file at all", Pairs(3),
       "Error reading N.r: no NACA header (its first word must be NACA)"},
      {"empty file", "", "Error reading N.r: no NACA header (its first word must be NACA)"},
      {"over-long header word", "NACA 0012 ABCDEFGHIJKLMNOP\n1\n0 0\n1\n", "Error reading N.r"},
      {"too many first-surface points", header + "400\n" + Pairs(400) + "1\n",
       "Error reading N.r: the first-surface count 400 is outside 0 to 399"},
      {"negative n", header + "-5\n1\n",
       "Error reading N.r: the first-surface count -5 is outside 0 to 399"},
      {"too many points in all", header + "3\n" + Pairs(3) + "398\n" + Pairs(398),
       "Error reading N.r: the second-surface count 398 is outside 0 to 397"},
      {"negative m", header + "3\n" + Pairs(3) + "-2\n",
       "Error reading N.r: the second-surface count -2 is outside 0 to 397"},
      {"no points at all, m = 0", header + "0\n0\n",
       "Error reading N.r: the second-surface count 0 is outside 1 to 400"},
      {"count beyond int", header + "99999999999\n",
       "Error reading N.r, line 2: the first-surface count '99999999999' is out of range (an "
       "integer from -2147483648 to 2147483647)"},
      {"first surface cut short", header + "3\n0 0\n50 6\n", "Error reading N.r"},
      {"second surface cut short", header + "3\n" + Pairs(3) + "4\n0 0\n", "Error reading N.r"},
      {"last pair ends the file", header + "2\n0 0\n100 0",
       "Error reading N.r: the second-surface count is missing"},
      {"word in place of a number", header + "2\n0 zero\n100 0\n1\n",
       "Error reading N.r, line 3: 'zero' is not a number"},
      {"NaN in place of a number", header + "2\n0 0\nnan 0\n1\n",
       "Error reading N.r, line 4: 'nan' is not a finite number"},
  };
  for (const NacaFailure& c : cases) {
    SCOPED_TRACE(c.label);
    t = TargetArrays();
    console.Clear();
    EXPECT_EQ(ReadNaca(c.content), 0);
    EXPECT_EQ(console.Text(), c.message);
    EXPECT_EQ(t.count, -1);
    // A failed read may have stored some points already, and the test does not forbid that. What
    // it requires is an unchanged count and no write past the usable slots.
    EXPECT_TRUE(t.GuardsIntact());
  }
}

// 200 + 200 - 1 = 399 is the largest target that fits. Pair i of the second surface goes to slot
// 400 - i: pair 199 to slot 201 and pair 1 to slot 399. Pair 200 would meet slot 200, which keeps
// the first surface's point.
TEST_F(OptionFilesTest, NacaAcceptsTheFullArray) {
  ASSERT_EQ(ReadNaca("NACA 0012 test\n200\n" + Pairs(200) + "200\n" + Pairs(200)), 1);
  EXPECT_EQ(t.count, kMaxTargetPoints);
  EXPECT_DOUBLE_EQ(t.x[200], 2.0);                // last first-surface pair
  EXPECT_DOUBLE_EQ(t.x[201], 1.99);               // second-surface pair 199, read last
  EXPECT_DOUBLE_EQ(t.x[kMaxTargetPoints], 0.01);  // second-surface pair 1, read first
  EXPECT_TRUE(t.GuardsIntact());
}

// Missing files -----------------------------------------------------------------

TEST_F(OptionFilesTest, EveryRoutinePrintsTheOpenErrorForAMissingFile) {
  const CaseFolder folder = dir.Folder();
  std::string word = "keep";
  int flag = 5;
  double a = kUntouched, b = kUntouched, c = kUntouched;
  // Eight values match the count of 8 passed to the column reader and writer below; the two must
  // be changed together.
  std::array<double, 8> values{};
  ParameterFile parameters;
  ConstraintFile constraints;
  // Wrapping the calls gives readers and writers one signature, with the status turned into an
  // int. The lambdas capture by reference, so they work on the locals and on the fixture arrays
  // checked after the loop.
  const std::vector<std::function<int(std::string_view)>> readers = {
      [&](std::string_view n) { return ReadNameAndFlag(folder, n, &word, &flag, console); },
      [&](std::string_view n) { return ReadThreeValues(folder, n, &a, &b, &c, console); },
      [&](std::string_view n) { return ReadValueColumn(folder, n, values.data(), 8, console); },
      [&](std::string_view n) {
        return ReadXYColumns(folder, n, t.x.data(), t.y.data(), &t.count, console);
      },
      [&](std::string_view n) {
        return ReadNacaTarget(folder, n, t.x.data(), t.y.data(), &t.count, console);
      },
      [&](std::string_view n) { return ReadParameterFile(folder, n, &parameters, console); },
      [&](std::string_view n) { return ReadConstraintFile(folder, n, &constraints, console); },
      // Writers cannot create a file in a folder that does not exist.
      [&](std::string_view n) { return WriteNameAndFlag(folder, n, "DE", 0, console); },
      [&](std::string_view n) { return WriteThreeValues(folder, n, 1, 2, 3, console); },
      [&](std::string_view n) { return WriteValueColumn(folder, n, values.data(), 8, console); },
      [&](std::string_view n) { return WriteParameterFile(folder, n, parameters, console); },
      [&](std::string_view n) { return WriteConstraintFile(folder, n, constraints, console); },
  };
  for (size_t i = 0; i < readers.size(); ++i) {
    // The trace prints the position in the list above, starting at 0, so a failure at index 9
    // means WriteNameAndFlag.
    SCOPED_TRACE(i);
    console.Clear();
    // The folder part is what makes this name work for both kinds of routine. A plain Gone.r would
    // fail for the readers, but a writer could simply create it.
    EXPECT_EQ(readers[i]("missing/Gone.r"), 0);
    EXPECT_EQ(console.Text(), "\nError opening missing/Gone.r");
  }
  // A failed open must leave the caller's variables as they were; these checks sample the outputs
  // of several readers.
  EXPECT_EQ(word, "keep");
  EXPECT_EQ(flag, 5);
  EXPECT_EQ(a, kUntouched);
  EXPECT_EQ(t.count, -1);
}

// Keyword and pointer files -------------------------------------------------------

struct NameCase {
  const char* label;
  const char* content;
  int result;
  const char* word;
  int flag;
  // Cases that name no message expect the bare one without a line or reason. Successful cases
  // carry this default too, so the loop replaces it with an empty text for them.
  const char* message = "Error reading K.r";  // on failure; the same on the console
};

// A name may have up to 15 characters. Name and integer are accepted together or not at all:
// "DE\n" holds a good name but no integer, so the word must still be "old". Where the line breaks
// fall does not matter, as "DE 1000" on one line shows.
TEST_F(OptionFilesTest, ReadNameAndFlagCases) {
  const NameCase cases[] = {
      {"as written", "DE\n0", 1, "DE", 0},
      {"with a line end", "Profile\n1\n", 1, "Profile", 1},
      {"free white space", "  InterDes.r \t -3 \n\n", 1, "InterDes.r", -3},
      {"15 characters", "ABCDEFGHIJKLMNO\n2", 1, "ABCDEFGHIJKLMNO", 2},
      {"16 characters", "ABCDEFGHIJKLMNOP\n2", 0, "old", 9,
       "Error reading K.r: the name 'ABCDEFGHIJKLMNOP' is longer than 15 characters"},
      {"empty file", "", 0, "old", 9},
      {"no integer", "DE\n", 0, "old", 9},
      {"word in place of the integer", "DE\nzero", 0, "old", 9},
      {"name with a space", "my target.dat\n0", 0, "old", 9,
       "Error reading K.r: the name 'my target.dat' holds a space; names hold no white space"},
      {"integer beyond int", "DE\n99999999999", 0, "old", 9,
       "Error reading K.r, line 2: the integer '99999999999' is out of range (an integer from "
       "-2147483648 to 2147483647)"},
      {"integer just inside int", "DE\n-2147483648", 1, "DE", INT_MIN},
      {"byte-order mark", "\xEF\xBB\xBFPARSEC\n0", 1, "PARSEC", 0},
      {"one line", "DE 1000", 1, "DE", 1000},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    console.Clear();
    dir.Write("K.r", c.content);
    // Starting values that no accepted case produces, so a partial store on failure cannot go
    // unnoticed.
    std::string word = "old";
    int flag = 9;
    const Status read = ReadNameAndFlag(dir.Folder(), "K.r", &word, &flag, console);
    EXPECT_EQ(read.ok, c.result == 1);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(read.message, c.result == 1 ? "" : c.message);
    // For this reader the console shows exactly the status message, with no added line end, and
    // nothing on success.
    EXPECT_EQ(console.Text(), read.message);
  }
}

// A NUL byte inside the word would cut the name short, or leave it empty so
// that it names the case folder itself; such a file cannot have been written.
TEST_F(OptionFilesTest, ReadNameAndFlagRefusesWordsHoldingNulBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the full length; built from a plain literal, the string would end at its
  // first NUL. When adding cases, note that an octal digit directly after \0 would become part of
  // the escape.
  for (const std::string& content : {"\0DEr\0\n1"s, "DE\0x\n0"s, "\0\n0"s}) {
    // PrintToString escapes the NUL bytes, so the trace shows the whole content.
    SCOPED_TRACE(::testing::PrintToString(content));
    console.Clear();
    dir.Write("K.r", content);
    std::string word = "old";
    int flag = 9;
    EXPECT_EQ(ReadNameAndFlag(dir.Folder(), "K.r", &word, &flag, console), 0);
    EXPECT_EQ(word, "old");
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(console.Text(), "Error reading K.r");
  }
}

// The second write is longer than the first and must replace it completely. The name has exactly
// 15 characters, the longest the reader takes back, and the missing final line end must not
// trouble the reader either.
TEST_F(OptionFilesTest, WriteNameAndFlagWritesTwoItemsWithoutFinalLineEnd) {
  ASSERT_EQ(WriteNameAndFlag(dir.Folder(), "Design.r", "DE", 0, console), 1);
  EXPECT_EQ(dir.Read("Design.r"), "DE\n0");
  ASSERT_EQ(WriteNameAndFlag(dir.Folder(), "Design.r", "ABCDEFGHIJKLMNO", -12, console), 1);
  EXPECT_EQ(dir.Read("Design.r"), "ABCDEFGHIJKLMNO\n-12");

  std::string word;
  int flag = 0;
  ASSERT_EQ(ReadNameAndFlag(dir.Folder(), "Design.r", &word, &flag, console), 1);
  EXPECT_EQ(word, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(flag, -12);
  EXPECT_EQ(console.Text(), "");
}

// The writer applies the reader's rules in advance: a name of 16 characters, an empty one, and
// ones with a space or a tab. The refusal must leave no file behind, not even an empty one.
TEST_F(OptionFilesTest, WriteNameAndFlagRefusesWordsThatCannotBeReadBack) {
  for (const char* word : {"ABCDEFGHIJKLMNOP", "", "two words", "tab\tword"}) {
    SCOPED_TRACE(word);
    console.Clear();
    EXPECT_EQ(WriteNameAndFlag(dir.Folder(), "W.r", word, 0, console), 0);
    EXPECT_EQ(console.Text(), "\nError writing W.r");
    EXPECT_FALSE(dir.Exists("W.r"));
  }
}

// Data files ------------------------------------------------------------------------

TEST_F(OptionFilesTest, ThreeValuesRoundTripAndShortFile) {
  ASSERT_EQ(WriteThreeValues(dir.Folder(), "InterDes.r", 1.5, -2.0, 1.0 / 3.0, console), 1);
  EXPECT_EQ(dir.Read("InterDes.r"), "1.500000\n-2.000000\n0.333333\n");
  double a = 0, b = 0, c = 0;
  ASSERT_EQ(ReadThreeValues(dir.Folder(), "InterDes.r", &a, &b, &c, console), 1);
  EXPECT_DOUBLE_EQ(a, 1.5);
  EXPECT_DOUBLE_EQ(b, -2.0);
  EXPECT_DOUBLE_EQ(c, 0.333333);

  dir.Write("InterInF.r", "0.9 30");  // the third value is missing
  EXPECT_EQ(ReadThreeValues(dir.Folder(), "InterInF.r", &a, &b, &c, console), 0);
  EXPECT_EQ(console.Text(), "Error reading InterInF.r");
  // The short file did supply 0.9 as its first value, yet a keeps 1.5: the reader hands over its
  // values only once it has all three.
  EXPECT_DOUBLE_EQ(a, 1.5);
}

TEST_F(OptionFilesTest, ValueColumnReadsCountValues) {
  const double written[] = {0.1, -0.25, 3.0};
  ASSERT_EQ(WriteValueColumn(dir.Folder(), "C.r", written, 3, console), 1);
  EXPECT_EQ(dir.Read("C.r"), "0.100000\n-0.250000\n3.000000\n");

  // One slot more than the count requested, so that a read past the third value would overwrite
  // the marker in values[3].
  std::array<double, 4> values;
  values.fill(kUntouched);
  ASSERT_EQ(ReadValueColumn(dir.Folder(), "C.r", values.data(), 3, console), 1);
  EXPECT_DOUBLE_EQ(values[1], -0.25);
  EXPECT_EQ(values[3], kUntouched);

  // The last value may end the file.
  dir.Write("C.r", "1 2 3");
  ASSERT_EQ(ReadValueColumn(dir.Folder(), "C.r", values.data(), 3, console), 1);
  EXPECT_DOUBLE_EQ(values[2], 3.0);
  EXPECT_EQ(console.Text(), "");
}

// Two values where three are wanted fail whether or not a line end follows. This reader ends its
// console message with a line end, unlike the others tested here. Only the slot of the missing
// value is checked, so earlier slots may have been filled.
TEST_F(OptionFilesTest, ValueColumnRunningOutOfValuesFails) {
  for (const char* content : {"7 8", "7 8\n", ""}) {
    SCOPED_TRACE(content);
    console.Clear();
    dir.Write("C.r", content);
    std::array<double, 3> values;
    values.fill(kUntouched);
    EXPECT_EQ(ReadValueColumn(dir.Folder(), "C.r", values.data(), 3, console), 0);
    EXPECT_EQ(console.Text(), "Error reading C.r\n");
    EXPECT_EQ(values[2], kUntouched);
  }
}

TEST_F(OptionFilesTest, ValueColumnRefusesANonNumericWordWithItsLine) {
  dir.Write("C.r", "7\neight 9 10\n");
  std::array<double, 4> values;
  values.fill(kUntouched);
  // Keeping the Status gives access to the message itself, which lacks the line end that the
  // console text carries.
  const Status read = ReadValueColumn(dir.Folder(), "C.r", values.data(), 4, console);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.message, "Error reading C.r, line 2: 'eight' is not a number");
  EXPECT_EQ(console.Text(), "Error reading C.r, line 2: 'eight' is not a number\n");
}

// Values no file may hold ---------------------------------------------------------

std::string Rows(const std::string& row, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += row;
  return text;
}

// One table for every data-file reader: a NaN, an infinity (written, or a
// number too large for a double) and an integer that would wrap round are
// refused with the file and the line; a byte-order mark at the start is
// skipped. What the reader prints is its message.
TEST_F(OptionFilesTest, DataReadersRefuseNonFiniteValuesAndSkipAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* label;
    const char* reader;  // "three", "column" (8 values), "parameters", "constraints"
    std::string content;
    const char* message;  // "" = accepted
  };
  const std::string parameterRow = "1 0.5 0.6 0.4\n";
  const std::string constraintRow = "0 1 0 1\n";
  const Case cases[] = {
      {"three: nan", "three", "1.0\nnan\n-6.8\n",
       "Error reading D.r, line 2: 'nan' is not a finite number"},
      {"three: NAN(0x1), read as far as NAN", "three", "NAN(0x1) 2 3\n",
       "Error reading D.r, line 1: 'NAN' is not a finite number"},
      {"three: infinity", "three", "1 2 Infinity\n",
       "Error reading D.r, line 1: 'Infinity' is not a finite number"},
      {"three: too large", "three", "1" + std::string(400, '0') + "\n30\n-6.8\n",
       "Error reading D.r, line 1: '1000000000000000000000000000000000000000' is out of range "
       "(a number of magnitude at most 1.79769e+308)"},
      {"three: byte-order mark", "three", bom + "1.0\n30\n-6.8\n", ""},
      {"column: inf on line 3", "column", "0.1\n0.2\ninf\n" + Rows("0.1\n", 5),
       "Error reading D.r, line 3: 'inf' is not a finite number\n"},
      {"column: byte-order mark", "column", bom + Rows("0.1\n", 8), ""},
      {"parameters: nan bound", "parameters",
       "4 0 1\n" + parameterRow + "1 0.5 nan 0.4\n" + Rows(parameterRow, 15),
       "Error reading D.r, line 3: 'nan' is not a finite number"},
      {"parameters: flag beyond int", "parameters",
       "4 0 1\n99999999999 0.5 0.6 0.4\n" + Rows(parameterRow, 16),
       "Error reading D.r, line 2: '99999999999' is out of range (an integer from -2147483648 "
       "to 2147483647)"},
      {"parameters: byte-order mark", "parameters", bom + "4 0 1\n" + Rows(parameterRow, 17), ""},
      {"constraints: infinite weight", "constraints",
       "1 0 0 0\n" + Rows(constraintRow, 20) + "0 1 0 -inf\n",
       "Error reading D.r, line 22: '-inf' is not a finite number"},
      {"constraints: byte-order mark", "constraints", bom + "1 0 0 0\n" + Rows(constraintRow, 21),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    console.Clear();
    dir.Write("D.r", c.content);
    // Copied into a std::string so that the comparisons below test the text and not the pointers.
    const std::string reader = c.reader;
    Status read;
    double a = kUntouched, b = kUntouched, v = kUntouched;
    std::array<double, 8> values;
    values.fill(kUntouched);
    ParameterFile parameters;
    ConstraintFile constraints;
    if (reader == "three") {
      read = ReadThreeValues(dir.Folder(), "D.r", &a, &b, &v, console);
    } else if (reader == "column") {
      read = ReadValueColumn(dir.Folder(), "D.r", values.data(), 8, console);
    } else if (reader == "parameters") {
      read = ReadParameterFile(dir.Folder(), "D.r", &parameters, console);
    } else {
      read = ReadConstraintFile(dir.Folder(), "D.r", &constraints, console);
    }
    const std::string expected = c.message;
    EXPECT_EQ(read.ok, expected.empty());
    // These files exist, so a refusal must be reported as bad content and not as a failure to
    // open.
    EXPECT_FALSE(read.cannotOpen);
    EXPECT_EQ(console.Text(), expected);
    // The message is the console line without the line end it may carry.
    EXPECT_EQ(read.message + (reader == "column" && !expected.empty() ? "\n" : ""), expected);
    if (expected.empty()) {
      // The mark does not cost the first value.
      if (reader == "three") {
        EXPECT_DOUBLE_EQ(a, 1.0);
      }
      if (reader == "column") {
        EXPECT_DOUBLE_EQ(values[0], 0.1);
      }
      if (reader == "parameters") {
        EXPECT_EQ(parameters.leCamberPoints, 4);
      }
      if (reader == "constraints") {
        EXPECT_EQ(constraints.method, 1);
      }
    } else {
      // Matters for the "three" cases, where a first value such as 1.0 may be valid and must still
      // not be handed over. The other readers are not given this variable.
      EXPECT_EQ(a, kUntouched);
    }
  }
}

// Status.message has no leading line end, while the console text starts with one. Callers can tell
// this failure from bad content by cannotOpen.
TEST_F(OptionFilesTest, AFileThatCannotBeOpenedSaysSoInItsStatus) {
  double a = 0, b = 0, c = 0;
  const Status read = ReadThreeValues(dir.Folder(), "Gone.r", &a, &b, &c, console);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.cannotOpen);
  EXPECT_EQ(read.message, "Error opening Gone.r");
  EXPECT_EQ(console.Text(), "\nError opening Gone.r");
}

// Shape parameter and constraint files -----------------------------------------------

TEST_F(OptionFilesTest, ParameterFileRoundTrip) {
  ParameterFile file;
  file.leCamberPoints = 3;
  file.freeLeadingParameter = 1;
  file.scaleFlag = 1;
  for (int i = 0; i < kParameterFileRows; ++i) {
    // The fields are flag, initial, upper and lower, in the order they are written. The numbers
    // need no more than two decimals, so six-decimal output loses nothing. Row 1 is 1, 0.5, 2.0,
    // -1.25, the line searched for below.
    file.rows[static_cast<size_t>(i)] = {i % 2, 0.5 * i, i + 1.0, -i - 0.25};
  }
  ASSERT_EQ(WriteParameterFile(dir.Folder(), "InterPAR.r", file, console), 1);
  const std::string text = dir.Read("InterPAR.r");
  EXPECT_EQ(text.substr(0, 6), "3 1 1\n");
  EXPECT_NE(text.find("\n1 0.500000 2.000000 -1.250000\n"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + kParameterFileRows);

  ParameterFile read;
  ASSERT_EQ(ReadParameterFile(dir.Folder(), "InterPAR.r", &read, console), 1);
  EXPECT_EQ(read.leCamberPoints, 3);
  EXPECT_EQ(read.freeLeadingParameter, 1);
  EXPECT_EQ(read.scaleFlag, 1);
  for (int i = 0; i < kParameterFileRows; ++i) {
    const ParameterFileRow& r = read.rows[static_cast<size_t>(i)];
    EXPECT_EQ(r.flag, i % 2);
    EXPECT_DOUBLE_EQ(r.initial, 0.5 * i);
    EXPECT_DOUBLE_EQ(r.upper, i + 1.0);
    EXPECT_DOUBLE_EQ(r.lower, -i - 0.25);
  }
  EXPECT_EQ(console.Text(), "");

  // A file cut short in its last row is refused and the record kept.
  dir.Write("InterPAR.r", text.substr(0, text.size() - 12));
  // The last row ends in " -16.250000\n", which is exactly 12 characters, so the cut removes the
  // whole final value. A shorter cut could leave a piece such as -16.2 that still reads as a
  // number, and the file would be accepted.
  EXPECT_EQ(ReadParameterFile(dir.Folder(), "InterPAR.r", &read, console), 0);
  EXPECT_EQ(console.Text(), "Error reading InterPAR.r");
  // Row index 16 had the lower bound -16 - 0.25 = -16.25, which is -17 + 0.75. It must survive
  // from the earlier successful read.
  EXPECT_DOUBLE_EQ(read.rows[kParameterFileRows - 1].lower, -kParameterFileRows + 0.75);
}

TEST_F(OptionFilesTest, ConstraintFileWritesIntegerBoundsForTheCountRows) {
  ConstraintFile file;
  file.method = 1;
  file.pb = 20;
  file.pe = 50;
  file.pg = 30;
  for (auto& row : file.rows) row = {1, 0.75, -0.5, 10};
  file.rows[kCamberInflectionCountRow - 2] = {1, 2.9, -1.5, 2.5};
  file.rows[kThicknessInflectionCountRow - 2] = {0, 3.0, 0.0, 1.0};
  ASSERT_EQ(WriteConstraintFile(dir.Folder(), "InterCon.r", file, console), 1);

  std::vector<std::string> lines;
  std::string text = dir.Read("InterCon.r");
  // Collects only pieces closed by a line end. Text after the last one would be skipped, which is
  // why the final character is checked separately below.
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // An assertion that stops the test, since the checks below index up to lines[21]. The 22 lines
  // are the head line and 21 rows.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(lines[0], "1 20.000000 50.000000 30.000000");
  EXPECT_EQ(lines[1], "1 0.750000 -0.500000 10.000000");
  // The bounds of a count row are cut towards zero, not rounded: 2.9 becomes 2 and -1.5 becomes
  // -1. The weight keeps its decimals.
  EXPECT_EQ(lines[18], "1 2 -1 2.500000");
  EXPECT_EQ(lines[21], "0 3 0 1.000000");

  ConstraintFile read;
  ASSERT_EQ(ReadConstraintFile(dir.Folder(), "InterCon.r", &read, console), 1);
  EXPECT_EQ(read.method, 1);
  EXPECT_DOUBLE_EQ(read.pe, 50.0);
  EXPECT_DOUBLE_EQ(read.rows[0].upper, 0.75);
  // The written file no longer holds the fractions, so reading back gives 2 and -1 and not the
  // original 2.9 and -1.5.
  EXPECT_DOUBLE_EQ(read.rows[kCamberInflectionCountRow - 2].upper, 2.0);
  EXPECT_DOUBLE_EQ(read.rows[kCamberInflectionCountRow - 2].lower, -1.0);
  EXPECT_DOUBLE_EQ(read.rows[kThicknessInflectionCountRow - 2].weight, 1.0);
  EXPECT_EQ(console.Text(), "");

  dir.Write("InterCon.r", "1 20 50 30\n1 0.75 -0.5\n");
  // The file ends in its first row, before the weight, and none of the other 20 rows follow.
  EXPECT_EQ(ReadConstraintFile(dir.Folder(), "InterCon.r", &read, console), 0);
  EXPECT_EQ(console.Text(), "Error reading InterCon.r");
}

}  // namespace
}  // namespace korvane
