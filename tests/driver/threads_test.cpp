// Whole runs of the program with one and with two threads: the console and
// every file written must be the same byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "driver/run_program.h"

namespace fs = std::filesystem;
using testutil::fresh_dir;
using testutil::read_file;
using testutil::run_in;
using testutil::write_file;

namespace {

// Every file of a run directory (name -> contents).
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// The first line where two texts differ (both versions), or "" when equal.
std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t line = 1, start = 0;
  for (size_t k = 0; k < a.size() && k < b.size() && a[k] == b[k]; ++k)
    if (a[k] == '\n') {
      ++line;
      start = k + 1;
    }
  auto rest = [&](const std::string& s) { return s.substr(start, s.find('\n', start) - start); };
  return "line " + std::to_string(line) + ": [" + rest(a) + "] / [" + rest(b) + "]";
}

std::string blank_lines(int n) { return std::string(static_cast<size_t>(n), '\n'); }

struct Case {
  const char* name;
  std::vector<std::string> inputs;  // paths below the source folder
  std::string list;                 // the list file
  std::string answers;              // after the list file name
};

class ThreadsRun : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadsRun, SameConsoleAndFilesWithOneAndTwoThreads) {
  const Case& c = GetParam();
  std::map<std::string, std::string> result[2];
  std::string console[2];
  for (int threads : {1, 2}) {
    const fs::path dir = fresh_dir(std::string("threads_") + c.name + "_" + std::to_string(threads));
    for (const std::string& in : c.inputs) {
      const fs::path from = fs::path(BRACKWELL_SOURCE_DIR) / in;
      fs::copy_file(from, dir / from.filename());
    }
    write_file(dir / "list.txt", c.list);
    const auto r = run_in(dir, "list.txt\n" + c.answers,
                          "BRACKWELL_PLOTS=off BRACKWELL_THREADS=" + std::to_string(threads));
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("Normal termination"), std::string::npos) << r.out;
    console[threads - 1] = r.out;
    result[threads - 1] = files_of(dir);
  }
  EXPECT_EQ(first_difference(console[0], console[1]), "") << "console";
  // The same files, each with the same bytes (stdout.txt is the console).
  std::vector<std::string> names[2];
  for (int k = 0; k < 2; ++k)
    for (const auto& [name, text] : result[k]) names[k].push_back(name);
  EXPECT_EQ(names[1], names[0]);
  EXPECT_GT(names[0].size(), 12u);  // the run wrote its files
  for (const auto& [name, text] : result[0]) {
    const auto other = result[1].find(name);
    if (other == result[1].end()) continue;
    EXPECT_EQ(first_difference(text, other->second), "") << name << " differs between one and two threads";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataSets, ThreadsRun,
    ::testing::Values(
        // Every answer at its default: age-dependent spline, biweight mean,
        // running RBAR, age-dependent stabilization.
        Case{"default", {"examples/co021.rwl"}, "co021.rwl\n", blank_lines(300)},
        // The Friedman smoother on a larger set (many iterations), the
        // neg. exponential on a floating chronology: other fits per series.
        Case{"friedman", {"tests/data/gp.rwl"}, "gp.rwl\n", "\n\n\n\n-5\n" + blank_lines(300)},
        Case{"negexp", {"tests/data/cana165.rwl"}, "cana165.rwl\n", "\n\n\n\n1\n" + blank_lines(300)},
        // Regional curve with the pith offsets: format, index mode, power,
        // selection, option -2, stiffness, the offset file read from columns
        // 1-4 without header lines.
        Case{"rcs",
             {"tests/data/gp.rwl", "tests/data/gp_pith_offsets.txt"},
             "gp.rwl\n",
             "\n\n\n\n-2\n\nT\ngp_pith_offsets.txt\n1\n0\n" + blank_lines(300)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
