// The regional curve plots against biological age: plt1 (one curve and its
// fit), plt4 (the curve and fit of every pass, one sub-page each) and plt5
// (the curves of all passes on one page).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/format.h"
#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

using namespace plot_detail;

namespace {

int view_columns(YearMatrixView m) {
  if (m.rows <= 0) return 0;
  return static_cast<int>(m.data.size() / static_cast<size_t>(m.rows));
}

// Element i of a curve, or nothing (NaN) when it is outside the array or
// holds the missing value.
float curve_value(std::span<const float> curve, long long i, float missing) {
  if (i < 0 || i >= static_cast<long long>(curve.size())) return std::nanf("");
  const float v = curve[static_cast<size_t>(i)];
  return v == missing ? std::nanf("") : v;
}

// Cell (row, col) of a curve history, NaN outside the view or when missing.
float history_value(YearMatrixView m, long long row, int col, float missing) {
  if (row < 0 || row >= m.rows || col < 0 || col >= view_columns(m)) return std::nanf("");
  const float v = m.at(static_cast<int>(row), col);
  return v == missing ? std::nanf("") : v;
}

double as_point(float v) { return std::isfinite(v) ? static_cast<double>(v) : gap(); }

}  // namespace

void plt1(PlotLayer& pl, std::span<const float> curve_a, std::span<const float> curve_b, int first,
          int last, float missing, std::string_view title, int age_offset) {
  if (pl.mode() == PlotMode::off) return;
  const long long g = age_offset;
  // Only positions whose element lies inside the arrays are visited.
  const long long size = static_cast<long long>(std::max(curve_a.size(), curve_b.size()));
  const long long from = std::max<long long>(first, 1 - g);
  const long long to = std::min<long long>(last, size - g);

  std::vector<double> x, ya, yb;
  AxisRange yr;
  for (long long i = from; i <= to; ++i) {
    const float va = curve_value(curve_a, g + i - 1, missing);
    const float vb = curve_value(curve_b, g + i - 1, missing);
    yr.add(va);
    yr.add(vb);
    x.push_back(static_cast<double>(g + i));
    ya.push_back(as_point(va));
    yb.push_back(as_point(vb));
  }
  yr.finish();
  float xmin = 0.0f;
  float xmax = static_cast<float>(g + last);
  finish_limits(xmin, xmax);

  const PlotPage page{"fig11.ps", 1, 1, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    p.env(xmin, xmax, yr.lo, yr.hi, 0, 2);
    p.lab("Biological Year", "Y", title);
    p.colour(1);
    broken_line(p, x, ya);
    p.colour(9);
    p.width(2);
    broken_line(p, x, yb);
  });
}

void plt4(PlotLayer& pl, YearMatrixView curves, int n, int count, int age_offset, float missing) {
  if (pl.mode() == PlotMode::off || count <= 0) return;
  if (count > 15) {
    Console* con = pl.console();
    if (con == nullptr) return;
    con->blank();
    con->line("Too many Regional curves to plot. Try ");
    con->line("plotting them outside this program.");
    if (pl.mode() == PlotMode::screen) {
      con->line("Hit RETURN to Continue");
      con->wait_return();
    }
    return;
  }
  const int columns = count <= 10 ? 2 : 3;
  const int rows = count <= 8 ? 4 : 5;
  const long long g = age_offset;
  const long long ages = std::clamp<long long>(n, 0, std::max(0, curves.rows));

  // Common y range: largest value of every curve and fit, smallest that is
  // also not 0.
  AxisRange upper, lower;
  struct Pass {
    std::vector<double> x, curve, fit;
    float xmax = 0.0f;
  };
  std::vector<Pass> passes(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    auto& ps = passes[static_cast<size_t>(c)];
    ps.xmax = static_cast<float>(g);
    for (long long k = 1; k <= ages; ++k) {
      const long long row = g + k - 1;
      const float v1 = history_value(curves, row, 2 * c, missing);
      const float v2 = history_value(curves, row, 2 * c + 1, missing);
      for (float v : {v1, v2}) {
        upper.add(v);
        if (v != 0.0f) lower.add(v);
      }
      if (std::isnan(v1)) continue;
      ps.x.push_back(static_cast<double>(g + k));
      ps.curve.push_back(as_point(v1));
      ps.fit.push_back(as_point(v2));
      ps.xmax = static_cast<float>(g + k);
    }
  }
  float ymin = lower.any ? lower.lo : (upper.any ? upper.lo : 0.0f);
  float ymax = upper.any ? upper.hi : ymin;
  finish_limits(ymin, ymax);

  const PlotPage page{"fig1", columns, rows, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    for (int c = 0; c < count; ++c) {
      const auto& ps = passes[static_cast<size_t>(c)];
      float xmin = 0.0f;
      float xmax = ps.xmax;
      finish_limits(xmin, xmax);
      // Every frame in black, width 1: the red fit of the pass before must
      // not colour the next frame and its grid.
      p.colour(15);
      p.width(1);
      p.env(xmin, xmax, ymin, ymax, 0, 2);
      const std::string title = c == 0 ? std::string("Initial RC and Fit")
                                       : "Iteration #  " + fmt_i(c, 3);
      p.lab("Biological Year", "Y", title);
      p.colour(9);
      p.width(1);
      broken_line(p, ps.x, ps.curve);
      p.colour(1);
      p.width(2);
      broken_line(p, ps.x, ps.fit);
    }
  });
}

void plt5(PlotLayer& pl, YearMatrixView curves, int n, int count, int age_offset, float missing) {
  if (pl.mode() == PlotMode::off || count <= 0) return;
  const long long g = age_offset;
  const long long ages = std::clamp<long long>(n, 0, std::max(0, curves.rows));

  // Values of 0 are left out of the range and of the lines, as missing ones.
  AxisRange yr;
  std::vector<double> x;
  for (long long k = 1; k <= ages; ++k) x.push_back(static_cast<double>(g + k));
  std::vector<std::vector<double>> y(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    for (long long k = 1; k <= ages; ++k) {
      float v = history_value(curves, g + k - 1, 2 * c, missing);
      if (v == 0.0f) v = std::nanf("");
      yr.add(v);
      y[static_cast<size_t>(c)].push_back(as_point(v));
    }
  }
  yr.finish();
  float xmin = 0.0f;
  float xmax = static_cast<float>(g + std::max(0, n) + 10);

  const PlotPage page{"fig1", 1, 1, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    p.env(xmin, xmax, yr.lo, yr.hi, 0, 2);
    p.lab("Biological Year", "Y", "Regional Curves");
    p.colour(9);
    p.mtex("rv", -38.4, 1.065, 0.0, "Initial");
    p.colour(1);
    p.mtex("rv", -34.4, 1.065, 0.0, "/Final");
    for (int c = 0; c < count; ++c) {
      p.colour(c == 0 ? 9 : (c == count - 1 ? 1 : 15));
      broken_line(p, x, y[static_cast<size_t>(c)]);
    }
  });
}

}  // namespace bw
