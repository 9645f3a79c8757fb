// The general line plot and the multi-series plots: plot1, spaghetti,
// linguine2.
#include <algorithm>
#include <cmath>
#include <vector>

#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

using namespace plot_detail;

namespace {

// A legend is written unless its first five characters are all blank.
bool legend_written(std::string_view legend) {
  // An empty legend, or one shorter than five characters made only of blanks, is not written.
  return legend.substr(0, 5).find_first_not_of(' ') != std::string_view::npos;
}

// Number of columns a view holds.
int view_columns(YearMatrixView m) {
  // A view with no rows has no columns; the guard also keeps the division below from dividing by
  // zero.
  if (m.rows <= 0) return 0;
  // Integer division drops a trailing partial column: for example, 25 values in 10 rows count as 2
  // columns.
  return static_cast<int>(m.data.size() / static_cast<size_t>(m.rows));
}

// NaN and infinities become gap(), so broken_line splits the curve there. Finite values, including
// -999, pass through unchanged.
double value_or_gap(float v) { return std::isfinite(v) ? static_cast<double>(v) : gap(); }

// The title and the centred title line of the general layout.
void title_lines(PlotLayer& pl, std::string_view x_label, std::string_view y_label,
                 std::string_view title) {
  pl.font(1);
  pl.lab(x_label, y_label, "");
  // Centred title (position 0.5, justification 0.5), set 35.5 character heights off the bottom
  // side. plot1 draws the same title inline, with a width reset between the font and the labels.
  pl.mtex("b", -35.5, 0.5, 0.5, title);
}

}  // namespace

void plot1(PlotLayer& pl, std::span<const float> a, std::span<const float> b, int n, int first_year,
           std::string_view x_label, std::string_view y_label, std::string_view title,
           std::span<const float> c, std::string_view legend_a, std::string_view legend_b,
           int width_a, int width_b, int width_c) {
  // In off mode nothing is computed at all.
  if (pl.mode() == PlotMode::off) return;
  // Clamps n to the shorter of a and b, and to zero when n is negative: n = 50 with 40 and 60
  // elements gives 40.
  const int count = std::max(0, std::min<int>(n, static_cast<int>(std::min(a.size(), b.size()))));
  // The reference counts only when c has elements and its first one is not the no_reference
  // marker. The 0.85 threshold case is therefore also a reference.
  const bool has_c = !c.empty() && c[0] != no_reference;
  const bool eps_line = !c.empty() && c[0] == 0.85f;
  // The reference is drawn over its own prefix of x, never longer than a and b.
  const int count_c = has_c ? std::min(count, static_cast<int>(c.size())) : 0;

  std::vector<double> x(static_cast<size_t>(count)), ya(x.size()), yb(x.size()), yc;
  AxisRange yr;
  for (int i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    // The year goes through float first, so x holds the float-rounded year.
    x[k] = static_cast<double>(static_cast<float>(first_year + i));
    ya[k] = value_or_gap(a[k]);
    yb[k] = value_or_gap(b[k]);
    // AxisRange::add skips non-finite values, so gaps never widen the y range. The reference c is
    // not part of the range.
    yr.add(a[k]);
    yr.add(b[k]);
  }
  for (int i = 0; i < count_c; ++i) yc.push_back(value_or_gap(c[static_cast<size_t>(i)]));

  // With no finite value the range is 0..0, which finish_limits later widens to -1..1.
  float ymin = yr.any ? yr.lo : 0.0f;
  float ymax = yr.any ? yr.hi : 0.0f;
  // With the threshold line the top is 1 before the margin, whatever the data's maximum.
  if (eps_line) ymax = 1.0f;
  // Margin: a tenth of the range in whole units (none for ranges below 10).
  const float range = ymax - ymin;
  // For example, a range of 37.4 truncates to 37, divided by 10 gives 3.7, and truncating again
  // gives a margin of 3. A range of 9.9 gives 0.
  const float margin = range > 0.0f ? static_cast<float>(std::trunc(std::trunc(range) / 10.0)) : 0.0f;
  ymax += margin;
  ymin -= margin;
  // A zero reference width puts the bottom of the y axis at 0 after the margin, whether or not a
  // reference is drawn.
  if (width_c == 0) ymin = 0.0f;
  finish_limits(ymin, ymax);
  float xmin = static_cast<float>(first_year);
  // With count 0, xmax lies below xmin and finish_limits swaps them. With count 1 the two are
  // equal and are widened by 1 each way.
  float xmax = static_cast<float>(first_year + count - 1);
  finish_limits(xmin, xmax);

  const PlotPage page{without_blanks(title) + ".ps", 1, 1, PlotMenu::standard};
  // The lambda captures the local vectors by reference. It runs once per pass (screen, save,
  // replot, or counting and file), and each pass draws the same page.
  pl.show(page, [&](PlotLayer& p) {
    p.env(xmin, xmax, ymin, ymax, 0, 0);
    if (has_c) {
      p.width(width_c);
      if (eps_line) p.style(3);
      // The reference is drawn first, so series a and b lie over it.
      broken_line(p, std::vector<double>(x.begin(), x.begin() + count_c), yc);
    }
    p.font(1);
    p.width(1);
    p.lab(x_label, y_label, "");
    p.mtex("b", -35.5, 0.5, 0.5, title);
    // Solid style again, which undoes the dashed style of the threshold line before series a.
    p.style(1);
    p.colour(9);
    p.width(width_a);
    broken_line(p, x, ya);
    // Width 1 again before each legend. Legend a is written at 0.06 along the bottom side and
    // legend b at 0.55, each in its series' colour.
    p.width(1);
    if (legend_written(legend_a)) p.mtex("b", -33.75, 0.06, 0.0, legend_a);
    p.colour(1);
    p.width(width_b);
    broken_line(p, x, yb);
    p.width(1);
    if (legend_written(legend_b)) p.mtex("b", -33.75, 0.55, 0.0, legend_b);
  });
}

