#pragma once
// Running inter-series correlation (RBAR) and expressed population signal
// (EPS) of the index series of a data set, the effective number of series
// (NEFF) per year, and the chronology stabilized with them.
#include <ostream>
#include <span>
#include <vector>

#include "core/chronology.h"
#include "core/console.h"

namespace bw {

// Year-indexed columns of the running statistics (span entries each).
struct RbarTable {
  std::vector<float> sample_depth;  // N(y), set by the caller
  std::vector<float> rbar;          // r(y), running RBAR
  std::vector<float> neff1;         // NEFF from r
  std::vector<float> rbar0;         // r0(y), constant-sample RBAR
  std::vector<float> neff2;         // NEFF from r0
};

// Year-indexed chronology columns: the caller sets chronology; runbar fills
// the two stabilized versions.
struct RbarChronology {
  std::vector<float> chronology;           // the chronology to stabilize
  std::vector<float> stabilized_running;   // stabilized with r
  std::vector<float> stabilized_constant;  // stabilized with r0
};

// One valid window: statistics of its positive pair correlations.
struct RbarWindow {
  int middle_year = 0;
  int pair_count = 0;
  float rbar = 0, sd = 0, se = 0;
  float eps = 0;         // EPS at the window's mean sample depth
  float mean_count = 0;  // mean sample depth over the window's years
};

// Marks a window without three positive pair correlations, and the RBAR and
// EPS values of a data set without any valid window.
inline constexpr float rbar_missing = -99.9f;

// Pearson correlation of x[0..n-1] and y[0..n-1] (single precision), with the
// regression line of y on x scaled by the two standard deviations.
void pearsn(std::span<const float> x, std::span<const float> y, int n, float& r,
            float& intercept, float& slope);

// RBAR of the window of years window_start .. window_end computed pair by
// pair: every pair of series that both cover the whole window contributes its
// correlation when it is positive. With more than 2 contributing pairs: their
// mean, standard deviation and standard error; otherwise all three are -99.9.
void rrbar(YearMatrixView index_matrix, const YearTable& years, int series_count,
           int window_start, int window_end, int& pair_count, float& rbar, float& sd,
           float& se);

// Running RBAR over windows of W years advancing W - O years (the engine
// passes O = W - 1; an even W becomes W + 1 with O = the old W). Fills
// table.rbar, neff1, rbar0, neff2 and chron's two stabilized columns (all
// sized to the set span), lists the valid windows in windows, writes the
// RBAR file to rbar_file and returns the number of valid windows. Its
// console lines are printed only when quiet is 0.
//
// Valid windows are stored at their middle years; years between two valid
// windows are interpolated linearly and the first and last values carried to
// the ends. Without any valid window r, r0, EPS are -99.9, NEFF = N and both
// stabilized columns equal the chronology.
//
// Each window visits only the series that cover it, and the pair sums are
// carried from one window to the next (the entering year added, the leaving
// year removed), so the cost is that of the covering pairs per window.
int runbar(Console& con, YearMatrixView index_matrix, RbarChronology& chron,
           const YearTable& years, int series_count, std::vector<RbarWindow>& windows,
           RbarTable& table, int W, int O, std::ostream& rbar_file, int quiet);

// The RBAR file: header line, then one line per year position of the table:
// year, N, r, EPS1, NEFF1, r0, EPS2, NEFF2. With valid_windows = 0 the
// RBAR and EPS columns hold -99.900.
void write_rbar_file(std::ostream& out, int set_first_year, const RbarTable& table,
                     int valid_windows);

}  // namespace bw
