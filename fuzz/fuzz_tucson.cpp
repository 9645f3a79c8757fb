// Fuzz target: the Tucson decadal reader (ring widths and indices, with the
// "#" series), as the format menu calls it for a whole file. The first byte
// chooses the mode; the rest is the file.
#include <cmath>
#include <sstream>

#include "core/ring_series_set.h"
#include "fuzz_common.h"
#include "input/tucson.h"

namespace bw::fuzz {

int tucson_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool index_mode = (data[0] & 1) != 0;
  std::istringstream file(std::string(bw::fuzz::as_text(data + 1, size - 1)));
  // Returns answer the waits after a failed load.
  bw::fuzz::SilentConsole sc("\n\n\n\n");
  bw::RingSeriesSet set;
  bw::fuzz::run_step([&] { bw::load_tucson(sc.con, file, index_mode ? "ir" : "mr", set); });
  // Whatever was stored must be a consistent set.
  BW_FUZZ_CHECK(set.series_count >= 0 && static_cast<size_t>(set.series_count) == set.values.size());
  for (int i = 0; i < set.series_count; ++i) {
    const auto k = static_cast<size_t>(i);
    BW_FUZZ_CHECK(set.year_count[k] == static_cast<int>(set.values[k].size()));
    BW_FUZZ_CHECK(set.year_count[k] <= bw::max_years);
    for (float v : set.values[k])
      BW_FUZZ_CHECK(std::isfinite(v));
  }
  return 0;
}

}  // namespace bw::fuzz

#ifndef BRACKWELL_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bw::fuzz::tucson_input(data, size); }
#endif
