#pragma once
// Runs the built program in a fresh temporary directory with scripted
// standard input and captures its console output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testutil {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::filesystem::path dir;
};

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Removes the directories made by fresh_dir when the test that made them
// passes; a failed test leaves its directory for inspection.
class FreshDirCleanup : public ::testing::EmptyTestEventListener {
 public:
  std::vector<std::filesystem::path> dirs;
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (info.result() != nullptr && info.result()->Passed()) {
      std::error_code ec;
      for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
    }
    dirs.clear();
  }
};

// The listener, added to the test program's listeners on first use (they
// own it from then on).
inline FreshDirCleanup& fresh_dir_cleanup() {
  static FreshDirCleanup* cleanup = [] {
    auto* c = new FreshDirCleanup;
    ::testing::UnitTest::GetInstance()->listeners().Append(c);
    return c;
  }();
  return *cleanup;
}

inline std::filesystem::path fresh_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("brackwell_test_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  fresh_dir_cleanup().dirs.push_back(dir);
  return dir;
}

// Files named in `files` must already be in dir. Plots are off unless the
// caller names another mode (env is put before the command, e.g.
// "BRACKWELL_PLOTS=files").
inline ProgramRun run_in(const std::filesystem::path& dir, const std::string& input,
                         const std::string& env = "BRACKWELL_PLOTS=off") {
  ProgramRun r;
  r.dir = dir;
  write_file(dir / "stdin.txt", input);
  std::string cmd = "cd '" + dir.string() + "' && " + env + " '" + BRACKWELL_EXE +
                    "' < stdin.txt > stdout.txt 2>&1";
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / "stdout.txt");
  return r;
}

}  // namespace testutil
