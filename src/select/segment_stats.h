#pragma once
// Segment-length statistics of a data set: the five-number summary of the
// series lengths and the number of series at or beyond each of its numbers.
#include <array>
#include <ostream>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

struct SegmentStats {
  // MIN, 25%, MED, 75%, MAX of the lengths, each with its fraction dropped.
  std::array<int, 5> five{};
  // Series whose length equals MIN, is at least 25%, MED, 75%, equals MAX.
  std::array<int, 5> counts{};
};

// Statistics of the series lengths (year_count) of the set.
SegmentStats segment_stats(const RingSeriesSet& set);

// Shows the statistics on the console and writes them to the run log, headed
// "ORIGINAL DATA SET" or (censored = true) "CENSORED DATA SET".
void report_segment_stats(Console& con, std::ostream& log, const SegmentStats& stats, bool censored);

}  // namespace bw
