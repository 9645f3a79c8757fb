#pragma once
// Convergence of the signal-free iteration: the four statistics of the
// absolute differences between two successive chronologies (sftest), the
// choice of the criterion, the decision taken after every iteration, and
// the run-log lines that report them.
#include <array>
#include <span>
#include <string>

namespace bw {

// Order of the four statistics everywhere (log columns, statistics rows).
enum ConvergenceStatistic { uw_mean = 0, uw_median = 1, wt_mean = 2, wt_median = 3 };

// Statistics of d[0..count-1] (absolute differences, single precision) over
// the years whose sample depth[l] is at least 1: unweighted mean and median
// of d, and mean and median of d x sqrt(N) / sqrt(Nmax) with Nmax the
// largest depth of those years. Sums run in double and are rounded to single;
// medians come from mfs. scratch needs count elements. No tested year gives
// four zeros.
void sftest(std::span<const float> d, std::span<float> scratch, std::span<const int> depth,
            int count, std::array<float, 4>& result);

// The statistic that decides convergence in iteration t: UW MN ABSD in the
// first iteration; afterwards UW MD ABSD when the call started with option
// -2, 0, 1, 2 or 6, else WT MD ABSD.
int criterion_statistic(int t, int entry_option);

// What the loop does after an iteration.
enum class LoopOutcome {
  next,                // the chronology changes still: iterate again
  converged,           // criterion at or below the threshold
  max_iterations,      // iteration 100 ran without converging
  restart,             // the trace rose: the driver runs again with a constant added
  restarts_exhausted,  // the trace rose after the tenth restart: the last iteration stands
  not_finite,          // the criterion is not a finite number: the loop stops
};

struct DecisionInput {
  int t = 0;                   // the iteration just run (1-based)
  float criterion = 0;         // its criterion
  float previous = 0;          // the same statistic of iteration t - 1 (unused for t = 1)
  float convergence = 0;       // the threshold
  int retry_count = 0;         // restarts made so far in this data set
};

struct Decision {
  LoopOutcome outcome = LoopOutcome::next;
  int retry_count = 0;  // retry_count after the decision
  int retry_at_end = 0; // retry_count when the loop stopped (meaningful when it stops)
  bool warning = false; // the "not monotonic decreasing" warning is due
};

// The decision rule, in its order: a non-finite criterion stops; at or
// below the threshold converges; iteration 100 stops; from iteration 7 a
// criterion above the previous one asks for a restart (retry_count + 1), or,
// once the count passes 10, ends with the restarts exhausted.
Decision decide(const DecisionInput& in);

// Run-log lines of the loop.
std::string convergence_header_line();    // "| ---- SIGNAL FREE CONVERGENCE STATISTICS ---- |" from column 37
std::string convergence_columns_line();   // the four column headings from column 37
// "Iter" line of iteration t: the four statistics, each followed by its marker.
std::string iteration_line(int t, const std::array<float, 4>& stats, const std::array<char, 4>& markers);
// The warning of a rising trace (console and log), t in 3 columns from column 67.
std::string rising_trace_line(int t);

// The iteration number of the final messages: 2 columns, wider when needed.
std::string iteration_number(int t, int width);

// The threshold of the final messages: 4 decimals in 6 columns; a threshold
// too large for them is written as an exponent field instead of asterisks.
std::string threshold_text(float convergence);

}  // namespace bw
