// Fuzz target: the Tucson decadal reader (ring widths and indices, with the
// "#" series), as the format menu calls it for a whole file. The first byte
// chooses the mode; the rest is the file.
#include <cmath>
#include <sstream>

#include "core/ring_series_set.h"
#include "fuzz_common.h"
#include "input/tucson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool index_mode = (data[0] & 1) != 0;
  std::istringstream file(std::string(bw::fuzz::as_text(data + 1, size - 1)));
  // Returns answer the waits after a failed load.
  bw::fuzz::SilentConsole sc("\n\n\n\n");
  bw::RingSeriesSet set;
  bw::fuzz::run_step([&] { bw::load_tucson(sc.con, file, index_mode ? "ir" : "mr", set); });
  // Whatever was stored must be a consistent set.
  if (set.series_count < 0 || static_cast<size_t>(set.series_count) != set.values.size()) __builtin_trap();
  for (int i = 0; i < set.series_count; ++i) {
    const auto k = static_cast<size_t>(i);
    if (set.year_count[k] != static_cast<int>(set.values[k].size())) __builtin_trap();
    if (set.year_count[k] > bw::max_years) __builtin_trap();
    for (float v : set.values[k])
      if (!std::isfinite(v)) __builtin_trap();
  }
  return 0;
}
