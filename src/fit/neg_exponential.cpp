/*
 * Fits a * exp(-b t) + d to a series by searching the rate b with a step that doubles while the
 * residual sum keeps falling and halves once a minimum is bracketed. For each trial rate,
 * fit_linear_part gets a and d by linear least squares. curve seeds b from the first and last ten
 * values and tests three rates per iteration, reusing the centre's residual sum. It fails through
 * fail when fewer than 20 values are given, any trial is rejected, or 34 iterations pass without
 * convergence.
 */
#include "fit/neg_exponential.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/format.h"

namespace bw {

namespace {

constexpr double step_limit = 5e-7;  // DINC: the search has converged below this step
constexpr int max_iterations = 34;

// When ok is false the rate was rejected and a, d and rss carry no result.
struct LinearPart {
  bool ok = false;
  double a = 0.0, d = 0.0, rss = 0.0;
};

// For a fixed rate r: z(t) = exp(-r t) in single precision, then a and d by
// least squares and the residual sum of squares, all in double.
LinearPart fit_linear_part(double r, int nfit, std::span<const float> y, std::span<float> z) {
  LinearPart lp;
  double sz = 0.0, sy = 0.0, szz = 0.0, szy = 0.0;
  // |r| * t grows with t, so the overflow guard only needs the last position.
  if (std::fabs(r) * static_cast<double>(nfit) > 112.8) return lp;
  for (int t = 1; t <= nfit; ++t) {
    const float zt = static_cast<float>(std::exp(-r * t));
    z[static_cast<size_t>(t - 1)] = zt;
    const double zd = zt;
    const double yt = y[static_cast<size_t>(t - 1)];
    sz += zd;
    sy += yt;
    szz += zd * zd;
    szy += zd * yt;
  }
  // Sums this large or this small are rejected before the normal equations are solved.
  if (sz > 1e15 || szz > 1e15 || sz < 1e-15 || szz < 1e-15) return lp;
  const double n = nfit;
  // Cramer's rule on n d + a sz = sy and sz d + szz a = szy gives d first; a then follows from the
  // first equation.
  lp.d = (sy * szz - sz * szy) / (n * szz - sz * sz);
  lp.a = (sy - n * lp.d) / sz;
  double rss = 0.0;
  for (int t = 0; t < nfit; ++t) {
    const double e = y[static_cast<size_t>(t)] - lp.d - lp.a * static_cast<double>(z[static_cast<size_t>(t)]);
    rss += e * e;
  }
  lp.rss = rss;
  lp.ok = true;
  return lp;
}

void fail(std::span<float> fit, CurveCoefficients& coef) {
  coef.slot(2) = -999.0f;
  fit[0] = -999.0f;
}

}  // namespace

void curve(int ncurve, int nfit, std::span<const float> y, std::span<float> fit,
           CurveCoefficients& coef, Console& con) {
  if (nfit < 20) {
    con.raw_line(">> sbr curve:  only" + fmt_i(nfit, 3) + " values, no exponential curve fit");
    fail(fit, coef);
    return;
  }

  // Starting rate from the means of the first and the last ten values.
  double s1 = 0.0, s2 = 0.0;
  for (int t = 0; t < 10; ++t) {
    s1 += y[static_cast<size_t>(t)];
    s2 += y[static_cast<size_t>(nfit - 10 + t)];
  }
  // For example, first and last means of 2 and 1 with nfit 30 give ln 2 / 20, about 0.0347.
  double b = (std::log(s1 / 10.0) - std::log(s2 / 10.0)) / (nfit - 10);
  // The negated test also replaces a NaN, such as one from the log of a non-positive mean, with a
  // tiny positive rate.
  if (!(b > 0.0)) b = 1e-8;

  std::vector<float> z(static_cast<size_t>(nfit));
  double h = 0.0005;
  bool centre_known = false;
  bool bracketed = false;
  double s_centre = 0.0;
  int k = 1;
  bool converged = false;
  for (; k <= max_iterations; ++k) {
    const double r1 = b - h, r2 = b, r3 = b + h;
    const LinearPart p1 = fit_linear_part(r1, nfit, y, z);
    if (!p1.ok) return fail(fit, coef);
    // After the first iteration, s_centre already holds the residual sum of whichever rate became
    // the centre.
    if (!centre_known) {
      const LinearPart p2 = fit_linear_part(r2, nfit, y, z);
      if (!p2.ok) return fail(fit, coef);
      s_centre = p2.rss;
    }
    const LinearPart p3 = fit_linear_part(r3, nfit, y, z);
    if (!p3.ok) return fail(fit, coef);
    centre_known = true;

    bool moved = true;
    // When both neighbours beat the centre, r3 wins only if its sum is strictly below r1's.
    if (s_centre > p1.rss) {
      b = r1;
      s_centre = p1.rss;
      if (p1.rss > p3.rss) {
        b = r3;
        s_centre = p3.rss;
      }
    } else if (s_centre > p3.rss) {
      b = r3;
      s_centre = p3.rss;
    } else {
      bracketed = true;
      moved = false;
    }
    // Until a minimum is first bracketed, every move doubles the step; after that, every iteration
    // halves it, moved or not.
    if (moved && !bracketed) {
      h = 2.0 * h;
      continue;
    }
    h = h / 2.0;
    // Without any doubling, ten halvings take 0.0005 to about 4.9e-7, which meets the limit.
    if (h <= step_limit) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    con.raw_line(">> sbr curve: over 34 iterations");
    return fail(fit, coef);
  }

  // The last trial was r3, so a and d are refitted at the chosen b.
  const LinearPart best = fit_linear_part(b, nfit, y, z);
  if (!best.ok) return fail(fit, coef);
  const double a = best.a, d = best.d;
  if (!std::isfinite(a) || !std::isfinite(d)) return fail(fit, coef);
  // A rejected shape keeps a and d, so the curve becomes the constant a + d.
  if (d > 9999.0 || a <= 0.0 || b < 0.0) b = 0.0;

  double sum = 0.0;
  for (int t = 0; t < nfit; ++t) sum += y[static_cast<size_t>(t)];
  coef.slot(1) = static_cast<float>(a);
  coef.slot(2) = static_cast<float>(b);
  coef.slot(5) = static_cast<float>(d);
  coef.slot(6) = static_cast<float>(k);
  coef.slot(7) = static_cast<float>(sum);
  for (int t = 1; t <= ncurve; ++t)
    fit[static_cast<size_t>(t - 1)] = static_cast<float>(a * std::exp(-b * t) + d);
}

}  // namespace bw
