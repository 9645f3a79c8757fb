// The regional curve: series aligned by biological age, averaged age by age
// and fitted once; the signal-free refits of every iteration; each series'
// curve read from the fitted regional curve.
#include "engine/regional_curve.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "engine/engine.h"
#include "fit/detrend2.h"
#include "plots/plots.h"

namespace bw {

namespace {

constexpr float missing = no_value;

bool has_value(float v) { return v != missing && std::isfinite(v); }

// The pith offset of every series: the selected offsets when they are in
// use, 0 otherwise. The offset file reader refuses negative offsets; one
// that slipped through counts as 0 so that no ring gets an age below 1.
void set_offsets(const EngineCall& call, RcsState& rcs, int series_count) {
  rcs.offsets.assign(static_cast<std::size_t>(std::max(0, series_count)), 0);
  if (call.input.use_pith == 0) return;
  const auto& pith = call.input.pith_offsets;
  const std::size_t n = std::min(rcs.offsets.size(), pith.size());
  for (std::size_t i = 0; i < n; ++i) rcs.offsets[i] = std::max(0, pith[i]);
}

// Fills gaps (ages without any ring, count 0) by linear interpolation
// between the neighbouring ages that have rings; the ends hold the nearest
// value.
void interpolate_gaps(std::vector<float>& y, const std::vector<int>& count) {
  const int n = static_cast<int>(y.size());
  int prev = -1;
  for (int j = 0; j < n; ++j) {
    if (count[static_cast<std::size_t>(j)] > 0) {
      prev = j;
      continue;
    }
    int next = j + 1;
    while (next < n && count[static_cast<std::size_t>(next)] == 0) ++next;
    for (int g = j; g < next; ++g) {
      float v = missing;
      if (prev >= 0 && next < n) {
        const float a = y[static_cast<std::size_t>(prev)];
        const float b = y[static_cast<std::size_t>(next)];
        v = a + (b - a) * static_cast<float>(g - prev) / static_cast<float>(next - prev);
      } else if (prev >= 0) {
        v = y[static_cast<std::size_t>(prev)];
      } else if (next < n) {
        v = y[static_cast<std::size_t>(next)];
      }
      y[static_cast<std::size_t>(g)] = v;
    }
    j = next - 1;
  }
}

// One regional fit: the mean by biological age of the series (shifted so
// that the curve starts after minpith), fitted by the regional-curve
// dispatcher with the given code (changed on fallback). rc and frc come back
// over ages 1..nrc; ages up to minpith and, in rc, ages without rings hold
// the missing value. Beyond the truncation age, and beyond the last position
// the fit wrote, frc holds the last value the fit gave.
void fit_regional(EngineCall& call, std::span<const std::span<const float>> series,
                  const std::vector<int>& offsets, int truncation, int& code, CurveCoefficients& coef,
                  std::vector<float>& rc, std::vector<float>& frc, int& nrc, int& minpith) {
  const int S = static_cast<int>(series.size());
  minpith = 0;
  if (call.input.use_pith != 0 && S > 0) {
    minpith = offsets[0];
    for (int i = 1; i < S; ++i) minpith = std::min(minpith, offsets[static_cast<std::size_t>(i)]);
  }
  nrc = 0;
  for (int i = 0; i < S; ++i)
    nrc = std::max(nrc, offsets[static_cast<std::size_t>(i)] +
                            static_cast<int>(series[static_cast<std::size_t>(i)].size()));
  rc.assign(static_cast<std::size_t>(nrc), missing);
  frc.assign(static_cast<std::size_t>(nrc), missing);
  coef.clear();
  const int L = nrc - minpith;
  if (L <= 0) return;

  // Sums by age in double precision; the mean is stored in single precision.
  std::vector<double> sum(static_cast<std::size_t>(nrc), 0.0);
  std::vector<int> count(static_cast<std::size_t>(nrc), 0);
  for (int i = 0; i < S; ++i) {
    const auto off = static_cast<std::size_t>(offsets[static_cast<std::size_t>(i)]);
    const auto& run = series[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < run.size(); ++k) {
      sum[off + k] += run[k];
      ++count[off + k];
    }
  }
  // Ages after minpith: element j is age minpith + j + 1.
  std::vector<float> y(static_cast<std::size_t>(L), missing);
  std::vector<int> y_count(static_cast<std::size_t>(L), 0);
  for (int j = 0; j < L; ++j) {
    const auto a = static_cast<std::size_t>(minpith + j);
    y_count[static_cast<std::size_t>(j)] = count[a];
    if (count[a] > 0) {
      y[static_cast<std::size_t>(j)] = static_cast<float>(sum[a] / count[a]);
      rc[a] = y[static_cast<std::size_t>(j)];
    }
  }
  interpolate_gaps(y, y_count);

  const bool truncated = truncation > 0 && truncation < L;
  int nfit = truncated ? truncation : L;
  std::vector<float> fit(static_cast<std::size_t>(L), missing);
  detrend2(y, fit, L, nfit, coef, code, call.options.rcs_smoother_param, call.options.friedman_alpha,
           call.options.spline_stiffness, call.con);

  // Positions the fit wrote: the growth curves, lines and the mean cover the
  // whole curve, the splines and smoothers only the fitted part (the first
  // differences one position less).
  int written = (code >= 1 && code <= 8) ? L : nfit;
  written = std::clamp(written, 1, L);
  const int hold = truncated ? std::min(written, truncation) : written;
  for (int j = 0; j < L; ++j)
    frc[static_cast<std::size_t>(minpith + j)] =
        fit[static_cast<std::size_t>(j < hold ? j : hold - 1)];
}

std::vector<std::span<const float>> matrix_columns(YearMatrixView m, std::span<const int> lengths) {
  std::vector<std::span<const float>> cols(lengths.size());
  const std::size_t rows = static_cast<std::size_t>(std::max(0, m.rows));
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if ((i + 1) * rows > m.data.size()) break;  // no such column: no rings
    const int n = std::clamp(lengths[i], 0, m.rows);
    cols[i] = m.column(static_cast<int>(i)).first(static_cast<std::size_t>(n));
  }
  return cols;
}

std::vector<int> state_lengths(const EngineState& st) {
  std::vector<int> len(static_cast<std::size_t>(std::max(0, st.series_count)));
  for (std::size_t i = 0; i < len.size(); ++i) len[i] = st.last_year[i] - st.first_year[i] + 1;
  return len;
}

void plot_fit(EngineCall& call, std::span<const float> rc, std::span<const float> frc,
              std::string_view title) {
  const RcsState& rcs = call.state.rcs;
  plt1(call.plots, rc, frc, 1, rcs.nrc - rcs.minpith, missing, title, rcs.minpith);
}

}  // namespace

