#include "driver/engine_loop.h"

#include "select/pith_selection.h"

#include <algorithm>
#include <span>

#include "core/format.h"
#include "driver/power_transform.h"

namespace bw {

std::string constant_line(float added_constant) {
  std::string s = " CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?): ";
  put_at(s, 63, fmt_f(added_constant, 8, 3));
  return s;
}

namespace {

// The selected values from the backup, each plus the constant.
void restore_values(DriverState& st, float added_constant) {
  for (int i = 0; i < st.set.series_count; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    std::vector<float>& run = st.set.values[ui];
    const std::vector<float>& saved = st.backup[ui];
    run.resize(saved.size());
    for (std::size_t k = 0; k < saved.size(); ++k) run[k] = saved[k] + added_constant;
  }
}

}  // namespace

void engine_loop(Console& con, DriverState& st, const std::string& data_file,
                 const CurveFitData& data, const EngineFunction& engine) {
  RunOptions& opt = st.options;
  std::ostream& log = st.run_log;
  // A curve fit starts afresh: the restarts of an earlier curve fit of the
  // same data set do not carry over.
  opt.retry_count = 0;
  for (;;) {
    const bool first_try = opt.retry_count == 0;
    // 14. Measurements from the backup plus the constant.
    opt.added_constant = static_cast<float>(opt.retry_count) * 0.1f;
    restore_values(st, opt.added_constant);

    // 15. Adaptive power transformation.
    if (opt.power_transform == 1) {
      if (first_try) log << "\n THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED\n";
      slpt1(st.set, opt.mean_power);
    }

    // 16. The constant (and the mean power).
    const std::string line = constant_line(opt.added_constant);
    if (first_try) {
      con.blank();
      log << '\n';
    }
    con.raw_line(line);
    log << line << '\n';
    if (opt.power_transform == 1) {
      std::string power = " THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ";
      put_at(power, 63, fmt_f(opt.mean_power, 8, 3));
      log << power << '\n';
    }
    if (first_try) {
      con.blank();
      con.line("OKAY, LET US BEGIN:");
    }

    // 18. The engine, always with the option as the user chose it.
    opt.curve_option = opt.saved_curve_option;
    // Pith offsets of the selected series: each kept series' file offset
    // plus the rings the selection cut from its start.
    const std::vector<int> pith = selected_pith_offsets(st.pith, st.selection, st.set.series_count);
    const EngineInput input{st.set, data_file, pith, st.pith.flag};
    engine(con, log, input, opt, st.engine, *st.plots);

    // 19. Another regional curve, a restart, or done.
    if (opt.rcs_reselect == 1) {
      opt.retry_count = 0;
      opt.curve_option = -2;
      rcs_curve_menu(con, log, opt, data);
      continue;
    }
    if (opt.retry_count >= 1 && opt.retry_count <= max_restarts) continue;
    break;
  }
}

}  // namespace bw
