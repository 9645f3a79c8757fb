#pragma once
// Where each series of a selected data set came from. The selection may
// remove series and cut leading rings; values that belong to the series of
// the data file (such as pith offsets, read in file order) are found again
// through this map.
#include <string>
#include <vector>

#include "core/ring_series_set.h"

namespace bw {

struct SelectionMap {
  // Per kept series, in set order: its 0-based position in the data file and
  // the number of leading rings the selection cut from it.
  std::vector<int> file_position;
  std::vector<int> rings_cut;
  // Identifiers of every series of the data file, in file order.
  std::vector<std::string> file_ids;
};

// The map of a set as read: every series at its own position, nothing cut.
SelectionMap whole_file_selection(const RingSeriesSet& set);

// Keeps the entries of the series whose flag is true (the set's keep_series
// with the same flags keeps the same series, in the same order).
void keep_in_selection(SelectionMap& map, const std::vector<bool>& keep);

// Notes that series i lost its first rings rings.
void cut_in_selection(SelectionMap& map, int i, int rings);

}  // namespace bw
