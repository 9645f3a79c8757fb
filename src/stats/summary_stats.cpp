// Interim five-number summary (replaced by the statistics helpers' version).
#include "stats/summary_stats.h"

#include <algorithm>

namespace bw {
void mfs(std::span<float> x, int n, float& median, float& upper_hinge, float& lower_hinge,
         float& hinge_spread, float& minimum, float& maximum) {
  std::sort(x.begin(), x.begin() + n);
  auto at = [&](int k) { return x[static_cast<size_t>(k - 1)]; };
  minimum = at(1);
  maximum = at(n);
  median = (at(n - n / 2) + at(n / 2 + 1)) * 0.5f;
  int m = (n + 1) / 2, k = m / 2;
  lower_hinge = (at(m - k) + at(k + 1)) * 0.5f;
  upper_hinge = (at(n - k) + at(n - m + k + 1)) * 0.5f;
  hinge_spread = upper_hinge - lower_hinge;
}
}  // namespace bw
