#pragma once
// The one place where the two curve-fit dispatchers call the flexible fits
// that live in their own files: the super smoother (curvefits -5, detrend2
// -5), lowess (detrend2 -4), the repeated running median (detrend2 -3) and
// the simplex growth curves (detrend2 3, 7, 8).
#include <span>

#include "core/console.h"
#include "core/curve_coefficients.h"

namespace bw {

// curvefits code -5: writes fit(1..ncurve). Returns false when the fit is
// not available or failed; curvefits then fits the horizontal mean (code 6).
bool curvefits_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                    float alpha, Console& con);

// detrend2 codes -5, -4, -3 (fit(1..nfit)) and 3, 7, 8 (fit(1..ncurve),
// coefficient slots as the growth function reports them; coef arrives
// zeroed). iparam is the typed window of lowess (-4) and the running median
// (-3), fparam the super smoother's alpha (-5); both are only read. Returns
// false when the fit failed (for code 3 also when the fitted curve does not
// decline); detrend2 then takes the code's fallback (3, 7, 8: straight line,
// code 4; the smoothers: the mean, code 6).
bool detrend2_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                   CurveCoefficients& coef, int& iparam, float& fparam, Console& con);

}  // namespace bw
