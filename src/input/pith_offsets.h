#pragma once
// Pith offsets for regional curve standardization: the number of rings
// missing between the pith and the first measured ring of each series, read
// from a text file in the order of the series in the data file.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/limits.h"
#include "core/ring_series_set.h"

namespace bw {

// The offsets of the current data set and their use flag (1 when they were
// read from a file, 0 when all are 0). Owned by the driver for the whole run.
struct PithOffsets {
  std::vector<int> offsets = std::vector<int>(max_series, 0);
  int flag = 0;
};

// Asks whether a pith offset file is to be used and, if so, reads it into
// offsets[0 .. n-1] (series order). Every offset is set to 0 before a file
// is read. An offset below 0, or one that makes its series longer than
// max_years, is refused and the dialogue starts again. set supplies the
// series identifiers and lengths for that check; data_file is named in the
// reminder about the order of the offsets.
void pithy(Console& con, int n, std::span<int> offsets, int& pith_flag, std::string_view data_file,
           const RingSeriesSet& set);

// The same, with the series named per offset in data file order: ids[i] and
// reach[i], the rings from the series' first ring in the file to the last
// ring used (0 for a series not used). An offset below 0, or one whose
// offset plus reach exceeds max_years, is refused.
void pithy(Console& con, int n, std::span<int> offsets, int& pith_flag, std::string_view data_file,
           std::span<const std::string> ids, std::span<const int> reach);

}  // namespace bw
