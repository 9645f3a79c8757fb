// Whole engine calls on the regional-curve path: another curve asked for in
// the review, a real data set with pith offsets, the switch refits of many
// series, and a regional curve that turns negative at old ages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "driver/batch.h"
#include "driver/engine_loop.h"
#include "driver/options_dialogue.h"
#include "engine/engine.h"
#include "input/tucson.h"
#include "plots/recording_layer.h"
#include "signal_free_fixture.h"

namespace {

namespace fs = std::filesystem;
using sftest_fixture::growth_series;
using sftest_fixture::SeriesData;

const std::string data_dir = std::string(BRACKWELL_SOURCE_DIR) + "/tests/data/";

// Options of an RCS run with the given regional-curve code.
bw::RunOptions rcs_options(int code, float threshold) {
  bw::RunOptions o = sftest_fixture::test_options(code, 0);
  o.rcs_selected = 1;
  o.spline_stiffness = 20;
  o.convergence = threshold;
  return o;
}

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream f(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// Passes in the header of _RCScurves.txt: " Bio Year " and one 16-column
// field per pass (the last without its separating blank).
int header_passes(const std::string& header) {
  return static_cast<int>((header.size() + 1 - 10) / 16);
}

bool finite_outputs(const bw::EngineState& st) {
  using sftest_fixture::all_finite;
  bool ok = all_finite(st.std_chronology.mean) && all_finite(st.std_chronology.spread) &&
            all_finite(st.ssf_chronology.mean) && all_finite(st.ssf_chronology.spread) &&
            all_finite(st.stabilized[0]) && all_finite(st.stabilized[1]);
  for (int t = 0; t <= st.iteration_count; ++t)
    for (int y = 0; y < st.set_span; ++y) ok = ok && std::isfinite(st.iteration_chronologies.at(y, t));
  for (int i = 0; i < st.series_count; ++i)
    for (int y = 0; y < st.set_span; ++y) ok = ok && std::isfinite(st.final_index_matrix.at(y, i));
  return ok;
}

// Runs the engine as the driver does (restarts with the constant added)
// until it finishes. Every attempt answers the review with blanks.
sftest_fixture::EngineRun run_to_the_end(const bw::RingSeriesSet& plain, bw::RunOptions& opt,
                                         bw::EngineState& st, const std::vector<int>& pith,
                                         const std::string& answers = std::string(200, '\n')) {
  const int chosen = opt.curve_option;
  for (;;) {
    opt.added_constant = static_cast<float>(opt.retry_count) * 0.1f;
    bw::RingSeriesSet set = plain;
    for (auto& run : set.values)
      for (float& v : run) v += opt.added_constant;
    opt.curve_option = chosen;
    auto r = sftest_fixture::run_engine(set, opt, st, "site.rwl", answers, pith);
    if (r.ended || opt.retry_count < 1 || opt.retry_count > 10) return r;
  }
}

TEST(RcsEngine, AnotherCurveEndsTheCallWithTitleOnlyFiles) {
  sftest_fixture::TempDir dir("rcs_reselect");
  const auto set = sftest_fixture::make_set({growth_series("A", 1900, 40, 1.5f, 0), growth_series("B", 1905, 40, 1.1f, 1),
                                             growth_series("C", 1910, 40, 0.9f, 2)});
  bw::RunOptions opt = rcs_options(-2, 0.0001f);
  bw::EngineState st;
  auto r = sftest_fixture::run_engine(set, opt, st, "site.rwl", "x\n");
  ASSERT_FALSE(r.ended) << r.console;
  EXPECT_EQ(opt.rcs_reselect, 1);
  const std::string title = std::string("Fixture title") + std::string(87, ' ') + "\n";
  for (const char* f : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt"}) {
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(sftest_fixture::read_file(f), title) << f;
  }
  // Nothing after the review ran.
  EXPECT_EQ(r.console.find("nss1,nss2"), std::string::npos);
  EXPECT_FALSE(fs::exists("site_SSF_RAW_Data.txt"));
  EXPECT_FALSE(fs::exists("site_RCScurves.txt"));
  EXPECT_EQ(r.log, "");
}

TEST(RcsEngine, GpWithPithOffsets) {
  sftest_fixture::TempDir dir("rcs_gp");
  bw::RingSeriesSet set;
  {
    std::ifstream file(data_dir + "gp.rwl");
    std::istringstream in;
    std::ostringstream out;
    bw::Console con(in, out);
    ASSERT_EQ(bw::load_tucson(con, file, "mr", set), 0);
  }
  std::vector<int> pith;
  {
    std::ifstream file(data_dir + "gp_pith_offsets.txt");
    for (std::string line; std::getline(file, line);) pith.push_back(std::stoi(line.substr(0, 4)));
  }
  ASSERT_EQ(static_cast<int>(pith.size()), set.series_count);
  int nrc = 0, minpith = pith[0];
  for (int i = 0; i < set.series_count; ++i) {
    nrc = std::max(nrc, pith[static_cast<size_t>(i)] + set.year_count[static_cast<size_t>(i)]);
    minpith = std::min(minpith, pith[static_cast<size_t>(i)]);
  }

  bw::RunOptions opt = rcs_options(-2, 0.0001f);
  opt.mean_method = 2;
  bw::EngineState st;
  auto r = run_to_the_end(set, opt, st, pith);
  ASSERT_FALSE(r.ended) << r.console;
  EXPECT_TRUE(finite_outputs(st));
  EXPECT_GE(st.iteration_count, 1);
  EXPECT_EQ(st.rcs.nrc, nrc);
  EXPECT_EQ(st.rcs.minpith, minpith);
  // The reviewed curve and one fit per iteration (the spline does not switch).
  EXPECT_EQ(st.rcs.pass_count, 1 + st.iteration_count);
  const auto lines = file_lines("site_RCScurves.txt");
  ASSERT_EQ(static_cast<int>(lines.size()), 1 + nrc);
  EXPECT_EQ(header_passes(lines[0]), st.rcs.pass_count);
  EXPECT_EQ(lines[1].size(), 8u + 16u * static_cast<size_t>(st.rcs.pass_count));
  // Ages up to the smallest offset hold no value; the last age has a fit.
  if (minpith > 0) {
    EXPECT_EQ(lines[static_cast<size_t>(minpith)].substr(8, 16), " -999.00 -999.00");
  }
  EXPECT_NE(lines.back().substr(lines.back().size() - 8), " -999.00");
  for (const auto& l : lines) EXPECT_EQ(l.find('*'), std::string::npos);
}

// Many short series with the horizontal-line regional curve (code 6): every
// series switches from iteration 5 on, and the refit is made once per
// iteration, so the history holds one main fit per iteration plus one refit
// per iteration from the fifth. The chronology reaches a fixed point within
// a few iterations; a threshold below 0 (which no criterion reaches) lets
// the loop run to its last iteration, 100, which the final messages write
// whole.
TEST(RcsEngine, SwitchRefitsOfManySeriesToTheLastIteration) {
  sftest_fixture::TempDir dir("rcs_switch");
  std::vector<SeriesData> series;
  for (int i = 0; i < 250; ++i)
    series.push_back(growth_series("S" + std::to_string(i), 1800 + (i * 7) % 30, 25 + i % 11, 0.8f + 0.05f * (i % 7),
                                   0.37f * static_cast<float>(i)));
  const auto set = sftest_fixture::make_set(series);
  bw::RunOptions opt = rcs_options(6, -1.0f);
  bw::EngineState st;
  auto r = sftest_fixture::run_engine(set, opt, st, "site.rwl", std::string(200, '\n'));
  ASSERT_FALSE(r.ended) << r.console;
  ASSERT_EQ(st.iteration_count, 100);
  EXPECT_EQ(opt.retry_count, 0);
  EXPECT_TRUE(finite_outputs(st));
  // Reviewed curve, 100 iteration fits and 96 switch refits (iterations 5..100).
  EXPECT_EQ(st.rcs.pass_count, 1 + 100 + 96);
  EXPECT_EQ(static_cast<int>(st.rcs.history_rc.size()), 197);
  const auto lines = file_lines("site_RCScurves.txt");
  ASSERT_EQ(static_cast<int>(lines.size()), 1 + st.rcs.nrc);
  EXPECT_EQ(header_passes(lines[0]), 197);
  EXPECT_EQ(r.console.find("regional curve fits; the first"), std::string::npos);
  // Every series switched to the horizontal line, up to column 101.
  for (int i = 0; i < st.series_count; ++i)
    for (int j = 6; j <= 101; ++j) ASSERT_EQ(st.fit_option[static_cast<size_t>(i)][static_cast<size_t>(j)], 6) << i << " " << j;
  const std::string threshold = "-0.1000E+01";  // too wide for 4 decimals in 6 columns
  EXPECT_NE(r.console.find("\n\n Maximum iterations used without converging (<" + threshold + " change): 100\n\n"
                           " If you are not satisfied, try a simpler (more monotonic) curve fit like a negative\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.log.find("\n\n MAXIMUM ITERATIONS USED WITHOUT CONVERGING (<" + threshold + " CHANGE): 100\n\n"
                       " IF YOU ARE NOT SATISFIED, TRY A SIMPLER (MORE MONOTONIC) CURVE FIT LIKE A NEGATIVE\n"),
            std::string::npos);
  EXPECT_NE(r.log.find("\n Iter 100  Convergence Criteria: "), std::string::npos);
  EXPECT_EQ(r.console.find("Final iteration"), std::string::npos);
}

// A straight-line regional curve through steeply falling series turns
// negative at old ages: the review warns, each series' curve is held at the
// floor (one note per call), and every output stays finite.
TEST(RcsEngine, NegativeRegionalCurveAtOldAges) {
  sftest_fixture::TempDir dir("rcs_negative");
  std::vector<SeriesData> series;
  for (int i = 0; i < 8; ++i) {
    SeriesData s{"N" + std::to_string(i), 1900 + 2 * i, {}};
    const int n = 30 + 3 * i;
    for (int k = 0; k < n; ++k)
      s.values.push_back(std::max(0.05f, 4.0f - 0.25f * static_cast<float>(k)) *
                         (1.0f + 0.2f * std::sin(0.9f * static_cast<float>(1900 + 2 * i + k))));
    series.push_back(s);
  }
  const auto set = sftest_fixture::make_set(series);
  bw::RunOptions opt = rcs_options(4, 0.001f);
  bw::EngineState st;
  auto r = run_to_the_end(set, opt, st, {});
  ASSERT_FALSE(r.ended) << r.console;
  EXPECT_NE(r.console.find("Regional Curve goes south (negative)"), std::string::npos);
  EXPECT_TRUE(finite_outputs(st));
  const std::string note = " NOTE: regional curve values below 0.02 were raised to 0.02 in the series' curves\n";
  size_t notes = 0;
  for (size_t p = r.console.find(note); p != std::string::npos; p = r.console.find(note, p + 1)) ++notes;
  EXPECT_EQ(notes, 1u) << r.console;
  EXPECT_NE(r.log.find(" NOTE: REGIONAL CURVE VALUES BELOW 0.02 WERE RAISED TO 0.02 IN THE SERIES' CURVES\n"),
            std::string::npos);
  // The kept curves are the floored curves less the added constant.
  for (int i = 0; i < st.series_count; ++i)
    for (int k = 0; k < st.longest; ++k) {
      const float c = st.curve_matrix.at(k, i);
      if (c != -999.0f) {
        EXPECT_GE(c + opt.added_constant, bw::curve_floor - 1e-6f);
      }
    }
  for (const char* f : {"site_STD_RAW_Ratios.txt", "site_SSF_RAW_Ratios.txt", "site_RCScurves.txt"})
    EXPECT_EQ(sftest_fixture::read_file(f).find('*'), std::string::npos) << f;
}

// Top titles of the recorded pages (and the texts written beside the
// plots, where the line plots put their titles), in drawing order.
std::vector<std::string> titles(const bw::RecordingLayer& layer) {
  std::vector<std::string> t;
  for (const auto& r : layer.records) {
    if (r.op == "lab" && !r.text[2].empty()) t.push_back(r.text[2]);
    if (r.op == "mtex") t.push_back(r.text[1]);
  }
  return t;
}

size_t count_title(const std::vector<std::string>& t, const std::string& what) {
  return static_cast<size_t>(std::count(t.begin(), t.end(), what));
}

std::vector<SeriesData> small_rcs_set() {
  return {growth_series("A", 1900, 40, 1.5f, 0), growth_series("B", 1905, 40, 1.1f, 1),
          growth_series("C", 1910, 40, 0.9f, 2), growth_series("D", 1903, 35, 1.2f, 3)};
}

// A restart attempt on the regional-curve path asks the review questions
// again and draws the review plot and the first-pass index plot, but none of
// the other first-pass plots.
TEST(RcsEngine, RestartAttemptReviewsAgain) {
  sftest_fixture::TempDir dir("rcs_restart");
  const auto series = small_rcs_set();
  bw::RunOptions opt = rcs_options(-2, 0.0001f);
  bw::EngineState st;
  auto first = sftest_fixture::run_engine(sftest_fixture::make_set(series), opt, st);
  ASSERT_FALSE(first.ended);
  opt.retry_count = 1;
  opt.added_constant = 0.1f;
  opt.curve_option = -2;
  const auto set = sftest_fixture::make_set(series, 0.1f);
  std::istringstream in(std::string(200, '\n'));
  std::ostringstream out, log;
  bw::Console con(in, out);
  bw::RecordingLayer plots(con, bw::PlotMode::files);
  const std::vector<int> pith = {0, 4, 2, 7};
  const bw::EngineInput input{set, "site.rwl", pith, 1};
  bw::run_signal_free(con, log, input, opt, st, plots);
  const std::string console = out.str();
  for (const char* q : {"Different RCS detrending?", "Truncate Regional Curve?", "Plot lots of tree rings?"})
    EXPECT_NE(console.find(q), std::string::npos) << q;
  const auto t = titles(plots);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], "Initial RC and MVF fit");
  EXPECT_EQ(t[1], "First Detrending");
  EXPECT_EQ(t[2], "Average Indices");
  EXPECT_EQ(count_title(t, "Mean Segment Length And Mean Tree Age"), 0u);
  EXPECT_EQ(count_title(t, "Original Non-Variance Stabilized Standard Indices"), 0u);
  EXPECT_EQ(st.rcs.minpith, 0);
  EXPECT_EQ(st.rcs.nrc, 44);  // series B: offset 4 and 40 rings
}

