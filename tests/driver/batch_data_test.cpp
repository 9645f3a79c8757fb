#include <gtest/gtest.h>

#include "run_program.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::run_in;
using testutil::write_file;

namespace {

void copy_rwl(const fs::path& dir, const std::string& name) {
  fs::copy_file(fs::path(BRACKWELL_TEST_DATA_DIR) / "rwl" / name, dir / name);
}

// Two real data sets in one list file: numbered 1 and 2 on the console and
// in their own run logs, with the size report of each.
TEST(BatchData, TwoDataSetsAreLoadedNumberedAndReported) {
  auto dir = testutil::fresh_dir("two_sets");
  copy_rwl(dir, "gp.rwl");
  copy_rwl(dir, "co021.rwl");
  write_file(dir / "list.txt", "gp.rwl\nco021.rwl\n\n");
  auto r = run_in(dir, "list.txt\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  EXPECT_NE(r.out.find(" Data set number   1 being processed: gp.rwl"), std::string::npos);
  EXPECT_NE(r.out.find(" Data set number   2 being processed: co021.rwl"), std::string::npos);
  // Series counts, first and last years and spans of the two files.
  EXPECT_NE(r.out.find(" Total series read in:           58  1570  1990   421\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Total series read in:           35  1176  1963   788\n"), std::string::npos);
  std::string log1 = read_file(dir / "gp_out_v48v_erida.txt");
  std::string log2 = read_file(dir / "co021_out_v48v_erida.txt");
  EXPECT_NE(log1.find(" Data set number   1 being processed: gp.rwl"), std::string::npos);
  EXPECT_NE(log1.find(" TOTAL SERIES READ IN:           58  1570  1990   421  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS\n"),
            std::string::npos);
  EXPECT_NE(log1.find("\n DATA TITLE: "), std::string::npos);
  EXPECT_NE(log2.find(" Data set number   2 being processed: co021.rwl"), std::string::npos);
  EXPECT_NE(log2.find(" TOTAL SERIES READ IN:           35  1176  1963   788"), std::string::npos);
}

// A data set with a gap ends the run with the per-series lines and the
// abnormal-termination message.
TEST(BatchData, GapInDataEndsAbnormally) {
  auto dir = testutil::fresh_dir("gap");
  write_file(dir / "gap.rwl",
             "GAP01A  1953   120   130  -140   150   160   170   180\n"
             "GAP01A  1960   190   999\n"
             "GAP02A  1953   120   130   140   150   160   170   180\n"
             "GAP02A  1960   190   999\n");
  write_file(dir / "list.txt", "gap.rwl\n");
  auto r = run_in(dir, "list.txt\n\n\n\n\n\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Series GAP01A   has   1 missing (negative) values\n"), std::string::npos);
  EXPECT_EQ(r.out.find(" Series GAP02A"), std::string::npos);
  EXPECT_NE(r.out.find(" Missing (negative) values encountered:         1\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Abnormal termination of program Brackwell_Version    48v_erida\n"), std::string::npos);
}

// A real file with one ring recorded as -999 (hundredths): a gap.
TEST(BatchData, RealFileWithGapIsRejected) {
  auto dir = testutil::fresh_dir("real_gap");
  copy_rwl(dir, "wa082.rwl");
  write_file(dir / "list.txt", "wa082.rwl\n");
  auto r = run_in(dir, "list.txt\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Series 712011   has   1 missing (negative) values\n"), std::string::npos);
}

// A data set the loader could not read ends the run abnormally instead of
// running on an empty set.
TEST(BatchData, UnreadableDataSetEndsAbnormally) {
  auto dir = testutil::fresh_dir("unreadable");
  write_file(dir / "only_header.rwl", "Site title line\nsecond header\n");
  write_file(dir / "list.txt", "only_header.rwl\n");
  auto r = run_in(dir, "list.txt\n\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.find("Total series read in:"), std::string::npos);
  EXPECT_NE(r.out.find(" Abnormal termination of program Brackwell_Version"), std::string::npos);
}

// A list-file line longer than 50 characters is used whole (a realistic
// path); only one longer than 255 characters is cut, with a warning naming
// the name that is used. Console and run log show the whole name.
TEST(BatchData, LongListLinesAreUsedWholeUpTo255Characters) {
  auto dir = testutil::fresh_dir("long_line");
  fs::create_directories(dir / std::string(60, 'd'));
  const std::string path = std::string(60, 'd') + "/" + std::string(40, 'n') + ".rwl";  // 105 characters
  copy_rwl(dir / std::string(60, 'd'), "gp.rwl");
  fs::rename(dir / std::string(60, 'd') / "gp.rwl", dir / path);
  write_file(dir / "list.txt", path + "\n");
  auto r = run_in(dir, "list.txt\n\n\n");
  EXPECT_EQ(r.out.find("Warning: list file line longer"), std::string::npos);
  EXPECT_NE(r.out.find(" Data set number   1 being processed: " + path + "\n"), std::string::npos);
  EXPECT_EQ(r.out.find("WTF! Error opening data file"), std::string::npos);
  EXPECT_NE(r.out.find("Total series read in:"), std::string::npos);
  const std::string log = read_file(dir / (std::string(40, 'n') + "_out_v48v_erida.txt"));
  EXPECT_NE(log.find(" Data set number   1 being processed: " + path + "\n"), std::string::npos);

  // Folders make up most of the long line, so that the run log named after
  // the last component can still be created.
  std::string folders;
  for (int k = 0; k < 4; ++k) folders += std::string(60, 'a') + "/";  // 244 characters
  const std::string name = folders + "bcdefghijkl";                     // the first 255
  write_file(dir / "list.txt", name + "mnop.rwl\n");
  r = run_in(dir, "list.txt\n\n");
  EXPECT_NE(r.out.find("Warning: list file line longer than 255 characters; the name used is: " + name + "\n"),
            std::string::npos);
  EXPECT_NE(r.out.find(" WTF! Error opening data file: " + name + "\n"), std::string::npos);
}

}  // namespace
