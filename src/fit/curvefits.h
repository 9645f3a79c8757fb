#pragma once
#include <span>

#include "core/console.h"
#include "core/curve_coefficients.h"

namespace bw {

// Fits the detrending curve of one series by its curve-fit option code.
// y holds positions 1..ncurve; the fit uses y(1..nfit) (code 8: all ncurve
// values) and writes fit(1..ncurve), or fit(1..nfit) for the splines of
// codes >= 10 and <= -10. code is changed when a fit falls back to a simpler
// one (1 -> 3, 2 -> 4 -> 6, 4 -> 6, and any failed or unknown fit -> 6,
// the horizontal mean). alpha is the super smoother's bass control, s0 the
// starting period of the age-dependent spline (code 8) and end_rule 1 forces
// that spline to be non-increasing at its end. The coefficient slots of the
// fit are copied to coef when it is given.
void curvefits(std::span<const float> y, std::span<float> fit, int ncurve, int nfit, int& code,
               float alpha, int s0, int end_rule, Console& con, CurveCoefficients* coef = nullptr);

// Period of a percent-of-length spline code (<= -10): trunc(|code| / 100 * n)
// in single precision, so -29 on 100 values is 29 years.
int percent_period(int code, int n);

// True when fit(1..n) holds only finite values.
bool finite_curve(std::span<const float> fit, int n);

// The non-increasing end rule of the age-dependent spline: walking back from
// position n while the curve rises (never past position 1), the rising end
// is flattened to the value where the walk stopped and the age-dependent
// spline with periods s0, s0 + 1, ... is fitted again to the flattened
// curve. A curve that does not rise at its end is left as it is.
void nonincreasing_end(std::span<float> fit, int n, int s0, Console& con);

}  // namespace bw
