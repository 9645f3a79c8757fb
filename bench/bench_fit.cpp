// Timing of the smoothing splines and of the series curve fits on series of
// 100, 1000 and 6000 values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "fit/curvefits.h"
#include "fit/smoothing_spline.h"

namespace {

// Builds a repeatable ring-like series: a trend decaying from about 2.0 toward 0.5, a sine of
// period 18π (about 57 values) and small noise; the generator is reseeded on every call, so equal
// n gives equal values.
std::vector<float> ring_like(int n) {
  std::vector<float> y(static_cast<size_t>(n));
  unsigned s = 12345u;
  for (int t = 1; t <= n; ++t) {
    s = s * 1664525u + 1013904223u;
    // The top 24 bits of s divided by 2^24 lie in [0, 1), so the noise after the 0.2 factor lies
    // in [-0.1, 0.1).
    const float noise = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    y[static_cast<size_t>(t - 1)] =
        static_cast<float>(1.5 * std::exp(-0.01 * t) + 0.5 + 0.2 * std::sin(t / 9.0)) + 0.2f * noise;
  }
  return y;
}

void BM_spline1(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto y = ring_like(n);
  std::vector<float> fit(static_cast<size_t>(n));
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  // The fit buffer and console are made once outside the loop, so only the spline call is timed.
  for (auto _ : state) {
    bw::spline1(n, y, fit, 32, con);
    benchmark::DoNotOptimize(fit.data());
  }
}

void BM_spline2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto y = ring_like(n);
  std::vector<float> fit(static_cast<size_t>(n));
  std::vector<int> periods(static_cast<size_t>(n));
  // The periods are built once before timing, so each pass measures spline2 alone.
  bw::lsmake(n, 50, periods);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (auto _ : state) {
    bw::spline2(n, y, fit, periods, con);
    benchmark::DoNotOptimize(fit.data());
  }
}

void BM_curvefits(benchmark::State& state) {
  const int code_in = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const auto y = ring_like(n);
  std::vector<float> fit(static_cast<size_t>(n));
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (auto _ : state) {
    // A fresh copy of the option code each pass keeps every run starting from the same code, even
    // if curvefits writes back to it.
    int code = code_in;
    bw::curvefits(y, fit, n, n, code, 5.0f, 50, 1, con);
    benchmark::DoNotOptimize(fit.data());
  }
}

}  // namespace

BENCHMARK(BM_spline1)->Arg(100)->Arg(1000)->Arg(6000);
BENCHMARK(BM_spline2)->Arg(100)->Arg(1000)->Arg(6000);
// Three option codes times three lengths give nine cases, the first range being the code and the
// second n.
BENCHMARK(BM_curvefits)->ArgsProduct({{1, 8, -67}, {100, 1000, 6000}});
