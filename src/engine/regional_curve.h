#pragma once
// Regional curve standardization: all series aligned by biological age
// (pith offset + ring number), averaged age by age into the regional curve,
// which is fitted once for the whole data set; every series' curve is the
// fitted regional curve read at its biological ages.
#include <span>
#include <vector>

#include "core/chronology.h"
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
  // History of fit passes: pass p keeps (rc, frc) over ages 1..nrc. At most
  // max_history_passes are stored; further passes are only counted.
  std::vector<std::vector<float>> history_rc, history_frc;
  int pass_count = 0;
  int floor_applied = 0;   // a series' curve was raised to the floor in this call
};

inline constexpr int max_history_passes = 199;

// Builds the regional curve of the series in the position-aligned matrix
// (column i holds series i's lengths[i] values from row 0) and fits it with
// the code in state.fit_code (changed on fallback), filling rc, frc, nrc and
// minpith.
void rcurve(EngineCall& call, YearMatrixView series, std::span<const int> lengths, RcsState& rcs);

// First pass: the review loop (plots, warning, the three questions, the
// truncation age). Returns false when the user asked for a different RCS
// detrending (options.rcs_reselect is then 1 and the call must end).
bool rcs_review(EngineCall& call);

// Signal-free iteration t: fits the regional curve to the signal-free series
// (position-aligned matrix, one column per series), plots it when plot_lots
// is set and adds it to the history.
void rcs_iteration_fit(EngineCall& call, YearMatrixView ssf_series, int t);

// The switch refit of iteration t with the given code: computed, plotted and
// added to the history once per iteration and code; returns its curve.
std::span<const float> rcs_switch_fit(EngineCall& call, YearMatrixView ssf_series, int code, int t);

// The curve of series i (n rings) read from the fitted curve frc at the
// series' biological ages (pith offset + k), held at the last value beyond
// the written ages and raised to the curve floor (noted in rcs.floor_applied).
void rcs_series_curve(EngineCall& call, std::span<const float> frc, int i, int n,
                      std::span<float> curve);

// The per-series plot of iteration t (when plot_lots is set; the user may
// turn it off, which clears plot_lots).
void rcs_series_plot(EngineCall& call, int i, int t);

// After the loop: the regional-curve history file and its two plots.
void rcs_after_loop(EngineCall& call);

}  // namespace bw
