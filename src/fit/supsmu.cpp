#include "fit/supsmu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bw {

namespace {

// Weighted mean of y (0 when the weights sum to 0 or less).
float weighted_mean(int n, std::span<const float> y, std::span<const float> w) {
  double sy = 0.0, sw = 0.0;
  for (int j = 0; j < n; ++j) {
    sy += static_cast<double>(w[j]) * y[j];
    sw += w[j];
  }
  return sw > 0.0 ? static_cast<float>(sy / sw) : 0.0f;
}

// Running weighted statistics of the window of smooth.
struct Window {
  double xm = 0.0, ym = 0.0, var = 0.0, cvar = 0.0, fbw = 0.0;

  void add(double xv, double yv, double wt) {
    double fbo = fbw;
    fbw += wt;
    if (fbw > 0.0) {
      xm = (fbo * xm + wt * xv) / fbw;
      ym = (fbo * ym + wt * yv) / fbw;
    }
    double tmp = fbo > 0.0 ? fbw * wt * (xv - xm) / fbo : 0.0;
    var += tmp * (xv - xm);
    cvar += tmp * (yv - ym);
  }

  void remove(double xv, double yv, double wt) {
    double fbo = fbw;
    fbw -= wt;
    double tmp = fbw > 0.0 ? fbo * wt * (xv - xm) / fbw : 0.0;
    var -= tmp * (xv - xm);
    cvar -= tmp * (yv - ym);
    if (fbw > 0.0) {
      xm = (fbo * xm - wt * xv) / fbw;
      ym = (fbo * ym - wt * yv) / fbw;
    }
  }
};

}  // namespace

void smooth(int n, std::span<const float> x, std::span<const float> y, std::span<const float> w,
            float span, int iper, float vsmlsq, std::span<float> smo, std::span<float> acvr) {
  // Only the non-periodic mode is implemented: the program never asks for the
  // periodic one.
  int ibw = static_cast<int>(0.5f * span * static_cast<float>(n) + 0.5f);
  if (ibw < 2) ibw = 2;
  Window win;
  // Seed with positions 1..2*ibw+1 (never beyond n).
  const int seed = std::min(2 * ibw + 1, n);
  for (int i = 0; i < seed; ++i) win.add(x[i], y[i], w[i]);

  for (int j = 0; j < n; ++j) {
    const int out = j - ibw - 1;  // 0-based position leaving the window
    const int in = j + ibw;       // 0-based position entering it
    if (out >= 0 && in < n) {
      win.remove(x[out], y[out], w[out]);
      win.add(x[in], y[in], w[in]);
    }
    const double xj = x[j];
    double a = win.var > vsmlsq ? win.cvar / win.var : 0.0;
    smo[j] = static_cast<float>(a * (xj - win.xm) + win.ym);
    if (iper > 0) {
      double h = win.fbw > 0.0 ? 1.0 / win.fbw : 0.0;
      if (win.var > vsmlsq) h += (xj - win.xm) * (xj - win.xm) / win.var;
      a = 1.0 - w[j] * h;
      if (a > 0.0)
        acvr[j] = static_cast<float>(std::fabs(static_cast<double>(y[j]) - smo[j]) / a);
      else
        acvr[j] = j > 0 ? acvr[j - 1] : 0.0f;
    }
  }

  // Runs of equal x get the weighted mean of their fitted values.
  int j = 0;
  while (j < n) {
    const int j0 = j;
    double sy = static_cast<double>(smo[j]) * w[j];
    double fbw = w[j];
    while (j + 1 < n && x[j + 1] <= x[j]) {
      ++j;
      sy += static_cast<double>(w[j]) * smo[j];
      fbw += w[j];
    }
    if (j > j0) {
      const float a = fbw > 0.0 ? static_cast<float>(sy / fbw) : 0.0f;
      for (int i = j0; i <= j; ++i) smo[i] = a;
    }
    ++j;
  }
}

