#pragma once
// Indices of one series from its measurements and its growth curve.
#include <span>

namespace bw {

inline constexpr int index_ratios = 1;
inline constexpr int index_residuals = 2;

// index[k] = x[k] / c[k] for k = 0..n-1 (mode 1, ratios). Mode 2 turns the
// residuals x - c (computed from the ratios) into indices with the mean and
// spread of the ratios: ((r - mean2) / sd2) * sd1 + mean1, negative results
// set to 0. When the ratios or the residuals have no spread (a single value
// or a constant series) every index is mean1 (floored at 0).
void calind(std::span<const float> x, std::span<const float> c, std::span<float> index, int n,
            int mode);

}  // namespace bw
