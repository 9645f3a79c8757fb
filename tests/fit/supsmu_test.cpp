/*
 * Checks bw::supsmu, bw::smooth and bw::friedman_curve on unit-spaced positions 1..n. It compares
 * them with stored reference curves and tests properties whose results can be worked out by hand:
 * straight lines stay straight, the weighted-mean fallbacks, the width of a fixed-span window,
 * tied positions and the effect of alpha on roughness. Most tests go through run_supsmu, so the
 * positions, weights and scratch size are the same throughout. The detrending tests build their
 * expected curve from run_supsmu, so friedman_curve must match it bit for bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/supsmu.h"
#include "fit/smoother_reference.h"

namespace {

using bw_test::read_smoother_reference;

// Uses positions 1..n and unit weights with a scratch buffer of 7 * n floats, the same ratio as
// the direct calls below (28 for 4 values, 42 for 6); smo receives the fitted curve.
std::vector<float> run_supsmu(const std::vector<float>& y, float span, float alpha) {
  const int n = static_cast<int>(y.size());
  std::vector<float> x(y.size()), w(y.size(), 1.0f), smo(y.size()), sc(7 * y.size());
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  bw::supsmu(n, x, y, w, 1, span, alpha, smo, sc);
  return smo;
}

TEST(Supsmu, AgreesWithReferenceImplementation) {
  struct Curve {
    const char* column;
    float span, alpha;
  };
  // Span 0 lets the span be chosen by cross-validation, with alpha as the bass setting; span 0.3
  // is the fixed-span fit. Each entry names the reference column it must reproduce.
  const Curve curves[] = {{"supsmu_cv_alpha0", 0.0f, 0.0f}, {"supsmu_cv_alpha3", 0.0f, 3.0f},
                          {"supsmu_cv_alpha7", 0.0f, 7.0f}, {"supsmu_cv_alpha9", 0.0f, 9.0f},
                          {"supsmu_span0.3", 0.3f, 0.0f}};
  for (const char* file : bw_test::smoother_fixtures) {
    auto ref = read_smoother_reference(file);
    ASSERT_FALSE(ref.y.empty()) << file;
    for (const auto& c : curves) {
      auto got = run_supsmu(ref.y, c.span, c.alpha);
      // curves.at throws if a column is missing from a fixture, so a missing column fails the test
      // instead of being skipped.
      double d = bw_test::max_relative_deviation(got, ref.curves.at(c.column));
      EXPECT_LT(d, 1e-4)
          << file << " " << c.column;
    }
  }
}

}  // namespace

namespace {

std::vector<float> positions(int n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  return x;
}

// Sum of squared second differences; a straight line scores 0. For s = {0, 1, 3}: d2 = 3 - 2*1 + 0
// = 1, so r = 1.
double roughness(const std::vector<float>& s) {
  double r = 0.0;
  for (size_t t = 2; t < s.size(); ++t) {
    const double d2 = static_cast<double>(s[t]) - 2.0 * s[t - 1] + s[t - 2];
    r += d2 * d2;
  }
  return r;
}

TEST(Supsmu, StraightLineGivesStraightLine) {
  // The lengths include 5, just above the under-5 mean case, and 39 and 40 on either side of
  // friedman_curve's span switch.
  for (int n : {5, 12, 39, 40, 150}) {
    std::vector<float> y(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) y[t] = 2.5f - 0.01f * static_cast<float>(t + 1);
    for (float span : {0.0f, 0.3f})
      for (float alpha : {0.0f, 9.0f}) {
        auto s = run_supsmu(y, span, alpha);
        for (int t = 0; t < n; ++t) EXPECT_NEAR(s[t], y[t], 1e-5) << n << " " << span << " " << t;
      }
  }
}

TEST(Supsmu, ShortSeriesAndConstantAbscissaGiveTheWeightedMean) {
  // Fewer than 5 values: the weighted mean everywhere.
  const std::vector<float> y = {1.0f, 4.0f, 2.0f, 9.0f};
  // Weighted mean (1*1 + 4*1 + 2*2 + 9*0) / (1 + 1 + 2 + 0) = 9/4; the zero weight drops the 9
  // entirely.
  const std::vector<float> w = {1.0f, 1.0f, 2.0f, 0.0f};
  std::vector<float> x = positions(4), smo(4), sc(28);
  bw::supsmu(4, x, y, w, 1, 0.0f, 0.0f, smo, sc);
  for (float v : smo) EXPECT_FLOAT_EQ(v, 9.0f / 4.0f);
  // x(n) <= x(1), any length.
  std::vector<float> same(6, 3.0f), y6 = {1, 2, 3, 4, 5, 9}, w6(6, 1.0f), s6(6), sc6(42);
  // All positions equal: the unweighted mean (1+2+3+4+5+9)/6 = 24/6 = 4, even with 6 values and
  // span 0.3.
  bw::supsmu(6, same, y6, w6, 1, 0.3f, 0.0f, s6, sc6);
  for (float v : s6) EXPECT_FLOAT_EQ(v, 4.0f);
  // Zero weights: 0.
  std::vector<float> w0(4, 0.0f);
  // With every weight zero the output is exactly 0, not a division by a zero total.
  bw::supsmu(4, x, y, w0, 1, 0.0f, 0.0f, smo, sc);
  for (float v : smo) EXPECT_EQ(v, 0.0f);
}

TEST(Supsmu, FixedSpanWindowWidth) {
  // Span 0.3 of 30 values: ibw = trunc(0.5 * 0.3 * 30 + 0.5) = 5, an 11-point
  // window. A unit spike at position 16 (0-based 15) is seen from positions
  // 10..20 (0-based) only, and at its centre the local line is flat at 1/11.
  std::vector<float> y(30, 0.0f), x = positions(30), w(30, 1.0f), smo(30), acvr(30);
  y[15] = 1.0f;
  bw::smooth(30, x, y, w, 0.3f, -1, 0.0f, smo, {});
  EXPECT_NEAR(smo[15], 1.0 / 11.0, 1e-7);
  // The spike at index 15 with ibw = 5 reaches indices 10..20, so 9 and 21 stay exactly zero.
  EXPECT_EQ(smo[9], 0.0f);
  EXPECT_NE(smo[10], 0.0f);
  EXPECT_NE(smo[20], 0.0f);
  EXPECT_EQ(smo[21], 0.0f);
  // Cross-validated residual at the spike: |1 - 1/11| / (1 - 1/11).
  bw::smooth(30, x, y, w, 0.3f, 1, 0.0f, smo, acvr);
  EXPECT_NEAR(acvr[15], 1.0, 1e-6);
}

TEST(Supsmu, TiedAbscissaeShareTheirFit) {
  const std::vector<float> x = {1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<float> y = {1, 3, 2, 5, 4, 6, 5, 8, 7, 9, 8, 11}, w(12, 1.0f), smo(12);
  // Indices 2, 3 and 4 share x = 3 and must receive bit-identical fitted values.
  bw::smooth(12, x, y, w, 0.3f, -1, 0.0f, smo, {});
  EXPECT_EQ(smo[2], smo[3]);
  EXPECT_EQ(smo[3], smo[4]);
}

TEST(Supsmu, BassControlStiffensTheCurve) {
  auto ref = bw_test::read_smoother_reference("co021_641114.csv");
  const double r0 = roughness(run_supsmu(ref.y, 0.0f, 0.0f));
  const double r9 = roughness(run_supsmu(ref.y, 0.0f, 9.0f));
  EXPECT_LT(r9, r0);
  // Alpha outside (0, 10] is the plain cross-validated choice.
  EXPECT_EQ(run_supsmu(ref.y, 0.0f, -1.0f), run_supsmu(ref.y, 0.0f, 0.0f));
  EXPECT_EQ(run_supsmu(ref.y, 0.0f, 11.0f), run_supsmu(ref.y, 0.0f, 0.0f));
}

TEST(Supsmu, DetrendingCurveSpanAndExtension) {
  auto ref = bw_test::read_smoother_reference("syn150.csv");
  // Fewer than 40 values: the fixed span 0.3; 40 and more: cross-validated.
  for (int n : {39, 40}) {
    std::vector<float> y(ref.y.begin(), ref.y.begin() + n), curve(static_cast<size_t>(n));
    bw::friedman_curve(y, n, n, 0.0f, curve);
    // The EQ/NE pair pins the choice: 39 values must match the fixed 0.3 span and differ from the
    // cross-validated fit; at 40 the roles swap.
    EXPECT_EQ(curve, run_supsmu(y, n < 40 ? 0.3f : 0.0f, 0.0f)) << n;
    EXPECT_NE(curve, run_supsmu(y, n < 40 ? 0.0f : 0.3f, 0.0f)) << n;
  }
  // ncurve > nfit: the first curve extended flat and smoothed again.
  const int nfit = 100, ncurve = 150;
  // Pre-filled with -5 so that any element friedman_curve leaves unwritten shows up in the
  // comparison.
  std::vector<float> curve(ncurve, -5.0f);
  bw::friedman_curve(ref.y, ncurve, nfit, 3.0f, curve);
  std::vector<float> first = run_supsmu(std::vector<float>(ref.y.begin(), ref.y.begin() + nfit), 0.0f, 3.0f);
  std::vector<float> ext(ref.y.begin(), ref.y.begin() + ncurve);
  // Positions 100..149 repeat first[99], the last value of the 100-point fit, before the second
  // smoothing.
  for (int t = nfit; t < ncurve; ++t) ext[t] = first[nfit - 1];
  EXPECT_EQ(curve, run_supsmu(ext, 0.0f, 3.0f));
}

}  // namespace
