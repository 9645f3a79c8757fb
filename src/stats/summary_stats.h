#pragma once
#include <span>

namespace bw {
// Five-number summary; sorts x[0..n-1] ascending in place.
void mfs(std::span<float> x, int n, float& median, float& upper_hinge, float& lower_hinge,
         float& hinge_spread, float& minimum, float& maximum);
}  // namespace bw
