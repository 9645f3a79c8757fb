/*
 * Names and writes the engine's Tucson-format series files. engine_file_names derives the six
 * names from the data file and the residual and power options. create_series_file opens one file
 * and writes its title, write_series appends one series, and close_series_file checks and closes
 * it. write_signal_free_files runs that sequence for the three signal-free files.
 */
#include "engine/engine_files.h"

#include <vector>

#include "core/file_names.h"
#include "core/format.h"
#include "core/output_file.h"
#include "engine/engine.h"
#include "input/tucson.h"

namespace bw {

std::string engine_file_name(std::string_view data_file, std::string_view suffix) {
  std::string name = base_name(data_file) + std::string(suffix);
  // The cut comes after the suffix is joined, so an overlong base name shortens the suffix too.
  if (static_cast<int>(name.size()) > engine_name_width) name.resize(engine_name_width);
  return name;
}

EngineFileNames engine_file_names(std::string_view data_file, int residuals, int power_transform) {
  // PTR needs both residuals and a power transformation; residuals alone still give RAW.
  const std::string kind = residuals == 1 && power_transform == 1 ? "PTR" : "RAW";
  const std::string indices = residuals == 1 ? "Resids" : "Ratios";
  EngineFileNames n;
  n.std_data = engine_file_name(data_file, "_STD_" + kind + "_Data.txt");
  n.std_curves = engine_file_name(data_file, "_STD_" + kind + "_Curves.txt");
  n.std_indices = engine_file_name(data_file, "_STD_" + kind + "_" + indices + ".txt");
  n.ssf_data = engine_file_name(data_file, "_SSF_" + kind + "_Data.txt");
  n.ssf_curves = engine_file_name(data_file, "_SSF_" + kind + "_Curves.txt");
  n.ssf_indices = engine_file_name(data_file, "_SSF_" + kind + "_" + indices + ".txt");
  return n;
}

void create_series_file(Console& con, SeriesFile& file, const std::string& name,
                        std::string_view title) {
  file.name = name;
  open_output(con, file.out, name);
  file.open = true;
  file.out << fmt_a(title, 100) << '\n';
}

void write_series(SeriesFile& file, std::string_view id, int first_year, std::span<const float> values,
                  std::string_view tag) {
  trrw_write(file.out, "mw", id, first_year, values, {}, tag);
}

void close_series_file(Console& con, SeriesFile& file) {
  // open is cleared before closing, so a second call, or a call on a file never created, does
  // nothing.
  if (!file.open) return;
  file.open = false;
  close_output(con, file.out, file.name);
}

void write_signal_free_files(EngineCall& call) {
  const EngineState& st = call.state;
  const RingSeriesSet& set = call.input.set;
  const EngineFileNames names =
      engine_file_names(call.input.data_file, call.options.residuals, call.options.power_transform);
  SeriesFile data, curves, indices;
  create_series_file(call.con, data, names.ssf_data, set.title());
  create_series_file(call.con, curves, names.ssf_curves, set.title());
  create_series_file(call.con, indices, names.ssf_indices, set.title());
  std::vector<float> index;
  for (int i = 0; i < st.series_count; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    // n is the series length and d its row offset in the year-aligned matrices; for example, a set
    // starting in 1900 and a series from 1905 to 1950 give n = 46 and d = 5.
    const int n = st.last_year[ui] - st.first_year[ui] + 1;
    const int d = st.first_year[ui] - st.set_first_year;
    const std::string& id = set.series_ids[ui];
    // Data and curves are position-aligned and take their first n rows; the final indices are
    // year-aligned and take rows d to d + n - 1 (5 to 50 in the example).
    write_series(data, id, st.first_year[ui], st.ssf_data_matrix.column(i).first(static_cast<std::size_t>(n)),
                 tag_ssf_data);
    write_series(curves, id, st.first_year[ui],
                 st.ssf_curve_matrix.column(i).first(static_cast<std::size_t>(n)), tag_ssf_curves);
    write_series(indices, id, st.first_year[ui],
                 st.final_index_matrix.column(i).subspan(static_cast<std::size_t>(d), static_cast<std::size_t>(n)),
                 tag_ssf_indices);
  }
  close_series_file(call.con, data);
  close_series_file(call.con, curves);
  close_series_file(call.con, indices);
}

}  // namespace bw
