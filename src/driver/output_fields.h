#pragma once
// Number fields of the driver's chronology and spectra tables.
#include <string>

namespace bw {

// Fixed-point field of width w with d decimals. A value too large for the
// field is written in full after one blank (the field grows, so every value
// of the line still reads as its own item: never asterisks); a value that is
// not finite is written as the no-value mark -999.
std::string table_field(double value, int w, int d);

}  // namespace bw
