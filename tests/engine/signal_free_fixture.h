#pragma once
// Small data sets and a harness that runs the engine on them in a fresh
// directory with scripted console input.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "engine/engine.h"
#include "plots/plots.h"

namespace sftest_fixture {

struct SeriesData {
  std::string id;
  int first_year;
  std::vector<float> values;
};

inline bw::RingSeriesSet make_set(const std::vector<SeriesData>& series, float added = 0.0f) {
  bw::RingSeriesSet set;
  set.header_lines[0] = "Fixture title";
  set.header_lines[0].resize(100, ' ');
  for (const auto& s : series) {
    std::vector<float> v = s.values;
    for (float& x : v) x += added;
    bw::append_series(set, s.id, s.first_year, v);
  }
  bw::recompute_set_span(set);
  return set;
}

// A series of n values from first_year: a declining growth curve with a
// wiggle, so that fits and chronologies have something to work on.
inline SeriesData growth_series(const std::string& id, int first_year, int n, float level, float phase) {
  SeriesData s{id, first_year, {}};
  for (int k = 0; k < n; ++k) {
    const float year = static_cast<float>(first_year + k);
    const float trend = level * std::exp(-0.02f * static_cast<float>(k)) + 0.3f;
    const float common = 0.25f * std::sin(year * 0.7f) + 0.15f * std::cos(year * 0.23f);
    const float own = 0.1f * std::sin(static_cast<float>(k) * 1.3f + phase);
    s.values.push_back(trend * (1.0f + common) + own);
  }
  return s;
}

// Changes to a fresh directory for the lifetime of the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name) {
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("brackwell_engine_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~TempDir() {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return dir_; }

 private:
  std::filesystem::path old_, dir_;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Options of a test run: questions of the later stages are avoided
// (no spline stabilization), the arithmetic mean is used, and the loop
// stops after the first iteration unless a threshold is given.
inline bw::RunOptions test_options(int curve_option, int residuals) {
  bw::RunOptions o;
  o.curve_option = curve_option;
  o.saved_curve_option = curve_option;
  o.residuals = residuals;
  o.index_mode = residuals == 1 ? 2 : 1;
  o.mean_method = 1;
  o.stabilization = 0;
  o.saved_stabilization = 0;
  o.convergence = 1e30f;
  return o;
}

// One engine call with scripted input (blank answers by default).
struct EngineRun {
  std::string console;
  std::string log;
  bool ended = false;
  bw::EndKind end_kind = bw::EndKind::normal;
};

inline EngineRun run_engine(const bw::RingSeriesSet& set, bw::RunOptions& options, bw::EngineState& state,
                            const std::string& data_file = "site.rwl",
                            const std::string& input = std::string(200, '\n')) {
  std::istringstream in(input);
  std::ostringstream out, log;
  bw::Console con(in, out);
  auto plots = bw::make_plot_layer(con, bw::PlotMode::off);
  std::vector<int> pith(static_cast<size_t>(set.series_count), 0);
  const bw::EngineInput engine_input{set, data_file, pith, 0};
  EngineRun r;
  try {
    bw::run_signal_free(con, log, engine_input, options, state, *plots);
  } catch (const bw::ProgramEnding& e) {
    r.ended = true;
    r.end_kind = e.kind;
  }
  r.console = out.str();
  r.log = log.str();
  return r;
}

inline bool all_finite(const std::vector<float>& x) {
  for (float v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace sftest_fixture
