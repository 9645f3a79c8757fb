// Fuzz target: the single- and multiple-column readers, through the input
// format menu. The first byte chooses the layout (even: single column, odd:
// multiple columns) and, in its upper bits, how many of the following lines
// are console answers (header lines to skip, number of columns, sentinel);
// the rest is the file.
#include <cmath>
#include <sstream>

#include "core/ring_series_set.h"
#include "fuzz_common.h"
#include "input/load_menu.h"

namespace bw::fuzz {

int columns_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool multiple = (data[0] & 1) != 0;
  const int answer_lines = (data[0] >> 1) % 5;
  std::string_view rest = bw::fuzz::as_text(data + 1, size - 1);
  std::string answers = multiple ? "4\n" : "3\n";
  for (int k = 0; k < answer_lines && !rest.empty(); ++k) {
    answers += bw::fuzz::take_line(rest);
    answers += '\n';
  }
  answers += "\n\n\n";  // the waits after a failed read
  std::istringstream file{std::string(rest)};
  bw::fuzz::SilentConsole sc(answers);
  bw::RingSeriesSet set;
  bw::fuzz::run_step([&] { bw::loaddat(sc.con, file, set); });
  BW_FUZZ_CHECK(static_cast<size_t>(set.series_count) == set.values.size());
  for (size_t k = 0; k < set.values.size(); ++k)
    BW_FUZZ_CHECK(set.year_count[k] == static_cast<int>(set.values[k].size()) && set.year_count[k] <= bw::max_years);
  // Every stored value is a finite number: nothing later can repair an
  // infinity or a NaN that entered with the data.
  for (const auto& run : set.values)
    for (float v : run)
      BW_FUZZ_CHECK(std::isfinite(v));
  return 0;
}

}  // namespace bw::fuzz

#ifndef BRACKWELL_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bw::fuzz::columns_input(data, size); }
#endif
