#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/endings.h"
#include "fit/smoothing_spline.h"
#include "fit_support.h"

namespace {

// The smoothing spline written out densely: (Q'Q + p T) c = Q'y with Q'
// the (n-2) x n second-difference operator [1 -2 1], T = tridiag(1/3, 4/3,
// 1/3) and smooth = y - Q c. With p varying by row, row i carries its own p
// on its diagonal and on its element left of the diagonal, mirrored above.
// Solved by Gaussian elimination with partial pivoting in double.
// qc_out, when given, receives the second differences Q c themselves.
std::vector<double> dense_spline(const std::vector<float>& y, const std::vector<double>& p,
                                 std::vector<double>* qc_out = nullptr) {
  const int n = static_cast<int>(y.size());
  const int m = n - 2;
  std::vector<std::vector<double>> a(m, std::vector<double>(m + 1, 0.0));
  auto qq = [](int i, int j) {  // (Q'Q)(i, j) for the interior
    const int d = std::abs(i - j);
    return d == 0 ? 6.0 : d == 1 ? -4.0 : d == 2 ? 1.0 : 0.0;
  };
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) a[i][j] = qq(i, j);
    a[i][i] += p[i] * 4.0 / 3.0;
    if (i > 0) {
      a[i][i - 1] += p[i] / 3.0;
      a[i - 1][i] += p[i] / 3.0;
    }
    a[i][m] = static_cast<double>(y[i]) - 2.0 * y[i + 1] + y[i + 2];
  }
  for (int k = 0; k < m; ++k) {
    int piv = k;
    for (int i = k + 1; i < m; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    for (int i = k + 1; i < m; ++i) {
      const double f = a[i][k] / a[k][k];
      if (f == 0.0) continue;
      for (int j = k; j <= m; ++j) a[i][j] -= f * a[k][j];
    }
  }
  std::vector<double> c(m);
  for (int i = m - 1; i >= 0; --i) {
    double s = a[i][m];
    for (int j = i + 1; j < m; ++j) s -= a[i][j] * c[j];
    c[i] = s / a[i][i];
  }
  std::vector<double> smooth(n);
  for (int t = 0; t < n; ++t) {
    double qc = 0.0;  // (Q c)(t) = c(t) - 2 c(t-1) + c(t-2)
    if (t < m) qc += c[t];
    if (t - 1 >= 0 && t - 1 < m) qc -= 2.0 * c[t - 1];
    if (t - 2 >= 0 && t - 2 < m) qc += c[t - 2];
    smooth[t] = y[t] - qc;
    if (qc_out) qc_out->push_back(qc);
  }
  return smooth;
}

// p = 6 (cos w - 1)^2 / (cos w + 2), w = 2 pi / s, with the square formed
// first (as the formula reads) and then scaled by 6.
double p_of(double s) {
  const double w = 2.0 * std::numbers::pi / s;
  const double d = std::cos(w) - 1.0;
  const double square = d * d;
  return 6.0 * square / (std::cos(w) + 2.0);
}

void expect_close(const std::vector<float>& fit, const std::vector<double>& ref, const std::string& what) {
  for (size_t t = 0; t < ref.size(); ++t)
    ASSERT_NEAR(fit[t], ref[t], 1e-5 * std::max(1.0, std::fabs(ref[t]))) << what << " t=" << t;
}

