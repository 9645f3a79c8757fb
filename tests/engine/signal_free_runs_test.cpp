// Whole engine calls: degenerate data sets, restarts, the added constant in
// the files, and files that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/convergence.h"
#include "engine/engine.h"
#include "signal_free_fixture.h"

namespace {

namespace fs = std::filesystem;
using sftest_fixture::growth_series;
using sftest_fixture::SeriesData;

// Values of every series of an engine series file (Tucson ring-width lines),
// in thousandths, keyed by identifier.
std::map<std::string, std::vector<long>> read_series_file(const fs::path& p) {
  // Each line appends to out[id], so an identifier spread over several lines collects its values
  // in order.
  std::map<std::string, std::vector<long>> out;
  std::istringstream in(sftest_fixture::read_file(p));
  std::string line;
  std::getline(in, line);  // title
  while (std::getline(in, line)) {
    // The identifier is the text before the first space.
    const std::string id = line.substr(0, line.find(' '));
    // Values are 6-character fields starting at column 12, at most ten per line (columns 12 to
    // 71). A field of −9999 ends that line's values.
    for (size_t at = 12; at + 6 <= line.size() && at < 72; at += 6) {
      const long v = std::stol(line.substr(at, 6));
      if (v == -9999) break;
      out[id].push_back(v);
    }
  }
  return out;
}

// Rounds to a whole number of thousandths, the unit of the series files, so 0.8 becomes 800.
long thousandths(double v) { return std::lround(v * 1000.0); }

// Runs the engine as the driver would: restarts with the constant added
// until it finishes. Returns the number of calls.
int run_to_the_end(const std::vector<SeriesData>& series, bw::RunOptions& opt, bw::EngineState& st,
                   std::string& console) {
  int calls = 0;
  for (;;) {
    // The constant is 0.1 per restart. The first call runs without one, and retry_count 1 adds 0.1
    // to every value through make_set.
    opt.added_constant = static_cast<float>(opt.retry_count) * 0.1f;
    auto set = sftest_fixture::make_set(series, opt.added_constant);
    // Each attempt starts from saved_curve_option, whatever curve_option holds after the previous
    // call.
    opt.curve_option = opt.saved_curve_option;
    auto r = sftest_fixture::run_engine(set, opt, st);
    ++calls;
    console += r.console;
    EXPECT_FALSE(r.ended) << r.console;
    // The loop continues only while the engine leaves retry_count between 1 and 10, which is a
    // restart request. 0 means the run finished and 11 means the restarts ran out. A call that
    // ended stops the loop at once, after the failure above is recorded.
    if (r.ended || opt.retry_count < 1 || opt.retry_count > 10) return calls;
  }
}

bool finite_columns(const bw::FloatMatrix& m, int columns, int rows) {
  // Reads only columns 0 to columns − 1 and rows 0 to rows − 1.
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r)
      if (!std::isfinite(m.at(r, c))) return false;
  return true;
}

