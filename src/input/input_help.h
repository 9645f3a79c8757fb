#pragma once
// Help for the input format menu: examples of every input layout and a view
// of the data file itself. Both only write to the console and leave the data
// file at its start.
#include <istream>

#include "core/console.h"

namespace bw {

// The input format help menu: 1-4 show an example of that layout, 0 or an
// empty answer returns, any answer that is not a digit opens the file view.
void dathlp(Console& con, std::istream& data);

// The file view: the data file's lines (first 100 characters, tabs and other
// non-printable characters shown as blanks) with their numbers, five at a
// time. Rewinds the file first and again before returning.
void snoop(Console& con, std::istream& data);

}  // namespace bw
