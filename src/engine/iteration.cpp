// The signal-free iteration: the chronology is removed from the
// measurements, the curves are fitted again to the signal-free series, new
// indices come from the measurements and the new curves, and a new
// chronology is built, until two successive chronologies agree.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "engine/chronology_stages.h"
#include "engine/rescale.h"
#include "engine/signal_free_parts.h"
#include "fit/curvefits.h"
#include "fit/smoothing_spline.h"
#include "stats/index_computation.h"
#include "stats/mean_chronology.h"
#include "stats/summary_stats.h"

namespace bw {

namespace {

inline std::size_t at(int k) { return static_cast<std::size_t>(k); }

bool all_finite(std::span<const float> x) {
  for (float v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

// Scratch of one iteration, sized once per call.
struct IterationWork {
  std::vector<float> series, curve, index, rescaled;
};

// Steps 3 and 4: the signal-free series s of series i from the previous
// chronology C, rescaled to the series' mean.
void signal_free_series(const EngineCall& call, int i, std::span<float> s) {
  const EngineState& st = call.state;
  const bool ratios = call.options.residuals != 1;
  const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
  const int d = st.first_year[at(i)] - st.set_first_year;
  std::span<const float> x = st.values.column(i);
  const std::vector<float>& c = st.previous_chronology;
  for (int k = 0; k < n; ++k) {
    const int y = d + k;
    const float v = x[at(y)];
    if (st.sample_depth[at(y)] < 2)
      s[at(k)] = v;
    else if (ratios)
      s[at(k)] = c[at(y)] > 0.0f ? v / c[at(y)] : v;
    else
      s[at(k)] = v - c[at(y)];
  }
  // Mean rescaling over S: the series alone in the first nss1 years keeps
  // those values (all of it is used when it has no later rings).
  int first = 0;
  if (i == st.first_series && st.nss1 >= 1 && n > st.nss1) first = st.nss1;
  float m = 0.0f, sd = 0.0f;
  mnsd(s.subspan(at(first)), n - first, m, sd);
  if (!std::isfinite(m)) return;
  const float target = st.series_mean[at(i)];
  if (ratios) {
    if (m == 0.0f) return;  // nothing to scale from
    for (int k = first; k < n; ++k) s[at(k)] = s[at(k)] / m * target;
  } else {
    for (int k = first; k < n; ++k) s[at(k)] = s[at(k)] - m + target;
  }
}

// Step 5 without RCS: the curve of the signal-free series (option switch
// from iteration 5 on) raised to the floor.
void series_curve(EngineCall& call, int i, int t, std::span<float> s, std::span<float> curve) {
  EngineState& st = call.state;
  const RunOptions& opt = call.options;
  const int n = static_cast<int>(s.size());
  if (opt.residuals == 1) {
    float lowest = 0.0f;
    for (float v : s) lowest = std::min(lowest, v);
    if (lowest < 0.0f)
      for (float& v : s) v += std::fabs(lowest);
  }
  auto& fit = st.fit_option[at(i)];
  int code = opt.curve_option;
  curvefits(s, curve, n, n, code, opt.friedman_alpha, opt.spline_stiffness, opt.spline_end_mode, call.con);
  fit[at(t + 1)] = code;
  if (t >= 5 && (fit[at(t)] != fit[at(t + 1)] || fit[at(t)] == 6)) {
    const int switched = opt.curve_option == 1 ? -66 : 6;
    // A fit asked for with the switch code that kept it is the refit itself.
    const bool same = opt.curve_option == switched && code == switched;
    if (!same) {
      code = switched;
      curvefits(s, curve, n, n, code, opt.friedman_alpha, opt.spline_stiffness, opt.spline_end_mode,
                call.con);
    }
    fit[at(t + 1)] = code;
  }
  apply_floor(curve, curve_floor);
}

// Steps 6 to 8 and the kept matrices of step 7 for series i, once its
// signal-free series s and its curve are known. Returns false (and keeps
// the series' previous values) when a value is not finite.
bool keep_series(EngineCall& call, int i, int t, std::span<const float> s, std::span<const float> curve,
                 IterationWork& w, bool rcs) {
  EngineState& st = call.state;
  const RunOptions& opt = call.options;
  const int n = static_cast<int>(s.size());
  const int d = st.first_year[at(i)] - st.set_first_year;
  std::span<const float> x = st.values.column(i).subspan(at(d), at(n));
  std::span<float> index(w.index.data(), at(n)), rescaled(w.rescaled.data(), at(n));
  calind(x, curve, index, n, opt.residuals == 1 ? index_residuals : index_ratios);
  std::copy(index.begin(), index.end(), rescaled.begin());
  if (!rcs) {
    float m = 0.0f, sd = 0.0f;
    mnsd(rescaled, n, m, sd);
    const float target = opt.residuals != 1 && opt.retry_count > 0 ? st.series_index_sd[at(i)] : sd;
    if (n >= 2 && sd > 0.0f && std::isfinite(sd)) rescale_values(rescaled, m, sd, target, m);
  }
  if (!all_finite(s) || !all_finite(curve) || !all_finite(index) ||
      !all_finite(rescaled)) {
    call.con.line("Series " + call.input.set.series_ids[at(i)] + ": values not finite in iteration" +
                  fmt_i(t, 4) + "; its previous values are kept.");
    return false;
  }
  const float added = opt.added_constant;
  std::span<float> yi = st.index_matrix.column(i), fi = st.final_index_matrix.column(i);
  std::span<float> di = st.ssf_data_matrix.column(i), ci = st.ssf_curve_matrix.column(i),
                   ii = st.ssf_index_matrix.column(i);
  for (int k = 0; k < n; ++k) {
    yi[at(d + k)] = index[at(k)];
    fi[at(d + k)] = rescaled[at(k)];
    ii[at(k)] = index[at(k)];
    ci[at(k)] = curve[at(k)] - added;
    di[at(k)] = s[at(k)] - added;
  }
  return true;
}

// Steps 3 to 9 over all series.
void new_indices(EngineCall& call, int t, IterationWork& w) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  const int count = st.series_count;
  if (opt.rcs_selected != 1) {
    for (int i = 0; i < count; ++i) {
      const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
      std::span<float> s(w.series.data(), at(n)), c(w.curve.data(), at(n));
      signal_free_series(call, i, s);
      series_curve(call, i, t, s, c);
      keep_series(call, i, t, s, c, w, false);
    }
    return;
  }
  // Regional curve: every signal-free series first, then one fit of the
  // regional curve to all of them, then each series' curve from it.
  st.ssf_series_matrix.assign(st.longest, count, no_value);
  for (int i = 0; i < count; ++i) {
    const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
    signal_free_series(call, i, st.ssf_series_matrix.column(i).first(at(n)));
    st.fit_option[at(i)][at(t + 1)] = opt.curve_option;
  }
  rcs_iteration_fit(call, st.ssf_series_matrix.view(), t);
  for (int i = 0; i < count; ++i) {
    const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
    auto& fit = st.fit_option[at(i)];
    std::span<const float> frc = st.rcs.frc;
    if (t >= 5 && (fit[at(t)] != fit[at(t + 1)] || fit[at(t)] == 6)) {
      const int switched = opt.curve_option == 1 ? -66 : 6;
      frc = rcs_switch_fit(call, st.ssf_series_matrix.view(), switched, t);
      // The code the refit ended with (after any fallback), as a refit of
      // this series alone would have recorded it.
      fit[at(t + 1)] = st.rcs.switch_fit_code;
    }
    std::span<float> c(w.curve.data(), at(n));
    rcs_series_curve(call, frc, i, n, c);
    std::span<const float> s = st.ssf_series_matrix.column(i).first(at(n));
    keep_series(call, i, t, s, c, w, true);
    if (st.rcs.plot_lots != 0) rcs_series_plot(call, i, t);
  }
}

}  // namespace

void signal_free_iteration(EngineCall& call, int t) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  Console& con = call.con;
  const int span = st.set_span;
  IterationWork w;
  w.series.resize(at(st.longest));
  w.curve.resize(at(st.longest));
  w.index.resize(at(st.longest));
  w.rescaled.resize(at(st.longest));

