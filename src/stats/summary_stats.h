#pragma once
// Small summary statistics used throughout the chronology statistics: mean and
// standard deviation, the five-number summary, and an ascending sort.
#include <span>

namespace bw {

// Mean and sample standard deviation (divisor n - 1) of x[0..n-1], single
// precision. n = 0 gives mean = sd = 0; n = 1 gives sd = 0.
void mnsd(std::span<const float> x, int n, float& mean, float& sd);

// Sorts x[0..n-1] ascending in place and returns its five-number summary:
// median, upper and lower hinge (the medians of the highest and lowest
// (n + 1) / 2 values), hinge spread, minimum and maximum. n < 1 returns zeros.
void mfs(std::span<float> x, int n, float& median, float& upper_hinge, float& lower_hinge,
         float& hinge_spread, float& minimum, float& maximum);

// Sorts x[0..n-1] ascending in place.
void qcksrt(int n, std::span<float> x);

}  // namespace bw
