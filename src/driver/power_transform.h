#pragma once
// Adaptive power transformation: each series is raised to a power (or
// logged) chosen from how its year-to-year spread grows with its level, so
// that the spread no longer depends on the level, and then rescaled to its
// original range.
#include <span>

#include "core/ring_series_set.h"

namespace bw {

// Least-squares line of y on x over c points, single precision. Returns
// false (slope 0) when the x values give a zero denominator or c < 1.
bool trend2(int c, std::span<const float> x, std::span<const float> y, float& slope,
            float& intercept);

// Transforms every series of the set in place and returns the mean power.
// A series without a usable line (fewer than two level-spread pairs, or all
// pairs at one level) or whose transformed values are all equal is left
// unchanged and counts with power 1.
void slpt1(RingSeriesSet& set, float& mean_power);

// The power of one series from the fitted slope of log spread on log level:
// 1 - slope, 0 below 0.05, at most 1.
float adaptive_power(float slope);

}  // namespace bw
