#pragma once
// Shared pieces of the plot tests: a temporary working folder (saves and
// page files land there), a console with scripted input, and lookups in the
// recorded calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "plots/plots.h"
#include "plots/recording_layer.h"

namespace plottest {

// Runs each test in a fresh temporary folder and returns to the old one.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("brackwell_plots_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;

 private:
  std::filesystem::path old_;
};

// A console with scripted input and captured output.
struct ScriptedConsole {
  std::istringstream in;
  std::ostringstream out;
  bw::Console con;
  explicit ScriptedConsole(const std::string& input = "") : in(input), con(in, out) {}
};

// Points of the recorded line calls.
inline std::vector<bw::PlotRecord> lines(const bw::RecordingLayer& layer) {
  return layer.of("line");
}

// Sorted names of the regular files of a folder.
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace plottest
