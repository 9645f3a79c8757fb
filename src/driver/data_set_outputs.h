#pragma once
// What the driver does with a data set's finished chronologies: the spectra
// of the two stabilized chronologies with their file and plots, and the
// per-data-set chronology files with the blocks of the four summary files.
#include <string>

#include "core/console.h"
#include "driver/batch.h"
#include "engine/engine.h"

namespace bw {

// Spectra file and plots of the engine's results (right after the engine
// loop of a curve fit). First puts the first-pass chronology as first
// computed back over std_chronology, so every "standard" output shows it.
void spectra_stage(Console& con, DriverState& st, const std::string& data_file);

// Column table, Tucson index file and the data set's blocks of the four
// summary files (flushed, so finished data sets are never lost).
void write_data_set_outputs(Console& con, DriverState& st, const std::string& data_file);

// Pieces of the two stages, exposed for tests.

// Stops the run with an internal error when an engine result the outputs
// read holds fewer than span years.
void check_engine_results(const EngineState& e, int span);

// Copies both columns of the first attempt's first-pass chronology over
// std_chronology for year positions 0..span-1.
void restore_first_pass(EngineState& e, int span);

}  // namespace bw
