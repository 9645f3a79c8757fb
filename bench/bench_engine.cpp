// The whole engine on synthetic data sets of 150, 1000 and 3000 series of
// 100-600 years within 2000 years, with the default options (residuals of
// power-transformed data, age-dependent spline 50, biweight mean, window 51,
// threshold 0.0001), plots off. Runs through the driver's engine loop, so
// restarts with a constant are included. Counters: engine iterations of the
// last attempt, attempts, iterations of all attempts, seconds per iteration
// (whole loop time over all iterations), peak resident memory.
//
// Peak memory is the process's: run one size per process for its own figure,
// e.g. brackwell_bench --benchmark_filter=Engine/3000
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ring_series_set.h"
#include "driver/batch.h"
#include "driver/engine_loop.h"
#include "engine/engine.h"
#include "engine/year_coverage.h"

namespace {

constexpr int bench_span = 2000;

// Series with a negative-exponential growth trend, a common climate signal
// and their own noise; every year of the span is covered.
bw::RingSeriesSet synthetic_set(int series, unsigned seed) {
  std::mt19937 g(seed);
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::uniform_int_distribution<int> length(100, 600);
  std::vector<float> climate(bench_span);
  float ar = 0.0f;
  for (int y = 0; y < bench_span; ++y) {
    ar = 0.5f * ar + 0.15f * nd(g);
    climate[static_cast<size_t>(y)] =
        1.0f + 0.15f * std::sin(6.2831853f * static_cast<float>(y) / 23.0f) + ar;
  }
  std::vector<int> first(static_cast<size_t>(series)), len(static_cast<size_t>(series));
  for (int i = 0; i < series; ++i) {
    len[static_cast<size_t>(i)] = length(g);
    first[static_cast<size_t>(i)] =
        std::uniform_int_distribution<int>(0, bench_span - len[static_cast<size_t>(i)])(g);
  }
  // Cover the whole span: the first and last series touch its ends, and a
  // series is moved to every uncovered stretch.
  first[0] = 0;
  first[static_cast<size_t>(series - 1)] = bench_span - len[static_cast<size_t>(series - 1)];
  for (int pass = 0; pass < 100; ++pass) {
    std::vector<int> depth(bench_span, 0);
    for (int i = 0; i < series; ++i)
      for (int k = 0; k < len[static_cast<size_t>(i)]; ++k) ++depth[static_cast<size_t>(first[static_cast<size_t>(i)] + k)];
    int gap = -1;
    for (int y = 0; y < bench_span && gap < 0; ++y)
      if (depth[static_cast<size_t>(y)] == 0) gap = y;
    if (gap < 0) break;
    const int i = 1 + static_cast<int>(g() % static_cast<unsigned>(series - 2));
    first[static_cast<size_t>(i)] = std::min(gap, bench_span - len[static_cast<size_t>(i)]);
  }
  bw::RingSeriesSet set;
  set.header_lines[0] = std::string("Synthetic benchmark set") + std::string(77, ' ');
  for (int i = 0; i < series; ++i) {
    const int n = len[static_cast<size_t>(i)];
    const float a = 1.0f + 1.5f * std::fabs(nd(g)), b = 0.005f + 0.01f * std::fabs(nd(g)), c = 0.3f;
    std::vector<float> v(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const float trend = a * std::exp(-b * static_cast<float>(k)) + c;
      const float w = trend * climate[static_cast<size_t>(first[static_cast<size_t>(i)] + k)] * (1.0f + 0.1f * nd(g));
      v[static_cast<size_t>(k)] = std::max(0.01f, std::round(w * 1000.0f) / 1000.0f);
    }
    std::string id = std::to_string(i);
    id = "S" + std::string(5 - std::min<size_t>(5, id.size()), '0') + id;
    bw::append_series(set, id, 1001 + first[static_cast<size_t>(i)], v);
  }
  bw::recompute_set_span(set);
  return set;
}

double peak_megabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Engine(benchmark::State& state) {
  const int series = static_cast<int>(state.range(0));
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / ("brackwell_bench_engine_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);

  bw::RingSeriesSet selected = synthetic_set(series, 20240601u + static_cast<unsigned>(series));
  long rings = 0;
  for (int i = 0; i < selected.series_count; ++i) rings += selected.year_count[static_cast<size_t>(i)];
  int iterations = 0, attempts = 0, all_iterations = 0;
  double seconds = 0;
  for (auto _ : state) {
    std::istringstream in(std::string(1000, '\n'));
    std::ostringstream out;
    bw::Console con(in, out);
    bw::DriverState st;
    st.set = selected;
    st.backup = selected.values;
    st.plots = bw::make_plot_layer(con, bw::PlotMode::off);
    st.run_log.open("bench_out.txt");
    st.options.index_mode = 3;
    st.options.residuals = 1;
    st.options.power_transform = 1;
    st.options.curve_option = st.options.saved_curve_option = 8;
    st.options.spline_stiffness = 50;
    st.options.mean_method = 2;
    st.options.rbar_window = 51;
    st.options.convergence = 0.0001f;
    const bw::CurveFitData data{1, 300, "bench.rwl", st.set, st.pith};
    attempts = 0;
    all_iterations = 0;
    auto counted = [&](bw::Console& c, std::ostream& l, const bw::EngineInput& i, bw::RunOptions& o,
                       bw::EngineState& e, bw::PlotLayer& p) {
      ++attempts;
      bw::run_signal_free(c, l, i, o, e, p);
      // A restart request reports the iteration before the one that rose.
      const bool restart = o.retry_count >= 1 && o.retry_count <= bw::max_restarts;
      all_iterations += e.iteration_count + (restart ? 1 : 0);
    };
    const auto t0 = std::chrono::steady_clock::now();
    bw::engine_loop(con, st, "bench.rwl", data, counted);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    iterations = st.engine.iteration_count;
  }
  state.counters["series"] = series;
  state.counters["rings"] = static_cast<double>(rings);
  state.counters["iterations"] = iterations;
  state.counters["attempts"] = attempts;
  state.counters["all_iterations"] = all_iterations;
  state.counters["s_per_iter"] = all_iterations > 0 ? seconds / all_iterations : 0.0;
  state.counters["peak_MB"] = peak_megabytes();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_Engine)->Name("Engine")->Arg(150)->Arg(1000)->Arg(3000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