TEST(DegenerateSets, FiniteResultsAndFiles) {
  // A series with the same value in every year and a series of a single ring are the edge inputs
  // mixed into the rows below.
  SeriesData constant{"FLAT", 1900, std::vector<float>(40, 1.25f)};
  SeriesData one_ring{"ONE", 1920, {0.8f}};
  struct Row {
    const char* what;
    std::vector<SeriesData> series;
    int option;
    int residuals;
  };
  // Each row pairs a set with a curve option and a residual flag. The sets are a one-ring series,
  // a constant series, a three-year span, two series that never overlap so every year has depth 1,
  // a leading depth-1 stretch, a single series, and option 0 with residuals.
  const Row rows[] = {
      {"one-ring series among others",
       {growth_series("A", 1900, 40, 1.5f, 0), one_ring, growth_series("B", 1900, 40, 1.1f, 1)}, 8, 1},
      {"one-ring series among others, ratios",
       {growth_series("A", 1900, 40, 1.5f, 0), one_ring, growth_series("B", 1900, 40, 1.1f, 1)}, 8, 0},
      {"constant series with option 6", {constant, growth_series("A", 1900, 40, 1.5f, 0)}, 6, 0},
      {"constant series with option 6, residuals", {constant, growth_series("A", 1900, 40, 1.5f, 0)}, 6, 1},
      {"span of three years",
       {growth_series("A", 1900, 3, 1.5f, 0), growth_series("B", 1900, 3, 1.0f, 1), growth_series("C", 1900, 3, 0.7f, 2)}, 8, 1},
      {"two series that never overlap", {growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1930, 30, 1.0f, 1)}, 3, 0},
      {"one series alone before a later one",
       {growth_series("A", 1900, 26, 1.5f, 0), growth_series("B", 1920, 41, 1.0f, 1)}, 8, 1},
      {"a single series", {growth_series("A", 1900, 50, 1.5f, 0)}, 8, 0},
      {"raw data average", {growth_series("A", 1900, 50, 1.5f, 0), growth_series("B", 1910, 50, 1.2f, 2)}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sftest_fixture::TempDir dir("degenerate");
    bw::RunOptions opt = sftest_fixture::test_options(row.option, row.residuals);
    // Every row uses threshold 0.0001 and mean_method 2. run_to_the_end takes any restarts, so the
    // checks see the final state.
    opt.convergence = 0.0001f;
    opt.mean_method = 2;
    bw::EngineState st;
    std::string console;
    run_to_the_end(row.series, opt, st, console);
    const int span = st.set_span;
    EXPECT_TRUE(sftest_fixture::all_finite(st.std_chronology.mean));
    EXPECT_TRUE(sftest_fixture::all_finite(st.std_chronology.spread));
    EXPECT_TRUE(sftest_fixture::all_finite(st.ssf_chronology.mean));
    EXPECT_TRUE(sftest_fixture::all_finite(st.ssf_chronology.spread));
    EXPECT_TRUE(sftest_fixture::all_finite(st.first_pass_reference));
    for (const auto& s : st.stabilized) EXPECT_TRUE(sftest_fixture::all_finite(s));
    EXPECT_EQ(static_cast<int>(st.ssf_chronology.mean.size()), span);
    EXPECT_GE(st.iteration_count, 1);
    // The iteration chronology matrix is checked over iteration_count + 1 columns, and the final
    // index matrix over one column per series, both over span rows.
    EXPECT_TRUE(finite_columns(st.iteration_chronologies, st.iteration_count + 1, span));
    EXPECT_TRUE(finite_columns(st.final_index_matrix, st.series_count, span));
    // statistics is read from index 1 up to iteration_count.
    for (int t = 1; t <= st.iteration_count; ++t)
      for (float v : st.statistics[static_cast<size_t>(t)]) EXPECT_TRUE(std::isfinite(v)) << t;
    const std::string kind = row.residuals == 1 ? "Resids" : "Ratios";
    for (const std::string name : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_SSF_RAW_Data.txt",
                                   "site_SSF_RAW_Curves.txt"}) {
      ASSERT_TRUE(fs::exists(name)) << name;
      const std::string text = sftest_fixture::read_file(name);
      // No value may print as asterisks or nan in any of these files.
      EXPECT_EQ(text.find('*'), std::string::npos) << name;
      EXPECT_EQ(text.find("nan"), std::string::npos) << name;
    }
    EXPECT_TRUE(fs::exists("site_SSF_RAW_" + kind + ".txt"));
    // The first-pass index file is written only for a curve option other than 0.
    EXPECT_EQ(fs::exists("site_STD_RAW_" + kind + ".txt"), row.option != 0);
    EXPECT_EQ(sftest_fixture::read_file("site_SSF_RAW_" + kind + ".txt").find('*'), std::string::npos);
    EXPECT_EQ(console.find("fatal"), std::string::npos) << console;
  }
}

// Every year with depth 1: nothing is skipped and the test covers every year.
TEST(DegenerateSets, DepthOneEverywhereSkipsNothing) {
  sftest_fixture::TempDir dir("depth_one");
  // The two 30-year series meet at 1930, giving depth 1 in all 60 years. Instead of skipping every
  // year, nss1 and nss2 stay 0, the test covers all 60 years, and no series is chosen for partial
  // rescaling.
  auto set = sftest_fixture::make_set({growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1930, 30, 1.0f, 1)});
  bw::RunOptions opt = sftest_fixture::test_options(3, 0);
  bw::EngineState st;
  auto r = sftest_fixture::run_engine(set, opt, st);
  ASSERT_FALSE(r.ended);
  EXPECT_EQ(st.nss1, 0);
  EXPECT_EQ(st.nss2, 0);
  EXPECT_EQ(st.test_length, 60);
  EXPECT_EQ(st.first_series, -1);
}