void supsmu(int n, std::span<const float> x, std::span<const float> y, std::span<const float> w,
            int iper, float span, float alpha, std::span<float> smo, std::span<float> sc) {
  if (n <= 0) return;
  // A constant abscissa, or a series too short for the five-point window and
  // the quartile scale: the weighted mean everywhere.
  if (n < 5 || x[n - 1] <= x[0]) {
    const float a = weighted_mean(n, y, w);
    for (int j = 0; j < n; ++j) smo[j] = a;
    return;
  }
  // Scale of x from its quartile positions (1-based i = n/4, j = 3i).
  int i = n / 4;
  int j = 3 * i;
  double scale = static_cast<double>(x[j - 1]) - x[i - 1];
  while (scale <= 0.0) {
    if (j < n) ++j;
    if (i > 1) --i;
    scale = static_cast<double>(x[j - 1]) - x[i - 1];
  }
  const float vsmlsq = static_cast<float>((consts.eps * scale) * (consts.eps * scale));
  int jper = iper;
  if (iper == 2 && (x[0] < 0.0f || x[n - 1] > 1.0f)) jper = 1;
  if (jper < 1 || jper > 2) jper = 1;

  if (span > 0.0f) {
    smooth(n, x, y, w, span, jper, vsmlsq, smo, sc);
    return;
  }

  const size_t un = static_cast<size_t>(n);
  auto col = [&](int c) { return sc.subspan(static_cast<size_t>(c - 1) * un, un); };
  const std::span<float> none;

  // Tweeter, midrange and woofer fits (columns 1, 3, 5) with their smoothed
  // cross-validated residuals (columns 2, 4, 6).
  for (int k = 1; k <= 3; ++k) {
    smooth(n, x, y, w, spans.v[k - 1], jper, vsmlsq, col(2 * k - 1), col(7));
    smooth(n, x, col(7), w, spans.v[1], -jper, vsmlsq, col(2 * k), none);
  }

  // Span of the smallest residual at each position (ties keep the smaller
  // span), pushed toward the woofer by the bass control.
  auto c2 = col(2), c4 = col(4), c6 = col(6), c7 = col(7);
  for (int p = 0; p < n; ++p) {
    double resmin = consts.big;
    for (int k = 1; k <= 3; ++k) {
      const float r = col(2 * k)[p];
      if (r < resmin) {
        resmin = r;
        c7[p] = spans.v[k - 1];
      }
    }
    if (alpha > 0.0f && alpha <= 10.0f && resmin < c6[p] && resmin > 0.0) {
      const double ratio = std::max(static_cast<double>(consts.sml), resmin / c6[p]);
      c7[p] = static_cast<float>(c7[p] + (spans.v[2] - c7[p]) * std::pow(ratio, 10.0 - alpha));
    }
  }

  // Smooth the chosen spans, then interpolate between the three fits.
  smooth(n, x, c7, w, spans.v[1], -jper, vsmlsq, c2, none);
  auto c1 = col(1), c3 = col(3), c5 = col(5);
  for (int p = 0; p < n; ++p) {
    if (c2[p] <= spans.v[0]) c2[p] = spans.v[0];
    if (c2[p] >= spans.v[2]) c2[p] = spans.v[2];
    double f = static_cast<double>(c2[p]) - spans.v[1];
    if (f >= 0.0) {
      f = f / (static_cast<double>(spans.v[2]) - spans.v[1]);
      c4[p] = static_cast<float>((1.0 - f) * c3[p] + f * c5[p]);
    } else {
      f = -f / (static_cast<double>(spans.v[1]) - spans.v[0]);
      c4[p] = static_cast<float>((1.0 - f) * c3[p] + f * c1[p]);
    }
  }
  smooth(n, x, c4, w, spans.v[0], -jper, vsmlsq, smo, none);
}

void friedman_curve(std::span<const float> y, int ncurve, int nfit, float alpha,
                    std::span<float> curve) {
  if (nfit <= 0) return;
  const int nmax = std::max(ncurve, nfit);
  std::vector<float> x(static_cast<size_t>(nmax)), w(static_cast<size_t>(nmax), 1.0f);
  for (int t = 0; t < nmax; ++t) x[t] = static_cast<float>(t + 1);
  std::vector<float> sc(static_cast<size_t>(supsmu_scratch_columns) * nmax);
  const float span = nfit < 40 ? 0.3f : 0.0f;
  supsmu(nfit, x, y, w, 1, span, alpha, curve, sc);
  if (ncurve > nfit) {
    std::vector<float> yext(static_cast<size_t>(ncurve));
    for (int t = 0; t < ncurve; ++t) yext[t] = t < nfit ? y[t] : curve[nfit - 1];
    supsmu(ncurve, x, yext, w, 1, span, alpha, curve, sc);
  }
}

}  // namespace bw