void spaghetti(PlotLayer& pl, YearMatrixView matrix, std::span<const float> reference, int years,
               int curves, int first_year, std::string_view x_label, std::string_view y_label,
               std::string_view title, std::string_view legend_a, std::string_view legend_b) {
  if (pl.mode() == PlotMode::off) return;
  // Rows and columns are clamped to the matrix and to zero: years = 120 on a 100-row view draws
  // 100 rows.
  const int rows = std::max(0, std::min(years, matrix.rows));
  const int cols = std::max(0, std::min(curves, view_columns(matrix)));

  std::vector<double> x(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) x[static_cast<size_t>(i)] = static_cast<double>(first_year + i);
  std::vector<std::vector<double>> y(static_cast<size_t>(cols));
  AxisRange yr;
  for (int k = 0; k < cols; ++k) {
    auto& col = y[static_cast<size_t>(k)];
    col.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      const float v = matrix.at(i, k);
      col[static_cast<size_t>(i)] = value_or_gap(v);
      // Values equal to -999 do not widen the y range.
      if (v != -999.0f) yr.add(v);
    }
  }
  const bool has_ref = !reference.empty() && reference[0] != no_reference;
  std::vector<double> yref;
  // The reference covers at most the plotted rows.
  if (has_ref)
    for (int i = 0; i < std::min(rows, static_cast<int>(reference.size())); ++i)
      yref.push_back(value_or_gap(reference[static_cast<size_t>(i)]));

  float ymin = yr.any ? yr.lo : 0.0f;
  float ymax = yr.any ? yr.hi : 0.0f;
  // The margin is a twentieth of the range on each side: 0.4..2.4 gives 0.1 and the axis 0.3..2.5.
  // A zero range gets no margin here and is widened by finish_limits.
  const float margin = (ymax - ymin) / 20.0f;
  ymin -= margin;
  ymax += margin;
  finish_limits(ymin, ymax);
  float xmin = static_cast<float>(first_year);
  float xmax = static_cast<float>(first_year + rows - 1);
  finish_limits(xmin, xmax);

  const PlotPage page{without_blanks(title) + ".ps", 1, 1, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    p.env(xmin, xmax, ymin, ymax, 0, 0);
    title_lines(p, x_label, y_label, title);
    p.style(1);
    p.colour(15);
    p.width(1);
    // The reference is drawn first in colour 15, over the x prefix of its own length, so the
    // curves lie on top.
    if (has_ref) broken_line(p, std::vector<double>(x.begin(), x.begin() + static_cast<long>(yref.size())), yref);
    for (int k = 0; k < cols; ++k) {
      // The first column is drawn in colour 9 and the last in colour 1, matching legend_a and
      // legend_b; the others are in 15. With one column, k == 0 wins and the curve is colour 9.
      p.colour(k == 0 ? 9 : (k == cols - 1 ? 1 : 15));
      broken_line(p, x, y[static_cast<size_t>(k)]);
    }
    p.colour(9);
    p.mtex("b", -33.75, 0.19, 0.0, legend_a);
    p.colour(1);
    p.mtex("b", -33.75, 0.55, 0.0, legend_b);
  });
}

