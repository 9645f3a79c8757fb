// Reading files as the public tree-ring archive holds them: every kind of
// line end, byte-order marks, stray characters after end markers, a 999
// inside a series that ends with -9999, identifiers written in other
// alphabets, repeated identifiers, and the limits on years.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/file_lines.h"
#include "core/format.h"
#include "core/limits.h"
#include "input/column_readers.h"
#include "input/tucson.h"
#include "input_test_util.h"

namespace bw {
namespace {

using test::ScriptedConsole;

// Prepended in several cases: the reader must drop it, so the first line reads as "a". A file
// holding only this mark still yields one empty line.
const std::string bom = "\xEF\xBB\xBF";

// Collects lines until read_file_line returns false; each line arrives without its line end.
std::vector<std::string> all_lines(std::istream& in) {
  std::vector<std::string> lines;
  std::string l;
  while (read_file_line(in, l)) lines.push_back(l);
  return lines;
}

TEST(LineReader, EveryLineEndIsOneLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<std::string> four = {"a", "bb", "", "c"};
  // The expected lines show the rules: a run of CRs before an LF counts as one end, but CRs
  // without an LF each end a line. So "a\rbb\r\rc\r" gives a, bb, an empty line and c, and "a\r\r"
  // gives "a" and one empty line.
  const Case cases[] = {
      {"LF", "a\nbb\n\nc\n", four},
      {"CR LF", "a\r\nbb\r\n\r\nc\r\n", four},
      {"CR alone: a run of CRs without LF is one line end per CR", "a\rbb\r\rc\r", four},
      {"CR CR LF", "a\r\r\nbb\r\r\n\r\r\nc\r\r\n", four},
      {"any run of CRs before LF", "a\r\r\r\r\nbb\r\n\nc\r\r\r\n", four},
      {"mixed", "a\r\nbb\r\r\n\rc\n", four},
      {"last line without a line end", "a\nbb\n\nc", four},
      {"byte-order mark at the start", bom + "a\r\nbb\r\n\r\nc\r\n", four},
      {"byte-order mark and CR line ends", bom + "a\rbb\r\rc", four},
      {"CRs at the end of the file", "a\r\r", {"a", ""}},
      {"a stray CR inside a line ends it", "a\rbb\n\nc\n", four},
      {"empty file", "", {}},
      {"only a byte-order mark", bom, {""}},
      {"tabs and other characters are kept", "a\tb\x01\n", {"a\tb\x01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    EXPECT_EQ(all_lines(in), c.lines);
    // Pre-set so the failing read at the end is shown to clear the string, not leave old text in
    // it.
    std::string l = "left over";
    EXPECT_FALSE(read_file_line(in, l));  // and stays at the end
    EXPECT_EQ(l, "");
  }
}

// After "a" the reader still owes two empty lines for the next two CRs; rewind_file must drop
// them, so the second pass starts again at "a" and yields a, "", "", b.
TEST(LineReader, RewindForgetsOwedEmptyLines) {
  std::istringstream in("a\r\r\rb\r");
  std::string l;
  ASSERT_TRUE(read_file_line(in, l));
  EXPECT_EQ(l, "a");
  rewind_file(in);
  EXPECT_EQ(all_lines(in), (std::vector<std::string>{"a", "", "", "b"}));
}

// Console answers follow the file-line rules: "12\r\r\n" is one answer, "abc\r" ends at its lone
// CR, and the bare "\r" is an empty answer, which read_char returns as a blank.
TEST(LineReader, ConsoleAnswersEndLikeFileLines) {
  ScriptedConsole sc(bom + "12\r\r\nabc\r7\r\n\r/\n");
  EXPECT_EQ(sc.con.read_int_answer("0"), 12);
  EXPECT_EQ(sc.con.read_line(), "abc");
  EXPECT_EQ(sc.con.read_int_free(), 7);
  EXPECT_EQ(sc.con.read_char(), ' ');  // the empty answer of the lone CR
  EXPECT_EQ(sc.con.read_char(), '/');
  std::string l;
  EXPECT_FALSE(sc.con.try_read_line(l));
}

// A ring-width line: identifier (8), year (4), 6-column fields.
std::string rw(const std::string& id, int year, std::vector<int> fields) {
  // Builds one fixed-column data line, 8 + 4 columns and then 6 per field, as the Tucson reader
  // expects.
  std::string s = fmt_a(id, 8) + fmt_i(year, 4);
  for (int f : fields) s += fmt_i(f, 6);
  return s;
}

// One expected series; first is its first year, and values is compared exactly against the loaded
// run.
struct Want {
  std::string id;  // as stored: 8 columns
  int first;
  std::vector<float> values;
};

// Values of a 999-ended series are in hundredths of a millimetre; thousandths below serves
// -9999-ended series.
std::vector<float> hundredths(std::vector<int> f) {
  std::vector<float> v;
  for (int x : f) v.push_back(static_cast<float>(x) * 0.01f);
  return v;
}
std::vector<float> thousandths(std::vector<int> f) {
  std::vector<float> v;
  // Two float multiplications, not * 0.001f: expect_set compares floats exactly, and the two
  // products need not round alike.
  for (int x : f) v.push_back(static_cast<float>(x) * 0.01f * 0.1f);
  return v;
}

// Checks each series' identifier, years, count and values, then derives the set's range from the
// expected series. In SameFileWithEveryLineEnd: AB01 1953..1960, AB02 1958..1961, XY0001
// -1234..-1230 give set_first_year -1234, set_last_year 1961 and a span of 3196.
void expect_set(const RingSeriesSet& set, const std::vector<Want>& want) {
  ASSERT_EQ(set.series_count, static_cast<int>(want.size()));
  int lo = want[0].first, hi = lo;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].id);
    const int n = static_cast<int>(want[i].values.size());
    EXPECT_EQ(set.series_ids[i], want[i].id);
    EXPECT_EQ(set.first_year[i], want[i].first);
    EXPECT_EQ(set.last_year[i], want[i].first + n - 1);
    EXPECT_EQ(set.year_count[i], n);
    auto run = set.run(static_cast<int>(i));
    EXPECT_EQ(std::vector<float>(run.begin(), run.end()), want[i].values);
    lo = std::min(lo, want[i].first);
    hi = std::max(hi, want[i].first + n - 1);
  }
  EXPECT_EQ(set.set_first_year, lo);
  EXPECT_EQ(set.set_last_year, hi);
  EXPECT_EQ(set.set_span, hi - lo + 1);
}

// The same file of three header lines and three series (999 marker, -9999
// marker, years before the common era in the 7/5 split) loads identically
// whatever its line ends.
TEST(ArchiveReading, SameFileWithEveryLineEnd) {
  // AB01 ends with 999, so it loads as hundredths and the 999 itself is not a value (8 values).
  // AB02 ends with -9999, so it loads as thousandths. XY0001's negative years sit next to the
  // identifier.
  const std::vector<std::string> lines = {
      "SITE   1 Test site                                         PCAB",
      "SITE   2 Nowhere      Norway spruce",
      "SITE   3 Someone",
      rw("AB01", 1953, {120, 130, 140, 150, 160, 170, 180}),
      rw("AB01", 1960, {190, 999}),
      rw("AB02", 1958, {1000, 2000}),
      rw("AB02", 1960, {3000, 4000, -9999}),
      "XY0001-1234    11    12    13    14",
      "XY0001-1230    15   999",
  };
  const std::vector<Want> want = {
      {"AB01    ", 1953, hundredths({120, 130, 140, 150, 160, 170, 180, 190})},
      {"AB02    ", 1958, thousandths({1000, 2000, 3000, 4000})},
      {"XY0001  ", -1234, hundredths({11, 12, 13, 14, 15})},
  };
  struct Ends {
    const char* name;
    std::string start;
    std::vector<std::string> ends;  // used in turn, line after line
  };
  const Ends variants[] = {
      {"LF", "", {"\n"}},
      {"CR LF", "", {"\r\n"}},
      {"CR", "", {"\r"}},
      {"CR CR LF", "", {"\r\r\n"}},
      {"mixed, with a stray CR before some line ends", "", {"\n", "\r\n", "\r", "\r\r\n", "\r\r\r\n"}},
      {"byte-order mark, CR LF", bom, {"\r\n"}},
      {"byte-order mark, CR", bom, {"\r"}},
  };
  for (const Ends& v : variants) {
    SCOPED_TRACE(v.name);
    std::string text = v.start;
    // Line ends are used in turn (k modulo their count), so in the mixed variant neighbouring
    // lines end differently.
    for (size_t k = 0; k < lines.size(); ++k) text += lines[k] + v.ends[k % v.ends.size()];
    std::istringstream file(text);
    ScriptedConsole sc("\n");
    RingSeriesSet set;
    ASSERT_EQ(load_tucson(sc.con, file, "mr", set), 0) << sc.text();
    expect_set(set, want);
    // Header lines are stored padded to 100 columns.
    EXPECT_EQ(set.header_lines[0], fmt_a(lines[0], 100));
    EXPECT_EQ(set.header_lines[2], fmt_a(lines[2], 100));
    EXPECT_EQ(sc.text().find("WARNING"), std::string::npos) << sc.text();
  }
}

// End markers and the fields around them, identifiers, repeated identifiers.
TEST(ArchiveReading, MarkersFieldsAndIdentifiers) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Want> want;          // empty: the file is refused
    std::vector<std::string> shown;  // console text that must appear
    int warnings;                    // number of WARNING lines
  };
  // Each case ends with this well-formed series, so every case also shows that reading carries on
  // correctly after its odd line.
  const std::string next = rw("NEXT", 1990, {5, 6, 999}) + "\n";
  const std::vector<Want> next_only = {{"NEXT    ", 1990, hundredths({5, 6})}};
  auto with_next = [&](std::vector<Want> w) {
    w.push_back(next_only[0]);
    return w;
  };
  const std::string wide = "\xD0\x92\xD0\x92" "9A";  // two Cyrillic letters, then 9A
  // An empty want means the whole file must be refused; warnings counts every WARNING in the
  // console text, so an extra or missing warning fails the case.
  const Case cases[] = {
      {"a tab after the end marker 999", rw("A", 1950, {1, 2, 999}) + "\t\n" + next,
       with_next({{"A       ", 1950, hundredths({1, 2})}}), {}, 0},
      {"tabs and blanks after the end marker -9999 (CR LF)",
       rw("A", 1958, {11, 12}) + "\r\n" + rw("A", 1960, {13, -9999}) + "         \t            \r\n" + next,
       with_next({{"A       ", 1958, thousandths({11, 12, 13})}}), {}, 0},
      {"stray characters after the end marker", rw("A", 1950, {1, 2, -9999}) + " x~!\n" + next,
       with_next({{"A       ", 1950, thousandths({1, 2})}}), {}, 0},
      {"999 followed by more values in a -9999 series is 0.999 mm",
       rw("BZR01B", 1998, {601, 766}) + "\n" + rw("BZR01B", 2000, {725, 999, 879, 1029, -9999}) + "\n" + next,
       with_next({{"BZR01B  ", 1998, thousandths({601, 766, 725, 999, 879, 1029})}}),
       {" WARNING: series BZR01B, year 2001: 999 is followed by more values on its line, so it is read as a "
        "ring width, not as the end marker.\n"},
       1},
      {"999 right before -9999 is a value", rw("T8", 2010, {722, 999, -9999}) + "\n" + next,
       with_next({{"T8      ", 2010, thousandths({722, 999})}}), {"WARNING: series T8, year 2011: 999"}, 1},
      {"999 with nothing after it ends the series, also with blank fields after it",
       rw("A", 1950, {1, 2, 999}) + "            \n" + next,
       with_next({{"A       ", 1950, hundredths({1, 2})}}), {}, 0},
      {"999 inside a 999 series followed by values: values, each named",
       rw("C", 1910, {324, 999, 999, 176, 1, 2, 3, 4, 5, 6}) + "\n" + rw("C", 1920, {219, 999}) + "\n" + next,
       with_next({{"C       ", 1910, hundredths({324, 999, 999, 176, 1, 2, 3, 4, 5, 6, 219})}}),
       {"WARNING: series C, year 1911: 999", "WARNING: series C, year 1912: 999"}, 2},
      {"a tab among the fields reads as one blank, with a warning",
       "sna112  1770  1223   918   314    90    90    86\t  83   130   180     0\n" + rw("sna112", 1780, {348, 999}) +
           "\n" + next,
       with_next({{"sna112  ", 1770, hundredths({1223, 918, 314, 90, 90, 86, 83, 130, 180, 0, 348})}}),
       {" WARNING: series sna112, line for 1770: a tab character among its fields is read as one blank.\n"}, 1},
      {"fields after the end of the first line's decade are not read",
       rw("A", 1958, {5, 6}) + "  junk\n" + rw("A", 1960, {7, 999}) + "\n" + next,
       with_next({{"A       ", 1958, hundredths({5, 6, 7})}}), {}, 0},
      {"a line of the series whose values straddle the fields refuses the file",
       rw("JUQ13B", 2000, {2256, 2068}) + "\nJUQ13B  2010  1753  2995  1269  631  907  551 -9999\n" + next, {},
       {" Series JUQ13B (first year 2000): its line for 2010 does not read as ring-width fields in fixed "
        "columns: JUQ13B  2010  1753  2995  1269  631  907  551 -9999\n The data file is not loaded.\n"},
       0},
      {"an unreadable line carrying the next decade refuses the file too",
       rw("A", 1950, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "\nB       1960  12x4\n" + next, {},
       {"Series A (first year 1950): its line for 1960 does not read"}, 0},
      {"a stray text line inside a series is still passed over",
       rw("A", 1950, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) + "\na remark 1234 about the core\n" + rw("A", 1960, {11, 999}) +
           "\n" + next,
       with_next({{"A       ", 1950, hundredths({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})}}),
       {"WARNING: non-data line met among the series lines: a remark 1234 about the core"}, 1},
      {"an identifier in another alphabet keeps the year and values in their columns",
       wide + "    1548    62   110\n" + wide + "    1550   160   999\n" + next,
       with_next({{wide + "    ", 1548, hundredths({62, 110, 160})}}), {}, 0},
      {"a '-' in the identifier that starts no year", "10ALAN-A1886   170    94   122   124\n10ALAN-A1890   120   999\n" + next,
       with_next({{"10ALAN-A", 1886, hundredths({170, 94, 122, 124, 120})}}), {}, 0},
      {"repeated identifiers: one warning line per identifier",
       rw("A", 1950, {1, 999}) + "\n" + rw("B", 1950, {2, 999}) + "\n" + rw("A", 1960, {3, 999}) + "\n" +
           rw("A", 1970, {4, 999}) + "\n" + rw("B", 1970, {5, 999}) + "\n" + next,
       with_next({{"A       ", 1950, hundredths({1})},
                  {"B       ", 1950, hundredths({2})},
                  {"A       ", 1960, hundredths({3})},
                  {"A       ", 1970, hundredths({4})},
                  {"B       ", 1970, hundredths({5})}}),
       {" WARNING: identifier A is used by 3 series of the file; each is kept as a series of its own.\n"
        " WARNING: identifier B is used by 2 series of the file; each is kept as a series of its own.\n"
        "\n Input data read successfully\n"},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream file(c.text);
    ScriptedConsole sc("\n");
    RingSeriesSet set;
    const int flag = load_tucson(sc.con, file, "mr", set);
    // A refused file must return 1 and must never print the success message.
    if (c.want.empty()) {
      EXPECT_EQ(flag, 1);
      EXPECT_EQ(sc.text().find("read successfully"), std::string::npos);
    } else {
      ASSERT_EQ(flag, 0) << sc.text();
      expect_set(set, c.want);
    }
    for (const std::string& s : c.shown) EXPECT_NE(sc.text().find(s), std::string::npos) << s << "\n" << sc.text();
    int warnings = 0;
    // Counts each occurrence of "WARNING", even one inside a longer message; ++at moves the search
    // past the match just found.
    for (size_t at = 0; (at = sc.text().find("WARNING", at)) != std::string::npos; ++at) ++warnings;
    EXPECT_EQ(warnings, c.warnings) << sc.text();
  }
}

// Years from files lie within -99999..9998 (the end-marker line of a later
// series would need a fifth column for its year in the Tucson files written
// back); beyond them a series is
// refused with a message naming it (the first case overflowed before).
TEST(ArchiveReading, YearLimitsOfFiles) {
  struct Case {
    const char* name;
    char format;  // 't' Tucson ring widths, '1' single column, 'm' multiple columns
    std::string text;
    bool loads;
    const char* shown;
  };
  // A "#" header: identifier, count 2, first year 12345678 and a format, padded to 79 columns so
  // '#' falls in column 80, then one line of two values. Its last year is 12345678 + 2 - 1 =
  // 12345679.
  std::string hash_header = "H1" + fmt_i(2, 8) + "  " + fmt_i(12345678, 8) + "  " + fmt_a("(2F6.2)", 8);
  hash_header.resize(79, ' ');
  hash_header += "#\n  1.25  2.50\n";
  // The cases hit both limits: -99999 and a last year of 9998 load, but 9998 with two values ends
  // in 9999 and is refused. The two extreme int years must be refused without overflow.
  const Case cases[] = {
      {"single column, year 2147483647", '1', "S1\n2147483647\n0.5\n", false,
       "Series S1 (first year 2147483647, last year 2147483647) has years outside -99999 to 9998, the years "
       "the program accepts."},
      {"single column, year -2147483648", '1', "S1\n-2147483648\n0.5\n", false, "(first year -2147483648"},
      {"single column, first year -99999", '1', "S1\n-99999\n0.5\n0.6\n", true, ""},
      {"single column, last year 9998", '1', "S1\n9997\n0.5\n0.6\n", true, ""},
      {"single column, last year 9999", '1', "S1\n9998\n0.5\n0.6\n", false,
       "Series S1 (first year 9998, last year 9999) has years outside"},
      {"multiple columns, year 10000", 'm', "Y S1\n10000 1.5\n", false, "Series S1 (first year 10000"},
      {"\"#\" series starting in 12345678", 't', hash_header, false, "Series H1 (first year 12345678, last year 12345679) has years outside"},
      {"Tucson 6/6 split, year -99999", 't', "ABC001-99999     1   999\n", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream file(c.text);
    // The multiple-column reader is given the answers "2", "*" and Return; the other readers need
    // only Return.
    ScriptedConsole sc(c.format == 'm' ? "2\n*\n\n" : "\n");
    RingSeriesSet set;
    bool loaded = false;
    if (c.format == 't') loaded = load_tucson(sc.con, file, "mr", set) == 0;
    else if (c.format == '1') loaded = rd1col(sc.con, file, set) == ColumnRead::read;
    else loaded = rdmcol(sc.con, file, set) == ColumnRead::read;
    EXPECT_EQ(loaded, c.loads) << sc.text();
    EXPECT_NE(sc.text().find(c.shown), std::string::npos) << sc.text();
    if (!c.loads) {
      EXPECT_NE(sc.text().find("The data file is not loaded."), std::string::npos);
    }
    // Whether the load succeeds or not, no series left in the set may lie outside
    // min_year..max_year.
    for (int i = 0; i < set.series_count; ++i) {
      EXPECT_GE(set.first_year[static_cast<size_t>(i)], min_year);
      EXPECT_LE(set.last_year[static_cast<size_t>(i)], max_year);
    }
  }
}

// The lines of a file, split at CR and LF without the program's line reader.
std::vector<std::string_view> raw_lines(const std::string& text) {
  // Splits at every CR or LF on its own, so a CR LF also yields an empty view. Empty views cannot
  // match an identifier, so they do not change the counts.
  std::vector<std::string_view> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find_first_of("\r\n", b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(std::string_view(text).substr(b, e - b));
    b = e + 1;
  }
  return lines;
}

// An independent bound on a series: lines that start with its identifier,
// ten values at most on each.
int lines_starting_with(const std::vector<std::string_view>& lines, const std::string& id) {
  // A shorter identifier also matches lines of longer identifiers that begin with it, so the count
  // can only be too high; that keeps the upper bound valid.
  int n = 0;
  for (std::string_view l : lines)
    if (l.substr(0, id.size()) == id) ++n;
  return n;
}

// Real archive files with CR CR LF line ends, CR-only line ends, and a tab
// after a -9999 end marker; expected values counted from the files by hand
// (series, values, spans, and the sum of the values in millimetres).
TEST(ArchiveReading, OddRealFiles) {
  struct Case {
    const char* file;
    int series;
    int values;
    int first, last;
    double sum;
    const char* id;  // one series looked at
    int id_first, id_last;
  };
  const Case cases[] = {
      {"turk003.rwl", 4, 961, 1686, 1989, 1021.82, "129121", 1790, 1989},
      {"swit138l.rwl", 14, 1147, 1853, 1973, 296.04, "210040", 1880, 1973},
      {"ut562.rwl", 28, 3024, 1890, 2016, 1606.01, "UTP1112B", 1908, 2016},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Opened in binary mode so CR bytes reach the reader unchanged on every platform.
    const std::string path = std::string(BRACKWELL_SOURCE_DIR) + "/tests/data/" + c.file;
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    ScriptedConsole sc("\n");
    RingSeriesSet set;
    ASSERT_EQ(load_tucson(sc.con, file, "mr", set), 0) << sc.text();
    EXPECT_EQ(sc.text().find("WARNING"), std::string::npos) << sc.text();
    EXPECT_EQ(set.series_count, c.series);
    EXPECT_EQ(set.set_first_year, c.first);
    EXPECT_EQ(set.set_last_year, c.last);
    int values = 0;
    double sum = 0;
    bool found = false;
    for (int i = 0; i < set.series_count; ++i) {
      values += set.year_count[static_cast<size_t>(i)];
      for (float v : set.run(i)) sum += v;
      if (trim(set.series_ids[static_cast<size_t>(i)]) == c.id) {
        found = true;
        EXPECT_EQ(set.first_year[static_cast<size_t>(i)], c.id_first);
        EXPECT_EQ(set.last_year[static_cast<size_t>(i)], c.id_last);
      }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(values, c.values);
    // Relative tolerance: 1e-4 of 1021.82 allows a difference of about 0.1 mm in the turk003
    // total.
    EXPECT_NEAR(sum, c.sum, 1e-4 * c.sum);
  }
}

// Every file of the archive sample loads or is refused with a message; no
// loaded series runs past 2100 or holds more values than its lines can.
TEST(ArchiveReading, EveryFileOfTheArchiveSample) {
  const std::string dir = std::string(BRACKWELL_SHARED_DATA_DIR) + "/itrdb";
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable folder from throwing; the test is then
  // skipped, not failed.
  if (!std::filesystem::is_directory(dir, ec))
    GTEST_SKIP() << "archive sample " << dir << " not present; the odd files in tests/data are read instead";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".rwl") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  int loaded = 0, refused = 0;
  for (const auto& p : files) {
    SCOPED_TRACE(p.filename().string());
    const std::string text = test::slurp(p.string());
    const std::vector<std::string_view> lines = raw_lines(text);
    std::ifstream file(p, std::ios::binary);
    ScriptedConsole sc("\n\n");
    RingSeriesSet set;
    const int flag = load_tucson(sc.con, file, "mr", set);
    const std::string t = sc.text();
    if (flag == 0) {
      ++loaded;
      EXPECT_NE(t.find("Input data read successfully"), std::string::npos);
      for (int i = 0; i < set.series_count; ++i) {
        const auto s = static_cast<size_t>(i);
        SCOPED_TRACE(set.series_ids[s]);
        EXPECT_LE(set.last_year[s], 2100);
        const std::string id(rtrim(set.series_ids[s]));
        // An empty identifier would match every line and bound nothing, so it is skipped.
        if (id.empty()) continue;
        // A data line holds at most ten values, so a series can hold no more values than ten times
        // its line count.
        EXPECT_LE(set.year_count[s], 10 * lines_starting_with(lines, id));
      }
    } else {
      ++refused;
      EXPECT_EQ(flag, 1);
      // A refusal passes only if it names its cause with one of these three messages.
      const bool said = t.find("The data file is not loaded.") != std::string::npos ||
                        t.find("WARNING: Fatal error reading data from input file.") != std::string::npos ||
                        t.find("WARNING: No series found in the input file") != std::string::npos;
      EXPECT_TRUE(said) << t;
    }
  }
  // Prints the totals so a run shows how much of the sample was actually loaded.
  std::cout << "archive sample: " << loaded << " files loaded, " << refused << " refused\n";
}

}  // namespace
}  // namespace bw
