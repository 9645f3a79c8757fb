// Temporary loader until the input readers land: reads nothing.
#include "input/load_menu.h"

namespace bw {
int loaddat(Console& con, std::istream&, RingSeriesSet&) {
  con.line("Input data not read in successfully");
  return 1;
}
}  // namespace bw
