/*
 * Censors a ring series set by a per-series condition. flags builds one keep flag per series and
 * counts those kept. When any are kept, keep_and_report drops the rest from the set and from the
 * selection map, recomputes the span and prints the result. cenbycom also trims every kept series
 * to a common period before reporting. When nothing qualifies, the set, the map and the console
 * stay unchanged.
 */
#include "select/censor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/format.h"

namespace bw {

namespace {

// Removes the series not flagged, recomputes the set span and reports the
// result: the years lost (when the span shrank, or always), then the new
// series count and span under the label.
int keep_and_report(Console& con, RingSeriesSet& set, const std::vector<bool>& keep, const char* label,
                    bool always_report_loss, SelectionMap* map) {
  // The span is captured before keep_series so the loss can be measured. For example, a span
  // shrinking from 300 to 250 reports 50 years.
  const int old_span = set.set_span;
  keep_series(set, keep);
  if (map != nullptr) keep_in_selection(*map, keep);
  recompute_set_span(set);
  const int lost = old_span - set.set_span;
  if (always_report_loss || lost > 0) {
    con.blank();
    con.line("Total chronology length shortened: " + fmt_i(lost, 6) + "  years");
  }
  std::string head;
  // Column 30 aligns the header with the four counts that put_at places in the row below.
  put_at(head, 30, "    NS   IFY   ILY   NYR");
  con.blank();
  con.raw_line(head);
  std::string row = " ";
  row += label;
  put_at(row, 30,
         fmt_i(set.series_count, 6) + fmt_i(set.set_first_year, 6) + fmt_i(set.set_last_year, 6) +
             fmt_i(set.set_span, 6) + "  Years total time span");
  con.raw_line(row);
  return set.series_count;
}

// The flags vector holds one entry per series, and kept counts the true entries.
template <class Pred>
std::vector<bool> flags(const RingSeriesSet& set, Pred pred, int& kept) {
  std::vector<bool> keep(static_cast<size_t>(set.series_count));
  kept = 0;
  for (int i = 0; i < set.series_count; ++i) {
    keep[static_cast<size_t>(i)] = pred(static_cast<size_t>(i));
    if (keep[static_cast<size_t>(i)]) ++kept;
  }
  return keep;
}

}  // namespace

int cenbyseg(Console& con, int min_length, RingSeriesSet& set, SelectionMap* map) {
  int kept = 0;
  // The comparison is >=, so a series exactly min_length years long is kept.
  auto keep = flags(set, [&](size_t i) { return set.year_count[i] >= min_length; }, kept);
  if (kept == 0) return 0;
  return keep_and_report(con, set, keep, "Min segment length series:", false, map);
}

int cenbyify(Console& con, int max_start_year, RingSeriesSet& set, SelectionMap* map) {
  int kept = 0;
  auto keep = flags(set, [&](size_t i) { return set.first_year[i] <= max_start_year; }, kept);
  if (kept == 0) return 0;
  return keep_and_report(con, set, keep, "Max starting year series:", false, map);
}

int cenayify(Console& con, int min_start_year, RingSeriesSet& set, SelectionMap* map) {
  int kept = 0;
  auto keep = flags(set, [&](size_t i) { return set.first_year[i] >= min_start_year; }, kept);
  if (kept == 0) return 0;
  return keep_and_report(con, set, keep, "Min starting year series:", false, map);
}

int cenbycom(Console& con, int start_year, int end_year, RingSeriesSet& set, SelectionMap* map) {
  int kept = 0;
  auto keep = flags(
      set, [&](size_t i) { return set.first_year[i] <= start_year && set.last_year[i] >= end_year; }, kept);
  // A reversed period returns 0 here, after only the flags were built, so the set is still
  // unchanged.
  if (kept == 0 || end_year < start_year) return 0;
  const int length = end_year - start_year + 1;
  for (int i = 0; i < set.series_count; ++i) {
    const auto s = static_cast<size_t>(i);
    if (!keep[s]) continue;
    // Position 1 becomes the common start year.
    auto& run = set.values[s];
    // The shift is the number of years from the series start to start_year. It is non-negative for
    // kept series, since they start no later. For example, a series starting in 1850, cut to 1900
    // to 1949, drops 50 values and keeps 50. resize then truncates, or pads with -999.
    const auto shift = static_cast<size_t>(start_year - set.first_year[s]);
    run.erase(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(std::min(shift, run.size())));
    run.resize(static_cast<size_t>(length), -999.0f);
    // The selection map is cut by the same shift before first_year is overwritten.
    if (map != nullptr) cut_in_selection(*map, i, start_year - set.first_year[s]);
    set.first_year[s] = start_year;
    set.last_year[s] = end_year;
    set.year_count[s] = length;
  }
  // Passing true prints the shortening line even when no year was lost.
  return keep_and_report(con, set, keep, "Max starting year series:", true, map);
}

}  // namespace bw
