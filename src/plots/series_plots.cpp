// The series plots on two sub-pages: plt2 (all first-pass indices by
// calendar year and their average) and plt3 (one series of a regional-curve
// iteration by age with the regional curve, and by calendar year).
#include <algorithm>
#include <cmath>
#include <vector>

#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

using namespace plot_detail;

namespace {

// Columns are the data size divided by rows, using integer division: 12 values over 4 rows give 3.
// Rows of 0 or below give 0 instead of dividing by zero.
int view_columns(YearMatrixView m) {
  if (m.rows <= 0) return 0;
  return static_cast<int>(m.data.size() / static_cast<size_t>(m.rows));
}

// The value, or NaN when it is missing or not finite.
float present(float v, float missing) {
  return (v == missing || !std::isfinite(v)) ? std::nanf("") : v;
}

// A non-finite value becomes gap(), so the line breaks at that point.
double as_point(float v) { return std::isfinite(v) ? static_cast<double>(v) : gap(); }

}  // namespace

void plt2(PlotLayer& pl, YearMatrixView values, int series_count, const YearTable& years,
          float missing) {
  if (pl.mode() == PlotMode::off) return;
  // Only series that have a first year, a last year and a column are drawn. A negative
  // series_count clamps to 0. Column i is series i, and its row k is year first_year+k.
  const int count =
      std::max(0, std::min({series_count, static_cast<int>(years.first_year.size()),
                            static_cast<int>(years.last_year.size()), view_columns(values)}));

  struct Series {
    std::vector<double> x, y;
  };
  std::vector<Series> series(static_cast<size_t>(count));
  AxisRange xr, yr;
  for (int i = 0; i < count; ++i) {
    const size_t si = static_cast<size_t>(i);
    const int fy = years.first_year[si];
    const int ly = years.last_year[si];
    xr.add(static_cast<float>(fy));
    xr.add(static_cast<float>(ly));
    // The length is computed in long long so that the subtraction cannot overflow int, then
    // clamped to the matrix rows. For example, 1900 to 1949 gives 50, but only 40 points are taken
    // when rows is 40. A last year before the first gives 0.
    const long long length =
        std::clamp<long long>(static_cast<long long>(ly) - fy + 1, 0, values.rows);
    for (long long k = 0; k < length; ++k) {
      // A missing value still adds a point, whose y is a gap, so the line breaks there instead of
      // joining its neighbours.
      const float v = present(values.at(static_cast<int>(k), i), missing);
      yr.add(v);
      series[si].x.push_back(static_cast<double>(fy + k));
      series[si].y.push_back(as_point(v));
    }
  }

  // Average by calendar year, indexed by the position from the smallest
  // first year; a year that no series covers averages 0.
  long long first = 0;
  // first 0 and last -1 give a span of 0 when no series is counted, so the average is empty.
  long long last = -1;
  if (xr.any) {
    // The minimum and maximum are taken over the first count entries only, matching the series
    // built above.
    first = *std::min_element(years.first_year.begin(), years.first_year.begin() + count);
    last = *std::max_element(years.last_year.begin(), years.last_year.begin() + count);
  }
  const long long span = std::max<long long>(0, last - first + 1);
  std::vector<double> sum(static_cast<size_t>(span), 0.0);
  std::vector<int> number(static_cast<size_t>(span), 0);
  for (const auto& s : series)
    for (size_t k = 0; k < s.x.size(); ++k) {
      if (!std::isfinite(s.y[k])) continue;
      // Every x lies between its series' first year and last year, so pos falls inside the span.
      // For example, first 1850 and year 1900 give pos 50.
      const size_t pos = static_cast<size_t>(static_cast<long long>(s.x[k]) - first);
      sum[pos] += s.y[k];
      ++number[pos];
    }
  std::vector<double> ax(static_cast<size_t>(span)), ay(static_cast<size_t>(span));
  for (long long p = 0; p < span; ++p) {
    const size_t sp = static_cast<size_t>(p);
    ax[sp] = static_cast<double>(first + p);
    // The mean is rounded through float: a sum of 3.0 over 2 values gives 1.5. A year with no
    // value plots as 0, not as a gap.
    ay[sp] = number[sp] > 0 ? static_cast<double>(static_cast<float>(sum[sp] / number[sp])) : 0.0;
  }

  xr.finish();
  yr.finish();
  // The page is saved as "fig11.ps" with one column and two rows. Each env starts the next
  // sub-page, and both frames share the same x and y ranges, so the average is drawn on the scale
  // of the series.
  const PlotPage page{"fig11.ps", 1, 2, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    p.env(xr.lo, xr.hi, yr.lo, yr.hi, 0, 2);
    p.lab("Calendar Year", "Y", "First Detrending");
    p.colour(1);
    for (const auto& s : series) broken_line(p, s.x, s.y);
    // Resets the pen so the second frame's axes are drawn in colour 15, which the PLplot layer
    // sets to black, at width 1.
    p.colour(15);
    p.width(1);
    p.env(xr.lo, xr.hi, yr.lo, yr.hi, 0, 2);
    p.lab("Calendar Year", "Y", "Average Indices");
    p.colour(1);
    broken_line(p, ax, ay);
  });
}

