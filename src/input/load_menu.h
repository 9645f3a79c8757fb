#pragma once
// The input format menu: the one entry point through which a data file is
// loaded into the data set.
#include <istream>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

// Asks for the layout of the data file (Tucson ring widths, Tucson indices,
// single column, multiple columns, or help) and loads the file into the set.
// Returns the error flag: 0 read, 1 not read (the user has been told and has
// pressed Return). Q or q at the menu ends the program at once
// (EndKind::slash). A load that stores no series returns 1.
int loaddat(Console& con, std::istream& data, RingSeriesSet& set);

}  // namespace bw
