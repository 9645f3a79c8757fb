/*
 * Straight-line and mean fits of a series over positions t = 1..nfit, evaluated at t = 1..ncurve,
 * with a fatal stop when a mean would have no values.
 */
#include "fit/line_fits.h"

#include <string>

#include "core/endings.h"

namespace bw {

namespace {

// Called only for an empty input, so the mean is never divided by zero.
[[noreturn]] void stop_no_values(Console& con, const char* text) {
  con.blank();
  con.line(text);
  con.wait_return();
  end_program(EndKind::fatal, text);
}

float single_mean(std::span<const float> y, int n) {
  float s = 0.0f;
  for (int t = 0; t < n; ++t) s += y[static_cast<size_t>(t)];
  return s / static_cast<float>(n);
}

}  // namespace

void trend(int ncurve, int nfit, std::span<const float> y, std::span<float> fit, float& slope,
           float& intercept) {
  double sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
  for (int t = 1; t <= nfit; ++t) {
    const double x = t;
    const double yt = y[static_cast<size_t>(t - 1)];
    sx += x;
    sxx += x * x;
    sy += yt;
    sxy += x * yt;
  }
  const double n = nfit;
  // With nfit <= 0 both stay 0, giving a flat zero line.
  double b = 0.0, a = 0.0;
  if (nfit >= 2) {
    // For t = 1..n the denominator equals n(n^2 - 1)/12, nonzero for n >= 2; for n = 3: 14 - 36/3
    // = 2.
    b = (sxy - sy * sx / n) / (sxx - sx * sx / n);
    a = sy / n - b * sx / n;
  } else if (nfit == 1) {
    a = sy;  // one value: a flat line through it
  }
  for (int t = 1; t <= ncurve; ++t) fit[static_cast<size_t>(t - 1)] = static_cast<float>(b * t + a);
  slope = static_cast<float>(b);
  intercept = static_cast<float>(a);
}

void xmean(std::span<const float> y, std::span<float> fit, int ncurve, int nfit, Console& con) {
  if (nfit <= 0) stop_no_values(con, "error in xmean: n=0");
  const float m = single_mean(y, nfit);
  for (int t = 0; t < ncurve; ++t) fit[static_cast<size_t>(t)] = m;
}

float xmean2(std::span<const float> y, int n, Console& con) {
  if (n <= 0) stop_no_values(con, "error in xmean2: n=0");
  return single_mean(y, n);
}

}  // namespace bw
