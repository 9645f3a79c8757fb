#pragma once
// The series selection step of a data set: segment-length statistics, the
// series processing menu, censoring or truncation, the censored data file
// and the statistics of the reduced set.
#include <ostream>
#include <string_view>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "select/segment_stats.h"
#include "select/selection_map.h"

namespace bw {

// Runs the step on set; returns the statistics of the set as loaded (their
// MED serves the median segment length curve option).
SegmentStats series_selection(Console& con, std::ostream& log, RingSeriesSet& set,
                              std::string_view data_file);

// The same, and map receives where each kept series came from (its position
// in the data file and the leading rings cut).
SegmentStats series_selection(Console& con, std::ostream& log, RingSeriesSet& set,
                              std::string_view data_file, SelectionMap& map);

}  // namespace bw
