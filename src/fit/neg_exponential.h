#pragma once
#include <span>

#include "core/console.h"
#include "core/curve_coefficients.h"

namespace bw {

// Modified negative exponential curve(t) = a * exp(-b * t) + d fitted to
// y(1..nfit) by a step search on the rate b (a and d by linear least
// squares for every trial rate), evaluated at positions 1..ncurve into fit.
// Slots written: 1 = a, 2 = b, 5 = d, 6 = search iterations, 7 = sum of the
// data; a rejected rate is reported as b = 0 (the curve is then a + d).
// Failure: slot 2 = -999 and fit[0] = -999 (the rest of fit is not a curve).
void curve(int ncurve, int nfit, std::span<const float> y, std::span<float> fit,
           CurveCoefficients& coef, Console& con);

}  // namespace bw
