/*
 * Tests the engine's chronology stages: the first-pass stages, the signal-free stages, the final
 * RCS detrending and the final rescaling. Each test builds an engine state by hand, scripts the
 * console answers, runs a stage and checks the console text, the run log, the RBAR files written,
 * the plot records and the stabilized columns. Stage holds the streams, console, options, state
 * and plot layer, and call() bundles them into the EngineCall each stage takes. fill() sets the
 * state fields the first-pass stages read. Helpers such as centred_on_one and spline_stabilized
 * recompute the expected columns, and expect_close compares them year by year.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "engine/chronology_stages.h"
#include "plots/recording_layer.h"
#include "engine/engine.h"
#include "fit/smoothing_spline.h"
#include "plots/plots.h"
#include "stats/stabilization.h"
#include "support/in_fresh_dir.h"

namespace {

namespace fs = std::filesystem;
using Vec = std::vector<float>;
using std::size_t;

// ---- a hand-built engine state ----

struct Stage {
  // Declared before input so that it is constructed before being passed to input's initializer.
  bw::RingSeriesSet set;
  // The RBAR tests expect output files named from this path's stem, e.g. site_Std_RBAR.txt.
  bw::EngineInput input{set, "data/site.v2.rwl", {}, 0};
  bw::RunOptions opt;
  bw::EngineState st;
  std::istringstream in;
  std::ostringstream out, log;
  // Reads the scripted answers from in and writes prompts to out; both are declared above, so they
  // exist before the console is built.
  bw::Console con{in, out};
  // Plots are off by default; the plot test swaps in a RecordingLayer through this pointer.
  std::unique_ptr<bw::PlotLayer> plots = bw::make_plot_layer(con, bw::PlotMode::off);

  Stage() {
    // The first RBAR test expects this window of 25 on the console, with an overlap of 24.
    opt.rbar_window = 25;
    opt.curve_option = 8;
  }
  // Builds a new EngineCall from the Stage members; the tests set the options and state before
  // calling it.
  bw::EngineCall call() { return bw::EngineCall{con, log, input, opt, st, *plots}; }
  void answers(const std::string& text) {
    // Replaces the whole answer script; clear() resets the eof and fail flags left by earlier
    // reads, so the new text can be read.
    in.str(text);
    in.clear();
  }
  std::string console() const { return out.str(); }
};

// Deterministic noise in [-1, 1].
float noise(unsigned& s) {
  // Linear congruential step; the value depends only on the seed, so each run gives the same data.
  s = s * 1103515245u + 12345u;
  // Sixteen bits give 0..65535; dividing by 32767.5 gives 0..2, and subtracting 1 gives [-1, 1].
  // For example, 0 maps to -1 and 65535 maps to 1.
  return static_cast<float>((s >> 8) & 0xffff) / 32767.5f - 1.0f;
}

// Common signal plus noise of each series: every pair correlates positively.
float signal_value(int series, int year) {
  // The seed mixes series and year, so each (series, year) cell gets its own reproducible noise;
  // the first draw is discarded.
  unsigned s = 977u * static_cast<unsigned>(series + 1) + 131u * static_cast<unsigned>(year);
  noise(s);
  // The sine term is shared by all series and the 0.15 noise term differs per series, so the
  // values stay near 1.
  return 1.0f + 0.25f * std::sin(year * 0.68f) + 0.15f * noise(s);
}

// Year-aligned indices of series over calendar years [first, last], the
// sample depth, the centred first-pass chronology and the nss counts, as the
// engine sets them before the first-pass stages.
void fill(bw::EngineState& st, int set_first, int span, const std::vector<std::pair<int, int>>& spans,
          const std::function<float(int, int)>& value = signal_value) {
  // Years outside a series keep -999 in the index matrix, and they add nothing to depth or sum.
  const int count = static_cast<int>(spans.size());
  st.set_first_year = set_first;
  st.set_span = span;
  st.series_count = count;
  st.first_year.clear();
  st.last_year.clear();
  st.index_matrix.assign(span, count, -999.0f);
  std::vector<int> depth(static_cast<size_t>(span), 0);
  Vec sum(static_cast<size_t>(span), 0.0f);
  for (int i = 0; i < count; ++i) {
    st.first_year.push_back(spans[static_cast<size_t>(i)].first);
    st.last_year.push_back(spans[static_cast<size_t>(i)].second);
    for (int y = spans[static_cast<size_t>(i)].first; y <= spans[static_cast<size_t>(i)].second; ++y) {
      const float v = value(i, y);
      // Calendar year y is stored in row y - set_first.
      st.index_matrix.at(y - set_first, i) = v;
      depth[static_cast<size_t>(y - set_first)] += 1;
      sum[static_cast<size_t>(y - set_first)] += v;
    }
  }
  st.sample_depth = depth;
  st.rbar_table.sample_depth.assign(depth.begin(), depth.end());
  Vec mean(static_cast<size_t>(span));
  // Each year's mean is its sum over the series present that year, divided by the depth.
  for (size_t y = 0; y < mean.size(); ++y) mean[y] = sum[y] / static_cast<float>(depth[y]);
  st.std_chronology.mean = mean;
  st.std_chronology.spread.assign(mean.size(), 0.1f);
  st.std_chronology.sample_depth = depth;
  float m = 0.0f;
  for (float v : mean) m += v;
  m /= static_cast<float>(span);
  Vec centred = mean;
  // Subtracts the overall mean and adds 1, so the chronology is centred on 1; any value that would
  // fall below 0 is set to 0.
  for (float& v : centred) v = std::max(0.0f, v - m + 1.0f);
  st.rbar_chronology.chronology = centred;
  st.ssf_chronology.mean = mean;
  // nss1 counts the leading years covered by one series only, and nss2 the leading years with
  // fewer than six. If one series starts 1901 and seven start 1904, depth is 1 for three years and
  // 8 after, so nss1 = nss2 = 3.
  st.nss1 = 0;
  while (st.nss1 < span && depth[static_cast<size_t>(st.nss1)] == 1) ++st.nss1;
  st.nss2 = 0;
  while (st.nss2 < span && depth[static_cast<size_t>(st.nss2)] < 6) ++st.nss2;
}

// Eight series over 1901-1980.
void standard_fixture(bw::EngineState& st) {
  // All eight series cover every year, so depth is 8 throughout and nss1 = nss2 = 0.
  fill(st, 1901, 80, std::vector<std::pair<int, int>>(8, {1901, 1980}));
}

// x - (mean over years first..) + 1, negatives 0.
Vec centred_on_one(Vec x, int first) {
  // The mean is taken only from index first onward, but every element is shifted. Example: {2, 1,
  // 3} with first 1 gives m 2 and the result {1, 0, 2}.
  float s = 0.0f;
  for (size_t y = static_cast<size_t>(first); y < x.size(); ++y) s += x[y];
  const float m = s / static_cast<float>(x.size() - static_cast<size_t>(first));
  for (float& v : x) v = std::max(0.0f, v - m + 1.0f);
  return x;
}

// The same average as centred_on_one, returned without shifting.
float mean_over(const Vec& x, int first) {
  float s = 0.0f;
  for (size_t y = static_cast<size_t>(first); y < x.size(); ++y) s += x[y];
  return s / static_cast<float>(x.size() - static_cast<size_t>(first));
}

// The spline stabilization of a column with option v, centred on 1.
Vec spline_stabilized(const Vec& column, const std::vector<int>& depth, int v, int first) {
  // The console reads nothing and writes to a discarded stream, so the expected value is computed
  // without touching the test's console.
  std::istringstream none;
  std::ostringstream sink;
  bw::Console con(none, sink);
  Vec z = column, curve(column.size()), result(column.size());
  const int n = static_cast<int>(column.size());
  int cutoff = v;
  // Option 1 is the age-dependent choice in the menu and uses stabit; every other option is passed
  // to stabit1 as its cutoff.
  if (v == 1)
    bw::stabit(z, curve, result, depth, n, con);
  else
    bw::stabit1(z, curve, result, depth, n, cutoff, con);
  return centred_on_one(result, first);
}

void expect_close(const Vec& got, const Vec& want) {
  // The ASSERTs stop the comparison at the first size or non-finite mismatch; other years are
  // checked within 2e-5.
  ASSERT_EQ(got.size(), want.size());
  for (size_t y = 0; y < got.size(); ++y) {
    ASSERT_TRUE(std::isfinite(got[y])) << "year " << y;
    EXPECT_NEAR(got[y], want[y], 2e-5f) << "year " << y;
  }
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching again from p + 1 counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string read_file(const std::string& name) {
  // A missing file yields an empty string, which then fails the header checks.
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs inside a fresh directory (the RBAR files are written there).
class InTempDir : public testutil::InFreshDir {};

// The prompts must match the engine's text exactly, spaces included, because they are counted
// verbatim.
const std::string happy_prompt = " Happy with this spline stabilization? <Y>/N     ==> ";
const std::string menu_text =
    "\n Additional spline variance stabilization?\n"
    " No additional spline stabilization   <0>\n"
    " Age-dependent spline stabilization    1\n"
    " Smoothing spline (percent N cutoff)  <-9\n"
    " Smoothing spline (fixed Yrs cutoff)  >+9        ==> ";
const std::string applied = "\n DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED\n";

// The tests pass the new option right-aligned in five characters, e.g. "   10", "    0" or "
// -50".
std::string changed_block(const std::string& field) {
  const std::string stars(55, '*');
  return "\n " + stars + "\n\n DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO: " + field + "\n\n " + stars + "\n";
}

// ---- running RBAR runs ----

using RbarRuns = InTempDir;

// Checks, for each kind of run, the name of the single RBAR file, its size, and whether the
// console announces the run.
TEST_F(RbarRuns, FileNamesConsoleLinesAndQuietRestart) {
  struct Case {
    const char* name;
    bool signal_free;
    int curve_option;
    int retry;
    const char* file;
    // nullptr marks a restart: the file is still written, but no console line is expected.
    const char* perform;  // nullptr: no console lines at all
  };
  const Case cases[] = {
      {"first pass", false, 8, 0, "site_Std_RBAR.txt", "Perform standard indices running rbar calculations"},
      {"first pass of raw data", false, 0, 0, "site_Raw_RBAR.txt", "Perform raw data indices running rbar calculations"},
      {"first pass of a restart", false, 8, 3, "site_Std_RBAR.txt", nullptr},
      {"signal free", true, 6, 0, "site_Ssf_RBAR.txt", "Perform signal free indices running rbar calculations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the files of the previous case, so the count below sees only this case's file.
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    Stage s;
    standard_fixture(s.st);
    s.opt.curve_option = c.curve_option;
    s.opt.retry_count = c.retry;
    s.opt.stabilization = 0;
    bw::EngineCall call = s.call();
    if (c.signal_free)
      bw::signal_free_stages(call);
    else
      bw::first_pass_stages(call);
    int files = 0;
    for (const auto& e : fs::directory_iterator(".")) {
      ++files;
      EXPECT_EQ(e.path().filename().string(), c.file);
    }
    EXPECT_EQ(files, 1);
    const std::string text = read_file(c.file);
    // A 61-character header line of column names.
    EXPECT_EQ(text.substr(0, 61), " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2\n");
    // The standard fixture spans 80 years, so there are 81 lines: the header plus one per year.
    EXPECT_EQ(occurrences(text, "\n"), 81);  // header and 80 years
    const std::string con = s.console();
    if (c.perform) {
      // The console starts with a newline and a space before the announcement; the + 2 covers
      // those two characters.
      EXPECT_EQ(con.substr(0, std::string(c.perform).size() + 2), std::string("\n ") + c.perform);
      EXPECT_NE(con.find(" Running RBAR window length:           25\n"), std::string::npos);
      EXPECT_NE(con.find(" Running RBAR window overlap:          24\n"), std::string::npos);
    } else {
      EXPECT_EQ(con.find("Perform"), std::string::npos);
      EXPECT_EQ(con.find("Running RBAR"), std::string::npos);
    }
  }
}

// Series of one shape (each a scaled and shifted copy) correlate perfectly:
// RBAR 1, EPS N / N = 1 and NEFF N / ((N - 1) + 1) = 1 in every year.
TEST_F(RbarRuns, PerfectlyCorrelatedSeriesPinAFileLine) {
  // Four series cover 1801-1860 and a fifth starts in 1811, so depth is 4 in 1805 and 5 in 1860.
  Stage s;
  std::vector<std::pair<int, int>> spans(4, {1801, 1860});
  spans.push_back({1811, 1860});
  fill(s.st, 1801, 60, spans,
       [](int i, int y) { return (1.0f + 0.1f * i) * (1.0f + 0.2f * std::sin(0.9f * y)) + 0.05f * i; });
  s.opt.stabilization = 0;
  bw::EngineCall call = s.call();
  bw::first_pass_stages(call);
  const std::string text = read_file("site_Std_RBAR.txt");
  EXPECT_NE(text.find("\n 1805      4   1.000   1.000   1.000   1.000   1.000   1.000\n"), std::string::npos);
  EXPECT_NE(text.find("\n 1860      5   1.000   1.000   1.000   1.000   1.000   1.000\n"), std::string::npos);
}

// The RBAR and EPS plots: the window in the first legend (2 columns, 3 when
// above 99), the second legend of each run, and the 0.85 line under EPS.
TEST_F(RbarRuns, PlotLegendsAndEpsLine) {
  // Runs a 25-year and a 101-year window over 160 years, so both windows fit the data.
  struct Case {
    int window;
    const char* rbar_legend;
    const char* eps_legend;
  };
  for (const Case& c : {Case{25, "Running RBAR (25 Yrs)", " Running EPS (25 Yrs)"},
                        Case{101, "Running RBAR (101 Yrs)", " Running EPS (101 Yrs)"}}) {
    SCOPED_TRACE(c.window);
    Stage s;
    std::vector<std::pair<int, int>> spans(5, {1801, 1960});
    fill(s.st, 1801, 160, spans, signal_value);
    s.opt.stabilization = 0;
    s.opt.rbar_window = c.window;
    auto recording = std::make_unique<bw::RecordingLayer>(s.con, bw::PlotMode::files);
    bw::RecordingLayer& rec = *recording;
    s.plots = std::move(recording);
    bw::EngineCall call = s.call();
    bw::first_pass_stages(call);
    std::vector<std::string> texts;
    // Collects the second text field of every "mtex" record, which the legend checks search.
    for (const bw::PlotRecord& r : rec.of("mtex")) texts.push_back(r.text.at(1));
    auto has = [&](const std::string& t) {
      for (const std::string& x : texts)
        if (x.find(t) != std::string::npos) return true;
      return false;
    };
    EXPECT_TRUE(has("Standard Indices Running Average Correlations"));
    EXPECT_TRUE(has(c.rbar_legend));
    EXPECT_TRUE(has(" Constant Sample RBAR"));
    EXPECT_TRUE(has(c.eps_legend));
    EXPECT_TRUE(has("  Constant Sample EPS"));
    // The EPS page draws a third, horizontal line at 0.85.
    bool eps_line = false;
    for (const bw::PlotRecord& r : rec.of("line"))
      if (!r.y.empty() && float(r.y.front()) == 0.85f && float(r.y.back()) == 0.85f) eps_line = true;
    EXPECT_TRUE(eps_line);
  }
}

// ---- first-pass stabilization dialogue ----

using StabilizationDialogue = InTempDir;

// Each case scripts the answers to the stabilization question and the menu, then checks the final
// option, the log, and how often each prompt appeared. For "n, then 5, then 10", the menu is shown
// twice, and the log records the change and a second applied line.
TEST_F(StabilizationDialogue, AnswersAndRunLog) {
  struct Case {
    const char* name;
    int v;
    int retry;
    std::string input;
    int v_end;
    // False when the final option is 0, or on a restart, where the case expects column 1 without
    // the spline.
    bool spline_result;  // column 1 = the spline-stabilized chronology of v_end
    int happy;           // times the question is asked
    int menus;
    std::string log;
  };
  const Case cases[] = {
      {"blank accepts", 10, 0, "\n", 10, true, 1, 0, applied},
      {"x is asked again", 10, 0, "x\n\n", 10, true, 2, 0, applied},
      {"n, then 5 silently refused, then 10", 1, 0, "n\n5\n10\ny\n", 10, true, 2, 2,
       applied + changed_block("   10") + applied},
      {"a blank at the menu selects no spline", 1, 0, "N\n\n", 0, false, 1, 1, applied + changed_block("    0")},
      {"unreadable and -5 asked again, then percent", 20, 0, "n\nabc\n-5\n-50\nY\n", -50, true, 2, 3,
       applied + changed_block("  -50") + applied},
      {"a restart attempt asks nothing", 1, 2, "", 1, false, 0, 0, applied},
      {"no spline asks nothing", 0, 0, "", 0, false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    standard_fixture(s.st);
    s.opt.stabilization = c.v;
    s.opt.retry_count = c.retry;
    s.answers(c.input);
    bw::EngineCall call = s.call();
    bw::first_pass_stages(call);

    EXPECT_EQ(s.opt.stabilization, c.v_end);
    EXPECT_EQ(s.log.str(), c.log);
    const std::string con = s.console();
    EXPECT_EQ(occurrences(con, "\n" + happy_prompt), c.happy);
    EXPECT_EQ(occurrences(con, menu_text), c.menus);
    // Only the case whose answer is "x" expects the correction line after the prompt.
    EXPECT_EQ(occurrences(con, "==> \n Y or <RET> for Yes or N for no, okay?\n"), c.input == "x\n\n" ? 1 : 0);
    // Checks that the stage read exactly the scripted answers, no more and no fewer.
    EXPECT_EQ(s.in.peek(), EOF) << "every answer is read";

    // The expected first column starts from the constant-sample RBAR chronology, centred on 1 over
    // all years.
    const Vec rbar_only = centred_on_one(s.st.rbar_chronology.stabilized_constant, 0);
    const Vec want = c.spline_result ? spline_stabilized(rbar_only, s.st.sample_depth, c.v_end, 0) : rbar_only;
    expect_close(s.st.stabilized[0], want);
    // After the stage, the standard chronology's mean averages 1.
    EXPECT_NEAR(mean_over(s.st.std_chronology.mean, 0), 1.0f, 1e-5f);
  }
}

// A slash at the menu, or input running out at either prompt, must throw ProgramEnding of the
// matching kind instead of returning.
TEST_F(StabilizationDialogue, SlashAndEndOfInput) {
  struct Case {
    const char* name;
    std::string input;
    bw::EndKind kind;
  };
  const Case cases[] = {
      {"/ at the menu", "n\n/\n", bw::EndKind::slash},
      {"end of input at the question", "", bw::EndKind::end_of_input},
      {"end of input at the menu", "n\n", bw::EndKind::end_of_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    standard_fixture(s.st);
    s.opt.stabilization = 1;
    s.answers(c.input);
    bw::EngineCall call = s.call();
    try {
      bw::first_pass_stages(call);
      // Reached only if the stage returns normally.
      ADD_FAILURE() << "the stage must end the program";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, c.kind);
    }
  }
}

// Three years: no RBAR window and no spline. The chronology itself is the
// RBAR-stabilized one, the spline stabilization is skipped with a line, and
// the answer still decides.
TEST_F(StabilizationDialogue, TooShortForRbarAndSpline) {
  // Both the age-dependent option and spline cutoffs are tried; with only three years, each spline
  // fails in the same way.
  for (int v : {1, 10, -50}) {
    SCOPED_TRACE(v);
    Stage s;
    fill(s.st, 2001, 3, std::vector<std::pair<int, int>>(4, {2001, 2003}));
    s.opt.stabilization = v;
    s.answers("\n");
    bw::EngineCall call = s.call();
    bw::first_pass_stages(call);
    const std::string con = s.console();
    EXPECT_NE(con.find(" Spline stabilization not possible (the spline failed): chronology kept\n"),
              std::string::npos);
    EXPECT_EQ(occurrences(con, "\n" + happy_prompt), 1);
    // With no RBAR window, the expected column is the chronology fill() stored, centred on 1.
    expect_close(s.st.stabilized[0], centred_on_one(s.st.rbar_chronology.chronology, 0));
  }
}

// ---- signal-free stage ----

using SignalFreeStage = InTempDir;

// One series leads the others by 3 years (nss1 = 3): the means and the
// centring run over the years after it.
TEST_F(SignalFreeStage, MeansLinesAndCentring) {
  Stage s;
  std::vector<std::pair<int, int>> spans(7, {1904, 1990});
  spans.insert(spans.begin(), {1901, 1990});
  // The first series starts three years before the other seven, so nss1 is 3.
  fill(s.st, 1901, 90, spans);
  ASSERT_EQ(s.st.nss1, 3);
  s.st.entry_option = 8;
  s.st.last_robsum_mean = 0.97f;
  s.opt.stabilization = 0;
  // Shifts the signal-free means by 0.05, so the expected centring has something to remove.
  for (float& v : s.st.ssf_chronology.mean) v += 0.05f;
  const Vec ssf_before = s.st.ssf_chronology.mean;
  bw::EngineCall call = s.call();
  bw::signal_free_stages(call);

  // Column 2: the constant-sample RBAR chronology, negatives 0, its mean
  // over all years moved to 0.97, negatives 0.
  Vec col = s.st.rbar_chronology.stabilized_constant;
  for (float& v : col) v = std::max(0.0f, v);
  const float m_all = mean_over(col, 0);
  for (float& v : col) v = std::max(0.0f, v - m_all + 0.97f);
  char line1[80], line2[80];
  // Means1 averages the unchanged means and column 2 over the years after nss1; Means2 does the
  // same after each is centred on 1 over those years.
  std::snprintf(line1, sizeof line1, "\n Orig/Stab Means1: %8.4f%8.4f\n", mean_over(ssf_before, 3), mean_over(col, 3));
  const Vec ssf_centred = centred_on_one(ssf_before, 3);
  const Vec col_centred = centred_on_one(col, 3);
  std::snprintf(line2, sizeof line2, " Orig/Stab Means2: %8.4f%8.4f\n", mean_over(ssf_centred, 3),
                mean_over(col_centred, 3));
  // Both lines must appear one right after the other.
  EXPECT_NE(s.console().find(std::string(line1) + line2), std::string::npos) << s.console();
  expect_close(s.st.ssf_chronology.mean, ssf_centred);
  expect_close(s.st.stabilized[1], col_centred);
  EXPECT_EQ(s.log.str(), "");
}

// The signal-free loop logs nothing and runs even when the restarts ran
// out (retry_count 11).
TEST_F(SignalFreeStage, LoopLogsNothingAndIgnoresRetryCount) {
  Stage s;
  standard_fixture(s.st);
  s.st.entry_option = 0;
  s.st.last_robsum_mean = 1.0f;
  s.opt.retry_count = 11;
  s.opt.stabilization = 10;
  // "n" declines the current stabilization, "20" picks a 20-year cutoff, and the blank line
  // accepts the result.
  s.answers("n\n20\n\n");
  bw::EngineCall call = s.call();
  bw::signal_free_stages(call);
  EXPECT_EQ(s.opt.stabilization, 20);
  EXPECT_EQ(s.log.str(), "");
  EXPECT_EQ(occurrences(s.console(), menu_text), 1);
  Vec col = s.st.rbar_chronology.stabilized_constant;
  for (float& v : col) v = std::max(0.0f, v);
  const float m_all = mean_over(col, 0);
  // last_robsum_mean is 1 here, so the mean is moved to 1 before the spline with cutoff 20 is
  // applied.
  for (float& v : col) v = std::max(0.0f, v - m_all + 1.0f);
  expect_close(s.st.stabilized[1], spline_stabilized(centred_on_one(col, 0), s.st.sample_depth, 20, 0));
}

// ---- final RCS detrending ----

Vec wavy_trend(int n) {
  // A slow rise of 0.3 over the span plus a sine gives the detrending spline a trend to remove.
  Vec x(static_cast<size_t>(n));
  for (int y = 0; y < n; ++y) x[static_cast<size_t>(y)] = 1.0f + 0.3f * y / n + 0.2f * std::sin(0.5f * y);
  return x;
}

TEST(FinalRcsDetrending, OfferedForMinusTwoAndSixOnly) {
  // Only options -2 and 6 lead to the question; the script is empty, so any prompt would end the
  // program and fail the test.
  for (int option : {8, 1, -5, 0, 13}) {
    SCOPED_TRACE(option);
    Stage s;
    s.st.set_span = 50;
    s.st.stabilized[1] = wavy_trend(50);
    s.opt.curve_option = option;
    bw::EngineCall call = s.call();
    bw::final_rcs_detrending(call);  // no input: a question would end the program
    EXPECT_EQ(s.console(), "");
    EXPECT_EQ(s.st.stabilized[1], wavy_trend(50));
  }
}

// Each case scripts the answers to the detrending, cutoff and happy questions, then checks the
// prompt counts and the resulting column.
TEST(FinalRcsDetrending, AnswersAndResult) {
  struct Case {
    const char* name;
    int option;
    int span;
    int nss1;
    std::string input;
    int period;  // spline used for the result; 0: column unchanged
    int cutoff_questions;
    int happy_questions;
  };
  const Case cases[] = {
      {"-50 on 400 years is a 200-year spline", -2, 400, 0, "y\n-50\n\n", 200, 1, 1},
      {"n asks the cutoff again", 6, 120, 4, "Y\n5\n30\nn\n40\ny\n", 40, 3, 2},
      {"a read error asks again", 6, 120, 0, "y\nabc\n25\nx\n", 25, 2, 1},
      {"blank declines", -2, 120, 0, "\n", 0, 0, 0},
      {"n declines", 6, 120, 0, "n\n", 0, 0, 0},
      {"a failed spline asks again, then declined", 6, 3, 0, "y\n20\nn\n", 0, 1, 0},
  };
  const std::string cutoff_text =
      "\n Okay, enter spline detrending in years\n"
      " Smoothing spline (percent N cutoff)  <-9\n"
      " Smoothing spline (fixed Yrs cutoff)  >+9        ==> ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.st.set_span = c.span;
    s.st.nss1 = c.nss1;
    const Vec column = wavy_trend(c.span);
    s.st.stabilized[1] = column;
    s.opt.curve_option = c.option;
    s.answers(c.input);
    bw::EngineCall call = s.call();
    bw::final_rcs_detrending(call);
    const std::string con = s.console();
    EXPECT_EQ(con.substr(0, 54), "\n Final RCS chronology detrending? Y/<N>          ==> ");
    EXPECT_EQ(occurrences(con, cutoff_text), c.cutoff_questions);
    EXPECT_EQ(occurrences(con, "\n Happy with the final RCS detrending? <Y>/N      ==> "), c.happy_questions);
    EXPECT_EQ(s.in.peek(), EOF) << "every answer is read";
    // With fewer than four years, the detrending question appears twice, as in the failed-spline
    // case.
    if (c.span < 4) {
      EXPECT_EQ(occurrences(con, "\n Final RCS chronology detrending? Y/<N>"), 2);
    }
    if (c.period == 0) {
      EXPECT_EQ(s.st.stabilized[1], column);
      continue;
    }
    std::istringstream none;
    std::ostringstream sink;
    bw::Console quiet(none, sink);
    Vec curve(column.size());
    float p;
    // The expected result removes the spline curve and adds back the column's mean over the years
    // from nss1 on; p is not used.
    bw::spline(c.span, column, curve, p, c.period, quiet);
    const float m = mean_over(column, c.nss1);
    Vec want(column.size());
    for (size_t y = 0; y < want.size(); ++y) want[y] = column[y] - curve[y] + m;
    expect_close(s.st.stabilized[1], want);
  }
}

// ---- final rescaling ----

TEST(FinalRescaling, StandardDeviationOfEachColumn) {
  struct Case {
    const char* name;
    int residuals;
    int retry_at_end;
    // Only with ratios and a nonzero retry_at_end do both columns take the standard deviation of
    // first_pass_reference.
    bool first_pass_spread;  // both columns take s0
  };
  const Case cases[] = {
      {"ratios", 0, 0, false},
      {"ratios with a constant added", 0, 3, true},
      {"residuals", 1, 0, false},
      {"residuals with a constant added", 1, 3, false},
  };
  // The statistics skip the first five years.
  const int n = 40, nss2 = 5;
  auto series = [n](float a, float b, float c) {
    Vec x(static_cast<size_t>(n));
    for (int y = 0; y < n; ++y) x[static_cast<size_t>(y)] = a + b * std::sin(c * y);
    return x;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s;
    s.st.set_span = n;
    s.st.nss2 = nss2;
    s.st.retry_at_end = c.retry_at_end;
    s.opt.residuals = c.residuals;
    s.st.first_pass_reference = series(1.0f, 0.30f, 0.7f);
    s.st.std_chronology.mean = series(1.1f, 0.20f, 0.9f);
    s.st.ssf_chronology.mean = series(0.9f, 0.50f, 1.3f);
    s.st.stabilized[0] = series(2.0f, 0.8f, 0.4f);
    s.st.stabilized[1] = series(0.5f, 0.1f, 0.5f);
    Vec col1 = s.st.stabilized[0], col2 = s.st.stabilized[1];
    bw::EngineCall call = s.call();
    bw::final_rescaling(call);

    // Mean and sample standard deviation over years nss2+1..n.
    auto stats = [&](const Vec& x, float& m, float& sd) {
      double sum = 0.0, ss = 0.0;
      for (int y = nss2; y < n; ++y) sum += x[static_cast<size_t>(y)];
      m = static_cast<float>(sum / (n - nss2));
      for (int y = nss2; y < n; ++y) ss += std::pow(x[static_cast<size_t>(y)] - m, 2.0);
      // Sample standard deviation, dividing by the count minus 1.
      sd = static_cast<float>(std::sqrt(ss / (n - nss2 - 1)));
    };
    float m, s0, s1, s2, a1, b1, a2, b2;
    stats(s.st.first_pass_reference, m, s0);
    stats(s.st.std_chronology.mean, m, s1);
    stats(s.st.ssf_chronology.mean, m, s2);
    stats(col1, a1, b1);
    stats(col2, a2, b2);
    // Otherwise, column 1 takes the standard chronology's spread and column 2 the signal-free
    // chronology's spread.
    const float t1 = c.first_pass_spread ? s0 : s1, t2 = c.first_pass_spread ? s0 : s2;
    for (float& v : col1) v = std::max(0.0f, (v - a1) / b1 * t1 + 1.0f);
    for (float& v : col2) v = std::max(0.0f, (v - a2) / b2 * t2 + 1.0f);
    expect_close(s.st.stabilized[0], col1);
    expect_close(s.st.stabilized[1], col2);
  }
}

// A column without spread is only moved to mean 1, and a column whose
// rescaled values fall below 0 is cut at 0.
TEST(FinalRescaling, FlatColumnAndNegativeValues) {
  Stage s;
  const int n = 30;
  s.st.set_span = n;
  s.st.first_pass_reference.assign(n, 1.0f);
  s.st.std_chronology.mean.resize(n);
  s.st.ssf_chronology.mean.resize(n);
  for (int y = 0; y < n; ++y) {
    // Alternating ±10 around 1 gives the standard chronology a large spread, so the small
    // deviations in column 1 are scaled far apart.
    s.st.std_chronology.mean[static_cast<size_t>(y)] = 1.0f + (y % 2 ? 10.0f : -10.0f);
    s.st.ssf_chronology.mean[static_cast<size_t>(y)] = 1.0f;
  }
  s.st.stabilized[0].assign(n, 0.5f);
  // A constant column has no spread.
  s.st.stabilized[1].assign(n, 0.25f);
  s.st.stabilized[0][3] = 0.6f;
  bw::EngineCall call = s.call();
  bw::final_rescaling(call);
  EXPECT_EQ(s.st.stabilized[1], Vec(n, 1.0f));  // spread 0: mean moved only
  for (float v : s.st.stabilized[0]) EXPECT_GE(v, 0.0f);
  // The one raised value is scaled up above the mean, while the other years fall below 0 and are
  // set to 0.
  EXPECT_GT(s.st.stabilized[0][3], 1.0f);
  EXPECT_EQ(s.st.stabilized[0][0], 0.0f);  // (0.5 - 0.5033) / 0.0183 x 10.2 + 1 < 0
}

}  // namespace
