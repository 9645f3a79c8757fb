#pragma once
// Tucson decadal files: ring-width lines (identifier, year, ten 6-column
// fields) and index lines (identifier, year, ten pairs of a 4-column index
// and a 3-column sample depth), the "#" series that may be mixed into a
// ring-width file, and the loop that loads a whole file into a RingSeriesSet.
//
// Reading one series (trrw_read, modes "mr" and "ir"):
//   - read_state is kept by the caller between calls on one file: 0 before
//     the first call, raised by 1 by every call, -999 once the end of the
//     file was met (the call that meets it returns count = -999).
//   - header_lines are blanked by the first call; the non-data lines met in a
//     call are shown on the console and stored as header lines 1 to 3.
//   - The call leaves the file on the line after the one that ended the
//     series. Only the first two characters of the mode are compared.
//   - A series longer than the capacity is counted to its end, but only the
//     first `capacity` values are kept (count tells the true length, so the
//     caller can refuse it before storing anything).
//   - Columns: a tab reads as one blank (with a warning when it stands
//     among the fields read); a UTF-8 character of several bytes fills one
//     column, so identifiers written in another alphabet keep the year and
//     the values in their columns.
//   - The fields of a line are read in order up to its end marker; the rest
//     of the line is ignored. In mode "mr" a 999 is the end marker only when
//     no non-blank field follows it among the fields the line contributes;
//     otherwise it is a ring width, and a warning names the series and year.
//   - A series cut off by the end of the file is dropped with a one-line
//     console warning naming it; a non-data line met after the first call
//     (or after a data line of the first call) gets a one-line console
//     warning naming it. A line inside a series that carries the series'
//     identifier (or the year its next line should carry) but does not read
//     as numbers sets `problem` instead: skipping it would misdate the rest
//     of the series.
//
// Writing one series (trrw_write, modes "mw" and "iw") appends the lines at
// the stream's current position; values.size() is the value count.
#include <array>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/limits.h"
#include "core/ring_series_set.h"

namespace bw {

// One series as returned by a read call.
struct TucsonSeries {
  std::string id = std::string(8, ' ');  // 8 characters, blank-padded
  int first_year = 0;
  int count = 0;              // number of values; -999 at the end of the file
  std::vector<float> values;  // the first min(count, capacity) values
  int data_lines = 0;         // data lines (or a "#" header) met by the call
  // Set when the call met a line of the series that cannot be read (its
  // identifier or its expected year, but fields that are not numbers): the
  // refusal message naming the series, the year and the line. count is 0.
  std::string problem;
};

// Reads one series in mode "mr" (ring widths) or "ir" (indices).
void trrw_read(Console& con, std::istream& file, std::string_view mode, TucsonSeries& series,
               int& read_state, std::array<std::string, 3>& header_lines, int capacity = max_years);

// Writes one series in mode "mw" (ring-width lines in thousandths of a
// millimetre ending with -9999) or "iw" (index lines; a sample depth above
// 999 is written as 999; with no depths, or a first depth of 0 or less, every
// depth is written as 1). line_tag fills columns 75-80 of ten-field
// ring-width lines and columns 83-88 of every index line.
void trrw_write(std::ostream& out, std::string_view mode, std::string_view id, int first_year,
                std::span<const float> values, std::span<const int> depths, std::string_view line_tag);

// Reads one "#" series whose header line was just read (header_line): the
// count from columns 3-10, the first year from columns 13-20 and the layout
// from columns 23-30, then the values with that layout from the following
// lines. A line that does not parse as such a header is passed over for the
// next one. Sets count to -999 at the end of the file before a header was
// found. A count above capacity is returned without reading any value.
// Values that cannot be read (message on the console) are -999.0.
// id_text receives the identifier text (the header line).
void datar(Console& con, std::istream& file, std::string_view header_line, TucsonSeries& series,
           std::string& id_text, int capacity = max_years);

// Header completion of a ring-width load: a header line whose first six
// characters are blank gets "1st itrdb line missing" (2nd, 3rd) in columns
// 1-22 and 59-80.
void complete_headers(std::array<std::string, 3>& header_lines);

// Loads a whole Tucson file, mode "mr" (input format 1) or "ir" (format 2),
// into the set (cleared first). Returns the error flag: 0 read, 1 not read.
// Prints its own success line, or its failure message followed by a wait for
// Return. A load that stores no series is a failure, and so is a series line
// that cannot be read (TucsonSeries::problem) or a series with years outside
// min_year..max_year. Before the success line, one warning line names every
// identifier used by more than one series.
int load_tucson(Console& con, std::istream& file, std::string_view mode, RingSeriesSet& set);

}  // namespace bw