std::string rcs_iteration_title(int t) {
  std::string title = "Iteration       Regional Curve MVF ";
  title.replace(10, 4, fmt_i(t, 4));
  return title;
}

std::string rcs_series_title(int t) { return "Iteration # " + fmt_i(t, 4); }

void rcs_add_pass(RcsState& rcs, std::span<const float> rc, std::span<const float> frc) {
  ++rcs.pass_count;
  if (static_cast<int>(rcs.history_rc.size()) >= max_history_passes) return;
  rcs.history_rc.emplace_back(rc.begin(), rc.end());
  rcs.history_frc.emplace_back(frc.begin(), frc.end());
}

void rcurve(EngineCall& call, std::span<const std::span<const float>> series, RcsState& rcs) {
  set_offsets(call, rcs, static_cast<int>(series.size()));
  fit_regional(call, series, rcs.offsets, rcs.rc_truncation, rcs.fit_code, rcs.coef, rcs.rc, rcs.frc,
               rcs.nrc, rcs.minpith);
}

void rcurve(EngineCall& call, YearMatrixView series, std::span<const int> lengths, RcsState& rcs) {
  const auto cols = matrix_columns(series, lengths);
  rcurve(call, cols, rcs);
}

void rcs_iteration_fit(EngineCall& call, YearMatrixView ssf_series, int t) {
  RcsState& rcs = call.state.rcs;
  const std::vector<int> lengths = state_lengths(call.state);
  rcs.fit_code = call.options.curve_option;
  rcurve(call, ssf_series, lengths, rcs);
  call.options.curve_option = rcs.fit_code;
  rcs_add_pass(rcs, rcs.rc, rcs.frc);

  // A new iteration has no switch refit yet.
  rcs.switch_code = 0;
  rcs.switch_iteration = t;
  rcs.switch_frc.clear();
  rcs.curve_series = -1;

  if (rcs.plot_lots != 0) {
    plot_fit(call, rcs.rc, rcs.frc, rcs_iteration_title(t));
    // The per-series plots of this iteration show the signal-free series.
    const auto cols = matrix_columns(ssf_series, lengths);
    int rows = 0;
    for (const auto& c : cols) rows = std::max(rows, static_cast<int>(c.size()));
    rcs.plot_series.assign(rows, static_cast<int>(cols.size()), missing);
    for (std::size_t i = 0; i < cols.size(); ++i)
      std::copy(cols[i].begin(), cols[i].end(), rcs.plot_series.column(static_cast<int>(i)).begin());
  } else {
    rcs.plot_series = FloatMatrix{};
  }
}

