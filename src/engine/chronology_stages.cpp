// The chronology stages of an engine call: running RBAR of the first-pass
// and signal-free indices (file, console lines, RBAR and EPS plots), the
// variance stabilization of both chronologies with the user's choice of
// spline, the optional final detrending of an RCS chronology, and the final
// rescaling of the two stabilized chronologies.
#include "engine/chronology_stages.h"

#include <cmath>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue_lines.h"
#include "core/file_names.h"
#include "core/format.h"
#include "core/output_file.h"
#include "engine/engine.h"
#include "engine/rescale.h"
#include "fit/smoothing_spline.h"
#include "plots/plots.h"
#include "stats/running_rbar.h"
#include "stats/stabilization.h"
#include "stats/summary_stats.h"

namespace bw {

namespace {

using std::size_t;

inline size_t sz(int v) { return static_cast<size_t>(v < 0 ? 0 : v); }




// An integer in a field of at least w columns (wider rather than starred
// when the number needs more).
std::string wide_i(long long v, int w) {
  const int digits = static_cast<int>(std::to_string(v).size());
  return fmt_i(v, digits > w ? digits : w);
}

// Engine file name: the data file's base name with a suffix, cut at 80
// characters.
std::string engine_file_name(std::string_view data_file, std::string_view suffix) {
  std::string name = base_name(data_file) + std::string(suffix);
  if (name.size() > 80) name.resize(80);
  return name;
}

// Sample depth of every year of the set span, as integers.
std::vector<int> depth_of(const EngineState& st) {
  const size_t n = sz(st.set_span);
  if (st.sample_depth.size() >= n)
    return {st.sample_depth.begin(), st.sample_depth.begin() + static_cast<std::ptrdiff_t>(n)};
  std::vector<int> d(n, 0);
  for (size_t y = 0; y < n && y < st.rbar_table.sample_depth.size(); ++y)
    d[y] = static_cast<int>(st.rbar_table.sample_depth[y]);
  return d;
}

// First year (0-based) of the years the chronologies are centred over:
// after the nss1 leading years covered by a single series, or all years
// when those are all there is.
int centre_start(const EngineState& st) { return st.nss1 > 0 && st.nss1 < st.set_span ? st.nss1 : 0; }

float mean_from(std::span<const float> x, int first, int n) {
  float m = 0.0f, sd = 0.0f;
  range_mnsd(x, first, n - 1, m, sd);
  return m;
}

void floor_zero(std::span<float> x) {
  for (float& v : x)
    if (v < 0.0f) v = 0.0f;
}

// x - (mean of x over years first..n-1) + 1, negative values 0.
void centre_on_one(std::span<float> x, int first, int n) {
  const float m = mean_from(x, first, n);
  for (float& v : x) v = v - m + 1.0f;
  floor_zero(x);
}

// A non-finite stabilized value (impossible for a chronology with series
// in every year) is replaced by the chronology value of the year.
void keep_finite(std::span<float> x, std::span<const float> fallback) {
  for (size_t y = 0; y < x.size(); ++y)
    if (!std::isfinite(x[y]))
      x[y] = y < fallback.size() && std::isfinite(fallback[y]) ? fallback[y] : 1.0f;
}

// ---- running RBAR ----

// The window length runbar uses: an even window grows by one year.
int effective_window(int W) { return W % 2 == 0 ? W + 1 : W; }

// One run of runbar over state.index_matrix, written to the named file.
int rbar_run(EngineCall& call, const std::string& name, int quiet) {
  EngineState& st = call.state;
  std::ofstream file;
  open_output(call.con, file, name);
  const int W = call.options.rbar_window;
  const int K = runbar(call.con, st.index_matrix.view(), st.rbar_chronology, st.years(),
                       st.series_count, st.rbar_windows, st.rbar_table, W, W - 1, file, quiet);
  close_output(call.con, file, name);
  keep_finite(st.rbar_chronology.stabilized_constant, st.rbar_chronology.chronology);
  return K;
}

// Running and constant-sample RBAR, then the two EPS curves with the 0.85
// line. Nothing is drawn when no window was valid.
void rbar_plots(EngineCall& call, int valid_windows, std::string_view title,
                std::string_view constant_legend) {
  if (valid_windows <= 0) return;
  const EngineState& st = call.state;
  const RbarTable& t = st.rbar_table;
  const int n = st.set_span;
  const int W = effective_window(call.options.rbar_window);
  const std::string window = wide_i(W, W > 99 ? 3 : 2) + " Yrs)";
  plot1(call.plots, t.rbar, t.rbar0, n, st.set_first_year, "Years", "RBAR", title, {},
        "Running RBAR (" + window, constant_legend, 1, 2, 2);
  std::vector<float> eps1(sz(n)), eps2(sz(n)), threshold(sz(n), 0.85f);
  for (size_t y = 0; y < sz(n); ++y) {
    const float N = t.sample_depth[y];
    eps1[y] = N * t.rbar[y] / (1.0f - t.rbar[y] + N * t.rbar[y]);
    eps2[y] = N * t.rbar0[y] / (1.0f - t.rbar0[y] + N * t.rbar0[y]);
  }
  plot1(call.plots, eps1, eps2, n, st.set_first_year, "Years", "EPS", title, threshold,
        " Running EPS (" + window, "  Constant Sample EPS", 1, 2, 2);
}

// ---- stabilization dialogue ----

// "Happy with this spline stabilization?": true for Y, y or a blank.
bool happy_with_stabilization(Console& con) {
  for (;;) {
    con.blank();
    con.prompt("Happy with this spline stabilization? <Y>/N", 50);
    const char c = con.read_char();
    if (c == 'Y' || c == 'y' || c == ' ') return true;
    if (c == 'N' || c == 'n') return false;
    con.blank();
    con.line("Y or <RET> for Yes or N for no, okay?");
  }
}

struct LoopTexts {
  std::string_view spline_title;   // absolute deviations with their spline
  std::string_view compare_title;  // RBAR-only against spline-stabilized
  std::string_view legend_rbar;
  std::string_view legend_detr;
};

// The spline stabilization of a RBAR-stabilized chronology (column), with
// the user's review. first_pass: the run log records the stabilization and
// every change of it, and a restart attempt keeps the RBAR-only column.
void stabilization_loop(EngineCall& call, std::vector<float>& column, const LoopTexts& texts,
                        bool first_pass) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  const int n = st.set_span;
  const int first = centre_start(st);
  const std::vector<int> depth = depth_of(st);
  const bool restart = first_pass && opt.retry_count > 0;
  const std::vector<float> ones(sz(n), 1.0f);

