/*
 * Keeps a SelectionMap in step with the set. whole_file_selection starts it as the identity.
 * keep_in_selection compacts it as the set drops series, and cut_in_selection adds the leading
 * rings cut.
 */
#include "select/selection_map.h"

#include <cstddef>

namespace bw {

SelectionMap whole_file_selection(const RingSeriesSet& set) {
  SelectionMap map;
  const auto n = static_cast<std::size_t>(set.series_count);
  map.file_position.resize(n);
  map.rings_cut.assign(n, 0);
  // file_ids keeps the full file list; keep_in_selection never shrinks it.
  map.file_ids.assign(set.series_ids.begin(), set.series_ids.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < n; ++i) map.file_position[i] = static_cast<int>(i);
  return map;
}

void keep_in_selection(SelectionMap& map, const std::vector<bool>& keep) {
  std::size_t to = 0;
  for (std::size_t i = 0; i < map.file_position.size(); ++i) {
    // A series with no flag (keep shorter than the map) is dropped, like one flagged false. Kept
    // entries keep their order.
    if (i >= keep.size() || !keep[i]) continue;
    map.file_position[to] = map.file_position[i];
    map.rings_cut[to] = map.rings_cut[i];
    ++to;
  }
  map.file_position.resize(to);
  map.rings_cut.resize(to);
}

void cut_in_selection(SelectionMap& map, int i, int rings) {
  // An index out of range or a non-positive count is ignored. Cuts add up, so cuts of 3 and then 4
  // give 7.
  if (i < 0 || static_cast<std::size_t>(i) >= map.rings_cut.size() || rings <= 0) return;
  map.rings_cut[static_cast<std::size_t>(i)] += rings;
}

}  // namespace bw
