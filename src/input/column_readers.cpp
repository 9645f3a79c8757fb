/*
 * Reads the two column-format layouts into a RingSeriesSet. rd1col walks a stream of identifier,
 * first-year and value lines; rdmcol asks for a column count and a sentinel, then collects one run
 * per table column. Both clear the set first and cap each stored run at max_years values while
 * still counting every value. They hand the id, first year, full count and run to store_or_refuse,
 * which shows the problem and stops the read when store_problem reports one. recompute_set_span
 * runs only after every series has been stored, so a refusal returns before it.
 */
#include "input/column_readers.h"

#include <string>
#include <vector>

#include "core/edit_layout.h"
#include "core/format.h"
#include "core/limits.h"
#include "core/file_lines.h"
#include "input/series_store.h"

namespace bw {

namespace {

// An empty line, or one holding only blanks and tabs, is blank; any other character, a carriage
// return included, makes the line non-blank.
bool blank_line(const std::string& line) {
  return line.find_first_not_of(" \t") == std::string::npos;
}

// Stores one column-read series, or refuses it. False when refused.
bool store_or_refuse(Console& con, RingSeriesSet& set, std::string_view id, int first_year,
                     long long count, const std::vector<float>& run) {
  // The full count is passed, so store_problem sees how many values the file held even when run
  // was capped at max_years.
  std::string problem = store_problem(set, id, first_year, count);
  if (!problem.empty()) {
    refuse_load(con, problem);
    return false;
  }
  store_series(set, id, first_year, run);
  return true;
}

// Splits a line into cells separated by blanks, tabs or commas.
void split_cells(const std::string& line, std::vector<std::string>& cells) {
  // Cells are appended without clearing, which lets read_row build one row from several lines. A
  // run of separators counts as one, so "1,,2" gives two cells and no empty cell.
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
    if (i == n) break;
    size_t b = i;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
    cells.emplace_back(line, b, i - b);
  }
}

// Reads one row of n cells, going on to further lines while the row is
// short; the cells of the last line beyond n are ignored. Cells are kept
// whole: cutting a value cell to 8 characters would silently change numbers
// such as 1234567891 or 0.123456789. False at the end of the file before the
// row is complete.
bool read_row(std::istream& file, size_t n, std::vector<std::string>& row) {
  row.clear();
  std::string line;
  // With n = 4 and the lines "1941 a" and "b c d", the first line gives 2 cells, the second raises
  // the count to 5, and resize keeps the first 4.
  while (row.size() < n) {
    if (!read_file_line(file, line)) return false;
    split_cells(line, row);
  }
  row.resize(n);
  return true;
}

}  // namespace

// With sentinel "*", the cells "*" and "*******" match, but "" and "**9" do not. Any other
// sentinel must equal the trimmed cell exactly, and a blank sentinel matches nothing.
bool is_sentinel(std::string_view cell, std::string_view sentinel) {
  std::string_view s = trim(sentinel);
  std::string_view c = trim(cell);
  if (s == "*") return !c.empty() && c.find_first_not_of('*') == std::string_view::npos;
  return !s.empty() && c == s;
}

