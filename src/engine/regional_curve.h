#pragma once
// Regional curve standardization: all series aligned by biological age
// (pith offset + ring number), averaged age by age into the regional curve,
// which is fitted once for the whole data set; every series' curve is the
// fitted regional curve read at its biological ages.
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/chronology.h"
#include "core/console.h"
#include "core/curve_coefficients.h"

namespace bw {

struct EngineCall;

// Regional-curve state of one engine call. Age arrays are 0-based: element
// a - 1 is biological age a; ages without a value hold -999.0.
struct RcsState {
  std::vector<float> rc;   // regional curve (mean by age)
  std::vector<float> frc;  // fitted regional curve of the current fit
  int nrc = 0;             // largest biological age of any ring
  int minpith = 0;         // smallest pith offset of the selected series (0 without offsets)
  int rc_truncation = 0;   // 0: none; else the number of ages after minpith the fit uses
  int plot_lots = 0;       // per-iteration regional-curve and per-series plots wanted
  int fit_code = 0;        // code of the current fit (after any fallback)
  CurveCoefficients coef;
  // Refit with a switch code (fit once per iteration and code): its curve;
  // switch_code is 0 while no refit exists in the current iteration.
  std::vector<float> switch_frc;
  int switch_code = 0;
  int switch_iteration = 0;
  int switch_fit_code = 0;  // code the switch refit ended with (after any fallback)
  // History of fit passes: pass p keeps (rc, frc) over ages 1..nrc. At most
  // max_history_passes are stored; further passes are only counted.
  std::vector<std::vector<float>> history_rc, history_frc;
  int pass_count = 0;
  int floor_applied = 0;   // a series' curve was raised to the floor in this call

  // ---- kept for the per-series plot and the series' curves ----
  std::vector<int> offsets;       // pith offset of every series in use (0 without offsets)
  FloatMatrix plot_series;        // signal-free series of the iteration (only while plot_lots)
  int curve_series = -1;          // series whose curve was read last
  int curve_from_switch = 0;      // 1 when that curve came from the switch refit
};

inline constexpr int max_history_passes = 199;

// Builds the regional curve of the series in the position-aligned matrix
// (column i holds series i's lengths[i] values from row 0) and fits it with
// the code in state.fit_code (changed on fallback), filling rc, frc, nrc and
// minpith.
void rcurve(EngineCall& call, YearMatrixView series, std::span<const int> lengths, RcsState& rcs);

// The same on one span per series (the first pass reads the selected set's
// runs directly).
void rcurve(EngineCall& call, std::span<const std::span<const float>> series, RcsState& rcs);

// First pass: the review loop (plots, warning, the three questions, the
// truncation age). Returns false when the user asked for a different RCS
// detrending (options.rcs_reselect is then 1 and the call must end).
bool rcs_review(EngineCall& call);

// Signal-free iteration t: fits the regional curve to the signal-free series
// (position-aligned matrix, one column per series), plots it when plot_lots
// is set and adds it to the history.
void rcs_iteration_fit(EngineCall& call, YearMatrixView ssf_series, int t);

// The switch refit of iteration t with the given code: computed, plotted and
// added to the history once per iteration and code; returns its curve (valid
// until the next fit). The code it ended with is rcs.switch_fit_code.
std::span<const float> rcs_switch_fit(EngineCall& call, YearMatrixView ssf_series, int code, int t);

// The curve of series i (n rings) read from the fitted curve frc at the
// series' biological ages (pith offset + k), held at the last value beyond
// the written ages and raised to the curve floor (noted in rcs.floor_applied;
// the first time in a call it prints one console line and one run-log line).
void rcs_series_curve(EngineCall& call, std::span<const float> frc, int i, int n,
                      std::span<float> curve);

// The per-series plot of iteration t (when plot_lots is set; the user may
// turn it off, which clears plot_lots).
void rcs_series_plot(EngineCall& call, int i, int t);

// After the loop: the regional-curve history file and its two plots.
void rcs_after_loop(EngineCall& call);

// ---- pieces, also used by the tests ----

// Appends a fit pass to the history (stored while fewer than
// max_history_passes are kept; counted always).
void rcs_add_pass(RcsState& rcs, std::span<const float> rc, std::span<const float> frc);

// The history file's lines: header and one line per biological age.
void write_rcs_curves(std::ostream& out, const RcsState& rcs);

// Name of the history file of a data file: base name + "_RCScurves.txt".
std::string rcs_curves_file_name(std::string_view data_file);

// The history as the two history plots take it: rows = nrc ages, column 2p
// the regional curve and 2p + 1 the fit of stored pass p.
FloatMatrix rcs_history_matrix(const RcsState& rcs);

// Titles of the iteration plots.
std::string rcs_iteration_title(int t);  // regional curve of iteration t
std::string rcs_series_title(int t);     // per-series plot of iteration t

}  // namespace bw
