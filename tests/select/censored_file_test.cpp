#include <gtest/gtest.h>

#include <string>

#include "core/format.h"
#include "select/censored_file.h"

namespace {

TEST(CensoredFile, Names) {
  struct Case {
    char answer;
    int p1;
    int p2;
    const char* data_file;
    const char* name;
  };
  const Case cases[] = {
      {'2', 50, 0, "site.rwl", "site_mnsl=50.txt"},
      {'2', 150, 0, "site.rwl", "site_mnsl=150.txt"},
      {'2', 1500, 0, "site.rwl", "site_mnsl=1500.txt"},
      {'2', 5, 0, "site.rwl", "site_mnsl= 5.txt"},        // a blank inside the name
      {'7', 1800, 1900, "site.rwl", "site_comm=1800-1900.txt"},
      {'7', 950, 1100, "site.rwl", "site_comm= 950-1100.txt"},
      {'3', 1700, 0, "oaks", "oaks_mxsy=1700.txt"},
      {'3', 950, 0, "oaks", "oaks_mxsy= 950.txt"},
      {'4', 1850, 0, "site.x.rwl                                        ", "site_mnsy=1850.txt"},
      {'5', 1750, 0, "dir/site.rwl", "site_trunb=1750.txt"},
      {'6', 99, 0, "site.rwl", "site_truna=99.txt"},
      {'6', 100, 0, "site.rwl", "site_truna=100.txt"},
      // Numbers too wide for their field are written in full, never as asterisks.
      {'2', 12345, 0, "site.rwl", "site_mnsl=12345.txt"},
      {'4', -1234, 0, "site.rwl", "site_mnsy=-1234.txt"},
      {'5', -50, 0, "site.rwl", "site_trunb=-50.txt"},
      {'7', -324, 30, "neth.rwl", "neth_comm=-324-  30.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bw::censored_file_name(c.answer, c.p1, c.p2, c.data_file), c.name) << c.name;
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "input/tucson.h"

namespace {

namespace fs = std::filesystem;

TEST(CensoredFile, ContentReadsBackAsTucson) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / "brackwell_censored_file_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);

  bw::RingSeriesSet set;
  set.header_lines[0] = bw::fmt_a("Site title line", 100);
  set.header_lines[1] = std::string(100, ' ');  // a blank header line gets the code too
  set.header_lines[2] = bw::fmt_a("third", 100);
  // 12 values from 1955 (first line 5 values), 15 from 1950 (a full tagged
  // line), 10 from 1701.
  std::vector<std::vector<float>> runs(3);
  for (int k = 0; k < 12; ++k) runs[0].push_back(0.5f + 0.125f * static_cast<float>(k));
  for (int k = 0; k < 15; ++k) runs[1].push_back(static_cast<float>(k) * 0.01f + 1.0f);
  for (int k = 0; k < 19; ++k) runs[2].push_back(static_cast<float>(k + 1) * 0.25f);
  bw::append_series(set, "AB01", 1955, runs[0]);
  bw::append_series(set, "CD02", 1950, runs[1]);
  bw::append_series(set, "EF03", 1701, runs[2]);

  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::savcen(con, '2', 10, 0, set, "site.rwl");
  EXPECT_EQ(out.str(), "\n File for censored data created: site_mnsl=10.txt\n");
  for (const auto& h : set.header_lines) EXPECT_EQ(h.substr(84, 4), "MNSL");  // kept for later files

  std::vector<std::string> lines;
  {
    std::ifstream f("site_mnsl=10.txt");
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  ASSERT_GE(lines.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[static_cast<size_t>(k)].size(), 100u);
    EXPECT_EQ(lines[static_cast<size_t>(k)].substr(84, 4), "MNSL") << k;
  }
  EXPECT_EQ(lines[0].substr(0, 15), "Site title line");
  int tagged = 0;
  for (size_t k = 3; k < lines.size(); ++k) {
    if (lines[k].size() > 72) {
      EXPECT_EQ(lines[k].substr(74), "mnsl  ") << lines[k];
      ++tagged;
    }
  }
  EXPECT_EQ(tagged, 2);  // the ten-field lines: CD02 1950 and EF03 1710
  EXPECT_EQ(lines.back().substr(0, 18), "EF03    1720 -9999");  // the marker on a line of its own

  // Read back with the Tucson reader. Header lines are taken only when their
  // year columns 9-12 are not blank, so give all three such text.
  set.header_lines[0] = bw::fmt_a("SITE01  1 Site title line", 100);
  set.header_lines[1] = bw::fmt_a("SITE01  2 Species", 100);
  set.header_lines[2] = bw::fmt_a("SITE01  3 Collector", 100);
  out.str("");
  bw::savcen(con, '7', 1701, 1719, set, "site.rwl");
  EXPECT_EQ(out.str(), "\n File for censored data created: site_comm=1701-1719.txt\n");

  bw::RingSeriesSet back;
  std::ifstream f("site_comm=1701-1719.txt");
  std::ostringstream out2;
  bw::Console con2(in, out2);
  ASSERT_EQ(bw::load_tucson(con2, f, "mr", back), 0);
  ASSERT_EQ(back.series_count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(back.header_lines[static_cast<size_t>(k)].substr(84, 4), "COMM");
    EXPECT_EQ(back.header_lines[static_cast<size_t>(k)].substr(0, 9), "SITE01  " + std::to_string(k + 1));
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back.series_ids[static_cast<size_t>(i)], set.series_ids[static_cast<size_t>(i)]);
    EXPECT_EQ(back.first_year[static_cast<size_t>(i)], set.first_year[static_cast<size_t>(i)]);
    EXPECT_EQ(back.year_count[static_cast<size_t>(i)], set.year_count[static_cast<size_t>(i)]);
    for (int p = 0; p < set.year_count[static_cast<size_t>(i)]; ++p)
      EXPECT_NEAR(back.value_at(i, p), set.value_at(i, p), 1e-6) << i << " " << p;
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

// A series that ends in the last year of the 32-bit range (no reader
// accepts it, but a set can hold it): the year after each written line is
// computed without overflow, and every line is written.
TEST(CensoredFile, ExtremeYearsAreWrittenWithoutOverflow) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / "brackwell_censored_extreme_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  bw::RingSeriesSet set;
  const std::vector<float> run(18, 1.0f);  // 2147483630 to 2147483647
  bw::append_series(set, "EDGE", 2147483630, run);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::savcen(con, '2', 18, 0, set, "edge.rwl");
  std::vector<std::string> lines;
  {
    std::ifstream f("edge_mnsl=18.txt");
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  // 3 header lines, a tagged line of ten values, a line of 8 values and the
  // marker.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].substr(74), "mnsl  ");
  EXPECT_EQ(lines[4].substr(0, 8), "EDGE    ");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 6), " -9999");
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
