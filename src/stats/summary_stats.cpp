#include "stats/summary_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bw {

void mnsd(std::span<const float> x, int n, float& mean, float& sd) {
  if (n < 1) {
    mean = 0.0f;
    sd = 0.0f;
    return;
  }
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[static_cast<std::size_t>(i)];
  mean = s / static_cast<float>(n);
  if (n < 2) {
    sd = 0.0f;
    return;
  }
  float ss = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = x[static_cast<std::size_t>(i)] - mean;
    ss += d * d;
  }
  sd = std::sqrt(ss / static_cast<float>(n - 1));
}

void qcksrt(int n, std::span<float> x) {
  if (n < 2) return;
  std::sort(x.begin(), x.begin() + n);
}

void mfs(std::span<float> x, int n, float& median, float& upper_hinge, float& lower_hinge,
         float& hinge_spread, float& minimum, float& maximum) {
  if (n < 1) {
    median = upper_hinge = lower_hinge = hinge_spread = minimum = maximum = 0.0f;
    return;
  }
  qcksrt(n, x);
  // 1-based element k of the sorted values.
  auto at = [&](int k) { return x[static_cast<std::size_t>(k - 1)]; };
  minimum = at(1);
  maximum = at(n);
  median = (at(n - n / 2) + at(n / 2 + 1)) * 0.5f;
  const int m = (n + 1) / 2;
  const int k = m / 2;
  lower_hinge = (at(m - k) + at(k + 1)) * 0.5f;
  upper_hinge = (at(n - k) + at(n - m + k + 1)) * 0.5f;
  hinge_spread = upper_hinge - lower_hinge;
}

}  // namespace bw
