#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/neg_exponential.h"
#include "fit_support.h"

namespace {

std::vector<float> exponential(int n, double a, double b, double d) {
  std::vector<float> y(static_cast<size_t>(n));
  for (int t = 1; t <= n; ++t) y[t - 1] = static_cast<float>(a * std::exp(-b * t) + d);
  return y;
}

// Least-squares a, d for a fixed rate and the residual sum, in double,
// from the 2 x 2 normal equations solved by Cramer's rule.
double rss_at(const std::vector<float>& y, double b) {
  double s1 = 0, sz = 0, szz = 0, sy = 0, szy = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double z = std::exp(-b * static_cast<double>(i + 1));
    s1 += 1;
    sz += z;
    szz += z * z;
    sy += y[i];
    szy += z * y[i];
  }
  const double det = szz * s1 - sz * sz;
  const double a = (szy * s1 - sz * sy) / det;
  const double d = (szz * sy - sz * szy) / det;
  double r = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double e = y[i] - a * std::exp(-b * static_cast<double>(i + 1)) - d;
    r += e * e;
  }
  return r;
}

TEST(NegExponential, ExactDataRecoveredAndExtended) {
  fittest::TestConsole tc;
  const auto y = exponential(120, 2.0, 0.03, 0.5);
  std::vector<float> fit(150, -555.0f);
  bw::CurveCoefficients coef;
  coef.slot(3) = 33.0f;  // slots 3 and 4 are not the fit's
  coef.slot(4) = 44.0f;
  bw::curve(150, 120, y, fit, coef, tc.con);
  EXPECT_NEAR(coef.slot(1), 2.0f, 2e-3f);
  EXPECT_NEAR(coef.slot(2), 0.03f, 2e-6f);
  EXPECT_NEAR(coef.slot(5), 0.5f, 2e-3f);
  EXPECT_EQ(coef.slot(3), 33.0f);
  EXPECT_EQ(coef.slot(4), 44.0f);
  EXPECT_GE(coef.slot(6), 10.0f);  // at least the ten halvings of the first step
  EXPECT_LE(coef.slot(6), 34.0f);
  double sum = 0;
  for (float v : y) sum += v;
  EXPECT_FLOAT_EQ(coef.slot(7), static_cast<float>(sum));
  for (int t = 1; t <= 150; ++t)
    EXPECT_NEAR(fit[t - 1], 2.0 * std::exp(-0.03 * t) + 0.5, 2e-4) << t;
  EXPECT_EQ(tc.out.str(), "");
}

TEST(NegExponential, StartOnTheOptimumOnlyHalvesTheStep) {
  // A pure exponential (d = 0): the ratio of the means of the first and the
  // last ten values gives the rate itself, the centre stays the best of the
  // three trial rates, and ten halvings of 0.0005 reach 4.88e-7 <= 5e-7.
  fittest::TestConsole tc;
  const int n = 60;
  const auto y = exponential(n, 2.0, 0.03, 0.0);
  double m1 = 0, m2 = 0;
  for (int t = 0; t < 10; ++t) m1 += y[t], m2 += y[n - 10 + t];
  const double start = (std::log(m1 / 10) - std::log(m2 / 10)) / (n - 10);
  ASSERT_NEAR(start, 0.03, 1e-6);
  std::vector<float> fit(n);
  bw::CurveCoefficients coef;
  bw::curve(n, n, y, fit, coef, tc.con);
  EXPECT_EQ(coef.slot(6), 10.0f);
  EXPECT_EQ(coef.slot(2), static_cast<float>(start));
}

TEST(NegExponential, StepDoublesUntilBracketedThenHalves) {
  // y = 1 + 5 exp(-b t). The start rate is about 0.056 (b = 0.5) or 0.0075
  // (b = 2). After m moves the centre lies 0.0005 (2^m - 1) further and the
  // step is 0.0005 * 2^m; once bracketed, every iteration halves, so the
  // search ends after m + (m + 10) iterations. b = 0.5: m = 10 (centre
  // 0.568), 30 iterations. b = 2: m = 12 (centre 2.055), 34 iterations, the
  // most the search allows; the bracketing iteration tries 4.103, which over
  // 30 values breaks the overflow guard (4.103 * 30 > 112.8): a silent failure.
  struct Case {
    double b;
    int n;
    float iterations;  // 0: the fit fails
  };
  for (const Case c : {Case{0.5, 20, 30.0f}, Case{2.0, 20, 34.0f}, Case{2.0, 30, 0.0f}}) {
    fittest::TestConsole tc;
    const auto y = exponential(c.n, 5.0, c.b, 1.0);
    std::vector<float> fit(static_cast<size_t>(c.n), -555.0f);
    bw::CurveCoefficients coef;
    bw::curve(c.n, c.n, y, fit, coef, tc.con);
    EXPECT_EQ(tc.out.str(), "") << c.b << " " << c.n;
    if (c.iterations == 0.0f) {
      EXPECT_EQ(coef.slot(2), -999.0f);
      EXPECT_EQ(fit[0], -999.0f);
      EXPECT_EQ(fit[1], -555.0f);
      EXPECT_EQ(coef.slot(6), 0.0f);
    } else {
      EXPECT_EQ(coef.slot(6), c.iterations) << c.b;
      EXPECT_NEAR(coef.slot(2), c.b, 1e-5 * c.b) << c.b;
    }
  }
}

