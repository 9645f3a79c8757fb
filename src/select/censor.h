#pragma once
// Censoring of a data set: keep the series that satisfy a condition and
// rebuild the set in place. Kept series move to the front in their order;
// series_count and the set span follow. Each routine returns the number of
// series kept; when none qualifies it returns 0 and leaves the set (and the
// console) untouched, so that the caller can warn and ask again. A selection
// map, when given, follows the series kept and the rings cut.
#include "core/console.h"
#include "core/ring_series_set.h"
#include "select/selection_map.h"

namespace bw {

// Keeps the series whose year_count is at least min_length.
int cenbyseg(Console& con, int min_length, RingSeriesSet& set, SelectionMap* map = nullptr);
// Keeps the series that start in max_start_year or earlier.
int cenbyify(Console& con, int max_start_year, RingSeriesSet& set, SelectionMap* map = nullptr);
// Keeps the series that start in min_start_year or later.
int cenayify(Console& con, int min_start_year, RingSeriesSet& set, SelectionMap* map = nullptr);
// Keeps the series that cover start_year to end_year and cuts each of them
// to exactly that period.
int cenbycom(Console& con, int start_year, int end_year, RingSeriesSet& set,
             SelectionMap* map = nullptr);

}  // namespace bw
