// Speed of the heaviest chronology statistics: the running RBAR and the mean
// chronology at the data set capacities.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "stats/mean_chronology.h"
#include "stats/running_rbar.h"

namespace {

// data is series-major, value of series i at year offset y at i·span + y, with -999 where a series
// has no value; depth counts series per year.
struct SyntheticSet {
  int first = 1;
  int span = 0;
  int rows = 0;
  std::vector<int> fy, ly;
  std::vector<float> data;
  std::vector<float> depth;
};

// Series sharing a common signal, with spans drawn from min_len..max_len
// inside the set span (every series the full span when min_len = span).
SyntheticSet make_set(int series, int span, int min_len, int max_len, unsigned seed) {
  SyntheticSet s;
  s.span = span;
  s.rows = span;
  std::mt19937 g(seed);
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::vector<float> signal(static_cast<size_t>(span));
  for (float& v : signal) v = 0.3f * nd(g);
  s.data.assign(static_cast<size_t>(series) * static_cast<size_t>(span), -999.0f);
  s.depth.assign(static_cast<size_t>(span), 0.0f);
  for (int i = 0; i < series; ++i) {
    // With min_len = max_len = span the length is the whole span and the offset can only be 0.
    const int len = min_len + static_cast<int>(g() % static_cast<unsigned>(max_len - min_len + 1));
    // The offset lies in 0..span − len, so the series fits: span 2000 and len 600 give 0..1400.
    const int f = static_cast<int>(g() % static_cast<unsigned>(span - len + 1));
    // First and last years count from first = 1: offset 0 and length 600 give years 1 to 600.
    s.fy.push_back(s.first + f);
    s.ly.push_back(s.first + f + len - 1);
    for (int y = f; y < f + len; ++y) {
      s.data[static_cast<size_t>(i) * static_cast<size_t>(span) + static_cast<size_t>(y)] =
          1.0f + signal[static_cast<size_t>(y)] + 0.3f * nd(g);
      s.depth[static_cast<size_t>(y)] += 1.0f;
    }
  }
  // Years nobody covers are not produced by these sizes, but keep depth >= 1.
  return s;
}

void run_runbar(benchmark::State& state, const SyntheticSet& s) {
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  // The year table covers years first to first + span − 1, i.e. 1 to span.
  bw::YearTable yt{s.fy, s.ly, s.first, s.first + s.span - 1};
  for (auto _ : state) {
    // The chronology, table and windows are rebuilt every pass, so each call starts from a
    // chronology of ones and the same depths.
    bw::RbarChronology chron;
    chron.chronology.assign(static_cast<size_t>(s.span), 1.0f);
    bw::RbarTable table;
    table.sample_depth = s.depth;
    std::vector<bw::RbarWindow> windows;
    std::ostringstream file;
    const int k = bw::runbar(con, {s.data, s.rows}, chron, yt, static_cast<int>(s.fy.size()), windows,
                             table, 51, 50, file, 1);
    benchmark::DoNotOptimize(k);
  }
}

void BM_runbar_150x2000(benchmark::State& state) {
  // Static, so the set is generated once and the timing covers runbar only.
  static const SyntheticSet s = make_set(150, 2000, 2000, 2000, 1);
  run_runbar(state, s);
}
BENCHMARK(BM_runbar_150x2000)->Unit(benchmark::kMillisecond);

void BM_runbar_3000_spans100to600(benchmark::State& state) {
  static const SyntheticSet s = make_set(3000, 2000, 100, 600, 2);
  run_runbar(state, s);
}
BENCHMARK(BM_runbar_3000_spans100to600)->Unit(benchmark::kMillisecond);

void BM_robsum_3000x6000(benchmark::State& state) {
  // 3000 full-span series of 6000 years: 18 million floats, about 72 MB.
  static const SyntheticSet s = make_set(3000, 6000, 6000, 6000, 3);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::Chronology c;
  for (auto _ : state) {
    bw::robsum(con, {s.data, s.rows}, s.span, 3000, c, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(c.mean.data());
  }
}
// The argument is passed to robsum as its method, one case for 1 and one for 2.
BENCHMARK(BM_robsum_3000x6000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
