/*
 * Compiles a parenthesized edit-descriptor layout into a flat list of fields and reads numbers
 * from text lines with it. parse_layout squeezes out blanks and upper-cases the text, then
 * LayoutParser walks it, expanding every repeat count into copies of EditItem and recording where
 * the last group starts. read_values steps through those items over successive lines of the
 * stream, cutting each field at its column with field_at and converting it with read_int_field or
 * real_field. Whenever the items run out, it goes back to that recorded start on a fresh line.
 */
#include "core/edit_layout.h"

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

#include "core/file_lines.h"

namespace bw {

namespace {

// Layout text with blanks removed and letters in upper case.
std::string squeeze(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    s += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return s;
}

struct LayoutParser {
  const std::string& s;
  size_t p = 0;
  EditLayout layout;
  bool data_seen = false;

  bool at_end() const { return p >= s.size(); }
  char peek() const { return at_end() ? '\0' : s[p]; }

  // An unsigned number of at most 9 digits; -1 when none is there.
  long long number() {
    if (at_end() || !std::isdigit(static_cast<unsigned char>(s[p]))) return -1;
    long long v = 0;
    int digits = 0;
    while (!at_end() && std::isdigit(static_cast<unsigned char>(s[p]))) {
      v = v * 10 + (s[p++] - '0');
      // More than 9 digits gives -2; no caller tests for it separately because each one rejects
      // values below 1, or below 0 for the decimals.
      if (++digits > 9) return -2;
    }
    return v;
  }

  bool push(EditItem item, long long repeat) {
    // Checked before pushing, so a repeat count of up to 10000 can never grow the list past
    // layout_max_items.
    if (layout.items.size() + static_cast<size_t>(repeat) > layout_max_items) return false;
    for (long long r = 0; r < repeat; ++r) layout.items.push_back(item);
    return true;
  }

  // One descriptor (not a group) after its optional repeat count.
  bool descriptor(long long repeat) {
    char c = peek();
    if (c == '/') {
      ++p;
      return push({EditKind::next_line, 0, 0}, repeat);
    }
    if (c == 'X') {
      // "nX": the number in front is the column count, not a repeat count.
      ++p;
      return push({EditKind::skip, static_cast<int>(repeat), 0}, 1);
    }
    if (c != 'I' && c != 'F' && c != 'E' && c != 'D') return false;
    ++p;
    long long w = number();
    if (w < 1 || w > layout_max_width) return false;
    long long d = 0;
    EditKind kind = EditKind::integer;
    if (c != 'I') {
      kind = c == 'F' ? EditKind::decimal : EditKind::exponent;
      if (peek() != '.') return false;
      ++p;
      d = number();
      // d may equal w, as in F5.5, but not exceed it; a missing decimal count gives -1 and fails
      // here.
      if (d < 0 || d > w) return false;
      if (c == 'E' && peek() == 'E') {  // Ew.dEe: the exponent width plays no part on input
        ++p;
        long long e = number();
        if (e < 1 || e > layout_max_width) return false;
      }
    }
    data_seen = true;
    return push({kind, static_cast<int>(w), static_cast<int>(d)}, repeat);
  }

