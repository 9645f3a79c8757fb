/*
 * Runs the selection dialogue. It reports the loaded set's length statistics, then shows the menu
 * until it gets a valid answer and asks for that answer's parameters. The set and the map are then
 * reduced through the censor or truncate routines, and the choice is logged. After that it writes
 * the censored file and reports the reduced set's statistics. Answer 1 or a blank returns at once
 * with no file, and '/' ends the program. A censor that keeps no series shows a warning and the
 * menu again. A truncation that leaves short series ends the program inside truncation_bailout.
 */
#include "select/series_selection.h"

#include <optional>
#include <string>

#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"
#include "select/censor.h"
#include "select/censored_file.h"
#include "select/truncate.h"

namespace bw {

namespace {

// Each log entry is preceded by a blank line and indented by one space.
void log_line(std::ostream& log, std::string_view text) { log << '\n' << ' ' << text << '\n'; }

void show_menu(Console& con) {
  auto item = [&](std::string_view text, int col, std::string_view mark) {
    std::string s = " ";
    s += text;
    put_at(s, col, mark);
    con.raw_line(s);
  };
  con.blank();
  con.line("Series processing options (/ to exit):");
  item("All series processed as read in", 45, "<1>");
  item("Keep series with MINIMUM SEGMENT length", 46, "2");
  item("Keep series BEFORE a MAXIMUM start year", 46, "3");
  item("Keep series AFTER a MINIMUM start year", 46, "4");
  item("Truncate BEFORE a MINIMUM start year", 46, "5");
  item("Truncate AFTER a MAXIMUM end year", 46, "6");
  std::string last = " Keep series over a COMMON PERIOD only";
  put_at(last, 46, "7");
  // The last item is passed as the prompt, so the answer is typed on its line; its leading blank
  // is dropped first.
  con.prompt(std::string_view(last).substr(1), 50);
}

// A free-format integer, asked after a blank line until it can be read.
int ask_number(Console& con, std::string_view question) {
  for (;;) {
    con.blank();
    con.prompt(question, 50);
    // There is no limit on attempts; unreadable input just asks again.
    if (std::optional<int> v = con.read_int_free()) return *v;
  }
}

bool year_in_limits(int year) { return year >= min_year && year <= max_year; }

void year_out_of_limits(Console& con) {
  con.line("Please enter a year from " + std::to_string(min_year) + " to " + std::to_string(max_year) + ".");
}

// A year, asked like a number and asked again while it lies outside the
// years the program accepts (so that no arithmetic on it can overflow).
int ask_year(Console& con, std::string_view question) {
  for (;;) {
    const int year = ask_number(con, question);
    if (year_in_limits(year)) return year;
    year_out_of_limits(con);
  }
}

// The warning for a selection that keeps no series; the menu follows again.
void nothing_kept(Console& con, const std::string& first_line) {
  con.blank();
  con.line(first_line);
  con.line("    Try again or quit the program.");
  con.blank();
  con.raw(" Hit Return to continue");
  con.flush();
  con.wait_return();
}

}  // namespace

SegmentStats series_selection(Console& con, std::ostream& log, RingSeriesSet& set,
                              std::string_view data_file) {
  SelectionMap map;
  // This overload passes a local map that is thrown away.
  return series_selection(con, log, set, data_file, map);
}

SegmentStats series_selection(Console& con, std::ostream& log, RingSeriesSet& set,
                              std::string_view data_file, SelectionMap& map) {
  // Any content of the caller's map is replaced, so the map always describes this run's selection.
  map = whole_file_selection(set);
  // The statistics of the set as loaded are returned for every answer, even after censoring.
  const SegmentStats original = segment_stats(set);
  report_segment_stats(con, log, original, false);

  char answer = '1';
  int param1 = 0, param2 = 0;
  for (;;) {
    show_menu(con);
    answer = con.read_char();
    // A blank answer takes the default marked <1> in the menu.
    if (answer == ' ') answer = '1';
    if (answer == '/') end_program(EndKind::slash, "slash answer");
    // Any other character shows the menu again without a message.
    if (answer < '1' || answer > '7') continue;
    if (answer == '1') return original;

    // Only answer 7 sets param2, and savcen puts it in the file name, so it must not keep a value
    // from an earlier try.
    param2 = 0;
    if (answer == '2') {
      // The length is read with ask_number, not ask_year, so it has no year bounds.
      param1 = ask_number(con, "Enter the MINIMUM segment length");
      if (cenbyseg(con, param1, set, &map) == 0) {
        nothing_kept(con, "*** Warning: No series were kept by this selection.");
        continue;
      }
      log_line(log, "DATA ARE CENSORED BY MINIMUM SEGMENT LENGTH: " + number_text(param1, 5));
    } else if (answer == '3') {
      param1 = ask_year(con, "Enter the MAXIMUM starting year");
      if (cenbyify(con, param1, set, &map) == 0) {
        nothing_kept(con, "*** Warning: No series were found that start ON or BEFORE " + number_text(param1, 5));
        continue;
      }
      log_line(log, "DATA ARE CENSORED BY MAXIMUM START YEAR: " + number_text(param1, 5));
    } else if (answer == '4') {
      param1 = ask_year(con, "Enter the MINIMUM start year");
      if (cenayify(con, param1, set, &map) == 0) {
        nothing_kept(con, "*** Warning: No series were found that start ON or AFTER " + number_text(param1, 5));
        continue;
      }
      log_line(log, "DATA ARE CENSORED BY MINIMUM START YEAR: " + number_text(param1, 5));
    } else if (answer == '5') {
      param1 = ask_year(con, "Truncate series BEFORE a MINIMUM start year");
      // Only truncation before a year cuts leading rings, so only this call records them in the
      // map.
      auto short_series = truncate_before(set, param1, &map);
      // truncation_bailout never returns, so the log line below is written only when every series
      // kept enough values.
      if (!short_series.empty()) truncation_bailout(con, short_series, true, param1);
      log_line(log, "DATA ARE TRUNCATED BEFORE MINIMUM START YEAR: " + number_text(param1, 5));
    } else if (answer == '6') {
      param1 = ask_year(con, "Truncate series AFTER a MAXIMUM end year");
      auto short_series = truncate_after(set, param1);
      if (!short_series.empty()) truncation_bailout(con, short_series, false, param1);
      log_line(log, "DATA ARE TRUNCATED AFTER MAXIMUM END YEAR: " + number_text(param1, 5));
    } else {
      // Both years are asked again when either cannot be read or the period
      // ends before it starts.
      for (;;) {
        con.blank();
        con.prompt("Enter the common start year", 50);
        std::optional<int> s = con.read_int_free();
        if (!s) continue;
        con.prompt("Enter the common end year", 50);
        std::optional<int> e = con.read_int_free();
        // A period ending before it starts, for example 1900 to 1800, is asked again from the
        // start year.
        if (!e || *e < *s) continue;
        if (!year_in_limits(*s) || !year_in_limits(*e)) {
          year_out_of_limits(con);
          continue;
        }
        param1 = *s;
        param2 = *e;
        break;
      }
      if (cenbycom(con, param1, param2, set, &map) == 0) {
        nothing_kept(con, "*** Warning: No series were kept by this selection.");
        continue;
      }
      log_line(log, "DATA ARE CENSORED BY COMMON START AND END YEARS: " + number_text(param1, 5) + number_text(param2, 6));
    }
    // Reached only after a selection succeeded; every failure path continues the loop and shows
    // the menu again.
    break;
  }

  // The answer and parameters name the file. For example, answer 7 with 1800 and 1900 gives
  // "<base>_comm=1800-1900.txt".
  savcen(con, answer, param1, param2, set, data_file);
  // The reduced set's statistics are shown and logged but not returned.
  report_segment_stats(con, log, segment_stats(set), true);
  return original;
}

}  // namespace bw