TEST(NegExponential, RisingSeriesIsRejected) {
  fittest::TestConsole tc;
  std::vector<float> y(60);
  for (int t = 1; t <= 60; ++t) y[t - 1] = 1.0f + 0.02f * t;
  std::vector<float> fit(60);
  bw::CurveCoefficients coef;
  bw::curve(60, 60, y, fit, coef, tc.con);
  EXPECT_EQ(coef.slot(2), 0.0f) << coef.slot(1) << " " << coef.slot(5);
  // The rejected rate leaves the constant a + d.
  const double a_plus_d = static_cast<double>(coef.slot(1)) + coef.slot(5);
  EXPECT_NEAR(fit[0], a_plus_d, 1e-6 * (std::fabs(coef.slot(1)) + std::fabs(coef.slot(5))));
  EXPECT_EQ(fit, std::vector<float>(60, fit[0]));
}

TEST(NegExponential, TooFewValues) {
  {
    fittest::TestConsole tc;
    const auto y = exponential(19, 2.0, 0.05, 0.5);
    std::vector<float> fit(19, -555.0f);
    bw::CurveCoefficients coef;
    bw::curve(19, 19, y, fit, coef, tc.con);
    EXPECT_EQ(tc.out.str(), ">> sbr curve:  only 19 values, no exponential curve fit\n");
    EXPECT_EQ(coef.slot(2), -999.0f);
    EXPECT_EQ(fit[0], -999.0f);
  }
  {
    fittest::TestConsole tc;
    const auto y = exponential(20, 2.0, 0.05, 0.5);
    std::vector<float> fit(20);
    bw::CurveCoefficients coef;
    bw::curve(20, 20, y, fit, coef, tc.con);
    EXPECT_EQ(tc.out.str(), "");
    EXPECT_GT(coef.slot(2), 0.0f);
  }
}

TEST(NegExponential, ResidualSumMatchesBruteForceGrid) {
  // A noisy synthetic decline and a real series (the first silver fir core
  // of wa082.rwl).
  std::vector<std::vector<float>> series;
  series.push_back(exponential(150, 1.6, 0.025, 0.4));
  const auto noise = fittest::random_series(150, 7, -0.1f, 0.1f);
  for (size_t i = 0; i < 150; ++i) series.back()[i] += noise[i];
  series.push_back(fittest::tucson_series(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/wa082.rwl", "712011"));
  ASSERT_EQ(series.back().size(), 173u);

  for (const auto& y : series) {
    fittest::TestConsole tc;
    const int n = static_cast<int>(y.size());
    std::vector<float> fit(static_cast<size_t>(n));
    bw::CurveCoefficients coef;
    bw::curve(n, n, y, fit, coef, tc.con);
    ASSERT_GT(coef.slot(2), 0.0f) << n;
    double program_rss = 0;
    for (int i = 0; i < n; ++i) program_rss += (y[i] - fit[i]) * (y[i] - fit[i]);

    // Coarse grid, then a fine grid around its best rate.
    double best_b = 0, best = 1e300;
    for (double b = 1e-4; b < 0.3; b += 1e-4) {
      const double r = rss_at(y, b);
      if (r < best) best = r, best_b = b;
    }
    const double centre = best_b;
    for (double b = centre - 2e-4; b <= centre + 2e-4; b += 1e-7) {
      if (b <= 0) continue;
      const double r = rss_at(y, b);
      if (r < best) best = r, best_b = b;
    }
    EXPECT_LE(program_rss, best * (1 + 1e-6)) << n;
    EXPECT_GE(program_rss, best * (1 - 1e-6)) << n;
    EXPECT_NEAR(coef.slot(2), best_b, 5e-6) << n;
  }
}

}  // namespace
