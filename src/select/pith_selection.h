#pragma once
// Pith offsets of the selected series. Offsets are read in the order of the
// series in the data file; the selection may have removed series or cut their
// first rings. The offset of a kept series is the file offset of that series
// plus the rings cut from its start (its first kept ring lies that much
// further from the pith).
#include <string>
#include <vector>

#include "core/ring_series_set.h"
#include "input/pith_offsets.h"
#include "select/selection_map.h"

namespace bw {

// The offsets of the selected series (series_count of them, in set order),
// or nothing when no offsets are in use (pith.flag 0). An empty map means
// that nothing was selected away: offset j is the file's offset j.
std::vector<int> selected_pith_offsets(const PithOffsets& pith, const SelectionMap& map,
                                       int series_count);

// For the offset check of the pith dialogue, per series of the data file (in
// file order): the rings from the series' first ring in the file to its last
// kept ring, 0 for a series the selection removed. The offset plus this
// reach is the largest biological age the series gives.
std::vector<int> pith_reach(const SelectionMap& map, const RingSeriesSet& selected);

}  // namespace bw
