/*
 * Cuts every series of a set so that it starts no earlier, or ends no later, than a year. It keeps
 * values, first and last year and year_count consistent, then recomputes the set span. Series left
 * with fewer than min_truncated_length values are collected, and truncation_bailout reports them
 * and ends the program.
 */
#include "select/truncate.h"

#include <algorithm>

#include "core/endings.h"
#include "core/format.h"

namespace bw {

std::string number_text(int value, int w) {
  std::string s = fmt_i(value, w);
  // fmt_i marks an overflow with asterisks; the plain digits are used instead. For example, -99999
  // in 5 columns becomes "-99999".
  return s.find('*') == std::string::npos ? s : std::to_string(value);
}

std::vector<ShortSeries> truncate_before(RingSeriesSet& set, int year, SelectionMap* map) {
  std::vector<ShortSeries> short_series;
  for (int i = 0; i < set.series_count; ++i) {
    const auto s = static_cast<size_t>(i);
    if (set.first_year[s] >= year) continue;
    // long long keeps the difference exact. A series ending before the year gets zero or a
    // negative count: first 1800, last 1850 and year 1900 give -50.
    const long long count = static_cast<long long>(set.last_year[s]) - year + 1;
    auto& run = set.values[s];
    // New position p holds the old value of position p + shift.
    const auto shift = static_cast<size_t>(static_cast<long long>(year) - set.first_year[s]);
    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(std::min(shift, run.size())));
    // A negative count clears the run.
    run.resize(static_cast<size_t>(std::max(0LL, count)));
    // The cut must be taken from the old first year, before the next line overwrites it.
    if (map != nullptr) cut_in_selection(*map, i, year - set.first_year[s]);
    set.first_year[s] = year;
    set.year_count[s] = static_cast<int>(count);
    if (count < min_truncated_length) short_series.push_back({set.series_ids[s], static_cast<int>(count)});
  }
  recompute_set_span(set);
  return short_series;
}

std::vector<ShortSeries> truncate_after(RingSeriesSet& set, int year) {
  std::vector<ShortSeries> short_series;
  for (int i = 0; i < set.series_count; ++i) {
    const auto s = static_cast<size_t>(i);
    if (set.last_year[s] <= year) continue;
    // With first year 1950 and year 1900, the count is -49. last_year is still set to the year.
    const long long count = static_cast<long long>(year) - set.first_year[s] + 1;
    set.values[s].resize(static_cast<size_t>(std::max(0LL, count)));
    set.last_year[s] = year;
    set.year_count[s] = static_cast<int>(count);
    if (count < min_truncated_length) short_series.push_back({set.series_ids[s], static_cast<int>(count)});
  }
  recompute_set_span(set);
  return short_series;
}

void truncation_bailout(Console& con, const std::vector<ShortSeries>& short_series, bool before, int year) {
  con.blank();
  // before chooses between the two wordings. Every short series gets a line with its remaining
  // count, which may be zero or negative.
  for (const ShortSeries& s : short_series)
    con.line("Series  " + id8(s.id) + (before ? "  truncation before " : "  truncation after ") +
             number_text(year, 4) + " only leaves " + number_text(s.remaining, 4) + "  values for analysis.");
  con.blank();
  con.line("Please evaluate your truncation choice and see if it is");
  con.line("appropriate for your data. You might want to consider deleting");
  con.line("these series from further analysis if you want to truncate.");
  con.raw_line(" Review your truncation choice!");
  con.blank();
  con.raw("                          *** Okay, bailout! ***");
  con.flush();
  con.wait_return();
  // The bailout has shown its own closing text and waited: the program ends
  // in order (files closed, status 1) without a further termination message.
  end_program(EndKind::fatal, "truncation leaves series too short");
}

}  // namespace bw
