// The first pass of an engine call: every series detrended with its own
// curve (or the regional curve), its indices, the first-pass chronology and
// the start value of the signal-free iteration.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "engine/engine_files.h"
#include "engine/rescale.h"
#include "engine/signal_free_parts.h"
#include "engine/year_coverage.h"
#include "fit/curvefits.h"
#include "stats/index_computation.h"
#include "stats/mean_chronology.h"
#include "stats/summary_stats.h"

namespace bw {

void apply_floor(std::span<float> x, float floor) {
  for (float& v : x)
    if (v < floor) v = floor;
}

float range_mean(std::span<const float> x, int first, int last) {
  float mean = 0.0f, sd = 0.0f;
  range_mnsd(x, first, last, mean, sd);
  return mean;
}

void centre_on_one(std::span<float> x, float mean, bool floor_zero) {
  for (float& v : x) {
    v = v - mean + 1.0f;
    if (floor_zero && v < 0.0f) v = 0.0f;
  }
}

std::string first_pass_plot_title(int entry_option) {
  return entry_option == 0 ? "Original Non-Variance Stabilized Raw Data Indices"
                           : "Original Non-Variance Stabilized Standard Indices";
}

namespace {

inline std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Step 1: the span and the series' years as the engine uses them. The
// length of a series is always last_year - first_year + 1.
void set_up_span(EngineCall& call) {
  EngineState& st = call.state;
  const RingSeriesSet& set = call.input.set;
  st.series_count = set.series_count;
  st.first_year.assign(set.first_year.begin(), set.first_year.begin() + set.series_count);
  st.last_year.assign(set.last_year.begin(), set.last_year.begin() + set.series_count);
  int first = st.first_year.empty() ? 0 : st.first_year[0];
  int last = st.last_year.empty() ? -1 : st.last_year[0];
  int longest = 0;
  for (int i = 0; i < st.series_count; ++i) {
    first = std::min(first, st.first_year[at(i)]);
    last = std::max(last, st.last_year[at(i)]);
    longest = std::max(longest, st.last_year[at(i)] - st.first_year[at(i)] + 1);
  }
  st.set_first_year = first;
  st.set_span = last - first + 1;
  st.longest = longest;
}

// Step 2: mean segment length and mean ring number (approximate tree age)
// of the series present in each year (arithmetic means, as robsum's mean
// option 1 gives them: double sums of exact integers, rounded once).
void segment_profile(EngineCall& call, bool plot) {
  EngineState& st = call.state;
  const int span = st.set_span;
  std::vector<double> length_sum(at(span), 0.0), age_sum(at(span), 0.0);
  std::vector<int> count(at(span), 0);
  for (int i = 0; i < st.series_count; ++i) {
    const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
    const int d = st.first_year[at(i)] - st.set_first_year;
    for (int k = 0; k < n; ++k) {
      length_sum[at(d + k)] += n;
      age_sum[at(d + k)] += k + 1;
      ++count[at(d + k)];
    }
  }
  st.mean_segment_length.assign(at(span), no_value);
  std::vector<float> mean_age(at(span), no_value);
  for (int y = 0; y < span; ++y) {
    if (count[at(y)] < 1) continue;
    st.mean_segment_length[at(y)] = static_cast<float>(length_sum[at(y)] / count[at(y)]);
    mean_age[at(y)] = static_cast<float>(age_sum[at(y)] / count[at(y)]);
  }
  if (plot) {
    const float none[1] = {no_reference};
    plot1(call.plots, st.mean_segment_length, mean_age, span, st.set_first_year, "Years", "Years",
          "Mean Segment Length And Mean Tree Age", none, " Mean Segment Length",
          "Mean Approx Tree Age", 1, 1, 0);
  }
}

// Step 12: leading years with sample depth 1 (nss1) and below 6 (nss2).
void count_thin_years(EngineState& st) {
  const int span = st.set_span;
  int nss1 = 0, nss2 = 0;
  while (nss1 < span && st.sample_depth[at(nss1)] == 1) ++nss1;
  while (nss2 < span && st.sample_depth[at(nss2)] < 6) ++nss2;
  if (nss2 == span) nss2 = nss1;
  // Every year with one series (a single series, or series that never
  // overlap): no years would be left for the means, so none is skipped.
  if (nss1 == span) nss1 = nss2 = 0;
  st.nss1 = nss1;
  st.nss2 = nss2;
}

}  // namespace

bool first_pass(EngineCall& call, int reselect_on_entry) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  const RingSeriesSet& set = call.input.set;
  Console& con = call.con;
  const int retry = opt.retry_count;
  const bool first_attempt = retry == 0;

