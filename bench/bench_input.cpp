// Loading a large Tucson ring-width file: 3000 series of about 460 rings
// each (about 10 MB), generated here.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "core/console.h"
#include "core/format.h"
#include "core/ring_series_set.h"
#include "input/tucson.h"

namespace {

// Writes Tucson text: three header lines, then decade lines of an 8-wide ID, a 4-digit year and up
// to ten 6-wide values, each series closed by 999.
std::string make_tucson_file(int series, int rings) {
  std::string text;
  // Reserves about rings/10 + 2 lines of 74 characters per series.
  text.reserve(static_cast<size_t>(series) * static_cast<size_t>(rings / 10 + 2) * 74);
  text += "BENCH  1 Synthetic site                                       PSME\n";
  text += "BENCH  2 Nowhere      Douglas-fir       1000M  0000 00000    __    1500 2000\n";
  text += "BENCH  3 Benchmark\n";
  unsigned state = 12345;
  for (int s = 0; s < series; ++s) {
    std::string id = "B" + std::to_string(s);
    // First years cycle through 1500..1536, so the length of the first line varies.
    int first = 1500 + s % 37;
    std::string line;
    int year = first;
    int k = 0;
    // k runs from 0 to rings inclusive: rings widths plus the 999 marker, 461 fields for 460
    // rings.
    while (k <= rings) {
      line = bw::fmt_a(id, 8) + bw::fmt_i(year, 4);
      // The first line runs only to the decade's end: first = 1503 gives 7 values, 1503 to 1509.
      int slots = k == 0 ? 10 - first % 10 : 10;
      for (int j = 0; j < slots && k <= rings; ++j, ++k) {
        state = state * 1103515245u + 12345u;
        int v = k == rings ? 999 : static_cast<int>(50 + (state >> 16) % 300);
        line += bw::fmt_i(v, 6);
      }
      text += line;
      text += '\n';
      // After the first line, first + slots is a decade start, e.g. 1503 + 7 = 1510.
      year = year == first ? first + slots : year + 10;  // the next decade
    }
  }
  return text;
}

void BM_LoadTucson3000(benchmark::State& st) {
  // Static, so the ten-megabyte text is built once for all runs.
  static const std::string text = make_tucson_file(3000, 460);
  st.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  bw::RingSeriesSet set;
  for (auto _ : st) {
    std::istringstream file(text);
    std::istringstream answers;
    std::ostringstream out;
    bw::Console con(answers, out);
    int flag = bw::load_tucson(con, file, "mr", set);
    // Requires 460 values in the last series, so the 999 marker must not be counted.
    if (flag != 0 || set.series_count != 3000 || set.year_count[2999] != 460) st.SkipWithError("load failed");
    benchmark::DoNotOptimize(set.values.data());
  }
  // The bytes processed turn the time into a throughput figure.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadTucson3000)->Unit(benchmark::kMillisecond);

}  // namespace
