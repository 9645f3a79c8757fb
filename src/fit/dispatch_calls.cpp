#include "fit/dispatch_calls.h"

#include "fit/curvefits.h"
#include "fit/growth_fits.h"
#include "fit/lowess.h"
#include "fit/running_median.h"
#include "fit/supsmu.h"

namespace bw {

bool curvefits_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                    float alpha, Console& con) {
  (void)con;
  switch (code) {
    case -5:  // super smoother over nfit values, extended flat to ncurve
      friedman_curve(y, ncurve, nfit, alpha, fit);
      return finite_curve(fit, ncurve > nfit ? ncurve : nfit);
    default:
      return false;
  }
}

bool detrend2_call(int code, std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
                   CurveCoefficients& coef, int& iparam, float& fparam, Console& con) {
  // The smoother windows are read from copies: iparam (the typed window) and
  // fparam (the super smoother's alpha) go back to the caller unchanged.
  const int window = iparam;
  const float alpha = fparam;
  switch (code) {
    case -5:  // super smoother over nfit values
      friedman_curve(y, nfit, nfit, alpha, fit);
      return finite_curve(fit, nfit);
    case -4:  // lowess, window as a percent (< 0) or in years
      lowess_curve(y, nfit, window, fit);
      return finite_curve(fit, nfit);
    case -3: {  // repeated running median, width as a percent (< 0) or in years
      const int error = median_curve(y, nfit, window, fit, con);
      return (error == 0 || error == 20) && finite_curve(fit, nfit);
    }
    case 3:  // general negative exponential
    case 7:  // Hugershoff
    case 8:  // general exponential
      return regional_growth_fit(code, y, ncurve, nfit, fit, coef.slots, con);
    default:
      return false;
  }
}

}  // namespace bw