  // 1. Span.
  check_year_coverage(con, call.log, set);
  set_up_span(call);
  st.entry_option = opt.curve_option;
  const int span = st.set_span;
  const int count = st.series_count;
  const int rows = st.longest;
  // The kept part must come from an attempt on this same selection; a
  // restart that finds none fills it as a first attempt would (silently).
  const bool kept_valid = st.kept_series_count == count && st.kept_set_span == span &&
                          static_cast<int>(st.first_pass_reference.size()) == span &&
                          static_cast<int>(st.series_index_sd.size()) == count;
  const bool fill_kept = first_attempt || !kept_valid;

  // 2. Segment-length profile.
  segment_profile(call, reselect_on_entry == 0 && first_attempt);

  // 3. First-pass files.
  const EngineFileNames names = engine_file_names(call.input.data_file, opt.residuals, opt.power_transform);
  SeriesFile std_data, std_curves, std_indices;
  const bool index_file = opt.curve_option != 0;
  if (first_attempt) {
    create_series_file(con, std_data, names.std_data, set.title());
    create_series_file(con, std_curves, names.std_curves, set.title());
    if (index_file) create_series_file(con, std_indices, names.std_indices, set.title());
  }

  // 4. Regional curve and its review.
  const bool rcs = opt.rcs_selected == 1;
  if (rcs && !rcs_review(call)) {
    close_series_file(con, std_data);
    close_series_file(con, std_curves);
    close_series_file(con, std_indices);
    return false;
  }

  // 5. Per-series detrending (position-aligned).
  const int code0 = opt.curve_option == 0 ? 6 : opt.curve_option;
  const int mode = opt.residuals == 1 ? index_residuals : index_ratios;
  st.fit_option.assign(at(count), {});
  st.series_mean.assign(at(count), 0.0f);
  if (fill_kept) st.series_index_sd.assign(at(count), 0.0f);
  st.data_matrix.assign(rows, count, no_value);
  st.curve_matrix.assign(rows, count, no_value);
  st.first_index_matrix.assign(rows, count, no_value);
  std::vector<float> series(at(rows)), curve(at(rows)), index(at(rows)), kept(at(rows));
  for (int i = 0; i < count; ++i) {
    const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
    const auto un = at(n);
    std::span<const float> run = set.run(i);
    std::copy(run.begin(), run.begin() + n, series.begin());
    float mean = 0.0f, sd = 0.0f;
    mnsd(series, n, mean, sd);
    st.series_mean[at(i)] = mean;
    st.fit_option[at(i)][0] = st.fit_option[at(i)][1] = code0;
    std::span<float> c(curve.data(), un);
    if (!rcs) {
      int code = code0;
      curvefits(series, curve, n, n, code, opt.friedman_alpha, opt.spline_stiffness, opt.spline_end_mode,
                con);
      st.fit_option[at(i)][1] = code;
      apply_floor(c, curve_floor);
    } else {
      rcs_series_curve(call, st.rcs.frc, i, n, c);
    }
    if (opt.curve_option == 0)
      std::copy(series.begin(), series.begin() + n, index.begin());
    else
      calind(series, curve, index, n, mode);

    const float added = opt.added_constant;
    std::span<float> data_col = st.data_matrix.column(i), curve_col = st.curve_matrix.column(i),
                     index_col = st.first_index_matrix.column(i);
    for (std::size_t k = 0; k < un; ++k) {
      data_col[k] = series[k] - added;
      curve_col[k] = curve[k] - added;
      index_col[k] = index[k];
    }
    if (first_attempt) {
      const std::string& id = set.series_ids[at(i)];
      write_series(std_data, id, st.first_year[at(i)], data_col.first(un), tag_std_data);
      write_series(std_curves, id, st.first_year[at(i)], curve_col.first(un), tag_std_curves);
      if (index_file) write_series(std_indices, id, st.first_year[at(i)], index_col.first(un), tag_std_indices);
    }
    if (fill_kept) {
      float m = 0.0f, s = 0.0f;
      mnsd(index, n, m, s);
      st.series_index_sd[at(i)] = s;
    }
  }

