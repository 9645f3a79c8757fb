#include "input/pith_offsets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/endings.h"
#include "core/format.h"

namespace bw {

namespace {

// Method 1: an integer in columns 1-4. Blanks inside the field are ignored
// and an all-blank field reads as 0, as in a fixed-width integer read.
std::optional<int> offset_in_columns_w(std::string_view line, size_t w) {
  std::string field;
  for (char c : line.substr(0, std::min(w, line.size())))
    if (c != ' ') field += c;
  if (field.empty()) return 0;
  size_t i = (field[0] == '+' || field[0] == '-') ? 1 : 0;
  if (i == field.size()) return std::nullopt;
  int v = 0;
  for (size_t k = i; k < field.size(); ++k) {
    if (field[k] < '0' || field[k] > '9') return std::nullopt;
    v = v * 10 + (field[k] - '0');
    if (v > 99999999) return std::nullopt;
  }
  return field[0] == '-' ? -v : v;
}

std::optional<int> offset_in_columns(std::string_view line) { return offset_in_columns_w(line, 4); }

// Method 2: the first integer field of a typed layout such as "(2x,i3)".
// (Temporary reader of nX and Iw items until the shared layout parser is in.)
std::optional<int> offset_by_layout(std::string_view line, std::string_view layout) {
  size_t open = layout.find('('), close = layout.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view items = layout.substr(open + 1, close - open - 1);
  size_t pos = 0;
  while (!items.empty()) {
    size_t comma = items.find(',');
    std::string item;
    for (char c : items.substr(0, comma))
      if (c != ' ') item += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    items = comma == std::string_view::npos ? std::string_view{} : items.substr(comma + 1);
    size_t k = 0;
    int rep = 0;
    while (k < item.size() && std::isdigit(static_cast<unsigned char>(item[k]))) rep = rep * 10 + (item[k++] - '0');
    if (k >= item.size()) return std::nullopt;
    char kind = item[k++];
    if (kind == 'x') {
      pos += static_cast<size_t>(rep == 0 ? 1 : rep);
      continue;
    }
    if (kind != 'i' || k >= item.size()) return std::nullopt;
    int w = 0;
    while (k < item.size() && std::isdigit(static_cast<unsigned char>(item[k]))) w = w * 10 + (item[k++] - '0');
    if (w == 0 || k != item.size()) return std::nullopt;
    std::string field = pos < line.size() ? std::string(line.substr(pos, static_cast<size_t>(w))) : std::string();
    return offset_in_columns_w(field, w);
  }
  return std::nullopt;
}


struct Refusal {
  int series = 0;  // 0-based
  int offset = 0;
};

}  // namespace

void pithy(Console& con, int n, std::span<int> offsets, int& pith_flag, std::string_view data_file,
           const RingSeriesSet& set) {
  const int count = std::min<int>(n, static_cast<int>(offsets.size()));
  auto clear_offsets = [&] { std::fill(offsets.begin(), offsets.begin() + count, 0); };

  for (;;) {  // the whole dialogue; started again after a refused offset
    con.blank();
    con.prompt("Use a pith offset file? [T]rue or <[F]>alse", 50);
    char use = con.read_char();
    if (use == ' ' || use == 'F' || use == 'f') {
      clear_offsets();
      pith_flag = 0;
      return;
    }

    std::string name;
    for (;;) {  // the file name
      con.blank();
      con.line("NOTE: the order of pith offsets must follow the order");
      con.line("of the file raw ring width records: " + fmt_a(data_file, 50));
      con.blank();
      con.prompt("Okay? So enter pith offset file name here", 50);
      std::string typed = con.read_text(50);
      if (typed[0] == '/') end_program(EndKind::slash, "slash answer");
      name = std::string(rtrim(typed));
      std::error_code ec;
      if (!name.empty() && std::filesystem::is_regular_file(name, ec)) break;
      con.blank();
      con.blank();
      con.at(11, "File > " + fmt_a(typed, 25) + " < not found");
      con.raw_line("          Hit return to enter a new file name or / to quit program.");
      con.wait_return();
    }

    std::optional<Refusal> refused;
    for (;;) {  // reading method, header lines, reading
      int method = 0;
      for (;;) {
        con.blank();
        con.blank();
        con.line("Select method to read the offset information:");
        con.line("Single column offset i.e.  <i4>   [1]");
        con.line("User defined fortran format       [2]");
        con.prompt("Enter option number", 50);
        if (std::optional<int> m = con.read_int_free()) {
          method = *m;
          break;
        }
      }
      int header_count = 0;
      for (;;) {
        con.blank();
        con.prompt("Enter number of header lines to skip [none=0]", 50);
        if (std::optional<int> h = con.read_int_free()) {
          header_count = std::max(0, *h);
          break;
        }
      }
      std::string layout;
      if (method == 2) {
        con.blank();
        con.line("Enter format to read just the ");
        con.line("offset values (within parentheses)");
        con.prompt("[e.g.,(2x,i3)]", 50);
        layout = std::string(rtrim(con.read_text(40)));
      } else if (method != 1) {
        con.blank();
        con.at(11, "Please enter 1 or 2 ");
        con.raw_line("          Hit RETURN and try again.");
        con.wait_return();
        continue;
      }

      std::ifstream file(name);
      con.blank();
      con.line("Reading offset file: " + fmt_a(name, 50));
      std::string text;
      for (int k = 1; k <= header_count; ++k) {
        if (!std::getline(file, text)) break;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        con.line(fmt_i(k, 2) + "Title Line: " + text.substr(0, std::min<size_t>(80, text.size())));
      }

      // Offsets of series after the last one read stay 0, never another
      // data set's values.
      clear_offsets();
      pith_flag = 1;
      bool read_error = false;
      int stored = 0;
      while (std::getline(file, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::optional<int> v = method == 1 ? offset_in_columns(text) : offset_by_layout(text, layout);
        if (!v) {
          read_error = true;
          break;
        }
        if (stored >= count) {
          con.blank();
          con.at(11, "The number of pith offset values read exceeds the");
          con.at(11, "the dimensions of the array in which they are stored");
          con.blank();
          con.at(11, "This is a fatal error, there is no recovery ");
          con.at(11, "Program Terminating ");
          end_program(EndKind::fatal, "too many pith offsets");
        }
        const int length = stored < set.series_count ? set.year_count[static_cast<size_t>(stored)] : 0;
        if (*v < 0 || static_cast<long long>(*v) + length > max_years) {
          refused = Refusal{stored, *v};
          break;
        }
        offsets[static_cast<size_t>(stored++)] = *v;
      }
      file.close();
      if (!read_error) break;

      con.blank();
      con.at(11, "There was an error reading the pith offset ");
      con.at(11, "values in file  : " + fmt_a(name, 50));
      con.at(11, "Do you want to try again? or quit?");
      std::string ask;
      put_at(ask, 11, "enter [\\] to quit  : ");
      con.raw(ask);
      con.flush();
      char again = con.read_char();
      if (again == '\\') {
        con.at(11, "Program Terminating ");
        end_program(EndKind::slash, "quit at the pith offset file");
      }
    }

    if (!refused) return;

    // An offset that cannot be used: name the series and start again.
    clear_offsets();
    pith_flag = 0;
    const int i = refused->series;
    std::string id = i < set.series_count ? std::string(rtrim(set.series_ids[static_cast<size_t>(i)]))
                                          : std::string("(none)");
    con.blank();
    con.at(11, "Pith offset " + std::to_string(refused->offset) + " of series " +
                   std::to_string(i + 1) + " (" + id + ") cannot be used:");
    con.at(11, "an offset must be 0 or more, and the offset plus the");
    con.at(11, "series length may not exceed " + std::to_string(max_years) + " years.");
    con.raw_line("          Hit RETURN and try again.");
    con.wait_return();
  }
}

}  // namespace bw
