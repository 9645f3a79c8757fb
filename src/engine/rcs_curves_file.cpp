// After the signal-free loop: the regional-curve history file and the two
// history plots.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "core/file_names.h"
#include "core/format.h"
#include "core/output_file.h"
#include "engine/engine.h"
#include "engine/regional_curve.h"
#include "plots/plots.h"

namespace bw {

namespace {

// Longest file name the engine builds; longer names are cut.
constexpr std::size_t name_field = 80;

// A curve value in 8 columns with 2 decimals; a value that the field cannot
// show (or that is not a number) is written as no value.
std::string value_field(float v) {
  std::string f = fmt_f(v, 8, 2);
  if (!std::isfinite(v) || f.find('*') != std::string::npos) f = fmt_f(no_value, 8, 2);
  return f;
}

// Age a reads element a - 1; an age outside 1..size, such as 0 or an age beyond a shorter pass's
// curve, gives no_value, so every pass fills all nrc rows.
float at_age(const std::vector<float>& curve, int a) {
  return a >= 1 && a <= static_cast<int>(curve.size()) ? curve[static_cast<std::size_t>(a - 1)] : no_value;
}

}  // namespace

// The name is cut at 80 characters even when that cuts into the suffix: a 75-character base name
// plus the 14-character suffix (89) keeps only its first 80.
std::string rcs_curves_file_name(std::string_view data_file) {
  std::string name = base_name(data_file) + "_RCScurves.txt";
  if (name.size() > name_field) name.resize(name_field);
  return name;
}

void write_rcs_curves(std::ostream& out, const RcsState& rcs) {
  const std::size_t passes = rcs.history_rc.size();
  // The header has one RC/fRC column pair per stored pass.
  std::string line = " Bio Year ";
  for (std::size_t p = 0; p < passes; ++p) {
    if (p > 0) line += ' ';
    line += "    RC     fRC ";
  }
  out << line << '\n';
  // There is one line per biological age 1..nrc, with the age first in 8 columns and two 8-column
  // values per pass.
  for (int a = 1; a <= rcs.nrc; ++a) {
    line = fmt_f(static_cast<double>(a), 8, 2);
    for (std::size_t p = 0; p < passes; ++p) {
      line += value_field(at_age(rcs.history_rc[p], a));
      line += value_field(at_age(rcs.history_frc[p], a));
    }
    out << line << '\n';
  }
}

FloatMatrix rcs_history_matrix(const RcsState& rcs) {
  FloatMatrix m;
  const int passes = static_cast<int>(rcs.history_rc.size());
  // The matrix has nrc rows and two columns per stored pass, filled with no_value before the
  // passes are copied in.
  m.assign(rcs.nrc, 2 * passes, no_value);
  for (int p = 0; p < passes; ++p)
    for (int a = 1; a <= rcs.nrc; ++a) {
      m.at(a - 1, 2 * p) = at_age(rcs.history_rc[static_cast<std::size_t>(p)], a);
      m.at(a - 1, 2 * p + 1) = at_age(rcs.history_frc[static_cast<std::size_t>(p)], a);
    }
  return m;
}

void rcs_after_loop(EngineCall& call) {
  const RcsState& rcs = call.state.rcs;
  const std::string name = rcs_curves_file_name(call.input.data_file);
  std::ofstream file;
  open_output(call.con, file, name);
  write_rcs_curves(file, rcs);
  close_output(call.con, file, name);

  const int stored = static_cast<int>(rcs.history_rc.size());
  // pass_count counts every fit, but only the first max_history_passes are stored; for example,
  // 250 fits keep 199 and print this note.
  if (rcs.pass_count > stored)
    call.con.line("NOTE: " + std::to_string(rcs.pass_count) + " regional curve fits; the first " +
                  std::to_string(stored) + " are kept in " + name + " and its plots");

  const FloatMatrix history = rcs_history_matrix(rcs);
  // plt4 takes the ages after minpith (nrc - minpith of them, starting at minpith); plt5 takes all
  // nrc ages from 0.
  plt4(call.plots, history.view(), rcs.nrc - rcs.minpith, stored, rcs.minpith, no_value);
  plt5(call.plots, history.view(), rcs.nrc, stored, 0, no_value);
}

}  // namespace bw