  // 6. With RCS, all first-pass indices (every attempt).
  if (rcs) plt2(call.plots, st.first_index_matrix.view(), count, st.years(), no_value);

  // 7. Close the first-pass files.
  close_series_file(con, std_data);
  close_series_file(con, std_curves);
  close_series_file(con, std_indices);

  // 8. Calendar alignment: the engine's own year-aligned matrices.
  st.values.assign(span, count, no_value);
  st.index_matrix.assign(span, count, no_value);
  for (int i = 0; i < count; ++i) {
    const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
    const int d = st.first_year[at(i)] - st.set_first_year;
    std::span<const float> run = set.run(i);
    std::span<float> v = st.values.column(i), x = st.index_matrix.column(i);
    std::span<const float> f = st.first_index_matrix.column(i);
    for (int k = 0; k < n; ++k) {
      v[at(d + k)] = run[at(k)];
      x[at(d + k)] = f[at(k)];
    }
  }

  // 9. First-pass chronology.
  robsum(con, st.index_matrix.view(), span, count, st.std_chronology, opt.mean_method);
  st.sample_depth = st.std_chronology.sample_depth;

  // 10. The chronology as robsum gave it.
  if (fill_kept) {
    st.first_pass_copy_mean = st.std_chronology.mean;
    st.first_pass_copy_spread = st.std_chronology.spread;
  }

  // 11. Centring on 1 over all years.
  std::vector<float>& chron = st.std_chronology.mean;
  centre_on_one(chron, range_mean(chron, 0, span - 1), true);
  st.rbar_chronology.chronology = chron;
  st.rbar_table.sample_depth.assign(st.sample_depth.begin(), st.sample_depth.end());

  // 12. Thin leading years; the test length and the reference chronology.
  count_thin_years(st);
  if (fill_kept) {
    if (first_attempt) {
      con.blank();
      con.line("nss1,nss2 skip first number of years: " + fmt_i(st.nss1, 3) + "  " + fmt_i(st.nss2, 3));
    }
    const float m2 = range_mean(chron, st.nss1, span - 1);
    int length = span - st.nss2;
    if (length < 20) {
      st.nss2 = st.nss1;
      length = span - st.nss1;
    }
    st.test_length = length;
    st.nss2_kept = st.nss2;
    centre_on_one(chron, m2, false);
    st.first_pass_reference = chron;
    st.iteration_chronologies.assign(span, max_iterations + 1, no_value);
    std::copy(chron.begin(), chron.end(), st.iteration_chronologies.column(0).begin());
    st.kept_series_count = count;
    st.kept_set_span = span;
  } else {
    // A restart keeps nss2 as the first attempt left it, with its test length.
    st.nss2 = st.nss2_kept;
  }

  // 13. The series alone in the leading years: its mean from ring nss1 + 1.
  st.first_series = -1;
  if (st.nss1 >= 1) {
    for (int i = 0; i < count; ++i)
      if (st.first_year[at(i)] == st.set_first_year) st.first_series = i;
    if (st.first_series >= 0) {
      const int i = st.first_series;
      const int n = st.last_year[at(i)] - st.first_year[at(i)] + 1;
      std::span<const float> run = set.run(i);
      float mean = 0.0f, sd = 0.0f;
      if (n > st.nss1)
        mnsd(run.subspan(at(st.nss1)), n - st.nss1, mean, sd);
      else
        mnsd(run, n, mean, sd);
      st.series_mean[at(i)] = mean;
    }
  }

  // 14. Start value of the iteration.
  const float m3 = range_mean(chron, st.nss1, span - 1);
  const bool recentre = opt.count_weighted == 'y';
  for (float& v : chron) {
    if (recentre) v = v - m3 + 1.0f;
    if (v < 0.0f) v = 0.0f;
  }
  st.previous_chronology = chron;
  st.ssf_chronology = st.std_chronology;

  // 15. The centred first-pass chronology against 1.0.
  if (first_attempt) {
    const std::vector<float> ones(at(span), 1.0f);
    plot1(call.plots, chron, ones, span, st.set_first_year, "Years", "Indices",
          first_pass_plot_title(st.entry_option), ones, "", "", 1, 1, 2);
  }
  return true;
}

}  // namespace bw