// A restart keeps what the first attempt computed and writes no first-pass files.
TEST(Restart, SecondAttemptKeepsTheFirstAttemptsState) {
  sftest_fixture::TempDir dir("restart");
  std::vector<SeriesData> series = {growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1902, 28, 1.2f, 1)};
  // With these starts and lengths, depth is 1 in 1900–1901, 2 in 1902–1903, 5 in 1904–1914 and 8
  // in 1915–1929, so nss1 = 2 and the first depth of at least 6 comes 15 years in.
  for (int k = 0; k < 3; ++k) series.push_back(growth_series("C" + std::to_string(k), 1904, 26, 1.0f + 0.1f * k, 2.0f + k));
  for (int k = 0; k < 3; ++k) series.push_back(growth_series("D" + std::to_string(k), 1915, 15, 0.9f + 0.1f * k, 4.0f + k));

  bw::RunOptions opt = sftest_fixture::test_options(6, 0);
  bw::EngineState st;
  auto first = sftest_fixture::run_engine(sftest_fixture::make_set(series), opt, st);
  ASSERT_FALSE(first.ended);
  // The console prints nss2 = 15 before the fallback. 30 − 15 = 15 tested years is under 20, so
  // nss2 becomes nss1 = 2.
  EXPECT_NE(first.console.find("nss1,nss2 skip first number of years:   2   15"), std::string::npos);
  const int nss2 = st.nss2, length = st.test_length;
  ASSERT_EQ(nss2, 2);  // after the fallback
  const std::vector<float> reference = st.first_pass_reference;
  const std::vector<float> index_sd = st.series_index_sd;
  // The first-pass files are removed so the checks after the second call can tell whether it wrote
  // them again.
  for (const char* f : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt"}) fs::remove(f);

  // The second call is set up as run_to_the_end would set up a first restart: retry 1, a constant
  // of 0.1 in both the options and the data, and curve option 6.
  opt.retry_count = 1;
  opt.added_constant = 0.1f;
  opt.curve_option = 6;
  auto second = sftest_fixture::run_engine(sftest_fixture::make_set(series, 0.1f), opt, st);
  ASSERT_FALSE(second.ended);
  // The restart prints no nss line. The skip counts, test length, reference and index spreads
  // carry over from the first call's state.
  EXPECT_EQ(second.console.find("nss1,nss2"), std::string::npos);
  for (const char* f : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt"})
    EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_EQ(st.nss2, nss2);
  EXPECT_EQ(st.test_length, length);
  EXPECT_EQ(st.first_pass_reference, reference);
  EXPECT_EQ(st.series_index_sd, index_sd);
  // retry_at_end records that the run finished on the first restart.
  EXPECT_EQ(st.retry_at_end, 1);

  // The signal-free curves file holds the curves without the constant: with
  // the horizontal line, each series' mean of its own measurements (the
  // first series A is rescaled over its later rings only).
  const auto curves = read_series_file("site_SSF_RAW_Curves.txt");
  // Series A is skipped. It starts in the first year with nss1 = 2, so its level is set from ring
  // 2 on, and its line need not equal its overall mean. For every other series, the horizontal
  // line equals the mean of its measurements once the 0.1 is removed.
  for (size_t i = 1; i < series.size(); ++i) {
    double sum = 0;
    for (float v : series[i].values) sum += v;
    const long expected = thousandths(sum / static_cast<double>(series[i].values.size()));
    const auto& got = curves.at(series[i].id);
    ASSERT_EQ(got.size(), series[i].values.size());
    // The tolerance of one thousandth allows for float rounding and the three-decimal files.
    for (long v : got) EXPECT_NEAR(v, expected, 1) << series[i].id;
  }
}

// With a constant in the data, the first-pass data and curve files show the
// values without it; the index file shows the indices as computed.
TEST(Restart, FilesWithoutTheAddedConstant) {
  sftest_fixture::TempDir dir("constant");
  const std::vector<SeriesData> series = {growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1900, 30, 1.0f, 1)};
  bw::RunOptions opt = sftest_fixture::test_options(6, 0);
  opt.added_constant = 0.3f;
  bw::EngineState st;
  // One call runs with a constant of 0.3 in both the options and the data.
  ASSERT_FALSE(sftest_fixture::run_engine(sftest_fixture::make_set(series, 0.3f), opt, st).ended);
  const auto data = read_series_file("site_STD_RAW_Data.txt");
  const auto curves = read_series_file("site_STD_RAW_Curves.txt");
  const auto indices = read_series_file("site_STD_RAW_Ratios.txt");
  for (const auto& s : series) {
    double sum = 0;
    for (float v : s.values) sum += v;
    const double mean = sum / static_cast<double>(s.values.size());
    for (size_t k = 0; k < s.values.size(); ++k) {
      EXPECT_NEAR(data.at(s.id)[k], thousandths(s.values[k]), 1);
      EXPECT_NEAR(curves.at(s.id)[k], thousandths(mean), 1);
      // The index file keeps the constant: a series of mean m gives (v + 0.3)/(m + 0.3), not v/m.
      // The data and curve files show the values with 0.3 taken off.
      EXPECT_NEAR(indices.at(s.id)[k], thousandths((s.values[k] + 0.3) / (mean + 0.3)), 1);
    }
  }
  // The title line comes first, padded to 100 characters.
  const std::string text = sftest_fixture::read_file("site_STD_RAW_Data.txt");
  // 13 title characters plus 87 spaces make the 100-character line, followed by its newline.
  EXPECT_EQ(text.substr(0, 101), std::string("Fixture title") + std::string(87, ' ') + "\n");
}