  for (;;) {
    const int v = opt.stabilization;
    std::vector<float> z = column, curve(sz(n), 0.0f), result = column;
    StabitStatus status = StabitStatus::stabilized;
    int cutoff = v;
    if (v == 1) {
      status = stabit(z, curve, result, depth, n, call.con);
    } else if (v != 0) {
      status = stabit1(z, curve, result, depth, n, cutoff, call.con);
    }
    if (v != 0 && first_pass) {
      log_blank(call.log);
      log_line(call.log, "DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED");
    }
    if (v != 0 && !restart && status != StabitStatus::spline_failed) {
      const std::string legend = spline_legend(v, cutoff);
      plot1(call.plots, z, curve, n, st.set_first_year, "Years", "Indices", texts.spline_title, {},
            "  Absolute Differences", legend, 1, 2, 1);
    }
    if (v != 0 && status == StabitStatus::stabilized) centre_on_one(result, first, n);
    if (v == 0 || restart) return;

    plot1(call.plots, column, result, n, st.set_first_year, "Years", "Indices",
          texts.compare_title, ones, texts.legend_rbar, texts.legend_detr, 1, 1, 2);
    if (happy_with_stabilization(call.con)) {
      column = result;
      return;
    }
    const int chosen = stabilization_menu(call.con, 0);
    opt.stabilization = chosen;
    if (first_pass) {
      const std::string stars(55, '*');
      log_blank(call.log);
      log_line(call.log, stars);
      log_blank(call.log);
      log_line(call.log, "DEFAULT SPLINE VARIANCE STABILIZATION CHANGED TO: " + fmt_i(chosen, 5));
      log_blank(call.log);
      log_line(call.log, stars);
    }
  }
}

}  // namespace

