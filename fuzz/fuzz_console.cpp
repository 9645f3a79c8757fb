// Fuzz target: the answers typed at the console. The input is the whole
// typed stream: it goes through the dialogue of a first and a second data
// set (index mode, series selection with censoring and truncation, curve-fit
// menus with their follow-up questions, mean, RBAR window, stabilization,
// convergence, another curve fit, reuse) and the regional-curve menu, and
// every line also goes through the number readers directly. Censored data
// files are written in the current folder.
#include <cmath>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "driver/options_dialogue.h"
#include "fuzz_common.h"
#include "input/pith_offsets.h"
#include "select/series_selection.h"

namespace bw::fuzz {

int console_input(const uint8_t* data, size_t size) {
  const std::string text(bw::fuzz::as_text(data, size));

  std::string_view lines = text;
  while (!lines.empty()) {
    std::string_view line = bw::fuzz::take_line(lines);
    (void)bw::intfrm(line);
    (void)bw::freeform_int(line);
    (void)bw::first_item(line);
    if (std::optional<double> v = bw::freeform_real(line)) (void)std::isfinite(*v);
  }

  bw::fuzz::SilentConsole sc(text);
  std::ostringstream log;
  bw::RingSeriesSet set;
  std::vector<float> run(40, 1.0f);
  bw::append_series(set, "AAA01", 1900, run);
  bw::append_series(set, "AAA02", 1910, run);
  std::vector<float> longer(120, 2.0f);
  bw::append_series(set, "AAA03", 1850, longer);
  bw::PithOffsets pith;
  bw::RunOptions opt;

  bool going = true;
  for (int number = 1; number <= 2 && going; ++number) {
    bw::RingSeriesSet selected = set;
    const bw::CurveFitData fit{number, 60, "site.rwl", selected, pith};
    going = bw::fuzz::run_step([&] {
      bw::index_mode_dialogue(sc.con, log, opt, number);
      bw::series_selection(sc.con, log, selected, "site.rwl");
      BW_FUZZ_CHECK(selected.series_count >= 0 && selected.series_count <= set.series_count);
      bw::processing_options(sc.con, log, opt, fit);
      while (bw::different_curve_fit(sc.con, log, opt, number)) bw::processing_options(sc.con, log, opt, fit, true);
      bw::reuse_question(sc.con, opt);
    });
    // What the dialogue stored must be usable by the engine.
    BW_FUZZ_CHECK(opt.convergence > 0.0f && std::isfinite(opt.convergence));
    BW_FUZZ_CHECK(opt.rbar_window >= 25 && opt.rbar_window % 2 == 1);
  }
  if (going) {
    const bw::CurveFitData fit{2, 60, "site.rwl", set, pith};
    bw::fuzz::run_step([&] { bw::rcs_curve_menu(sc.con, log, opt, fit); });
  }
  BW_FUZZ_CHECK(opt.spline_stiffness >= 2 && opt.spline_stiffness <= 6000);
  return 0;
}

}  // namespace bw::fuzz

#ifndef BRACKWELL_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return bw::fuzz::console_input(data, size); }
#endif
