// The per-series and per-year kernels of one signal-free iteration of the
// default run, on synthetic sets of 150, 1000 and 3000 series (100 to 600
// years within 2000 years): the age-dependent spline of every series
// (curvefits option 8, stiffness 50), its residual indices (calind) and the
// biweight mean chronology of the year-aligned indices (robsum).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "core/chronology.h"
#include "core/console.h"
#include "fit/curvefits.h"
#include "stats/index_computation.h"
#include "stats/mean_chronology.h"

namespace {

struct RingSet {
  int span = 2000;
  std::vector<int> first;               // year position of every series
  std::vector<std::vector<float>> rw;   // ring widths of every series
};

RingSet make_rings(int series, unsigned seed) {
  RingSet s;
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> len(100, 600);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int backbone = 0;  // the first series tile the span, so every year has a value
  for (int i = 0; i < series; ++i) {
    int n = len(g);
    int f = 0;
    if (backbone < s.span) {
      f = std::min(backbone, s.span - 100);
      n = std::min(n, s.span - f);
      backbone = f + n >= s.span ? s.span : f + n - 50;
    } else {
      f = std::uniform_int_distribution<int>(0, s.span - n)(g);
    }
    std::vector<float> w(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t)
      w[t] = (0.4f + 2.0f * std::exp(-0.015f * static_cast<float>(t))) * (1.0f + 0.3f * u(g));
    s.first.push_back(f);
    s.rw.push_back(std::move(w));
  }
  return s;
}

void BM_iteration_kernels(benchmark::State& state) {
  const int series = static_cast<int>(state.range(0));
  const RingSet s = make_rings(series, 16000u + static_cast<unsigned>(series));
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> matrix(static_cast<size_t>(series) * static_cast<size_t>(s.span), -999.0f);
  std::vector<float> fit(600), index(600);
  bw::Chronology chron;
  for (auto _ : state) {
    for (int i = 0; i < series; ++i) {
      const std::vector<float>& y = s.rw[static_cast<size_t>(i)];
      const int n = static_cast<int>(y.size());
      int code = 8;
      bw::curvefits(y, fit, n, n, code, 0.0f, 50, 0, con);
      bw::calind(y, fit, index, n, bw::index_residuals);
      std::copy(index.begin(), index.begin() + n,
                matrix.begin() + static_cast<ptrdiff_t>(i) * s.span + s.first[static_cast<size_t>(i)]);
    }
    bw::robsum(con, {matrix, s.span}, s.span, series, chron, bw::mean_biweight);
    benchmark::DoNotOptimize(chron.mean.data());
  }
}
BENCHMARK(BM_iteration_kernels)->Arg(150)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
