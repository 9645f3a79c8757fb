/*
 * For each series of the set, slpt1 pairs the log of every value with the log of its absolute
 * change from the year before, fits a line through the pairs with trend2, and turns the slope into
 * a power with adaptive_power. The series is raised to that power, or logged when the power is 0,
 * and then mapped linearly back onto its original minimum and range. The result is written through
 * the span the set hands out, so the set's storage changes in place, and the powers used are
 * averaged into mean_power.
 */
#include "driver/power_transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bw {

namespace {
constexpr float lower_power_limit = 0.05f;
constexpr float upper_power_limit = 1.0f;
// With a positive power, values below 0.01 are raised to 0.01 first, so pow never gets a base at
// or below zero.
constexpr float value_floor = 0.01f;
// Used only on the log branch (power 0), for values at or below zero, which have no logarithm.
constexpr float log_of_nonpositive = -2.9957323f;  // ln 0.05
}  // namespace

bool trend2(int c, std::span<const float> x, std::span<const float> y, float& slope,
            float& intercept) {
  if (c < 1) {
    slope = 0.0f;
    intercept = 0.0f;
    return false;
  }
  float sx = 0.0f, sxx = 0.0f, sy = 0.0f, sxy = 0.0f;
  for (int i = 0; i < c; ++i) {
    const float xi = x[static_cast<std::size_t>(i)];
    const float yi = y[static_cast<std::size_t>(i)];
    sx += xi;
    sxx += xi * xi;
    sy += yi;
    sxy += xi * yi;
  }
  const float fc = static_cast<float>(c);
  // d is c times the variance of x and is zero when all x are equal, e.g. x = 2, 2, 2: sxx = 12
  // and sx * sx / c = 36 / 3 = 12.
  const float d = sxx - sx * sx / fc;
  const bool fitted = d != 0.0f;
  slope = fitted ? (sxy - sy * sx / fc) / d : 0.0f;
  intercept = sy / fc - slope * sx / fc;
  return fitted;
}

float adaptive_power(float slope) {
  float p = 1.0f - slope;
  // Examples: slope 0.4 gives 0.6; slope 0.98 gives 0.02, below the limit, so 0 (log transform);
  // slope -0.3 gives 1.3, capped at 1.
  if (p < lower_power_limit) p = 0.0f;
  if (p > upper_power_limit) p = upper_power_limit;
  return p;
}

void slpt1(RingSeriesSet& set, float& mean_power) {
  float power_sum = 0.0f;
  std::vector<float> lx, ly, t;
  for (int i = 0; i < set.series_count; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    const int n = set.last_year[u] - set.first_year[u] + 1;
    std::span<float> run = set.run(i);
    // The length comes from the series' years, clipped to the run's storage, and is 0 when
    // last_year < first_year.
    std::span<float> v = run.first(std::min(run.size(), static_cast<std::size_t>(std::max(n, 0))));
    if (v.empty()) {
      power_sum += 1.0f;
      continue;
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const float m0 = *lo;
    const float r0 = *hi - *lo;

    // Level-spread pairs: log value against log absolute change.
    lx.clear();
    ly.clear();
    // Pairs start at the second value, which is the first with a previous year; zero or negative
    // values and zero changes are skipped because they have no logarithm.
    for (std::size_t j = 1; j < v.size(); ++j) {
      const float a = v[j];
      const float b = std::fabs(v[j] - v[j - 1]);
      if (a > 0.0f && b > 0.0f) {
        lx.push_back(std::log(a));
        ly.push_back(std::log(b));
      }
    }
    const int q = static_cast<int>(lx.size());
    // All pairs at one level leave no line to fit (the denominator is zero
    // apart from rounding).
    const bool one_level = q > 0 && std::all_of(lx.begin(), lx.end(), [&](float z) { return z == lx[0]; });
    float slope = 0.0f, intercept = 0.0f;
    if (q < 2 || one_level || !trend2(q, lx, ly, slope, intercept)) {
      power_sum += 1.0f;
      continue;
    }
    const float p = adaptive_power(slope);

    t.assign(v.begin(), v.end());
    for (float& z : t) {
      if (p > 0.0f)
        z = std::pow(std::max(z, value_floor), p);
      else
        z = z > 0.0f ? std::log(z) : log_of_nonpositive;
    }
    const auto [tlo, thi] = std::minmax_element(t.begin(), t.end());
    const float m1 = *tlo;
    const float r1 = *thi - *tlo;
    if (r1 == 0.0f) {  // nothing to rescale: keep the series as it was
      power_sum += 1.0f;
      continue;
    }
    // The transformed minimum lands on m0 and the transformed maximum on m0 + r0, e.g. m0 0.2 and
    // r0 1.6 give an output range of 0.2 to 1.8.
    for (std::size_t j = 0; j < v.size(); ++j) v[j] = (t[j] - m1) * r0 / r1 + m0;
    power_sum += p;
  }
  // Every series, skipped ones included, counts in the mean; an empty set gives 0.
  mean_power = set.series_count > 0 ? power_sum / static_cast<float>(set.series_count) : 0.0f;
}

}  // namespace bw
