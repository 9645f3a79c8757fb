// The whole dialogue of two data sets, run through the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::run_in;
using testutil::write_file;

namespace {

// Series lengths of a data file, from the independent reader's summary.
std::vector<int> lengths_of(const std::string& file) {
  std::ifstream f(std::string(BRACKWELL_TEST_DATA_DIR) + "/expected/read_summary.csv");
  std::vector<int> n;
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    for (std::string c; std::getline(ss, c, ',');) cells.push_back(c);
    if (cells.size() > 4 && cells[0] == file) n.push_back(std::stoi(cells[4]));
  }
  return n;
}

// Text after `from` in s (npos-safe): checks that lines come in order.
size_t expect_in_order(const std::string& s, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const auto& p : parts) {
    size_t k = s.find(p, at);
    EXPECT_NE(k, std::string::npos) << "missing or out of order: [" << p << "]";
    if (k == std::string::npos) return at;
    at = k + p.size();
  }
  return at;
}

TEST(OptionsSession, TwoDataSetsThroughTheDriver) {
  auto dir = testutil::fresh_dir("options_session");
  fs::copy_file(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/gp.rwl", dir / "gp.rwl");
  fs::copy_file(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/gp.rwl", dir / "second.rwl");
  fs::copy_file(std::string(BRACKWELL_TEST_DATA_DIR) + "/pith/gp_pith_offsets.txt", dir / "gp_pith_offsets.txt");
  write_file(dir / "list.txt", "gp.rwl\nsecond.rwl\n");

  std::vector<int> n = lengths_of("gp.rwl");
  ASSERT_EQ(n.size(), 58u);
  std::sort(n.begin(), n.end());
  const int median = (n[28] + n[29]) / 2;  // 58 lengths: mean of the 29th and 30th, fraction dropped
  const auto kept = std::count_if(n.begin(), n.end(), [](int v) { return v >= 100; });

  const std::string script =
      "list.txt\n"
      // data set 1: format, index mode and power, selection 2 with 100,
      // option 9, mean, RBAR, stabilization, convergence 1; after the engine
      // the two stabilization questions, no other curve fit, reuse N
      "\n\n\n2\n100\n9\n\n\n\n1\n"
      "\n\n\nN\n"
      // data set 2: format, selection 1, RCS with stiffness 10 and the pith
      // offset file (method 1, no header lines); the three regional-curve
      // review questions, the two stabilization questions, no final RCS
      // detrending, no other curve fit, reuse Y
      "\n\n-2\n\nT\ngp_pith_offsets.txt\n1\n0\n"
      "\n\n\n\n\n\n\n\n"
      // the final Return
      "\n";
  auto r = run_in(dir, script);
  EXPECT_EQ(r.status, 0) << r.out;

  const std::string log1 = read_file(dir / "gp_out_v48v_erida.txt");
  const std::string log2 = read_file(dir / "second_out_v48v_erida.txt");
  auto fmt5 = [](int v) {
    std::string s = std::to_string(v);
    return std::string(5 - s.size(), ' ') + s;
  };
  expect_in_order(log1, {
                            " TOTAL SERIES READ IN:",
                            "\n TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH\n"
                            " ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA\n",
                            "\n ORIGINAL DATA SET",
                            "\n DATA ARE CENSORED BY MINIMUM SEGMENT LENGTH:   100\n",
                            "\n CENSORED DATA SET",
                            "\n CURVE FIT OPTION:\n SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT" + fmt5(median) + "\n",
                            "\n TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2\n",
                            "\n RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    51\n",
                            "\n ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE\n",
                            "\n TARVO CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE\n",
                        });
  expect_in_order(log2, {
                            "Data set number   2 being processed: second.rwl",
                            "\n TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH\n",
                            "\n ORIGINAL DATA SET",
                            "\n CURVE FIT OPTION:\n REGIONAL CURVE STANDARDIZATION (RCS):  OPT   -2\n",
                            "\n TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2\n",
                            "\n TARVO CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE\n",
                        });
  EXPECT_EQ(log2.find("CENSORED"), std::string::npos);

  // The censored file holds the kept series.
  ASSERT_TRUE(fs::exists(dir / "gp_mnsl=100.txt"));
  const std::string cen = read_file(dir / "gp_mnsl=100.txt");
  // Three header lines, then every kept series ends with its -9999 marker.
  size_t markers = 0;
  for (size_t at = cen.find("-9999"); at != std::string::npos; at = cen.find("-9999", at + 1)) ++markers;
  EXPECT_EQ(markers, static_cast<size_t>(kept));
  std::string kept_line = " Min segment length series:";
  kept_line.resize(29, ' ');
  std::string k = std::to_string(kept);
  kept_line += std::string(6 - k.size(), ' ') + k;
  EXPECT_NE(r.out.find(kept_line), std::string::npos);

  // Console: the index question once, the General menu for both data sets,
  // the reuse question after each, then the normal end.
  auto count = [&](const std::string& what) {
    size_t c = 0;
    for (size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++c;
    return c;
  };
  EXPECT_EQ(count("Compute Indices by [R]atios"), 1u);
  EXPECT_EQ(count("General Curve fit options:"), 2u);
  EXPECT_EQ(count("Detrend the next data set in the same way?"), 2u);
  EXPECT_EQ(count("How to calculate the mean chronology"), 1u);
  expect_in_order(r.out, {"Different signal free curve fit option used next", "Data set number   2",
                          "Use a pith offset file?", " Reading offset file: gp_pith_offsets.txt", "Same signal free curve fit option used next:    -2",
                          "Normal termination of program"});
}

TEST(OptionsSession, EndsOfTheProgramInTheDialogue) {
  auto dir = testutil::fresh_dir("options_session_ends");
  fs::copy_file(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/gp.rwl", dir / "gp.rwl");
  write_file(dir / "list.txt", "gp.rwl\n");
  struct Case {
    const char* what;
    std::string answers;  // after the list file name and the format menu
    int status;
    bool abnormal_message;
    const char* shown;  // the dialogue's own text before the end ("" = none)
  };
  const Case cases[] = {
      {"/ at the index question", "/\n", 2, false, "\n Program Terminating\n"},
      {"/ at the selection menu", "\n\n/\n", 2, false, ""},
      {"/ at the curve-fit menu", "\n\n\n/\n", 2, false, ""},
      {"mean answer 3", "\n\n\n\n\n\n3\n\n", 1, true, "\n Mean index choice not admissible\n"},
      {"truncation bailout", "\n\n6\n1600\n\n\n", 1, false,
       " Review your truncation choice!\n\n                          *** Okay, bailout! ***"},
      {"end of input at the RBAR question", "\n\n\n\n\n\n\n", 1, true,
       "The default window width is 51 years."},
  };
  for (const Case& c : cases) {
    auto r = run_in(dir, "list.txt\n\n" + c.answers);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out.find("Abnormal termination of program") != std::string::npos, c.abnormal_message) << c.what;
    EXPECT_EQ(r.out.find("Normal termination of program"), std::string::npos) << c.what;
    if (*c.shown) { EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.what; }
  }
}

}  // namespace
