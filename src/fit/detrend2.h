#pragma once
#include <span>

#include "core/console.h"
#include "core/curve_coefficients.h"

namespace bw {

// Fits the regional curve by its RCS curve-fit option code. The fit uses
// y(1..nfit) and writes fit(1..ncurve) (exponential, line, mean, growth
// curves) or fit(1..nfit) (splines and smoothers; code -1: fit(1..nfit-1)).
// coef receives the fit's parameters (all slots zero first). code is changed
// on fallback (1 -> 4, 2 -> 5, 5 -> 6, a failed growth fit 3, 7 or 8 -> 4,
// the line; a failed spline or smoother or an unknown code -> 6, the mean).
// iparam is the typed lowess (-4) or median (-3) window (> 2 years, or
// -1..-100 percent of nfit) and fparam the super smoother's alpha (-5); both
// are read only. s0 is the starting period of the age-dependent spline (-2).
// Code -1 replaces y by rescaled first differences (y(1) = -999) and lowers
// nfit by one.
void detrend2(std::span<float> y, std::span<float> fit, int ncurve, int& nfit,
              CurveCoefficients& coef, int& code, int& iparam, float& fparam, int s0,
              Console& con);

}  // namespace bw
