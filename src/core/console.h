#pragma once
// The one console object: every question and message of the program goes
// through it, with its input and output streams injected so that dialogues
// can be tested with scripted input and captured output.
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace bw {

// Integer conversion of a typed answer: leading blanks removed, then the
// first N characters (N = number of non-blank characters of the answer) read
// as one integer field. Returns nothing for a conversion failure ("1.5",
// "5x", "", overflow of 32 bits).
std::optional<int> intfrm(std::string_view text);

// First blank- or comma-separated item of a line (empty when there is none).
std::string first_item(std::string_view line);

// Free-format (list-directed) number reading of the first item of a line.
// Reals accept Fortran "D" exponents; integers accept only an optional sign
// and digits. Nothing is returned when the item is missing or unreadable.
std::optional<double> freeform_real(std::string_view line);
std::optional<int> freeform_int(std::string_view line);

struct Console {
  std::istream& in;
  std::ostream& out;

  Console(std::istream& input, std::ostream& output) : in(input), out(output) {}

  // ---- output ----
  // Whole lines (line, raw_line, at) are written without trailing blanks;
  // raw and prompt write their text as given.
  // A message line: one blank column, then the text.
  void line(std::string_view text);
  // An empty line.
  void blank();
  // Text exactly as given, with a newline (the text states its own columns).
  void raw_line(std::string_view text);
  // Text exactly as given, without newline.
  void raw(std::string_view text);
  // A line whose text starts at 1-based column col.
  void at(int col, std::string_view text);
  // A prompt: one blank column, the text, then "==> " starting at column col
  // (right after the text if the text reaches that column); the cursor stays
  // on the line and the output is flushed.
  void prompt(std::string_view text, int col);
  void flush();

  // ---- input ----
  // Reads one line (trailing CR removed). Returns false at end of input or
  // on a read error; never throws.
  bool try_read_line(std::string& line);
  // Reads one line; end of input ends the program (EndKind::end_of_input).
  std::string read_line();
  // One-character answer: the first raw character of the line, blank for an
  // empty line.
  char read_char();
  // Text answer of up to n characters, blank-padded to n.
  std::string read_text(int n);
  // A question answered by a number typed as text (up to 10 characters):
  // "/" as the first character ends the program at once (EndKind::slash),
  // an all-blank answer is replaced by default_text, and the text is
  // converted with intfrm. Nothing is returned for a conversion failure.
  std::optional<int> read_int_answer(std::string_view default_text);
  // Free-format answers: "/" as the first item ends the program at once.
  std::optional<double> read_real_free();
  std::optional<int> read_int_free();
  // Waits for the Return key; returns at once at end of input.
  void wait_return();
};

}  // namespace bw
