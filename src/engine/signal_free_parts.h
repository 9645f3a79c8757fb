#pragma once
// The stages of one engine call, as run_signal_free strings them together:
// the first pass, the signal-free loop and the stages after it. Exposed for
// the engine's tests.
#include <string>

#include "engine/convergence.h"
#include "engine/engine.h"

namespace bw {

// Steps 1 to 15 of a call: span, segment-length profile, first-pass files,
// regional curve review, per-series detrending, calendar alignment,
// first-pass chronology, centring, thin leading years and the start value of
// the iteration. Returns false when the user asked for another regional
// curve (the call ends). reselect_on_entry is rcs_reselect as the call found it.
bool first_pass(EngineCall& call, int reselect_on_entry);

// The signal-free loop (curve option 0 becomes 6 first). Returns how it ended;
// on a restart request options.retry_count has been raised.
LoopOutcome signal_free_loop(EngineCall& call);

// One iteration t (steps 2 to 15): new signal-free series, curves and
// indices, the new chronology, its differences and the four statistics
// (state.statistics[t]). C is state.previous_chronology.
void signal_free_iteration(EngineCall& call, int t);

// The stages after the loop: final signal-free chronology, curve-fit plots
// (or the regional curve history), messages, standardization, the
// chronology stages and the iteration plots.
void after_loop(EngineCall& call, LoopOutcome outcome);

// Titles and legends that depend on the data set's processing.
std::string first_pass_plot_title(int entry_option);
std::string final_chronology_title(int mean_method, int t);
std::string final_legend_a(int entry_option);
std::string final_legend_b(int entry_option);
std::string curve_fit_plot_title(bool restarts_exhausted);
std::string convergence_plot_title(int t);
// Period of the smoothing spline of the iteration plot, and its title.
int iteration_spline_period(int set_span);
std::string iteration_spline_title(int period);

// Raises every value below floor to floor.
void apply_floor(std::span<float> x, float floor);
// Mean of x over 0-based positions first..last; 0 for an empty range.
float range_mean(std::span<const float> x, int first, int last);
// x = x - mean + 1 over all of x, negatives set to 0 when floor_zero.
void centre_on_one(std::span<float> x, float mean, bool floor_zero);

}  // namespace bw