void first_pass_stages(EngineCall& call) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  const bool raw = opt.curve_option == 0;
  const bool first_attempt = opt.retry_count == 0;
  const int n = st.set_span;

  // Running RBAR of the first-pass indices.
  if (first_attempt) {
    call.con.blank();
    call.con.line(raw ? "Perform raw data indices running rbar calculations"
                      : "Perform standard indices running rbar calculations");
  }
  const int K = rbar_run(call, engine_file_name(call.input.data_file, raw ? "_Raw_RBAR.txt" : "_Std_RBAR.txt"),
                         opt.retry_count);
  if (first_attempt)
    rbar_plots(call, K,
               raw ? "Raw Data Indices Running Average Correlations"
                   : "Standard Indices Running Average Correlations",
               " Constant Sample RBAR");

  // RBAR stabilization, both chronologies centred on 1.
  std::vector<float>& column = st.stabilized[0];
  column = st.rbar_chronology.stabilized_constant;
  column.resize(sz(n), 1.0f);
  st.std_chronology.mean.resize(sz(n), 1.0f);
  const int first = centre_start(st);
  centre_on_one(st.std_chronology.mean, first, n);
  centre_on_one(column, first, n);
  if (first_attempt) {
    const std::vector<float> ones(sz(n), 1.0f);
    plot1(call.plots, st.std_chronology.mean, column, n, st.set_first_year, "Years", "Indices",
          raw ? "Original Vs. Running RBAR Stabilized Raw Data Indices"
              : "Original Vs. Running RBAR Stabilized Standard Indices",
          ones, raw ? "Original RAW Chronology" : "Original STD Chronology",
          raw ? "Stable RAW Chronology" : "Stable STD Chronology", 1, 1, 2);
  }

  // Spline stabilization with the user's review.
  const LoopTexts texts = {
      "Spline Detrending of Running RBAR Stabilized Indices",
      raw ? "RBAR Only Vs. Detrended RBAR Stabilized Raw Data Indices"
          : "RBAR Only Vs. Detrended RBAR Stabilized Standard Indices",
      raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized STD Crn",
      raw ? "DETR Stablized RAW Crn" : "DETR Stablized STD Crn"};
  stabilization_loop(call, column, texts, true);
}

void signal_free_stages(EngineCall& call) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  const bool raw = st.entry_option == 0;
  const int n = st.set_span;

  // Running RBAR of the signal-free indices.
  call.con.blank();
  call.con.line("Perform signal free indices running rbar calculations");
  const int K = rbar_run(call, engine_file_name(call.input.data_file, "_Ssf_RBAR.txt"), opt.retry_count);
  rbar_plots(call, K, "Signal Free Indices Running Correlations", "Constant Sample RBAR");

  // RBAR stabilization, moved to the mean the last iteration's chronology
  // had as the mean of its indices.
  std::vector<float>& column = st.stabilized[1];
  column = st.rbar_chronology.stabilized_constant;
  column.resize(sz(n), 1.0f);
  floor_zero(column);
  {
    float m = 0.0f, sd = 0.0f;
    mnsd(column, n, m, sd);
    for (float& v : column) v = v - m + st.last_robsum_mean;
    floor_zero(column);
  }

  // Both chronologies centred on 1 over the years after the single-series
  // lead.
  std::vector<float>& ssf = st.ssf_chronology.mean;
  ssf.resize(sz(n), 1.0f);
  const int first = centre_start(st);
  auto means_line = [&](std::string_view head) {
    call.con.line(std::string(head) + fmt_f(mean_from(ssf, first, n), 8, 4) +
                  fmt_f(mean_from(column, first, n), 8, 4));
  };
  call.con.blank();
  means_line("Orig/Stab Means1: ");
  centre_on_one(ssf, first, n);
  centre_on_one(column, first, n);
  means_line("Orig/Stab Means2: ");
  const std::vector<float> ones(sz(n), 1.0f);
  plot1(call.plots, ssf, column, n, st.set_first_year, "Years", "Indices",
        "Original vs. Running RBAR Stabilized Signal Free Indices", ones,
        raw ? "Orig Mean-Adjust RAW" : "Orig Signal Free STD",
        raw ? "Stab Mean-Adjust RAW" : "Stab Signal Free STD", 1, 1, 2);

  const LoopTexts texts = {"Spline Detrending of RBAR Stabilized Signal Free Indices",
                           "RBAR Only Vs. Detrended RBAR Stabilized Sig Free Indices",
                           raw ? "RBAR Stablized RAW Crn" : "RBAR Stablized SSF Crn",
                           raw ? "DETR Stablized RAW Crn" : "DETR Stablized SSF Crn"};
  stabilization_loop(call, column, texts, false);
}

