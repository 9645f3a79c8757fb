#pragma once
// Fixed-width number fields with Fortran's edit rules. Every console and file
// layout of the program formats its numbers here.
#include <string>
#include <string_view>

namespace bw {

// Integer field of width w (Fortran Iw): right-justified; a value that does
// not fit fills the field with '*'.
std::string fmt_i(long long value, int w);

// Fixed-point field of width w with d decimals (Fortran Fw.d): the exact
// binary value is rounded half away from zero, right-justified; the leading
// zero before the point is dropped when that is needed to fit; a value that
// still does not fit (or is not finite) fills the field with '*'.
std::string fmt_f(double value, int w, int d);

// Exponent field (Fortran Ew.d, e.g. E12.4 -> "  0.1235E+03").
std::string fmt_e(double value, int w, int d);

// Text field of width w (Fortran Aw on output): cut to w or padded with blanks
// on the right.
std::string fmt_a(std::string_view text, int w);

// Places text so that it starts at 1-based column col of line: the line is
// padded with blanks up to col - 1 (or cut there) and text is appended.
void put_at(std::string& line, int col, std::string_view text);

// Text with trailing blanks removed.
std::string_view rtrim(std::string_view text);
// Text with leading and trailing blanks removed.
std::string_view trim(std::string_view text);

}  // namespace bw