void linguine2(PlotLayer& pl, YearMatrixView initial, YearMatrixView final_values,
               std::span<const float> reference, int series_count, const YearTable& years,
               std::string_view x_label, std::string_view y_label, std::string_view title,
               std::string_view legend_a, std::string_view legend_b) {
  if (pl.mode() == PlotMode::off) return;
  // The series count is clamped to the year table's two arrays and to the columns of both
  // matrices.
  const int count = std::max(
      0, std::min({series_count, static_cast<int>(years.first_year.size()),
                   static_cast<int>(years.last_year.size()), view_columns(initial),
                   view_columns(final_values)}));

  // Each series over its own years: the points of both matrices.
  struct Series {
    std::vector<double> x, y0, y1;
  };
  std::vector<Series> series(static_cast<size_t>(count));
  AxisRange xr, yr;
  for (int i = 0; i < count; ++i) {
    const size_t si = static_cast<size_t>(i);
    const int fy = years.first_year[si];
    const int ly = years.last_year[si];
    // The x range comes from the table years, even when a series is shortened to the matrix rows.
    xr.add(static_cast<float>(fy));
    xr.add(static_cast<float>(ly));
    // Computed in long long so extreme years cannot overflow. A last year before the first year
    // gives a length of 0 or less, which is clamped to an empty series.
    const long long length = static_cast<long long>(ly) - fy + 1;
    // Each matrix is clamped to its own rows, and the series runs over the longer of the two. For
    // 1900..1909 with 8 initial rows and 12 final rows, len0 is 8 and len1 is 10: ten points, with
    // the last two initial values as gaps.
    const int len0 = static_cast<int>(std::clamp<long long>(length, 0, initial.rows));
    const int len1 = static_cast<int>(std::clamp<long long>(length, 0, final_values.rows));
    auto& s = series[si];
    for (int k = 0; k < std::max(len0, len1); ++k) {
      s.x.push_back(static_cast<double>(fy + k));
      // Positions beyond a matrix's rows become NaN. That is a gap in the curve, and
      // AxisRange::add skips it.
      const float v0 = k < len0 ? initial.at(k, i) : std::nanf("");
      const float v1 = k < len1 ? final_values.at(k, i) : std::nanf("");
      s.y0.push_back(value_or_gap(v0));
      s.y1.push_back(value_or_gap(v1));
      if (v0 != -999.0f) yr.add(v0);
      if (v1 != -999.0f) yr.add(v1);
    }
  }
  const bool has_ref = !reference.empty() && reference[0] != no_reference;
  std::vector<double> xref, yref;
  if (has_ref) {
    // The reference runs over the table's set years, clamped to the reference's length and to
    // zero.
    const long long span = static_cast<long long>(years.set_last_year) - years.set_first_year + 1;
    const long long n = std::clamp<long long>(span, 0, static_cast<long long>(reference.size()));
    for (long long k = 0; k < n; ++k) {
      xref.push_back(static_cast<double>(years.set_first_year + k));
      yref.push_back(value_or_gap(reference[static_cast<size_t>(k)]));
    }
  }

  float ymin = yr.any ? yr.lo : 0.0f;
  float ymax = yr.any ? yr.hi : 0.0f;
  const float margin = (ymax - ymin) / 10.0f;
  // Data without negative values never get a negative y axis.
  float lower = ymin - margin;
  // For example, data 0.1..2.1 gives a margin of 0.2 and a lower limit of -0.1, which becomes 0
  // because no value is negative.
  if (ymin >= 0.0f && lower < 0.0f) lower = 0.0f;
  ymax += margin;
  ymin = lower;
  finish_limits(ymin, ymax);
  float xmin = xr.any ? xr.lo : 0.0f;
  float xmax = xr.any ? xr.hi : 0.0f;
  finish_limits(xmin, xmax);

  // PlotMenu::none: on the screen the page is drawn once and show returns without a menu.
  const PlotPage page{without_blanks(title) + ".ps", 1, 1, PlotMenu::none};
  pl.show(page, [&](PlotLayer& p) {
    p.env(xmin, xmax, ymin, ymax, 0, 0);
    title_lines(p, x_label, y_label, title);
    p.style(1);
    p.colour(9);
    // All initial curves are drawn first, then all final curves over them, then the reference at
    // width 2 over both.
    for (const auto& s : series) broken_line(p, s.x, s.y0);
    p.colour(1);
    for (const auto& s : series) broken_line(p, s.x, s.y1);
    p.width(2);
    p.colour(15);
    if (has_ref) broken_line(p, xref, yref);
    p.colour(9);
    p.width(1);
    p.mtex("b", -33.75, 0.05, 0.0, legend_a);
    p.colour(1);
    p.mtex("b", -33.75, 0.72, 0.0, legend_b);
  });
}

}  // namespace bw