  // Items up to the closing parenthesis of the current level.
  bool list(bool in_group) {
    bool first = true;
    for (;;) {
      // A closing parenthesis ends the level only after at least one item, so "()" and an empty
      // group do not parse.
      if (peek() == ')') return !first;
      if (!first) {
        if (peek() == ',') {
          ++p;
          // Commas are optional separators, but two in a row or one just before ')' fail.
          if (peek() == ')' || peek() == ',') return false;
        }
      }
      first = false;
      if (at_end()) return false;
      long long repeat = 1;
      if (std::isdigit(static_cast<unsigned char>(peek()))) {
        repeat = number();
        if (repeat < 1 || repeat > layout_max_repeat) return false;
      }
      if (peek() == '(') {
        if (in_group) return false;  // one level of groups only
        ++p;
        size_t group_start = layout.items.size();
        if (!list(true)) return false;
        if (peek() != ')') return false;
        ++p;
        size_t group_end = layout.items.size();
        if (group_end == group_start) return false;
        bool group_has_data = false;
        for (size_t k = group_start; k < group_end; ++k)
          if (layout.items[k].kind != EditKind::skip && layout.items[k].kind != EditKind::next_line)
            group_has_data = true;
        if (!group_has_data) return false;  // reading would never end when it reverts here
        if ((group_end - group_start) * static_cast<size_t>(repeat) > layout_max_items) return false;
        // The group's items are already in place once, so repeat - 1 more copies follow:
        // 3(F6.2,1X) yields six items.
        for (long long r = 1; r < repeat; ++r)
          for (size_t k = group_start; k < group_end; ++k) layout.items.push_back(layout.items[k]);
        if (layout.items.size() > layout_max_items) return false;
        // Each group overwrites the reversion point, so the last one wins; with no group it stays
        // 0, the start of the layout.
        layout.reversion_start = group_start;
        continue;
      }
      if (!descriptor(repeat)) return false;
    }
  }
};

// Field of width w at 0-based column col of line; columns past the line's
// end read as blanks.
std::string_view field_at(const std::string& line, size_t col, int w) {
  if (col >= line.size()) return {};
  return std::string_view(line).substr(col, static_cast<size_t>(w));
}

// Converts a cleaned decimal text (sign, digits, at most one point, optional
// "e" exponent) to T.
template <typename T>
std::optional<T> real_field(std::string_view field, int decimals) {
  // Blanks are removed anywhere in the field, so "1 2.5" reads as 12.5.
  std::string t;
  t.reserve(field.size());
  for (char c : field)
    if (c != ' ') t += c;
  if (t.empty()) return T(0);
  size_t i = 0;
  std::string mant;
  if (t[i] == '+' || t[i] == '-') {
    // A plus sign is dropped because std::from_chars does not accept a leading '+'.
    if (t[i] == '-') mant += '-';
    ++i;
  }
  bool point = false;
  int digits = 0;
  std::string body;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      body += c;
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
      body += c;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  long long exp10 = 0;
  if (i < t.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return std::nullopt;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    if (i == t.size()) return std::nullopt;
    int ed = 0;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9' || ++ed > 6) return std::nullopt;
      exp10 = exp10 * 10 + (t[i] - '0');
    }
    if (neg) exp10 = -exp10;
  }
  // Implied decimals apply only without a point: "1234" under F8.3 becomes "1234e-3" = 1.234,
  // "12E1" becomes 12e-2, and "12.5" stays 12.5e0 whatever d is.
  if (!point) exp10 -= decimals;
  std::string text = mant + body + "e" + std::to_string(exp10);
  T v{};
  // Parsing the rebuilt text straight into T avoids rounding through double when T is float; an
  // out-of-range value makes from_chars fail, and so the field fails.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

template <typename T>
LayoutReadResult read_values(std::istream& in, const EditLayout& layout, std::span<T> out) {
  const size_t n = out.size();
  std::string line;
  size_t k = 0;
  if (n == 0) return {LayoutReadStatus::ok, 0};
  if (!read_file_line(in, line)) return {LayoutReadStatus::unexpected_end, 0};
  size_t idx = 0, col = 0;
  const auto& items = layout.items;
  while (k < n) {
    // A new line is read and reading resumes at reversion_start; parse_layout demands a data
    // descriptor and every group holds one, so each pass stores a value or fails rather than
    // looping on input.
    if (idx == items.size()) {
      if (!read_file_line(in, line)) return {LayoutReadStatus::unexpected_end, static_cast<int>(k)};
      col = 0;
      idx = layout.reversion_start;
      continue;
    }
    const EditItem& item = items[idx++];
    switch (item.kind) {
      case EditKind::skip:
        col += static_cast<size_t>(item.width);
        break;
      case EditKind::next_line:
        if (!read_file_line(in, line)) return {LayoutReadStatus::unexpected_end, static_cast<int>(k)};
        col = 0;
        break;
      case EditKind::integer: {
        auto v = read_int_field(field_at(line, col, item.width));
        col += static_cast<size_t>(item.width);
        // values_read is then k, the count stored before the bad field; out past k is not written.
        if (!v) return {LayoutReadStatus::error, static_cast<int>(k)};
        out[k++] = static_cast<T>(*v);
        break;
      }
      case EditKind::decimal:
      case EditKind::exponent: {
        auto v = real_field<T>(field_at(line, col, item.width), item.decimals);
        col += static_cast<size_t>(item.width);
        if (!v) return {LayoutReadStatus::error, static_cast<int>(k)};
        out[k++] = *v;
        break;
      }
    }
  }
  // After the last value, line changes written before the next data
  // descriptor still take effect.
  for (; idx < items.size(); ++idx) {
    // Only '/' and X items after the last value are acted on, so (F8.3/) reading one value also
    // consumes the next line; a missing line here still returns ok.
    if (items[idx].kind == EditKind::next_line) {
      if (!read_file_line(in, line)) break;
    } else if (items[idx].kind != EditKind::skip) {
      break;
    }
  }
  return {LayoutReadStatus::ok, static_cast<int>(k)};
}

}  // namespace

std::optional<EditLayout> parse_layout(std::string_view text) {
  std::string s = squeeze(text);
  // The text must hold both parentheses and something between them; starting at 1 lets the
  // top-level list stop at the final ')'.
  if (s.size() < 3 || s.front() != '(' || s.back() != ')') return std::nullopt;
  LayoutParser parser{s, 0, EditLayout{}, false};
  parser.p = 1;
  if (!parser.list(false)) return std::nullopt;
  if (parser.p != s.size() - 1) return std::nullopt;  // text after the closing parenthesis
  if (!parser.data_seen || parser.layout.items.empty()) return std::nullopt;
  return std::move(parser.layout);
}

std::optional<int> read_int_field(std::string_view field) {
  size_t i = 0, n = field.size();
  while (i < n && field[i] == ' ') ++i;
  // An empty field, such as one cut from columns past the line end, reads 0.
  if (i == n) return 0;
  bool neg = false;
  if (field[i] == '+' || field[i] == '-') neg = field[i++] == '-';
  long long v = 0;
  int digits = 0;
  for (; i < n; ++i) {
    char c = field[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    ++digits;
    // Stopping above 2147483648 lets the most negative int be read; the positive limit is applied
    // after the sign, and a lone sign fails on the digit count.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  if (neg) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<int>(v);
}

std::optional<double> read_real_field(std::string_view field, int decimals) {
  return real_field<double>(field, decimals);
}

std::optional<float> read_real_field_f(std::string_view field, int decimals) {
  return real_field<float>(field, decimals);
}

LayoutReadResult read_layout_values(std::istream& in, const EditLayout& layout, std::span<float> out) {
  return read_values(in, layout, out);
}

LayoutReadResult read_layout_values(std::istream& in, const EditLayout& layout, std::span<double> out) {
  return read_values(in, layout, out);
}

}  // namespace bw
