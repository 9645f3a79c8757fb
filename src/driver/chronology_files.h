#pragma once
// The data set's final chronologies in the driver's files: the column table,
// and the Tucson index blocks that go both to the data set's index file and
// to the run-wide summary files.
#include <array>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "core/run_options.h"
#include "engine/engine.h"

namespace bw {

// Names of the four final chronologies (first-pass, signal-free, and the two
// stabilized ones), in the order of the summary files, and the header of the
// column table. A data set detrended with option 0 (raw data average) has
// its own set of names.
struct ChronologyNames {
  std::array<std::string_view, 4> labels;  // line tags of the index lines
  std::string_view column_header;          // first line of the column table
};
const ChronologyNames& chronology_names(bool raw);

// True when the curve-fit option the user chose (not the one the engine may
// have switched to) is 0, the raw data average.
bool raw_label_set(const RunOptions& options);

// base name + "_crns_col.txt" and base name + "_crns_tuc.txt".
std::string column_table_name(std::string_view data_file);
std::string tucson_index_name(std::string_view data_file);

// The four chronologies of the engine state, each span values long, in the
// order of the names.
std::array<std::span<const float>, 4> final_chronologies(const EngineState& e, int span);

// Column table: header, then per year the year and sample depth (6 columns
// each), a blank and eight values in 8 columns with 3 decimals: first-pass
// and signal-free means, their spreads, their spreads over the square root
// of the sample depth (-999.000 for a year without series), the two
// stabilized chronologies.
void write_column_table(std::ostream& out, const EngineState& e, int first_year, int span, bool raw);

// Puts the label into columns 83-88 of header lines 2 and 3 (each made 100
// characters wide); line 1 is left as it is.
void put_label(std::array<std::string, 3>& header_lines, std::string_view label);

// Writes one chronology block to the index file and to its summary file:
// the three 100-character header lines alternately to both files, then the
// index lines to the index file and then to the summary file.
void write_chronology_block(std::ostream& index_file, std::ostream& summary_file,
                            const std::array<std::string, 3>& header_lines, std::string_view id,
                            int first_year, std::span<const float> values,
                            std::span<const int> depths, std::string_view label);

// True when a value of the chronology cannot be written on an index line as
// it is: values that round to 9.990 or more read back as the end marker or
// overflow the 4-column field, and so do values of -1.000 or less.
bool index_lines_cannot_hold(std::span<const float> values);

}  // namespace bw
