#pragma once
// The censored data file: the data set as reduced by a series selection,
// saved as a Tucson ring-width file whose name, header lines and data lines
// record the kind of selection.
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

// File name for selection answer '2' to '7' with its parameters (param2 is
// the common end year of '7'): base name of the data file + suffix, e.g.
// "site_mnsl=50.txt", "site_comm=1800-1900.txt".
std::string censored_file_name(char answer, int param1, int param2, std::string_view data_file);

// Writes the file, announces it on the console, and leaves the selection
// code in columns 85-88 of the set's three header lines.
void savcen(Console& con, char answer, int param1, int param2, RingSeriesSet& set,
            std::string_view data_file);

}  // namespace bw
