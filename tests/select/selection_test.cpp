/*
 * Tests the segment-length statistics, their report, the interactive series-selection menu and the
 * censor routines, all on ring-series sets built from year spans. make_set turns each span into a
 * series whose values are its own years, then recomputes the set span. The menu test feeds a
 * scripted answer text through a Console and runs series_selection in a fresh directory. It
 * records any ProgramEnding kind, then checks the series left, their values, the set span, the
 * log, the console text and the censored file. The censor test calls its routines one after
 * another on one set, so each call sees the set the previous call left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "select/censor.h"
#include "select/segment_stats.h"
#include "select/series_selection.h"
#include "support/in_fresh_dir.h"

namespace fs = std::filesystem;
using bw::EndKind;

namespace {

// One series to build: an identifier and an inclusive year range, so the series holds last - first
// + 1 values.
struct Span {
  const char* id;
  int first;
  int last;
};

// Series whose value at each year is the year itself, so that a shift of the
// values can be read off directly.
bw::RingSeriesSet make_set(const std::vector<Span>& spans) {
  bw::RingSeriesSet set;
  for (const Span& s : spans) {
    std::vector<float> run;
    // Each value equals its year, so {"B", 1800, 1850} gives 51 values from 1800.0 to 1850.0, and
    // a truncation shows up directly in the first and last values.
    for (int y = s.first; y <= s.last; ++y) run.push_back(static_cast<float>(y));
    bw::append_series(set, s.id, s.first, run);
  }
  // Called once after every series is appended, so the set's first year, last year and span cover
  // all of them; the menu test compares these with the survivors' union.
  bw::recompute_set_span(set);
  return set;
}

// Runs inside a fresh directory (the censored files are written there).
class InTempDir : public testutil::InFreshDir {};

// Each length becomes a series starting in 1900; all share the identifier "S". The expected values
// show the rule: for {30, 30, 31} the first count is 2, the series at the minimum length, and each
// later count is the number of lengths at least that statistic (three are at least 30, one is at
// least 31).
TEST(SegmentStats, FiveNumbersAndCounts) {
  struct Case {
    std::vector<int> lengths;
    std::array<int, 5> five;
    std::array<int, 5> counts;
  };
  const Case cases[] = {
      {{150, 50, 250, 100, 200}, {50, 100, 150, 200, 250}, {1, 4, 3, 2, 1}},
      {{10, 20, 31, 40}, {10, 15, 25, 35, 40}, {1, 3, 2, 1, 1}},  // MED 25.5 and 75% 35.5 truncated
      {{7}, {7, 7, 7, 7, 7}, {1, 1, 1, 1, 1}},
      {{30, 30, 31}, {30, 30, 30, 30, 31}, {2, 3, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Span> spans;
    for (int len : c.lengths) spans.push_back({"S", 1900, 1900 + len - 1});
    auto st = bw::segment_stats(make_set(spans));
    EXPECT_EQ(st.five, c.five);
    EXPECT_EQ(st.counts, c.counts);
  }
}

// The same statistics go to the console in mixed case and to the log in capitals, with identical
// column layout; the last argument switches the heading from ORIGINAL to CENSORED.
TEST(SegmentStats, Report) {
  bw::SegmentStats st{{50, 100, 150, 200, 250}, {1, 4, 3, 2, 1}};
  std::ostringstream in_dummy, out, log;
  std::istringstream in;
  bw::Console con(in, out);
  bw::report_segment_stats(con, log, st, false);
  EXPECT_EQ(out.str(),
            "\n ORIGINAL DATA SET              MIN   25%   MED   75%   MAX\n"
            " Segment length statistics:      50   100   150   200   250\n"
            " Series .ge. segment length:      1     4     3     2     1\n");
  EXPECT_EQ(log.str(),
            "\n ORIGINAL DATA SET              MIN   25%   MED   75%   MAX\n"
            " SEGMENT LENGTH STATISTICS:      50   100   150   200   250\n"
            " SERIES .GE. SEGMENT LENGTH:      1     4     3     2     1\n");
  // Cleared so the prefix check below sees only the second report.
  out.str("");
  bw::report_segment_stats(con, log, st, true);
  EXPECT_EQ(out.str().substr(0, 19), "\n CENSORED DATA SET");
}

// Shared three-series set: the union runs from 1700 to 1990, 291 years, and B is the only series
// wholly inside A.
const std::vector<Span> abc = {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}};

// A series expected after the selection: its identifier and the first and last years it must then
// have.
struct Expect {
  const char* id;
  int first;
  int last;
};

// Fresh directory, so the site_*.txt files a case writes are seen by that case alone.
class Selection : public InTempDir {};

// One table over the selection menu: the answers, the series left, the log
// line, a console text, the censored file, or the end of the program.
TEST_F(Selection, MenuOptions) {
  struct Case {
    const char* what;
    std::vector<Span> spans;
    std::string script;
    // Empty when series_selection returns normally; otherwise the kind carried by the
    // ProgramEnding it throws.
    std::optional<EndKind> end;
    // Survivors in their expected order within the set.
    std::vector<Expect> left;
    std::string log_line;  // "" = no selection line in the log
    std::string shown;     // console text that must appear ("" = none)
    std::string file;      // censored file written ("" = none)
  };
  // Printed after every warning; those scripts answer the Return prompt with an empty line and
  // then choose 1, so the set ends unchanged.
  const std::string warn_tail = "\n     Try again or quit the program.\n\n Hit Return to continue";
  // Worked numbers: option 4 with 1750 drops A, so the span falls from 1700..1990 (291) to
  // 1750..1990 (241), 50 years shorter. Option 7 with 1800 and 1850 leaves 51 of 291 years, 240
  // shorter. Truncating before 1890 leaves A 1900 - 1890 + 1 = 11 values and B 1850 - 1890 + 1 =
  // -39. Censored files are named from "site.rwl" plus a tag and the year or years.
  const std::vector<Case> cases = {
      {"Return keeps everything", abc, "\n", std::nullopt, {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "", "", ""},
      {"1 keeps everything", abc, "1\n", std::nullopt, {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "", "", ""},
      {"other characters show the menu again", abc, "9\nx\n1\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "", "", ""},
      {"/ ends at once", abc, "/\n", EndKind::slash, {}, "", "", ""},
      {"3 keeps a series starting in the year", abc, "3\n1750\n", std::nullopt, {{"A", 1700, 1900}, {"C", 1750, 1990}},
       "\n DATA ARE CENSORED BY MAXIMUM START YEAR:  1750\n", " Max starting year series:        2  1700  1990   291  Years total time span\n",
       "site_mxsy=1750.txt"},
      {"3 with none qualifying warns", abc, "3\n1699\n\n1\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "",
       "\n *** Warning: No series were found that start ON or BEFORE  1699" + warn_tail, ""},
      {"4 with a year after every start warns", abc, "4\n1801\n\n1\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "",
       "\n *** Warning: No series were found that start ON or AFTER  1801" + warn_tail, ""},
      {"4 keeps later starts and shortens the span", abc, "4\n1750\n", std::nullopt,
       {{"B", 1800, 1850}, {"C", 1750, 1990}}, "\n DATA ARE CENSORED BY MINIMUM START YEAR:  1750\n",
       "\n Total chronology length shortened:     50  years\n", "site_mnsy=1750.txt"},
      {"5 truncates before 1750", abc, "5\n1750\n", std::nullopt,
       {{"A", 1750, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}},
       "\n DATA ARE TRUNCATED BEFORE MINIMUM START YEAR:  1750\n", "", "site_trunb=1750.txt"},
      {"5 asks again on an unreadable year", abc, "5\nx\n1750\n", std::nullopt,
       {{"A", 1750, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}},
       "\n DATA ARE TRUNCATED BEFORE MINIMUM START YEAR:  1750\n", "", ""},
      {"6 truncates after 1850", abc, "6\n1850\n", std::nullopt,
       {{"A", 1700, 1850}, {"B", 1800, 1850}, {"C", 1750, 1850}},
       "\n DATA ARE TRUNCATED AFTER MAXIMUM END YEAR:  1850\n", "", "site_truna=1850.txt"},
      {"6 asks again on an unreadable year", abc, "6\n1850.5\n1850\n", std::nullopt,
       {{"A", 1700, 1850}, {"B", 1800, 1850}, {"C", 1750, 1850}}, "\n DATA ARE TRUNCATED AFTER MAXIMUM END YEAR:  1850\n", "", ""},
      {"7 keeps and cuts to the common period", abc, "7\n1800\n1850\n", std::nullopt,
       {{"A", 1800, 1850}, {"B", 1800, 1850}, {"C", 1800, 1850}},
       "\n DATA ARE CENSORED BY COMMON START AND END YEARS:  1800  1850\n",
       "\n Total chronology length shortened:    240  years\n", "site_comm=1800-1850.txt"},
      {"7 reports a loss of 0", {{"B", 1800, 1850}}, "7\n1800\n1850\n", std::nullopt, {{"B", 1800, 1850}},
       "\n DATA ARE CENSORED BY COMMON START AND END YEARS:  1800  1850\n",
       "\n Total chronology length shortened:      0  years\n\n"
       "                                 NS   IFY   ILY   NYR\n"
       " Max starting year series:        1  1800  1850    51  Years total time span\n",
       "site_comm=1800-1850.txt"},
      {"7 drops series not covering both years", abc, "7\n1760\n1900\n", std::nullopt,
       {{"A", 1760, 1900}, {"C", 1760, 1900}}, "\n DATA ARE CENSORED BY COMMON START AND END YEARS:  1760  1900\n", "", ""},
      {"7 with end before start asks both again", abc, "7\n1850\n1800\n1800\nx\n1800\n1850\n", std::nullopt,
       {{"A", 1800, 1850}, {"B", 1800, 1850}, {"C", 1800, 1850}}, "\n DATA ARE CENSORED BY COMMON START AND END YEARS:  1800  1850\n",
       "\n Enter the common start year                     ==>  Enter the common end year                       ==> \n"
       " Enter the common start year                     ==> ", ""},
      {"7 keeping nothing warns", abc, "7\n1000\n1100\n\n1\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "",
       "\n *** Warning: No series were kept by this selection." + warn_tail, ""},
      {"2 keeps lengths of at least the minimum", {{"X", 1800, 1898}, {"Y", 1800, 1899}}, "2\n100\n", std::nullopt,
       {{"Y", 1800, 1899}}, "\n DATA ARE CENSORED BY MINIMUM SEGMENT LENGTH:   100\n",
       " Min segment length series:       1  1800  1899   100  Years total time span\n", "site_mnsl=100.txt"},
      {"2 keeping nothing warns", abc, "2\n500\n\n1\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}}, "",
       "\n *** Warning: No series were kept by this selection." + warn_tail + "\n Series processing options", ""},
      {"2 with an unreadable length asks again", abc, "2\nten\n/\n", EndKind::slash, {}, "", "", ""},
      {"truncation leaving short series bails out", abc, "5\n1890\n\n", EndKind::fatal, {}, "",
       "\n"
       " Series  A         truncation before 1890 only leaves   11  values for analysis.\n"
       " Series  B         truncation before 1890 only leaves  -39  values for analysis.\n"
       "\n"
       " Please evaluate your truncation choice and see if it is\n"
       " appropriate for your data. You might want to consider deleting\n"
       " these series from further analysis if you want to truncate.\n"
       " Review your truncation choice!\n"
       "\n"
       "                          *** Okay, bailout! ***",
       ""},
      {"truncation after leaving a short series bails out", abc, "6\n1760\n", EndKind::fatal, {}, "",
       " Series  B         truncation after 1760 only leaves  -39  values for analysis.\n", ""},
      {"end of input at a number", abc, "3\n", EndKind::end_of_input, {}, "", "", ""},
      // Typed years lie within -99999..99999 (asked again otherwise), so no
      // arithmetic on them overflows; the extreme values overflowed before.
      {"5 asks again on a year below -99999", abc, "5\n-2147483648\n1750\n", std::nullopt,
       {{"A", 1750, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}},
       "\n DATA ARE TRUNCATED BEFORE MINIMUM START YEAR:  1750\n",
       "==>  Please enter a year from -99999 to 99999.\n\n Truncate series BEFORE a MINIMUM start year", ""},
      {"6 asks again on a year above 99999", abc, "6\n2147483647\n100000\n1850\n", std::nullopt,
       {{"A", 1700, 1850}, {"B", 1800, 1850}, {"C", 1750, 1850}},
       "\n DATA ARE TRUNCATED AFTER MAXIMUM END YEAR:  1850\n", "Please enter a year from -99999 to 99999.", ""},
      {"3 and 4 take the limits themselves; wide years are written whole", abc, "4\n-99999\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}},
       "\n DATA ARE CENSORED BY MINIMUM START YEAR: -99999\n", "", "site_mnsy=-99999.txt"},
      {"3 with 99999 keeps everything", abc, "3\n99999\n", std::nullopt,
       {{"A", 1700, 1900}, {"B", 1800, 1850}, {"C", 1750, 1990}},
       "\n DATA ARE CENSORED BY MAXIMUM START YEAR: 99999\n", "", "site_mxsy=99999.txt"},
      {"7 asks both again when a year is beyond the limits", abc, "7\n-2147483648\n2147483647\n1800\n1850\n",
       std::nullopt, {{"A", 1800, 1850}, {"B", 1800, 1850}, {"C", 1800, 1850}},
       "\n DATA ARE CENSORED BY COMMON START AND END YEARS:  1800  1850\n",
       "==>  Please enter a year from -99999 to 99999.\n\n Enter the common start year", ""},
  };
  // Each case starts from a new set and new streams, so no case sees another's changes.
  for (const Case& c : cases) {
    auto set = make_set(c.spans);
    std::istringstream in(c.script);
    std::ostringstream out, log;
    bw::Console con(in, out);
    // Stays empty unless the selection throws ProgramEnding.
    std::optional<EndKind> ended;
    bw::SegmentStats original;
    try {
      // Changes the set in place and returns the statistics of the set as it was on entry.
      original = bw::series_selection(con, log, set, "site.rwl");
    } catch (const bw::ProgramEnding& e) {
      ended = e.kind;
    }
    EXPECT_EQ(ended, c.end) << c.what;
    // Substring search over all console output, so the text may appear anywhere, also in runs that
    // end the program.
    if (!c.shown.empty()) { EXPECT_NE(out.str().find(c.shown), std::string::npos) << c.what << "\n" << out.str(); }
    // Checked before the skip below, so it would also apply to cases that end the program.
    if (!c.file.empty()) { EXPECT_TRUE(fs::exists(c.file)) << c.what; }
    // After a ProgramEnding the set's contents are not checked.
    if (c.end) continue;
    // ASSERT leaves the whole test on a mismatch, so the indexing below never runs past the
    // survivors and later cases are skipped.
    ASSERT_EQ(set.series_count, static_cast<int>(c.left.size())) << c.what;
    // Start at the accepted year limits, so the first survivor sets both bounds.
    int lo = 99999, hi = -99999;
    for (size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(set.series_ids[i], bw::id8(c.left[i].id)) << c.what;
      EXPECT_EQ(set.first_year[i], c.left[i].first) << c.what;
      EXPECT_EQ(set.last_year[i], c.left[i].last) << c.what;
      // Inclusive count of years; A truncated to 1750..1900 gives 151.
      const int n = c.left[i].last - c.left[i].first + 1;
      EXPECT_EQ(set.year_count[i], n) << c.what;
      // Position 1 holds the first year's value, the last position the last
      // year's, and nothing is left after it.
      EXPECT_EQ(set.value_at(static_cast<int>(i), 0), static_cast<float>(c.left[i].first)) << c.what;
      EXPECT_EQ(set.value_at(static_cast<int>(i), n - 1), static_cast<float>(c.left[i].last)) << c.what;
      // The slot just past the last value must hold -999, so a truncation at the end must leave no
      // old value behind it.
      EXPECT_EQ(set.value_at(static_cast<int>(i), n), -999.0f) << c.what;
      lo = std::min(lo, c.left[i].first);
      hi = std::max(hi, c.left[i].last);
    }
    // The set span is recomputed over the survivors only: option 4 with 1750 leaves 1750..1990,
    // span 241.
    EXPECT_EQ(set.set_first_year, lo) << c.what;
    EXPECT_EQ(set.set_last_year, hi) << c.what;
    EXPECT_EQ(set.set_span, hi - lo + 1) << c.what;
    // The log: the original statistics, then the selection line and the
    // censored statistics, or nothing more.
    const std::string lg = log.str();
    // The original statistics must open the log, at offset 0, whatever the selection did.
    EXPECT_EQ(lg.find("\n ORIGINAL DATA SET"), 0u) << c.what;
    if (c.log_line.empty()) {
      // Without a selection neither the selection line nor censored statistics are logged, and no
      // censored file is announced.
      EXPECT_EQ(lg.find("DATA ARE"), std::string::npos) << c.what;
      EXPECT_EQ(lg.find("CENSORED DATA SET"), std::string::npos) << c.what;
      EXPECT_EQ(out.str().find("File for censored data created"), std::string::npos) << c.what;
    } else {
      size_t at = lg.find(c.log_line);
      EXPECT_NE(at, std::string::npos) << c.what << "\n" << lg;
      // The censored statistics must follow the selection line, not come before it.
      EXPECT_NE(lg.find("\n CENSORED DATA SET", at), std::string::npos) << c.what;
    }
    // The statistics of the set as loaded are returned.
    EXPECT_EQ(original.five, bw::segment_stats(make_set(c.spans)).five) << c.what;
  }
}

// Worked on abc: the first call with 1750 keeps B and C, returns 2 and reports 291 - 241 = 50
// years lost. The later calls act on that reduced set: each keeps nothing, returns 0 and leaves it
// unchanged, so its span stays 241.
TEST(Censor, RoutinesReportTheirResult) {
  auto set = make_set(abc);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  EXPECT_EQ(bw::cenayify(con, 1750, set), 2);
  EXPECT_EQ(out.str(),
            "\n Total chronology length shortened:     50  years\n"
            "\n                                 NS   IFY   ILY   NYR\n"
            " Min starting year series:        2  1750  1990   241  Years total time span\n");
  out.str("");
  EXPECT_EQ(bw::cenbyseg(con, 1000, set), 0);  // none: nothing shown, nothing changed
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(set.series_count, 2);
  EXPECT_EQ(bw::cenbyify(con, 1700, set), 0);
  EXPECT_EQ(bw::cenbycom(con, 1700, 1800, set), 0);
  EXPECT_EQ(set.set_span, 241);
}

}  // namespace
