#include "fit/lowess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fit/heap_sort.h"

namespace bw {

void lowest(std::span<const float> x, std::span<const float> y, int n, float xs, float& ys,
            int nleft, int nright, std::span<float> w, bool userw, std::span<const float> rw,
            bool& ok) {
  const double range = static_cast<double>(x[n - 1]) - x[0];
  const double h = std::max(static_cast<double>(xs) - x[nleft], static_cast<double>(x[nright]) - xs);
  const double h9 = 0.999 * h;
  const double h1 = 0.001 * h;
  // Tricube weights of the points within h of xs.
  double total = 0.0;
  int j = nleft;
  for (; j < n; ++j) {
    w[j] = 0.0f;
    const double r = std::fabs(static_cast<double>(x[j]) - xs);
    if (r <= h9) {
      double wj = 1.0;
      if (r > h1) {
        const double q = r / h;
        const double u = 1.0 - q * q * q;
        wj = u * u * u;
      }
      if (userw) wj *= rw[j];
      w[j] = static_cast<float>(wj);
      total += w[j];
    } else if (x[j] > xs) {
      break;
    }
  }
  const int nrt = j - 1;
  if (total <= 0.0) {
    ok = false;
    return;
  }
  ok = true;
  for (j = nleft; j <= nrt; ++j) w[j] = static_cast<float>(w[j] / total);
  if (h > 0.0) {
    // Local straight line: weights of the linear fit evaluated at xs.
    double a = 0.0;
    for (j = nleft; j <= nrt; ++j) a += static_cast<double>(w[j]) * x[j];
    double b = static_cast<double>(xs) - a;
    double c = 0.0;
    for (j = nleft; j <= nrt; ++j) c += w[j] * (x[j] - a) * (x[j] - a);
    if (std::sqrt(c) > 0.001 * range) {
      b /= c;
      for (j = nleft; j <= nrt; ++j) w[j] = static_cast<float>(w[j] * (b * (x[j] - a) + 1.0));
    }
  }
  double s = 0.0;
  for (j = nleft; j <= nrt; ++j) s += static_cast<double>(w[j]) * y[j];
  ys = static_cast<float>(s);
}

void lowess(int capacity, std::span<const float> y, std::span<float> ys, int n, float f,
            std::span<float> weights) {
  (void)capacity;
  if (n <= 0) return;
  if (n == 1) {
    ys[0] = y[0];
    if (!weights.empty()) weights[0] = 1.0f;
    return;
  }
  const size_t un = static_cast<size_t>(n);
  std::vector<float> x(un), rw(un, 1.0f), res(un), w(un);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  int ns = static_cast<int>(f * static_cast<float>(n));
  ns = std::max(std::min(ns, n), 2);

  for (int iter = 1; iter <= 3; ++iter) {
    int nleft = 0, nright = ns - 1, last = -1, i = 0;
    for (;;) {
      while (nright < n - 1 && x[i] - x[nleft] > x[nright + 1] - x[i]) {
        ++nleft;
        ++nright;
      }
      bool ok = false;
      lowest(x, y, n, x[i], ys[i], nleft, nright, w, iter > 1, rw, ok);
      if (!ok) ys[i] = y[i];
      if (last < i - 1) {
        // Skipped positions: linear interpolation (never used without skipping).
        const double denom = static_cast<double>(x[i]) - x[last];
        for (int j = last + 1; j < i; ++j) {
          const double alpha = (x[j] - x[last]) / denom;
          ys[j] = static_cast<float>(alpha * ys[i] + (1.0 - alpha) * ys[last]);
        }
      }
      last = i;
      // Positions with the same x take the same fitted value.
      int k = last + 1;
      while (k < n && x[k] == x[last]) {
        ys[k] = ys[last];
        last = k++;
      }
      i = last + 1;
      if (last >= n - 1) break;
    }
    for (int t = 0; t < n; ++t) res[t] = y[t] - ys[t];
    if (iter == 3) {
      if (!weights.empty()) std::copy(rw.begin(), rw.end(), weights.begin());
      break;
    }

    // Robustness weights: bisquare of the residual over six median absolute
    // residuals.
    for (int t = 0; t < n; ++t) rw[t] = std::fabs(res[t]);
    sort(n, rw);
    const int m1 = n / 2 + 1;
    const int m2 = n - m1 + 1;
    const double cmad = 3.0 * (static_cast<double>(rw[m1 - 1]) + rw[m2 - 1]);
    const double c9 = 0.999 * cmad;
    const double c1 = 0.001 * cmad;
    for (int t = 0; t < n; ++t) {
      const double a = std::fabs(res[t]);
      if (a <= c1) {
        rw[t] = 1.0f;
      } else if (a <= c9) {
        const double q = a / cmad;
        rw[t] = static_cast<float>((1.0 - q * q) * (1.0 - q * q));
      } else {
        rw[t] = 0.0f;
      }
    }
  }
}

void lowess_curve(std::span<const float> y, int nfit, int p, std::span<float> curve) {
  if (nfit <= 0) return;
  const float f = p < 0 ? static_cast<float>(std::abs(p)) / 100.0f
                        : static_cast<float>(p) / static_cast<float>(nfit);
  lowess(static_cast<int>(curve.size()), y, curve, nfit, f);
}

}  // namespace bw
