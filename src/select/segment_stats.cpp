/*
 * Summarises the series lengths of a set. segment_stats takes the five-number summary from mfs and
 * counts the series against each number. report_segment_stats then prints the two rows to the
 * console, and in upper case to the run log.
 */
#include "select/segment_stats.h"

#include <string>
#include <vector>

#include "core/format.h"
#include "stats/summary_stats.h"

namespace bw {

SegmentStats segment_stats(const RingSeriesSet& set) {
  SegmentStats st;
  const int n = set.series_count;
  if (n <= 0) return st;
  std::vector<float> lengths(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) lengths[static_cast<size_t>(i)] = static_cast<float>(set.year_count[static_cast<size_t>(i)]);
  float median = 0, upper = 0, lower = 0, spread = 0, minimum = 0, maximum = 0;
  mfs(lengths, n, median, upper, lower, spread, minimum, maximum);
  // The casts truncate toward zero, so a median of 62.5 becomes 62.
  st.five = {static_cast<int>(minimum), static_cast<int>(lower), static_cast<int>(median),
             static_cast<int>(upper), static_cast<int>(maximum)};
  for (int i = 0; i < n; ++i) {
    const int len = set.year_count[static_cast<size_t>(i)];
    // MIN and MAX are counted by equality, the quartiles by at least. With lengths 40, 60, 80 and
    // MED 60, counts[2] is 2.
    if (len == st.five[0]) ++st.counts[0];
    if (len >= st.five[1]) ++st.counts[1];
    if (len >= st.five[2]) ++st.counts[2];
    if (len >= st.five[3]) ++st.counts[3];
    if (len == st.five[4]) ++st.counts[4];
  }
  return st;
}

void report_segment_stats(Console& con, std::ostream& log, const SegmentStats& stats, bool censored) {
  std::string five, counts;
  // Each number takes 6 columns, the width of each heading such as "   MIN", so the values sit
  // under their headings.
  for (int k = 0; k < 5; ++k) {
    five += fmt_i(stats.five[static_cast<size_t>(k)], 6);
    counts += fmt_i(stats.counts[static_cast<size_t>(k)], 6);
  }
  auto row = [](std::string_view label, std::string_view numbers) {
    std::string s = " ";
    s += label;
    // Both data rows and the head place their numbers from the same column, so the three rows line
    // up.
    put_at(s, 30, numbers);
    return s;
  };
  const std::string head = row(censored ? "CENSORED DATA SET" : "ORIGINAL DATA SET", "   MIN   25%   MED   75%   MAX");
  con.blank();
  con.raw_line(head);
  con.raw_line(row("Segment length statistics:", five));
  con.raw_line(row("Series .ge. segment length:", counts));
  log << '\n' << head << '\n';
  log << row("SEGMENT LENGTH STATISTICS:", five) << '\n';
  log << row("SERIES .GE. SEGMENT LENGTH:", counts) << '\n';
}

}  // namespace bw
