#pragma once
// Runs the built program in a fresh temporary directory with scripted
// standard input and captures its console output and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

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

inline std::filesystem::path fresh_dir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("brackwell_test_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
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
