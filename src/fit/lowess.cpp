#include "fit/lowess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace {

// Local fits at several positions side by side. Each lane is one position
// with its own window; every sum of a lane runs over its own window in the
// order of the positions, exactly as a single fit does. Points of the shared
// range outside a lane's window carry the weight 0 and add exact zeros to
// that lane's sums (a sum that starts at +0 never becomes -0, so adding +-0
// leaves it as it is). The lanes are pairs of doubles (the machine's vector
// width); the single-precision local weights are kept as doubles rounded
// through float.
using v2d = double __attribute__((vector_size(16)));
using v2f = float __attribute__((vector_size(8)));
using v2l = long long __attribute__((vector_size(16)));
constexpr int groups = 4;
constexpr int lanes = 2 * groups;

inline v2d round_to_float(v2d v) {
#ifdef __SSE2__
  return _mm_cvtps_pd(_mm_cvtpd_ps(v));
#else
  return __builtin_convertvector(__builtin_convertvector(v, v2f), v2d);
#endif
}

// |v|, by clearing the sign bits as fabs does.
inline v2d abs_value(v2d v) {
  const v2l magnitude = v2l{} + 0x7fffffffffffffffLL;
  return reinterpret_cast<v2d>(reinterpret_cast<v2l>(v) & magnitude);
}

// The window of the local fit at position i (0-based): nleft..nrt and h.
struct FitWindow {
  int nleft = 0, nrt = 0;
  double h = 0.0;
};

// The windows of every position: nleft and nright slide as in the fit loop;
// nrt is where the weight loop of a single fit stops (the last point before
// the first one right of xs beyond 0.999 h).
std::vector<FitWindow> fit_windows(std::span<const float> x, int n, int ns) {
  std::vector<FitWindow> win(static_cast<size_t>(n));
  int nleft = 0, nright = ns - 1;
  for (int i = 0; i < n; ++i) {
    while (nright < n - 1 && x[i] - x[nleft] > x[nright + 1] - x[i]) {
      ++nleft;
      ++nright;
    }
    const float xs = x[i];
    const double h = std::max(static_cast<double>(xs) - x[nleft], static_cast<double>(x[nright]) - xs);
    const double h9 = 0.999 * h;
    // Right of xs the distance grows with j: the first stop is found by
    // bisection.
    auto stops = [&](int j) {
      const double r = std::fabs(static_cast<double>(x[j]) - xs);
      return !(r <= h9) && x[j] > xs;
    };
    int lo = std::max(nleft, i + 1), hi = n;  // the stop is in lo..hi (n: none)
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (stops(mid)) hi = mid; else lo = mid + 1;
    }
    win[static_cast<size_t>(i)] = {nleft, lo - 1, h};
  }
  return win;
}

// What the lanes of one call have in common, chosen per call so that the
// inner loops carry no test that cannot change their results.
struct LaneCase {
  bool userw;      // robustness weights apply
  bool near_ones;  // some h >= 1000: distance 1 can be within h / 1000 (weight 1)
  bool finite_y;   // every y is finite: weight-0 points need no masking of y
};

