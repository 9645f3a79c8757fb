// Fuzz target: the layout typed for the pith offset file and the reading of
// the offsets. The first line is the typed layout (the dialogue keeps 40
// characters); the rest is the offset file. The layout is parsed and used to
// read values directly, then the whole pith offset dialogue reads the file
// with the typed layout (method 2) and in columns 1-4 (method 1).
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "core/edit_layout.h"
#include "core/ring_series_set.h"
#include "fuzz_common.h"
#include "input/pith_offsets.h"

namespace {

const std::string& offset_file_name() {
  static const std::string name = "brackwell_fuzz_pith_" + std::to_string(::getpid()) + ".txt";
  return name;
}

const bw::RingSeriesSet& five_series() {
  static const bw::RingSeriesSet set = [] {
    bw::RingSeriesSet s;
    std::vector<float> run(50, 1.0f);
    for (int i = 0; i < 5; ++i) bw::append_series(s, "S" + std::to_string(i + 1), 1900 + i, run);
    return s;
  }();
  return set;
}

}  // namespace

namespace bw::fuzz {

int pith_layout_input(const uint8_t* data, size_t size) {
  std::string_view rest = bw::fuzz::as_text(data, size);
  const std::string layout_text(bw::fuzz::take_line(rest));

  if (std::optional<bw::EditLayout> layout = bw::parse_layout(layout_text)) {
    std::istringstream in{std::string(rest)};
    std::vector<float> values(16);
    const bw::LayoutReadResult r = bw::read_layout_values(in, *layout, std::span<float>(values));
    BW_FUZZ_CHECK(r.values_read >= 0 && r.values_read <= 16);
  }

  // The dialogue reads a file by name: the rest of the input is that file.
  {
    std::ofstream f(offset_file_name(), std::ios::binary | std::ios::trunc);
    f << rest;
  }
  std::vector<int> offsets(8, 0);
  int flag = 0;
  const std::string typed = layout_text.substr(0, 40);
  for (const std::string& script :
       {"T\n" + offset_file_name() + "\n2\n0\n" + typed + "\n\\\n",
        "T\n" + offset_file_name() + "\n1\n1\n\\\n"}) {
    bw::fuzz::SilentConsole sc(script);
    bw::fuzz::run_step([&] { bw::pithy(sc.con, 8, offsets, flag, "site.rwl", five_series()); });
    BW_FUZZ_CHECK(flag == 0 || flag == 1);
  }
  return 0;
}

}  // namespace bw::fuzz

#ifndef BRACKWELL_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bw::fuzz::pith_layout_input(data, size); }
#endif
