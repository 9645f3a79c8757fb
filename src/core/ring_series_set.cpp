/*
 * Holds and edits one data set as parallel vectors indexed by series number: append_series adds
 * one entry to each, keep_series compacts them in place, and recompute_set_span derives the set's
 * year range from them. Readers go through value_at and run, which bound access by year_count.
 * Identifiers are padded by a column count in which each well-formed UTF-8 character fills one
 * column, so an identifier fills eight columns rather than eight bytes.
 */
#include "core/ring_series_set.h"

#include <algorithm>

#include "core/format.h"

namespace bw {

float RingSeriesSet::value_at(int i, int p) const {
  // Out-of-range indices give the filler instead of failing, so callers may probe past either end
  // of a run.
  if (i < 0 || i >= series_count || p < 0) return no_value;
  const auto& r = values[static_cast<size_t>(i)];
  // Both year_count and the stored vector bound p, so a year_count larger than the vector still
  // reads the filler.
  if (p >= year_count[static_cast<size_t>(i)] || p >= static_cast<int>(r.size())) return no_value;
  return r[static_cast<size_t>(p)];
}

std::span<const float> RingSeriesSet::run(int i) const {
  const auto& r = values[static_cast<size_t>(i)];
  return {r.data(), std::min(r.size(), static_cast<size_t>(year_count[static_cast<size_t>(i)]))};
}

std::span<float> RingSeriesSet::run(int i) {
  auto& r = values[static_cast<size_t>(i)];
  return {r.data(), std::min(r.size(), static_cast<size_t>(year_count[static_cast<size_t>(i)]))};
}

namespace {
// Bytes of the UTF-8 character that starts at byte i (1 for ASCII and for a
// byte that does not start a well-formed sequence).
size_t utf8_char_bytes(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // Lead bytes 0xC2..0xDF start 2-byte, 0xE0..0xEF 3-byte and 0xF0..0xF4 4-byte sequences; a stray
  // continuation byte, or a sequence cut off at the end, counts as one column.
  const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}
}  // namespace

size_t text_columns(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); i += utf8_char_bytes(text, i)) ++n;
  return n;
}

std::string fit_columns(std::string_view text, int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  size_t i = 0, cols = 0;
  // Example: width 8 and "Åbo1" (5 bytes, 4 columns) keeps all 5 bytes and appends 4 blanks.
  while (i < text.size() && cols < w) {
    i += utf8_char_bytes(text, i);
    ++cols;
  }
  std::string s(text.substr(0, i));
  s.append(w - cols, ' ');
  return s;
}

std::string id8(std::string_view id) { return fit_columns(id, 8); }

void clear_set(RingSeriesSet& set) {
  set.series_count = 0;
  set.series_ids.clear();
  set.first_year.clear();
  set.last_year.clear();
  set.year_count.clear();
  set.values.clear();
  set.set_first_year = set.set_last_year = set.set_span = 0;
  // Header lines go back to 100 blanks rather than being emptied, keeping the fixed width a new
  // set starts with.
  for (auto& h : set.header_lines) h.assign(100, ' ');
}

void append_series(RingSeriesSet& set, std::string_view id, int first_year,
                   std::span<const float> run) {
  set.series_ids.push_back(id8(id));
  set.first_year.push_back(first_year);
  int n = static_cast<int>(run.size());
  set.year_count.push_back(n);
  // For first year 1901 and 100 values the last year is 2000.
  set.last_year.push_back(first_year + (n - 1));  // no overflow when the last year is the largest int
  set.values.emplace_back(run.begin(), run.end());
  set.series_count = static_cast<int>(set.series_ids.size());
}

std::string capacity_problem(int series_index, std::string_view id, int first_year, long long count) {
  // series_index is 0-based, so index max_series is the first series that does not fit.
  if (series_index >= max_series)
    return "More than " + std::to_string(max_series) + " series in the data file: series " +
           std::string(rtrim(id)) + " and any after it cannot be stored.";
  if (count > max_years)
    return "Series " + std::string(rtrim(id)) + " (first year " + std::to_string(first_year) +
           ") has " + std::to_string(count) + " values, more than the " + std::to_string(max_years) +
           " a series may hold.";
  return {};
}

void recompute_set_span(RingSeriesSet& set) {
  if (set.series_count <= 0) {
    set.set_first_year = set.set_last_year = set.set_span = 0;
    return;
  }
  // Only the first series_count entries are scanned, even if the vectors hold more.
  set.set_first_year = *std::min_element(set.first_year.begin(), set.first_year.begin() + set.series_count);
  set.set_last_year = *std::max_element(set.last_year.begin(), set.last_year.begin() + set.series_count);
  set.set_span = set.set_last_year - set.set_first_year + 1;
}

void keep_series(RingSeriesSet& set, const std::vector<bool>& keep) {
  int out = 0;
  // A missing flag (keep shorter than the set) removes the series; kept ones move down to slot
  // out, which never passes i.
  for (int i = 0; i < set.series_count; ++i) {
    if (i < static_cast<int>(keep.size()) && keep[static_cast<size_t>(i)]) {
      if (out != i) {
        auto o = static_cast<size_t>(out), s = static_cast<size_t>(i);
        set.series_ids[o] = std::move(set.series_ids[s]);
        set.first_year[o] = set.first_year[s];
        set.last_year[o] = set.last_year[s];
        set.year_count[o] = set.year_count[s];
        set.values[o] = std::move(set.values[s]);
      }
      ++out;
    }
  }
  auto n = static_cast<size_t>(out);
  set.series_ids.resize(n);
  set.first_year.resize(n);
  set.last_year.resize(n);
  set.year_count.resize(n);
  set.values.resize(n);
  set.series_count = out;
}

}  // namespace bw