  // Steps 2 to 10.
  new_indices(call, t, w);

  // 11. New chronology, centred on 1 over the years after nss1.
  robsum(con, st.index_matrix.view(), span, st.series_count, st.ssf_chronology, opt.mean_method);
  st.sample_depth = st.ssf_chronology.sample_depth;
  std::vector<float>& next = st.ssf_chronology.mean;
  st.last_robsum_mean = range_mean(next, 0, span - 1);
  for (float& v : next)
    if (v < 0.0f) v = 0.0f;
  if (opt.count_weighted == 'y') {
    centre_on_one(next, range_mean(next, st.nss1, span - 1), true);
    // 12. The leading nss2 years stay as the previous iteration left them.
    if (t > 1 && st.nss2 > 0) {
      std::span<const float> before = st.iteration_chronologies.column(t - 1);
      std::copy(before.begin(), before.begin() + st.nss2, next.begin());
    }
  }
  std::copy(next.begin(), next.end(), st.iteration_chronologies.column(t).begin());

  // 13. Differences between the previous and the new chronology.
  std::span<float> diff = st.differences.column(t);
  for (int y = 0; y < span; ++y) diff[at(y)] = st.previous_chronology[at(y)] - next[at(y)];

  // 14. Their age-dependent spline (stiffness = mean segment length of the
  // year) is removed before the test; a failed spline leaves them as they are.
  std::vector<float> tested(diff.begin(), diff.end());
  if (span >= 4) {
    std::vector<int> periods(at(span - 2));
    for (int k = 0; k < span - 2; ++k) periods[at(k)] = static_cast<int>(st.mean_segment_length[at(k + 1)]);
    std::vector<float> fit(at(span));
    spline2(span, tested, fit, periods, con);
    if (!spline_failed(fit) && all_finite(fit))
      for (int y = 0; y < span; ++y) tested[at(y)] -= fit[at(y)];
  }

