// The pure pieces of the signal-free engine: convergence statistics, the
// decision rule, the run-log lines, file names and titles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/convergence.h"
#include "engine/engine_files.h"
#include "engine/signal_free_parts.h"
#include "engine/year_coverage.h"
#include "signal_free_fixture.h"

namespace {

using bw::LoopOutcome;

TEST(Sftest, FourStatisticsByHand) {
  // d and depths: Nmax = 9; weights sqrt(N)/3 = 1/3, 2/3, 1, 2/3 (year with
  // depth 0 is left out).
  const std::vector<float> d = {0.3f, 0.6f, 0.9f, 5.0f, 0.3f};
  const std::vector<int> depth = {1, 4, 9, 0, 4};
  // scratch is working space the same size as d. The check on d[3] below shows that d keeps its
  // values.
  std::vector<float> scratch(d.size());
  std::array<float, 4> r{};
  // Year 3 has depth 0 and is dropped. The other four give an unweighted mean of 2.1/4 = 0.525 and
  // a median of 0.45 from the sorted 0.3, 0.3, 0.6, 0.9. The weighted values 0.1, 0.4, 0.9, 0.2
  // give a mean of 0.4 and a median of 0.3.
  bw::sftest(d, scratch, depth, 5, r);
  EXPECT_FLOAT_EQ(r[bw::uw_mean], (0.3f + 0.6f + 0.9f + 0.3f) / 4.0f);
  EXPECT_FLOAT_EQ(r[bw::uw_median], (0.3f + 0.6f) / 2.0f);
  const double w[] = {0.3 / 3, 0.6 * 2 / 3, 0.9, 0.3 * 2 / 3};  // 0.1, 0.4, 0.9, 0.2
  EXPECT_NEAR(r[bw::wt_mean], (w[0] + w[1] + w[2] + w[3]) / 4, 1e-7);
  EXPECT_NEAR(r[bw::wt_median], (0.2 + 0.4) / 2, 1e-7);
  // The differences themselves are not changed.
  EXPECT_EQ(d[3], 5.0f);
}

TEST(Sftest, NoYearTestedGivesZeros) {
  std::vector<float> d = {1.0f}, scratch(1);
  std::vector<int> depth = {0};
  // r starts at ones, so the test shows that sftest writes zeros when no year has a positive
  // depth.
  std::array<float, 4> r{1, 1, 1, 1};
  bw::sftest(d, scratch, depth, 1, r);
  EXPECT_EQ(r, (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(Criterion, ChosenByIterationAndEntryOption) {
  // In iteration 1, both tested options use the unweighted mean. From iteration 2 on, the listed
  // options split between the unweighted median and the weighted median.
  EXPECT_EQ(bw::criterion_statistic(1, 8), bw::uw_mean);
  EXPECT_EQ(bw::criterion_statistic(1, 1), bw::uw_mean);
  for (int option : {-2, 0, 1, 2, 6}) EXPECT_EQ(bw::criterion_statistic(2, option), bw::uw_median) << option;
  for (int option : {8, 3, 4, -5, 10, -30, 187}) EXPECT_EQ(bw::criterion_statistic(2, option), bw::wt_median) << option;
}

TEST(DecisionRule, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    bw::DecisionInput in;
    LoopOutcome outcome;
    int retry_after;
    int retry_at_end;
    bool warning;
  };
  // As the labels show, each row gives the iteration, the criterion, the previous criterion, the
  // threshold and the retry count. A criterion equal to the threshold converges. A rise triggers a
  // restart only from iteration 7 on. Retry 9 restarts as 10, and retry 10 is refused with 11.
  // Iteration 100 stops unless it converged. A NaN or infinite criterion stops at once.
  const Row rows[] = {
      {"equal to the threshold converges", {12, 0.0001f, 0.0002f, 0.0001f, 0}, LoopOutcome::converged, 0, 0, false},
      {"t = 1 at the threshold converges", {1, 0.0005f, 0.0f, 0.0005f, 0}, LoopOutcome::converged, 0, 0, false},
      {"converged on a restart keeps retry_at_end", {9, 0.00005f, 0.00004f, 0.0001f, 3}, LoopOutcome::converged, 0, 3, false},
      {"t = 1 above the threshold goes on", {1, 0.01f, 0.0f, 0.0001f, 0}, LoopOutcome::next, 0, 0, false},
      {"t = 6 rising goes on", {6, 0.002f, 0.001f, 0.0001f, 0}, LoopOutcome::next, 0, 0, false},
      {"t = 7 falling goes on", {7, 0.001f, 0.002f, 0.0001f, 0}, LoopOutcome::next, 0, 0, false},
      {"t = 7 equal goes on", {7, 0.002f, 0.002f, 0.0001f, 0}, LoopOutcome::next, 0, 0, false},
      {"t = 7 rising restarts", {7, 0.003f, 0.002f, 0.0001f, 0}, LoopOutcome::restart, 1, 0, true},
      {"retry 9 rising restarts with 10", {20, 0.003f, 0.002f, 0.0001f, 9}, LoopOutcome::restart, 10, 9, true},
      {"retry 10 rising: restarts exhausted", {8, 0.003f, 0.002f, 0.0001f, 10}, LoopOutcome::restarts_exhausted, 11, 11, true},
      {"t = 100 stops", {100, 0.003f, 0.002f, 0.0001f, 2}, LoopOutcome::max_iterations, 0, 2, false},
      {"t = 100 converged counts as converged", {100, 0.00001f, 0.002f, 0.0001f, 0}, LoopOutcome::converged, 0, 0, false},
      {"NaN criterion stops", {4, nan, 0.002f, 0.0001f, 1}, LoopOutcome::not_finite, 0, 1, false},
      {"infinite criterion stops", {8, std::numeric_limits<float>::infinity(), 0.002f, 0.0001f, 0}, LoopOutcome::not_finite, 0, 0, false},
  };
  for (const Row& r : rows) {
    const bw::Decision d = bw::decide(r.in);
    EXPECT_EQ(d.outcome, r.outcome) << r.what;
    EXPECT_EQ(d.retry_count, r.retry_after) << r.what;
    // retry_at_end is compared only for outcomes that end the loop; next and restart leave it
    // unchecked.
    if (r.outcome != LoopOutcome::next && r.outcome != LoopOutcome::restart) {
      EXPECT_EQ(d.retry_at_end, r.retry_at_end) << r.what;
    }
    EXPECT_EQ(d.warning, r.warning) << r.what;
  }
}

// The "Iter" line, column by column, under its two header lines.
TEST(RunLogLines, IterationLineColumns) {
  const std::string header = bw::convergence_header_line();
  const std::string columns = bw::convergence_columns_line();
  // Both header lines start with 36 spaces so that the column names sit over the values of the
  // iteration line.
  EXPECT_EQ(header, std::string(36, ' ') + "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |");
  EXPECT_EQ(columns, std::string(36, ' ') + "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD");
  // The prefix takes 33 columns. The first value takes 13 plus a marker, and each other value
  // takes 14 plus a marker, so the line is 33 + 14 + 3 × 15 = 92 characters.
  const std::string line = bw::iteration_line(7, {0.5f, 0.25f, 0.125f, 1.5f}, {'*', ' ', '*', ' '});
  //                      1 + "Iter" + I3 + "  Convergence Criteria: " (33 columns), then
  //                      F13.8 + marker, 3 x (F14.8 + marker)
  EXPECT_EQ(line, " Iter   7  Convergence Criteria:    0.50000000*    0.25000000     0.12500000*    1.50000000 ");
  EXPECT_EQ(line.substr(0, 10), " Iter   7 ");
  // Each value ends in the last column of its heading: 46, 61, 76, 91.
  for (int end : {46, 61, 76, 91}) {
    // Index end − 1 is 1-based column end. The last digit of each value sits there, under the D of
    // its ABSD heading.
    EXPECT_EQ(line[static_cast<size_t>(end - 1)], '0') << end;
    EXPECT_EQ(columns[static_cast<size_t>(end - 1)], 'D') << end;
    EXPECT_EQ(columns.substr(static_cast<size_t>(end - 4), 4), "ABSD") << end;
  }
  // Markers follow their values, so the asterisks given for the first and third statistics land at
  // indices 46 and 76.
  EXPECT_EQ(line[46], '*');
  EXPECT_EQ(line[76], '*');
  EXPECT_EQ(line.size(), 92u);
  // No asterisks or NaN in the run log: a huge statistic becomes an exponent
  // field, a statistic that is not a number "n/a", in the same columns.
  const std::string odd = bw::iteration_line(3, {123456.0f, std::nanf(""), 0.5f, 0.5f}, {' ', ' ', ' ', ' '});
  EXPECT_EQ(odd.size(), 92u);
  EXPECT_EQ(odd.substr(33, 14), " 0.123456E+06 ");
  EXPECT_EQ(odd.substr(47, 15), "           n/a ");
  // Iteration 100 still fits its 3 columns.
  EXPECT_EQ(bw::iteration_line(100, {0, 0, 0, 0}, {' ', ' ', ' ', ' '}).substr(0, 9), " Iter 100");
}

TEST(RunLogLines, RisingTraceWarningColumns) {
  const std::string w = bw::rising_trace_line(7);
  EXPECT_EQ(w, " WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING, ITER:   " "  7");
  EXPECT_EQ(w.size(), 69u);
  // The iteration number fills the last three characters, indices 66 to 68, which
  // warning_iteration in the run tests reads back.
  EXPECT_EQ(w.substr(66, 3), "  7");
  EXPECT_EQ(bw::rising_trace_line(42).substr(66), " 42");
}

TEST(RunLogLines, IterationNumberOfTheFinalMessages) {
  EXPECT_EQ(bw::iteration_number(7, 2), " 7");
  EXPECT_EQ(bw::iteration_number(34, 2), "34");
  // Width 2 is a minimum: 100 takes three characters rather than being cut.
  EXPECT_EQ(bw::iteration_number(100, 2), "100");
  EXPECT_EQ(bw::threshold_text(0.0001f), "0.0001");
  EXPECT_EQ(bw::threshold_text(0.0005f), "0.0005");
  EXPECT_EQ(bw::threshold_text(5.0f), "5.0000");
  // Thresholds that fit four decimals print as six characters. 50.0000 would need seven, so it
  // switches to exponent form.
  EXPECT_EQ(bw::threshold_text(50.0f), "0.5000E+02");
}

TEST(EngineFileNames, EdgeCases) {
  struct Row {
    const char* data_file;
    int residuals, power;
    const char* data;
    const char* curves;
    const char* indices;
    const char* ssf_indices;
  };
  // PTR appears only when both residuals and power are 1, while Resids or Ratios follows residuals
  // alone. The base name drops the directory, everything from the first dot on, and trailing
  // spaces.
  const Row rows[] = {
      {"site.rwl", 0, 0, "site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt"},
      {"site.rwl", 1, 1, "site_STD_PTR_Data.txt", "site_STD_PTR_Curves.txt", "site_STD_PTR_Resids.txt", "site_SSF_PTR_Resids.txt"},
      {"site.rwl", 1, 0, "site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Resids.txt", "site_SSF_RAW_Resids.txt"},
      // Power transformation without residuals does not happen, but names stay RAW.
      {"site.rwl", 0, 1, "site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt"},
      {"site", 0, 0, "site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt"},
      {"a.b.rwl", 0, 0, "a_STD_RAW_Data.txt", "a_STD_RAW_Curves.txt", "a_STD_RAW_Ratios.txt", "a_SSF_RAW_Ratios.txt"},
      {"data/sub/site.rwl   ", 0, 0, "site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt"},
  };
  for (const Row& r : rows) {
    const bw::EngineFileNames n = bw::engine_file_names(r.data_file, r.residuals, r.power);
    EXPECT_EQ(n.std_data, r.data) << r.data_file;
    EXPECT_EQ(n.std_curves, r.curves) << r.data_file;
    EXPECT_EQ(n.std_indices, r.indices) << r.data_file;
    EXPECT_EQ(n.ssf_indices, r.ssf_indices) << r.data_file;
    // For ssf_data, only the ending of the name is checked.
    EXPECT_EQ(n.ssf_data.substr(n.ssf_data.size() - 9), "_Data.txt");
  }
  // A name longer than 80 characters is cut at 80.
  const std::string long_base(70, 'x');
  // 70 characters plus the 19-character suffix make 89, which are cut to the first 80.
  const std::string cut = bw::engine_file_name(long_base + ".rwl", "_STD_RAW_Curves.txt");
  EXPECT_EQ(cut, (long_base + "_STD_RAW_Curves.txt").substr(0, 80));
}

TEST(EngineTitles, ByProcessing) {
  EXPECT_EQ(bw::first_pass_plot_title(0), "Original Non-Variance Stabilized Raw Data Indices");
  EXPECT_EQ(bw::first_pass_plot_title(8), "Original Non-Variance Stabilized Standard Indices");
  // The iteration number takes three columns after "Iter =", so 34 gets a leading space and 100
  // gets none.
  EXPECT_EQ(bw::final_chronology_title(1, 34), "Original & Signal Free Chronology, Iter = 34");
  EXPECT_EQ(bw::final_chronology_title(2, 100), "Robust Original & Signal Free Chronology, Iter =100");
  EXPECT_EQ(bw::final_legend_a(0), "Original RAW Chronology");
  EXPECT_EQ(bw::final_legend_b(0), "Mean Adjust RAW Chron");
  EXPECT_EQ(bw::final_legend_a(6), "Original STD Chronology");
  EXPECT_EQ(bw::final_legend_b(6), "Signal Free STD Chron");
  EXPECT_EQ(bw::curve_fit_plot_title(false), "Convergent Curvefits For Signal Free Chronology");
  EXPECT_EQ(bw::curve_fit_plot_title(true), "Non-Convergent Curvefits For Signal Free Chronology");
  EXPECT_EQ(bw::convergence_plot_title(7), "Iteration Convergence Statistics, Iter =  7");
  // Each pair of spans sits on a boundary: spans up to 100 give 10, up to 500 give 30, up to 2000
  // give 50, and larger spans give 100.
  const int spans[] = {3, 100, 101, 500, 501, 2000, 2001};
  const int periods[] = {10, 10, 30, 30, 50, 50, 100};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(bw::iteration_spline_period(spans[k]), periods[k]) << spans[k];
  EXPECT_EQ(bw::iteration_spline_title(30), "Signal Free Chronology Iterations: 30-Yr Splines");
}

TEST(YearCoverage, UncoveredRanges) {
  using sftest_fixture::make_set;
  const std::vector<float> five(5, 1.0f);
  // 1900-1904, 1910-1914, 1902-1906, 1920-1924: 1907-1909 and 1915-1919 are uncovered.
  auto set = make_set({{"A", 1900, five}, {"B", 1910, five}, {"C", 1902, five}, {"D", 1920, five}});
  const auto gaps = bw::uncovered_years(set);
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0], std::make_pair(1907, 1909));
  EXPECT_EQ(gaps[1], std::make_pair(1915, 1919));
  // Adjacent series leave nothing uncovered.
  EXPECT_TRUE(bw::uncovered_years(make_set({{"A", 1900, five}, {"B", 1905, five}})).empty());

  std::istringstream in;
  std::ostringstream out, log;
  // The console writes into out, whose exact text is checked after the throw.
  bw::Console con(in, out);
  try {
    // check_year_coverage must throw ProgramEnding for this set; reaching FAIL means it returned
    // instead.
    bw::check_year_coverage(con, log, set);
    FAIL() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::abnormal);
  }
  EXPECT_EQ(out.str(),
            "\n No series covers these years of the data set:\n"
            "      1907 to  1909\n"
            "      1915 to  1919\n"
            " A mean chronology needs at least one series in every year.\n");
  // The run log gets an upper-case form of the same heading.
  EXPECT_NE(log.str().find(" NO SERIES COVERS THESE YEARS OF THE DATA SET:"), std::string::npos);
}

}  // namespace