void plt3(PlotLayer& pl, std::span<const float> by_calendar, std::span<const float> by_age,
          std::span<const float> regional, float missing, int n, int s, int m,
          std::span<const std::string> series_ids, int first_year, std::string_view title,
          int& plot_flag, std::span<const int> pith, int age_offset) {
  if (pl.mode() == PlotMode::off) return;
  // s is a 1-based series number. An s below 1 wraps to the largest size_t, which fails both
  // bounds checks below, giving offset 0 and an empty id.
  const size_t index = s >= 1 ? static_cast<size_t>(s - 1) : static_cast<size_t>(-1);
  // The pith offset shifts the age axis: ring k is plotted at age offset+k. For example, with an
  // offset of 5, the first ring sits at age 6.
  const long long offset = index < pith.size() ? pith[index] : 0;
  const std::string id = index < series_ids.size() ? series_ids[index] : std::string();
  const long long g = age_offset;
  const long long top_ages = std::max<long long>(0, g + n);

  // Top: the series by biological age and the regional curve; y from 0.
  AxisRange top;
  std::vector<double> age_x, age_y, rc_x, rc_y;
  const int m_age = std::clamp(m, 0, static_cast<int>(by_age.size()));
  for (int k = 1; k <= m_age; ++k) {
    const float v = present(by_age[static_cast<size_t>(k - 1)], missing);
    top.add(v);
    age_x.push_back(static_cast<double>(offset + k));
    age_y.push_back(as_point(v));
  }
  // The regional curve is drawn for ages 1 to age_offset+n, cut to the curve's length.
  const long long rc_ages = std::min<long long>(top_ages, static_cast<long long>(regional.size()));
  for (long long a = 1; a <= rc_ages; ++a) {
    const float v = present(regional[static_cast<size_t>(a - 1)], missing);
    top.add(v);
    rc_x.push_back(static_cast<double>(a));
    rc_y.push_back(as_point(v));
  }
  // The top frame's y axis always starts at 0, ignoring the lowest value.
  float top_ymin = 0.0f;
  float top_ymax = top.any ? top.hi : 0.0f;
  finish_limits(top_ymin, top_ymax);
  float top_xmin = 0.0f;
  float top_xmax = static_cast<float>(g + n);
  finish_limits(top_xmin, top_xmax);

  // Bottom: the series by calendar year.
  AxisRange bottom;
  std::vector<double> cal_x, cal_y;
  const int m_cal = std::clamp(m, 0, static_cast<int>(by_calendar.size()));
  for (int k = 1; k <= m_cal; ++k) {
    const float v = present(by_calendar[static_cast<size_t>(k - 1)], missing);
    bottom.add(v);
    cal_x.push_back(static_cast<double>(first_year + k - 1));
    cal_y.push_back(as_point(v));
  }
  bottom.finish();
  float cal_xmin = static_cast<float>(first_year);
  // std::max(m, 1) keeps xmax at or above xmin when m is 0 or below. For example, first_year 1800
  // and m 100 give 1899.
  float cal_xmax = static_cast<float>(first_year + std::max(m, 1) - 1);
  finish_limits(cal_xmin, cal_xmax);

  const PlotPage page{"fig1", 1, 2, PlotMenu::series};
  const PlotAnswer answer = pl.show(page, [&](PlotLayer& p) {
    p.env(top_xmin, top_xmax, top_ymin, top_ymax, 0, 2);
    p.lab("Biological Year", "Y", title);
    p.colour(1);
    broken_line(p, age_x, age_y);
    p.colour(9);
    p.width(2);
    broken_line(p, rc_x, rc_y);
    p.colour(15);
    p.width(1);
    p.env(cal_xmin, cal_xmax, bottom.lo, bottom.hi, 0, 2);
    p.lab("Calendar Year", "Y", id);
    p.colour(1);
    broken_line(p, cal_x, cal_y);
  });
  // Only the no_more_plots answer changes plot_flag. Any other answer leaves it as the caller set
  // it.
  if (answer == PlotAnswer::no_more_plots) plot_flag = 0;
}

}  // namespace bw
