#pragma once
// Cubic smoothing splines of equally spaced data. The stiffness of every row
// is a period s in years: the spline keeps half the amplitude of a sinusoid
// of period s. A failed spline is signalled in fit[0] only: -9998 for fewer
// than four values, -9999 when the system is not positive definite (the
// rest of fit is then unchanged).
#include <span>

#include "core/console.h"

namespace bw {

// Smoothing parameter of a period of s years: w = 2 pi / s,
// p = 6 (cos w - 1)^2 / (cos w + 2). Periods below 2 are taken as 2.
double spline_parameter(int period);

// True when fit[0] holds one of the failure marks of the splines.
bool spline_failed(std::span<const float> fit);

// One period for every row; p returns its smoothing parameter.
void spline(int n, std::span<const float> y, std::span<float> fit, float& p, int period,
            Console& con);

// One period for every row, except: period 8 is taken as 20, and period 9
// gives row i the period min(i + 8, n).
void spline1(int n, std::span<const float> y, std::span<float> fit, int period, Console& con);

// Age-dependent spline: row i has the period periods[i-1].
void spline2(int n, std::span<const float> y, std::span<float> fit, std::span<const int> periods,
             Console& con);

// Periods of the age-dependent spline: s0, s0 + 1, ..., s0 + n - 1.
void lsmake(int n, int s0, std::span<int> periods);

}  // namespace bw
