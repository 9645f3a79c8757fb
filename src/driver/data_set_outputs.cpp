/*
 * Turns the engine's results for a data set into the driver's outputs. spectra_stage runs after
 * each curve fit's engine loop; write_data_set_outputs runs once, after the last fit. Both first
 * call check_engine_results on the shared DriverState. spectra_stage also rewrites st.engine
 * through restore_first_pass, so the column table and index blocks written later read the restored
 * first-pass chronology.
 */
#include "driver/data_set_outputs.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/file_names.h"
#include "core/format.h"
#include "core/output_file.h"
#include "driver/chronology_files.h"
#include "driver/spectra_file.h"
#include "plots/plots.h"

namespace bw {

void check_engine_results(const EngineState& e, int span) {
  const auto n = static_cast<size_t>(std::max(span, 0));
  const bool complete =
      e.std_chronology.mean.size() >= n && e.std_chronology.spread.size() >= n &&
      e.ssf_chronology.mean.size() >= n && e.ssf_chronology.spread.size() >= n &&
      e.stabilized[0].size() >= n && e.stabilized[1].size() >= n && e.sample_depth.size() >= n &&
      e.first_pass_copy_mean.size() >= n && e.first_pass_copy_spread.size() >= n;
  // A logic_error reaches run_program's std::exception handler, which reports an internal error
  // and ends the run as abnormal.
  if (!complete)
    throw std::logic_error("the engine left chronologies shorter than the data set's " +
                           std::to_string(span) + " years");
}

void restore_first_pass(EngineState& e, int span) {
  const auto n = static_cast<std::ptrdiff_t>(std::max(span, 0));
  // copy_n relies on the lengths that check_engine_results has just confirmed; without the check,
  // a short vector would be read or written past its end.
  std::copy_n(e.first_pass_copy_mean.begin(), n, e.std_chronology.mean.begin());
  std::copy_n(e.first_pass_copy_spread.begin(), n, e.std_chronology.spread.begin());
}

void spectra_stage(Console& con, DriverState& st, const std::string& data_file) {
  EngineState& e = st.engine;
  const int span = st.set.set_span;
  check_engine_results(e, span);
  restore_first_pass(e, span);

  const SpectraTitles& titles = spectra_titles(raw_label_set(st.options));
  // The spectra come only from the two stabilized chronologies, weighed by sample depth; the
  // restored first-pass chronology plays no part in them.
  const SpectraBlock block = compute_spectra(e.stabilized[0], e.stabilized[1], e.sample_depth, span);

  // The file is complete before the plots wait for the user, so nothing of
  // it is lost whatever happens at a plot menu.
  const std::string name = spectra_file_name(data_file);
  std::ofstream file;
  open_output(con, file, name);
  write_spectra_lines(file, block, titles);
  close_output(con, file, name);

  // In this case the file has already been written with its header only, and the function returns
  // before any plot is drawn.
  if (!block.computed) {
    con.line("No spectra: " + std::to_string(block.years) +
             " years have a sample depth of 5 or more, at least " +
             std::to_string(spectra_min_years) + " are needed; " + name + " holds its header only.");
    return;
  }
  const int rows = static_cast<int>(block.frequency.size());
  // The first plot passes every frequency row; the second passes the same arrays limited to
  // low_frequency_count rows.
  plt6(*st.plots, block.frequency, block.power_a, block.power_b, rows, titles.power_a, titles.power_b);
  plt6(*st.plots, block.frequency, block.power_a, block.power_b, block.low_frequency_count,
       titles.low_a, titles.low_b);
}

void write_data_set_outputs(Console& con, DriverState& st, const std::string& data_file) {
  const EngineState& e = st.engine;
  const int span = st.set.set_span;
  const int first_year = st.set.set_first_year;
  check_engine_results(e, span);
  const bool raw = raw_label_set(st.options);

  const std::string column_name = column_table_name(data_file);
  std::ofstream column;
  open_output(con, column, column_name);
  write_column_table(column, e, first_year, span, raw);
  close_output(con, column, column_name);

  // The identifier of the index lines: the first 6 characters of the data
  // file's own name (not of a folder in front of it).
  const std::string id = fmt_a(last_component(data_file), 8);
  const auto chronologies = final_chronologies(e, span);
  // Clamping span to zero here keeps first() from receiving a size converted from a negative int.
  const auto depths = std::span<const int>(e.sample_depth).first(static_cast<size_t>(std::max(span, 0)));
  const ChronologyNames& names = chronology_names(raw);

  const std::string index_name = tucson_index_name(data_file);
  std::ofstream index;
  open_output(con, index, index_name);
  // Position k ties together three things: the chronology, its label and summary_files[k]. Their
  // orders must match.
  for (size_t k = 0; k < chronologies.size(); ++k) {
    const std::string_view label = names.labels[k];
    // This only warns; the block is still written, and the full values are kept in the column
    // table.
    if (index_lines_cannot_hold(chronologies[k]))
      con.line("Warning: chronology " + std::string(label) +
               " has values of 9.990 or more (or -1.000 or less) that Tucson index lines cannot hold; " +
               column_name + " has them in full.");
    // The label is put into st.set.header_lines in place, so each block overwrites the columns
    // that the previous block's label filled.
    put_label(st.set.header_lines, label);
    write_chronology_block(index, st.summary_files[k], st.set.header_lines, id, first_year,
                           chronologies[k], depths, label);
    // Each finished block reaches its summary file at once.
    check_output(con, st.summary_files[k], summary_file_names[k]);
  }
  close_output(con, index, index_name);
}

}  // namespace bw
