/*
 * Checks the chronology stabilization routines against an independent restatement of their
 * formulas. expected_stabit1 (fixed or percent cutoff) and expected_stabit (age-dependent curve)
 * rebuild the absolute deviations, the fitted curve and the result with the same spline and supsmu
 * fitters, and both end in finish and mean_sd. run calls the real routine on the same input, and
 * the table-driven test compares all three arrays within a relative tolerance. Further tests cover
 * chronologies kept unchanged, a constant input, moment1's choice of years, and the cutoff and
 * legend helpers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "fit/smoothing_spline.h"
#include "fit/supsmu.h"
#include "stats/stabilization.h"

namespace {

using Vec = std::vector<float>;
using std::size_t;

// ---- the stabilization worked out from its formulas ----

struct Expected {
  Vec absdev;      // |z - m1|
  Vec curve;       // fitted curve of the absolute deviations
  Vec stabilized;  // result
  // Cutoff in years after a percentage is converted; it stays 0 on the age-dependent path.
  int cutoff = 0;
  // Set by finish when any used year's curve is 0 or below; only the case checks read it.
  bool curve_has_nonpositive = false;
  int rise_start = -1;  // age-dependent curve: 0-based year where the rising end begins
};

// Mean and n - 1 standard deviation of x at the positions where keep holds.
void mean_sd(const Vec& x, const std::function<bool(size_t)>& keep, float& m, float& s) {
  double sum = 0.0;
  int count = 0;
  for (size_t y = 0; y < x.size(); ++y)
    if (keep(y)) {
      sum += x[y];
      ++count;
    }
  m = static_cast<float>(sum / count);
  double ss = 0.0;
  for (size_t y = 0; y < x.size(); ++y)
    if (keep(y)) ss += (x[y] - static_cast<double>(m)) * (x[y] - static_cast<double>(m));
  // A single kept value gives a spread of 0 instead of dividing by zero.
  s = count > 1 ? static_cast<float>(std::sqrt(ss / (count - 1))) : 0.0f;
}

// Deviations scaled by the curve (the smallest positive value of the curve
// where it is not above 0), brought back to mean m1 and spread s1.
void finish(Expected& e, const Vec& z, float m1, float s1, const std::function<bool(size_t)>& stats_years,
            const std::function<bool(size_t)>& used) {
  // 0 means no positive value seen yet, so the first positive curve value always replaces it.
  float smallest = 0.0f;
  for (size_t y = 0; y < z.size(); ++y)
    if (used(y) && e.curve[y] > 0.0f && (smallest == 0.0f || e.curve[y] < smallest)) smallest = e.curve[y];
  Vec q(z.size(), 0.0f);
  for (size_t y = 0; y < z.size(); ++y) {
    if (!used(y)) continue;
    if (!(e.curve[y] > 0.0f)) e.curve_has_nonpositive = true;
    const float c = e.curve[y] > 0.0f ? e.curve[y] : smallest;
    // The sign comes from z, because absdev holds only magnitudes; e.g. z = 0.7 with m1 = 1 and
    // curve 0.15 gives q = -0.3 / 0.15 = -2.
    q[y] = (z[y] - m1 < 0.0f ? -1.0f : 1.0f) * e.absdev[y] / c;
  }
  float m2, s2;
  mean_sd(q, stats_years, m2, s2);
  e.stabilized.assign(z.size(), 0.0f);
  for (size_t y = 0; y < z.size(); ++y)
    e.stabilized[y] = used(y) ? std::max(0.0f, (q[y] - m2) / s2 * s1 + m1) : z[y];
}

Expected expected_stabit1(const Vec& z, const std::vector<int>& depth, int v) {
  std::ostringstream sink;
  std::istringstream none;
  bw::Console con(none, sink);
  Expected e;
  const int n = static_cast<int>(z.size());
  // Years with depth 0 are left out of the mean and spread and keep their raw value throughout.
  auto present = [&](size_t y) { return depth[y] > 0; };
  float m1, s1;
  mean_sd(z, present, m1, s1);
  e.absdev = z;
  for (size_t y = 0; y < z.size(); ++y)
    if (present(y)) e.absdev[y] = std::fabs(z[y] - m1);
  // A v of 10 or more is a cutoff in years; anything smaller is a percentage of the length, e.g. v
  // = -50 with n = 300 gives 50 / 100 * 300 = 150.
  e.cutoff = v >= 10 ? v : static_cast<int>(std::fabs(v) / 100.0 * n);
  e.curve.assign(z.size(), 0.0f);
  float p;
  // Fitter messages go to the discarded sink, and p is not read.
  bw::spline(n, e.absdev, e.curve, p, e.cutoff, con);
  finish(e, z, m1, s1, present, present);
  return e;
}

Expected expected_stabit(const Vec& z, const std::vector<int>& depth) {
  std::ostringstream sink;
  std::istringstream none;
  bw::Console con(none, sink);
  Expected e;
  const int n = static_cast<int>(z.size());
  int deep_years = 0;
  for (int d : depth) deep_years += d > 4;
  // Deep years (depth above 4) define the statistics only when there are more than n / 3 of them;
  // 200 years all at depth 12 qualify, while depth 3 throughout falls back to every year.
  const bool use_deep = deep_years > n / 3;
  auto stats_years = [&](size_t y) { return !use_deep || depth[y] > 4; };
  auto all = [](size_t) { return true; };
  float m1, s1;
  mean_sd(z, stats_years, m1, s1);
  e.absdev.resize(z.size());
  // Unlike the cutoff path, every year gets a deviation here, whatever its depth.
  for (size_t y = 0; y < z.size(); ++y) e.absdev[y] = std::fabs(z[y] - m1);
  Vec x(z.size()), w(z.size(), 1.0f), smoothed(z.size()), sc(z.size() * 7);
  for (size_t y = 0; y < z.size(); ++y) x[y] = static_cast<float>(y + 1);
  // The deviations are first smoothed against x = 1..n with unit weights; the value after the 1
  // drops from 0.3 to 0 once there are 40 or more deep years, and sc gives the call 7n floats of
  // scratch.
  bw::supsmu(n, x, e.absdev, w, 1, deep_years < 40 ? 0.3f : 0.0f, 3.0f, smoothed, sc);
  std::vector<int> periods(z.size());
  // Each year gets its own period, growing with age: 20 for the first year, 20 + n - 1 for the
  // last.
  for (size_t y = 0; y < z.size(); ++y) periods[y] = 20 + static_cast<int>(y);
  e.curve.assign(z.size(), 0.0f);
  bw::spline2(n, smoothed, e.curve, periods, con);
  // The rising end: walk back while the curve rises; hold it flat and fit again.
  int k = n - 1;
  while (k > 0 && e.curve[static_cast<size_t>(k)] > e.curve[static_cast<size_t>(k - 1)]) --k;
  // In the 48-year case that rises over its last 12 years, k stops at 35 = n - 13, the last year
  // before the rise.
  e.rise_start = k;
  if (k < n - 1) {
    Vec flat = e.curve;
    // Later years take c[k], and the refit starts from this flattened curve, not from smoothed.
    for (int y = k + 1; y < n; ++y) flat[static_cast<size_t>(y)] = flat[static_cast<size_t>(k)];
    bw::spline2(n, flat, e.curve, periods, con);
  }
  // Every year is scaled, but only stats_years feed the second mean and spread.
  finish(e, z, m1, s1, stats_years, all);
  return e;
}

struct StabRun {
  bw::StabitStatus status;
  Vec absdev, curve, stabilized;
  int cutoff = 0;
  std::string console;
};

StabRun run(const Vec& z, const std::vector<int>& depth, int v) {
  std::ostringstream out;
  std::istringstream none;
  bw::Console con(none, out);
  StabRun r;
  // absdev starts as the chronology: the routines take it as input and overwrite it with the
  // deviations.
  r.absdev = z;
  r.curve.assign(z.size(), 0.0f);
  // The -1 fill makes any year the routine leaves unwritten differ from the expected values, which
  // are clamped at 0.
  r.stabilized.assign(z.size(), -1.0f);
  // stabit1 turns a percentage cutoff in r.cutoff into years, which the table then checks.
  r.cutoff = v;
  const int n = static_cast<int>(z.size());
  // v == 1 selects the age-dependent routine; any other v goes to stabit1 as a cutoff.
  r.status = v == 1 ? bw::stabit(r.absdev, r.curve, r.stabilized, depth, n, con)
                    : bw::stabit1(r.absdev, r.curve, r.stabilized, depth, n, r.cutoff, con);
  r.console = out.str();
  return r;
}

void expect_close(const Vec& got, const Vec& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t y = 0; y < got.size(); ++y) {
    // ASSERT stops at the first NaN or infinity instead of failing EXPECT_NEAR again for every
    // later year.
    ASSERT_TRUE(std::isfinite(got[y])) << what << " year " << y;
    // The tolerance is relative for magnitudes above 1 and an absolute 2e-5 below, to absorb
    // single-precision rounding.
    EXPECT_NEAR(got[y], want[y], 2e-5f * std::max(1.0f, std::fabs(want[y]))) << what << " year " << y;
  }
}

// ---- synthetic chronologies ----

// Deterministic noise in [-1, 1].
float noise(unsigned& s) {
  s = s * 1103515245u + 12345u;
  // Bits 8 to 23 of the state give 0..65535, which maps onto [-1, 1].
  return static_cast<float>((s >> 8) & 0xffff) / 32767.5f - 1.0f;
}

// A chronology whose spread grows and shrinks with a slow cycle, as one
// with a changing sample depth does.
Vec cycling_spread(int n) {
  Vec z(static_cast<size_t>(n));
  unsigned s = 7;
  for (int y = 0; y < n; ++y)
    z[static_cast<size_t>(y)] = 1.0f + (0.2f + 0.15f * std::sin(y / 15.0f)) * noise(s);
  return z;
}

// Deviations following a sign pattern +, -, -, + (which sums to 0 over every
// four years) with sizes a(y): the mean of the chronology is 1.
Vec signed_pattern(int n, const std::function<float(int)>& a) {
  Vec z(static_cast<size_t>(n));
  for (int y = 0; y < n; ++y) {
    const int r = y % 4;
    const float sign = (r == 0 || r == 3) ? 1.0f : -1.0f;
    z[static_cast<size_t>(y)] = 1.0f + sign * a(y);
  }
  return z;
}

struct Case {
  const char* name;
  Vec z;
  std::vector<int> depth;
  int v;
  bw::StabitStatus status;
  int cutoff;  // expected cutoff in years (stabit1)
  // Property of the fitted curve that the case is about.
  std::function<void(const Expected&)> check_case;
};

TEST(Stabilization, StabitAndStabit1AgainstTheirFormulas) {
  const int n_rise = 48;
  const Case cases[] = {
      {"percent cutoff -50 of 300 years", cycling_spread(300), std::vector<int>(300, 10), -50,
       bw::StabitStatus::stabilized, 150, nullptr},
      {"fixed cutoff 30 years, years without series left alone",
       [] {
         Vec z = cycling_spread(80);
         // Years 0 and 1 hold an outlying 5 but have depth 0, so they must come out as 5.
         z[0] = z[1] = 5.0f;
         return z;
       }(),
       [] {
         std::vector<int> d(80, 6);
         d[0] = d[1] = 0;
         return d;
       }(),
       30, bw::StabitStatus::stabilized, 30, nullptr},
      {"spline of the deviations dipping to 0 or below",
       [] {
         // The deviations are 0 everywhere except 2 at years 30 and 31; the check asserts that the
         // 10-year spline reaches 0 or below, so the smallest positive value stands in there.
         Vec z(60, 1.0f);
         z[30] = 3.0f;  // one year up and the next down: the mean stays 1
         z[31] = -1.0f;
         return z;
       }(),
       std::vector<int>(60, 8), 10, bw::StabitStatus::stabilized, 10,
       [](const Expected& e) { EXPECT_TRUE(e.curve_has_nonpositive) << "the curve must dip to 0 or below"; }},
      {"age-dependent spline, many well-replicated years", cycling_spread(200), std::vector<int>(200, 12), 1,
       bw::StabitStatus::stabilized, 1, nullptr},
      {"age-dependent spline rising over its last 12 years: held",
       // Deviations falling for 36 years, then rising for 12.
       signed_pattern(n_rise, [](int y) { return y < 36 ? 0.6f - 0.012f * y : 0.168f + 0.02f * (y - 36); }),
       std::vector<int>(n_rise, 12), 1, bw::StabitStatus::stabilized, 1,
       [](const Expected& e) {
         // The walk back stops 12 years before the end: c(n-12) is held.
         EXPECT_EQ(e.rise_start, n_rise - 13);
       }},
      {"age-dependent spline rising over its whole length: flattened to its first value",
       signed_pattern(64, [](int y) { return static_cast<float>(y + 1) / 64.0f; }), std::vector<int>(64, 3), 1,
       bw::StabitStatus::stabilized, 1,
       [](const Expected& e) {
         // Every deviation grows, so the walk reaches year 0 and the curve is refit from a
         // constant.
         EXPECT_EQ(e.rise_start, 0);
         for (float c : e.curve) EXPECT_FLOAT_EQ(c, e.curve[0]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected e = c.v == 1 ? expected_stabit(c.z, c.depth) : expected_stabit1(c.z, c.depth, c.v);
    if (c.check_case) c.check_case(e);
    const StabRun r = run(c.z, c.depth, c.v);
    EXPECT_EQ(r.status, c.status);
    if (c.v != 1) {
      EXPECT_EQ(r.cutoff, c.cutoff);
    }
    // A successful stabilization writes nothing to the console.
    EXPECT_EQ(r.console, "");
    expect_close(r.absdev, e.absdev, "absolute deviations");
    expect_close(r.curve, e.curve, "curve");
    expect_close(r.stabilized, e.stabilized, "stabilized");
    // This holds because finish clamps at 0, and the real routine must do the same.
    for (float v : r.stabilized) EXPECT_GE(v, 0.0f);
  }
}

TEST(Stabilization, ChronologyKeptWhenNoUsableCurve) {
  struct KeptCase {
    const char* name;
    Vec z;
    int v;
    bw::StabitStatus status;
    const char* line;
  };
  // The two lines printed when the routine gives up, each starting with a space.
  const char* not_positive = " Spline of the absolute deviations is not above 0: chronology kept\n";
  const char* failed = " Spline stabilization not possible (the spline failed): chronology kept\n";
  const KeptCase cases[] = {
      // 0.75 sums exactly: every deviation is 0.
      {"constant chronology, age-dependent", Vec(50, 0.75f), 1, bw::StabitStatus::curve_not_positive, not_positive},
      {"constant chronology, fixed cutoff", Vec(50, 0.75f), 20, bw::StabitStatus::curve_not_positive, not_positive},
      {"three years, age-dependent", Vec{0.8f, 1.3f, 0.9f}, 1, bw::StabitStatus::spline_failed, failed},
      {"three years, percent cutoff", Vec{0.8f, 1.3f, 0.9f}, -50, bw::StabitStatus::spline_failed, failed},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Depth 5 everywhere makes every year deep, so both paths take their statistics over all
    // years.
    const StabRun r = run(c.z, std::vector<int>(c.z.size(), 5), c.v);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.console, c.line);
    // A kept chronology is copied into the output unchanged, replacing the -1 fill.
    EXPECT_EQ(r.stabilized, c.z);
  }
}

// A constant whose mean is not exact in single precision leaves equal tiny
// deviations: every scaled deviation is the same, its spread 0, and the
// result is the mean of the chronology.
TEST(Stabilization, ConstantWithRoundedMeanStaysConstant) {
  // Runs the age-dependent path, a 20-year cutoff and a 40 percent cutoff.
  for (int v : {1, 20, -40}) {
    SCOPED_TRACE(v);
    const Vec z(50, 0.9f);
    const StabRun r = run(z, std::vector<int>(50, 5), v);
    EXPECT_EQ(r.status, bw::StabitStatus::stabilized);
    for (float x : r.stabilized) EXPECT_NEAR(x, 0.9f, 1e-6f);
  }
}

TEST(Stabilization, Moment1UsesOnlyYearsWithSeries) {
  const Vec x = {9.0f, 1.0f, 2.0f, 3.0f, -7.0f};
  float m, s;
  // Only depths above 0 count: the values 1, 2 and 3 at positions 1 to 3 give mean 2 and squared
  // deviations 1 + 0 + 1 over 2.
  bw::moment1(x, std::vector<int>{0, 1, 3, 2, 0}, 5, m, s);
  EXPECT_FLOAT_EQ(m, 2.0f);
  EXPECT_FLOAT_EQ(s, 1.0f);  // divisor n - 1 = 2
  bw::moment1(x, std::vector<int>{0, 0, 4, 0, 0}, 5, m, s);
  EXPECT_FLOAT_EQ(m, 2.0f);
  EXPECT_FLOAT_EQ(s, 0.0f);
  // With no year kept, both results are 0.
  bw::moment1(x, std::vector<int>(5, 0), 5, m, s);
  EXPECT_FLOAT_EQ(m, 0.0f);
  EXPECT_FLOAT_EQ(s, 0.0f);
}

TEST(Stabilization, PercentCutoffAndLegend) {
  EXPECT_EQ(bw::percent_cutoff(-50, 300), 150);
  EXPECT_EQ(bw::percent_cutoff(-50, 400), 200);
  EXPECT_EQ(bw::percent_cutoff(-33, 100), 33);
  // A percentage whose product with the length overflows int is expected to give 2000000000.
  EXPECT_EQ(bw::percent_cutoff(-2147483647, 6000), 2000000000);
  // The number is right-aligned in five columns after the label, 400000 fills six with no padding,
  // and v = 1 gives the age-dependent label instead.
  EXPECT_EQ(bw::spline_legend(-50, 150), "Spline in Yrs:  150");
  EXPECT_EQ(bw::spline_legend(10, 10), "Spline in Yrs:   10");
  EXPECT_EQ(bw::spline_legend(1, 1), "Age-Dependent Spline");
  EXPECT_EQ(bw::spline_legend(400000, 400000), "Spline in Yrs:400000");
}

}  // namespace
