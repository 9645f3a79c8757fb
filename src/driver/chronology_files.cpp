/*
 * Writes a data set's final chronologies into the driver's text files: a column table with one
 * line per year, and Tucson index blocks that go both to the data set's index file and to one of
 * the four run-wide summary files. chronology_names picks labels and the table header from the
 * curve-fit option the user chose, final_chronologies cuts the engine's four chronologies to the
 * data set's span, and put_label stamps each label into the header lines before
 * write_chronology_block copies them out. index_lines_cannot_hold only reports values that the
 * index lines cannot hold; it does not stop them being written.
 */
#include "driver/chronology_files.h"

#include <cmath>

#include "core/file_names.h"
#include "core/format.h"
#include "driver/output_fields.h"
#include "input/tucson.h"

namespace bw {

// Both name sets are function-local statics, built once and returned by reference, so the
// string_views stay valid for the whole run.
const ChronologyNames& chronology_names(bool raw) {
  static const ChronologyNames standard{
      {"stdcrn", "ssfcrn", "stdstb", "ssfstb"},
      "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb"};
  static const ChronologyNames raw_set{
      {"rawcrn", "adjcrn", "rawstb", "adjstb"},
      "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb"};
  return raw ? raw_set : standard;
}

// Reads saved_curve_option rather than curve_option, because curve_option can hold -2 after a
// regional-curve reselection while the user's choice stays 0.
bool raw_label_set(const RunOptions& options) { return options.saved_curve_option == 0; }

std::string column_table_name(std::string_view data_file) {
  return base_name(data_file) + "_crns_col.txt";
}

std::string tucson_index_name(std::string_view data_file) {
  return base_name(data_file) + "_crns_tuc.txt";
}

// Each first(n) needs the vector to hold at least span values; write_data_set_outputs calls
// check_engine_results before it calls this.
std::array<std::span<const float>, 4> final_chronologies(const EngineState& e, int span) {
  const auto n = static_cast<size_t>(span);
  return {std::span<const float>(e.std_chronology.mean).first(n),
          std::span<const float>(e.ssf_chronology.mean).first(n),
          std::span<const float>(e.stabilized[0]).first(n),
          std::span<const float>(e.stabilized[1]).first(n)};
}

void write_column_table(std::ostream& out, const EngineState& e, int first_year, int span, bool raw) {
  out << chronology_names(raw).column_header << '\n';
  // Standard error of a mean: spread over the square root of the sample
  // depth, in single precision; a year without series has none.
  auto standard_error = [](float spread, int depth) -> float {
    // A zero or negative depth would otherwise divide by zero; for example, spread 0.4 with depth
    // 16 gives 0.1.
    if (depth <= 0) return -999.0f;
    return spread / std::sqrt(static_cast<float>(depth));
  };
  std::string line;
  for (int k = 0; k < span; ++k) {
    const auto y = static_cast<size_t>(k);
    const int depth = e.sample_depth[y];
    line = fmt_i(first_year + k, 6) + fmt_i(depth, 6) + " ";
    for (float v : {e.std_chronology.mean[y], e.ssf_chronology.mean[y], e.std_chronology.spread[y],
                    e.ssf_chronology.spread[y], standard_error(e.std_chronology.spread[y], depth),
                    standard_error(e.ssf_chronology.spread[y], depth), e.stabilized[0][y],
                    e.stabilized[1][y]})
      line += table_field(v, 8, 3);
    line += '\n';
    out << line;
  }
}

void put_label(std::array<std::string, 3>& header_lines, std::string_view label) {
  for (int i = 1; i <= 2; ++i) {
    std::string& h = header_lines[static_cast<size_t>(i)];
    h = fmt_a(h, 100);
    // Replaces characters 82 to 87 (0-based), which exist only because the line was just widened
    // to 100 characters.
    h.replace(82, 6, fmt_a(label, 6));
  }
}

void write_chronology_block(std::ostream& index_file, std::ostream& summary_file,
                            const std::array<std::string, 3>& header_lines, std::string_view id,
                            int first_year, std::span<const float> values,
                            std::span<const int> depths, std::string_view label) {
  // Each header line goes to the index file and then to the summary file, so both files get the
  // same three lines.
  for (const std::string& h : header_lines) {
    const std::string line = fmt_a(h, 100) + '\n';
    index_file << line;
    summary_file << line;
  }
  trrw_write(index_file, "iw", id, first_year, values, depths, label);
  trrw_write(summary_file, "iw", id, first_year, values, depths, label);
}

bool index_lines_cannot_hold(std::span<const float> values) {
  for (float v : values) {
    // The index field holds the value times 1000, rounded (as the writer does).
    const float p = v * 1000.0f;
    if (!std::isfinite(p)) return true;
    const double r = std::round(static_cast<double>(p));
    // For example, 9.9896 gives 9989.6, which rounds to 9990 and is rejected; -0.9995 rounds to
    // -1000, which is also rejected.
    if (r >= 9990.0 || r <= -1000.0) return true;
  }
  return false;
}

}  // namespace bw