std::span<const float> rcs_switch_fit(EngineCall& call, YearMatrixView ssf_series, int code, int t) {
  RcsState& rcs = call.state.rcs;
  if (rcs.switch_iteration == t && rcs.switch_code == code && code != 0 && !rcs.switch_frc.empty())
    return rcs.switch_frc;

  const std::vector<int> lengths = state_lengths(call.state);
  const auto cols = matrix_columns(ssf_series, lengths);
  set_offsets(call, rcs, static_cast<int>(cols.size()));
  int fit_code = code;
  CurveCoefficients coef;
  std::vector<float> rc;
  int nrc = 0, minpith = 0;
  fit_regional(call, cols, rcs.offsets, rcs.rc_truncation, fit_code, coef, rc, rcs.switch_frc, nrc,
               minpith);
  rcs.switch_code = code;
  rcs.switch_iteration = t;
  rcs.switch_fit_code = fit_code;
  plot_fit(call, rc, rcs.switch_frc, rcs_iteration_title(t));
  rcs_add_pass(rcs, rc, rcs.switch_frc);
  return rcs.switch_frc;
}

void rcs_series_curve(EngineCall& call, std::span<const float> frc, int i, int n,
                      std::span<float> curve) {
  RcsState& rcs = call.state.rcs;
  if (static_cast<int>(rcs.offsets.size()) <= i) set_offsets(call, rcs, call.input.set.series_count);
  const int off = i < static_cast<int>(rcs.offsets.size()) ? rcs.offsets[static_cast<std::size_t>(i)] : 0;
  rcs.curve_series = i;
  rcs.curve_from_switch = !rcs.switch_frc.empty() && frc.data() == rcs.switch_frc.data() ? 1 : 0;

  auto at = [&](long long a) {  // fitted curve at 0-based age element a
    return a >= 0 && a < static_cast<long long>(frc.size()) ? frc[static_cast<std::size_t>(a)] : missing;
  };
  // Start value for a curve whose first age has no fitted value: the first
  // fitted value after it (the fit always covers the ages after minpith).
  float last = missing;
  for (long long a = off; a < static_cast<long long>(frc.size()); ++a)
    if (has_value(at(a))) {
      last = at(a);
      break;
    }
  if (!has_value(last)) last = curve_floor;

  bool floored = false;
  for (int k = 0; k < n; ++k) {
    const float v = at(static_cast<long long>(off) + k);
    if (has_value(v)) last = v;
    float c = last;
    if (c < curve_floor) {
      c = curve_floor;
      floored = true;
    }
    curve[static_cast<std::size_t>(k)] = c;
  }
  if (floored && rcs.floor_applied == 0) {
    rcs.floor_applied = 1;
    const std::string floor = fmt_f(curve_floor, 4, 2);
    call.con.line("NOTE: regional curve values below " + floor + " were raised to " + floor +
                  " in the series' curves");
    call.log << " NOTE: REGIONAL CURVE VALUES BELOW " << floor << " WERE RAISED TO " << floor
             << " IN THE SERIES' CURVES\n";
  }
}

void rcs_series_plot(EngineCall& call, int i, int t) {
  RcsState& rcs = call.state.rcs;
  if (rcs.plot_lots == 0) return;
  const RingSeriesSet& set = call.input.set;
  if (i < 0 || i >= set.series_count) return;
  if (static_cast<int>(rcs.offsets.size()) < set.series_count) set_offsets(call, rcs, set.series_count);
  const int m = set.year_count[static_cast<std::size_t>(i)];
  std::span<const float> values = set.run(i);
  if (i < rcs.plot_series.cols && m <= rcs.plot_series.rows)
    values = std::span<const float>(rcs.plot_series.column(i)).first(static_cast<std::size_t>(m));
  const std::span<const float> regional =
      rcs.curve_series == i && rcs.curve_from_switch != 0 ? std::span<const float>(rcs.switch_frc)
                                                           : std::span<const float>(rcs.frc);
  plt3(call.plots, values, values, regional, missing, rcs.nrc, i + 1, m, set.series_ids,
       set.first_year[static_cast<std::size_t>(i)], rcs_series_title(t), rcs.plot_lots, rcs.offsets,
       rcs.minpith);
  // No more plots: the copy of the series is not needed any more.
  if (rcs.plot_lots == 0) rcs.plot_series = FloatMatrix{};
}

}  // namespace bw
