// Single- and multiple-column readers, through the input format menu.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "input/column_readers.h"
#include "input/load_menu.h"
#include "input_test_util.h"

namespace bw {
namespace {

using test::ScriptedConsole;

// One series the load should produce. The year count is not stored here; it is checked as last -
// first + 1.
struct Expected {
  const char* id;
  int first, last;
  std::vector<float> values;
};

// The answers are fed to the console in order: the menu choice (3 for single, 4 for multiple
// columns), the header-line count, then, for multiple columns only, the column count and the
// sentinel. flag is what loaddat must return: 0 on success and 1 on failure.
struct ColumnCase {
  const char* name;
  std::string answers;  // menu choice, header lines, (columns, sentinel)
  std::string file;
  int flag;
  std::vector<Expected> series;
  std::vector<const char*> messages;
};

// Each case gets a new file stream, console and set. Success is checked series by series and then
// against the whole set's year range. Failure is checked by the missing success line.
void run_cases(const std::vector<ColumnCase>& cases) {
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::istringstream file(k.file);
    ScriptedConsole sc(k.answers);
    RingSeriesSet set;
    set.header_lines[0] = fmt_a("title of the previous data set", 100);
    EXPECT_EQ(loaddat(sc.con, file, set), k.flag) << sc.text();
    EXPECT_EQ(set.header_lines[0], std::string(100, ' '));
    if (k.flag == 0) {
      EXPECT_NE(sc.text().find("\n Input data read successfully\n"), std::string::npos);
      ASSERT_EQ(set.series_count, static_cast<int>(k.series.size()));
      // lo and hi start outside any expected year, so the first series sets both. For example,
      // 1771–1773 and 1772–1772 give a set range of 1771–1773 with span 3.
      int lo = 9999, hi = -9999;
      for (size_t i = 0; i < k.series.size(); ++i) {
        const Expected& e = k.series[i];
        EXPECT_EQ(set.series_ids[i], fmt_a(e.id, 8));
        EXPECT_EQ(set.first_year[i], e.first);
        EXPECT_EQ(set.last_year[i], e.last);
        EXPECT_EQ(set.year_count[i], e.last - e.first + 1);
        std::span<const float> run = set.run(static_cast<int>(i));
        // The run is copied into a vector, so both the length and every value must match.
        EXPECT_EQ(std::vector<float>(run.begin(), run.end()), e.values);
        lo = std::min(lo, e.first);
        hi = std::max(hi, e.last);
      }
      EXPECT_EQ(set.set_first_year, lo);
      EXPECT_EQ(set.set_last_year, hi);
      EXPECT_EQ(set.set_span, hi - lo + 1);
    } else {
      // The failure text "not read in successfully" does not contain this phrase, so a failed load
      // passes this check.
      EXPECT_EQ(sc.text().find("read successfully"), std::string::npos);
    }
    // Expected messages are checked whatever the flag, so notes printed on successful loads are
    // tested too.
    for (const char* m : k.messages) EXPECT_NE(sc.text().find(m), std::string::npos) << m << "\n" << sc.text();
  }
}

TEST(SingleColumn, Cases) {
  // The loop adds max_years + 1 values, one more than a series may hold. The case expects the
  // report "6001 values".
  std::string long_series = "LONG\n1000\n";
  for (int k = 0; k <= max_years; ++k) long_series += "1\n";
  // A series here is an identifier line, a first-year line, then one value per line. In the first
  // case, 1771 with three values gives last year 1773. The answers "3\n0\n" pick single column and
  // skip no header lines.
  run_cases({
      {"two series", "3\n0\n", "abscdef\n1771\n0.1\n0.2\n0.3\nbbscdef\n1772\n0.2\n", 0,
       {{"abscdef", 1771, 1773, {0.1f, 0.2f, 0.3f}}, {"bbscdef", 1772, 1772, {0.2f}}}, {}},
      {"header lines skipped, CR line ends, commas, blank lines, long identifier cut to 8", "3\n2\n",
       "title\nsecond line\n\r\nidentifier_long, x\r\n 1801 ,\r\n1.5e0 7\r\n\r\n-2,\r\nB\r\n1900\r\n3D0\r\n", 0,
       {{"identifi", 1801, 1802, {1.5f, -2.0f}}, {"B", 1900, 1900, {3.0f}}}, {}},
      {"a series with no values is skipped with a note", "3\n0\n", "A\n1800\nB\n1801\n5\n", 0,
       {{"B", 1801, 1801, {5.0f}}}, {"Note: series A (first year 1800) has no values; it is skipped."}},
      {"first year not an integer", "3\n0\n", "A\n1800\n1\nB\n18x1\n2\n", 1, {},
       {" Rd1col: Error reading series IYR value\n        Series: B        Number:     2\n Hit return to continue ",
        "\n Input data not read in successfully\n             Hit RETURN to Continue\n"}},
      {"end of file right after an identifier", "3\n0\n", "A\n1800\n1\nB\n", 1, {},
       {"Rd1col: Error reading series IYR value"}},
      {"empty file: nothing loaded", "3\n0\n", "", 1, {}, {"No series found in the input file"}},
      {"a series longer than 6000 values is refused", "3\n0\n", long_series, 1, {},
       {"Series LONG (first year 1000) has 6001 values", "The data file is not loaded."}},
      {"header-line count asked again until it is an integer", "3\nx\n1.5\n1\n", "skip me\nS\n1990\n4\n", 0,
       {{"S", 1990, 1990, {4.0f}}}, {}},
  });
}

// The first column holds the years and the header row holds the names. Sentinel cells are skipped
// without leaving a gap. A3 has values in 1941, 1942 and 1944, so it is stored as 1941–1943. With
// "*" as the sentinel, -9.9 in A4 is an ordinary value.
TEST(MultipleColumn, Cases) {
  const std::string table =
      "YEAR  A1  A2  A3  A4  A5\n"
      "1941  ******* 1.0 2.0 -9.9 3\n"
      "1942  ****    1.1 2.1 -9.9 *\n"
      "1943  0.5     1.2 ***  4.0 *\n"
      "1944  0.6     1.3 2.3  4.1 *\n";
  // In the second case A4 is all -9.9, so only four series are loaded. In the "row short of cells"
  // case, S2's value 2 for 2000 is taken from the following line.
  run_cases({
      {"six columns, asterisk sentinel, late start, gap closed, column of sentinels dropped", "4\n0\n6\n*\n",
       table, 0,
       {{"A1", 1943, 1944, {0.5f, 0.6f}},
        {"A2", 1941, 1944, {1.0f, 1.1f, 1.2f, 1.3f}},
        {"A3", 1941, 1943, {2.0f, 2.1f, 2.3f}},
        {"A4", 1941, 1944, {-9.9f, -9.9f, 4.0f, 4.1f}},
        {"A5", 1941, 1941, {3.0f}}},
       {}},
      {"sentinel -9.9, commas, header line skipped", "4\n1\n6\n-9.9\n",
       "a title\nYEAR, A1, A2, A3, A4, A5\n1941, -9.9, 1.0, 2.0, -9.9, 3\n1942, 0.7, 1.1, -9.9, -9.9, -9.9\n", 0,
       {{"A1", 1942, 1942, {0.7f}}, {"A2", 1941, 1942, {1.0f, 1.1f}}, {"A3", 1941, 1941, {2.0f}},
        {"A5", 1941, 1941, {3.0f}}},
       {"Note: column A4 holds only the sentinel; it is dropped."}},
      {"a row short of cells goes on with the next line", "4\n0\n3\nNA\n", "Y S1 S2\n2000 1\n2\n2001 NA 3\n", 0,
       {{"S1", 2000, 2000, {1.0f}}, {"S2", 2000, 2001, {2.0f, 3.0f}}}, {}},
      {"names keep their first 8 characters; long value cells are read whole", "4\n0\n3\n*\n",
       "Y LONGNAME1 S2\n2000 0.123456789 1234567891\n", 0,
       {{"LONGNAME", 2000, 2000, {0.123456789f}}, {"S2", 2000, 2000, {1234567891.0f}}}, {}},
      {"column count asked again until it is an integer", "4\n0\nsix\n3\n*\n", "Y S1 S2\n2000 1 2\n", 0,
       {{"S1", 2000, 2000, {1.0f}}, {"S2", 2000, 2000, {2.0f}}}, {}},
      {"a value that is not a number", "4\n0\n3\n-9.9\n", "Y S1 S2\n2000 1 ***\n", 1, {},
       {"\n Error reading y values check sentinel if ******* enter *\n", "Input data not read in successfully"}},
      {"\"*\" matches cells of asterisks only", "4\n0\n3\n*\n", "Y S1 S2\n2000 1 **x\n", 1, {},
       {"Error reading y values"}},
      {"a year that is not an integer", "4\n0\n3\n*\n", "Y S1 S2\n2000.5 1 2\n", 1, {},
       {"\n Error reading time steps\n"}},
      {"fewer than two columns: nothing loaded", "4\n0\n1\n*\n", "Y\n2000\n", 1, {}, {"No series found"}},
  });
}

// The exact prompt text is checked. The sentinel prompt is followed directly by the success line,
// with nothing printed between them.
TEST(MultipleColumn, Prompts) {
  std::istringstream file("Y S1\n2000 1\n");
  ScriptedConsole sc("4\n0\n2\n*\n");
  RingSeriesSet set;
  ASSERT_EQ(loaddat(sc.con, file, set), 0);
  const std::string t = sc.text();
  EXPECT_NE(t.find("\n Enter number of file header lines to skip\n"
                   " before reading data or columns. If none then\n"
                   " enter a zer[0] for none                         ==> "),
            std::string::npos);
  EXPECT_NE(t.find("\n Enter the total number of columns in your file\n"
                   " [Program assumes Col_1 contains the X values] : \n"
                   " Enter the sentinal value or character used to\n"
                   " pad the records [can not be spaces, if ******* enter *] : \n Input data read successfully\n"),
            std::string::npos);
}

// The cell comes first and the sentinel second; the sentinel may carry trailing blanks. "*"
// matches any non-empty run of asterisks and nothing else. Any other sentinel must equal the
// cell's text exactly.
TEST(MultipleColumn, SentinelMatching) {
  EXPECT_TRUE(is_sentinel("*******", "*       "));
  EXPECT_TRUE(is_sentinel("*", "*"));
  EXPECT_FALSE(is_sentinel("", "*"));
  EXPECT_FALSE(is_sentinel("**-*", "*"));
  EXPECT_TRUE(is_sentinel("-9.9", "-9.9    "));
  EXPECT_FALSE(is_sentinel("-9.90", "-9.9"));
  EXPECT_FALSE(is_sentinel("*****", "***"));  // other sentinels match by their text
}

}  // namespace
}  // namespace bw
