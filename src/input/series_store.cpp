/*
 * Checks loaded series against the set's capacity and year bounds, stores them, and reports on the
 * console. store_problem returns an empty string when a series fits, or else a refusal message.
 * store_series should follow only such a check, since it appends the series and then widens the
 * set's first year, last year and span.
 */
#include "input/series_store.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/format.h"
#include "core/limits.h"

namespace bw {

std::string store_problem(const RingSeriesSet& set, std::string_view id, int first_year, long long count) {
  std::string problem = capacity_problem(set.series_count, id, first_year, count);
  if (!problem.empty()) return problem;
  // The last year is first_year + count - 1, with a count of 0 or less taken as 1; for example,
  // first year 1900 with 50 values ends in 1949.
  const long long last = static_cast<long long>(first_year) + (count > 0 ? count : 1) - 1;
  if (first_year < min_year || last > max_file_year)
    return "Series " + std::string(rtrim(id)) + " (first year " + std::to_string(first_year) +
           ", last year " + std::to_string(last) + ") has years outside " + std::to_string(min_year) +
           " to " + std::to_string(max_file_year) + ", the years the program accepts.";
  if (set.series_count > 0) {
    // The span covers the set's years and this series together: a set of 1800-1900 plus a series
    // of 1950-2000 spans 2000 - 1800 + 1 = 201 years.
    long long lo = std::min<long long>(set.set_first_year, first_year);
    long long hi = std::max<long long>(set.set_last_year, last);
    if (hi - lo + 1 > max_years)
      return "Series " + std::string(rtrim(id)) + " (first year " + std::to_string(first_year) +
             ", last year " + std::to_string(last) + ") would make the data set span " +
             std::to_string(hi - lo + 1) + " years, more than the " + std::to_string(max_years) +
             " a data set may span.";
  }
  return {};
}

void store_series(RingSeriesSet& set, std::string_view id, int first_year, std::span<const float> run) {
  append_series(set, id, first_year, run);
  const int last = first_year + (static_cast<int>(run.size()) - 1);
  // append_series has already counted this series, so a count of 1 means it is the first one, and
  // the range is taken from it instead of widened.
  if (set.series_count == 1) {
    set.set_first_year = first_year;
    set.set_last_year = last;
  } else {
    set.set_first_year = std::min(set.set_first_year, first_year);
    set.set_last_year = std::max(set.set_last_year, last);
  }
  set.set_span = set.set_last_year - set.set_first_year + 1;
}

void warn_repeated_ids(Console& con, const RingSeriesSet& set) {
  std::unordered_map<std::string, int> uses;
  std::vector<const std::string*> order;  // identifiers in the order of their first series
  for (int i = 0; i < set.series_count; ++i) {
    const std::string& id = set.series_ids[static_cast<size_t>(i)];
    // uses[id]++ yields the old count, so 0 marks an identifier's first series, and each
    // identifier enters order exactly once.
    if (uses[id]++ == 0) order.push_back(&id);
  }
  for (const std::string* id : order) {
    const int n = uses[*id];
    if (n < 2) continue;
    con.line("WARNING: identifier " + std::string(rtrim(*id)) + " is used by " + std::to_string(n) +
             " series of the file; each is kept as a series of its own.");
  }
}

void refuse_load(Console& con, const std::string& message) {
  con.blank();
  con.line(message);
  con.line("The data file is not loaded.");
  con.line("Hit Return to Continue");
  con.wait_return();
}

}  // namespace bw
