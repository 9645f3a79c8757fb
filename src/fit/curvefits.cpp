/*
 * Fits one series' detrending curve by its option code and falls back to simpler fits when a fit
 * is rejected, fails or is not finite, reporting the code actually used through code. Percent
 * spline codes take their period from percent_period, and the age-dependent spline may be reshaped
 * by nonincreasing_end. Every path ends in one finite check that sends any failure to the
 * horizontal mean, code 6.
 */
#include "fit/curvefits.h"

#include <cmath>
#include <vector>

#include "fit/dispatch_calls.h"
#include "fit/line_fits.h"
#include "fit/neg_exponential.h"
#include "fit/smoothing_spline.h"

namespace bw {

int percent_period(int code, int n) {
  // Example: code -15 on 37 values gives 0.15 * 37 = 5.55, truncated to 5.
  const float f = std::fabs(static_cast<float>(code)) / 100.0f * static_cast<float>(n);
  return static_cast<int>(f);
}

bool finite_curve(std::span<const float> fit, int n) {
  for (int t = 0; t < n; ++t)
    if (!std::isfinite(fit[static_cast<size_t>(t)])) return false;
  return true;
}

void nonincreasing_end(std::span<float> fit, int n, int s0, Console& con) {
  if (n < 2) return;
  int k = n - 1;  // 0-based position of the walk
  while (k > 0 && fit[static_cast<size_t>(k)] > fit[static_cast<size_t>(k - 1)]) --k;
  // A curve that does not rise at its last value is left untouched.
  if (k == n - 1) return;
  std::vector<float> flat(fit.begin(), fit.begin() + n);
  for (int t = k + 1; t < n; ++t) flat[static_cast<size_t>(t)] = flat[static_cast<size_t>(k)];
  std::vector<int> periods(static_cast<size_t>(n));
  lsmake(n, s0, periods);
  spline2(n, flat, fit, periods, con);
}

void curvefits(std::span<const float> y, std::span<float> fit, int ncurve, int nfit, int& code,
               float alpha, int s0, int end_rule, Console& con, CurveCoefficients* coef_out) {
  CurveCoefficients coef;
  // n values of the curve that must be finite for the fit to stand.
  int written = ncurve;
  bool ok = true;

  if (code == 1 || code == 2) {
    const int given = code;
    curve(ncurve, nfit, y, fit, coef, con);
    // The exponential fit stands only with slot 2 above 1e-6, slot 5 at least 1e-6 and a finite
    // curve. Otherwise code 1 drops to the line (3) and code 2 to 4, and 2 goes on to the mean
    // when the line's slot 3 exceeds 1e-6.
    const bool accepted = coef.slot(2) > 1e-6f && coef.slot(5) >= 1e-6f && finite_curve(fit, ncurve);
    if (!accepted) {
      code = given == 1 ? 3 : 4;
      coef.clear();
      trend(ncurve, nfit, y, fit, coef.slot(3), coef.slot(5));
      if (coef.slot(3) > 1e-6f && given == 2) {
        code = 6;
        coef.clear();
        xmean(y, fit, ncurve, nfit, con);
      }
    }
  } else if (code == 3 || code == 4) {
    trend(ncurve, nfit, y, fit, coef.slot(3), coef.slot(5));
    // Code 4 gives up the line for the mean when slot 3 is positive; code 3 keeps any line.
    if (code == 4 && coef.slot(3) > 0.0f) {
      code = 6;
      coef.clear();
      xmean(y, fit, ncurve, nfit, con);
    }
  } else if (code == 6) {
    xmean(y, fit, ncurve, nfit, con);
  } else if (code == 8) {
    std::vector<int> periods(static_cast<size_t>(ncurve > 0 ? ncurve : 1));
    lsmake(ncurve, s0, periods);
    spline2(ncurve, y, fit, periods, con);
    ok = !spline_failed(fit);
    if (ok && end_rule == 1) {
      nonincreasing_end(fit, ncurve, s0, con);
      ok = !spline_failed(fit);
    }
  } else if (code >= 10 || code <= -10) {
    const int period = code >= 10 ? code : percent_period(code, nfit);
    spline1(nfit, y, fit, period, con);
    // These splines write only nfit values, so only those are checked for finiteness.
    written = nfit;
    ok = !spline_failed(fit);
  } else if (code == -5) {
    ok = curvefits_call(code, y, fit, ncurve, nfit, alpha, con);
  } else {
    // No fit of its own (5, 7, 9, 0, -1..-4, -6..-9): the horizontal mean.
    ok = false;
  }

  if (!ok || !finite_curve(fit, written)) {
    code = 6;
    coef.clear();
    xmean(y, fit, ncurve, nfit, con);
  }
  if (coef_out) *coef_out = coef;
}

}  // namespace bw
