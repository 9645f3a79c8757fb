// lowess fits several positions side by side; these tests compare it, bit
// for bit, with lowess as first written: one position after the other, each
// local fit summing over its own window with the early stop of the weight
// loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fit/heap_sort.h"
#include "fit/lowess.h"

namespace {

// ---- Literal reference -----------------------------------------------------

void ref_lowest(const std::vector<float>& x, const std::vector<float>& y, int n, float xs, float& ys,
                int nleft, int nright, std::vector<float>& w, bool userw, const std::vector<float>& rw,
                bool& ok) {
  // range is the span of all x; it decides below whether the local spread is wide enough to fit a
  // slope.
  const double range = static_cast<double>(x[n - 1]) - x[0];
  // h is the window half-width, the larger distance from xs to the window's first or last point,
  // so every window point lies within h.
  const double h = std::max(static_cast<double>(xs) - x[nleft], static_cast<double>(x[nright]) - xs);
  // Points farther than 0.999 h get weight 0, points within 0.001 h get weight 1, and points in
  // between get the tricube (1 - (r/h)^3)^3.
  const double h9 = 0.999 * h;
  const double h1 = 0.001 * h;
  double total = 0.0;
  int j = nleft;
  // The loop starts at nleft but may run past nright while points stay within 0.999 h. It stops at
  // the first point right of xs that is too far; too-far points on the left only get weight 0.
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
      // Each weight is rounded to float before it is added, so total sums the stored float weights
      // and not the double values.
      w[j] = static_cast<float>(wj);
      total += w[j];
    } else if (x[j] > xs) {
      break;
    }
  }
  // nrt is the last index examined before the stop, or n - 1 when the loop ran off the end.
  const int nrt = j - 1;
  // A zero total, as when every robustness weight in the window is 0, marks the fit as failed; the
  // caller then keeps y[i] itself.
  if (total <= 0.0) {
    ok = false;
    return;
  }
  ok = true;
  for (j = nleft; j <= nrt; ++j) w[j] = static_cast<float>(w[j] / total);
  // For h > 0 the weights become those of a local line. a is the weighted mean of x, and each
  // weight is scaled by 1 + (xs - a)(x - a) / c, so summing weight times y gives the line at xs.
  // When sqrt(c) is no more than 0.001 of range, this step is skipped and the result is a weighted
  // mean.
  if (h > 0.0) {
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

// Reference lowess on x = 1..n with three passes; the second and third passes use robustness
// weights built from the previous residuals. On return, weights holds the robustness weights used
// in the last pass.
void ref_lowess(const std::vector<float>& y, std::vector<float>& ys, int n, float f,
                std::vector<float>& weights) {
  if (n <= 0) return;
  if (n == 1) {
    ys[0] = y[0];
    weights[0] = 1.0f;
    return;
  }
  const size_t un = static_cast<size_t>(n);
  std::vector<float> x(un), rw(un, 1.0f), res(un), w(un);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  // The window size ns is f * n truncated, then clamped to [2, n]. For example, f = 0.3 with n =
  // 40 gives 12, while f = -0.3 or 0.05 with n = 10 gives 2.
  int ns = static_cast<int>(f * static_cast<float>(n));
  ns = std::max(std::min(ns, n), 2);
  for (int iter = 1; iter <= 3; ++iter) {
    int nleft = 0, nright = ns - 1, last = -1, i = 0;
    for (;;) {
      // Slides the window right while the next point beyond it is closer to x[i] than the window's
      // first point, keeping ns points in the window.
      while (nright < n - 1 && x[i] - x[nleft] > x[nright + 1] - x[i]) {
        ++nleft;
        ++nright;
      }
      bool ok = false;
      ref_lowest(x, y, n, x[i], ys[i], nleft, nright, w, iter > 1, rw, ok);
      if (!ok) ys[i] = y[i];
      if (last < i - 1) {
        const double denom = static_cast<double>(x[i]) - x[last];
        for (int j = last + 1; j < i; ++j) {
          const double alpha = (x[j] - x[last]) / denom;
          ys[j] = static_cast<float>(alpha * ys[i] + (1.0 - alpha) * ys[last]);
        }
      }
      last = i;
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
      weights = rw;
      break;
    }
    for (int t = 0; t < n; ++t) rw[t] = std::fabs(res[t]);
    // The absolute residuals are sorted so the two middle values can be read at the 1-based
    // positions m1 and m2.
    bw::sort(n, rw);
    // n = 6 gives m1 = 4 and m2 = 3, while n = 5 gives m1 = m2 = 3. cmad is therefore six times
    // the median absolute residual.
    const int m1 = n / 2 + 1;
    const int m2 = n - m1 + 1;
    const double cmad = 3.0 * (static_cast<double>(rw[m1 - 1]) + rw[m2 - 1]);
    const double c9 = 0.999 * cmad;
    const double c1 = 0.001 * cmad;
    // Bisquare weights: residuals up to 0.001 cmad keep weight 1, and those above 0.999 cmad get
    // 0. When cmad is 0, as for constant data, only zero residuals keep weight 1.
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

// ---- Comparison --------------------------------------------------------------

int first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  // Compares raw bytes rather than float values, so NaNs with equal bits match while 0 and -0 do
  // not. It returns the first differing index, the shorter length when one vector is a prefix of
  // the other, or -1 when they are identical.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

void expect_identical(const std::vector<float>& y, float f, const std::string& what) {
  const size_t n = y.size();
  // All four outputs start at -7, so a position one version writes and the other leaves shows up
  // as a difference.
  std::vector<float> fast(n, -7.0f), slow(n, -7.0f), fast_rw(n, -7.0f), slow_rw(n, -7.0f);
  bw::lowess(6000, y, fast, static_cast<int>(n), f, fast_rw);
  ref_lowess(y, slow, static_cast<int>(n), f, slow_rw);
  const std::string where = what + " n=" + std::to_string(n) + " f=" + std::to_string(f);
  EXPECT_EQ(first_difference(fast, slow), -1) << where << " fitted values";
  EXPECT_EQ(first_difference(fast_rw, slow_rw), -1) << where << " robustness weights";
}

enum class Kind { trend_noise, few_levels, outliers, constant, continuous };

// Each kind drives a different path. few_levels and constant give tied or zero residuals, so cmad
// can be 0. outliers adds 25 to roughly one value in 17, pushing robustness weights to 0.
std::vector<float> make_data(Kind kind, int n, std::mt19937& g) {
  std::vector<float> v(static_cast<size_t>(n));
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::uniform_int_distribution<int> level(0, 3);
  std::uniform_real_distribution<float> ud(0.0f, 4.0f);
  for (int t = 0; t < n; ++t) {
    float& x = v[static_cast<size_t>(t)];
    switch (kind) {
      case Kind::trend_noise:
        x = 0.3f + 2.0f * std::exp(-0.01f * static_cast<float>(t)) + 0.25f * nd(g);
        break;
      case Kind::few_levels: x = static_cast<float>(level(g)) * 0.5f; break;
      case Kind::outliers: x = 1.0f + 0.1f * nd(g) + (g() % 17 == 0 ? 25.0f : 0.0f); break;
      case Kind::constant: x = 1.25f; break;
      case Kind::continuous: x = ud(g); break;
    }
  }
  return v;
}

constexpr Kind all_kinds[] = {Kind::trend_noise, Kind::few_levels, Kind::outliers, Kind::constant,
                              Kind::continuous};

TEST(LowessIdentity, ShortSeriesAndEveryWindow) {
  // n = 1..40 with windows from 2 points to the whole series, and the
  // fractions that give them (negative and above 1 included).
  std::mt19937 g(16101);
  for (Kind kind : all_kinds)
    for (int n = 1; n <= 40; n += (n < 12 ? 1 : 7)) {
      const auto y = make_data(kind, n, g);
      for (float f : {-0.3f, 0.0f, 0.05f, 0.2f, 0.3f, 0.5f, 2.0f / 3.0f, 0.9f, 1.0f, 1.5f})
        expect_identical(y, f, "kind " + std::to_string(static_cast<int>(kind)));
    }
}

TEST(LowessIdentity, RandomSeriesAndFractions) {
  std::mt19937 g(16102);
  // The fractions come from the seeded generator, so every run draws the same values in [0.01, 1).
  std::uniform_real_distribution<float> frac(0.01f, 1.0f);
  for (Kind kind : all_kinds)
    for (int n : {57, 200, 643}) {
      const auto y = make_data(kind, n, g);
      for (float f : {0.3f, 2.0f / 3.0f, frac(g), frac(g)})
        expect_identical(y, f, "kind " + std::to_string(static_cast<int>(kind)));
    }
}

TEST(LowessIdentity, WideWindowsAboveAThousandPoints) {
  // Windows above 1000 points: distances of 1 then count as 0 in the weight
  // (r <= h/1000), and the last points short of h get weight 0 (r > 0.999 h).
  std::mt19937 g(16103);
  const auto y = make_data(Kind::trend_noise, 2400, g);
  for (float f : {0.45f, 2.0f / 3.0f}) expect_identical(y, f, "wide");
}

TEST(LowessIdentity, NonFiniteValues) {
  // An infinity or NaN reaches exactly the fits whose windows hold it.
  std::mt19937 g(16104);
  auto y = make_data(Kind::trend_noise, 90, g);
  // The infinity at 70 stays in place for the second comparison, which adds a NaN at 10.
  y[70] = std::numeric_limits<float>::infinity();
  expect_identical(y, 0.2f, "infinity");
  y[10] = std::numeric_limits<float>::quiet_NaN();
  expect_identical(y, 0.2f, "nan");
}

}  // namespace
