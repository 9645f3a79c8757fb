/*
 * Finds the calendar years of a series set's span that no series covers and, when there are any,
 * lists them and ends the run. The series spans are sorted by first year and merged: a gap is
 * recorded only when the next series starts more than one year after the latest last year seen so
 * far.
 */
#include "engine/year_coverage.h"

#include <algorithm>
#include <string>

#include "core/endings.h"
#include "core/format.h"

namespace bw {

std::vector<std::pair<int, int>> uncovered_years(const RingSeriesSet& set) {
  std::vector<std::pair<int, int>> gaps;
  if (set.series_count < 1) return gaps;
  // Series sorted by first year; walk the span keeping the latest last year.
  std::vector<std::pair<int, int>> spans;
  spans.reserve(static_cast<std::size_t>(set.series_count));
  for (int i = 0; i < set.series_count; ++i)
    spans.emplace_back(set.first_year[static_cast<std::size_t>(i)], set.last_year[static_cast<std::size_t>(i)]);
  std::sort(spans.begin(), spans.end());
  // Example: spans (1900,1950), (1960,2000) and (1955,1958) sort to 1900, 1955, 1960 and give the
  // gaps 1951..1954 and 1959..1959.
  int covered_to = spans.front().second;
  for (std::size_t k = 1; k < spans.size(); ++k) {
    if (spans[k].first > covered_to + 1) gaps.emplace_back(covered_to + 1, spans[k].first - 1);
    covered_to = std::max(covered_to, spans[k].second);
  }
  return gaps;
}

void check_year_coverage(Console& con, std::ostream& log, const RingSeriesSet& set) {
  const auto gaps = uncovered_years(set);
  if (gaps.empty()) return;
  con.blank();
  con.line("No series covers these years of the data set:");
  log << "\n NO SERIES COVERS THESE YEARS OF THE DATA SET:\n";
  for (const auto& [first, last] : gaps) {
    std::string text = "   " + fmt_i(first, 6);
    // A single-year gap prints one year; a longer gap prints "first to last".
    if (last > first) text += " to" + fmt_i(last, 6);
    con.line(text);
    log << ' ' << text << '\n';
  }
  con.line("A mean chronology needs at least one series in every year.");
  log << " A MEAN CHRONOLOGY NEEDS AT LEAST ONE SERIES IN EVERY YEAR.\n";
  end_program(EndKind::abnormal, "years without any series");
}

}  // namespace bw