// A file that cannot be written ends the run abnormally, naming the file.
TEST(EngineFiles, FullDiskEndsTheRun) {
  // Any write to /dev/full fails with a no-space error, so the test needs that device.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (const char* name : {"site_STD_RAW_Curves.txt", "site_SSF_RAW_Data.txt", "site_SSF_RAW_Ratios.txt"}) {
    SCOPED_TRACE(name);
    sftest_fixture::TempDir dir("full");
    // Linking one output name to /dev/full makes the write of that file, and no other, fail.
    fs::create_symlink("/dev/full", name);
    auto set = sftest_fixture::make_set({growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1900, 30, 1.0f, 1)});
    bw::RunOptions opt = sftest_fixture::test_options(3, 0);
    bw::EngineState st;
    auto r = sftest_fixture::run_engine(set, opt, st);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.end_kind, bw::EndKind::abnormal);
    EXPECT_NE(r.console.find(name), std::string::npos) << r.console;
    // The run stops before the final iteration message is printed.
    EXPECT_EQ(r.console.find("Final iteration"), std::string::npos);
  }
}

// A data set with a year that no series covers ends the call before anything runs.
TEST(EngineEntry, UncoveredYearEndsAbnormally) {
  sftest_fixture::TempDir dir("uncovered");
  // A covers 1900–1909 and B covers 1911–1920, so only 1910 is uncovered. That single year is
  // printed alone on its line.
  auto set = sftest_fixture::make_set({growth_series("A", 1900, 10, 1.5f, 0), growth_series("B", 1911, 10, 1.0f, 1)});
  bw::RunOptions opt = sftest_fixture::test_options(3, 0);
  bw::EngineState st;
  auto r = sftest_fixture::run_engine(set, opt, st);
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.end_kind, bw::EndKind::abnormal);
  EXPECT_NE(r.console.find("      1910\n"), std::string::npos) << r.console;
  // No first-pass file exists because the coverage check ends the call first.
  EXPECT_FALSE(fs::exists("site_STD_RAW_Data.txt"));
}

// rcs_reselect is cleared when a call starts.
TEST(EngineEntry, ReselectFlagIsCleared) {
  sftest_fixture::TempDir dir("reselect");
  auto set = sftest_fixture::make_set({growth_series("A", 1900, 30, 1.5f, 0), growth_series("B", 1900, 30, 1.0f, 1)});
  bw::RunOptions opt = sftest_fixture::test_options(3, 0);
  opt.rcs_reselect = 1;
  bw::EngineState st;
  ASSERT_FALSE(sftest_fixture::run_engine(set, opt, st).ended);
  // opt comes back from the call with rcs_reselect set to 0.
  EXPECT_EQ(opt.rcs_reselect, 0);
}

}  // namespace

