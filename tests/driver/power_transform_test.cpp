/*
 * Tests the power transform that is chosen per series from how its year-to-year change grows with
 * level. spread_law_series builds float series with a known spread law, and transformed() repeats
 * the expected transform in double precision for comparison. Each case loads one series into a
 * set, runs slpt1, and checks the returned mean power and the output. Cases marked unchanged must
 * come back bit for bit, and the others must match transformed() and keep the original minimum and
 * maximum. Further tests check the power limits and the trend2 line fit, including its
 * zero-denominator result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/ring_series_set.h"
#include "driver/power_transform.h"

namespace {

// A series whose absolute year-to-year change is k * level^s at every step:
// each step solves x -/+ k x^s = previous (by bisection) for an up or a down
// move, so the fitted slope of log change on log level is s.
std::vector<float> spread_law_series(double s, double k, double x0, const std::string& moves) {
  // The result has one value more than moves has characters: x0 plus one per move.
  std::vector<float> out{static_cast<float>(x0)};
  double prev = x0;
  for (char m : moves) {
    const bool up = m == 'u';
    // The root of g is the next value; any character other than 'u' is a down move.
    auto g = [&](double x) { return up ? x - k * std::pow(x, s) - prev : x + k * std::pow(x, s) - prev; };
    // Up roots lie between prev and 10*prev, down roots between 0.3*prev and prev.
    double lo = up ? prev : prev * 0.3, hi = up ? prev * 10 : prev;
    // Keeping the point where g is negative as lo relies on g increasing across the bracket; 200
    // halvings leave it far narrower than float precision.
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo + hi);
      (g(mid) < 0 ? lo : hi) = mid;
    }
    prev = 0.5 * (lo + hi);
    out.push_back(static_cast<float>(prev));
  }
  return out;
}

// Ups and downs are mixed so the levels spread out, giving the log-log fit a range to work on.
const std::string moves = "uuduuddduudduuuddudduuuduudddd";

// The transformation written out for a known power, in double precision.
std::vector<double> transformed(const std::vector<float>& v, double p) {
  std::vector<double> t;
  // Values are floored at 0.01 before a positive power; a power of 0 takes logs, using 0.05 in
  // place of nonpositive values.
  for (float x : v) t.push_back(p > 0 ? std::pow(std::max<double>(x, 0.01), p) : (x > 0 ? std::log(x) : std::log(0.05)));
  const auto [vlo, vhi] = std::minmax_element(v.begin(), v.end());
  const auto [tlo, thi] = std::minmax_element(t.begin(), t.end());
  const double m1 = *tlo, r1 = *thi - *tlo;
  // This linear map sends the transformed minimum to the original minimum and the transformed
  // maximum to the original maximum.
  for (double& z : t) z = (z - m1) * (*vhi - *vlo) / r1 + *vlo;
  return t;
}

struct PowerCase {
  const char* what;
  std::vector<float> series;
  double power;     // expected power of the series
  // When true, the output must equal the input exactly and transformed() is not used.
  bool unchanged;   // left exactly as it was
};

TEST(PowerTransform, Cases) {
  const PowerCase cases[] = {
      {"spread independent of level: p = 1, unchanged", spread_law_series(0.0, 0.2, 1.0, moves), 1.0, false},
      {"spread proportional to level: p = 0, logs", spread_law_series(1.0, 0.2, 1.0, moves), 0.0, false},
      {"slope 0.97: p = 0.03 becomes 0", spread_law_series(0.97, 0.2, 1.0, moves), 0.0, false},
      {"slope -0.2: p = 1.2 becomes 1", spread_law_series(-0.2, 0.1, 1.0, moves), 1.0, false},
      {"slope 0.4: p = 0.6", spread_law_series(0.4, 0.2, 1.0, moves), 0.6, false},
      {"value 0.004 raised to 0.01 before the power",
       [] {
         auto v = spread_law_series(0.0, 0.2, 1.0, moves);
         // 0.004 is floored to 0.01 before the power of 1, and the rescale still maps it to 0.004,
         // the original minimum.
         v[0] = 0.004f;
         return v;
       }(),
       1.0, false},
      {"one pair only", {1.0f, 2.0f}, 1.0, true},
      {"one value", {1.5f}, 1.0, true},
      {"all pairs at one level", {0.0f, 2.0f, 0.0f, 2.0f, -1.0f, 2.0f}, 1.0, true},
      {"all transformed values equal (all below 0.01, p = 1)",
       {0.009f, 0.001f, 0.008f, 0.002f, 0.0085f, 0.0015f}, 1.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bw::RingSeriesSet set;
    bw::append_series(set, "T1", 1901, c.series);
    bw::recompute_set_span(set);
    // Starts at -1 so an unwritten result fails the check.
    float mean_power = -1.0f;
    bw::slpt1(set, mean_power);
    EXPECT_NEAR(mean_power, c.power, 1e-4);
    const auto out = set.run(0);
    ASSERT_EQ(out.size(), c.series.size());
    if (c.unchanged) {
      for (size_t j = 0; j < out.size(); ++j) EXPECT_EQ(out[j], c.series[j]) << j;
      continue;
    }
    const std::vector<double> want = transformed(c.series, c.power);
    // The tolerance is 2e-4 absolute below 1 and relative above it.
    for (size_t j = 0; j < out.size(); ++j) EXPECT_NEAR(out[j], want[j], 2e-4 * std::max(1.0, std::fabs(want[j]))) << j;
    // Rescaled to the original range.
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_FLOAT_EQ(*lo, *std::min_element(c.series.begin(), c.series.end()));
    EXPECT_NEAR(*hi, *std::max_element(c.series.begin(), c.series.end()), 1e-5);
  }
}

TEST(PowerTransform, MeanPowerOfTwoSeries) {
  bw::RingSeriesSet set;
  bw::append_series(set, "A", 1800, spread_law_series(1.0, 0.2, 1.0, moves));  // p = 0
  bw::append_series(set, "B", 1810, spread_law_series(0.4, 0.2, 2.0, moves));  // p = 0.6
  bw::recompute_set_span(set);
  float mean_power = 0;
  bw::slpt1(set, mean_power);
  // The mean of the two powers: (0 + 0.6) / 2.
  EXPECT_NEAR(mean_power, 0.3f, 1e-4);
}

TEST(PowerTransform, PowerLimits) {
  EXPECT_FLOAT_EQ(bw::adaptive_power(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(bw::adaptive_power(-0.2f), 1.0f);
  // 0.97 gives 0, yet 0.95 still gives 0.05.
  EXPECT_FLOAT_EQ(bw::adaptive_power(0.97f), 0.0f);
  EXPECT_FLOAT_EQ(bw::adaptive_power(0.95f), 0.05f);
  EXPECT_FLOAT_EQ(bw::adaptive_power(1.0f), 0.0f);
}

TEST(Trend2, LineAndZeroDenominator) {
  const std::vector<float> x{1, 2, 3, 4}, y{3, 5, 7, 9};
  float b, a;
  // y = 2x + 1, so slope b is 2 and intercept a is 1.
  EXPECT_TRUE(bw::trend2(4, x, y, b, a));
  EXPECT_FLOAT_EQ(b, 2.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  const std::vector<float> same{2, 2, 2};
  // Equal x values leave a zero denominator; only the first 3 of y's 4 values are used: (3+5+7)/3.
  EXPECT_FALSE(bw::trend2(3, same, y, b, a));
  EXPECT_EQ(b, 0.0f);
  EXPECT_FLOAT_EQ(a, 5.0f);  // mean of y over the 3 points
}

}  // namespace