void final_rcs_detrending(EngineCall& call) {
  RunOptions& opt = call.options;
  if (opt.curve_option != -2 && opt.curve_option != 6) return;
  EngineState& st = call.state;
  Console& con = call.con;
  const int n = st.set_span;
  std::vector<float>& column = st.stabilized[1];
  column.resize(sz(n), 1.0f);
  const int first = centre_start(st);

  for (;;) {
    con.blank();
    con.prompt("Final RCS chronology detrending? Y/<N>", 50);
    const char c = con.read_char();
    if (c != 'Y' && c != 'y') return;

    for (;;) {
      int v = 0;
      for (;;) {
        con.blank();
        con.line("Okay, enter spline detrending in years");
        line_with(con, "Smoothing spline (percent N cutoff)", 39, "<-9");
        prompt_with(con, "Smoothing spline (fixed Yrs cutoff)", 39, ">+9");
        const std::optional<int> a = con.read_int_free();
        if (a && (*a < -9 || *a > 9)) {
          v = *a;
          break;
        }
      }
      if (v < -9) v = percent_cutoff(v, n);

      std::vector<float> curve(sz(n), 0.0f);
      float p = 0.0f;
      spline(n, column, curve, p, v, con);
      if (spline_failed(curve) || n <= 0) {
        con.blank();
        con.line("The spline cannot be fitted to this chronology: no final detrending with it");
        break;  // back to the first question: another try, or no detrending
      }
      plot1(call.plots, column, curve, n, st.set_first_year, "Years", "Indices",
            "Final Detrending of the RCS Signal Free Indices", {}, " RCS tree-ring indices",
            "Spline in Yrs:" + wide_i(v, 5), 1, 2, 1);

      const float m = mean_from(column, first, n);
      std::vector<float> detrended(sz(n));
      for (size_t y = 0; y < sz(n); ++y) detrended[y] = column[y] - curve[y] + m;
      const std::vector<float> ones(sz(n), 1.0f);
      plot1(call.plots, column, detrended, n, st.set_first_year, "Years", "Indices",
            "Final Detrending of the RCS Signal Free Chronology", ones, "Original RCS Crn",
            "Detrended RCS Crn", 1, 1, 2);

      con.blank();
      con.prompt("Happy with the final RCS detrending? <Y>/N", 50);
      const char h = con.read_char();
      if (h == 'N' || h == 'n') continue;
      column = detrended;
      return;
    }
  }
}

void final_rescaling(EngineCall& call) {
  EngineState& st = call.state;
  const int n = st.set_span;
  const int first = st.nss2 > 0 && st.nss2 < n ? st.nss2 : 0;
  float m0 = 0, s0 = 0, m1 = 0, s1 = 0, m2 = 0, s2 = 0, a1 = 0, b1 = 0, a2 = 0, b2 = 0;
  range_mnsd(st.first_pass_reference, first, n - 1, m0, s0);
  range_mnsd(st.std_chronology.mean, first, n - 1, m1, s1);
  range_mnsd(st.ssf_chronology.mean, first, n - 1, m2, s2);
  std::vector<float>& col1 = st.stabilized[0];
  std::vector<float>& col2 = st.stabilized[1];
  range_mnsd(col1, first, n - 1, a1, b1);
  range_mnsd(col2, first, n - 1, a2, b2);
  // Ratios from data with a constant added are brought to the spread of the
  // first pass without the constant.
  const bool constant_ratios = call.options.residuals == 0 && st.retry_at_end > 0;
  rescale_values(col1, a1, b1, constant_ratios ? s0 : s1, 1.0f);
  rescale_values(col2, a2, b2, constant_ratios ? s0 : s2, 1.0f);
  floor_zero(col1);
  floor_zero(col2);
}

}  // namespace bw
