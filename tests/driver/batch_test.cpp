/*
 * Checks the batch driver in two ways. The first is whole runs through run_in, which starts the
 * program in a fresh directory with scripted console input. The second is direct calls to gap_test
 * and size_report, which write through a Console over string streams. Whole-run tests compare the
 * exit status, the exact console text (built from the banner, the gap warning and the list prompt)
 * and the files left in the directory. Direct tests build a RingSeriesSet with append_series and
 * compare the report text exactly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/ring_series_set.h"
#include "driver/batch.h"
#include "run_program.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::run_in;
using testutil::write_file;

namespace {

// Exact text printed before the first prompt; the empty-list test compares the whole console
// output against it, so any change to the banner or warning shows up there.
const std::string banner_and_warning =
    "\n"
    "                ***********************************\n"
    "                ***                             ***\n"
    "                ***       Brackwell_Batch       ***\n"
    "                ***                             ***\n"
    "                ***        Creation Date:       ***\n"
    "                ***          02/15/2019         ***\n"
    "                ***                             ***\n"
    "                ***     List File Version to    ***\n"
    "                ***     Speed the Processing    ***\n"
    "                ***     of Multiple Data Sets   ***\n"
    "                ***                             ***\n"
    "                ***     Max Series:  3000       ***\n"
    "                ***     Max Years :  6000       ***\n"
    "                ***                             ***\n"
    "                ****  Version    48v_erida     ****\n"
    "                ***********************************\n"
    "\n"
    " *******************************************************************\n"
    " *** WARNING: THERE IS NO GAP FILLING CAPACITY IN THIS PROGRAM.  ***\n"
    " *** SO IF YOU HAVE GAPS INDICATED BY NEGATIVE VALUES (NO -9999) ***\n"
    " *** RUN THE DATA THROUGH KELMOR FIRST AND USE THE SAVE SERIES   ***\n"
    " *** OPTION 18 AND THE TUCSON RWL FORMAT SAVE OPTION TO PROVIDE  ***\n"
    " *** THE GAP-FILLED DATA FOR USING IN THIS PROGRAM. CLEVER, HUH? ***\n"
    " *******************************************************************\n";

// The prompt ends after "==> " with no newline, so in expected text the next message follows
// directly on the same line.
const std::string list_prompt = "\n Signal Free list file name                 ==> ";

TEST(Batch, EmptyListFileEndsNormallyWithEmptySummaryFiles) {
  auto dir = testutil::fresh_dir("empty_list");
  write_file(dir / "list.txt", "");
  // The first line answers the list prompt; the extra newline covers the closing "Hit RETURN to
  // Quit" prompt that the expected output ends with.
  auto r = run_in(dir, "list.txt\n\n");
  EXPECT_EQ(r.status, 0);
  // Console lines end without trailing blanks (the padded name and version).
  EXPECT_EQ(r.out, banner_and_warning + list_prompt + "\n Signal Free list file opened: list.txt" +
                       "\n\n Normal termination of program Brackwell_Version    48v_erida\n\n Hit RETURN to Quit");
  // Even with no data sets, each of the four summary files is expected to exist and to be empty.
  for (const char* f : {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"}) {
    ASSERT_TRUE(fs::exists(dir / f)) << f;
    EXPECT_EQ(fs::file_size(dir / f), 0u) << f;
  }
}

TEST(Batch, MissingListFileIsAskedAgainAndEndOfInputStops) {
  auto dir = testutil::fresh_dir("missing_list");
  // Only one input line is given: after the not-found message the prompt is shown again, and end
  // of input at that prompt ends the run with status 1 and the abnormal-termination line.
  auto r = run_in(dir, "nothere.lst\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\n Signal Free list file not found: nothere.lst\n" + list_prompt), std::string::npos);
  EXPECT_NE(r.out.find("Abnormal termination of program Brackwell_Version    48v_erida\n"), std::string::npos);
}

TEST(Batch, MissingDataFileEndsWithoutTerminationMessage) {
  auto dir = testutil::fresh_dir("missing_data");
  // The empty line and the blank-only line are skipped, since the data set is still numbered 1.
  // The trailing CR of the CRLF must be dropped for the name to match "sub/missing.rwl" exactly.
  write_file(dir / "list.txt", "\n   \nsub/missing.rwl\r\n");
  auto r = run_in(dir, "list.txt\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\n Data set number   1 being processed: sub/missing.rwl"), std::string::npos);
  EXPECT_NE(r.out.find("\n WTF! Error opening data file: sub/missing.rwl"), std::string::npos);
  // A missing data file gives status 1 but neither the normal nor the abnormal termination line.
  EXPECT_EQ(r.out.find("termination of program"), std::string::npos);
  // The run log is named after the last path component, in the current directory.
  std::string log = read_file(dir / "missing_out_v48v_erida.txt");
  // 47 characters: the leading newline, the 45-character heading (a blank plus 44 letters and
  // spaces), and its newline.
  EXPECT_EQ(log.substr(0, 47), "\n THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE\n");
}

TEST(Batch, GapTestCountsNegativeValuesOnly) {
  bw::RingSeriesSet set;
  // a holds two negatives (-0.5 and -2.0) and a zero that does not count; b holds no negatives, so
  // only AAA01 is listed and the total is 2.
  const float a[] = {1.0f, -0.5f, 0.0f, -2.0f};
  const float b[] = {0.0f, 0.3f};
  bw::append_series(set, "AAA01", 1700, a);
  bw::append_series(set, "BBB02", 1850, b);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  EXPECT_EQ(bw::gap_test(con, set), 2);
  EXPECT_EQ(out.str(),
            "\n Regardless of the warning, test for missing data flags:\n"
            " Series AAA01    has   2 missing (negative) values\n"
            "\n Missing (negative) values encountered:         2\n"
            " Run the data set through KELMOR to fill the gaps and save the data.\n");
  // A second Console over a fresh output stream keeps the clean-set message apart from the first
  // report; the input stream is never read.
  std::ostringstream out2;
  bw::Console con2(in, out2);
  bw::RingSeriesSet clean;
  bw::append_series(clean, "C", 1900, b);
  EXPECT_EQ(bw::gap_test(con2, clean), 0);
  EXPECT_NE(out2.str().find("\n No missing data flags (negative numbers) encountered. Proceed!\n"), std::string::npos);
}

TEST(Batch, SizeReportColumns) {
  bw::RingSeriesSet set;
  const float a[] = {1.0f, 2.0f};
  bw::append_series(set, "A", 1700, a);
  bw::append_series(set, "B", 1850, a);
  // Recomputing the span after appending gives the report its IFY and ILY: A covers 1700–1701 and
  // B covers 1850–1851.
  bw::recompute_set_span(set);
  std::istringstream in;
  std::ostringstream out, log;
  bw::Console con(in, out);
  bw::size_report(con, log, set);
  // NS 2, IFY 1700, ILY 1851, NYR 1851 - 1700 + 1 = 152; the run log repeats the row in upper case
  // with a trailing legend.
  EXPECT_EQ(out.str(),
            "\n                                 NS   IFY   ILY   NYR\n"
            " Total series read in:            2  1700  1851   152\n");
  EXPECT_EQ(log.str(),
            "\n                                 NS   IFY   ILY   NYR\n"
            " TOTAL SERIES READ IN:            2  1700  1851   152  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS\n");
}

}  // namespace
