// The first pass and one signal-free iteration, compared with an
// independent recomputation from the formulas.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "signal_free_fixture.h"
#include "signal_free_reference.h"

namespace {

namespace fs = std::filesystem;
using sftest_fixture::growth_series;
using sftest_fixture::SeriesData;

// Eight series over 30 years whose leading years are thin: depth 1 for two
// years, then 2, then 5 until year 15, then 7 (nss1 = 2, nss2 = 15, so the
// test length 15 is below 20 and nss2 falls back to nss1).
std::vector<SeriesData> thin_start_set() {
  std::vector<SeriesData> s = {growth_series("A", 1900, 30, 1.5f, 0.0f), growth_series("B", 1902, 28, 1.2f, 1.0f)};
  for (int k = 0; k < 3; ++k) s.push_back(growth_series("C" + std::to_string(k), 1904, 26, 1.0f + 0.1f * k, 2.0f + k));
  for (int k = 0; k < 3; ++k) s.push_back(growth_series("D" + std::to_string(k), 1915, 15, 0.9f + 0.1f * k, 4.0f + k));
  return s;
}

// Three series of 30 years starting together.
std::vector<SeriesData> together_set() {
  return {growth_series("S1", 1800, 30, 1.4f, 0.0f), growth_series("S2", 1800, 30, 1.0f, 1.5f),
          growth_series("S3", 1800, 30, 0.8f, 3.0f)};
}

// A series that falls steeply, so that its straight line goes below 0.02.
std::vector<SeriesData> steep_set() {
  std::vector<SeriesData> s = together_set();
  SeriesData steep{"STEEP", 1800, {}};
  for (int k = 0; k < 30; ++k) steep.values.push_back(k < 10 ? 3.0f - 0.3f * k : 0.05f + 0.01f * (k % 3));
  s.push_back(steep);
  return s;
}

void expect_near_vec(std::span<const float> got, const std::vector<double>& want, double tol, const std::string& what) {
  ASSERT_GE(got.size(), want.size()) << what;
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " at " << k;
}

TEST(FirstPass, Table) {
  struct Row {
    const char* what;
    std::vector<SeriesData> series;
    int option;
    int residuals;
    const char* nss_line;
    int nss1, nss2, length;
  };
  const Row rows[] = {
      {"raw data average, series together", together_set(), 0, 0, "nss1,nss2 skip first number of years:   0    0", 0, 0, 30},
      {"thin leading years, L < 20 fallback", thin_start_set(), 3, 0, "nss1,nss2 skip first number of years:   2   15", 2, 2, 28},
      {"curve floor", steep_set(), 3, 0, "nss1,nss2 skip first number of years:   0    0", 0, 0, 30},
      {"residuals", thin_start_set(), 3, 1, "nss1,nss2 skip first number of years:   2   15", 2, 2, 28},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sftest_fixture::TempDir dir("first_pass");
    auto set = sftest_fixture::make_set(row.series);
    bw::RunOptions opt = sftest_fixture::test_options(row.option, row.residuals);
    bw::EngineState st;
    auto run = sftest_fixture::run_engine(set, opt, st);
    ASSERT_FALSE(run.ended) << run.console;
    const sfref::Reference ref = sfref::compute(row.series, row.option, row.residuals == 1);

    EXPECT_NE(run.console.find("\n " + std::string(row.nss_line) + "\n"), std::string::npos) << run.console;
    EXPECT_EQ(st.nss1, row.nss1);
    EXPECT_EQ(st.nss2, row.nss2);
    EXPECT_EQ(st.test_length, row.length);
    EXPECT_EQ(ref.nss2, row.nss2);
    EXPECT_EQ(st.entry_option, row.option);
    expect_near_vec(st.first_pass_reference, ref.reference, 2e-5, "first_pass_reference");
    expect_near_vec(st.iteration_chronologies.column(0).first(ref.reference.size()), ref.reference, 2e-5, "column 0");
    for (size_t i = 0; i < row.series.size(); ++i) {
      const int n = static_cast<int>(row.series[i].values.size());
      expect_near_vec(st.curve_matrix.column(static_cast<int>(i)).first(static_cast<size_t>(n)), ref.curve[i], 2e-5, "curve " + row.series[i].id);
      expect_near_vec(st.first_index_matrix.column(static_cast<int>(i)).first(static_cast<size_t>(n)), ref.index[i], 2e-5, "index " + row.series[i].id);
      // Rows after the series hold no value.
      if (n < st.curve_matrix.rows) {
        EXPECT_EQ(st.curve_matrix.at(n, static_cast<int>(i)), -999.0f);
      }
    }
    // First-pass files: no index file for the raw data average.
    EXPECT_TRUE(fs::exists("site_STD_RAW_Data.txt"));
    EXPECT_TRUE(fs::exists("site_STD_RAW_Curves.txt"));
    const char* index_file = row.residuals == 1 ? "site_STD_RAW_Resids.txt" : "site_STD_RAW_Ratios.txt";
    EXPECT_EQ(fs::exists(index_file), row.option != 0);
    if (row.option == 0) {
      // The raw data average iterates with the horizontal line.
      EXPECT_EQ(opt.curve_option, 6);
    }
  }
}

TEST(FirstPass, FloorRaisesTheCurve) {
  sftest_fixture::TempDir dir("floor");
  auto series = steep_set();
  auto set = sftest_fixture::make_set(series);
  bw::RunOptions opt = sftest_fixture::test_options(3, 0);
  bw::EngineState st;
  ASSERT_FALSE(sftest_fixture::run_engine(set, opt, st).ended);
  // The steep series' line runs below 0.02 at its end: those rings hold the floor.
  int floored = 0;
  for (int k = 0; k < 30; ++k) {
    EXPECT_GE(st.curve_matrix.at(k, 3), 0.02f);
    if (st.curve_matrix.at(k, 3) == 0.02f) ++floored;
  }
  EXPECT_GT(floored, 3);
  // The indices are the measurements over the floored curve.
  for (int k = 0; k < 30; ++k)
    EXPECT_FLOAT_EQ(st.first_index_matrix.at(k, 3), series[3].values[static_cast<size_t>(k)] / st.curve_matrix.at(k, 3));
}

// One signal-free iteration, series by series and year by year.
TEST(SignalFreeIteration, RecomputedFromTheFormulas) {
  // Depth 1 for three years (the first series alone), then 2, 3, 4 and 2.
  const std::vector<SeriesData> series = {
      growth_series("A", 1900, 40, 1.5f, 0.0f), growth_series("B", 1903, 37, 1.1f, 1.0f),
      growth_series("C", 1906, 40, 0.9f, 2.0f), growth_series("D", 1910, 36, 1.3f, 3.0f)};
  for (int residuals : {0, 1}) {
    SCOPED_TRACE(residuals ? "residuals" : "ratios");
    sftest_fixture::TempDir dir("iteration");
    auto set = sftest_fixture::make_set(series);
    bw::RunOptions opt = sftest_fixture::test_options(3, residuals);
    bw::EngineState st;
    auto run = sftest_fixture::run_engine(set, opt, st);
    ASSERT_FALSE(run.ended) << run.console;
    ASSERT_EQ(st.iteration_count, 1);
    const sfref::Reference ref = sfref::compute(series, 3, residuals == 1);
    ASSERT_EQ(ref.nss1, 3);
    ASSERT_EQ(st.nss1, 3);
    ASSERT_EQ(st.first_series, 0);
    expect_near_vec(st.iteration_chronologies.column(1).first(ref.next.size()), ref.next, 5e-5, "new chronology");
    expect_near_vec(st.differences.column(1).first(ref.diff.size()), ref.diff, 5e-5, "differences");
    for (size_t i = 0; i < series.size(); ++i) {
      const int col = static_cast<int>(i);
      const size_t n = series[i].values.size();
      const int d = series[i].first_year - 1900;
      expect_near_vec(st.ssf_data_matrix.column(col).first(n), ref.s[i], 5e-5, "signal-free series " + series[i].id);
      expect_near_vec(st.ssf_curve_matrix.column(col).first(n), ref.ssf_curve[i], 5e-5, "curve " + series[i].id);
      expect_near_vec(st.ssf_index_matrix.column(col).first(n), ref.ssf_index[i], 5e-5, "index " + series[i].id);
      expect_near_vec(st.final_index_matrix.column(col).subspan(static_cast<size_t>(d), n), ref.final_index[i], 5e-5,
                      "final index " + series[i].id);
      expect_near_vec(st.index_matrix.column(col).subspan(static_cast<size_t>(d), n), ref.ssf_index[i], 5e-5,
                      "year-aligned index " + series[i].id);
    }
    // The first series keeps its own measurements in the years it is alone.
    if (residuals == 0) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(st.ssf_data_matrix.at(k, 0), series[0].values[static_cast<size_t>(k)]);
    }
    // One "Iter" line in the run log under the two header lines.
    EXPECT_NE(run.log.find("UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD\n Iter   1  Convergence Criteria: "),
              std::string::npos);
    EXPECT_NE(run.log.find("\n FINAL ITERATION WITH CONVERGENCE (<0.1000E+31 CHANGE):  1\n"), std::string::npos);
  }
}

}  // namespace
