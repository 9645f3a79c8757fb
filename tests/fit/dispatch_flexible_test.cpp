// The dispatchers' adaptive and growth-function codes: curvefits -5 and
// detrend2 -5, -4, -3, 3, 7, 8.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fit/curvefits.h"
#include "fit/detrend2.h"
#include "fit/smoother_reference.h"
#include "fit_support.h"

namespace {

// Every fit buffer starts filled with this sentinel, so a test can see which positions the
// dispatcher left unwritten.
constexpr float untouched = -555.0f;

// Sums the squared second differences from the third value on; fewer than three values give 0. For
// example, {1, 2, 4} gives d2 = 4 - 4 + 1 = 1, so r = 1.
double roughness(std::span<const float> s) {
  double r = 0.0;
  for (size_t t = 2; t < s.size(); ++t) {
    const double d2 = static_cast<double>(s[t]) - 2.0 * s[t - 1] + s[t - 2];
    r += d2 * d2;
  }
  return r;
}

// Holds detrend2's in-out arguments after a call, so a test can check which of them the call
// changed.
struct Regional {
  std::vector<float> fit;
  bw::CurveCoefficients coef;
  int code, nfit, iparam;
  float fparam;
  std::string console;
};

// y is taken by value, so the caller's series is unchanged. It is padded with 1.0 to ncurve + 5
// values. fit gets the same length, all sentinel, so the five extra entries show where writing
// stopped. The slots start at 42 so that zeroing can be seen.
Regional run_detrend2(std::vector<float> y, int code, int ncurve, int nfit, int iparam, float fparam) {
  fittest::TestConsole tc;
  Regional r{std::vector<float>(static_cast<size_t>(ncurve) + 5, untouched), {}, code, nfit, iparam, fparam, ""};
  r.coef.slots.fill(42.0f);
  y.resize(static_cast<size_t>(ncurve) + 5, 1.0f);
  bw::detrend2(y, r.fit, ncurve, r.nfit, r.coef, r.code, r.iparam, r.fparam, 10, tc.con);
  r.console = tc.out.str();
  return r;
}

// Checks fit(1..n) against the reference within 1e-4 relative deviation. Every entry after n must
// keep the sentinel, and slots 1 to 7 must have been cleared to zero.
void expect_matches(const Regional& r, const std::vector<double>& want, int n, const std::string& what) {
  std::vector<float> got(r.fit.begin(), r.fit.begin() + n);
  EXPECT_LT(bw_test::max_relative_deviation(got, want), 1e-4) << what;
  for (size_t t = static_cast<size_t>(n); t < r.fit.size(); ++t)
    EXPECT_EQ(r.fit[t], untouched) << what << " position " << t + 1;
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.coef.slot(k), 0.0f) << what;
}

TEST(DispatchFlexible, SeriesSuperSmootherSpanAndAlpha) {
  // Fewer than 40 values: the fixed span 0.3 whatever alpha; 40 and more:
  // the cross-validated spans with the given alpha.
  const struct {
    const char* file;
    float alpha;
    const char* column;
  } cases[] = {{"syn39.csv", 0.0f, "supsmu_span0.3"}, {"syn39.csv", 9.0f, "supsmu_span0.3"},
               {"syn40.csv", 3.0f, "supsmu_cv_alpha3"}, {"syn40.csv", 9.0f, "supsmu_cv_alpha9"},
               {"syn150.csv", 7.0f, "supsmu_cv_alpha7"}};
  // Each case starts from code -5 and checks that the call leaves the code unchanged.
  for (const auto& c : cases) {
    auto ref = bw_test::read_smoother_reference(c.file);
    const int n = static_cast<int>(ref.y.size());
    fittest::TestConsole tc;
    std::vector<float> fit(static_cast<size_t>(n), untouched);
    int code = -5;
    bw::curvefits(ref.y, fit, n, n, code, c.alpha, 50, 0, tc.con);
    EXPECT_EQ(code, -5);
    EXPECT_LT(bw_test::max_relative_deviation(fit, ref.curves.at(c.column)), 1e-4) << c.file << " " << c.alpha;
  }
  // Alpha 9 is stiffer than alpha 0 on a noisy series.
  auto ref = bw_test::read_smoother_reference("co021_641114.csv");
  const int n = static_cast<int>(ref.y.size());
  std::vector<float> f0(static_cast<size_t>(n)), f9(static_cast<size_t>(n));
  fittest::TestConsole tc;
  int code = -5;
  bw::curvefits(ref.y, f0, n, n, code, 0.0f, 50, 0, tc.con);
  bw::curvefits(ref.y, f9, n, n, code, 9.0f, 50, 0, tc.con);
  // Stiffness is measured as roughness: alpha 9 must give less than half the squared second
  // differences of alpha 0.
  EXPECT_LT(roughness(f9), 0.5 * roughness(f0));
  EXPECT_EQ(tc.out.str(), "");
}

