#pragma once
#include <istream>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

// Asks for the layout of the data file and loads it into set. Returns the
// error flag: 0 read, 1 not read.
int loaddat(Console& con, std::istream& data, RingSeriesSet& set);

}  // namespace bw
