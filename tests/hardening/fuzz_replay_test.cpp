// The inputs kept from fuzzing (tests/data/hardening/fuzz/<target>/), replayed
// through the same code as the fuzz targets: each must run without a crash,
// a sanitizer report (in the sanitizer build) or a broken invariant. An input
// that made a fuzz target fail is added here after the fix, so that the fault
// cannot come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define BRACKWELL_FUZZ_REPLAY
#include "../../fuzz/fuzz_columns.cpp"
#include "../../fuzz/fuzz_console.cpp"
#include "../../fuzz/fuzz_pith_layout.cpp"
#include "../../fuzz/fuzz_tucson.cpp"

namespace {

namespace fs = std::filesystem;

using Target = int (*)(const uint8_t*, size_t);

struct ReplayCase {
  const char* folder;
  Target target;
};

class FuzzReplay : public ::testing::TestWithParam<ReplayCase> {
 protected:
  // The targets write scratch files (offset files, censored data files) in
  // the current folder.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("brackwell_fuzz_replay_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
};

TEST_P(FuzzReplay, KeptInputsRunCleanly) {
  const fs::path folder = fs::path(BRACKWELL_TEST_DATA_DIR) / "hardening" / "fuzz" / GetParam().folder;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << folder;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(GetParam().target(bytes.data(), bytes.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values(ReplayCase{"tucson", bw::fuzz::tucson_input},
                                           ReplayCase{"columns", bw::fuzz::columns_input},
                                           ReplayCase{"pith_layout", bw::fuzz::pith_layout_input},
                                           ReplayCase{"console", bw::fuzz::console_input}),
                         [](const auto& info) { return std::string(info.param.folder); });

}  // namespace
