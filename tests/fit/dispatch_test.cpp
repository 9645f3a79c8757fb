#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/curvefits.h"
#include "fit/detrend2.h"
#include "fit/moment.h"
#include "fit/smoothing_spline.h"
#include "fit_support.h"

namespace {

constexpr float untouched = -555.0f;

enum class Shape { decay, rising, tiny_rise, flat, falling, noisy };

std::vector<float> make(Shape s, int n) {
  std::vector<float> y(static_cast<size_t>(n));
  const auto noise = fittest::random_series(n, 5, -0.05f, 0.05f);
  for (int t = 1; t <= n; ++t) {
    float& v = y[t - 1];
    switch (s) {
      case Shape::decay: v = static_cast<float>(2.0 * std::exp(-0.04 * t) + 0.6); break;
      case Shape::rising: v = 1.0f + 0.02f * t; break;
      case Shape::tiny_rise: v = 1.0f + 5e-7f * t; break;  // slope between 0 and 1e-6
      case Shape::flat: v = 1.5f; break;
      case Shape::falling: v = 3.0f - 0.01f * t + noise[t - 1]; break;
      case Shape::noisy: v = 1.0f + noise[t - 1] + 0.3f * static_cast<float>(std::sin(t / 7.0)); break;
    }
  }
  return y;
}

enum class Kind { exponential, line, mean, spline };
enum class Dispatcher { series, regional };

struct Row {
  Dispatcher which;
  int code;
  Shape shape;
  int nfit, ncurve;
  int code_after;
  const char* nonzero_slots;  // '1' where the slot must be non-zero
  Kind kind;
  int period;    // spline rows: the period the fit must have used
  int written;   // positions 1..written hold the curve, the rest untouched
};

float float_mean(const std::vector<float>& y, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += y[i];
  return s / static_cast<float>(n);
}

// Least-squares line from centred sums (a different formula from the fit's).
void ls_line(const std::vector<float>& y, int n, double& slope, double& intercept) {
  const double xbar = (n + 1) / 2.0;
  double ybar = 0;
  for (int i = 0; i < n; ++i) ybar += y[i];
  ybar /= n;
  double sxy = 0, sxx = 0;
  for (int i = 0; i < n; ++i) {
    sxy += (i + 1 - xbar) * (y[i] - ybar);
    sxx += (i + 1 - xbar) * (i + 1 - xbar);
  }
  slope = sxy / sxx;
  intercept = ybar - slope * xbar;
}

using D = Dispatcher;
using S = Shape;
using K = Kind;

const Row rows[] = {
    // curvefits: exponential, its line fallbacks and the mean.
    {D::series, 1, S::decay, 60, 60, 1, "1100111", K::exponential, 0, 60},
    {D::series, 2, S::decay, 60, 80, 2, "1100111", K::exponential, 0, 80},
    {D::series, 1, S::rising, 60, 60, 3, "0010100", K::line, 0, 60},
    {D::series, 2, S::rising, 60, 70, 6, "0000000", K::mean, 0, 70},
    {D::series, 2, S::tiny_rise, 60, 60, 4, "0010100", K::line, 0, 60},
    {D::series, 1, S::decay, 19, 19, 3, "0010100", K::line, 0, 19},  // too short for the exponential
    {D::series, 3, S::rising, 60, 65, 3, "0010100", K::line, 0, 65},
    {D::series, 4, S::rising, 60, 60, 6, "0000000", K::mean, 0, 60},
    {D::series, 4, S::tiny_rise, 60, 60, 6, "0000000", K::mean, 0, 60},  // strictly > 0
    {D::series, 4, S::flat, 60, 60, 4, "0000100", K::line, 0, 60},       // slope exactly 0
    {D::series, 4, S::falling, 60, 90, 4, "0010100", K::line, 0, 90},
    {D::series, 6, S::noisy, 50, 75, 6, "0000000", K::mean, 0, 75},
    // curvefits splines: fixed, percent of nfit (single precision), failures.
    {D::series, 30, S::noisy, 100, 120, 30, "0000000", K::spline, 30, 100},
    {D::series, -50, S::noisy, 101, 101, -50, "0000000", K::spline, 50, 101},
    {D::series, -29, S::noisy, 100, 100, -29, "0000000", K::spline, 29, 100},
    {D::series, -10, S::noisy, 60, 60, -10, "0000000", K::spline, 6, 60},
    // Percent periods of 8 and 9 years take spline1's special rows (8 is 20
    // years, 9 grows with position); the regional curve's plain spline has none.
    {D::series, -10, S::noisy, 80, 90, -10, "0000000", K::spline, 20, 80},
    {D::series, -10, S::noisy, 90, 90, -10, "0000000", K::spline, 9, 90},
    {D::series, 20, S::noisy, 3, 3, 6, "0000000", K::mean, 0, 3},  // failed spline
    {D::series, 8, S::noisy, 3, 3, 6, "0000000", K::mean, 0, 3},   // failed age-dependent spline
    // curvefits: codes without a fit of their own give the mean.
    {D::series, 5, S::noisy, 40, 40, 6, "0000000", K::mean, 0, 40},
    {D::series, 7, S::noisy, 40, 40, 6, "0000000", K::mean, 0, 40},
    {D::series, 9, S::noisy, 40, 40, 6, "0000000", K::mean, 0, 40},
    {D::series, -1, S::noisy, 40, 40, 6, "0000000", K::mean, 0, 40},
    {D::series, -7, S::noisy, 40, 40, 6, "0000000", K::mean, 0, 40},
    // detrend2: exponential and its fallbacks.
    {D::regional, 1, S::decay, 60, 80, 1, "1100111", K::exponential, 0, 80},
    {D::regional, 1, S::rising, 60, 80, 4, "0010100", K::line, 0, 80},
    {D::regional, 2, S::rising, 60, 60, 5, "0000100", K::mean, 0, 60},
    {D::regional, 2, S::flat, 60, 60, 5, "0000100", K::line, 0, 60},
    {D::regional, 2, S::tiny_rise, 60, 60, 5, "0000100", K::mean, 0, 60},
    {D::regional, 4, S::rising, 60, 70, 4, "0010100", K::line, 0, 70},
    {D::regional, 5, S::rising, 60, 60, 6, "0000100", K::mean, 0, 60},
    {D::regional, 5, S::falling, 60, 60, 5, "0010100", K::line, 0, 60},
    {D::regional, 6, S::noisy, 50, 70, 6, "0000100", K::mean, 0, 70},
    // detrend2 splines.
    {D::regional, 25, S::noisy, 90, 100, 25, "0000000", K::spline, 25, 90},
    {D::regional, -50, S::noisy, 101, 101, -50, "0000000", K::spline, 50, 101},
    {D::regional, -29, S::noisy, 100, 100, -29, "0000000", K::spline, 29, 100},
    {D::regional, -10, S::noisy, 80, 80, -10, "0000000", K::spline, 8, 80},
    {D::regional, 12, S::noisy, 3, 3, 6, "0000100", K::mean, 0, 3},  // failed spline
    {D::regional, -2, S::noisy, 3, 5, 6, "0000100", K::mean, 0, 5},  // failed age-dependent spline
    // detrend2: codes without a fit of their own give the mean.
    {D::regional, 0, S::noisy, 40, 40, 6, "0000100", K::mean, 0, 40},
    {D::regional, 9, S::noisy, 40, 40, 6, "0000100", K::mean, 0, 40},
    {D::regional, -6, S::noisy, 40, 40, 6, "0000100", K::mean, 0, 40},
    {D::regional, -9, S::noisy, 40, 40, 6, "0000100", K::mean, 0, 40},
};

std::string row_name(const Row& r) {
  return std::string(r.which == D::series ? "curvefits" : "detrend2") + " code " +
         std::to_string(r.code) + " shape " + std::to_string(static_cast<int>(r.shape)) +
         " nfit " + std::to_string(r.nfit);
}

TEST(Dispatch, CodesFallbacksSlotsAndWrittenPositions) {
  for (const Row& r : rows) {
    SCOPED_TRACE(row_name(r));
    fittest::TestConsole tc;
    std::vector<float> y = make(r.shape, r.ncurve);
    const std::vector<float> y0 = y;
    std::vector<float> fit(static_cast<size_t>(r.ncurve) + 5, untouched);
    bw::CurveCoefficients coef;
    coef.slots.fill(77.0f);  // stale slots must not survive
    int code = r.code;
    if (r.which == D::series) {
      bw::curvefits(y, fit, r.ncurve, r.nfit, code, 5.0f, 50, 0, tc.con, &coef);
    } else {
      int nfit = r.nfit, iparam = 0;
      float fparam = 0.0f;
      bw::detrend2(y, fit, r.ncurve, nfit, coef, code, iparam, fparam, 10, tc.con);
      EXPECT_EQ(nfit, r.nfit);
    }
    EXPECT_EQ(code, r.code_after);
    EXPECT_EQ(y, y0);
    for (int k = 1; k <= 7; ++k)
      EXPECT_EQ(coef.slot(k) != 0.0f, r.nonzero_slots[k - 1] == '1') << "slot " << k << " = " << coef.slot(k);
    for (int t = 0; t < r.written; ++t) ASSERT_TRUE(std::isfinite(fit[t]) && fit[t] != untouched) << t;
    for (size_t t = static_cast<size_t>(r.written); t < fit.size(); ++t) ASSERT_EQ(fit[t], untouched) << t;

    switch (r.kind) {
      case K::exponential:
        for (int t = 1; t <= r.written; ++t)
          ASSERT_NEAR(fit[t - 1], coef.slot(1) * std::exp(-static_cast<double>(coef.slot(2)) * t) + coef.slot(5), 1e-5)
              << t;
        EXPECT_NEAR(coef.slot(2), 0.04, 1e-5);
        break;
      case K::line: {
        double slope = 0, intercept = 0;
        ls_line(y0, r.nfit, slope, intercept);
        EXPECT_NEAR(coef.slot(3), slope, 1e-6 + 1e-5 * std::fabs(slope));
        EXPECT_NEAR(coef.slot(5), intercept, 1e-5);
        for (int t = 1; t <= r.written; ++t) ASSERT_NEAR(fit[t - 1], slope * t + intercept, 1e-5) << t;
        break;
      }
      case K::mean: {
        const float m = float_mean(y0, r.nfit);
        for (int t = 0; t < r.written; ++t) ASSERT_EQ(fit[t], m) << t;
        if (r.nonzero_slots[4] == '1') {
          EXPECT_EQ(coef.slot(5), m);
        }
        break;
      }
      case K::spline: {
        std::vector<float> ref(static_cast<size_t>(r.nfit));
        float p = 0.0f;
        if (r.which == D::series)
          bw::spline1(r.nfit, y0, ref, r.period, tc.con);
        else
          bw::spline(r.nfit, y0, ref, p, r.period, tc.con);
        for (int t = 0; t < r.nfit; ++t) ASSERT_EQ(fit[t], ref[t]) << t;
        break;
      }
    }
  }
}

TEST(Dispatch, PercentPeriodsInSinglePrecision) {
  EXPECT_EQ(bw::percent_period(-29, 100), 29);  // 0.29 * 100 is 28.99999... in double
  EXPECT_EQ(bw::percent_period(-50, 101), 50);
  EXPECT_EQ(bw::percent_period(-67, 1000), 670);
  EXPECT_EQ(bw::percent_period(-10, 19), 1);
  // Every percent code on every length: |code| / 100 rounded to single
  // precision (exact through double, whose 53 bits suffice for one
  // division), times n (exact in double), rounded to single, truncated.
  for (int code = -100; code <= -10; ++code)
    for (int n = 1; n <= 6000; ++n) {
      const float q = static_cast<float>(-code / 100.0);
      const float f = static_cast<float>(static_cast<double>(q) * n);
      ASSERT_EQ(bw::percent_period(code, n), static_cast<int>(f)) << code << " " << n;
    }
}

// The age-dependent spline of a series fits all ncurve values; the end rule
// refits only a curve that rises at its end.
TEST(Dispatch, AgeDependentSplineAndEndRule) {
  fittest::TestConsole tc;
  const int n = 120;
  std::vector<int> periods(n);
  bw::lsmake(n, 15, periods);

  // Falling at the end: the end rule leaves the first spline.
  const std::vector<float> falling = make(S::decay, n);
  std::vector<float> first(n), fit(n);
  bw::spline2(n, falling, first, periods, tc.con);
  for (int end_rule : {0, 1}) {
    int code = 8;
    bw::curvefits(falling, fit, n, 80, code, 5.0f, 15, end_rule, tc.con);
    EXPECT_EQ(code, 8);
    EXPECT_EQ(fit, first) << end_rule;
  }

  // Rising over its whole length: flattened to its first value.
  std::vector<float> line(n);
  for (int t = 1; t <= n; ++t) line[t - 1] = 0.5f + 0.25f * t;
  int code = 8;
  bw::curvefits(line, fit, n, n, code, 5.0f, 15, 1, tc.con);
  EXPECT_EQ(code, 8);
  EXPECT_EQ(fit, std::vector<float>(n, 0.75f));
  code = 8;
  bw::curvefits(line, fit, n, n, code, 5.0f, 15, 0, tc.con);
  EXPECT_EQ(fit, line);

  // Rising only at its end: the end is flattened and refitted, so the
  // final curve no longer climbs to the last values.
  std::vector<float> hook = make(S::decay, n);
  for (int t = 100; t < n; ++t) hook[t] = hook[99] + 0.02f * (t - 99);
  code = 8;
  bw::curvefits(hook, fit, n, n, code, 5.0f, 15, 1, tc.con);
  std::vector<float> free_end(n);
  bw::spline2(n, hook, free_end, periods, tc.con);
  EXPECT_LT(fit[n - 1], free_end[n - 1]);
  EXPECT_LE(fit[n - 1], fit[90] + 1e-3f);

  // RCS code -2 always applies the rule, over nfit values with s0 as given.
  std::vector<float> rc = line;
  std::vector<float> rfit(n + 5, untouched);
  bw::CurveCoefficients coef;
  int nfit = 100, iparam = 0;
  float fparam = 0.0f;
  code = -2;
  bw::detrend2(rc, rfit, n, nfit, coef, code, iparam, fparam, 10, tc.con);
  EXPECT_EQ(code, -2);
  for (int t = 0; t < 100; ++t) EXPECT_EQ(rfit[t], 0.75f) << t;
  for (size_t t = 100; t < rfit.size(); ++t) EXPECT_EQ(rfit[t], untouched) << t;
  EXPECT_EQ(tc.out.str(), "");
}

TEST(Dispatch, FirstDifferenceVariant) {
  fittest::TestConsole tc;
  const int n = 60;
  std::vector<float> y = make(S::noisy, n);
  for (int t = 0; t < n; ++t) y[t] += 0.01f * static_cast<float>(t % 3);
  const std::vector<float> y0 = y;
  std::vector<float> fit(n, untouched);
  bw::CurveCoefficients coef;
  int code = -1, nfit = n, iparam = 0;
  float fparam = 0.0f;
  bw::detrend2(y, fit, n, nfit, coef, code, iparam, fparam, 10, tc.con);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(nfit, n - 1);
  // The curve is the 19-year spline of y(2..n) over n - 1 positions.
  std::vector<float> ref(n - 1);
  float p = 0.0f;
  bw::spline(n - 1, std::span<const float>(y0).subspan(1), ref, p, (n - 1) / 3, tc.con);
  for (int k = 0; k < n - 1; ++k) ASSERT_EQ(fit[k], ref[k]) << k;
  EXPECT_EQ(fit[n - 1], untouched);
  // y(1) is missing; y(2..n) are the differences with the ratios' moments.
  EXPECT_EQ(y[0], -999.0f);
  std::vector<float> ratio(n - 1), diff(n - 1), out(y.begin() + 1, y.end());
  for (int k = 0; k < n - 1; ++k) {
    ratio[k] = y0[k + 1] / ref[k];
    diff[k] = y0[k + 1] - y0[k];
  }
  float mr, sr, md, sd, mo, so;
  bw::moment(ratio, n - 1, mr, sr);
  bw::moment(diff, n - 1, md, sd);
  bw::moment(out, n - 1, mo, so);
  EXPECT_NEAR(mo, mr, 1e-5f);
  EXPECT_NEAR(so, sr, 1e-5f);
  // Order is kept: the largest difference stays the largest value.
  const auto imax = std::max_element(diff.begin(), diff.end()) - diff.begin();
  EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), imax);

  // A constant series has no spread: the differences stay unscaled (zero).
  std::vector<float> flat(n, 2.0f);
  nfit = n;
  code = -1;
  bw::detrend2(flat, fit, n, nfit, coef, code, iparam, fparam, 10, tc.con);
  EXPECT_EQ(nfit, n - 1);
  EXPECT_EQ(flat[0], -999.0f);
  for (int t = 1; t < n; ++t) EXPECT_EQ(flat[t], 0.0f) << t;

  // Too short for the spline: the mean, y unchanged.
  std::vector<float> shorty = {1.0f, 2.0f, 4.0f, 8.0f};
  nfit = 4;
  code = -1;
  bw::detrend2(shorty, fit, 4, nfit, coef, code, iparam, fparam, 10, tc.con);
  EXPECT_EQ(code, 6);
  EXPECT_EQ(nfit, 4);
  EXPECT_EQ(shorty, (std::vector<float>{1.0f, 2.0f, 4.0f, 8.0f}));
  EXPECT_EQ(coef.slot(5), 3.75f);
}

}  // namespace
