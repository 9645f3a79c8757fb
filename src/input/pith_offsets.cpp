/*
 * Runs the pith offset dialogue. pithy asks whether to use a file, then for its name, a reading
 * method and a header count, and reads one offset per line into offsets. The set overload narrows
 * the identifiers and year counts to the series actually held and forwards to the span overload,
 * which does all the work. Offsets are cleared to 0 before each reading. pith_flag is set to 1
 * while reading and back to 0 when the user declines or an offset is refused, and a refused offset
 * starts the whole dialogue again from the first question.
 */
#include "input/pith_offsets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/edit_layout.h"
#include "core/endings.h"
#include "core/file_lines.h"
#include "core/format.h"

namespace bw {

namespace {

// Method 1: an integer in columns 1-4 (blanks ignored, all blank reads 0).
std::optional<int> offset_in_columns(std::string_view line) {
  // A line shorter than 4 characters is read as far as it goes.
  return read_int_field(line.substr(0, std::min<size_t>(4, line.size())));
}

// Method 2: a typed layout such as "(2x,i3)" that describes one line holding
// one integer: columns are skipped up to the first integer field, which is
// read under the fixed-width rules. A layout that does not parse, or that
// reaches a decimal field or the next line first, cannot read an offset.
std::optional<int> offset_by_layout(std::string_view line, const std::optional<EditLayout>& layout) {
  // For "(2x,i3)" and the line "  42", the skip item moves pos to 2 and the integer item reads
  // substr(2, 3), giving "42".
  if (!layout) return std::nullopt;
  size_t pos = 0;
  for (const EditItem& item : layout->items) {
    const auto w = static_cast<size_t>(item.width);
    if (item.kind == EditKind::skip) {
      pos += w;
    } else if (item.kind == EditKind::integer) {
      // A line too short to reach the field gives an empty field, read under the same rules as a
      // blank one.
      std::string field = pos < line.size() ? std::string(line.substr(pos, w)) : std::string();
      return read_int_field(field);
    } else {
      return std::nullopt;
    }
  }
  // A layout with no integer field reads nothing, so every line counts as a read error.
  return std::nullopt;
}

// Records the first unusable offset so the message can name its series and value.
struct Refusal {
  int series = 0;  // 0-based
  int offset = 0;
};

}  // namespace

void pithy(Console& con, int n, std::span<int> offsets, int& pith_flag, std::string_view data_file,
           const RingSeriesSet& set) {
  // The count is bounded by series_count and by both vector sizes, so first(count) never runs past
  // a vector; a negative series_count gives 0.
  const size_t count = std::min({static_cast<size_t>(std::max(0, set.series_count)), set.series_ids.size(),
                                 set.year_count.size()});
  pithy(con, n, offsets, pith_flag, data_file, std::span<const std::string>(set.series_ids).first(count),
        std::span<const int>(set.year_count).first(count));
}

void pithy(Console& con, int n, std::span<int> offsets, int& pith_flag, std::string_view data_file,
           std::span<const std::string> ids, std::span<const int> reach) {
  // Writes to offsets stay within both n and the span's size.
  const int count = std::min<int>(n, static_cast<int>(offsets.size()));
  auto clear_offsets = [&] { std::fill(offsets.begin(), offsets.begin() + count, 0); };

  for (;;) {  // the whole dialogue; started again after a refused offset
    con.blank();
    con.prompt("Use a pith offset file? [T]rue or <[F]>alse", 50);
    char use = con.read_char();
    // Declining clears every offset within count and leaves the flag 0.
    if (use == ' ' || use == 'F' || use == 'f') {
      clear_offsets();
      pith_flag = 0;
      return;
    }

    std::string name;
    for (;;) {  // the file name
      con.blank();
      con.line("NOTE: the order of pith offsets must follow the order");
      con.line("of the file raw ring width records: " + std::string(data_file));
      con.blank();
      con.prompt("Okay? So enter pith offset file name here", 50);
      std::string typed = con.read_text(50);
      if (typed[0] == '/') end_program(EndKind::slash, "slash answer");
      name = std::string(rtrim(typed));
      std::error_code ec;
      // The name must be non-empty and a regular file. The error_code overload reports a bad path
      // as not found instead of throwing.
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
          // A negative header count is treated as 0.
          header_count = std::max(0, *h);
          break;
        }
      }
      std::optional<EditLayout> layout;
      if (method == 2) {
        con.blank();
        con.line("Enter format to read just the ");
        con.line("offset values (within parentheses)");
        con.prompt("[e.g.,(2x,i3)]", 50);
        // If the layout does not parse, layout stays empty, every line fails, and the read-error
        // question follows.
        layout = parse_layout(rtrim(con.read_text(40)));
      } else if (method != 1) {
        con.blank();
        con.at(11, "Please enter 1 or 2 ");
        con.raw_line("          Hit RETURN and try again.");
        con.wait_return();
        // Any other method number asks for the method and the header count again.
        continue;
      }

      std::ifstream file(name);
      con.blank();
      con.line("Reading offset file: " + fmt_a(name, 50));
      std::string text;
      // Header lines are echoed with their 1-based number, each cut to 80 characters.
      for (int k = 1; k <= header_count; ++k) {
        if (!read_file_line(file, text)) break;
        con.line(fmt_i(k, 2) + "Title Line: " + text.substr(0, std::min<size_t>(80, text.size())));
      }

      // Offsets of series after the last one read stay 0, never another
      // data set's values.
      clear_offsets();
      pith_flag = 1;
      bool read_error = false;
      int stored = 0;
      // Reading stops at the end of the file, at the first unreadable line, or at the first
      // refused offset.
      while (read_file_line(file, text)) {
        std::optional<int> v = method == 1 ? offset_in_columns(text) : offset_by_layout(text, layout);
        if (!v) {
          read_error = true;
          break;
        }
        // A file with more offset lines than count ends the program.
        if (stored >= count) {
          con.blank();
          con.at(11, "The number of pith offset values read exceeds the");
          con.at(11, "the dimensions of the array in which they are stored");
          con.blank();
          con.at(11, "This is a fatal error, there is no recovery ");
          con.at(11, "Program Terminating ");
          end_program(EndKind::fatal, "too many pith offsets");
        }
        // A series index past the end of reach checks with length 0, so only the offset itself
        // must stay within max_years.
        const int length = static_cast<size_t>(stored) < reach.size() ? reach[static_cast<size_t>(stored)] : 0;
        if (*v < 0 || static_cast<long long>(*v) + length > max_years) {
          refused = Refusal{stored, *v};
          break;
        }
        offsets[static_cast<size_t>(stored++)] = *v;
      }
      file.close();
      // A refusal also leaves the loop here, since read_error stays false for it.
      if (!read_error) break;

      con.blank();
      con.at(11, "There was an error reading the pith offset ");
      con.at(11, "values in file  : " + fmt_a(name, 50));
      con.at(11, "Do you want to try again? or quit?");
      std::string ask;
      put_at(ask, 11, "enter [\\] to quit  : ");
      con.raw(ask);
      con.flush();
      // Any answer other than a backslash asks for the method again and rereads the same file.
      char again = con.read_char();
      if (again == '\\') {
        con.at(11, "Program Terminating ");
        end_program(EndKind::slash, "quit at the pith offset file");
      }
    }

    // Without a refusal, the offsets read are kept with flag 1, and the later entries stay 0.
    if (!refused) return;

    // An offset that cannot be used: name the series and start again.
    clear_offsets();
    pith_flag = 0;
    const int i = refused->series;
    // Series are reported with a 1-based number, and as "(none)" when ids holds no entry for that
    // index.
    std::string id = static_cast<size_t>(i) < ids.size() ? std::string(rtrim(ids[static_cast<size_t>(i)]))
                                                         : std::string("(none)");
    con.blank();
    con.at(11, "Pith offset " + std::to_string(refused->offset) + " of series " +
                   std::to_string(i + 1) + " (" + id + ") cannot be used:");
    con.at(11, "an offset must be 0 or more, and the offset plus the");
    con.at(11, "series length may not exceed " + std::to_string(max_years) + " years.");
    con.raw_line("          Hit RETURN and try again.");
    // After Return the dialogue starts again at the first question, so the user may now decline
    // the file.
    con.wait_return();
  }
}

}  // namespace bw
