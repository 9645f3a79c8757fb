#include "stats/stabilization.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/dialogue_lines.h"
#include "core/format.h"
#include "engine/rescale.h"
#include "fit/curvefits.h"
#include "fit/smoothing_spline.h"
#include "fit/supsmu.h"
#include "stats/summary_stats.h"

namespace bw {

namespace {

using std::size_t;

inline size_t sz(int v) { return static_cast<size_t>(v); }

// Starting period of the age-dependent spline of the stabilization.
constexpr int age_spline_start = 20;

// Mean and sample standard deviation of the values of x at the positions
// where keep(y) holds.
template <class Keep>
void mnsd_where(std::span<const float> x, int n, Keep keep, float& mean, float& sd) {
  std::vector<float> kept;
  kept.reserve(sz(n));
  for (int y = 0; y < n; ++y)
    if (keep(y)) kept.push_back(x[sz(y)]);
  mnsd(kept, static_cast<int>(kept.size()), mean, sd);
}

void report_kept(Console& con, StabitStatus status) {
  if (status == StabitStatus::spline_failed)
    con.line("Spline stabilization not possible (the spline failed): chronology kept");
  else
    con.line("Spline of the absolute deviations is not above 0: chronology kept");
}

// The smallest positive finite value of c at the positions where use(y)
// holds, or 0 when there is none.
template <class Use>
float smallest_positive(std::span<const float> c, int n, Use use) {
  float best = 0.0f;
  for (int y = 0; y < n; ++y) {
    const float v = c[sz(y)];
    if (use(y) && std::isfinite(v) && v > 0.0f && (best == 0.0f || v < best)) best = v;
  }
  return best;
}

// The divisor floor of a fitted curve: its smallest positive value where
// use(y) holds. When the fit failed or no value is positive, the chronology
// is kept as it was (with a console line) and false is returned.
template <class Use>
bool curve_usable(StabitStatus& status, std::span<const float> c, int n, Use use,
                  std::span<const float> original, std::span<float> stabilized, float& floor_c,
                  Console& con) {
  if (status == StabitStatus::stabilized) {
    floor_c = smallest_positive(c, n, use);
    if (floor_c == 0.0f) status = StabitStatus::curve_not_positive;
  }
  if (status == StabitStatus::stabilized) return true;
  report_kept(con, status);
  for (int y = 0; y < n; ++y) stabilized[sz(y)] = original[sz(y)];
  return false;
}

// q(y) = |D(y)| / c(y) with the sign of D(y), at the positions where use(y)
// holds; where c is not above 0 (or not finite) the divisor is floor_c.
template <class Use>
void divide_by_curve(std::span<const float> absdev, const std::vector<char>& negative,
                     std::span<const float> c, int n, Use use, float floor_c,
                     std::vector<float>& q) {
  q.assign(sz(n), 0.0f);
  for (int y = 0; y < n; ++y) {
    if (!use(y)) continue;
    const float cy = c[sz(y)];
    const float divisor = (std::isfinite(cy) && cy > 0.0f) ? cy : floor_c;
    const float v = absdev[sz(y)] / divisor;
    q[sz(y)] = negative[sz(y)] ? -v : v;
  }
}

}  // namespace

void moment1(std::span<const float> x, std::span<const int> depth, int n, float& mean, float& sd) {
  int count = 0;
  float s = 0.0f;
  for (int y = 0; y < n; ++y) {
    if (depth[sz(y)] <= 0) continue;
    s += x[sz(y)];
    ++count;
  }
  if (count == 0) {
    mean = sd = 0.0f;
    return;
  }
  mean = s / static_cast<float>(count);
  if (count < 2) {
    sd = 0.0f;
    return;
  }
  float var = 0.0f;
  for (int y = 0; y < n; ++y) {
    if (depth[sz(y)] <= 0) continue;
    const float d = x[sz(y)] - mean;
    var += d * d;
  }
  var /= static_cast<float>(count - 1);
  sd = var > 0.0f ? std::sqrt(var) : 0.0f;
}

int percent_cutoff(int v, int n) {
  // percent_period's product in single precision; a cutoff this large is a
  // straight line anyway, and the cap keeps the conversion defined.
  const float f = std::fabs(static_cast<float>(v)) / 100.0f * static_cast<float>(n);
  if (!(f < 2.0e9f)) return 2000000000;
  return percent_period(v, n);
}

std::string spline_legend(int v, int cutoff) {
  if (v >= -9 && v <= 9) return "Age-Dependent Spline";
  // Wider than 5 columns only for a cutoff that needs it, never starred.
  const int digits = static_cast<int>(std::to_string(cutoff).size());
  return "Spline in Yrs:" + fmt_i(cutoff, digits > 5 ? digits : 5);
}

StabitStatus stabit(std::span<float> z, std::span<float> spline, std::span<float> stabilized,
                    std::span<const int> depth, int n, Console& con) {
  if (n <= 0) return StabitStatus::spline_failed;
  const std::vector<float> original(z.begin(), z.begin() + n);

  // 1. Mean and spread of the chronology; over the well-replicated years
  // (N > 4) when there are more than a third of them.
  auto deep = [&](int y) { return depth[sz(y)] > 4; };
  int deep_years = 0;
  for (int y = 0; y < n; ++y) deep_years += deep(y) ? 1 : 0;
  const bool use_deep = deep_years > n / 3;
  float m1 = 0.0f, s1 = 0.0f;
  if (use_deep)
    mnsd_where(original, n, deep, m1, s1);
  else
    mnsd(original, n, m1, s1);

  // 2. Absolute deviations, signs kept (a zero counts as positive).
  std::vector<char> negative(sz(n));
  for (int y = 0; y < n; ++y) {
    const float d = original[sz(y)] - m1;
    negative[sz(y)] = d < 0.0f;
    z[sz(y)] = std::fabs(d);
  }

  // 3. Super smoother of the deviations.
  std::vector<float> x(sz(n)), w(sz(n), 1.0f), smoothed(sz(n));
  std::vector<float> scratch(sz(n) * supsmu_scratch_columns);
  for (int y = 0; y < n; ++y) x[sz(y)] = static_cast<float>(y + 1);
  const float span = deep_years < 40 ? 0.3f : 0.0f;
  supsmu(n, x, std::span<const float>(z.data(), sz(n)), w, 1, span, 3.0f, smoothed, scratch);

  // 4. and 5. Age-dependent spline of the smoothed deviations, its rising
  // end held at the value where the rise begins (the whole curve when it
  // rises from its first year) and fitted again.
  std::span<float> c = spline.subspan(0, sz(n));
  std::vector<int> periods(sz(n));
  lsmake(n, age_spline_start, periods);
  spline2(n, smoothed, c, periods, con);
  StabitStatus status = StabitStatus::stabilized;
  if (spline_failed(c)) {
    status = StabitStatus::spline_failed;
  } else {
    nonincreasing_end(c, n, age_spline_start, con);
    if (spline_failed(c) || !finite_curve(c, n)) status = StabitStatus::spline_failed;
  }
  auto all = [](int) { return true; };
  float floor_c = 0.0f;
  if (!curve_usable(status, c, n, all, original, stabilized, floor_c, con)) return status;

  // 6. Deviations scaled by the curve.
  std::vector<float> q;
  divide_by_curve(z, negative, c, n, all, floor_c, q);

  // 7. and 8. Back to the mean and spread of the chronology.
  float m2 = 0.0f, s2 = 0.0f;
  if (use_deep)
    mnsd_where(q, n, deep, m2, s2);
  else
    mnsd(q, n, m2, s2);
  rescale_values(q, m2, s2, s1, m1);
  for (int y = 0; y < n; ++y) stabilized[sz(y)] = q[sz(y)] < 0.0f ? 0.0f : q[sz(y)];
  return status;
}

StabitStatus stabit1(std::span<float> z, std::span<float> spline, std::span<float> stabilized,
                     std::span<const int> depth, int n, int& stiffness, Console& con) {
  if (stiffness <= -10) stiffness = percent_cutoff(stiffness, n);
  if (n <= 0) return StabitStatus::spline_failed;
  const std::vector<float> original(z.begin(), z.begin() + n);
  auto present = [&](int y) { return depth[sz(y)] > 0; };

  // 1. and 2. Mean and spread over the years with series; absolute
  // deviations there, signs kept.
  float m1 = 0.0f, s1 = 0.0f;
  moment1(original, depth, n, m1, s1);
  std::vector<char> negative(sz(n), 0);
  for (int y = 0; y < n; ++y) {
    if (!present(y)) continue;
    const float d = original[sz(y)] - m1;
    negative[sz(y)] = d < 0.0f;
    z[sz(y)] = std::fabs(d);
  }

  // 3. and 4. Smoothing spline of the deviations over all years.
  std::span<float> c = spline.subspan(0, sz(n));
  float p = 0.0f;
  bw::spline(n, std::span<const float>(z.data(), sz(n)), c, p, stiffness, con);
  StabitStatus status = StabitStatus::stabilized;
  if (spline_failed(c) || !finite_curve(c, n)) status = StabitStatus::spline_failed;
  float floor_c = 0.0f;
  if (!curve_usable(status, c, n, present, original, stabilized, floor_c, con)) return status;

  // 5. to 7. Deviations scaled by the curve, back to the mean and spread.
  std::vector<float> q;
  divide_by_curve(z, negative, c, n, present, floor_c, q);
  float m2 = 0.0f, s2 = 0.0f;
  moment1(q, depth, n, m2, s2);
  for (int y = 0; y < n; ++y) {
    if (!present(y)) {
      stabilized[sz(y)] = original[sz(y)];
      continue;
    }
    float v = q[sz(y)];
    rescale_values(std::span<float>(&v, 1), m2, s2, s1, m1);
    stabilized[sz(y)] = v < 0.0f ? 0.0f : v;
  }
  return status;
}

int stabilization_menu(Console& con, int default_value) {
  for (;;) {
    con.blank();
    con.line("Additional spline variance stabilization?");
    line_with(con, "No additional spline stabilization", 39, default_value == 0 ? "<0>" : " 0 ");
    line_with(con, "Age-dependent spline stabilization", 39, default_value == 1 ? "<1>" : " 1");
    line_with(con, "Smoothing spline (percent N cutoff)", 39, "<-9");
    prompt_with(con, "Smoothing spline (fixed Yrs cutoff)", 39, ">+9");
    const std::optional<int> v = con.read_int_answer(default_value == 1 ? "1" : "0");
    if (v && (*v == 0 || *v == 1 || *v >= 10 || *v <= -10)) return *v;
  }
}

}  // namespace bw
