// Costs of the adaptive smoothers and the simplex growth fits by series
// length: smooth is one O(n) pass, supsmu seven, lowess O(n x window).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "fit/growth_fits.h"
#include "fit/lowess.h"
#include "fit/running_median.h"
#include "fit/supsmu.h"

namespace {

// A deterministic series: a trend of 2.3 at t = 0 decaying toward 0.3, plus a sine whose phase
// grows with t squared, so the short-term part changes quickly along the series.
std::vector<float> ring_series(int n) {
  std::vector<float> y(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t)
    y[t] = static_cast<float>(0.3 + 2.0 * std::exp(-0.01 * t) + 0.2 * std::sin(1.3 * t * t + 0.7 * t));
  return y;
}

// Evenly spaced abscissas 1..n for the smoothers that take x values.
std::vector<float> positions(int n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  return x;
}

void BM_smooth_pass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n), x = positions(n);
  // Unit weights; smo and acvr are output buffers of n values, reused by every pass.
  std::vector<float> w(y.size(), 1.0f), smo(y.size()), acvr(y.size());
  for (auto _ : state) {
    // The span is the third entry of bw::spans, with the same arguments on every pass.
    bw::smooth(n, x, y, w, bw::spans.v[2], 1, 1e-6f, smo, acvr);
    benchmark::DoNotOptimize(smo.data());
  }
  // With Complexity set, the library fits the measured times against this n and reports the fitted
  // coefficient.
  state.SetComplexityN(n);
}
// A multiplier of 4 from 64 to 6000 runs n = 64, 256, 1024, 4096 and 6000.
BENCHMARK(BM_smooth_pass)->RangeMultiplier(4)->Range(64, 6000)->Complexity(benchmark::oN);

void BM_supsmu_cv(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n), x = positions(n);
  // The scratch buffer holds seven columns of n values.
  std::vector<float> w(y.size(), 1.0f), smo(y.size()), sc(7 * y.size());
  for (auto _ : state) {
    bw::supsmu(n, x, y, w, 1, 0.0f, 7.0f, smo, sc);
    benchmark::DoNotOptimize(smo.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_supsmu_cv)->RangeMultiplier(4)->Range(64, 6000)->Complexity(benchmark::oN);

// Fixed window of 30 points: cost grows with n only.
void BM_lowess_fixed_window(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n);
  std::vector<float> ys(y.size());
  for (auto _ : state) {
    // The first argument stays 6000 whatever n is; the fraction 30/n keeps the window at 30
    // points, e.g. n = 1024 gives f ≈ 0.029.
    bw::lowess(6000, y, ys, n, 30.0f / static_cast<float>(n));
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_lowess_fixed_window)->RangeMultiplier(4)->Range(64, 6000)->Complexity(benchmark::oN);

// Window of 30 percent of n: O(n^2).
void BM_lowess_fraction(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n);
  std::vector<float> ys(y.size());
  for (auto _ : state) {
    bw::lowess(6000, y, ys, n, 0.3f);
    benchmark::DoNotOptimize(ys.data());
  }
  state.SetComplexityN(n);
}
// The range stops at 4096, so the largest case is n = 4096 rather than 6000.
BENCHMARK(BM_lowess_fraction)->RangeMultiplier(4)->Range(64, 4096)->Complexity(benchmark::oNSquared);

void BM_running_median_w11(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> curve(y.size());
  for (auto _ : state) {
    // The window stays at 11 values, so only n changes the cost.
    bw::median_curve(y, n, 11, curve, con);
    benchmark::DoNotOptimize(curve.data());
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_running_median_w11)->RangeMultiplier(4)->Range(64, 6000)->Complexity(benchmark::oN);

// The regional median curve at the capacity: n = 6000 with windows up to
// 2001 years (one curve per signal-free iteration).
void BM_running_median_wide(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int w = static_cast<int>(state.range(1));
  auto y = ring_series(n);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> curve(y.size());
  for (auto _ : state) {
    bw::median_curve(y, n, w, curve, con);
    benchmark::DoNotOptimize(curve.data());
  }
}
// Each pair is (n, window): 6000 values with a narrow and a wide window, and 1000 values with 333.
BENCHMARK(BM_running_median_wide)->Args({6000, 101})->Args({6000, 2001})->Args({1000, 333})
    ->Unit(benchmark::kMillisecond);

// The regional lowess curve at the capacity with f = 2/3 (window of 4000).
void BM_lowess_regional(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto y = ring_series(n);
  std::vector<float> ys(y.size());
  for (auto _ : state) {
    // With n = 6000, f = 2/3 gives a window of 4000 values; with n = 1000 it gives about 667.
    bw::lowess(6000, y, ys, n, 2.0f / 3.0f);
    benchmark::DoNotOptimize(ys.data());
  }
}
BENCHMARK(BM_lowess_regional)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_growth_fit(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const int n = 300;
  auto y = ring_series(n);
  // A million blank lines give any prompt the fit shows an empty answer on every pass.
  std::istringstream in(std::string(1000000, '\n'));
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> curve(y.size());
  float slots[7];
  for (auto _ : state) {
    benchmark::DoNotOptimize(bw::regional_growth_fit(code, y, n, n, curve, slots, con));
    // Clearing the captured output each pass keeps it from growing over the run.
    out.str("");
  }
}
// Codes 3, 7 and 8, each on a series of 300 values.
BENCHMARK(BM_growth_fit)->Arg(3)->Arg(7)->Arg(8);

}  // namespace