// The driver's path back to the regional-curve menu with the real engine:
// "x" to the review ends the first call, the menu's answer (code 6) starts
// a fresh call, which runs to the end; the segment-length plot is drawn by
// the first call only.
TEST(RcsEngine, AnotherCurveThroughTheDriverLoop) {
  sftest_fixture::TempDir dir("rcs_driver_reselect");
  std::istringstream in("x\n6\n" + std::string(200, '\n'));
  std::ostringstream out;
  bw::Console con(in, out);
  bw::DriverState st;
  st.set = sftest_fixture::make_set(small_rcs_set());
  st.backup = st.set.values;
  auto layer = std::make_unique<bw::RecordingLayer>(con, bw::PlotMode::files);
  const bw::RecordingLayer& plots = *layer;
  st.plots = std::move(layer);
  st.run_log.open("site_log.txt");
  st.options = rcs_options(-2, 0.0001f);
  st.options.saved_curve_option = -2;
  const bw::CurveFitData data{1, 40, "site.rwl", st.set, st.pith};
  int calls = 0;
  std::vector<int> options_at_entry;
  auto engine = [&](bw::Console& c, std::ostream& l, const bw::EngineInput& i, bw::RunOptions& o, bw::EngineState& e,
                    bw::PlotLayer& p) {
    ++calls;
    options_at_entry.push_back(o.curve_option);
    bw::run_signal_free(c, l, i, o, e, p);
  };
  bw::engine_loop(con, st, "site.rwl", data, engine);
  st.run_log.close();
  const std::string console = out.str();
  ASSERT_EQ(calls, 2) << console;
  EXPECT_EQ(options_at_entry, (std::vector<int>{-2, 6}));
  EXPECT_EQ(st.options.rcs_reselect, 0);
  EXPECT_EQ(st.options.rcs_selected, 1);
  EXPECT_NE(console.find("Select RCS curve fit options:"), std::string::npos) << console;
  EXPECT_NE(console.find(" Final iteration with convergence"), std::string::npos);
  const auto t = titles(plots);
  EXPECT_EQ(count_title(t, "Mean Segment Length And Mean Tree Age"), 1u);
  EXPECT_EQ(count_title(t, "Initial RC and MVF fit"), 2u);
  // The second call wrote the first-pass files in full.
  EXPECT_GT(file_lines("site_STD_RAW_Curves.txt").size(), 4u);
  EXPECT_TRUE(fs::exists("site_RCScurves.txt"));
}

