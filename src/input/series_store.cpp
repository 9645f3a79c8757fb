#include "input/series_store.h"

#include <algorithm>
#include <climits>

#include "core/format.h"
#include "core/limits.h"

namespace bw {

std::string store_problem(const RingSeriesSet& set, std::string_view id, int first_year, long long count) {
  std::string problem = capacity_problem(set.series_count, id, first_year, count);
  if (!problem.empty()) return problem;
  long long last = static_cast<long long>(first_year) + (count > 0 ? count : 1) - 1;
  if (last > INT_MAX)
    return "Series " + std::string(rtrim(id)) + " (first year " + std::to_string(first_year) +
           ") runs past the last year the program can hold.";
  if (set.series_count > 0) {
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
  int last = first_year + static_cast<int>(run.size()) - 1;
  if (set.series_count == 1) {
    set.set_first_year = first_year;
    set.set_last_year = last;
  } else {
    set.set_first_year = std::min(set.set_first_year, first_year);
    set.set_last_year = std::max(set.set_last_year, last);
  }
  set.set_span = set.set_last_year - set.set_first_year + 1;
}

void refuse_load(Console& con, const std::string& message) {
  con.blank();
  con.line(message);
  con.line("The data file is not loaded.");
  con.line("Hit Return to Continue");
  con.wait_return();
}

}  // namespace bw