TEST(SmoothingSpline, MatchesDenseSolution) {
  struct Case {
    std::vector<float> y;
    int period;
  };
  std::vector<Case> cases = {
      {fittest::random_series(4, 1), 10},
      {fittest::random_series(5, 2), 3},
      {fittest::random_series(50, 3), 20},
      {fittest::random_series(50, 4), 2},
      {fittest::random_series(1000, 5), 67},
  };
  const auto real = fittest::tucson_series(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/wa082.rwl", "712011");
  ASSERT_EQ(real.size(), 173u);
  cases.push_back({real, 32});
  for (const auto& c : cases) {
    fittest::TestConsole tc;
    const int n = static_cast<int>(c.y.size());
    std::vector<float> fit(static_cast<size_t>(n), -555.0f);
    float p = 0.0f;
    bw::spline(n, c.y, fit, p, c.period, tc.con);
    EXPECT_FLOAT_EQ(p, static_cast<float>(p_of(c.period)));
    std::vector<double> qc;
    const auto ref = dense_spline(c.y, std::vector<double>(static_cast<size_t>(n - 2), p_of(c.period)), &qc);
    expect_close(fit, ref, "n=" + std::to_string(n));
    // The second differences are rounded to single precision first and then
    // subtracted from the data in single precision.
    for (int t = 0; t < n; ++t) ASSERT_EQ(fit[t], c.y[t] - static_cast<float>(qc[t])) << "n=" << n << " t=" << t;
    EXPECT_EQ(tc.out.str(), "");
  }
}

TEST(SmoothingSpline, VaryingPeriodsMatchDenseSolution) {
  // spline2 with its own periods, and spline1's period 9 (min(i + 8, n)).
  fittest::TestConsole tc;
  const auto y = fittest::random_series(60, 11);
  std::vector<int> periods(60);
  bw::lsmake(60, 5, periods);
  std::vector<double> p2(58), p9(58);
  for (int i = 1; i <= 58; ++i) {
    p2[i - 1] = p_of(4 + i);
    p9[i - 1] = p_of(std::min(i + 8, 60));
  }
  std::vector<float> fit(60);
  bw::spline2(60, y, fit, periods, tc.con);
  expect_close(fit, dense_spline(y, p2), "spline2");
  bw::spline1(60, y, fit, 9, tc.con);
  expect_close(fit, dense_spline(y, p9), "spline1 period 9");
}

TEST(SmoothingSpline, StraightLineIsReproducedExactly) {
  fittest::TestConsole tc;
  std::vector<float> y(30);
  for (int t = 0; t < 30; ++t) y[t] = 4.0f - 0.125f * static_cast<float>(t);
  std::vector<int> periods(30);
  bw::lsmake(30, 10, periods);
  for (int period : {2, 9, 15, 200}) {
    std::vector<float> fit(30);
    bw::spline1(30, y, fit, period, tc.con);
    EXPECT_EQ(fit, y) << period;
  }
  std::vector<float> fit(30);
  bw::spline2(30, y, fit, periods, tc.con);
  EXPECT_EQ(fit, y);
}

TEST(SmoothingSpline, SmoothingParameters) {
  fittest::TestConsole tc;
  const auto y = fittest::random_series(10, 3);
  std::vector<float> fit(10);
  float p = 0.0f;
  bw::spline(10, y, fit, p, 2, tc.con);
  EXPECT_EQ(p, 24.0f);  // w = pi: 6 * 4 / 1
  // Periods below 2 are taken as 2 (they would give no number).
  for (int period : {1, 0, -5}) {
    std::vector<float> low(10);
    bw::spline(10, y, low, p, period, tc.con);
    EXPECT_EQ(p, 24.0f) << period;
    EXPECT_EQ(low, fit) << period;
  }
  // Bit for bit, in the order of the formula.
  for (int s = 2; s <= 6000; ++s) ASSERT_EQ(bw::spline_parameter(s), p_of(s)) << s;
  // A very long period approaches the least-squares line.
  bw::spline(10, y, fit, p, 100000, tc.con);
  EXPECT_LT(p, 1e-15f);
}

TEST(SmoothingSpline, Period8IsTwentyYears) {
  fittest::TestConsole tc;
  const auto y = fittest::random_series(80, 9);
  std::vector<float> f8(80), f20(80), f9(80);
  bw::spline1(80, y, f8, 8, tc.con);
  bw::spline1(80, y, f20, 20, tc.con);
  EXPECT_EQ(f8, f20);
  float p = 0.0f;
  bw::spline(80, y, f9, p, 8, tc.con);  // plain spline has no special periods
  EXPECT_NE(f9, f20);
}

TEST(SmoothingSpline, HalfAmplitudeAtThePeriod) {
  fittest::TestConsole tc;
  const int n = 800, s = 40;
  std::vector<float> y(n), fit(n);
  for (int t = 1; t <= n; ++t) y[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / s));
  bw::spline1(n, y, fit, s, tc.con);
  float amp = 0.0f;
  for (int t = 200; t < 600; ++t) amp = std::max(amp, std::fabs(fit[t]));
  EXPECT_NEAR(amp, 0.5f, 0.002f);
  // Much shorter periods are removed, much longer ones kept.
  for (int t = 1; t <= n; ++t) y[t - 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * t / 400.0));
  bw::spline1(n, y, fit, s, tc.con);
  for (int t = 200; t < 600; ++t) ASSERT_NEAR(fit[t], y[t], 0.01f) << t;
}

TEST(SmoothingSpline, TooFewValuesMarkOnlyTheFirstPosition) {
  fittest::TestConsole tc;
  const std::vector<float> y = {1.0f, 2.0f, 3.0f};
  std::vector<float> fit(3, -555.0f);
  bw::spline1(3, y, fit, 20, tc.con);
  EXPECT_EQ(fit, (std::vector<float>{-9998.0f, -555.0f, -555.0f}));
  EXPECT_TRUE(bw::spline_failed(fit));
  float p = 7.0f;
  bw::spline(3, y, fit, p, 20, tc.con);
  EXPECT_EQ(p, 7.0f);  // nothing but the mark is written
  EXPECT_EQ(tc.out.str(), "");
}

TEST(SmoothingSpline, TooLongSeriesIsAFatalStop) {
  fittest::TestConsole tc;
  std::vector<float> y(6001, 1.0f), fit(6001);
  try {
    bw::spline1(6001, y, fit, 20, tc.con);
    FAIL() << "spline1 returned";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::fatal);
  }
  EXPECT_EQ(tc.out.str(),
            "\n *** series too long for spline subroutine ***\n"
            " *** enlarge mxy parameter in subroutine ***\n\n");
  // 6000 values are within capacity.
  std::vector<float> ok(6000, 1.0f), okfit(6000);
  bw::spline1(6000, ok, okfit, 20, tc.con);
  EXPECT_FLOAT_EQ(okfit[5999], 1.0f);
}

TEST(Lsmake, PeriodsGrowByOneYear) {
  std::vector<int> periods(4, -1);
  bw::lsmake(1, 30, periods);
  EXPECT_EQ(periods, (std::vector<int>{30, -1, -1, -1}));
  bw::lsmake(4, 30, periods);
  EXPECT_EQ(periods, (std::vector<int>{30, 31, 32, 33}));
}

}  // namespace
