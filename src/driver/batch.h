#pragma once
#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "engine/engine.h"
#include "input/pith_offsets.h"
#include "plots/plots.h"
#include "select/selection_map.h"

namespace bw {

// Everything the driver keeps for the whole run. Output files are closed
// (and so flushed) on every ending, orderly or not.
struct DriverState {
  std::array<std::ofstream, 4> summary_files;  // STD, SSF, STDSTB, SSFSTB
  std::ofstream run_log;
  RingSeriesSet set;
  int data_set_counter = 0;
  RunOptions options;                     // kept from one data set to the next
  PithOffsets pith;                       // pith offsets of an RCS data set and their flag
  SelectionMap selection;                 // file position and rings cut of every selected series
  std::vector<std::vector<float>> backup;  // the series' values after selection
  EngineState engine;                      // the engine's state for the current data set
  std::unique_ptr<PlotLayer> plots;        // the plot layer of the run
};

// The names of the four run-wide summary chronology files, in creation order.
extern const std::array<const char*, 4> summary_file_names;

// Runs the whole program on the given console: banner, list file, every
// data set, termination. Catches every program ending and returns the exit
// status (0 normal, 1 abnormal or fatal, 2 immediate "/" end). list_file,
// when given (the program's command-line argument), answers the list-file
// question as if typed: it is shown after the prompt and used.
int run_program(Console& con, const std::optional<std::string>& list_file = std::nullopt);

// The pieces of the run, exposed for tests.
void print_banner(Console& con);
void print_gap_warning(Console& con);
// Gap test of the loaded set; returns the total number of negative values.
long long gap_test(Console& con, const RingSeriesSet& set);
// Size report on the console and in the run log.
void size_report(Console& con, std::ostream& log, const RingSeriesSet& set);
// Closes the run log and the summary files and prints the message of the ending.
void finish_run(Console& con, DriverState& st, EndKind kind);

}  // namespace bw
