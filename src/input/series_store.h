#pragma once
// Storing loaded series in the data set under its capacities: at most
// max_series series, max_years values per series and a set span of at most
// max_years years. Every reader checks a series with store_problem before it
// stores it, so nothing is ever stored beyond a bound.
#include <span>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

// Empty when series id (first year, count values) can be stored as the next
// series of the set, else the refusal message naming the series or the count.
std::string store_problem(const RingSeriesSet& set, std::string_view id, int first_year, long long count);

// Appends the series and keeps set_first_year, set_last_year and set_span up
// to date. The caller has checked store_problem.
void store_series(RingSeriesSet& set, std::string_view id, int first_year, std::span<const float> run);

// One console warning line for every identifier that more than one series
// of the set uses (a series restarted after an end marker, or a repeated
// identifier), so that the user knows why there are more series than trees
// or cores. Nothing is shown when every identifier is used once.
void warn_repeated_ids(Console& con, const RingSeriesSet& set);

// Shows a refusal: an empty line, the message, "The data file is not
// loaded.", then waits for Return.
void refuse_load(Console& con, const std::string& message);

}  // namespace bw
