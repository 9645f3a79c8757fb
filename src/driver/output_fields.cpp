#include "driver/output_fields.h"

#include <cmath>

#include "core/format.h"

namespace bw {

std::string table_field(double value, int w, int d) {
  if (!std::isfinite(value)) value = -999.0;
  std::string s = fmt_f(value, w, d);
  if (s.find('*') == std::string::npos) return s;
  // Wide enough for any single-precision value with d decimals.
  return " " + std::string(trim(fmt_f(value, 60 + d, d)));
}

}  // namespace bw
