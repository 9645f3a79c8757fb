/*
 * Maps the pith offsets, which are read per series of the data file, onto the selected set through
 * a SelectionMap. It also gives, per file series, how far its kept rings reach. Both functions
 * read file_position and rings_cut at index j for the set's series j.
 */
#include "select/pith_selection.h"

#include <cstddef>

namespace bw {

std::vector<int> selected_pith_offsets(const PithOffsets& pith, const SelectionMap& map,
                                       int series_count) {
  if (pith.flag == 0 || series_count <= 0) return {};
  const bool whole = map.file_position.empty();
  std::vector<int> out(static_cast<std::size_t>(series_count), 0);
  for (std::size_t j = 0; j < out.size(); ++j) {
    const bool mapped = !whole && j < map.file_position.size();
    // If the map is shorter than the set, the later series fall back to position j with nothing
    // cut. As an example, the file's series 3 with offset 12, kept as j = 0 with 5 rings cut, gets
    // offset 17.
    const std::size_t pos = mapped ? static_cast<std::size_t>(map.file_position[j]) : j;
    const int cut = mapped ? map.rings_cut[j] : 0;
    const int offset = pos < pith.offsets.size() ? pith.offsets[pos] : 0;
    out[j] = offset + cut;
  }
  return out;
}

std::vector<int> pith_reach(const SelectionMap& map, const RingSeriesSet& selected) {
  std::vector<int> reach(map.file_ids.size(), 0);
  for (std::size_t j = 0; j < map.file_position.size(); ++j) {
    if (j >= static_cast<std::size_t>(selected.series_count)) break;
    const auto pos = static_cast<std::size_t>(map.file_position[j]);
    // With 5 rings cut and 80 kept years, the reach is 85. A file series that no entry points to
    // keeps 0.
    if (pos < reach.size()) reach[pos] = map.rings_cut[j] + selected.year_count[j];
  }
  return reach;
}

}  // namespace bw