  // 15. Statistics over the L years after nss2.
  const int length = std::min(st.test_length, span - st.nss2);
  std::vector<float> d(at(std::max(length, 0))), scratch(at(std::max(length, 0)));
  std::vector<int> depth(at(std::max(length, 0)));
  for (int l = 0; l < length; ++l) {
    d[at(l)] = std::fabs(tested[at(st.nss2 + l)]);
    depth[at(l)] = st.sample_depth[at(st.nss2 + l)];
  }
  std::array<float, 4> stats{};
  sftest(d, scratch, depth, length, stats);
  std::array<char, 4> markers{' ', ' ', ' ', ' '};
  for (std::size_t k = 0; k < 4; ++k) {
    if (st.minima[k] > stats[k]) {
      st.minima[k] = stats[k];
      markers[k] = '*';
    }
  }
  call.log << iteration_line(t, stats, markers) << '\n';
  st.statistics[at(t)] = stats;
}

LoopOutcome signal_free_loop(EngineCall& call) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  Console& con = call.con;
  const int span = st.set_span;

  // 17. Option 0 (raw data average) iterates with the horizontal line.
  if (opt.curve_option == 0) opt.curve_option = 6;
  st.minima = {9999.0f, 9999.0f, 9999.0f, 9999.0f};
  st.iteration_count = 0;
  call.log << '\n' << convergence_header_line() << '\n' << convergence_columns_line() << '\n';

  // The kept matrices start as the first pass, so that every series always
  // has values in them.
  st.final_index_matrix = st.index_matrix;
  st.ssf_data_matrix = st.data_matrix;
  st.ssf_curve_matrix = st.curve_matrix;
  st.ssf_index_matrix = st.first_index_matrix;
  st.differences.assign(span, max_iterations + 1, 0.0f);
  st.statistics.assign(at(max_iterations + 1), {0.0f, 0.0f, 0.0f, 0.0f});
  for (auto& f : st.fit_option) std::fill(f.begin() + 2, f.end(), 0);

  for (int t = 1;; ++t) {
    st.iteration_count = t;
    signal_free_iteration(call, t);

    const int which = criterion_statistic(t, st.entry_option);
    DecisionInput in;
    in.t = t;
    in.criterion = st.statistics[at(t)][at(which)];
    in.previous = t > 1 ? st.statistics[at(t - 1)][at(which)] : 0.0f;
    in.convergence = opt.convergence;
    in.retry_count = opt.retry_count;
    const Decision dec = decide(in);

    if (dec.warning) {
      const std::string line = rising_trace_line(t);
      con.blank();
      con.raw_line(line);
      call.log << '\n' << line << '\n';
    }
    switch (dec.outcome) {
      case LoopOutcome::next:
        st.previous_chronology = st.ssf_chronology.mean;
        continue;
      case LoopOutcome::converged:
      case LoopOutcome::max_iterations:
        st.retry_at_end = dec.retry_at_end;
        opt.retry_count = dec.retry_count;
        return dec.outcome;
      case LoopOutcome::not_finite:
        con.blank();
        con.line("The convergence statistics of iteration" + fmt_i(t, 4) +
                 " are not finite numbers: the iteration stops at iteration" + fmt_i(t - 1, 4) + ".");
        call.log << "\n THE CONVERGENCE STATISTICS OF ITERATION" << fmt_i(t, 4)
                 << " ARE NOT FINITE NUMBERS: THE ITERATION STOPS AT ITERATION" << fmt_i(t - 1, 4) << ".\n";
        st.iteration_count = t - 1;
        st.retry_at_end = dec.retry_at_end;
        opt.retry_count = dec.retry_count;
        return dec.outcome;
      case LoopOutcome::restart:
        st.ssf_chronology.mean = st.previous_chronology;
        st.iteration_count = t - 1;
        opt.retry_count = dec.retry_count;
        return dec.outcome;
      case LoopOutcome::restarts_exhausted:
        opt.retry_count = dec.retry_count;
        st.retry_at_end = dec.retry_at_end;
        con.blank();
        con.line("OKAY, ADDING A CONSTANT TO THE DATA USUALLY RESULTS IN CONVERGENCE");
        con.line("EVENTUALLY WHEN USING FLEXIBLE DATA-ADAPTIVE CURVE FITS LIKE THE");
        con.line("SPLINE OR FRIEDMAN SMOOTHER. BUT NOT THIS TIME. EVEN SO, THE FINAL");
        con.line("CONVERGENCE TRACE MAY BE CLOSE ENOUGH TO FLAT TO BE ACCEPTABLE.");
        con.blank();
        con.raw(" Hit return to continue ...");
        con.flush();
        con.wait_return();
        // The final iteration is t, whose indices the kept matrices hold.
        return dec.outcome;
    }
  }
}

}  // namespace bw