// Fits positions i0 .. i0+lanes-1 (those below n) into ys. w holds at least
// n * groups vectors of scratch.
template <bool userw, bool near_ones, bool finite_y>
void fit_lanes(std::span<const float> x, std::span<const float> y, int n, int i0,
               const std::vector<FitWindow>& win, std::span<const float> rw, std::vector<v2d>& w,
               std::span<float> ys) {
  constexpr int G = groups;
  const double range = static_cast<double>(x[n - 1]) - x[0];
  alignas(16) double xs_a[lanes], h_a[lanes], h1_a[lanes], lo_a[lanes], hi_a[lanes], dlo_a[lanes],
      dhi_a[lanes];
  // Lanes beyond n repeat the last position (their results are dropped).
  int j0 = n, j1 = -1;  // shared range: every window
  int k0 = 0, k1 = n;   // core: points every lane weights
  for (int l = 0; l < lanes; ++l) {
    const int i = std::min(i0 + l, n - 1);
    const FitWindow& fw = win[static_cast<size_t>(i)];
    xs_a[l] = x[i];
    h_a[l] = fw.h;
    lo_a[l] = fw.nleft;
    hi_a[l] = fw.nrt;
    h1_a[l] = 0.001 * h_a[l];
    // A point gets a weight when it lies in the window and r = |x(j) - xs|
    // <= 0.999 h, that is when d = x(j) - xs lies in dlo..dhi (x(j) = j + 1).
    const double h9 = 0.999 * h_a[l];
    dlo_a[l] = std::max(lo_a[l] + 1.0 - xs_a[l], -h9);
    dhi_a[l] = std::min(hi_a[l] + 1.0 - xs_a[l], h9);
    auto weighted = [&](int j) {
      const double d = static_cast<double>(x[j]) - xs_a[l];
      return d >= dlo_a[l] && d <= dhi_a[l];
    };
    int first = fw.nleft, last = fw.nrt;
    while (first <= last && !weighted(first)) ++first;
    while (last >= first && !weighted(last)) --last;
    j0 = std::min(j0, fw.nleft);
    j1 = std::max(j1, fw.nrt);
    k0 = std::max(k0, first);
    k1 = std::min(k1, last);
  }
  v2d xs[G], h[G], h1[G], lo[G], hi[G], dlo[G], dhi[G];
  std::memcpy(xs, xs_a, sizeof xs);
  std::memcpy(h, h_a, sizeof h);
  std::memcpy(h1, h1_a, sizeof h1);
  std::memcpy(lo, lo_a, sizeof lo);
  std::memcpy(hi, hi_a, sizeof hi);
  std::memcpy(dlo, dlo_a, sizeof dlo);
  std::memcpy(dhi, dhi_a, sizeof dhi);
  const v2d zero = {}, one = zero + 1.0;
  v2d* wv = w.data();  // weights of point j in lane pair g: wv[j * G + g]

  // Tricube weights (times the robustness weights) and their total. A
  // distance within h / 1000 has the weight 1; for h < 1000 that is only
  // r = 0, where the tricube itself is exactly 1.
  v2d total[G] = {};
  auto weights = [&]<bool masked>(int from, int to) {
    for (int j = from; j <= to; ++j) {
      const double xj = x[j];
#pragma GCC unroll 8
      for (int g = 0; g < G; ++g) {
        const v2d d = xj - xs[g];
        const v2d r = abs_value(d);
        const v2d q = r / h[g];
        const v2d u = 1.0 - q * q * q;
        v2d wt = u * u * u;
        if constexpr (near_ones) wt = r > h1[g] ? wt : one;
        if constexpr (userw) wt *= static_cast<double>(rw[j]);
        wt = round_to_float(wt);
        if constexpr (masked) wt = ((d >= dlo[g]) & (d <= dhi[g])) ? wt : zero;
        wv[j * G + g] = wt;
        total[g] += wt;
      }
    }
  };
  if (k0 <= k1) {
    weights.template operator()<true>(j0, k0 - 1);
    weights.template operator()<false>(k0, k1);
    weights.template operator()<true>(k1 + 1, j1);
  } else {
    weights.template operator()<true>(j0, j1);
  }
  v2d divisor[G];
  for (int g = 0; g < G; ++g) divisor[g] = total[g] > 0.0 ? total[g] : one;

  // Normalized weights and their mean position a.
  v2d a[G] = {};
  for (int j = j0; j <= j1; ++j) {
    const double xj = x[j];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      const v2d wt = round_to_float(wv[j * G + g] / divisor[g]);
      wv[j * G + g] = wt;
      a[g] += wt * xj;
    }
  }
  v2d c[G] = {};
  for (int j = j0; j <= j1; ++j) {
    const double xj = x[j];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      const v2d d = xj - a[g];
      c[g] += wv[j * G + g] * d * d;
    }
  }

  // The local straight line applies where h > 0 and the weighted spread of
  // the positions is not negligible. Elsewhere b = 0 leaves every weight as
  // it is: w * (0 * d + 1) = w, already a float.
  alignas(16) double a_a[lanes], c_a[lanes], b_a[lanes];
  std::memcpy(a_a, a, sizeof a);
  std::memcpy(c_a, c, sizeof c);
  for (int l = 0; l < lanes; ++l) {
    const bool line = h_a[l] > 0.0 && std::sqrt(c_a[l]) > 0.001 * range;
    b_a[l] = line ? (xs_a[l] - a_a[l]) / c_a[l] : 0.0;
  }
  v2d b[G];
  std::memcpy(b, b_a, sizeof b);

  // The fitted value: the adjusted weights times y. A weight-0 point adds
  // +-0 unless its y is infinite or NaN: then y is masked outside the window.
  v2d sum[G] = {};
  for (int j = j0; j <= j1; ++j) {
    const double xj = x[j], yj = y[j];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) {
      const v2d d = xj - a[g];
      const v2d term = round_to_float(wv[j * G + g] * (b[g] * d + 1.0)) * yj;
      if constexpr (finite_y) {
        sum[g] += term;
      } else {
        const double jd = j;
        sum[g] += ((jd >= lo[g]) & (jd <= hi[g])) ? term : zero;
      }
    }
  }

  alignas(16) double sum_a[lanes], total_a[lanes];
  std::memcpy(sum_a, sum, sizeof sum);
  std::memcpy(total_a, total, sizeof total);
  for (int l = 0; l < lanes && i0 + l < n; ++l) {
    const int i = i0 + l;
    ys[i] = total_a[l] > 0.0 ? static_cast<float>(sum_a[l]) : y[i];
  }
}

