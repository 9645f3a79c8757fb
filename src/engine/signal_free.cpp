// One engine call: the first pass, the chronology stages of the first
// pass, the signal-free loop, its files, and the stages after the loop.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"
#include "engine/chronology_stages.h"
#include "engine/engine.h"
#include "engine/engine_files.h"
#include "engine/rescale.h"
#include "engine/signal_free_parts.h"
#include "fit/smoothing_spline.h"
#include "stats/mean_chronology.h"

namespace bw {

namespace {
// Converts an int position or count to std::size_t for indexing and sizing.
inline std::size_t at(int k) { return static_cast<std::size_t>(k); }
}  // namespace

// Only mean_arithmetic gets the plain title; every other mean method gets the robust one, followed
// by the iteration count at width 3.
std::string final_chronology_title(int mean_method, int t) {
  return std::string(mean_method == mean_arithmetic ? "Original & Signal Free Chronology, Iter ="
                                                    : "Robust Original & Signal Free Chronology, Iter =") +
         fmt_i(t, 3);
}

// Entry option 0 labels the first-pass chronology RAW; any other value labels it STD.
std::string final_legend_a(int entry_option) {
  return entry_option == 0 ? "Original RAW Chronology" : "Original STD Chronology";
}

// Same split as the first legend: 0 gives the RAW wording, anything else the STD wording.
std::string final_legend_b(int entry_option) {
  return entry_option == 0 ? "Mean Adjust RAW Chron" : "Signal Free STD Chron";
}

std::string curve_fit_plot_title(bool restarts_exhausted) {
  return restarts_exhausted ? "Non-Convergent Curvefits For Signal Free Chronology"
                            : "Convergent Curvefits For Signal Free Chronology";
}

std::string convergence_plot_title(int t) { return "Iteration Convergence Statistics, Iter =" + fmt_i(t, 3); }

// The period grows with the span: 100 years gives 10, 101 to 500 give 30, 501 to 2000 give 50, and
// longer spans give 100.
int iteration_spline_period(int set_span) {
  if (set_span <= 100) return 10;
  if (set_span <= 500) return 30;
  if (set_span <= 2000) return 50;
  return 100;
}

std::string iteration_spline_title(int period) {
  return "Signal Free Chronology Iterations: " + std::to_string(period) + "-Yr Splines";
}

namespace {

// Step 19 without RCS: the series plots of the first pass and the final iteration.
void series_plots(EngineCall& call, bool exhausted) {
  const EngineState& st = call.state;
  // A one-element array holding no_reference is the reference argument of every plot in this
  // function.
  const float none[1] = {no_reference};
  const YearTable years = st.years();
  const std::string final_legend = "Iteration: " + fmt_i(st.iteration_count, 3);
  // The first plot pairs the final signal-free data with their curve fits; its title says whether
  // the loop ran out of restarts.
  linguine2(call.plots, st.ssf_data_matrix.view(), st.ssf_curve_matrix.view(), none, st.series_count, years,
            "Years", "Measurements", curve_fit_plot_title(exhausted), "Signal Free Data", "Curve Fits");
  // The next three plots each pair a first-pass matrix (legend Iteration 0) with its final
  // signal-free counterpart.
  linguine2(call.plots, st.data_matrix.view(), st.ssf_data_matrix.view(), none, st.series_count, years,
            "Years", "Measurements", "Original and Final Signal Free Raw Data", "Iteration:   0", final_legend);
  linguine2(call.plots, st.curve_matrix.view(), st.ssf_curve_matrix.view(), none, st.series_count, years,
            "Years", "Measurements", "Original and Final Signal Free Curvefits", "Iteration:   0", final_legend);
  linguine2(call.plots, st.first_index_matrix.view(), st.ssf_index_matrix.view(), none, st.series_count,
            years, "Years", "Measurements", "Original and Final Signal Free Indices", "Iteration:   0",
            final_legend);
}

// Step 20: how the loop ended, on the console and in the run log.
void final_messages(EngineCall& call, LoopOutcome outcome) {
  const std::string threshold = threshold_text(call.options.convergence);
  const std::string t = iteration_number(call.state.iteration_count, 2);
  Console& con = call.con;
  std::ostream& log = call.log;
  // Only the iteration limit gets the long advice text; every other outcome, restarts_exhausted
  // included, is reported as convergence.
  if (outcome == LoopOutcome::max_iterations) {
    con.blank();
    con.line("Maximum iterations used without converging (<" + threshold + " change): " + t);
    con.blank();
    con.line("If you are not satisfied, try a simpler (more monotonic) curve fit like a negative");
    con.line("exponential curve, or if you were computing ratios, try computing power transformed");
    con.line("residuals instead with the same curvefit option that did not converge. Often works.");
    log << "\n MAXIMUM ITERATIONS USED WITHOUT CONVERGING (<" << threshold << " CHANGE): " << t << "\n\n"
        << " IF YOU ARE NOT SATISFIED, TRY A SIMPLER (MORE MONOTONIC) CURVE FIT LIKE A NEGATIVE\n"
        << " EXPONENTIAL CURVE, OR IF YOU WERE COMPUTING RATIOS, TRY COMPUTING POWER TRANSFORMED\n"
        << " RESIDUALS INSTEAD WITH THE SAME CURVEFIT OPTION THAT DID NOT CONVERGE. OFTEN WORKS.\n";
    // Returning here keeps the convergence message from following the advice text.
    return;
  }
  con.blank();
  con.line("Final iteration with convergence (<" + threshold + " change): " + t);
  log << "\n FINAL ITERATION WITH CONVERGENCE (<" << threshold << " CHANGE): " << t << '\n';
}

// Step 22: both chronologies standardized over the years after nss2.
void standardize(EngineCall& call) {
  EngineState& st = call.state;
  const int span = st.set_span;
  // Years before nss2 are left out of every mean and spread; an nss2 below 1 uses the whole span.
  const int first = st.nss2 >= 1 ? st.nss2 : 0;
  float m0 = 0, s0 = 0, m1 = 0, s1 = 0, m2 = 0, s2 = 0;
  // m0/s0 describe the first-pass reference, m1/s1 the current standard chronology and m2/s2 the
  // signal-free one, all over the same range.
  range_mnsd(st.first_pass_reference, first, span - 1, m0, s0);
  range_mnsd(st.std_chronology.mean, first, span - 1, m1, s1);
  range_mnsd(st.ssf_chronology.mean, first, span - 1, m2, s2);
  std::vector<float>& std_mean = st.std_chronology.mean;
  std::vector<float>& ssf_mean = st.ssf_chronology.mean;
  // Without a retry constant, the standard chronology becomes the first-pass reference and both
  // series are shifted so their range mean is 1: a mean of 0.8 adds 0.2 to every year, and spreads
  // stay as they are.
  if (st.retry_at_end == 0) {
    std_mean = st.first_pass_reference;
    centre_on_one(std_mean, m0, false);
    centre_on_one(ssf_mean, m2, false);
  } else {
    // With a retry constant, both series are given the first-pass spread s0 and mean 1, and
    // negatives in the signal-free series are then floored at 0.
    rescale_values(std_mean, m1, s1, s0, 1.0f);
    rescale_values(ssf_mean, m2, s2, s0, 1.0f);
    for (float& v : ssf_mean)
      if (v < 0.0f) v = 0.0f;
  }
  // The RBAR stage gets the standardized signal-free chronology and the sample depth that
  // after_loop took from the final chronology.
  st.rbar_chronology.chronology = ssf_mean;
  st.rbar_table.sample_depth.assign(st.sample_depth.begin(), st.sample_depth.end());
  // The running RBAR of the signal-free stage reads the indices that built
  // the final chronology.
  st.index_matrix = st.final_index_matrix;
}

// Step 23: convergence statistics, differences and smoothed chronologies of
// the iterations.
void iteration_plots(EngineCall& call) {
  EngineState& st = call.state;
  const int t = st.iteration_count;
  const int span = st.set_span;
  // Without iterations nothing is plotted.
  if (t < 1) return;
  const float none[1] = {no_reference};

  std::vector<float> mean_test(at(t)), median_test(at(t));
  // Row 0 of statistics is not read: the mean and median tests of iteration j go to position j-1.
  for (int j = 1; j <= t; ++j) {
    mean_test[at(j - 1)] = st.statistics[at(j)][wt_mean];
    median_test[at(j - 1)] = st.statistics[at(j)][wt_median];
  }
  plot1(call.plots, mean_test, median_test, t, 1, "Iterations", "Absolute Differences",
        convergence_plot_title(t), none, "   Mean ABS Diff Test", "Median ABS Diff Test", 2, 2, 2);

  // Differences, each centred on its mean and set 0.1 lower per iteration
  // counted back from the last.
  FloatMatrix shifted;
  shifted.assign(span, t, 0.0f);
  for (int j = 1; j <= t; ++j) {
    std::span<const float> d = st.differences.column(j);
    const float m = range_mean(d, 0, span - 1);
    // With t = 3, iterations 1, 2 and 3 move by -0.2, -0.1 and 0, so the last lies on zero and the
    // earlier ones stack below it.
    const float shift = -0.1f * static_cast<float>(t - j);
    std::span<float> out = shifted.column(j - 1);
    for (int y = 0; y < span; ++y) out[at(y)] = d[at(y)] - m + shift;
  }
  spaghetti(call.plots, shifted.view(), none, span, t, st.set_first_year, "Years", "Absolute Differences",
            "Signal Free Chronology Iteration Differences", "First Iteration", "   Final Iteration");

  // With a constant added, every iteration's chronology is first brought
  // to the mean and spread of the first-pass chronology.
  if (st.retry_at_end > 0) {
    const int first = st.nss2;
    float m0 = 0, s0 = 0;
    // Column 0, plotted as iteration 0, is the target. Columns 1..t are rescaled in place to its
    // range mean and spread, so the stored chronologies themselves change.
    range_mnsd(st.iteration_chronologies.column(0), first, span - 1, m0, s0);
    for (int j = 1; j <= t; ++j) {
      // Only the first span values of each column are rescaled and floored.
      std::span<float> c = st.iteration_chronologies.column(j).first(at(span));
      float m = 0, s = 0;
      range_mnsd(c, first, span - 1, m, s);
      rescale_values(c, m, s, s0, m0);
      for (float& v : c)
        if (v < 0.0f) v = 0.0f;
    }
  }
  const int period = iteration_spline_period(span);
  FloatMatrix smoothed;
  smoothed.assign(span, t + 1, 0.0f);
  for (int j = 0; j <= t; ++j) {
    std::span<float> fit = smoothed.column(j);
    spline1(span, st.iteration_chronologies.column(j), fit, period, call.con);
    // Any failed spline ends the function before the plot, so a partial set of curves is not
    // drawn.
    if (spline_failed(fit)) return;  // too few years for a spline: no plot
  }
  spaghetti(call.plots, smoothed.view(), none, span, t + 1, st.set_first_year, "Years", "Indices",
            iteration_spline_title(period), " Iteration:   0", "  Iteration: " + fmt_i(t, 3));
}

}  // namespace

void after_loop(EngineCall& call, LoopOutcome outcome) {
  EngineState& st = call.state;
  RunOptions& opt = call.options;
  // Running out of restarts only changes the title of the curve-fit plot.
  const bool exhausted = outcome == LoopOutcome::restarts_exhausted;

  // 18. Final signal-free chronology from the spread-rescaled indices.
  robsum(call.con, st.final_index_matrix.view(), st.set_span, st.series_count, st.ssf_chronology,
         opt.mean_method);
  // The final chronology's sample depth replaces the call's sample depth; standardize later copies
  // it to the RBAR table.
  st.sample_depth = st.ssf_chronology.sample_depth;

  // 19. Regional curve history, or the series plots.
  if (opt.rcs_selected == 1)
    rcs_after_loop(call);
  else
    series_plots(call, exhausted);

  // 20, 21. Messages and the plot of both chronologies.
  final_messages(call, outcome);
  const float none[1] = {no_reference};
  // This plot comes before standardize, so both chronologies are shown before standardization.
  plot1(call.plots, st.std_chronology.mean, st.ssf_chronology.mean, st.set_span, st.set_first_year, "Years",
        "Indices", final_chronology_title(opt.mean_method, st.iteration_count), none,
        final_legend_a(st.entry_option), final_legend_b(st.entry_option), 1, 1, 2);

  // 22. Standardization.
  standardize(call);

  // The chronology stages of the signal-free chronology.
  signal_free_stages(call);
  // Curve options -2 and 6 also go through the final regional curve detrending before the final
  // rescaling.
  if (opt.curve_option == -2 || opt.curve_option == 6) final_rcs_detrending(call);
  final_rescaling(call);

  // 23. Iteration plots.
  iteration_plots(call);
}

void run_signal_free(Console& con, std::ostream& log, const EngineInput& input, RunOptions& options,
                     EngineState& state, PlotLayer& plots) {
  EngineCall call{con, log, input, options, state, plots};
  // A data set without series ends the program abnormally once the console message is written.
  if (input.set.series_count < 1) {
    con.blank();
    con.line("No series left to process in this data set.");
    end_program(EndKind::abnormal, "no series for the engine");
  }
  // The entry value only decides the segment-length plot; the regional
  // curve review raises it again when another curve is wanted.
  const int reselect_on_entry = options.rcs_reselect;
  options.rcs_reselect = 0;
  // False means another regional curve was asked for: the call stops before the loop and before
  // any signal-free files are written.
  if (!first_pass(call, reselect_on_entry)) return;
  first_pass_stages(call);
  const LoopOutcome outcome = signal_free_loop(call);
  // Files are written before the restart check, so a restarting call still writes the files of its
  // loop.
  write_signal_free_files(call);
  // A restart request ends the call here, without the final chronology, standardization or plots.
  if (outcome == LoopOutcome::restart) return;
  after_loop(call, outcome);
}

}  // namespace bw