TEST(DispatchFlexible, SeriesSuperSmootherExtendsToNcurveAndShortSeries) {
  fittest::TestConsole tc;
  auto y = fittest::random_series(80, 11);
  std::vector<float> fit(80, untouched);
  int code = -5;
  // ncurve 80 with nfit 60: all 80 positions must be written and finite, including the 20 beyond
  // the fitted values.
  bw::curvefits(y, fit, 80, 60, code, 5.0f, 50, 0, tc.con);
  EXPECT_EQ(code, -5);
  for (float v : fit) EXPECT_TRUE(std::isfinite(v) && v != untouched);
  // Four values: the mean of the four.
  std::vector<float> shorty = {1.0f, 2.0f, 4.0f, 9.0f}, f4(4);
  bw::curvefits(shorty, f4, 4, 4, code, 5.0f, 50, 0, tc.con);
  EXPECT_EQ(code, -5);
  // (1 + 2 + 4 + 9) / 4 = 4, so all four fitted values are exactly 4.
  EXPECT_EQ(f4, std::vector<float>(4, 4.0f));
}

TEST(DispatchFlexible, RegionalSmoothers) {
  // Codes -5, -4, -3 write fit(1..nfit), keep their code and zero slots, and
  // leave iparam and fparam as they were.
  const struct {
    const char* file;
    int code, iparam;
    float fparam;
    const char* column;
  } cases[] = {
      {"syn150.csv", -5, 7, 7.0f, "supsmu_cv_alpha7"},
      {"syn39.csv", -5, 3, 3.0f, "supsmu_span0.3"},
      {"syn150.csv", -4, -30, 7.0f, "lowess_f0.3"},   // 30 percent
      {"syn150.csv", -4, 75, 7.0f, "lowess_f0.5"},    // 75 of 150 years
      {"outlier60.csv", -4, -50, 7.0f, "lowess_f0.5"},
      {"syn150.csv", -3, 11, 7.0f, "runmedroot_w11"},
      {"syn150.csv", -3, 12, 7.0f, "runmedroot_w11"},  // even: one less
      {"syn150.csv", -3, -8, 7.0f, "runmedroot_w11"},  // trunc(0.08 * 150) = 12 -> 11
      {"co021_641114.csv", -3, 5, 7.0f, "runmedroot_w5"},
      {"syn39.csv", -3, 3, 7.0f, "runmedroot_w3"},
  };
  for (const auto& c : cases) {
    auto ref = bw_test::read_smoother_reference(c.file);
    const int n = static_cast<int>(ref.y.size());
    // ncurve and nfit are both the series length.
    auto r = run_detrend2(ref.y, c.code, n, n, c.iparam, c.fparam);
    const std::string what = std::string(c.file) + " code " + std::to_string(c.code) + " p " + std::to_string(c.iparam);
    EXPECT_EQ(r.code, c.code) << what;
    EXPECT_EQ(r.iparam, c.iparam) << what;
    EXPECT_EQ(r.fparam, c.fparam) << what;
    EXPECT_EQ(r.nfit, n) << what;
    expect_matches(r, ref.curves.at(c.column), n, what);
    EXPECT_EQ(r.console, "") << what;
  }
  // nfit below ncurve: only fit(1..nfit) is written.
  auto ref = bw_test::read_smoother_reference("syn150.csv");
  for (int code : {-5, -4, -3}) {
    // iparam -20 and fparam 5 are used here for every code; only the split at nfit 120 is checked.
    auto r = run_detrend2(ref.y, code, 150, 120, -20, 5.0f);
    for (int t = 0; t < 120; ++t) EXPECT_NE(r.fit[t], untouched) << code;
    // The loop runs to index 154 because fit has 150 + 5 entries.
    for (int t = 120; t < 155; ++t) EXPECT_EQ(r.fit[t], untouched) << code;
  }
}

// Builds y(1..n) from each code's model plus a fixed disturbance of amplitude 0.05. The decline
// rates are 0.03, 0.05 and 0.03, which the cases below expect back. Any other code gives only the
// disturbance.
std::vector<float> growth_data(int code, int n) {
  std::vector<float> y(static_cast<size_t>(n));
  for (int t = 1; t <= n; ++t) {
    const double e = 0.05 * std::sin(1.7 * t * t + 0.3 * t);
    double f = 0;
    if (code == 3) f = 2.0 * std::exp(-0.03 * t) + 0.4;
    if (code == 7) f = 2.0 * std::pow(t, 0.8) * std::exp(-0.05 * t) + 0.3;
    if (code == 8) f = 0.5 * t * std::exp(-0.03 * t) + 0.2;
    y[t - 1] = static_cast<float>(f + e);
  }
  return y;
}

