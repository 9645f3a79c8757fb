#include "driver/batch.h"

#include <filesystem>
#include <string_view>

#include "core/dialogue_lines.h"
#include "core/file_lines.h"
#include "core/file_names.h"
#include "core/format.h"
#include "core/output_file.h"
#include "core/limits.h"
#include "driver/data_set_outputs.h"
#include "driver/spectra_file.h"
#include "engine/engine_files.h"
#include "driver/engine_loop.h"
#include "driver/options_dialogue.h"
#include "engine/year_coverage.h"
#include "input/load_menu.h"
#include "select/series_selection.h"

namespace bw {

const std::array<const char*, 4> summary_file_names = {"STD_Crns.txt", "SSF_Crns.txt",
                                                       "STDSTB_Crns.txt", "SSFSTB_Crns.txt"};

namespace {

constexpr int name_width = 50;      // list-file and data-file name fields
constexpr size_t name_max = 255;    // longest name used for opening
const std::string stars50(50, '*');

std::string line_with_columns(std::string_view text, int col, std::string_view rest) {
  std::string s = " ";
  s += text;
  put_at(s, col, rest);
  return s;
}

// A file name as a 50-character field; a longer name (a realistic path) is
// kept whole up to name_max characters, so that it opens the file it names.
std::string name_field(std::string_view text) {
  text = rtrim(text);
  if (text.size() <= static_cast<size_t>(name_width)) return fmt_a(text, name_width);
  return std::string(text.substr(0, name_max));
}

// Asks for the list file until one opens. A name given on the command line
// answers the first question as if typed. A folder is not a list file.
void open_list_file(Console& con, std::ifstream& list, const std::optional<std::string>& given) {
  bool use_given = given.has_value();
  for (;;) {
    con.blank();
    con.prompt("Signal Free list file name", 45);
    std::string typed;
    if (use_given) {
      typed = *given;
      con.raw_line(typed);
      use_given = false;
    } else {
      typed = con.read_line();
    }
    std::string name = name_field(typed);
    const std::string path(rtrim(name));
    std::error_code ec;
    list.close();
    list.clear();
    if (!path.empty() && !std::filesystem::is_directory(path, ec)) list.open(path);
    if (list.is_open()) {
      con.blank();
      con.line("Signal Free list file opened: " + name);
      return;
    }
    con.blank();
    con.line("Signal Free list file not found: " + name);
  }
}

// Next data file name from the list file, skipping empty and all-blank
// lines; false at the end of the file. Names are used whole up to name_max
// characters (shorter ones as a 50-character field).
bool next_data_file(Console& con, std::istream& list, std::string& name) {
  std::string text;
  while (read_file_line(list, text)) {
    for (char& c : text)
      if (c == '\t') c = ' ';
    if (trim(text).empty()) continue;
    name = name_field(text);
    if (rtrim(text).size() > name_max)
      con.line("Warning: list file line longer than " + std::to_string(name_max) +
               " characters; the name used is: " + std::string(rtrim(name)));
    return true;
  }
  return false;
}

// Removes the engine and spectra files a curve fit of the data set wrote.
void remove_fit_files(const std::string& data_file) {
  std::vector<std::string> names = all_engine_file_names(data_file);
  names.push_back(spectra_file_name(data_file));
  std::error_code ignored;
  for (const std::string& name : names) std::filesystem::remove(name, ignored);
}

void process_data_set(Console& con, DriverState& st, const std::string& data_file) {
  // Run log, named after the data file (a name too long for the file
  // system is reported and ends the run).
  open_output(con, st.run_log, run_log_name(data_file));
  std::ostream& log = st.run_log;
  log << '\n';
  log_line(log, "THE OFFICIAL SIGNAL FREE PROGRAM OUTPUT FILE");

  st.options.retry_count = 0;
  st.options.added_constant = 0.0f;
  ++st.data_set_counter;
  std::string header = "Data set number " + fmt_i(st.data_set_counter, 3) + " being processed: " + data_file;
  for (bool to_log : {false, true}) {
    auto emit = [&](std::string_view t) {
      if (to_log) {
        if (t.empty()) log << '\n'; else log_line(log, t);
      } else {
        if (t.empty()) con.blank(); else con.line(t);
      }
    };
    emit("");
    emit(stars50);
    emit("");
    emit(header);
    emit("");
    emit(stars50);
  }

  std::ifstream data(std::string(rtrim(data_file)));
  std::error_code folder_check;  // a folder opens as a stream but holds no data
  if (!data.is_open() || std::filesystem::is_directory(std::string(rtrim(data_file)), folder_check)) {
    con.blank();
    con.line("WTF! Error opening data file: " + data_file);
    st.run_log.close();
    for (auto& f : st.summary_files) f.close();
    con.wait_return();
    end_program(EndKind::fatal, "data file cannot be opened");
  }

  clear_set(st.set);
  int error_flag = loaddat(con, data, st.set);
  if (error_flag != 0) end_program(EndKind::abnormal, "data set not loaded");

  log << '\n';
  log_line(log, "DATA TITLE: " + fmt_a(st.set.title(), 100));

  long long gaps = gap_test(con, st.set);
  if (gaps > 0) end_program(EndKind::abnormal, "gaps in the data set");
  data.close();

  size_report(con, log, st.set);

  // Index mode, series selection (then the backup of the selected values),
  // and the curve-fit and other processing options.
  index_mode_dialogue(con, log, st.options, st.data_set_counter);
  const SegmentStats original = series_selection(con, log, st.set, data_file, st.selection);
  check_year_coverage(con, log, st.set);
  st.backup = st.set.values;
  st.engine = EngineState{};
  st.plots->start_data_set(base_name(data_file));
  const CurveFitData fit_data{st.data_set_counter, original.five[2], data_file, st.set, st.pith,
                              &st.selection};
  bool ask_curve = false;
  for (;;) {
    processing_options(con, log, st.options, fit_data, ask_curve);
    engine_loop(con, st, data_file, fit_data, run_signal_free);
    spectra_stage(con, st, data_file);
    if (!different_curve_fit(con, log, st.options, st.data_set_counter)) break;
    // The next fit writes its own files; those of this fit that it would not
    // write again (another index kind, the regional-curve history, ...)
    // must not stay beside them as if they belonged to it.
    remove_fit_files(data_file);
    ask_curve = true;
  }
  write_data_set_outputs(con, st, data_file);

  close_output(con, st.run_log, run_log_name(data_file));
  reuse_question(con, st.options);
}

void run_batch(Console& con, DriverState& st, const std::optional<std::string>& list_file) {
  print_banner(con);
  print_gap_warning(con);
  st.plots = make_plot_layer(con, plot_mode_from_environment());
  for (size_t k = 0; k < summary_file_names.size(); ++k)
    open_output(con, st.summary_files[k], summary_file_names[k]);
  std::ifstream list;
  open_list_file(con, list, list_file);
  std::string data_file;
  while (next_data_file(con, list, data_file)) process_data_set(con, st, data_file);
  end_program(EndKind::normal, "end of the list file");
}

}  // namespace

void print_banner(Console& con) {
  const std::string v = program_version;
  const std::string lines[] = {
      "***********************************",
      "***                             ***",
      "***       Brackwell_Batch       ***",
      "***                             ***",
      "***        Creation Date:       ***",
      "***          02/15/2019         ***",
      "***                             ***",
      "***     List File Version to    ***",
      "***     Speed the Processing    ***",
      "***     of Multiple Data Sets   ***",
      "***                             ***",
      "***     Max Series:  " + fmt_i(max_series, 4) + "       ***",
      "***     Max Years :  " + fmt_i(max_years, 4) + "       ***",
      "***                             ***",
      "****  Version " + v + "  ****",
      "***********************************",
  };
  con.blank();
  for (const auto& l : lines) con.at(17, l);
}

void print_gap_warning(Console& con) {
  con.blank();
  for (const char* l : {
           "*******************************************************************",
           "*** WARNING: THERE IS NO GAP FILLING CAPACITY IN THIS PROGRAM.  ***",
           "*** SO IF YOU HAVE GAPS INDICATED BY NEGATIVE VALUES (NO -9999) ***",
           "*** RUN THE DATA THROUGH KELMOR FIRST AND USE THE SAVE SERIES   ***",
           "*** OPTION 18 AND THE TUCSON RWL FORMAT SAVE OPTION TO PROVIDE  ***",
           "*** THE GAP-FILLED DATA FOR USING IN THIS PROGRAM. CLEVER, HUH? ***",
           "*******************************************************************"})
    con.line(l);
}

long long gap_test(Console& con, const RingSeriesSet& set) {
  con.blank();
  con.line("Regardless of the warning, test for missing data flags:");
  long long total = 0;
  for (int i = 0; i < set.series_count; ++i) {
    int count = 0;
    for (float v : set.run(i))
      if (v < 0.0f) ++count;
    if (count > 0)
      con.line("Series " + id8(set.series_ids[static_cast<size_t>(i)]) + " has" + fmt_i(count, 4) +
               " missing (negative) values");
    total += count;
  }
  con.blank();
  if (total > 0) {
    con.line("Missing (negative) values encountered: " + fmt_i(total, 9));
    con.line("Run the data set through KELMOR to fill the gaps and save the data.");
  } else {
    con.line("No missing data flags (negative numbers) encountered. Proceed!");
  }
  return total;
}

void size_report(Console& con, std::ostream& log, const RingSeriesSet& set) {
  std::string numbers = fmt_i(set.series_count, 6) + fmt_i(set.set_first_year, 6) +
                        fmt_i(set.set_last_year, 6) + fmt_i(set.set_span, 6);
  std::string head;
  put_at(head, 30, "    NS   IFY   ILY   NYR");
  con.blank();
  con.raw_line(head);
  con.raw_line(line_with_columns("Total series read in:", 30, numbers));
  log << '\n';
  log << head << '\n';
  log << line_with_columns("TOTAL SERIES READ IN:", 30, numbers) << "  SERIES, FIRST YEAR, LAST YEAR, TOTAL YEARS\n";
}

void finish_run(Console& con, DriverState& st, EndKind kind) {
  if (st.run_log.is_open()) st.run_log.close();
  bool message = kind == EndKind::normal || kind == EndKind::abnormal || kind == EndKind::end_of_input;
  if (message) {
    con.blank();
    if (kind == EndKind::end_of_input) con.line("End of input: no answer could be read.");
    con.line(std::string(kind == EndKind::normal ? "Normal" : "Abnormal") +
             " termination of program Brackwell_Version " + program_version);
    con.blank();
    con.raw(" Hit RETURN to Quit");
    con.flush();
  }
  for (auto& f : st.summary_files)
    if (f.is_open()) f.close();
  if (kind == EndKind::end_of_input) con.blank();
  else if (message) con.wait_return();
  con.flush();
}

int run_program(Console& con, const std::optional<std::string>& list_file) {
  DriverState st;
  EndKind kind = EndKind::normal;
  // A fatal error inside the plotting library ends the process past every
  // destructor: close what is open and say how the run ended first.
  set_plot_abort_handler([&con, &st] {
    if (st.run_log.is_open()) st.run_log.close();
    for (auto& f : st.summary_files)
      if (f.is_open()) f.close();
    con.blank();
    con.line(std::string("Abnormal termination of program Brackwell_Version ") + program_version);
    con.flush();
  });
  try {
    run_batch(con, st, list_file);
  } catch (const ProgramEnding& e) {
    kind = e.kind;
  } catch (const std::exception& e) {
    // Nothing else should escape a routine; if it does, stop in order.
    con.blank();
    con.line(std::string("Internal error: ") + e.what());
    kind = EndKind::abnormal;
  }
  finish_run(con, st, kind);
  set_plot_abort_handler({});
  return exit_status(kind);
}

}  // namespace bw