// With "Plot lots of tree rings?" answered T, every series is drawn in every
// iteration against the regional curve; the biological-age axis ends at the
// oldest age nrc, also when the smallest pith offset is large.
TEST(RcsEngine, SeriesPlotsEndAtTheOldestAge) {
  sftest_fixture::TempDir dir("rcs_plot_lots");
  const auto set = sftest_fixture::make_set(small_rcs_set());
  bw::RunOptions opt = rcs_options(-2, 0.0001f);
  bw::EngineState st;
  std::istringstream in("\n\nT\n" + std::string(200, '\n'));
  std::ostringstream out, log;
  bw::Console con(in, out);
  bw::RecordingLayer plots(con, bw::PlotMode::files);
  const std::vector<int> pith = {100, 104, 102, 107};
  const bw::EngineInput input{set, "site.rwl", pith, 1};
  bw::run_signal_free(con, log, input, opt, st, plots);
  ASSERT_EQ(st.rcs.minpith, 100);
  ASSERT_EQ(st.rcs.nrc, 144);
  ASSERT_EQ(st.rcs.plot_lots, 1);
  // The top sub-page of every per-series page: x from 0 to nrc.
  const auto& r = plots.records;
  int series_pages = 0;
  for (size_t k = 0; k < r.size(); ++k) {
    if (r[k].op != "lab" || r[k].text[2].rfind("Iteration # ", 0) != 0) continue;
    ++series_pages;
    ASSERT_GT(k, 0u);
    ASSERT_EQ(r[k - 1].op, "env");
    EXPECT_EQ(r[k - 1].num[0], 0.0);
    EXPECT_EQ(r[k - 1].num[1], 144.0);
  }
  EXPECT_EQ(series_pages, 4 * st.iteration_count);
}

}  // namespace
