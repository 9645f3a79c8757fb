#pragma once
// Column-format data files.
//
// rd1col: single-column files. Each series is an identifier line (first item,
// up to 8 characters), a first-year line and one value per line; a series
// ends at the first line whose first item is not a number (the next
// identifier) or at the end of the file. Empty lines are passed over.
//
// rdmcol: multiple-column tables. Asks for the number of columns n (year
// column included) and the sentinel that pads the series, then reads a row of
// column names (the first is ignored) and rows of n cells separated by blanks
// or commas (a row short of n cells goes on with the next line; names are cut
// to 8 characters, value cells are read whole). Column 1 is the year; the first
// non-sentinel cell of a column gives the series' first value and, from its
// row's year, its first year; every later non-sentinel cell is the next value. A sentinel entered as "*" matches any cell made
// only of asterisks; other sentinels match by their trimmed text. A column of
// only sentinels is dropped with a note naming it.
//
// Both clear the set first and store values as they stand in the file.
#include <istream>

#include "core/console.h"
#include "core/ring_series_set.h"

namespace bw {

enum class ColumnRead {
  read,     // success
  failed,   // the reader showed its error and (rd1col) waited; the caller reports the failure
  refused,  // capacity refusal shown and acknowledged; nothing more to say
};

ColumnRead rd1col(Console& con, std::istream& file, RingSeriesSet& set);
ColumnRead rdmcol(Console& con, std::istream& file, RingSeriesSet& set);

// True when a table cell is the sentinel (see rdmcol above).
bool is_sentinel(std::string_view cell, std::string_view sentinel);

}  // namespace bw
