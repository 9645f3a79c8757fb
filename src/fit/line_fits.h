#pragma once
#include <span>

#include "core/console.h"

namespace bw {

// Least-squares line y = slope * t + intercept over t = 1..nfit (sums in
// double), evaluated at t = 1..ncurve into fit. Fewer than two values: slope
// 0 and intercept = the mean.
void trend(int ncurve, int nfit, std::span<const float> y, std::span<float> fit, float& slope,
           float& intercept);

// The mean of y(1..nfit) (single precision) copied into fit(1..ncurve).
// nfit <= 0 is a fatal stop ("error in xmean: n=0").
void xmean(std::span<const float> y, std::span<float> fit, int ncurve, int nfit, Console& con);

// The mean of y(1..n) in single precision. n <= 0 is a fatal stop
// ("error in xmean2: n=0").
float xmean2(std::span<const float> y, int n, Console& con);

}  // namespace bw
