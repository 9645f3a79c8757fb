#pragma once
// What the driver does with a data set's finished chronologies: the spectra
// of the two stabilized chronologies with their file and plots, and the
// per-data-set chronology files with the blocks of the four summary files.
#include <string>

#include "core/console.h"
#include "driver/batch.h"

namespace bw {

// Spectra file and plots of the engine's results (right after the engine
// loop of a curve fit).
void spectra_stage(Console& con, DriverState& st, const std::string& data_file);

// Column table, Tucson index file and the data set's blocks of the four
// summary files (flushed, so finished data sets are never lost).
void write_data_set_outputs(Console& con, DriverState& st, const std::string& data_file);

}  // namespace bw
