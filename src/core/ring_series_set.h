#pragma once
// One loaded data set: up to max_series tree-ring series, each a run of
// yearly values with its own first and last year, plus the header lines.
//
// Storage: series are 0-based (i = 0 .. series_count-1) and each holds its
// own run of values sized by the data; run position p = 0 .. year_count-1 is
// the value of year first_year + p. Reading a position outside a run gives
// the filler -999.0 (value_at).
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/limits.h"

namespace bw {

struct RingSeriesSet {
  int series_count = 0;
  std::vector<std::string> series_ids;  // 8 characters, blank-padded
  std::vector<int> first_year;
  std::vector<int> last_year;
  std::vector<int> year_count;
  std::vector<std::vector<float>> values;  // one run per series
  int set_first_year = 0;
  int set_last_year = 0;
  int set_span = 0;
  // Three header lines of 100 characters; line 0 is the data set's title.
  std::array<std::string, 3> header_lines{std::string(100, ' '), std::string(100, ' '),
                                          std::string(100, ' ')};

  const std::string& title() const { return header_lines[0]; }
  // Value of series i at run position p, or -999.0 outside the run.
  float value_at(int i, int p) const;
  // The run of series i (year_count values).
  std::span<const float> run(int i) const;
  std::span<float> run(int i);
};

// Empties the set: no series, no values, blank header lines.
void clear_set(RingSeriesSet& set);

// Appends series (identifier cut or padded to 8 characters). The caller has
// checked the capacities (check_series_capacity).
void append_series(RingSeriesSet& set, std::string_view id, int first_year,
                   std::span<const float> run);

// Capacity checks done before anything is stored: a 0-based series number i
// beyond max_series, or a run longer than max_years. Returns an empty text
// when the series can be stored, else the refusal message.
std::string capacity_problem(int series_index, std::string_view id, int first_year, long long count);

// Recomputes set_first_year, set_last_year and set_span from the series.
void recompute_set_span(RingSeriesSet& set);

// Keeps the series whose flag is true, in their order; the others are removed.
void keep_series(RingSeriesSet& set, const std::vector<bool>& keep);

// The identifier as an 8-character field.
std::string id8(std::string_view id);

// Text cut or blank-padded to width columns, where a UTF-8 character of
// several bytes (an identifier written in another alphabet) fills one
// column, so that the columns after it stay where a file has them.
std::string fit_columns(std::string_view text, int width);
// Number of columns the text fills, counted the same way.
size_t text_columns(std::string_view text);

}  // namespace bw
