#pragma once
// Every year of a data set's span needs at least one series: a year that no
// series covers cannot give a mean chronology.
#include <ostream>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

// Ranges (first, last calendar year) of the set's span that no series covers.
std::vector<std::pair<int, int>> uncovered_years(const RingSeriesSet& set);

// Names the uncovered years on the console and in the run log and ends the
// run abnormally; does nothing when every year is covered.
void check_year_coverage(Console& con, std::ostream& log, const RingSeriesSet& set);

}  // namespace bw
