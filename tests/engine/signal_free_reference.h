/*
 * Recomputes in double precision the first-pass chronology and one signal-free iteration from a
 * fixture's series, and keeps every intermediate in a Reference so tests can compare the engine's
 * arrays with it step by step. compute puts each series on a common year axis and counts the depth
 * of each year. It fits curves with fit_curve, turns them into indices with indices, and averages
 * those with chronology. It then sets nss1, nss2 and the rescaled start chronology, and divides
 * each series by start to get its signal-free series. Finally it refits those series and builds
 * the next chronology and its difference from start.
 */
#pragma once
// An independent, double-precision recomputation of the first pass and of
// one signal-free iteration for curve options 0 (no detrending, horizontal
// line) and 3 (least-squares line), with the arithmetic mean chronology.
// Written from the formulas, not from the engine's code.
#include <algorithm>
#include <cmath>
#include <vector>

#include "signal_free_fixture.h"

namespace sfref {

using Vec = std::vector<double>;

// Averages over the half-open range; an empty range returns 0 instead of dividing by zero.
inline double mean(const Vec& x, size_t first, size_t last) {  // [first, last)
  double s = 0;
  for (size_t k = first; k < last; ++k) s += x[k];
  return last > first ? s / static_cast<double>(last - first) : 0.0;
}

// Uses the n − 1 denominator, and returns a spread of 0 when there are fewer than two values.
inline double sample_sd(const Vec& x) {
  const double m = mean(x, 0, x.size());
  double ss = 0;
  for (double v : x) ss += (v - m) * (v - m);
  return x.size() > 1 ? std::sqrt(ss / static_cast<double>(x.size() - 1)) : 0.0;
}

// Option 3: least-squares line over t = 1..n; option 6 (and 0): the mean.
inline Vec fit_curve(const Vec& y, int option) {
  const size_t n = y.size();
  Vec c(n);
  if (option == 3 && n >= 2) {
    // With t = 1..n centred on tbar = (n + 1)/2, the slope is sxy/sxx. For y = {1, 2, 3}: tbar =
    // 2, ybar = 2, sxy = 2 and sxx = 2, so b = 1 and the curve reproduces y. Because n ≥ 2, sxx is
    // above zero.
    double tbar = (static_cast<double>(n) + 1) / 2, ybar = mean(y, 0, n), sxy = 0, sxx = 0;
    for (size_t k = 0; k < n; ++k) {
      sxy += (static_cast<double>(k + 1) - tbar) * (y[k] - ybar);
      sxx += (static_cast<double>(k + 1) - tbar) * (static_cast<double>(k + 1) - tbar);
    }
    const double b = sxy / sxx;
    for (size_t k = 0; k < n; ++k) c[k] = ybar + b * (static_cast<double>(k + 1) - tbar);
  } else {
    // Any option other than 3, and any series of fewer than two values, gets a horizontal line at
    // the series mean.
    std::fill(c.begin(), c.end(), mean(y, 0, n));
  }
  // Every curve value is held at 0.02 or above, which also keeps the ratios in indices from
  // dividing by zero or by a negative fitted line.
  for (double& v : c) v = std::max(v, 0.02);
  return c;
}

// Ratios, or residuals rescaled to the mean and spread of the ratios.
inline Vec indices(const Vec& x, const Vec& c, bool residuals) {
  const size_t n = x.size();
  Vec r(n);
  // Ratios are computed in both modes because their mean and spread set the scale of the residual
  // indices.
  for (size_t k = 0; k < n; ++k) r[k] = x[k] / c[k];
  if (!residuals) return r;
  Vec e(n);
  for (size_t k = 0; k < n; ++k) e[k] = x[k] - c[k];
  const double m1 = mean(r, 0, n), s1 = sample_sd(r), m2 = mean(e, 0, n), s2 = sample_sd(e);
  Vec out(n);
  // Residuals are standardised and then given the ratios' spread s1 and mean m1. Any result below
  // 0 is set to 0.
  for (size_t k = 0; k < n; ++k) out[k] = std::max(0.0, (e[k] - m2) / s2 * s1 + m1);
  return out;
}

struct Series {
  // d is the series' first year minus the set's earliest year, so ring k of the series falls in
  // chronology year d + k.
  int d;  // year offset
  Vec x;
};

struct Reference {
  // nss1 counts the leading years of depth 1. nss2 counts the leading years of depth below 6, or
  // equals nss1 after the fallbacks. length is span − nss2. first_series is the series rescaled
  // from nss1 on, or −1 if there is none.
  int span = 0, nss1 = 0, nss2 = 0, length = 0, first_series = -1;
  std::vector<int> depth;
  std::vector<Series> series;
  std::vector<Vec> curve, index;  // first pass
  Vec reference, start;           // first_pass_reference and C
  // iteration 1
  std::vector<Vec> s, ssf_curve, ssf_index, final_index;
  Vec next, diff;
};

// Mean of every year over the series' indices.
inline Vec chronology(const Reference& r, const std::vector<Vec>& idx) {
  // Sums each series' indices into its years and divides by the depth counted in compute, so every
  // year needs at least one series.
  Vec sum(static_cast<size_t>(r.span), 0.0);
  for (size_t i = 0; i < r.series.size(); ++i)
    for (size_t k = 0; k < idx[i].size(); ++k) sum[static_cast<size_t>(r.series[i].d) + k] += idx[i][k];
  for (int y = 0; y < r.span; ++y) sum[static_cast<size_t>(y)] /= r.depth[static_cast<size_t>(y)];
  return sum;
}

inline Reference compute(const std::vector<sftest_fixture::SeriesData>& given, int option, bool residuals) {
  Reference r;
  int first = given[0].first_year, last = first;
  for (const auto& s : given) {
    first = std::min(first, s.first_year);
    last = std::max(last, s.first_year + static_cast<int>(s.values.size()) - 1);
  }
  // The span runs from the earliest first year to the latest last year over all series.
  r.span = last - first + 1;
  r.depth.assign(static_cast<size_t>(r.span), 0);
  for (const auto& s : given) {
    Series se{s.first_year - first, Vec(s.values.begin(), s.values.end())};
    for (size_t k = 0; k < se.x.size(); ++k) ++r.depth[static_cast<size_t>(se.d) + k];
    r.series.push_back(se);
  }
  const size_t span = static_cast<size_t>(r.span);
  for (const auto& se : r.series) {
    // Option 0 still fits and stores the mean curve, but it keeps the raw values as its indices.
    Vec c = fit_curve(se.x, option == 0 ? 6 : option);
    r.index.push_back(option == 0 ? se.x : indices(se.x, c, residuals));
    r.curve.push_back(c);
  }
  Vec chron = chronology(r, r.index);
  const double m = mean(chron, 0, span);
  // The first-pass chronology is shifted to a mean of 1 over the whole span and then clipped at 0.
  for (double& v : chron) v = std::max(0.0, v - m + 1);
  while (r.nss1 < r.span && r.depth[static_cast<size_t>(r.nss1)] == 1) ++r.nss1;
  while (r.nss2 < r.span && r.depth[static_cast<size_t>(r.nss2)] < 6) ++r.nss2;
  // If no year reaches depth 6, nss2 falls back to nss1.
  if (r.nss2 == r.span) r.nss2 = r.nss1;
  // m2 is taken over the years from nss1 onward, before the length fallback below can change nss2.
  const double m2 = mean(chron, static_cast<size_t>(r.nss1), span);
  r.length = r.span - r.nss2;
  // With fewer than 20 tested years, testing starts at nss1 instead. For a 30-year span with nss1
  // = 2 and nss2 = 15, a length of 15 becomes 28.
  if (r.length < 20) {
    r.nss2 = r.nss1;
    r.length = r.span - r.nss1;
  }
  for (double& v : chron) v = v - m2 + 1;
  r.reference = chron;
  // The shift by m2 gives the reference a mean of 1 from nss1 on, without clipping. The second
  // shift by m3 is therefore near zero, so start is essentially the reference clipped at 0.
  const double m3 = mean(chron, static_cast<size_t>(r.nss1), span);
  for (double& v : chron) v = std::max(0.0, v - m3 + 1);
  r.start = chron;
  // A series starting in the first year is picked only when there are leading depth-1 years. The
  // loop keeps the last such series.
  if (r.nss1 >= 1)
    for (size_t i = 0; i < r.series.size(); ++i)
      if (r.series[i].d == 0) r.first_series = static_cast<int>(i);

  // One iteration.
  for (size_t i = 0; i < r.series.size(); ++i) {
    const Series& se = r.series[i];
    const size_t n = se.x.size();
    Vec s(n);
    for (size_t k = 0; k < n; ++k) {
      const size_t y = static_cast<size_t>(se.d) + k;
      // Years covered by a single series keep the raw value. In ratio mode, years where start is 0
      // also keep it.
      if (r.depth[y] < 2) s[k] = se.x[k];
      else if (!residuals) s[k] = r.start[y] > 0 ? se.x[k] / r.start[y] : se.x[k];
      else s[k] = se.x[k] - r.start[y];
    }
    size_t from = 0;
    // For first_series, the rescaling below covers only the rings from nss1 on. Its earlier rings
    // keep their unscaled signal-free values.
    if (static_cast<int>(i) == r.first_series && n > static_cast<size_t>(r.nss1)) from = static_cast<size_t>(r.nss1);
    const double target = mean(se.x, from, n);
    const double ms = mean(s, from, n);
    // Restores the raw series' level over [from, n): ratios are multiplied by target/ms, and
    // residuals have target − ms added.
    for (size_t k = from; k < n; ++k) s[k] = residuals ? s[k] - ms + target : s[k] / ms * target;
    if (residuals) {
      // When any value of a residual series is negative, the whole series is lifted so its lowest
      // value is 0. Ratio series are not lifted.
      const double lowest = *std::min_element(s.begin(), s.end());
      if (lowest < 0)
        for (double& v : s) v -= lowest;
    }
    Vec c = fit_curve(s, option == 0 ? 6 : option);
    Vec idx = indices(se.x, c, residuals);
    Vec fin = idx;
    const double mi = mean(idx, 0, n), sd = sample_sd(idx);
    if (n >= 2 && sd > 0)
      for (double& v : fin) v = (v - mi) / sd * sd + mi;
    r.s.push_back(s);
    r.ssf_curve.push_back(c);
    r.ssf_index.push_back(idx);
    r.final_index.push_back(fin);
  }
  Vec next = chronology(r, r.ssf_index);
  // The next chronology is clipped at 0, shifted to a mean of 1 over the years from nss1 on, and
  // clipped again.
  for (double& v : next) v = std::max(0.0, v);
  const double mn = mean(next, static_cast<size_t>(r.nss1), span);
  for (double& v : next) v = std::max(0.0, v - mn + 1);
  r.next = next;
  r.diff.resize(span);
  // diff holds start minus next for every year of the span.
  for (size_t y = 0; y < span; ++y) r.diff[y] = r.start[y] - next[y];
  return r;
}

}  // namespace sfref