TEST(DispatchFlexible, RegionalGrowthFunctions) {
  const struct {
    int code;
    double rate;
    const char* nonzero;  // '1' where the slot is non-zero
  } cases[] = {{3, 0.03, "1100100"}, {7, 0.05, "1110111"}, {8, 0.03, "1110111"}};
  for (const auto& c : cases) {
    // nfit 100 with ncurve 110: the curve is carried 10 positions past the fitted data.
    auto r = run_detrend2(growth_data(c.code, 100), c.code, 110, 100, 51, 5.0f);
    EXPECT_EQ(r.code, c.code);
    // Code 3 reports its rate in slot 2, codes 7 and 8 in slot 3. The rate must be within 10
    // percent of the generating one.
    const float rate = r.coef.slot(c.code == 3 ? 2 : 3);
    EXPECT_NEAR(rate, c.rate, 0.1 * c.rate) << c.code;
    for (int k = 1; k <= 7; ++k)
      if (c.nonzero[k - 1] == '0') {
        EXPECT_EQ(r.coef.slot(k), 0.0f) << c.code << " slot " << k;
      } else if (k != 6) {  // the shift p may end at 0
        EXPECT_NE(r.coef.slot(k), 0.0f) << c.code << " slot " << k;
      }
    if (c.code == 7) {
      EXPECT_EQ(r.coef.slot(7), 7.0f);
    }
    if (c.code == 8) {
      EXPECT_EQ(r.coef.slot(2), 1.0f);
      EXPECT_EQ(r.coef.slot(7), 8.0f);
    }
    // The curve follows the reported model over 1..ncurve.
    const double a = r.coef.slot(1), b = c.code == 3 ? 0.0 : r.coef.slot(2);
    const double p = c.code == 3 ? 0.0 : r.coef.slot(6), d = r.coef.slot(5);
    // Position 110 is beyond nfit and checks the extrapolated part.
    for (int t : {1, 50, 110}) {
      const double u = t + p;
      EXPECT_NEAR(r.fit[t - 1], a * std::pow(u, b) * std::exp(-rate * u) + d, 1e-4) << c.code << " " << t;
    }
    // Indices 110 to 114 are the five padding entries.
    for (int t = 110; t < 115; ++t) EXPECT_EQ(r.fit[t], untouched);
  }
}

TEST(DispatchFlexible, FailedGrowthFitsGiveTheLine) {
  // Rising data (code 3: c >= 0), no positive value for the Hugershoff start,
  // a single positive value for the general exponential start.
  std::vector<float> rising(60), zeros(60, 0.0f), single(60, 0.0f);
  // The series rises from 1.02 to 2.2 in steps of 0.02.
  for (int t = 0; t < 60; ++t) rising[t] = 1.0f + 0.02f * static_cast<float>(t + 1);
  // Position 10 holds the only positive value.
  single[9] = 3.0f;
  const struct {
    int code;
    const std::vector<float>* y;
  } cases[] = {{3, &rising}, {7, &zeros}, {8, &single}};
  for (const auto& c : cases) {
    // Every failure must come back as code 4, with fit(1..70) following the line fitted to
    // y(1..60).
    auto r = run_detrend2(*c.y, c.code, 70, 60, 51, 5.0f);
    EXPECT_EQ(r.code, 4) << c.code;
    // The least-squares line of y(1..60), from centred sums.
    double ybar = 0, sxy = 0, sxx = 0;
    for (int t = 0; t < 60; ++t) ybar += (*c.y)[t];
    ybar /= 60;
    for (int t = 0; t < 60; ++t) {
      sxy += (t + 1 - 30.5) * ((*c.y)[t] - ybar);
      sxx += (t + 1 - 30.5) * (t + 1 - 30.5);
    }
    // For the rising series this gives slope 0.02 and intercept 1.0.
    const double slope = sxy / sxx, intercept = ybar - slope * 30.5;
    EXPECT_NEAR(r.coef.slot(3), slope, 1e-6) << c.code;
    EXPECT_NEAR(r.coef.slot(5), intercept, 1e-5) << c.code;
    // A line uses only slots 3 and 5.
    for (int k : {1, 2, 4, 6, 7}) EXPECT_EQ(r.coef.slot(k), 0.0f) << c.code;
    // Position 70 lies 10 beyond nfit, so the line is extrapolated there.
    EXPECT_NEAR(r.fit[69], slope * 70 + intercept, 1e-5) << c.code;
  }
}

}  // namespace
