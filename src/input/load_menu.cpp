/*
 * Drives the load of a data file. loaddat loops on the format menu until it has an option from 1
 * to 4, sending 0 to the help and refusing 5-9 with a wait. Options 1 and 2 go to load_tucson with
 * mode "mr" or "ir". Options 3 and 4 first skip the header lines the user names and then call
 * rd1col or rdmcol, turning their ColumnRead result into the 0 or 1 error flag.
 */
#include "input/load_menu.h"

#include <string>

#include "core/endings.h"
#include "input/column_readers.h"
#include "core/file_lines.h"
#include "input/input_help.h"
#include "input/series_store.h"
#include "input/tucson.h"

namespace bw {

namespace {

// The wait line of the menu's warnings and of a failed column read: the text
// itself starts with its 13 blanks (it is not indented once more).
constexpr const char* hit_return = "             Hit RETURN to Continue";

void show_menu(Console& con) {
  con.blank();
  con.at(19, "__ Input Data Format Menu __");
  con.at(19, "_____________________________");
  con.blank();
  con.at(19, "Raw ring-widths (Decade) <[1]>");
  con.at(19, "Chronologies (Index)      [2]");
  con.at(19, "Single Column             [3]");
  con.at(19, "Multiple Columns          [4]");
  con.at(19, "Enter zer0 for HELP       [0]");
  con.at(19, "");
  con.at(19, "Hit <RET> for optn 1 DERO RWL");
  con.at(19, "_____________________________");
  con.blank();
  con.prompt("Enter a value [0-4], <RET> for [1], or [Q]uit", 50);
}

// Number of header lines to skip before a column-format file; asked again
// until the answer is an integer.
int ask_header_lines(Console& con) {
  for (;;) {
    con.blank();
    con.line("Enter number of file header lines to skip");
    con.line("before reading data or columns. If none then");
    con.prompt("enter a zer[0] for none", 50);
    if (auto n = con.read_int_free()) return *n;
  }
}

}  // namespace

int loaddat(Console& con, std::istream& data, RingSeriesSet& set) {
  int option = 1;
  for (;;) {
    show_menu(con);
    // A blank answer selects option 1, and any other non-digit answer redraws the menu without a
    // message.
    char c = con.read_char();
    if (c == 'Q' || c == 'q') end_program(EndKind::slash, "quit at the input format menu");
    if (c == ' ') {
      option = 1;
    } else if (c >= '0' && c <= '9') {
      option = c - '0';
    } else {
      continue;
    }
    if (option == 0) {
      dathlp(con, data);
      continue;
    }
    if (option >= 5) {
      con.blank();
      con.line("WARNING: You must enter a value between 0 and 7");
      con.raw_line(hit_return);
      con.wait_return();
      continue;
    }
    break;
  }

  // The Tucson reader's result is returned as it stands, without the no-series check below.
  if (option == 1 || option == 2) return load_tucson(con, data, option == 1 ? "mr" : "ir", set);

  int skip = ask_header_lines(con);
  std::string line;
  // A zero or negative count skips nothing, and a file that ends early simply stops the skipping.
  for (int k = 0; k < skip && read_file_line(data, line); ++k) {
  }
  ColumnRead result = option == 3 ? rd1col(con, data, set) : rdmcol(con, data, set);
  // The refusal was already shown and acknowledged, so only the flag is returned.
  if (result == ColumnRead::refused) return 1;
  // A read that stored nothing, for instance every series skipped for lacking values, still
  // returns 1.
  if (result == ColumnRead::read && set.series_count == 0) {
    con.blank();
    con.line("WARNING: No series found in the input file; nothing was loaded.");
    con.line("Hit Return to Continue");
    con.wait_return();
    return 1;
  }
  if (result == ColumnRead::read) {
    // Repeated identifiers are checked only on success.
    warn_repeated_ids(con, set);
    con.blank();
    con.line("Input data read successfully");
    return 0;
  }
  // Only a failed read reaches this point, after the reader has shown its own error.
  con.blank();
  con.line("Input data not read in successfully");
  con.raw_line(hit_return);
  con.wait_return();
  return 1;
}

}  // namespace bw
