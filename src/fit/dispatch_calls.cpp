#include "fit/dispatch_calls.h"

namespace bw {

// TEMPORARY: the super smoother, lowess, running-median and simplex fits are
// not linked in yet. Every code routed here reports "no fit", so the
// dispatchers take the fallback of the code. Replace the two bodies below
// with the real calls (switch on code).

bool curvefits_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                    float alpha, Console& con) {
  (void)code, (void)y, (void)fit, (void)ncurve, (void)nfit, (void)alpha, (void)con;
  switch (code) {
    case -5:  // super smoother (TEMPORARY: falls back to the mean)
    default:
      return false;
  }
}

bool detrend2_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                   CurveCoefficients& coef, int& iparam, float& fparam, Console& con) {
  (void)y, (void)fit, (void)ncurve, (void)nfit, (void)coef, (void)iparam, (void)fparam, (void)con;
  switch (code) {
    case -5:  // super smoother            (TEMPORARY: falls back to the mean, code 6)
    case -4:  // lowess                    (TEMPORARY: falls back to the mean, code 6)
    case -3:  // repeated running median   (TEMPORARY: falls back to the mean, code 6)
    case 3:   // general neg. exponential  (TEMPORARY: falls back to the line, code 4)
    case 7:   // Hugershoff                (TEMPORARY: falls back to the mean, code 6)
    case 8:   // general exponential       (TEMPORARY: falls back to the mean, code 6)
    default:
      return false;
  }
}

}  // namespace bw
