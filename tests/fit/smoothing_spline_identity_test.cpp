// The spline builds, factors and forward-solves its band system in one pass
// over the rows and takes its parameters from a table; these tests compare
// it, bit for bit, with the spline as first written: the whole band set up,
// then factored, then solved forward and back, with the parameter computed
// for every new period.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "fit/smoothing_spline.h"

namespace {

// ---- Literal reference -----------------------------------------------------

double ref_parameter(int period) {
  // Periods below 2 are clamped to 2. With s = 2, w = pi, cos w = -1, the square is 4 and the
  // divisor 1, so p = 24. The operation order is kept, since the spline tests compare bits.
  const double s = period < 2 ? 2.0 : static_cast<double>(period);
  const double w = 2.0 * std::numbers::pi / s;
  const double cw = std::cos(w);
  const double sq = (cw - 1.0) * (cw - 1.0);
  return 6.0 * sq / (cw + 2.0);
}

template <class PeriodOfRow>
void ref_spline(int n, const std::vector<float>& y, std::vector<float>& fit, PeriodOfRow period_of_row,
                bw::Console& con) {
  // These truncated constants, not exact thirds, must be used for the bitwise comparison to hold.
  constexpr double third = 0.33333333333333;
  constexpr double four_thirds = 1.33333333333333;
  // With fewer than four values, only fit[0] is marked with -9998 and the rest is untouched.
  if (n < 4) {
    fit[0] = -9998.0f;
    return;
  }
  // There is one row per interior second difference. l2, l1 and l0 hold the two sub-diagonals and
  // the diagonal of the symmetric band, and r holds the second differences of y.
  const int m = n - 2;
  std::vector<double> l2(m), l1(m), l0(m), r(m);
  int last_period = -1;
  double p = 0.0;
  for (int i = 0; i < m; ++i) {
    // Row i takes the period of 1-based row i + 1. The parameter is recomputed only when that
    // period changes from the previous row.
    const int s = period_of_row(i + 1);
    if (s != last_period) {
      p = ref_parameter(s);
      last_period = s;
    }
    // The first rows have no left neighbours. The band is (1, -4, 6) from the second differences
    // plus p times (1/3, 4/3).
    l2[i] = i >= 2 ? 1.0 : 0.0;
    l1[i] = i >= 1 ? p * third - 4.0 : 0.0;
    l0[i] = p * four_thirds + 6.0;
    r[i] = static_cast<double>(y[i]) - 2.0 * static_cast<double>(y[i + 1]) + static_cast<double>(y[i + 2]);
  }
  // The pivot is refused when g * eps no longer raises the diagonal, which covers any g <= 0 and a
  // g too small against diag. The message is printed and fit[0] is marked with -9999.
  const double eps = 1.0 / (16.0 * m);
  for (int i = 0; i < m; ++i) {
    double a2 = 0.0, a1 = 0.0;
    // This is a banded Cholesky done in place. l0[i-2] and l0[i-1] already hold earlier
    // square-root pivots, and l1[i-1] holds row i-1's factor entry.
    if (i >= 2) a2 = l2[i] / l0[i - 2];
    if (i >= 1) a1 = (l1[i] - a2 * l1[i - 1]) / l0[i - 1];
    const double diag = l0[i];
    const double g = diag - a2 * a2 - a1 * a1;
    if (!(diag + g * eps > diag)) {
      con.raw_line(">> sbr spline: matrix not positive definite");
      fit[0] = -9999.0f;
      return;
    }
    l2[i] = a2;
    l1[i] = a1;
    l0[i] = std::sqrt(g);
  }
  // Forward solve with the factor, then back solve with its transpose. Row i of the transpose
  // reads l1[i+1] and l2[i+2], the column below the diagonal.
  for (int i = 0; i < m; ++i) {
    double v = r[i];
    if (i >= 2) v -= l2[i] * r[i - 2];
    if (i >= 1) v -= l1[i] * r[i - 1];
    r[i] = v / l0[i];
  }
  for (int i = m - 1; i >= 0; --i) {
    double v = r[i];
    if (i + 1 < m) v -= l1[i + 1] * r[i + 1];
    if (i + 2 < m) v -= l2[i + 2] * r[i + 2];
    r[i] = v / l0[i];
  }
  // Each value of Q c is rounded to float and then subtracted from y in float. For n = 4 (m = 2)
  // the loop is empty and the four end formulas cover every position.
  auto put = [&](int t, double v) { fit[t] = y[t] - static_cast<float>(v); };
  put(0, r[0]);
  put(1, r[1] - 2.0 * r[0]);
  for (int k = 2; k < m; ++k) put(k, r[k - 2] - 2.0 * r[k - 1] + r[k]);
  put(n - 2, r[m - 2] - 2.0 * r[m - 1]);
  put(n - 1, r[m - 1]);
}

// ---- Comparison --------------------------------------------------------------

int first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

// The series decays from 2.4 toward 0.4, with noise drawn from the shared generator.
std::vector<float> ring_series(int n, std::mt19937& g) {
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::vector<float> y(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t)
    y[t] = 0.4f + 2.0f * std::exp(-0.01f * static_cast<float>(t)) + 0.3f * nd(g);
  return y;
}

TEST(SplineIdentity, ParametersOfEveryTabledPeriod) {
  // The range covers the clamp below 2 and long periods, and comparing bytes demands exact bit
  // equality of the doubles.
  for (int s = -5; s <= 12010; ++s) {
    const double got = bw::spline_parameter(s), want = ref_parameter(s);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << s;
  }
}

TEST(SplineIdentity, FixedAgeDependentAndGrowingPeriods) {
  std::mt19937 g(16201);
  std::istringstream in;
  std::ostringstream out_fast, out_slow;
  bw::Console con_fast(in, out_fast), con_slow(in, out_slow);
  // n = 1 and 3 take the too-few path. The periods include 1, which is clamped, and a huge one
  // whose parameter is nearly zero.
  for (int n : {1, 3, 4, 5, 17, 100, 351, 2000, 6000}) {
    const auto y = ring_series(n, g);
    for (int period : {1, 2, 9, 20, 32, 50, 300, 7000, 2000000000}) {
      std::vector<float> fast(static_cast<size_t>(n), -7.0f), slow = fast;
      float p = 0.0f;
      bw::spline(n, y, fast, p, period, con_fast);
      ref_spline(n, y, slow, [period](int) { return period; }, con_slow);
      EXPECT_EQ(first_difference(fast, slow), -1) << "spline n=" << n << " period=" << period;
    }
    // spline1 with 9: row i has min(i + 8, n).
    std::vector<float> fast(static_cast<size_t>(n), -7.0f), slow = fast;
    bw::spline1(n, y, fast, 9, con_fast);
    ref_spline(n, y, slow, [n](int i) { return i + 8 < n ? i + 8 : n; }, con_slow);
    EXPECT_EQ(first_difference(fast, slow), -1) << "spline1 9 n=" << n;
    // Age-dependent periods from several starts, negative ones included.
    for (int s0 : {-40, 0, 10, 50, 11990}) {
      std::vector<int> periods(static_cast<size_t>(std::max(n, 1)));
      // lsmake fills periods from s0 upward by one per row, and 1-based row i reads periods[i-1].
      bw::lsmake(n, s0, periods);
      std::vector<float> f2(static_cast<size_t>(n), -7.0f), s2 = f2;
      bw::spline2(n, y, f2, periods, con_fast);
      ref_spline(n, y, s2, [&](int i) { return periods[static_cast<size_t>(i - 1)]; }, con_slow);
      EXPECT_EQ(first_difference(f2, s2), -1) << "spline2 n=" << n << " s0=" << s0;
    }
  }
  // Both streams must match in full, so any failure messages must appear in the same order.
  EXPECT_EQ(out_fast.str(), out_slow.str());
}

TEST(SplineIdentity, ScratchReusedAcrossLengths) {
  // A long fit followed by short ones: the kept scratch must not leak into
  // the next fit.
  std::mt19937 g(16202);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  // The lengths alternate long and short, and 3001 after 5 makes the scratch grow again.
  for (int n : {3000, 12, 700, 5, 3001}) {
    const auto y = ring_series(n, g);
    std::vector<float> fast(static_cast<size_t>(n)), slow(static_cast<size_t>(n));
    bw::spline1(n, y, fast, 30, con);
    ref_spline(n, y, slow, [](int) { return 30; }, con);
    EXPECT_EQ(first_difference(fast, slow), -1) << n;
  }
}

}  // namespace
