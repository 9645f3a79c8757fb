#pragma once
// The signal-free engine: one call is one attempt on one data set. It
// detrends every series (per-series curve fits, or the regional curve),
// builds the first-pass chronology, runs the running-RBAR and stabilization
// stages, iterates the signal-free chronology to convergence, writes its
// files and draws its plots.
//
// A call ends in one of three ways, read by the driver from RunOptions:
//   finished          rcs_reselect 0, retry_count 0 (or 11 when the
//                     restarts ran out);
//   choose again      rcs_reselect 1: the user wants another regional curve;
//   restart           retry_count raised (1..10): the convergence trace rose,
//                     run again with 0.1 x retry_count added to the data.
#include <array>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "core/chronology.h"
#include "core/console.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "engine/regional_curve.h"
#include "plots/plots.h"
#include "stats/running_rbar.h"

namespace bw {

// Lower bound of every per-series fitted curve (and of every series' curve
// read from the regional curve).
inline constexpr float curve_floor = 0.02f;

// Largest number of signal-free iterations of one call.
inline constexpr int max_iterations = 100;

// What the driver hands to one engine call.
struct EngineInput {
  // The selected series: position-aligned runs, with the added constant and
  // any power transformation already applied. The engine never changes it.
  const RingSeriesSet& set;
  // The data file name as given in the list file; its last path component
  // names every engine file.
  std::string_view data_file;
  // Pith offsets of the selected series (already mapped to the selection),
  // empty when none were read; use_pith is 1 when they are in use.
  std::span<const int> pith_offsets;
  int use_pith = 0;
};

// Engine state: lives for a data set. The outputs are read by the driver;
// the "kept" part survives restart attempts; everything else is rebuilt by
// every call. Year-aligned arrays have set_span entries (row y is calendar
// year set_first_year + y); position-aligned matrices have one column per
// series and rows = the longest series (row k is the series' ring k + 1).
struct EngineState {
  // ---- outputs ----
  Chronology std_chronology;           // first-pass chronology (rescaled at the end)
  Chronology ssf_chronology;           // final signal-free chronology
  std::array<std::vector<float>, 2> stabilized;  // [0] first pass, [1] signal-free
  std::vector<int> sample_depth;       // series with a value in each year
  FloatMatrix iteration_chronologies;  // column t: chronology of iteration t (0: first pass)
  int iteration_count = 0;             // last iteration run
  RbarChronology rbar_chronology;      // working columns of the running RBAR stage
  RbarTable rbar_table;
  std::vector<RbarWindow> rbar_windows;

  // ---- kept from the attempt with retry_count 0 ----
  std::vector<float> first_pass_copy_mean;    // first-pass mean and spread as robsum gave them
  std::vector<float> first_pass_copy_spread;
  std::vector<float> series_index_sd;         // sd of each series' first-pass indices
  std::vector<float> first_pass_reference;    // centred first-pass chronology
  int test_length = 0;                        // L: years the convergence test covers
  int nss2_kept = 0;                          // nss2 as the first attempt left it

  // ---- per call ----
  int set_first_year = 0;
  int set_span = 0;
  int series_count = 0;
  int nss1 = 0;
  int nss2 = 0;
  int entry_option = 0;       // curve_option at entry (before 0 becomes 6)
  int retry_at_end = 0;       // retry_count when the loop stopped
  float last_robsum_mean = 0;  // mean of the last iteration's chronology straight after robsum
  std::vector<int> first_year, last_year;     // per series
  std::vector<float> series_mean;             // mean of each series' measurements
  std::vector<float> mean_segment_length;     // per year
  FloatMatrix values;                // year-aligned measurements (with the constant)
  FloatMatrix index_matrix;          // year-aligned indices of the latest pass
  FloatMatrix final_index_matrix;    // year-aligned signal-free indices after spread rescaling
  FloatMatrix data_matrix, curve_matrix, first_index_matrix;  // first pass, position-aligned
  FloatMatrix ssf_data_matrix, ssf_curve_matrix, ssf_index_matrix;  // latest iteration
  std::vector<std::array<int, max_iterations + 2>> fit_option;  // per series, columns 0..101
  FloatMatrix differences;           // column t: previous minus new chronology of iteration t
  std::vector<std::array<float, 4>> statistics;  // row t: UW MN, UW MD, WT MN, WT MD ABSD

  // ---- regional curve (RCS) ----
  RcsState rcs;

  // ---- added by the engine for its own stages ----
  int longest = 0;                   // rows of the position-aligned matrices
  int first_series = -1;             // series alone in the first nss1 years (-1: none)
  std::vector<float> previous_chronology;  // C: the chronology the next iteration removes
  FloatMatrix ssf_series_matrix;     // RCS: signal-free series of the latest iteration, position-aligned
  std::array<float, 4> minima{};     // running minima of the four convergence statistics
  int kept_series_count = 0;         // series_count and set_span of the attempt that
  int kept_set_span = 0;             //   filled the kept part (restart check)

  YearTable years() const {
    return YearTable{first_year, last_year, set_first_year, set_first_year + set_span - 1};
  }
};

// Everything one engine call works with; stages take it whole.
struct EngineCall {
  Console& con;
  std::ostream& log;
  const EngineInput& input;
  RunOptions& options;
  EngineState& state;
  PlotLayer& plots;
};

// One attempt on one data set (see the top of this file for its endings).
void run_signal_free(Console& con, std::ostream& log, const EngineInput& input, RunOptions& options,
                     EngineState& state, PlotLayer& plots);

}  // namespace bw
