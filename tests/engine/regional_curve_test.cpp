/*
 * Tests the regional-curve stages one function at a time instead of through a whole engine run.
 * Each test builds a Harness, which bundles the console, the run log, the selected series, the
 * pith offsets, the options, the engine state and an EngineCall, and then calls rcurve,
 * rcs_review, rcs_iteration_fit, rcs_switch_fit, rcs_series_curve or rcs_after_loop directly. All
 * these stages share the RcsState inside the engine state: the review records the first pass, each
 * iteration fit or switch refit adds a pass, and rcs_after_loop writes the kept passes to
 * _RCScurves.txt. The console answers come from the script string, so every test fixes the exact
 * order of the prompts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "engine/engine.h"
#include "engine/regional_curve.h"
#include "plots/plots.h"
#include "support/in_fresh_dir.h"

using bw::EndKind;

namespace {

// The missing-value marker expected in rc, frc, the padded matrix cells and the written history
// file.
constexpr float M = -999.0f;

// One engine call on hand-built series: the selected set (all series start
// in 1900, position-aligned runs), pith offsets (empty: none), options and
// state as the engine leaves them before the regional-curve stages.
struct Harness {
  // Holds the scripted answers. An empty script makes the first prompt meet end of input.
  std::istringstream in;
  std::ostringstream out, log;
  // Members are initialised in declaration order, so in and out already exist when the console is
  // built from them.
  bw::Console con{in, out};
  bw::RingSeriesSet set;
  std::vector<int> pith;
  bw::RunOptions options;
  bw::EngineState state;
  std::unique_ptr<bw::PlotLayer> plots;
  // Stored through pointers and built in the constructor body, because EngineInput needs set and
  // pith to be filled first.
  std::unique_ptr<bw::EngineInput> input;
  std::unique_ptr<bw::EngineCall> call;

  // The default code is 6. The code given here only becomes options.curve_option, while fit()
  // passes its own code to rcurve through the RcsState.
  explicit Harness(const std::vector<std::vector<float>>& runs, std::vector<int> offsets = {},
                   const std::string& script = "", int code = 6)
      : in(script), pith(std::move(offsets)) {
    // Every series starts in 1900, so ring k of each run is also age k + 1 when there are no
    // offsets.
    for (size_t i = 0; i < runs.size(); ++i) bw::append_series(set, "S" + std::to_string(i + 1), 1900, runs[i]);
    // Must follow the appends so that first_year, last_year and set_span cover every series before
    // they are copied into state.
    bw::recompute_set_span(set);
    plots = bw::make_plot_layer(con, bw::PlotMode::off);
    // use_pith is 1 only when offsets were given. OffsetsAreIgnoredWhenNotInUse clears it
    // afterwards to check that the offsets are then ignored.
    input = std::make_unique<bw::EngineInput>(bw::EngineInput{set, "site.rwl", pith, pith.empty() ? 0 : 1});
    options.curve_option = code;
    options.rcs_selected = 1;
    options.spline_stiffness = 10;
    // Copies the set's extents into state by hand, as the engine has them before its
    // regional-curve stages.
    state.series_count = set.series_count;
    state.first_year = set.first_year;
    state.last_year = set.last_year;
    state.set_first_year = set.set_first_year;
    state.set_span = set.set_span;
    // Built last because it takes the console, the log, the input, the options, the state and the
    // plot layer, and the last two only exist from the lines above.
    call = std::make_unique<bw::EngineCall>(bw::EngineCall{con, log, *input, options, state, *plots});
  }

  bw::RcsState& rcs() { return state.rcs; }

  // The regional curve of the set's runs with the given code and truncation.
  void fit(int code, int truncation = 0) {
    // rcurve reads the code and the truncation from the RcsState, not from the options, so both
    // are set there before the call.
    rcs().fit_code = code;
    rcs().rc_truncation = truncation;
    std::vector<std::span<const float>> runs;
    for (int i = 0; i < set.series_count; ++i) runs.push_back(set.run(i));
    bw::rcurve(*call, runs, rcs());
  }

  // The set's runs as a position-aligned matrix (what the iteration passes).
  bw::FloatMatrix matrix() const {
    // The row count is the longest run. Shorter columns keep M below their last ring, as in the
    // matrix the iteration passes.
    int rows = 0;
    for (int n : set.year_count) rows = std::max(rows, n);
    bw::FloatMatrix m;
    m.assign(rows, set.series_count, M);
    for (int i = 0; i < set.series_count; ++i)
      for (int k = 0; k < set.year_count[static_cast<size_t>(i)]; ++k)
        m.at(k, i) = set.values[static_cast<size_t>(i)][static_cast<size_t>(k)];
    return m;
  }
};

// Builds n copies of v, as in constant(4, 1) for {1, 1, 1, 1}.
std::vector<float> constant(int n, float v) { return std::vector<float>(static_cast<size_t>(n), v); }

// Declining series: v0 - step * k for k = 1..n.
std::vector<float> declining(int n, float v0, float step) {
  // k starts at 1, so v0 itself is not included. declining(3, 3.0, 0.5) gives 2.5, 2.0, 1.5.
  std::vector<float> r;
  for (int k = 1; k <= n; ++k) r.push_back(v0 - step * static_cast<float>(k));
  return r;
}

// A prompt of the review: one blank column, the text, "==> " in column 50.
std::string P(const std::string& t) {
  // resize pads the text with blanks, or cuts it, to 49 characters, so "==> " always begins in
  // column 50.
  std::string s = " " + t;
  s.resize(49, ' ');
  return s + "==> ";
}

// Every review prompt starts on a new line, so a transcript is the exact concatenation of these
// strings.
const std::string q_different = "\n" + P("Different RCS detrending? [T]rue or <[F]>alse");
const std::string q_truncate = "\n" + P("Truncate Regional Curve?  [T]rue or <[F]>alse");
const std::string q_plot = "\n" + P("Plot lots of tree rings?  [T]rue or <[F]>alse");
// The age question: two blank lines, both texts from column 4, "==> " in
// column 50.
std::string age_question() {
  // Padded like P(), so the answer mark of the second line also sits in column 50.
  std::string second = "   in the estimation of the Regional model";
  second.resize(49, ' ');
  return "\n\n   Enter Biological Year beyond which not to use\n" + second + "==> ";
}
const std::string q_age = age_question();

// Restarting the search at p + 1 also counts overlapping matches.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Runs each test in its own fresh directory, so site_RCScurves.txt from one test is never read by
// another.
class RcsFiles : public testutil::InFreshDir {};

std::vector<std::string> read_lines(const std::string& name) {
  std::ifstream f(name);
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  return lines;
}

// ---------------------------------------------------------------- rcurve

TEST(Rcurve, WithoutOffsetsAgesAreRingNumbers) {
  // Ages 1..6: means (1+3+2)/3 = 2, 3, 4, 5, (7+6)/2 = 6.5, 8; the mean fit
  // (code 6) is their mean 28.5 / 6.
  Harness h({{1, 2, 3, 4}, {3, 4, 5, 6, 7, 8}, {2, 3, 4, 5, 6}});
  // Code 6 fits the mean of rc, so every frc age holds the same value, 28.5 / 6 = 4.75.
  h.fit(6);
  const auto& r = h.rcs();
  EXPECT_EQ(r.nrc, 6);
  EXPECT_EQ(r.minpith, 0);
  EXPECT_EQ(r.rc, (std::vector<float>{2, 3, 4, 5, 6.5f, 8}));
  for (float v : r.frc) EXPECT_FLOAT_EQ(v, 28.5f / 6);
  EXPECT_EQ(r.fit_code, 6);
}

TEST(Rcurve, OffsetsShiftTheCurveAndGapsAreInterpolatedForTheFit) {
  // Offsets 5, 12 and 30: ages 6-9 hold 1, 13-17 hold 2, 31-33 hold 4;
  // minpith 5, nrc 33. The ages without rings (10-12, 18-30) stay missing in
  // rc, but the fit sees them interpolated: 1.25, 1.5, 1.75 and
  // 2 + 2 d / 14 (d = 1..13). Mean over ages 6..33:
  // (4 + 4.5 + 10 + 39 + 12) / 28.
  Harness h({constant(4, 1), constant(5, 2), constant(3, 4)}, {5, 12, 30});
  h.fit(6);
  const auto& r = h.rcs();
  EXPECT_EQ(r.minpith, 5);
  EXPECT_EQ(r.nrc, 33);
  ASSERT_EQ(r.rc.size(), 33u);
  for (int a = 1; a <= 33; ++a) {
    const float rc = r.rc[static_cast<size_t>(a - 1)];
    const float frc = r.frc[static_cast<size_t>(a - 1)];
    // Ages up to minpith belong to no series, so both the raw and the fitted curve stay missing
    // there.
    if (a <= 5) {
      EXPECT_EQ(rc, M) << a;
      EXPECT_EQ(frc, M) << a;
      continue;
    }
    const float expected_rc = a <= 9 ? 1 : a <= 12 ? M : a <= 17 ? 2 : a <= 30 ? M : 4;
    EXPECT_EQ(rc, expected_rc) << a;
    EXPECT_NEAR(frc, 69.5 / 28, 1e-5) << a;
  }
}

// With use_pith 0 both series start at age 1: age 1 averages 1 and 2 to 1.5, and nrc is the longer
// run, 5.
TEST(Rcurve, OffsetsAreIgnoredWhenNotInUse) {
  Harness h({constant(4, 1), constant(5, 2)}, {5, 12});
  h.input->use_pith = 0;
  h.fit(6);
  EXPECT_EQ(h.rcs().minpith, 0);
  EXPECT_EQ(h.rcs().nrc, 5);
  EXPECT_FLOAT_EQ(h.rcs().rc[0], 1.5f);
}

TEST(Rcurve, TruncationHoldsTheFitFromTheTruncationAge) {
  // Two declining series of 300 rings. With truncation 100 the fit uses
  // ages 1..100 only (it equals the fit of the series cut at 100 rings) and
  // frc(101..300) = frc(100), for a spline (which writes only the fitted
  // part), a line and the mean.
  const auto a = declining(300, 3.0f, 0.005f);
  const auto b = declining(300, 2.0f, 0.002f);
  const std::vector<float> a100(a.begin(), a.begin() + 100), b100(b.begin(), b.begin() + 100);
  // Checks a spline (20), a line (4), the mean (6) and code -2 against a fit of the runs already
  // cut to 100 rings.
  for (int code : {20, 4, 6, -2}) {
    Harness full({a, b});
    full.fit(code, 100);
    Harness cut({a100, b100});
    cut.fit(code, 0);
    const auto& frc = full.rcs().frc;
    ASSERT_EQ(frc.size(), 300u) << code;
    for (int j = 0; j < 100; ++j)
      EXPECT_EQ(frc[static_cast<size_t>(j)], cut.rcs().frc[static_cast<size_t>(j)]) << code << " age " << j + 1;
    for (int j = 100; j < 300; ++j) EXPECT_EQ(frc[static_cast<size_t>(j)], frc[99]) << code << " age " << j + 1;
    // Truncation limits only the fit; the raw curve still averages both series at age 300.
    EXPECT_FLOAT_EQ(full.rcs().rc[299], (a[299] + b[299]) / 2) << "rc keeps every age";
  }
  // The mean of ages 1..100 by hand: 2.5 - 0.0035 * 50.5.
  Harness mean({a, b});
  mean.fit(6, 100);
  EXPECT_NEAR(mean.rcs().frc[250], 2.5 - 0.0035 * 50.5, 1e-5);
}

// A truncation below 1, equal to nrc (300) or beyond it leaves the fit exactly as untruncated.
TEST(Rcurve, TruncationOutsideTheCurveMeansNone) {
  const auto a = declining(300, 3.0f, 0.005f);
  Harness plain({a});
  plain.fit(20, 0);
  for (int t : {-3, 300, 400}) {
    Harness h({a});
    h.fit(20, t);
    EXPECT_EQ(h.rcs().frc, plain.rcs().frc) << t;
  }
}

TEST(Rcurve, LargestAgeOf6000WithALargeMinpith) {
  // Offsets 5900 and 5950 with 100 and 50 rings: the curve covers ages
  // 5901..6000 and everything before is missing.
  Harness h({constant(100, 1.0f), constant(50, 3.0f)}, {5900, 5950});
  h.fit(6);
  const auto& r = h.rcs();
  EXPECT_EQ(r.nrc, 6000);
  EXPECT_EQ(r.minpith, 5900);
  ASSERT_EQ(r.frc.size(), 6000u);
  EXPECT_EQ(r.rc[5899], M);
  EXPECT_EQ(r.frc[5899], M);
  EXPECT_EQ(r.rc[5900], 1.0f);
  EXPECT_EQ(r.rc[5999], 2.0f);  // ages 5951..6000 have both series
  for (int a = 5901; a <= 6000; ++a) EXPECT_FLOAT_EQ(r.frc[static_cast<size_t>(a - 1)], 1.5f);
}

TEST(Rcurve, FirstDifferenceFitHoldsItsLastAge) {
  // Code -1 writes ages 1..nfit-1; the last age (and with a truncation the
  // ages from the truncation age on) hold the last written value.
  std::vector<float> a, b;
  for (int k = 1; k <= 30; ++k) {
    a.push_back(2.0f + 0.3f * std::sin(static_cast<float>(k)));
    b.push_back(1.5f + 0.2f * std::cos(static_cast<float>(k)));
  }
  Harness h({a, b});
  h.fit(-1);
  const auto& frc = h.rcs().frc;
  EXPECT_EQ(h.rcs().fit_code, -1);
  for (float v : frc) EXPECT_TRUE(std::isfinite(v) && v != M);
  EXPECT_EQ(frc[29], frc[28]);
  EXPECT_NEAR(h.rcs().rc[0], (a[0] + b[0]) / 2, 1e-6) << "rc is the mean, not the differences";

  Harness t({a, b});
  t.fit(-1, 20);
  // With truncation 20 the fit writes ages 1..19, so index 18 (age 19) is the last written value
  // and ages 20..30 repeat it.
  for (int j = 18; j < 30; ++j) EXPECT_EQ(t.rcs().frc[static_cast<size_t>(j)], t.rcs().frc[18]) << j + 1;
}

TEST(Rcurve, EveryCodeGivesAFiniteCurveOverAllAges) {
  // Every regional fit, whole and truncated, on series with pith offsets
  // and a gap in the ages: finite values from minpith + 1 to nrc.
  std::vector<std::vector<float>> runs;
  for (int i = 0; i < 6; ++i) {
    std::vector<float> r;
    for (int k = 1; k <= 60 + 5 * i; ++k)
      r.push_back(0.5f + 3.0f * std::exp(-0.04f * static_cast<float>(k)) + 0.1f * static_cast<float>((k * (i + 3)) % 7) / 7.0f);
    runs.push_back(r);
  }
  // Series 5 (index 4) has offset 150 and 80 rings, so nrc is 230. The largest age any other
  // series reaches is 5 + 85 = 90.
  const std::vector<int> offsets = {3, 0, 8, 2, 150, 5};  // ages 91..150 have no rings
  for (int code : {-66, -10, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 20}) {
    for (int truncation : {0, 40}) {
      Harness h(runs, offsets);
      // Code -3 is run with smoother parameter 7 and every other code with -30. The values are
      // used as given.
      h.options.rcs_smoother_param = code == -3 ? 7 : -30;
      h.fit(code, truncation);
      const auto& r = h.rcs();
      ASSERT_EQ(r.nrc, 150 + 80) << code;
      for (int a = r.minpith + 1; a <= r.nrc; ++a)
        ASSERT_TRUE(std::isfinite(r.frc[static_cast<size_t>(a - 1)]) && r.frc[static_cast<size_t>(a - 1)] != M)
            << "code " << code << " truncation " << truncation << " age " << a;
      if (truncation > 0) {
        // Index 39 is age 40, the truncation age; every older age must repeat it.
        for (int a = 40; a <= r.nrc; ++a) ASSERT_EQ(r.frc[static_cast<size_t>(a - 1)], r.frc[39]) << code;
      }
      // Index 120 is age 121, inside the 91..150 gap that no series covers.
      EXPECT_EQ(r.rc[120], M) << "ages without rings stay missing in rc";
    }
  }
}

// ---------------------------------------------------------------- review loop

struct ReviewCase {
  // Label printed with each failing expectation.
  const char* what;
  // One line per prompt, in the order Different, Truncate, then the age if truncating, then Plot
  // lots. After a truncation the three questions repeat.
  const char* script;
  bool accepted;
  int reselect;
  int truncation;
  int plot_lots;
};

// With the longest series 120 rings long, truncations of 0, 120 and 400 all mean none and 119 is
// kept. "-3" and "abc" are refused and asked again. As the table shows, x and T both count as true
// for Different and for Plot lots; only blank and F count as false.
TEST(RcsReview, AnswersAsATable) {
  const ReviewCase cases[] = {
      {"blank to all three", "\n\n\n", true, 0, 0, 0},
      {"F, f, F", "F\nf\nF\n", true, 0, 0, 0},
      {"plot lots", "\n\nT\n", true, 0, 0, 1},
      {"plot lots, any other answer", "\n\nx\n", true, 0, 0, 1},
      {"different detrending", "x\n", false, 1, 0, 0},
      {"different detrending T", "T\n", false, 1, 0, 0},
      {"truncate at 50", "f\nt\n50\n\n\n\n", true, 0, 50, 0},
      {"truncate, then another curve", "\nT\n50\nT\n", false, 1, 50, 0},
      {"truncate, re-asked", "f\nt\n-3\nabc\n40\n\n\n\n", true, 0, 40, 0},
      {"truncate 0: none", "f\nt\n0\n\n\n\n", true, 0, 0, 0},
      {"truncate at L: none", "f\nt\n120\n\n\n\n", true, 0, 0, 0},
      {"truncate beyond L: none", "f\nt\n400\n\n\n\n", true, 0, 0, 0},
      {"truncate at L - 1", "f\nt\n119\n\n\n\n", true, 0, 119, 0},
  };
  for (const ReviewCase& c : cases) {
    Harness h({declining(120, 3.0f, 0.01f), declining(100, 2.5f, 0.01f)}, {}, c.script, 20);
    // Any accepted review must clear this flag back to 0; only another request for a different
    // curve keeps it at 1.
    h.options.rcs_reselect = 1;  // as left by an earlier call that asked for another curve
    const bool accepted = bw::rcs_review(*h.call);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    EXPECT_EQ(h.options.rcs_reselect, c.reselect) << c.what;
    EXPECT_EQ(h.rcs().rc_truncation, c.truncation) << c.what;
    EXPECT_EQ(h.rcs().plot_lots, c.plot_lots) << c.what;
    // A truncation refits the curve but replaces the reviewed pass instead of adding a new one.
    EXPECT_EQ(h.rcs().pass_count, 1) << c.what << ": the reviewed curve is pass 1";
    EXPECT_EQ(h.rcs().history_frc.size(), 1u) << c.what;
    EXPECT_EQ(h.rcs().history_frc[0], h.rcs().frc) << c.what;
  }
}

TEST(RcsReview, TranscriptOfAnAcceptedCurve) {
  Harness h({declining(20, 3.0f, 0.01f)}, {}, "\n\n\n", 4);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  // Blank answers accept the defaults, so only the three prompts appear, with nothing written
  // between them.
  EXPECT_EQ(h.out.str(), q_different + q_truncate + q_plot);
}

TEST(RcsReview, TranscriptOfATruncation) {
  Harness h({declining(120, 3.0f, 0.01f), declining(100, 2.5f, 0.01f)}, {}, "f\nt\n-3\n400\n\n\n\n", 20);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  const std::string out = h.out.str();
  // The common interval summary, then the age question (asked again after
  // -3), the no-truncation line and the review of the new pass.
  const size_t summary = out.find(" **  Time span of chronology:  1900 to 2019");
  ASSERT_NE(summary, std::string::npos) << out;
  // Before the time-span summary the transcript holds only the two answered prompts, then a line
  // of 42 stars indented 20 blanks, then 19 blanks.
  EXPECT_EQ(out.substr(0, summary),
            q_different + q_truncate + "\n" + std::string(20, ' ') + std::string(42, '*') + "\n" +
                std::string(19, ' '));
  // -3 is refused, so the age question appears twice. 400 reaches past the 120 ages and gives the
  // no-truncation line, after which the review of the new pass repeats all three questions.
  const std::string tail = q_age + q_age + "   No truncation: the Regional model uses all 120 Biological Years\n" +
                           q_different + q_truncate + q_plot;
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(RcsReview, TruncationIsFitAndHeld) {
  Harness h({declining(120, 3.0f, 0.01f), declining(100, 2.5f, 0.01f)}, {}, "f\nt\n50\n\n\n\n", 20);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  const auto& frc = h.rcs().frc;
  // Index 49 is age 50, the truncation age; ages 51..120 hold its value.
  for (int j = 50; j < 120; ++j) EXPECT_EQ(frc[static_cast<size_t>(j)], frc[49]);
}

TEST(RcsReview, NegativeCurveIsWarnedAndWaitsForReturn) {
  // A line through 9, 7, 5, 3, 1 and five rings of 0.5 ends below 0.
  Harness h({{9, 7, 5, 3, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}}, {}, "\n\n\n\n", 4);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  // Index 9 is age 10, the last age of the fitted line.
  ASSERT_LT(h.rcs().frc[9], 0.0f);
  const std::string warning = "\n   **************** WARNING ****************\n"
                              "       Regional Curve goes south (negative)\n"
                              "    Suggest choosing another RCS configuration.\n"
                              "\n   **************** WARNING ****************\n"
                              "                   Hit RETURN to Continue\n";
  // The warning comes before the first prompt, and the first of the four blank script lines
  // answers its "Hit RETURN".
  EXPECT_EQ(h.out.str(), warning + q_different + q_truncate + q_plot);
}

TEST(RcsReview, FallbackCodeIsReturnedInTheOptions) {
  // A rising curve rejects the negative exponential: code 1 becomes 4.
  std::vector<float> rising;
  for (int k = 1; k <= 40; ++k) rising.push_back(1.0f + 0.05f * static_cast<float>(k));
  Harness h({rising}, {}, "\n\n\n", 1);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  EXPECT_EQ(h.options.curve_option, 4);
  EXPECT_EQ(h.rcs().fit_code, 4);
}

// Which ending is expected when the script runs out or answers "/".
struct EndingCase {
  const char* what;
  const char* script;
  EndKind kind;
};

// Each ending reaches the test as a bw::ProgramEnding exception. The script stops just before the
// named prompt, or answers "/" at the age question.
TEST(RcsReview, EndOfInputAndSlash) {
  const EndingCase cases[] = {
      {"end at Different", "", EndKind::end_of_input},
      {"end at Truncate", "f\n", EndKind::end_of_input},
      {"end at the age", "f\nt\n", EndKind::end_of_input},
      {"end at Plot lots", "f\nf\n", EndKind::end_of_input},
      {"slash at the age", "f\nt\n/\n", EndKind::slash},
  };
  for (const EndingCase& c : cases) {
    Harness h({declining(30, 3.0f, 0.01f)}, {}, c.script, 4);
    try {
      bw::rcs_review(*h.call);
      // Reached only if the review returned normally, which means no ending was raised.
      ADD_FAILURE() << c.what << ": no ending";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, c.kind) << c.what;
    }
  }
}

TEST(RcsReview, EveryCallStartsUntruncatedWithPassOne) {
  // A restart asks again: the truncation of the first call is not kept
  // unless entered again, and the history starts at pass 1.
  Harness h({declining(120, 3.0f, 0.01f)}, {}, "f\nt\n50\n\n\n\n\n\n\n", 20);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  EXPECT_EQ(h.rcs().rc_truncation, 50);
  // Adds a pass and sets the floor flag by hand, so the second review can be seen to reset the
  // truncation, the history and the note flag.
  bw::rcs_add_pass(h.rcs(), h.rcs().rc, h.rcs().frc);
  h.rcs().floor_applied = 1;
  ASSERT_TRUE(bw::rcs_review(*h.call));
  EXPECT_EQ(h.rcs().rc_truncation, 0);
  EXPECT_EQ(h.rcs().pass_count, 1);
  EXPECT_EQ(h.rcs().history_rc.size(), 1u);
  EXPECT_EQ(h.rcs().floor_applied, 0);
}

// ---------------------------------------------------------------- series curves

TEST(RcsSeriesCurve, ReadAtBiologicalAgesHeldAndFloored) {
  // Series 2 has offset 1: its rings are ages 2, 3, ...; the fitted curve
  // ends at age 5 and turns negative; beyond it the last value is held.
  Harness h({constant(3, 1), constant(6, 1)}, {0, 1});
  // Series 2 has offset 1 and 6 rings, so it reads ages 2..7. That gives 0.5, 0.4, 0.01, -0.2, and
  // then -0.2 held for ages 6 and 7. The 0.02 floor raises everything from 0.01 on, which gives
  // the expected curve.
  const std::vector<float> frc = {0.9f, 0.5f, 0.4f, 0.01f, -0.2f};
  std::vector<float> curve(6);
  bw::rcs_series_curve(*h.call, frc, 1, 6, curve);
  EXPECT_EQ(curve, (std::vector<float>{0.5f, 0.4f, 0.02f, 0.02f, 0.02f, 0.02f}));
  EXPECT_EQ(h.rcs().floor_applied, 1);
  std::vector<float> first(3);
  // Offset 0 reads ages 1..3, which are all above the floor and left as they are.
  bw::rcs_series_curve(*h.call, frc, 0, 3, first);
  EXPECT_EQ(first, (std::vector<float>{0.9f, 0.5f, 0.4f}));
  // One console line and one run-log line for the whole call.
  bw::rcs_series_curve(*h.call, frc, 1, 6, curve);
  EXPECT_EQ(h.out.str(), " NOTE: regional curve values below 0.02 were raised to 0.02 in the series' curves\n");
  EXPECT_EQ(h.log.str(), " NOTE: REGIONAL CURVE VALUES BELOW 0.02 WERE RAISED TO 0.02 IN THE SERIES' CURVES\n");
}

TEST(RcsSeriesCurve, CurveThatTurnsNegativeAtOldAgesGivesFiniteIndices) {
  // The line of the warning test: each series' curve stays at or above the
  // floor, so every ratio is finite.
  Harness h({{9, 7, 5, 3, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, {8, 6, 4, 2, 1, 0.5f, 0.5f, 0.5f}}, {0, 2});
  // Code 4 fits a line, which here falls below zero at the oldest age.
  h.fit(4);
  ASSERT_LT(h.rcs().frc.back(), 0.0f);
  for (int i = 0; i < 2; ++i) {
    const int n = h.set.year_count[static_cast<size_t>(i)];
    std::vector<float> curve(static_cast<size_t>(n));
    bw::rcs_series_curve(*h.call, h.rcs().frc, i, n, curve);
    for (int k = 0; k < n; ++k) {
      EXPECT_GE(curve[static_cast<size_t>(k)], bw::curve_floor);
      EXPECT_TRUE(std::isfinite(h.set.values[static_cast<size_t>(i)][static_cast<size_t>(k)] /
                                curve[static_cast<size_t>(k)]));
    }
  }
  // Both series are floored, yet the note is written once for the whole call.
  EXPECT_EQ(count_of(h.out.str(), "NOTE: regional curve values below 0.02"), 1u);
}

TEST(RcsSeriesCurve, NoLineWithoutFloor) {
  Harness h({constant(3, 1)});
  std::vector<float> curve(3);
  // Values at or above the floor pass through unchanged; no note is written and the flag stays 0.
  bw::rcs_series_curve(*h.call, std::vector<float>{1, 2, 3}, 0, 3, curve);
  EXPECT_EQ(curve, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(h.out.str(), "");
  EXPECT_EQ(h.rcs().floor_applied, 0);
}

// ---------------------------------------------------------------- iterations

// Series of different lengths and levels for the iteration tests.
std::vector<std::vector<float>> short_series(int count, int length) {
  std::vector<std::vector<float>> runs;
  for (int i = 0; i < count; ++i) {
    std::vector<float> r;
    const int n = length - (i % 5);
    for (int k = 1; k <= n; ++k)
      r.push_back(1.0f + 0.5f * static_cast<float>((i * 7 + k * 3) % 11) / 11.0f + 2.0f / static_cast<float>(k));
    runs.push_back(r);
  }
  return runs;
}

TEST(RcsIterations, SwitchRefitOncePerIterationAndCode) {
  // Code 6 for switching series from iteration 5 on, 250 short series and 8
  // iterations: one main fit and (from 5) one switch refit per iteration.
  Harness h(short_series(250, 20), {}, "\n\n\n", 20);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  const bw::FloatMatrix m = h.matrix();
  for (int t = 1; t <= 8; ++t) {
    bw::rcs_iteration_fit(*h.call, m.view(), t);
    const std::vector<float> main_frc = h.rcs().frc;
    for (int i = 0; i < h.set.series_count; ++i) {
      const int n = h.set.year_count[static_cast<size_t>(i)];
      std::vector<float> curve(static_cast<size_t>(n));
      // The test picks the switching series itself: from iteration 5 on, every series whose index
      // is not a multiple of 3.
      const bool switches = t >= 5 && i % 3 != 0;
      std::span<const float> frc = h.rcs().frc;
      // Calling this for each switching series in the same iteration with the same code adds only
      // one pass, as the count below shows.
      if (switches) frc = bw::rcs_switch_fit(*h.call, m.view(), 6, t);
      bw::rcs_series_curve(*h.call, frc, i, n, curve);
      for (int k = 0; k < n; ++k) {
        const float expected = switches ? h.rcs().switch_frc[static_cast<size_t>(k)] : main_frc[static_cast<size_t>(k)];
        // The series curve is the chosen fit raised to curve_floor where it falls below.
        ASSERT_EQ(curve[static_cast<size_t>(k)], std::max(expected, bw::curve_floor));
      }
    }
    // A switch refit leaves the main curve in frc untouched.
    EXPECT_EQ(h.rcs().frc, main_frc) << "series that do not switch keep the main curve";
  }
  // One reviewed pass, eight main fits and the switch refits of iterations 5..8, for 13 passes in
  // all.
  EXPECT_EQ(h.rcs().pass_count, 1 + 8 + 4);
  EXPECT_EQ(h.rcs().history_rc.size(), 13u);
  EXPECT_LE(h.rcs().pass_count, bw::max_history_passes);
  // The switch curve is the mean, the main curve a spline.
  EXPECT_EQ(h.rcs().switch_fit_code, 6);
  // Index 11 is the spline fit of iteration 8 and index 12 is that iteration's switch refit with
  // the mean.
  EXPECT_NE(h.rcs().history_frc[12], h.rcs().history_frc[11]);
}

TEST(RcsIterations, SwitchRefitEqualsAPerSeriesRefit) {
  // Refitting the regional curve for every switching series (same data,
  // same code) gives, each time, the curve kept here.
  for (int code : {6, -66}) {
    Harness h(short_series(5, 30), {0, 3, 1, 7, 2}, "", 20);
    const bw::FloatMatrix m = h.matrix();
    std::vector<int> lengths(h.set.year_count.begin(), h.set.year_count.end());
    bw::rcs_iteration_fit(*h.call, m.view(), 5);
    // begin and end come from two calls with the same code and iteration; the second call adds no
    // pass, as the count of 2 below confirms.
    const std::vector<float> kept(bw::rcs_switch_fit(*h.call, m.view(), code, 5).begin(),
                                  bw::rcs_switch_fit(*h.call, m.view(), code, 5).end());
    for (int i = 0; i < h.set.series_count; ++i) {
      bw::RcsState per_series = h.rcs();
      per_series.fit_code = code;
      // This overload refits from the matrix view and the run lengths, the same data the switch
      // refit sees.
      bw::rcurve(*h.call, m.view(), lengths, per_series);
      EXPECT_EQ(per_series.frc, kept) << code << " series " << i;
      const int n = h.set.year_count[static_cast<size_t>(i)];
      std::vector<float> ours(static_cast<size_t>(n)), theirs(static_cast<size_t>(n));
      bw::rcs_series_curve(*h.call, bw::rcs_switch_fit(*h.call, m.view(), code, 5), i, n, ours);
      bw::rcs_series_curve(*h.call, per_series.frc, i, n, theirs);
      EXPECT_EQ(ours, theirs) << code << " series " << i;
    }
    // There was no review, so the passes are the main fit of iteration 5 and one refit.
    EXPECT_EQ(h.rcs().pass_count, 2) << "one main fit and one refit";
  }
}

TEST(RcsIterations, AnotherCodeOrIterationRefitsAgain) {
  Harness h(short_series(6, 25), {}, "", 20);
  const bw::FloatMatrix m = h.matrix();
  // Without a review the passes are counted from 0: this main fit is pass 1.
  bw::rcs_iteration_fit(*h.call, m.view(), 5);
  // Refit with code 6 is pass 2; repeating it in the same iteration adds nothing.
  bw::rcs_switch_fit(*h.call, m.view(), 6, 5);
  bw::rcs_switch_fit(*h.call, m.view(), 6, 5);
  EXPECT_EQ(h.rcs().pass_count, 2);
  // A new code in the same iteration refits, giving pass 3.
  bw::rcs_switch_fit(*h.call, m.view(), -66, 5);
  EXPECT_EQ(h.rcs().pass_count, 3);
  bw::rcs_iteration_fit(*h.call, m.view(), 6);
  // Iteration 6 adds its main fit (4) and a fresh -66 refit (5), even though that code was already
  // fitted in iteration 5.
  bw::rcs_switch_fit(*h.call, m.view(), -66, 6);
  EXPECT_EQ(h.rcs().pass_count, 5);
}

TEST(RcsIterations, IterationFitUsesTheCurrentCodeAndTruncation) {
  // The iteration refits with the truncation of the review and returns a
  // fallback code in the options.
  std::vector<float> rising;
  for (int k = 1; k <= 60; ++k) rising.push_back(1.0f + 0.05f * static_cast<float>(k));
  Harness h({rising, rising}, {}, "", 1);
  // Set directly instead of through the review, so the iteration has to read it from the RcsState.
  h.rcs().rc_truncation = 30;
  const bw::FloatMatrix m = h.matrix();
  bw::rcs_iteration_fit(*h.call, m.view(), 1);
  EXPECT_EQ(h.options.curve_option, 4);
  for (int j = 30; j < 60; ++j) EXPECT_EQ(h.rcs().frc[static_cast<size_t>(j)], h.rcs().frc[29]);
  // No review ran, so this fit is the first pass.
  EXPECT_EQ(h.rcs().pass_count, 1);
}

TEST(RcsIterations, SeriesPlotKeepsTheFlagWithPlotsOff) {
  Harness h(short_series(3, 20), {0, 2, 4}, "\n\nT\n", 20);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  ASSERT_EQ(h.rcs().plot_lots, 1);
  const bw::FloatMatrix m = h.matrix();
  bw::rcs_iteration_fit(*h.call, m.view(), 1);
  // The per-series plot data is kept with one column per series even when plotting is off.
  EXPECT_EQ(h.rcs().plot_series.cols, 3);
  for (int i = 0; i < 3; ++i) {
    const int n = h.set.year_count[static_cast<size_t>(i)];
    std::vector<float> curve(static_cast<size_t>(n));
    bw::rcs_series_curve(*h.call, h.rcs().frc, i, n, curve);
    bw::rcs_series_plot(*h.call, i, 1);
  }
  // Drawing with plots off leaves the flag for the later iterations as it was.
  EXPECT_EQ(h.rcs().plot_lots, 1);
}

// ---------------------------------------------------------------- history file

TEST(RcsCurvesFile, TwoPassLayout) {
  bw::RcsState r;
  r.nrc = 3;
  r.minpith = 1;
  bw::rcs_add_pass(r, std::vector<float>{M, 1.5f, 2.25f}, std::vector<float>{M, 1.4f, 2.125f});
  // 2.125 is written as 2.13 and 1e7 comes out as -999.00, the same as the missing ages. Each pass
  // adds an 8-wide RC field and an 8-wide fRC field to every row.
  bw::rcs_add_pass(r, std::vector<float>{M, 1.5f, 2.25f}, std::vector<float>{M, 1.0f, 1e7f});
  std::ostringstream out;
  bw::write_rcs_curves(out, r);
  EXPECT_EQ(out.str(),
            " Bio Year     RC     fRC      RC     fRC \n"
            "    1.00 -999.00 -999.00 -999.00 -999.00\n"
            "    2.00    1.50    1.40    1.50    1.00\n"
            "    3.00    2.25    2.13    2.25 -999.00\n");
}

TEST(RcsCurvesFile, NoNumberIsWrittenAsNoValue) {
  bw::RcsState r;
  r.nrc = 2;
  // NaN, infinity and -1e6 are all written as -999.00. -5000.25 fills all eight columns, so it
  // loses its separating blank.
  bw::rcs_add_pass(r, std::vector<float>{NAN, -1e6f}, std::vector<float>{INFINITY, -5000.25f});
  std::ostringstream out;
  bw::write_rcs_curves(out, r);
  EXPECT_EQ(out.str(),
            " Bio Year     RC     fRC \n"
            "    1.00 -999.00 -999.00\n"
            "    2.00 -999.00-5000.25\n");
}

TEST(RcsCurvesFile, NameFromTheDataFile) {
  // The name drops any directory and everything from the first dot, and is cut to 80 characters.
  EXPECT_EQ(bw::rcs_curves_file_name("site.rwl"), "site_RCScurves.txt");
  EXPECT_EQ(bw::rcs_curves_file_name("a.b.rwl"), "a_RCScurves.txt");
  EXPECT_EQ(bw::rcs_curves_file_name("data/site"), "site_RCScurves.txt");
  EXPECT_EQ(bw::rcs_curves_file_name(std::string(90, 'x')).size(), 80u);
}

TEST_F(RcsFiles, HistoryOf199PassesAndACountedRest) {
  Harness h({constant(3, 1)});
  h.rcs().nrc = 3;
  // 250 passes are added with rc at age 3 equal to the pass number, but only the first 199 are
  // stored in the history.
  for (int p = 1; p <= 250; ++p)
    bw::rcs_add_pass(h.rcs(), std::vector<float>{1, 2, static_cast<float>(p)}, std::vector<float>{1, 1, 1});
  EXPECT_EQ(h.rcs().pass_count, 250);
  ASSERT_EQ(h.rcs().history_rc.size(), 199u);
  bw::rcs_after_loop(*h.call);
  const auto lines = read_lines("site_RCScurves.txt");
  ASSERT_EQ(lines.size(), 4u);
  // The header has 10 characters plus 16 per kept pass, less the final separating blank. Data rows
  // have 8 characters plus 16 per pass.
  EXPECT_EQ(lines[0].size(), 10u + 199u * 16u - 1u);
  for (size_t k = 1; k < 4; ++k) EXPECT_EQ(lines[k].size(), 8u + 199u * 16u);
  // The last kept pass is pass 199, so age 3 ends with rc 199 and fRC 1.
  EXPECT_EQ(lines[3].substr(lines[3].size() - 16), "  199.00    1.00");
  // The note gives both the number of fits made and the number kept.
  EXPECT_EQ(h.out.str(), " NOTE: 250 regional curve fits; the first 199 are kept in site_RCScurves.txt and its plots\n");
}

TEST_F(RcsFiles, AfterLoopWritesTheReviewedAndIterationPasses) {
  Harness h({declining(12, 3.0f, 0.1f), declining(10, 2.0f, 0.1f)}, {0, 2}, "\n\n\n", 6);
  ASSERT_TRUE(bw::rcs_review(*h.call));
  const bw::FloatMatrix m = h.matrix();
  bw::rcs_iteration_fit(*h.call, m.view(), 1);
  bw::rcs_after_loop(*h.call);
  const auto lines = read_lines("site_RCScurves.txt");
  // nrc is 12: series 1 has 12 rings from age 1, and series 2 has offset 2 with 10 rings.
  ASSERT_EQ(lines.size(), 13u);  // header and ages 1..12
  EXPECT_EQ(lines[0], " Bio Year     RC     fRC      RC     fRC ");
  // Only series 1 covers age 1, so its rc is 3.0 - 0.1 = 2.90.
  EXPECT_EQ(lines[1].substr(0, 16), "    1.00    2.90");
  // The iteration fit and the file writing print nothing on the console; only the review prompts
  // appear.
  EXPECT_EQ(h.out.str(), q_different + q_truncate + q_plot);
}

TEST(RcsTitles, IterationTitles) {
  EXPECT_EQ(bw::rcs_iteration_title(5), "Iteration    5  Regional Curve MVF ");
  // Width stays fixed for a three-digit iteration: the number fills a field of five characters.
  EXPECT_EQ(bw::rcs_iteration_title(100).size(), 35u);
  EXPECT_EQ(bw::rcs_series_title(12), "Iteration #   12");
}

}  // namespace
