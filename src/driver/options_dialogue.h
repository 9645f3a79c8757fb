#pragma once
// The processing options dialogue: the questions asked before the engine
// runs on a data set, and the run log lines that record every choice.
// Questions asked for data set 1 only keep their answers in RunOptions for
// the whole run; the log lines are written for every data set.
#include <ostream>
#include <string_view>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "input/pith_offsets.h"
#include "select/selection_map.h"

namespace bw {

// What the curve-fit questions need from the data set being processed.
struct CurveFitData {
  int data_set_number;        // 1 for the first data set of the run
  int original_median;        // MED of the segment lengths as loaded (option 9)
  std::string_view data_file;  // named in the pith offset reminder
  const RingSeriesSet& set;   // series lengths for the pith offset check
  PithOffsets& pith;          // filled by the pith offset dialogue (RCS)
  // Where the selected series came from (file position, rings cut); the
  // pith offset check works on the offsets as they will be used. Null: the
  // set is the data file as read.
  const SelectionMap* selection = nullptr;
};

// Index mode: asked for data set 1, logged for every data set.
void index_mode_dialogue(Console& con, std::ostream& log, RunOptions& opt, int data_set_number);

// The General Curve fit menu with its follow-up questions (Friedman alpha,
// spline stiffness and end mode, median segment length, RCS stiffness and
// pith offsets), then the curve-fit log lines.
void general_curve_menu(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data);

// The RCS curve-fit menu shown when the engine asks for another regional
// curve, with its follow-up questions. Nothing is logged and no pith offsets
// are read; an answer that is not a number goes back to the General menu.
void rcs_curve_menu(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data);

// The curve-fit log lines: a blank line, "CURVE FIT OPTION:" and the
// option's own line.
void log_curve_option(std::ostream& log, const RunOptions& opt);

// The curve-fit option of a data set: the General menu for data set 1, for
// a later data set whose option is not reused, or when ask is true; a reused
// RCS option reads the pith offsets again. The log lines follow in every case.
void curve_fit_option(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data,
                      bool ask = false);

// Mean chronology, RBAR window, additional stabilization and convergence
// threshold: asked for data set 1, logged for every data set. The
// convergence threshold returns to 0.0001 for every data set first.
void other_options(Console& con, std::ostream& log, RunOptions& opt, int data_set_number);

// Curve-fit option and the other options (the driver's options step).
// ask_curve forces the General menu (another curve fit for the same data set).
void processing_options(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data,
                        bool ask_curve = false);

// "Want to try a different curve fit option?" after the spectra. Returns
// true for yes (logged, stabilization and spline end mode restored); for no
// the curve option is put back from its copy taken before the engine call.
bool different_curve_fit(Console& con, std::ostream& log, RunOptions& opt, int data_set_number);

// "Detrend the next data set in the same way?" at the end of every data set;
// then stabilization and spline end mode are restored from their copies.
void reuse_question(Console& con, RunOptions& opt);

}  // namespace bw