namespace {

// A threshold no chronology reaches: the trace flattens into rounding noise
// and eventually rises again after iteration 7.
std::vector<SeriesData> noisy_trace_set() {
  // Six 60-year series start three years apart, spanning 1900–1974. Depth climbs from 1 to 6 by
  // 1915 and falls back after 1959.
  std::vector<SeriesData> s;
  for (int k = 0; k < 6; ++k)
    s.push_back(growth_series("S" + std::to_string(k), 1900 + 3 * k, 60, 1.0f + 0.2f * k, 0.7f * k));
  return s;
}

int warning_iteration(const std::string& text) {
  const std::string w = " WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING, ITER:";
  const size_t at = text.find(w);
  // Returns −1 when there is no warning. Otherwise it reads the three-character field at offset 66
  // from the start of the warning, as rising_trace_line lays it out.
  if (at == std::string::npos) return -1;
  return std::stoi(text.substr(at + 66, 3));
}

TEST(Restart, RisingTraceRequestsARestart) {
  sftest_fixture::TempDir dir("rising");
  bw::RunOptions opt = sftest_fixture::test_options(8, 0);
  // A threshold of 1e-30 is never met, so the loop ends only at the iteration limit or on a rising
  // trace.
  opt.convergence = 1e-30f;
  bw::EngineState st;
  auto r = sftest_fixture::run_engine(sftest_fixture::make_set(noisy_trace_set()), opt, st);
  ASSERT_FALSE(r.ended);
  // The engine asks for a restart by raising retry_count to 1, and the call returns without ending
  // the program.
  EXPECT_EQ(opt.retry_count, 1);
  const int t = warning_iteration(r.console);
  ASSERT_GE(t, 7);
  EXPECT_EQ(warning_iteration(r.log), t);
  // The iteration whose criterion rose is not kept: the state holds t − 1 iterations, while the
  // statistics of iteration t stay stored.
  EXPECT_EQ(st.iteration_count, t - 1);
  // The criterion of option 8 (WT MD ABSD) rose in iteration t.
  EXPECT_GT(st.statistics[static_cast<size_t>(t)][bw::wt_median], st.statistics[static_cast<size_t>(t - 1)][bw::wt_median]);
  // The call ends at once: no final message, but the signal-free files of
  // the last iteration are there.
  EXPECT_EQ(r.console.find("Final iteration"), std::string::npos);
  for (const char* f : {"site_SSF_RAW_Data.txt", "site_SSF_RAW_Curves.txt", "site_SSF_RAW_Ratios.txt"})
    EXPECT_TRUE(fs::exists(f)) << f;
}

TEST(Restart, RestartsRunOutAfterTheTenth) {
  // Both a Return and the end of input at the pause must let the call go on to its final
  // iteration.
  for (const std::string& input : {std::string("\n\n\n"), std::string()}) {
    SCOPED_TRACE(input.empty() ? "end of input at the pause" : "Return at the pause");
    sftest_fixture::TempDir dir("exhausted");
    bw::RunOptions opt = sftest_fixture::test_options(8, 0);
    opt.convergence = 1e-30f;
    // Starting at retry 10 makes the next rise the eleventh request, which the decision rule
    // refuses.
    opt.retry_count = 10;
    opt.added_constant = 1.0f;
    bw::EngineState st;
    auto r = sftest_fixture::run_engine(sftest_fixture::make_set(noisy_trace_set(), 1.0f), opt, st, "site.rwl", input);
    ASSERT_FALSE(r.ended) << r.console;
    EXPECT_EQ(opt.retry_count, 11);
    EXPECT_EQ(st.retry_at_end, 11);
    const int t = warning_iteration(r.console);
    ASSERT_GE(t, 7);
    // The final iteration is the one whose trace rose.
    EXPECT_EQ(st.iteration_count, t);
    EXPECT_NE(r.console.find("\n OKAY, ADDING A CONSTANT TO THE DATA USUALLY RESULTS IN CONVERGENCE\n"
                             " EVENTUALLY WHEN USING FLEXIBLE DATA-ADAPTIVE CURVE FITS LIKE THE\n"
                             " SPLINE OR FRIEDMAN SMOOTHER. BUT NOT THIS TIME. EVEN SO, THE FINAL\n"
                             " CONVERGENCE TRACE MAY BE CLOSE ENOUGH TO FLAT TO BE ACCEPTABLE.\n\n"
                             " Hit return to continue ..."),
              std::string::npos);
    // A threshold of 1e-30 prints as 0.0000, and the iteration number uses width 2.
    EXPECT_NE(r.console.find(" Final iteration with convergence (<0.0000 change): " + bw::iteration_number(t, 2) + "\n"),
              std::string::npos)
        << r.console;
    // The final chronology comes from the indices of iteration t.
    EXPECT_TRUE(sftest_fixture::all_finite(st.ssf_chronology.mean));
    // The signal-free chronology carries the same sample depth as the engine state.
    EXPECT_EQ(st.ssf_chronology.sample_depth, st.sample_depth);
  }
}

}  // namespace
