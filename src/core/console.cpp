/*
 * Turns typed answers into numbers and carries all console output and input. intfrm reads one
 * integer field with its blanks dropped, while freeform_real and freeform_int read only the first
 * blank- or comma-separated item. Console methods write trimmed lines and prompts to the injected
 * output stream and read lines from the injected input. read_line ends the program at end of
 * input, and the answer readers add the slash rule and a parser on top of it.
 */
#include "core/console.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "core/endings.h"
#include "core/file_lines.h"
#include "core/format.h"

namespace bw {

std::optional<int> intfrm(std::string_view text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(b);
  size_t n = 0;
  // n counts every non-blank character of the answer, but only the first n characters after the
  // leading blanks are read, so inner blanks push later digits out: " 1 2" gives rest "1 2", n =
  // 2, field "1", result 1.
  for (char c : text)
    if (c != ' ') ++n;
  // An integer field n characters wide; blanks inside a numeric field are
  // ignored, as in a Fortran integer read.
  std::string field;
  for (char c : rest.substr(0, n))
    if (c != ' ') field += c;
  size_t i = 0;
  bool neg = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) neg = field[i++] == '-';
  if (i == field.size()) return std::nullopt;
  long long v = 0;
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping above 2147483648 keeps v small and still lets "-2147483648" through; the range test
    // after the sign settles the rest.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (neg) v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
  return static_cast<int>(v);
}

std::string first_item(std::string_view line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  // A line that starts with a comma has an empty first item, so the free-format readers return
  // nothing for it.
  if (line[b] == ',') return {};
  size_t e = line.find_first_of(" \t,", b);
  return std::string(line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
}

std::optional<double> freeform_real(std::string_view line) {
  std::string item = first_item(line);
  if (item.empty()) return std::nullopt;
  // A D exponent becomes e so that strtod reads "1.5D3" as 1500.
  for (char& c : item)
    if (c == 'd' || c == 'D') c = 'e';
  // Only decimal forms: sign, digits, one point, exponent.
  bool digit = false;
  for (size_t i = 0; i < item.size(); ++i) {
    char c = item[i];
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else if (c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') continue;
    else return std::nullopt;
  }
  if (!digit) return std::nullopt;
  const char* s = item.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end != s + item.size()) {
    // Fortran also reads a mantissa followed by a signed exponent without
    // the letter ("1.5+3"); accept that form too.
    size_t p = item.find_first_of("+-", 1);
    // A sign right after the exponent letter was already in a normal exponent, so strtod's failure
    // there is final; so is a text with no later sign, such as "1.2.3".
    if (p == std::string::npos || item[p - 1] == 'e' || item[p - 1] == 'E') return std::nullopt;
    std::string with_e = item.substr(0, p) + "e" + item.substr(p);
    v = std::strtod(with_e.c_str(), &end);
    if (end != with_e.c_str() + with_e.size()) return std::nullopt;
  }
  return v;
}

std::optional<int> freeform_int(std::string_view line) {
  std::string item = first_item(line);
  if (item.empty()) return std::nullopt;
  size_t i = (item[0] == '+' || item[0] == '-') ? 1 : 0;
  if (i == item.size()) return std::nullopt;
  for (size_t k = i; k < item.size(); ++k)
    if (item[k] < '0' || item[k] > '9') return std::nullopt;
  long long v = 0;
  for (size_t k = i; k < item.size(); ++k) {
    v = v * 10 + (item[k] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (item[0] == '-') v = -v;
  if (v > 2147483647LL || v < -2147483648LL) return std::nullopt;
  return static_cast<int>(v);
}

// Whole console lines are written without trailing blanks: padded name
// fields would otherwise make lines wider than an 80-column terminal.
// Files keep their layouts; only the console trims.
void Console::line(std::string_view text) {
  text = rtrim(text);
  if (text.empty()) {
    out << '\n';
    return;
  }
  out << ' ' << text << '\n';
}

void Console::blank() { out << '\n'; }

void Console::raw_line(std::string_view text) { out << rtrim(text) << '\n'; }

void Console::raw(std::string_view text) { out << text; }

void Console::at(int col, std::string_view text) {
  text = rtrim(text);
  std::string s;
  if (!text.empty()) put_at(s, col, text);
  out << s << '\n';
}

void Console::prompt(std::string_view text, int col) {
  std::string s = " ";
  s += text;
  // Padding to col - 1 characters puts "==>" at 1-based column col: "Name" with col 50 gives "
  // Name" padded to 49 characters, and the arrow starts in column 50; a longer text gets no
  // padding.
  if (static_cast<int>(s.size()) < col - 1) s.resize(static_cast<size_t>(col - 1), ' ');
  s += "==> ";
  out << s;
  out.flush();
}

void Console::flush() { out.flush(); }

bool Console::try_read_line(std::string& text) {
  // Flushing first makes a pending prompt visible before the read blocks.
  out.flush();
  if (read_file_line(in, text)) return true;
  text.clear();
  return false;
}

std::string Console::read_line() {
  std::string s;
  if (!try_read_line(s)) {
    out << '\n';
    end_program(EndKind::end_of_input, "end of standard input");
  }
  return s;
}

char Console::read_char() {
  std::string s = read_line();
  return s.empty() ? ' ' : s[0];
}

std::string Console::read_text(int n) {
  std::string s = read_line();
  return fmt_a(s, n);
}

std::optional<int> Console::read_int_answer(std::string_view default_text) {
  std::string s = read_text(10);
  // Indexing s[0] relies on read_text padding the answer to 10 characters; only the first column
  // is tested, so " /" is not the slash answer and then fails in intfrm.
  if (s[0] == '/') end_program(EndKind::slash, "slash answer");
  if (trim(s).empty()) s = std::string(default_text);
  return intfrm(s);
}

namespace {
// Free-format reads skip empty lines as a list-directed read does; "/" as
// the first item is the immediate end.
std::string free_line(Console& con) {
  for (;;) {
    std::string s = con.read_line();
    std::string item = first_item(s);
    // The slash test comes before the blank test; blank lines are skipped, and end of input ends
    // the program inside read_line.
    if (!item.empty() && item[0] == '/') end_program(EndKind::slash, "slash answer");
    if (s.find_first_not_of(" \t") != std::string::npos) return s;
  }
}
}  // namespace

std::optional<double> Console::read_real_free() { return freeform_real(free_line(*this)); }

std::optional<int> Console::read_int_free() { return freeform_int(free_line(*this)); }

void Console::wait_return() {
  std::string s;
  // The result is ignored, so at end of input the wait returns instead of ending the program as
  // read_line would.
  try_read_line(s);
}

}  // namespace bw
