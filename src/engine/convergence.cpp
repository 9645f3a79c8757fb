/*
 * sftest reduces the absolute differences between two successive chronologies to four statistics,
 * and criterion_statistic picks which of them decides. decide turns that value, the previous one
 * and the restart count into the loop's next step. It keeps no state, so the restart count goes in
 * through DecisionInput and comes back in Decision. The remaining functions format run-log and
 * console lines, widening a number or switching it to exponent form rather than printing
 * asterisks.
 */
#include "engine/convergence.h"

#include <cmath>
#include <cstddef>

#include "core/format.h"
#include "engine/engine.h"
#include "stats/summary_stats.h"

namespace bw {

void sftest(std::span<const float> d, std::span<float> scratch, std::span<const int> depth,
            int count, std::array<float, 4>& result) {
  result = {0.0f, 0.0f, 0.0f, 0.0f};
  int nmax = 0;
  for (int l = 0; l < count; ++l)
    if (depth[static_cast<std::size_t>(l)] > nmax) nmax = depth[static_cast<std::size_t>(l)];
  // When no year has a series, the result stays all zeros, and the sqrt(Nmax) division below never
  // sees zero.
  if (nmax < 1) return;
  const double root_max = std::sqrt(static_cast<double>(nmax));

  // Unweighted: the tested years' differences as stored.
  int m = 0;
  double sum = 0.0;
  for (int l = 0; l < count; ++l) {
    if (depth[static_cast<std::size_t>(l)] < 1) continue;
    const float v = d[static_cast<std::size_t>(l)];
    scratch[static_cast<std::size_t>(m++)] = v;
    sum += v;
  }
  float median = 0, hi = 0, lo = 0, spread = 0, mn = 0, mx = 0;
  // m is at least 1 here, because the year that gave nmax passes the depth test.
  result[uw_mean] = static_cast<float>(sum / m);
  mfs(scratch, m, median, hi, lo, spread, mn, mx);
  result[uw_median] = median;

  // Count-weighted: d x sqrt(N) / sqrt(Nmax), each rounded to single.
  m = 0;
  sum = 0.0;
  for (int l = 0; l < count; ++l) {
    const int n = depth[static_cast<std::size_t>(l)];
    if (n < 1) continue;
    // Example: d 0.02, N 4, Nmax 16 gives 0.02 x 2 / 4 = 0.01, so thinly sampled years count for
    // less.
    const float w = static_cast<float>(static_cast<double>(d[static_cast<std::size_t>(l)]) *
                                       std::sqrt(static_cast<double>(n)) / root_max);
    scratch[static_cast<std::size_t>(m++)] = w;
    sum += w;
  }
  result[wt_mean] = static_cast<float>(sum / m);
  mfs(scratch, m, median, hi, lo, spread, mn, mx);
  result[wt_median] = median;
}

int criterion_statistic(int t, int entry_option) {
  if (t <= 1) return uw_mean;
  switch (entry_option) {
    case -2: case 0: case 1: case 2: case 6: return uw_median;
    default: return wt_median;
  }
}

Decision decide(const DecisionInput& in) {
  Decision d;
  d.retry_count = in.retry_count;
  d.retry_at_end = in.retry_count;
  // A non-finite previous value from iteration 2 on blocks the restart branch, so that case falls
  // through to next.
  const bool finite = std::isfinite(in.criterion) && (in.t <= 1 || std::isfinite(in.previous));
  if (!std::isfinite(in.criterion)) {
    d.outcome = LoopOutcome::not_finite;
    d.retry_count = 0;
    return d;
  }
  // Convergence is tested before the iteration limit, so an iteration that reaches both reports
  // converged.
  if (in.criterion <= in.convergence) {
    d.outcome = LoopOutcome::converged;
    d.retry_count = 0;
    return d;
  }
  if (in.t >= max_iterations) {
    d.outcome = LoopOutcome::max_iterations;
    d.retry_count = 0;
    return d;
  }
  // Example: retry_count 10 with a rising criterion at t 8 gives retry_count 11, outcome
  // restarts_exhausted, retry_at_end 11, and a warning because 10 < 11.
  if (in.t >= 7 && finite && in.criterion > in.previous) {
    d.warning = in.retry_count < 11;
    d.retry_count = in.retry_count + 1;
    if (d.retry_count > 10) {
      d.outcome = LoopOutcome::restarts_exhausted;
      d.retry_at_end = d.retry_count;
    } else {
      d.outcome = LoopOutcome::restart;
    }
    return d;
  }
  d.outcome = LoopOutcome::next;
  return d;
}

std::string convergence_header_line() {
  std::string s;
  put_at(s, 37, "| -------- SIGNAL FREE CONVERGENCE STATISTICS ------- |");
  return s;
}

std::string convergence_columns_line() {
  std::string s;
  put_at(s, 37, "UW MN ABSD     UW MD ABSD     WT MN ABSD     WT MD ABSD");
  return s;
}

namespace {

// A statistic with 8 decimals in w columns; a value too large for them is
// written as an exponent field, one that is not a number as "n/a".
std::string statistic_field(float v, int w) {
  // A non-finite value prints "n/a" right-aligned in its w columns.
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(w - 3), ' ') + "n/a";
  std::string s = fmt_f(v, w, 8);
  // With 8 decimals a large value needs more columns than w, e.g. 123456 needs 15, so it switches
  // to exponent form.
  if (s.find('*') != std::string::npos) s = fmt_e(v, w, 6);
  return s;
}

}  // namespace

std::string iteration_line(int t, const std::array<float, 4>& stats, const std::array<char, 4>& markers) {
  std::string s = " Iter " + fmt_i(t, 3) + "  Convergence Criteria: ";
  // The first statistic takes 13 columns and the rest 14, each followed by its one-character
  // marker.
  s += statistic_field(stats[0], 13);
  s += markers[0];
  for (int k = 1; k < 4; ++k) {
    s += statistic_field(stats[static_cast<std::size_t>(k)], 14);
    s += markers[static_cast<std::size_t>(k)];
  }
  return s;
}

std::string rising_trace_line(int t) {
  std::string s = " WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING, ITER:";
  put_at(s, 67, fmt_i(t, 3));
  return s;
}

std::string iteration_number(int t, int width) {
  std::string s = fmt_i(t, width);
  // A number too wide for the field is written in plain decimal, without padding.
  if (s.find('*') != std::string::npos) s = std::to_string(t);
  return s;
}

std::string threshold_text(float convergence) {
  std::string s = fmt_f(convergence, 6, 4);
  // The exponent form is trimmed, so the text carries no padding.
  if (s.find('*') != std::string::npos) s = std::string(trim(fmt_e(convergence, 12, 4)));
  return s;
}

}  // namespace bw
