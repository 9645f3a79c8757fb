#include "fit/detrend2.h"

#include <cmath>
#include <vector>

#include "fit/curvefits.h"
#include "fit/dispatch_calls.h"
#include "fit/line_fits.h"
#include "fit/moment.h"
#include "fit/neg_exponential.h"
#include "fit/smoothing_spline.h"

namespace bw {

namespace {

// The horizontal mean of y(1..nfit) in slot 5 and fit(1..ncurve).
void fit_mean(std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
              CurveCoefficients& coef, Console& con) {
  coef.clear();
  const float m = xmean2(y, nfit, con);
  coef.slot(5) = m;
  for (int t = 0; t < ncurve; ++t) fit[static_cast<size_t>(t)] = m;
}

void fit_line(std::span<const float> y, std::span<float> fit, int ncurve, int nfit,
              CurveCoefficients& coef) {
  coef.clear();
  trend(ncurve, nfit, y, fit, coef.slot(3), coef.slot(5));
}

bool finite_slots(const CurveCoefficients& coef) {
  for (float s : coef.slots)
    if (!std::isfinite(s)) return false;
  return true;
}

// Code -1: a spline of y(2..nfit) with period trunc(m / 3), m = nfit - 1, in
// fit(1..m); y becomes the first differences rescaled to the mean and
// standard deviation of the ratios y(k+1) / fit(k). Returns false (nothing
// changed but fit) when the spline fails or the ratios are not finite.
bool first_differences(std::span<float> y, std::span<float> fit, int& nfit, Console& con) {
  const int m = nfit - 1;
  if (m < 1) return false;
  float p = 0.0f;
  spline(m, y.subspan(1), fit, p, m / 3, con);
  if (spline_failed(fit) || !finite_curve(fit, m)) return false;
  const size_t mm = static_cast<size_t>(m);
  std::vector<float> ratio(mm), diff(mm);
  for (size_t k = 0; k < mm; ++k) {
    ratio[k] = y[k + 1] / fit[k];
    diff[k] = y[k + 1] - y[k];
  }
  float ave_r = 0.0f, sd_r = 0.0f, ave_d = 0.0f, sd_d = 0.0f;
  moment(ratio, m, ave_r, sd_r);
  moment(diff, m, ave_d, sd_d);
  if (!std::isfinite(ave_r) || !std::isfinite(sd_r)) return false;
  // A constant or single difference or ratio has no spread (sdev -99): the
  // differences are then kept as they are.
  const bool rescale = sd_r != -99.0f && sd_d != -99.0f;
  y[0] = -999.0f;
  for (size_t k = 0; k < mm; ++k)
    y[k + 1] = rescale ? (diff[k] - ave_d) / sd_d * sd_r + ave_r : diff[k];
  nfit = m;
  return true;
}

}  // namespace

void detrend2(std::span<float> y, std::span<float> fit, int ncurve, int& nfit,
              CurveCoefficients& coef, int& code, int& iparam, float& fparam, int s0,
              Console& con) {
  coef.clear();
  int written = ncurve;  // positions that must be finite for the fit to stand
  bool ok = true;

  if (code == 1 || code == 2) {
    curve(ncurve, nfit, y, fit, coef, con);
    const bool accepted = coef.slot(2) > 0.0f && coef.slot(5) >= 0.0f &&
                          finite_slots(coef) && finite_curve(fit, ncurve);
    if (!accepted) {
      fit_line(y, fit, ncurve, nfit, coef);
      if (code == 2 && coef.slot(3) > 0.0f) fit_mean(y, fit, ncurve, nfit, coef, con);
      code = code == 1 ? 4 : 5;
    }
  } else if (code == 4 || code == 5) {
    fit_line(y, fit, ncurve, nfit, coef);
    if (code == 5 && coef.slot(3) > 0.0f) {
      code = 6;
      fit_mean(y, fit, ncurve, nfit, coef, con);
    }
  } else if (code == 6) {
    fit_mean(y, fit, ncurve, nfit, coef, con);
  } else if (code == 3 || code == 7 || code == 8) {
    // A failed growth fit (not finite; for code 3 also a curve that does not
    // decline) gives the straight line.
    if (!detrend2_call(code, y, fit, ncurve, nfit, coef, iparam, fparam, con) ||
        !finite_slots(coef) || !finite_curve(fit, ncurve)) {
      code = 4;
      fit_line(y, fit, ncurve, nfit, coef);
    }
  } else if (code == -5 || code == -4 || code == -3) {
    ok = detrend2_call(code, y, fit, ncurve, nfit, coef, iparam, fparam, con);
    written = nfit;
  } else if (code == -2) {
    std::vector<int> periods(static_cast<size_t>(nfit > 0 ? nfit : 1));
    lsmake(nfit, s0, periods);
    spline2(nfit, y, fit, periods, con);
    ok = !spline_failed(fit);
    if (ok) {
      nonincreasing_end(fit, nfit, s0, con);
      ok = !spline_failed(fit);
    }
    written = nfit;
  } else if (code == -1) {
    ok = first_differences(y, fit, nfit, con);
    written = nfit;  // already lowered to m on success
  } else if (code >= 10 || code <= -10) {
    const int period = code >= 10 ? code : percent_period(code, nfit);
    float p = 0.0f;
    spline(nfit, y, fit, p, period, con);
    ok = !spline_failed(fit);
    written = nfit;
  } else {
    // No fit of its own (0, 9, -6..-9): the horizontal mean.
    ok = false;
  }

  if (!ok || !finite_curve(fit, written)) {
    code = 6;
    fit_mean(y, fit, ncurve, nfit, coef, con);
  }
}

}  // namespace bw