ColumnRead rd1col(Console& con, std::istream& file, RingSeriesSet& set) {
  clear_set(set);
  std::string line, held;
  bool pending = false;
  // next returns a line held back by the value loop before reading more, so the identifier line
  // that ended one series starts the next.
  auto next = [&](std::string& out) {
    if (pending) {
      pending = false;
      out = held;
      return true;
    }
    return read_file_line(file, out);
  };
  std::vector<float> run;
  run.reserve(static_cast<size_t>(max_years));
  for (;;) {
    bool eof = false;
    do {
      if (!next(line)) eof = true;
    } while (!eof && blank_line(line));
    if (eof) break;
    std::string id = first_item(line).substr(0, 8);
    // The series' 1-based position in the file, used only in the error message.
    int number = set.series_count + 1;
    std::optional<int> year;
    do {
      if (!next(line)) break;
    } while (blank_line(line));
    // A year line that freeform_int cannot read leaves year empty, and the whole read fails.
    if (!blank_line(line)) year = freeform_int(line);
    if (!year) {
      con.line("Rd1col: Error reading series IYR value");
      // The identifier is printed in its 8-character field.
      con.raw_line(std::string(8, ' ') + "Series: " + fmt_a(id, 8) + " Number: " + fmt_i(number, 5));
      con.raw(" Hit return to continue ");
      con.wait_return();
      return ColumnRead::failed;
    }
    run.clear();
    long long count = 0;
    while (next(line)) {
      if (blank_line(line)) continue;
      std::string item = first_item(line);
      // The first line whose first item does not read as a real number ends the series. That line
      // is held so next returns it as the following identifier.
      auto v = item.empty() ? std::nullopt : read_real_field_f(item, 0);
      if (!v) {
        held = line;
        pending = true;
        break;
      }
      // Values past max_years are counted but not kept; store_problem decides what the excess
      // count means.
      if (count < max_years) run.push_back(*v);
      ++count;
    }
    // An identifier and year with no values are skipped with a note and not stored, so
    // series_count does not grow for them.
    if (count == 0) {
      con.line("Note: series " + id + " (first year " + std::to_string(*year) +
               ") has no values; it is skipped.");
      continue;
    }
    // A refusal ends the whole read; the series stored before it stay in the set.
    if (!store_or_refuse(con, set, id, *year, count, run)) return ColumnRead::refused;
  }
  recompute_set_span(set);
  return ColumnRead::read;
}

ColumnRead rdmcol(Console& con, std::istream& file, RingSeriesSet& set) {
  clear_set(set);
  con.blank();
  con.line("Enter the total number of columns in your file");
  std::optional<int> columns;
  for (;;) {
    con.raw(" [Program assumes Col_1 contains the X values] : ");
    std::string answer = con.read_line();
    // Only the first 4 characters of the answer are read, and the prompt repeats until they hold
    // an integer.
    columns = read_int_field(std::string_view(answer).substr(0, std::min<size_t>(4, answer.size())));
    if (columns) break;
  }
  con.blank();
  con.line("Enter the sentinal value or character used to ");
  con.raw(" pad the records [can not be spaces, if ******* enter *] : ");
  std::string sentinel = con.read_text(8);
  const int n = *columns;
  // With fewer than 2 columns there is no value column, so the empty set comes back as read;
  // loaddat then warns that no series was found.
  if (n < 2) return ColumnRead::read;

  const size_t cols = static_cast<size_t>(n);
  std::vector<std::string> row;
  if (!read_row(file, cols, row)) {
    con.blank();
    con.line("Error reading the column names: the file ends within the first row");
    return ColumnRead::failed;
  }
  // Column 0 of the header row is dropped, so names[k] belongs to table column k + 1.
  std::vector<std::string> names(row.begin() + 1, row.end());
  for (auto& name : names) name = name.substr(0, 8);

  std::vector<std::vector<float>> runs(cols - 1);
  std::vector<long long> counts(cols - 1, 0);
  std::vector<int> first(cols - 1, 0);
  // A last row that the file ends before completing is dropped, because read_row returns false for
  // it.
  while (read_row(file, cols, row)) {
    for (size_t c = 1; c < cols; ++c) {
      const std::string& cell = row[c];
      if (is_sentinel(cell, sentinel)) continue;
      size_t k = c - 1;
      // Only the row holding a column's first non-sentinel cell gives a year; later sentinel cells
      // are skipped, not stored as gaps. In Example 1 of the help, SER03 starts in 1941 and SER01
      // in 1943.
      if (counts[k] == 0) {
        auto year = freeform_int(row[0]);
        if (!year) {
          con.blank();
          con.line("Error reading time steps");
          return ColumnRead::failed;
        }
        first[k] = *year;
      }
      auto v = read_real_field_f(cell, 0);
      if (!v) {
        con.blank();
        con.line("Error reading y values check sentinel if ******* enter *");
        return ColumnRead::failed;
      }
      if (counts[k] < max_years) runs[k].push_back(*v);
      ++counts[k];
    }
  }
  // Columns are stored in table order, and the first refusal stops the rest.
  for (size_t k = 0; k + 1 < cols; ++k) {
    if (counts[k] == 0) {
      con.line("Note: column " + names[k] + " holds only the sentinel; it is dropped.");
      continue;
    }
    if (!store_or_refuse(con, set, names[k], first[k], counts[k], runs[k])) return ColumnRead::refused;
  }
  recompute_set_span(set);
  return ColumnRead::read;
}

}  // namespace bw
