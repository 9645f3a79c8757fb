#pragma once
// The processing options of a run and the values exchanged with the engine.
// One record is created before the first data set with the defaults below
// and lives for the whole run; it is never reset as a whole.

namespace bw {

struct RunOptions {
  // Indices: 1 ratios, 2 residuals, 3 residuals after the adaptive power
  // transformation. Asked for data set 1 only.
  int index_mode = 0;
  int residuals = 0;        // 1 when indices are residuals
  int power_transform = 0;  // 1 when the adaptive power transformation is applied

  // Curve-fit option code; -2 selects regional curve standardization (RCS).
  int curve_option = 8;
  // The option as the user last chose it (set when a curve-fit menu is
  // answered or the option is reused): every engine call starts from it,
  // and it is put back when no other curve fit is wanted for the data set.
  int saved_curve_option = 8;
  float friedman_alpha = 7.0f;  // super smoother "tweeter", 0 to 9
  int spline_stiffness = 50;    // initial stiffness (years) of the age-dependent spline
  int spline_end_mode = 0;      // 1: the age-dependent spline may not rise at its end
  int saved_spline_end_mode = 0;
  int rcs_selected = 0;        // 1 while the regional curve path is chosen
  int rcs_smoother_param = 0;  // RCS lowess/median window, or the alpha for -5

  int mean_method = 2;     // 1 arithmetic mean, 2 Tukey biweight mean
  int rbar_window = 51;    // running RBAR window, odd and at least 25
  int stabilization = 1;   // 0 none, 1 age-dependent spline, <= -10 / >= 10 smoothing spline
  int saved_stabilization = 1;
  float convergence = 0.0001f;  // signal-free convergence threshold
  char count_weighted = 'y';    // count-weighted convergence criterion, never asked
  char reuse_curve_option = 'y';  // answer to "Detrend the next data set in the same way?"

  // Exchanged with the engine.
  int rcs_reselect = 0;  // set by the engine: the user wants another regional curve fit
  int retry_count = 0;   // engine restarts of the current data set
  float added_constant = 0.0f;  // 0.1 x retry_count
  float mean_power = 0.0f;      // mean power of the adaptive transformation
};

}  // namespace bw
