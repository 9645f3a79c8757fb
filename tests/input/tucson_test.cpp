// Tucson decadal reader and writer, "#" series and the loader loop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "input/tucson.h"
#include "input_test_util.h"

namespace bw {
namespace {

using test::ScriptedConsole;

// A ring-width line: identifier (8), year (4), 6-column fields.
std::string rw(const std::string& id, int year, std::vector<int> fields) {
  // The identifier is padded to eight columns and the year right-justified in four, giving the
  // fixed 12-column prefix; fields are written as given, so a test chooses how many belong to the
  // first decade.
  std::string s = fmt_a(id, 8) + fmt_i(year, 4);
  for (int f : fields) s += fmt_i(f, 6);
  return s + "\n";
}

// An index line: identifier (id_width, 6 by default), year (10 - id_width),
// pairs of index (4) and depth (3).
std::string ix(const std::string& id, int year, std::vector<int> idx, int id_width = 6) {
  std::string s = fmt_a(id, id_width) + fmt_i(year, 10 - id_width);
  // An empty slot 9990 gets depth 0 and any other index depth 5; the reader keeps no depths, so
  // these only fill the columns.
  for (int f : idx) s += fmt_i(f, 4) + fmt_i(f >= 9990 ? 0 : 5, 3);
  return s + "\n";
}

// Mode "mr" reads ring widths and "ir" index lines; count and values are what one call must
// return.
struct ReadCase {
  const char* name;
  const char* mode;
  std::string text;
  const char* id;
  int first_year;
  int count;
  std::vector<float> values;
};

// Stored values follow the single-precision formula: field * 0.01f, times
// 0.1f more for -9999 series; index * 0.001f.
std::vector<float> hundredths(std::vector<int> f, bool thousandths_file = false) {
  std::vector<float> v;
  // The thousandths form rounds twice, after the 0.01f product and again after the 0.1f one, as
  // the reader must for equality: 190 gives 1.9f, then about 0.19f.
  for (int x : f) v.push_back(thousandths_file ? static_cast<float>(x * 0.01f) * 0.1f : x * 0.01f);
  return v;
}
std::vector<float> indices(std::vector<int> f) {
  std::vector<float> v;
  for (int x : f) v.push_back(x * 0.001f);
  return v;
}

TEST(TucsonRead, EdgeCases) {
  // A series starting 1958 takes only the fields for 1958 and 1959 from its first line, so 77 and
  // 88 are dropped and 1960 adds 7, three values in all. Year -5 takes five fields for -5 to -1.
  // An index line for -1234 fills slot 7 of the decade -1240 to -1231, and one for 1957 fills slot
  // 8 of 1950 to 1959.
  const ReadCase cases[] = {
      {"end marker 999: hundredths", "mr",
       rw("ABC01A", 1953, {120, 130, 140, 150, 160, 170, 180}) + rw("ABC01A", 1960, {190, 999}), "ABC01A", 1953,
       8, hundredths({120, 130, 140, 150, 160, 170, 180, 190})},
      {"end marker -9999: thousandths", "mr",
       rw("ABC01A", 1953, {120, 130, 140, 150, 160, 170, 180}) + rw("ABC01A", 1960, {190, -9999}), "ABC01A",
       1953, 8, hundredths({120, 130, 140, 150, 160, 170, 180, 190}, true)},
      {"7/5 split and 4 values on a -1234 line", "mr",
       "ABC0001-1234    11    12    13    14\nABC0001-1230    15   999\n", "ABC0001", -1234, 5,
       hundredths({11, 12, 13, 14, 15})},
      {"6/6 split, year -10000, ten values", "mr",
       "ABC001-10000     1     2     3     4     5     6     7     8     9    10\nABC001 -9990   999\n",
       "ABC001", -10000, 10, hundredths({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"fields after the first line's decade are not taken", "mr",
       rw("X", 1958, {5, 6, 77, 88}) + rw("X", 1960, {7, 999}), "X", 1958, 3, hundredths({5, 6, 7})},
      {"zero and negative fields are data; blank lines skipped", "mr",
       rw("Z", 1950, {0, -5, 3, 4, 5, 6, 7, 8, 9, 10}) + "\n   \n" + rw("Z", 1960, {999}), "Z", 1950, 10,
       hundredths({0, -5, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"CR line ends", "mr", "CR1     1950    10    20   999\r\n", "CR1", 1950, 2, hundredths({10, 20})},
      {"year -5: five values on the first line, then the line for year 0", "mr",
       rw("N", -5, {1, 2, 3, 4, 5, 66}) + rw("N", 0, {6, 999}), "N", -5, 6, hundredths({1, 2, 3, 4, 5, 6})},
      {"index year -5 starts in slot 6 (years -10 to -1)", "ir",
       ix("S", -5, {9990, 9990, 9990, 9990, 9990, 500, 600, 700, 800, 900}) + ix("S", 0, {1000, 9990}), "S", -5,
       6, indices({500, 600, 700, 800, 900, 1000})},
      {"index 5/5 split: column 6 holds the sign, year -1234 starts in slot 7", "ir",
       ix("ABCDE", -1234, {9990, 9990, 9990, 9990, 9990, 9990, 100, 200, 300, 400}, 5) +
           ix("ABCDE", -1230, {9990}, 5),
       "ABCDE", -1234, 4, indices({100, 200, 300, 400})},
      {"index 4/6 split: column 5 holds the sign, year -10000 starts in slot 1", "ir",
       ix("ABCD", -10000, {7, 8, 9990}, 4), "ABCD", -10000, 2, indices({7, 8})},
      {"index with 9990 in slot 1 of 1950 has no values", "ir", ix("SITE", 1950, {9990, 9990}), "SITE", 1950,
       0, {}},
      {"index line: series starts in slot of its year", "ir",
       ix("SITE", 1957, {9990, 9990, 9990, 9990, 9990, 9990, 9990, 1000, 1234, 987}) +
           ix("SITE", 1960, {1001, 9990}),
       "SITE", 1957, 4, indices({1000, 1234, 987, 1001})},
      {"index identifier keeps 6 characters", "ir", ix("ABCDEF", 1995, {9990, 9990, 9990, 9990, 9990, 900, 9990}),
       "ABCDEF", 1995, 1, indices({900})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::istringstream file(k.text);
    ScriptedConsole sc;
    TucsonSeries s;
    // State 0 marks a fresh file; after a series is returned it is 1.
    int state = 0;
    std::array<std::string, 3> headers;
    trrw_read(sc.con, file, k.mode, s, state, headers);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(s.id, fmt_a(k.id, 8));
    EXPECT_EQ(s.first_year, k.first_year);
    ASSERT_EQ(s.count, k.count);
    ASSERT_EQ(s.values.size(), k.values.size());
    for (size_t p = 0; p < k.values.size(); ++p) EXPECT_EQ(s.values[p], k.values[p]) << p;
    if (k.count == 8) {
      // Checks the magnitude of the eighth value too: 1.90 from a 999 file, 0.190 from a -9999
      // file.
      EXPECT_NEAR(s.values[7], k.values[7] > 1 ? 1.90 : 0.190, 1e-6);
    }
    // The next call meets the end of the file.
    trrw_read(sc.con, file, k.mode, s, state, headers);
    EXPECT_EQ(s.count, -999);
    EXPECT_EQ(state, -999);
  }
}

// Each -9999 value is stored as float(float(field * 0.01f) * 0.1f), to the bit.
TEST(TucsonRead, ThousandthsAreTwoSinglePrecisionProducts) {
  const std::vector<int> fields = {1, 3, 7, 13, 101, 333, 1234, 2817, 5001, 9999, 12345};
  // Ten fields fill the 2000 line; the eleventh goes with the -9999 marker on the 2010 line.
  std::vector<int> first(fields.begin(), fields.begin() + 10);
  std::string text = rw("P", 2000, first) + rw("P", 2010, {fields[10], -9999});
  std::istringstream file(text);
  ScriptedConsole sc;
  TucsonSeries s;
  int state = 0;
  std::array<std::string, 3> headers;
  trrw_read(sc.con, file, "mr", s, state, headers);
  ASSERT_EQ(s.count, static_cast<int>(fields.size()));
  for (size_t k = 0; k < fields.size(); ++k) {
    float expected = static_cast<float>(static_cast<float>(fields[k] * 0.01f) * 0.1f);
    // Comparing bit patterns demands the very same float, not only an equal value.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s.values[k]), std::bit_cast<std::uint32_t>(expected)) << fields[k];
  }
}

TEST(TucsonRead, NonDataLinesBecomeHeaderLines) {
  // Four lines that are not data come first; all four are echoed under "title of data:" but only
  // the first three are kept, each padded to 100 characters.
  std::string text = "SITE   1 First title line\nSITE   2 Second\nSITE   3 Third\nSITE   4 Fourth\n" +
                     rw("A1", 1990, {1, 2, 999});
  std::istringstream file(text);
  ScriptedConsole sc;
  TucsonSeries s;
  int state = 0;
  std::array<std::string, 3> headers;
  trrw_read(sc.con, file, "mr", s, state, headers);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(headers[0], fmt_a("SITE   1 First title line", 100));
  EXPECT_EQ(headers[2], fmt_a("SITE   3 Third", 100));
  EXPECT_EQ(sc.text(),
            "\n title of data:\n SITE   1 First title line\n SITE   2 Second\n SITE   3 Third\n SITE   4 Fourth\n");
}

TEST(TucsonRead, HeaderCompletion) {
  // Only columns 1-22 and 59-80 of a line with blank columns 1-6 change.
  std::array<std::string, 3> h = {fmt_a("TITLE", 100), fmt_a(std::string(29, ' ') + "kept", 100),
                                  std::string(100, ' ')};
  complete_headers(h);
  EXPECT_EQ(h[0], fmt_a("TITLE", 100));
  // The 22-character note fills columns 1-22, blanks run to column 29, "kept" sits at 30-33, and
  // the second note fills 59-80.
  EXPECT_EQ(h[1], fmt_a("2nd itrdb line missing       kept" + std::string(25, ' ') + "2nd itrdb line missing", 100));
  EXPECT_EQ(h[2], fmt_a("3rd itrdb line missing" + std::string(36, ' ') + "3rd itrdb line missing", 100));
}

// Values are written as thousandths in "mw" mode and as index times 1000 in "iw" mode; depths
// appear only in index lines.
struct WriteCase {
  const char* name;
  const char* mode;
  int first_year;
  std::vector<float> values;
  std::vector<int> depths;
  std::string expected;
};

TEST(TucsonWrite, LineLayouts) {
  const std::string tag = "TAG123";
  // Ten empty index pairs, each 9990 with depth 0: an index line with no values.
  const std::string e10 = "9990  09990  09990  09990  09990  09990  09990  09990  09990  09990  0";
  // Ring-width lines always close with a -9999 marker and carry the tag only when all ten fields
  // are used. Index lines always hold ten pairs and the tag. 0.9994 rounds to 999, which would
  // read back as the hundredths end marker, so 1000 is written. Depths above 999 become 999, and
  // missing or zero depths become 1. An index series ending on 1999 is followed by a line of empty
  // pairs for 2000.
  const WriteCase cases[] = {
      {"12 ring widths from 1955", "mw", 1955,
       {.1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f, .9f, 1.f, 1.1f, 1.2f}, {},
       "ID      1955   100   200   300   400   500\n"
       "ID      1960   600   700   800   900  1000  1100  1200 -9999\n"},
      {"15 ring widths from 1950", "mw", 1950,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {},
       "ID      1950  1000  2000  3000  4000  5000  6000  7000  8000  9000 10000  TAG123\n"
       "ID      1960 11000 12000 13000 14000 15000 -9999\n"},
      {"last value fills field 10: marker on a line of its own", "mw", 1958, {.5f, .25f}, {},
       "ID      1958   500   250\nID      1960 -9999\n"},
      {"0.9994 mm rounds to 999 and is written as 1000", "mw", 2001, {0.9994f, 0.0005f}, {},
       "ID      2001  1000     1 -9999\n"},
      {"year -1234: 7/5 split, 4 values on the first line", "mw", -1234, {1, 2, 3, 4, 5}, {},
       "ID     -1234  1000  2000  3000  4000\nID     -1230  5000 -9999\n"},
      {"15 indices from 1950", "iw", 1950,
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, .5f, .5f, .5f, .5f, .5f}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4},
       "ID    19501000  31000  31000  31000  31000  31000  31000  31000  31000  31000  3  TAG123\n"
       "ID    1960 500  4 500  4 500  4 500  4 500  49990  09990  09990  09990  09990  0  TAG123\n"},
      {"index chronology ending 1999, depths above 999 written as 999, none: 1", "iw", 1997, {1.2f, .8f, 1.f},
       {5, 1500, 12},
       "ID    19979990  09990  09990  09990  09990  09990  09990  01200  5 8009991000 12  TAG123\n"
       "ID    2000" + e10 + "  TAG123\n"},
      {"no depths: every depth written as 1", "iw", 2003, {1.5f}, {},
       "ID    20039990  09990  09990  01500  19990  09990  09990  09990  09990  09990  0  TAG123\n"},
      {"year -1234 in index lines: 5/5 split, slot 7", "iw", -1234, {1.f, 2.f}, {},
       "ID   -1234" + e10.substr(0, 42) + "1000  12000  1" + e10.substr(0, 14) + "  TAG123\n"},
      {"year -1000 in index lines: 4/6 split", "iw", -1000, {1.f}, {0},
       "ID   -10001000  19990  09990  09990  09990  09990  09990  09990  09990  09990  0  TAG123\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::ostringstream out;
    // The identifier, first year, values, depths and tag are passed separately, so no series
    // object is needed to write.
    trrw_write(out, k.mode, "ID", k.first_year, k.values, k.depths, tag);
    EXPECT_EQ(out.str(), k.expected);
  }
  std::ostringstream none;
  // With no values nothing is written, not even an end marker.
  trrw_write(none, "mw", "ID", 1950, {}, {}, tag);
  EXPECT_EQ(none.str(), "");
}

// Writing then reading gives back the identifier, the first year, the count
// and the values as the file holds them, in both modes and for every layout
// variant.
TEST(TucsonWrite, RoundTrips) {
  // The first years cover each identifier/year split and decade position: mid-decade, decade
  // start, four- and five-digit negative years, and 9976 near the end of four-digit years. Lengths
  // 1, 9, 10 and 23 end a series inside a line, on its last field, and after several lines.
  const int first_years[] = {1953, 1950, -1234, -1240, -5, -1000, -10000, 9976};
  const int lengths[] = {1, 9, 10, 23};
  for (const char* mode : {"mw", "iw"}) {
    const bool ring = mode[0] == 'm';
    for (int y : first_years) {
      for (int n : lengths) {
        SCOPED_TRACE(std::string(mode) + " " + std::to_string(y) + " n=" + std::to_string(n));
        std::vector<float> v;
        // Values off the thousandths grid, such as 0.137 + 0.0004 = 0.1374, make rounding part of
        // each check.
        for (int k = 0; k < n; ++k) v.push_back(0.137f * static_cast<float>(k + 1) + 0.0004f);
        std::vector<int> depths(static_cast<size_t>(n), 7);
        std::ostringstream out;
        trrw_write(out, mode, "AB12", y, v, depths, "tag");
        std::istringstream in(out.str());
        ScriptedConsole sc;
        TucsonSeries s;
        int state = 0;
        std::array<std::string, 3> headers;
        trrw_read(sc.con, in, ring ? "mr" : "ir", s, state, headers);
        // Reading its own output prints nothing: there are no header lines or warnings.
        EXPECT_EQ(sc.text(), "");
        EXPECT_EQ(s.id, "AB12    ");
        EXPECT_EQ(s.first_year, y);
        ASSERT_EQ(s.count, n);
        for (int k = 0; k < n; ++k) {
          // The writer rounds to thousandths. A ring-width series ends with -9999, so it reads
          // back through the two-product thousandths form, while index values are plain
          // thousandths.
          long long t = std::llround(v[static_cast<size_t>(k)] * 1000.0f);
          float expected = ring ? static_cast<float>(static_cast<float>(t) * 0.01f) * 0.1f
                                : static_cast<float>(t) * 0.001f;
          EXPECT_EQ(s.values[static_cast<size_t>(k)], expected) << k;
        }
        trrw_read(sc.con, in, ring ? "mr" : "ir", s, state, headers);
        // Each output holds a single series, so the second read meets the end.
        EXPECT_EQ(state, -999);
      }
    }
  }
}

// A "#" header: "#" in column 80, count in columns 3-10, first year in
// 13-20, layout in 23-30.
std::string header(int count, int year, const std::string& layout) {
  // "H1" fills columns 1-2, the count 3-10, the year 13-20 and the layout 23-30; padding to column
  // 79 puts "#" in column 80.
  std::string h = fmt_a("H1", 2) + fmt_i(count, 8) + "  " + fmt_i(year, 8) + "  " + fmt_a(layout, 8);
  h.resize(79, ' ');
  return h + "#\n";
}

TEST(TucsonRead, HashSeries) {
  {
    SCOPED_TRACE("values read with the layout, stored without scaling");
    // Under (3F6.2) each line holds three six-column fields: "   200" has no decimal point and
    // reads as 2.00, "  3.5 " keeps its point, and the next line's two fields complete the five
    // values. The ordinary series after them is read by the next call.
    std::istringstream file(header(5, 1801, "(3F6.2)") + "  1.25   200  3.5 \n 4.0  -0.5\n" + rw("N", 1900, {7, 999}));
    ScriptedConsole sc;
    TucsonSeries s;
    int state = 0;
    std::array<std::string, 3> headers;
    trrw_read(sc.con, file, "mr", s, state, headers);
    EXPECT_EQ(s.id, "H1      ");  // first 8 characters of the header line
    EXPECT_EQ(s.first_year, 1801);
    ASSERT_EQ(s.count, 5);
    const std::vector<float> expected = {1.25f, 2.00f, 3.5f, 4.0f, -0.5f};
    EXPECT_EQ(s.values, expected);
    trrw_read(sc.con, file, "mr", s, state, headers);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.first_year, 1900);
  }
  struct Bad {
    const char* name;
    std::string text;
    const char* message;
    std::vector<float> values;
  };
  // Each fault prints one message. Values read before it are kept, and the rest of the announced
  // count is filled with no_value. A layout with a zero repeat count reads nothing.
  const Bad bad[] = {
      {"a field that is not a number", header(4, 1801, "(2I5)") + "    1   xx\n    3    4\n",
       ">> sbr datar:  error reading data", {1.0f, no_value, no_value, no_value}},
      {"the file ends first", header(4, 1801, "(2I5)") + "    1    2\n",
       ">> sbr datar:  unexpected end reading data", {1.0f, 2.0f, no_value, no_value}},
      {"a layout that does not parse", header(2, 1801, "(0I5)") + "    1    2\n",
       ">> sbr datar:  error reading data", {no_value, no_value}},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    std::istringstream file(b.text);
    ScriptedConsole sc;
    TucsonSeries s;
    int state = 0;
    std::array<std::string, 3> headers;
    trrw_read(sc.con, file, "mr", s, state, headers);
    EXPECT_EQ(sc.text(), std::string(" ") + b.message + "\n");
    EXPECT_EQ(s.count, static_cast<int>(b.values.size()));  // the announced count is kept
    EXPECT_EQ(s.values, b.values);
  }
}

// A line marked "#" in column 80 that is no readable header: the lines after
// it cannot be loaded, and the user is told so instead of losing them quietly.
TEST(TucsonRead, StrayHashMarkIsReported) {
  // Seventy-nine characters and "#" in column 80 look like a header line, but its fields are not
  // numbers.
  std::string stray = std::string(79, 'x') + "#\n";
  std::istringstream file(stray + rw("AFTER", 1950, {5, 999}));
  ScriptedConsole sc;
  TucsonSeries s;
  int state = 0;
  std::array<std::string, 3> headers;
  trrw_read(sc.con, file, "mr", s, state, headers);
  // The reader gives up on the file and returns the end state as if the file had ended.
  EXPECT_EQ(s.count, -999);
  EXPECT_EQ(state, -999);
  EXPECT_NE(sc.text().find("the rest of the file is not loaded: " + std::string(79, 'x') + "#\n"), std::string::npos);
}

// flag is load_tucson's return value, 0 for a load and 1 for a refusal; series is the count left
// in the set either way.
struct LoadCase {
  const char* name;
  const char* mode;
  std::string text;
  int flag;
  int series;
  std::vector<const char*> messages;  // each must appear in the console text
  std::vector<const char*> absent;    // none of these may appear
};

TEST(TucsonLoad, OutcomesAndMessages) {
  // LONG has 10 values on its 1000 line and 600 full lines from 1010 to 7000, 6010 values in all,
  // ten over the limit.
  std::string long_series = rw("LONG", 1000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (int y = 1010; y < 7010; y += 10) long_series += rw("LONG", y, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  long_series += rw("LONG", 7010, {999});
  std::string full_series;  // 1000-6999: exactly 6000 values
  // 600 full lines from 1000 to 6990 give exactly 6000 values.
  for (int y = 1000; y < 7000; y += 10) full_series += rw("FULL", y, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  full_series += rw("FULL", 7000, {999});
  std::string many, full_set;
  // S0 to S3000 are 3001 series, one over max_series; full_set stops at exactly max_series.
  for (int i = 0; i <= max_series; ++i) many += rw("S" + std::to_string(i), 1950, {1, 999});
  for (int i = 0; i < max_series; ++i) full_set += rw("S" + std::to_string(i), 1950, {1, 999});
  std::string twenty_six;
  // Twenty-six lines that are not data; dropping the first leaves 25, the most the loader passes
  // over.
  for (int i = 0; i < 26; ++i) twenty_six += "comment line " + std::to_string(i) + "\n";
  const std::string two = rw("A", 1950, {1, 2, 999}) + rw("B", 1960, {3, -9999});
  // In the span case, A covers 1950-1951 and B only 1960, so adding OLD at -4060 spans 1960 + 4060
  // + 1 = 6021 years. The # series is named by the first eight characters of its header, "H1" and
  // six characters of the count field, hence "H1    60".
  const LoadCase cases[] = {
      {"two series", "mr", two, 0, 2, {"\n Input data read successfully\n"}, {"WARNING"}},
      {"last series without end marker is dropped with a warning", "mr", two + rw("C", 1971, {5, 6, 7}), 0, 2,
       {"WARNING: series C (first year 1971) has no end marker", "Input data read successfully"}, {}},
      {"non-data line after the first series", "mr",
       rw("A", 1950, {1, 2, 999}) + "oops, a stray line\n" + rw("B", 1960, {3, 999}), 0, 2,
       {"WARNING: non-data line met among the series lines: oops, a stray line"}, {}},
      {"non-data line inside the first series", "mr",
       rw("A", 1950, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "oops, not data\n" + rw("A", 1960, {999}), 0, 1,
       {"WARNING: non-data line met among the series lines: oops, not data\n\n title of data:\n oops, not data\n"}, {}},
      {"only header lines: nothing loaded is a failure", "mr", "SITE   1 title\nSITE   2 more\n", 1, 0,
       {"No series found in the input file", "Hit Return to Continue"}, {"read successfully"}},
      {"empty file", "ir", "", 1, 0, {"No series found"}, {"read successfully"}},
      {"a ring-width series with no values is a fatal read error", "mr", two + rw("C", 1970, {999}), 1, 2,
       {"\n WARNING: Fatal error reading data from input file.\n"
        "          Suggest checking file format and/or file type\n"
        "          Unix/Dos/Mac?\n Hit Return to Continue\n"},
       {"read successfully"}},
      {"more than 25 non-data lines", "mr", twenty_six + two, 1, 0, {"Fatal error reading data"}, {}},
      {"25 non-data lines are still passed over", "mr", twenty_six.substr(twenty_six.find('\n') + 1) + two, 0, 2,
       {" comment line 25\n\n Input data read successfully"}, {"WARNING"}},
      {"index series with no values is skipped with a note", "ir",
       ix("AAA", 1950, {9990}) + ix("BBB", 1950, {1000, 9990}), 0, 1,
       {"Note: index series AAA (first year 1950) has no values; it is skipped."}, {}},
      {"a series longer than 6000 values is refused", "mr", two + long_series, 1, 2,
       {"Series LONG (first year 1000) has 6010 values, more than the 6000", "The data file is not loaded.",
        "Hit Return to Continue"},
       {"read successfully"}},
      {"a series of exactly 6000 values loads", "mr", full_series, 0, 1, {"Input data read successfully"}, {}},
      {"exactly 3000 series load", "mr", full_set, 0, max_series, {"Input data read successfully"}, {}},
      {"more than 3000 series are refused", "mr", many, 1, max_series,
       {"More than 3000 series in the data file: series S3000"}, {"read successfully"}},
      {"a set span above 6000 years is refused", "mr", two + "OLD    -4060     1   999\n", 1, 2,
       {"Series OLD (first year -4060, last year -4060) would make the data set span 6021 years"},
       {"read successfully"}},
      {"a # series announcing more than 6000 values is refused", "mr",
       two + header(6001, 1801, "(10F8.3)"), 1, 2, {"Series H1    60 (first year 1801) has 6001 values"}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::istringstream file(k.text);
    ScriptedConsole sc("\n");
    RingSeriesSet set;
    // A title from an earlier load is planted to check that every outcome, failures and the empty
    // file included, replaces the header lines.
    set.header_lines[0] = fmt_a("previous title", 100);
    EXPECT_EQ(load_tucson(sc.con, file, k.mode, set), k.flag);
    // The count must match the stored vectors even when the load is refused part way.
    EXPECT_EQ(set.series_count, static_cast<int>(set.values.size()));
    EXPECT_EQ(set.series_count, k.series);
    for (int i = 0; i < set.series_count; ++i) EXPECT_LE(set.year_count[static_cast<size_t>(i)], max_years);
    for (const char* m : k.messages) EXPECT_NE(sc.text().find(m), std::string::npos) << m << "\n" << sc.text();
    for (const char* m : k.absent) EXPECT_EQ(sc.text().find(m), std::string::npos) << m;
    EXPECT_EQ(set.header_lines[0].find("previous title"), std::string::npos);
  }
}

TEST(TucsonLoad, StoresSeriesAndSetSpan) {
  // A ends with 999, so its values are hundredths; B ends with -9999, so its values are
  // thousandths, showing that precision is chosen per series.
  std::istringstream file(rw("A", 1955, {1, 2, 999}) + rw("B", 1948, {3, 4}) + rw("B", 1950, {5, -9999}));
  ScriptedConsole sc;
  RingSeriesSet set;
  ASSERT_EQ(load_tucson(sc.con, file, "mr", set), 0);
  ASSERT_EQ(set.series_count, 2);
  EXPECT_EQ(set.series_ids[1], "B       ");
  EXPECT_EQ(set.first_year[1], 1948);
  EXPECT_EQ(set.last_year[1], 1950);
  EXPECT_EQ(set.year_count[0], 2);
  // Asking beyond the two stored values of A yields no_value.
  EXPECT_EQ(set.value_at(0, 2), no_value);
  EXPECT_EQ(set.values[1][2], 5 * 0.01f * 0.1f);  // precision per series
  EXPECT_EQ(set.values[0][1], 2 * 0.01f);
  EXPECT_EQ(set.set_first_year, 1948);
  // B starts in 1948 and A ends in 1956, so the span is 1956 - 1948 + 1 = 9.
  EXPECT_EQ(set.set_last_year, 1956);
  EXPECT_EQ(set.set_span, 9);
}

}  // namespace
}  // namespace bw
