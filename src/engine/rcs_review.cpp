// The user's review of the regional curve in the first pass: the curve is
// built, plotted and checked, and the user may ask for another curve, cut
// the fit at a biological age, or ask for the per-series plots.
#include <optional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "engine/engine.h"
#include "engine/regional_curve.h"
#include "plots/plots.h"
#include "stats/common_interval.h"

namespace bw {

namespace {

// A blank answer counts as F.
bool answered_false(char a) { return a == ' ' || a == 'F' || a == 'f'; }

// The first fitted value after minpith that is not above 0 (missing ages
// aside) means the curve cannot serve as a divisor.
bool goes_south(const RcsState& rcs) {
  for (int a = rcs.minpith + 1; a <= rcs.nrc; ++a) {
    const float v = rcs.frc[static_cast<std::size_t>(a - 1)];
    if (v != no_value && !(v > 0.0f)) return true;
  }
  return false;
}

void south_warning(Console& con) {
  con.blank();
  con.at(4, "**************** WARNING ****************");
  con.at(4, "    Regional Curve goes south (negative) ");
  con.at(4, " Suggest choosing another RCS configuration.");
  con.blank();
  con.at(4, "**************** WARNING ****************");
  con.raw_line("                   Hit RETURN to Continue");
  con.wait_return();
}

char ask_true_false(Console& con, std::string_view question) {
  con.blank();
  con.prompt(question, 50);
  return con.read_char();
}

// The truncation age: 1..L-1 cuts the fit there; 0 or L and above leave the
// curve whole (said on the console); a negative or unreadable answer asks
// again.
int ask_truncation(Console& con, int L) {
  for (;;) {
    con.blank();
    con.blank();
    con.at(4, "Enter Biological Year beyond which not to use");
    std::string prompt;
    put_at(prompt, 4, "in the estimation of the Regional model");
    put_at(prompt, 50, "==> ");
    con.raw(prompt);
    con.flush();
    const std::optional<int> v = con.read_int_free();
    if (!v || *v < 0) continue;
    if (*v == 0 || *v >= L) {
      con.at(4, "No truncation: the Regional model uses all " + std::to_string(L) +
                    " Biological Years");
      return 0;
    }
    return *v;
  }
}

}  // namespace

bool rcs_review(EngineCall& call) {
  RcsState& rcs = call.state.rcs;
  const RingSeriesSet& set = call.input.set;
  std::vector<std::span<const float>> runs(static_cast<std::size_t>(set.series_count));
  for (int i = 0; i < set.series_count; ++i) runs[static_cast<std::size_t>(i)] = set.run(i);

  // Every call starts afresh: untruncated, no history, no floor noted.
  rcs.rc_truncation = 0;
  rcs.plot_lots = 0;
  rcs.floor_applied = 0;
  rcs.switch_code = 0;
  rcs.switch_iteration = 0;
  rcs.switch_frc.clear();
  rcs.curve_series = -1;
  rcs.plot_series = FloatMatrix{};

  for (;;) {
    rcs.fit_code = call.options.curve_option;
    rcurve(call, runs, rcs);
    call.options.curve_option = rcs.fit_code;
    plt1(call.plots, rcs.rc, rcs.frc, 1, rcs.nrc - rcs.minpith, no_value, "Initial RC and MVF fit",
         rcs.minpith);
    // The reviewed curve is pass 1 of the history; a new review pass replaces it.
    rcs.history_rc.clear();
    rcs.history_frc.clear();
    rcs.pass_count = 0;
    rcs_add_pass(rcs, rcs.rc, rcs.frc);

    if (goes_south(rcs)) south_warning(call.con);

    if (!answered_false(ask_true_false(call.con, "Different RCS detrending? [T]rue or <[F]>alse"))) {
      call.options.rcs_reselect = 1;
      return false;
    }
    call.options.rcs_reselect = 0;
    if (!answered_false(ask_true_false(call.con, "Truncate Regional Curve?  [T]rue or <[F]>alse"))) {
      comint(call.con, max_series, set.first_year, set.series_ids, set.year_count, set.series_count);
      rcs.rc_truncation = ask_truncation(call.con, rcs.nrc - rcs.minpith);
      continue;
    }
    rcs.plot_lots =
        answered_false(ask_true_false(call.con, "Plot lots of tree rings?  [T]rue or <[F]>alse")) ? 0 : 1;
    return true;
  }
}

}  // namespace bw
