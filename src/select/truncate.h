#pragma once
// Truncation of every series of a data set at a start or end year.
#include <string>
#include <vector>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "select/selection_map.h"

namespace bw {

// A series left with too few values by a truncation.
struct ShortSeries {
  std::string id;   // 8 characters
  int remaining;    // values left (zero or negative for a series wholly cut away)
};

// A number (a year, a length) right-justified in w columns; one too wide for
// them (typed years reach -99999) takes the columns it needs instead of
// asterisks.
std::string number_text(int value, int w);

// Series shorter than this after a truncation stop the program.
inline constexpr int min_truncated_length = 20;

// Every series that starts before year now starts in year: its values move
// towards position 1 and its length shrinks. The set span is recomputed.
// Returns the series left with fewer than min_truncated_length values. A
// selection map, when given, notes the rings cut from each series.
std::vector<ShortSeries> truncate_before(RingSeriesSet& set, int year, SelectionMap* map = nullptr);

// Every series that ends after year now ends in year.
std::vector<ShortSeries> truncate_after(RingSeriesSet& set, int year);

// Lists the short series, advises, waits for Return and ends the program
// (an orderly abnormal end). before selects the wording of the series lines.
[[noreturn]] void truncation_bailout(Console& con, const std::vector<ShortSeries>& short_series,
                                     bool before, int year);

}  // namespace bw
