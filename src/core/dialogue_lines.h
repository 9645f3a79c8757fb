#pragma once
// Line layouts shared by the dialogues: run log lines laid out as the
// console's, and menu lines with a mark placed at a column.
#include <ostream>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/format.h"

namespace bw {

// A run log line: one blank column, then the text.
inline void log_line(std::ostream& log, std::string_view text) { log << ' ' << text << '\n'; }
// An empty run log line.
inline void log_blank(std::ostream& log) { log << '\n'; }

// A console line: one blank column, text, then mark placed at column col.
inline void line_with(Console& con, std::string_view text, int col, std::string_view mark) {
  std::string s = " ";
  s += text;
  put_at(s, col, mark);
  con.raw_line(s);
}

// The last line of a menu: text, mark at column col, then the prompt "==> "
// at column 50 on the same line.
inline void prompt_with(Console& con, std::string_view text, int col, std::string_view mark) {
  std::string s = " ";
  s += text;
  put_at(s, col, mark);
  con.prompt(std::string_view(s).substr(1), 50);
}

}  // namespace bw
