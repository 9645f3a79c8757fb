#pragma once
// Parenthesized edit-descriptor layouts of fixed-format records, as written
// in data files (e.g. "(10F8.3)", "(I4)", "(2X,5(F6.2,1X))"), and the reading
// of values with such a layout under the Fortran input rules.
//
// Accepted descriptors (letters in either case, blanks anywhere ignored,
// descriptors separated by commas or not):
//   rIw      integer field of width w
//   rFw.d    decimal field; a field without a point has d implied decimals
//   rEw.d    like F, exponent accepted (also rEw.dEe); rDw.d is the same
//   nX       skip n columns (X alone skips 1)
//   /        go on with the next line
//   r( ... ) one level of group with an optional repeat count
// r is an optional repeat count (default 1). A layout without any data
// descriptor, a zero repeat count, a zero width, more decimals than the
// width, or absurd widths and counts does not parse.
//
// Field rules on input: blanks inside a numeric field are ignored and an
// all-blank field reads 0; a line shorter than the layout is read as if it
// were padded with blanks. When the layout is used up before all values are
// read, reading goes on with the next line from the start of the last
// top-level group (with its repeat count), or from the start of the layout
// when it has no group.
#include <istream>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bw {

enum class EditKind { integer, decimal, exponent, skip, next_line };

struct EditItem {
  EditKind kind;
  int width;     // field width; the column count for skip
  int decimals;  // d of Fw.d / Ew.d
};

// The layout with every repeat count expanded. Reading starts again at
// reversion_start when the items are used up.
struct EditLayout {
  std::vector<EditItem> items;
  size_t reversion_start = 0;
};

// Bounds beyond which a layout is taken as absurd.
inline constexpr int layout_max_width = 1000;
inline constexpr int layout_max_repeat = 10000;
inline constexpr size_t layout_max_items = 100000;

// Parses a layout; nothing is returned when the text does not parse.
std::optional<EditLayout> parse_layout(std::string_view text);

// An integer field under the Fortran input rules: blanks ignored, an
// all-blank field reads 0, otherwise an optional sign and digits that fit a
// 32-bit integer. Nothing is returned for anything else.
std::optional<int> read_int_field(std::string_view field);

// A decimal field (F, E or D input) under the Fortran input rules; a field
// without a point has `decimals` implied decimals.
std::optional<double> read_real_field(std::string_view field, int decimals);
std::optional<float> read_real_field_f(std::string_view field, int decimals);

enum class LayoutReadStatus {
  ok,              // every value was read
  error,           // a field did not read as a number
  unexpected_end,  // the file ended before every value was read
};

struct LayoutReadResult {
  LayoutReadStatus status;
  int values_read;  // values stored in out before the failure (all on success)
};

// Reads out.size() values from successive lines of the stream with the
// layout, starting on the next line (a trailing CR of each line is dropped).
// Integer fields are converted to the output type; decimal fields are
// converted straight from their text to the output type. On success the
// stream is left on the line after the last one read.
LayoutReadResult read_layout_values(std::istream& in, const EditLayout& layout, std::span<float> out);
LayoutReadResult read_layout_values(std::istream& in, const EditLayout& layout, std::span<double> out);

}  // namespace bw