// One pass: every position's local fit.
template <bool userw, bool near_ones, bool finite_y>
void fit_pass(std::span<const float> x, std::span<const float> y, int n,
              const std::vector<FitWindow>& win, std::span<const float> rw, std::vector<v2d>& w,
              std::span<float> ys) {
  for (int i0 = 0; i0 < n; i0 += lanes) fit_lanes<userw, near_ones, finite_y>(x, y, n, i0, win, rw, w, ys);
}

using PassFunction = void (*)(std::span<const float>, std::span<const float>, int,
                              const std::vector<FitWindow>&, std::span<const float>, std::vector<v2d>&,
                              std::span<float>);

template <bool userw, bool near_ones>
PassFunction pick_pass(bool finite_y) {
  return finite_y ? fit_pass<userw, near_ones, true> : fit_pass<userw, near_ones, false>;
}

PassFunction pick_pass(LaneCase lc) {
  if (lc.userw)
    return lc.near_ones ? pick_pass<true, true>(lc.finite_y) : pick_pass<true, false>(lc.finite_y);
  return lc.near_ones ? pick_pass<false, true>(lc.finite_y) : pick_pass<false, false>(lc.finite_y);
}

}  // namespace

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
  std::vector<float> x(un), rw(un, 1.0f), res(un);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  int ns = static_cast<int>(f * static_cast<float>(n));
  ns = std::max(std::min(ns, n), 2);
  // The positions are distinct, so every position gets its own local fit
  // (nothing is interpolated or copied between tied positions), and the
  // windows are the same in every pass.
  const std::vector<FitWindow> win = fit_windows(x, n, ns);
  std::vector<v2d> w(un * groups);
  const bool near_ones =
      std::any_of(win.begin(), win.end(), [](const FitWindow& fw) { return 0.001 * fw.h >= 1.0; });
  const bool finite_y = std::all_of(y.begin(), y.begin() + n, [](float v) { return std::isfinite(v); });

  for (int iter = 1; iter <= 3; ++iter) {
    pick_pass({iter > 1, near_ones, finite_y})(x, y, n, win, rw, w, ys);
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
