#include "stats/running_rbar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>
#include <string>

#include "core/format.h"
#include "core/parallel.h"
#include "stats/summary_stats.h"

namespace bw {

namespace {

using std::size_t;

inline size_t sz(int v) { return static_cast<size_t>(v); }

// Positive pair correlations of one window: their count, sum and sum of squares.
struct WindowSums {
  int count = 0;
  double sum = 0.0;
  double sumsq = 0.0;
};

// Window statistics from the counted correlations (count > 2), as rrbar
// reports them.
void window_stats(const WindowSums& s, float& rbar, float& sd, float& se) {
  if (s.count <= 2) {
    rbar = sd = se = rbar_missing;
    return;
  }
  const double mean = s.sum / s.count;
  const double var = std::max(0.0, (s.sumsq - s.count * mean * mean) / (s.count - 1));
  const double d = std::sqrt(var);
  rbar = static_cast<float>(mean);
  sd = static_cast<float>(d);
  se = static_cast<float>(d / std::sqrt(static_cast<double>(s.count)));
}

// Pair sums of the series that cover the current window, carried from one
// window start to the next. Slots 0 .. active-1 are kept dense; the cross
// sums of slots a < b sit at cross[b (b - 1) / 2 + a]. Values are centred on
// each series' own mean so that the running sums keep their precision.
//
// The pair work of a window is done row by row: row b holds the cross sums
// of slot b with the slots before it, and its update, its fresh sums when
// slot b has just entered, and its correlation sums touch nothing of any
// other row. The rows are spread over the threads and their sums added in
// row order, so the result does not depend on the number of threads.
struct CoveringPairs {
  YearMatrixView m;
  int first = 0;  // calendar year of row 0
  int W = 0;
  std::vector<int> series;     // slot -> series
  std::vector<int> leave_at;   // slot -> last window start the series covers
  std::vector<double> centre;  // slot -> centring value
  std::vector<double> sx, sxx;
  std::vector<double> cross;
  std::vector<double> vold, vnew, inv_sd, mean;
  std::vector<double> entering;  // centred window values of the slots entered at this start
  std::vector<int> row_count;    // per row: positive correlations of the window
  std::vector<double> row_sum, row_sumsq;
  std::vector<int> chunk_end;    // rows of each share of the pair work
  int active = 0;
  int entered_from = 0;  // first slot entered at the current window start

  static size_t tri(int a, int b) { return sz(b) * sz(b - 1) / 2 + sz(a); }  // a < b

  double val(int slot, int year) const {
    return static_cast<double>(m.at(year - first, series[sz(slot)])) - centre[sz(slot)];
  }

  void reserve(int capacity) {
    series.resize(sz(capacity));
    leave_at.resize(sz(capacity));
    centre.resize(sz(capacity));
    sx.resize(sz(capacity));
    sxx.resize(sz(capacity));
    vold.resize(sz(capacity));
    vnew.resize(sz(capacity));
    inv_sd.resize(sz(capacity));
    mean.resize(sz(capacity));
    row_count.resize(sz(capacity));
    row_sum.resize(sz(capacity));
    row_sumsq.resize(sz(capacity));
    cross.resize(capacity > 1 ? tri(0, capacity) : 0);
  }

  // A series enters at window start A: its sums over A .. A+W-1 here; its
  // cross sums with every covering series are computed afresh by enter_row.
  void enter(int i, int A, int leave, double c) {
    const int b = active++;
    series[sz(b)] = i;
    leave_at[sz(b)] = leave;
    centre[sz(b)] = c;
    entering.resize(sz(active - entered_from) * sz(W));
    double* vb = entering.data() + sz(b - entered_from) * sz(W);
    double s = 0.0, ss = 0.0;
    for (int t = 0; t < W; ++t) {
      const double v = val(b, A + t);
      vb[t] = v;
      s += v;
      ss += v * v;
    }
    sx[sz(b)] = s;
    sxx[sz(b)] = ss;
  }

  void enter_row(int b, int A) {
    const double* vb = entering.data() + sz(b - entered_from) * sz(W);
    for (int a = 0; a < b; ++a) {
      const float* col = m.column(series[sz(a)]).data() + (A - first);
      const double ca = centre[sz(a)];
      double p = 0.0;
      for (int t = 0; t < W; ++t) p += (static_cast<double>(col[t]) - ca) * vb[t];
      cross[tri(a, b)] = p;
    }
  }

  // Removes slot s; the last slot moves into its place.
  void leave(int s) {
    const int last = active - 1;
    if (s != last) {
      series[sz(s)] = series[sz(last)];
      leave_at[sz(s)] = leave_at[sz(last)];
      centre[sz(s)] = centre[sz(last)];
      sx[sz(s)] = sx[sz(last)];
      sxx[sz(s)] = sxx[sz(last)];
      for (int t = 0; t < last; ++t) {
        if (t == s) continue;
        cross[t < s ? tri(t, s) : tri(s, t)] = cross[tri(t, last)];
      }
    }
    --active;
  }

  // Moves every covering series from window start A - 1 to A: year A - 1
  // leaves the sums, year A + W - 1 enters them (the rows follow in shift_row).
  void shift(int A) {
    const int old_year = A - 1;
    const int new_year = A + W - 1;
    for (int a = 0; a < active; ++a) {
      const double o = val(a, old_year);
      const double n = val(a, new_year);
      vold[sz(a)] = o;
      vnew[sz(a)] = n;
      sx[sz(a)] += n - o;
      sxx[sz(a)] += n * n - o * o;
    }
  }

  void shift_row(int b) {
    double* row = cross.data() + tri(0, b);
    const double nb = vnew[sz(b)], ob = vold[sz(b)];
    const double* vn = vnew.data();
    const double* vo = vold.data();
    for (int a = 0; a < b; ++a) row[a] += nb * vn[a] - ob * vo[a];
  }

  // Positive correlations of all covering pairs of the window starting at
  // year A. The correlations come from the running sums in double precision;
  // where one is within near_zero of 0 (which includes every pair with a
  // series constant over the window) its sign decides whether it counts, so
  // it is taken from pearsn on the window's values, as the pair-by-pair
  // computation does.
  static constexpr double near_zero = 1e-4;

  void prepare_correlations() {
    const double w = W;
    for (int a = 0; a < active; ++a) {
      const double var = sxx[sz(a)] - sx[sz(a)] * sx[sz(a)] / w;
      mean[sz(a)] = sx[sz(a)] / w;
      // A series constant over the window gets weight 0 here (its
      // correlations are all near zero and go through pearsn).
      inv_sd[sz(a)] = (var > 1e-10 * sxx[sz(a)] && var > 0.0) ? 1.0 / std::sqrt(var) : 0.0;
    }
  }

  void correlation_row(int b, int A) {
    const double* row = cross.data() + tri(0, b);
    const double sb = sx[sz(b)], ib = inv_sd[sz(b)];
    const double* mn = mean.data();
    const double* inv = inv_sd.data();
    int count = 0, near = 0;
    double sum = 0.0, sumsq = 0.0;
    for (int a = 0; a < b; ++a) {
      const double r = (row[a] - sb * mn[a]) * ib * inv[a];
      // Only clearly positive correlations count here; the others add
      // exact zeros.
      const bool take = r >= near_zero;
      const double rp = take ? r : 0.0;
      count += take;
      near += std::fabs(r) < near_zero;
      sum += rp;
      sumsq += rp * rp;
    }
    if (near > 0) {
      const std::span<const float> yb = window_of(b, A);
      for (int a = 0; a < b; ++a) {
        const double r = (row[a] - sb * mn[a]) * ib * inv[a];
        if (!(std::fabs(r) < near_zero)) continue;
        float rs, icpt, slope;
        pearsn(window_of(a, A), yb, W, rs, icpt, slope);
        if (rs > 0.0f) {
          ++count;
          sum += rs;
          sumsq += static_cast<double>(rs) * rs;
        }
      }
    }
    row_count[sz(b)] = count;
    row_sum[sz(b)] = sum;
    row_sumsq[sz(b)] = sumsq;
  }

  // The pair work of window start A after the slot updates: rows of slots
  // that were there before (shifted when moved) and rows of slots entered at
  // A (fresh sums), then, when the window is reported, the correlations.
  void pair_rows(int A, bool moved, bool report) {
    auto row = [&](int b) {
      if (b < entered_from) {
        if (moved) shift_row(b);
      } else {
        enter_row(b, A);
      }
      if (report) correlation_row(b, A);
    };
    // Shares of about equal pair work.
    constexpr long long share_work = 24000;
    long long total = 0;
    chunk_end.clear();
    long long in_share = 0;
    for (int b = 1; b < active; ++b) {
      const long long work = static_cast<long long>(b) * ((b < entered_from ? 1 : W) + (report ? 2 : 0));
      total += work;
      in_share += work;
      if (in_share >= share_work) {
        chunk_end.push_back(b + 1);
        in_share = 0;
      }
    }
    if (chunk_end.empty() || chunk_end.back() != active) chunk_end.push_back(active);
    if (chunk_end.size() < 2 || thread_count() < 2) {
      for (int b = 1; b < active; ++b) row(b);
      return;
    }
    parallel_for(static_cast<int>(chunk_end.size()), 1, [&](int k) {
      const int begin = k == 0 ? 1 : chunk_end[sz(k - 1)];
      for (int b = begin; b < chunk_end[sz(k)]; ++b) row(b);
    });
  }

  // The window's sums, row by row in slot order.
  WindowSums window_sums() const {
    WindowSums out;
    for (int b = 1; b < active; ++b) {
      out.count += row_count[sz(b)];
      out.sum += row_sum[sz(b)];
      out.sumsq += row_sumsq[sz(b)];
    }
    return out;
  }

  std::span<const float> window_of(int slot, int A) const {
    return m.column(series[sz(slot)]).subspan(sz(A - first), sz(W));
  }
};

// Sums of the positive pair correlations of the windows starting at
// F + step w (w = 0 .. window_count-1); windows that run past the last year
// of the set stay empty.
std::vector<WindowSums> running_pair_correlations(YearMatrixView m, const YearTable& yt,
                                                  int series_count, int W, int step,
                                                  int window_count) {
  std::vector<WindowSums> out(sz(std::max(window_count, 0)));
  const int F = yt.set_first_year, Z = yt.set_last_year;
  const int last_start = Z - W + 1;
  if (last_start < F || window_count <= 0) return out;

  // Series long enough to cover a window, ordered by the first window start
  // they cover. Series i covers the starts first .. last - W + 1.
  struct Entry {
    int first, leave, series;
  };
  std::vector<Entry> entries;
  std::vector<int> depth_change(sz(last_start - F + 2), 0);
  for (int i = 0; i < series_count; ++i) {
    const int f = std::max(yt.first_year[sz(i)], F);
    const int l = std::min(yt.last_year[sz(i)], Z);
    if (l - f + 1 < W) continue;
    entries.push_back({f, l - W + 1, i});
    depth_change[sz(f - F)] += 1;
    depth_change[sz(l - W + 2 - F)] -= 1;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  int capacity = 0, running = 0;
  for (int d : depth_change) capacity = std::max(capacity, running += d);

  CoveringPairs cp;
  cp.m = m;
  cp.first = F;
  cp.W = W;
  cp.reserve(std::max(capacity, 1));
  size_t next = 0;
  for (int A = F; A <= last_start; ++A) {
    const bool moved = A > F;
    if (moved) {
      for (int s = cp.active - 1; s >= 0; --s)
        if (cp.leave_at[sz(s)] < A) cp.leave(s);
      cp.shift(A);
    }
    cp.entered_from = cp.active;
    for (; next < entries.size() && entries[next].first == A; ++next) {
      const Entry& e = entries[next];
      const int f = std::max(yt.first_year[sz(e.series)], F);
      const int l = std::min(yt.last_year[sz(e.series)], Z);
      double c = 0.0;
      const float* col = m.column(e.series).data();
      for (int y = f; y <= l; ++y) c += col[y - F];
      cp.enter(e.series, A, e.leave, c / (l - f + 1));
    }
    const int w = (A - F) / step;
    const bool report = (A - F) % step == 0 && w < window_count;
    if (report) cp.prepare_correlations();
    cp.pair_rows(A, moved, report);
    if (report) out[sz(w)] = cp.window_sums();
  }
  return out;
}

std::string number_line(const char* text, int value) {
  std::string line = std::string(" ") + text;
  put_at(line, 37, fmt_i(value, 5));
  return line;
}

}  // namespace

void pearsn(std::span<const float> x, std::span<const float> y, int n, float& r,
            float& intercept, float& slope) {
  float ax = 0.0f, ay = 0.0f;
  for (int j = 0; j < n; ++j) {
    ax += x[sz(j)];
    ay += y[sz(j)];
  }
  ax /= static_cast<float>(n);
  ay /= static_cast<float>(n);
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float xt = x[sz(j)] - ax;
    const float yt = y[sz(j)] - ay;
    sxx += xt * xt;
    syy += yt * yt;
    sxy += xt * yt;
  }
  r = sxy / std::sqrt(sxx * syy);
  const float nm1 = static_cast<float>(n - 1);
  slope = (std::sqrt(syy / nm1) / std::sqrt(sxx / nm1)) * r;
  intercept = ay - slope * ax;
}

void rrbar(YearMatrixView index_matrix, const YearTable& years, int series_count,
           int window_start, int window_end, int& pair_count, float& rbar, float& sd,
           float& se) {
  const int W = window_end - window_start + 1;
  const int row = window_start - years.set_first_year;
  std::vector<int> covering;
  for (int i = 0; i < series_count; ++i)
    if (years.first_year[sz(i)] <= window_start && years.last_year[sz(i)] >= window_end)
      covering.push_back(i);
  // A pair covers the window exactly when both of its series do.
  WindowSums s;
  for (size_t a = 0; a < covering.size(); ++a) {
    for (size_t b = a + 1; b < covering.size(); ++b) {
      float r, icpt, slope;
      pearsn(index_matrix.column(covering[a]).subspan(sz(row), sz(W)),
             index_matrix.column(covering[b]).subspan(sz(row), sz(W)), W, r, icpt, slope);
      if (r > 0.0f) {
        ++s.count;
        s.sum += r;
        s.sumsq += static_cast<double>(r) * r;
      }
    }
  }
  pair_count = s.count;
  window_stats(s, rbar, sd, se);
}

int runbar(Console& con, YearMatrixView index_matrix, RbarChronology& chron,
           const YearTable& years, int series_count, std::vector<RbarWindow>& windows,
           RbarTable& table, int W, int O, std::ostream& rbar_file, int quiet) {
  const int F = years.set_first_year, Z = years.set_last_year;
  const int span = std::max(Z - F + 1, 0);
  if (W % 2 == 0) {
    O = W;
    W = W + 1;
  }
  const int step = std::max(W - O, 1);
  if (quiet == 0) {
    con.blank();
    con.raw_line(number_line("Running RBAR window length: ", W));
    con.raw_line(number_line("Running RBAR window overlap: ", O));
  }

  const auto n = sz(span);
  table.sample_depth.resize(n, 0.0f);
  table.rbar.assign(n, rbar_missing);
  table.neff1.assign(n, 0.0f);
  table.rbar0.assign(n, rbar_missing);
  table.neff2.assign(n, 0.0f);
  chron.chronology.resize(n, 0.0f);
  chron.stabilized_running.assign(n, 0.0f);
  chron.stabilized_constant.assign(n, 0.0f);

  // Windows and their RBAR.
  const int window_count = span > 0 ? (span - 1 + step) / step : 0;
  const std::vector<WindowSums> sums =
      running_pair_correlations(index_matrix, years, series_count, W, step, window_count);
  windows.clear();
  for (int w = 0; w < window_count; ++w) {
    const int A = F + step * w;
    const int B = A + W - 1;
    if (B > Z) continue;
    RbarWindow win;
    window_stats(sums[sz(w)], win.rbar, win.sd, win.se);
    if (win.rbar == rbar_missing) continue;
    win.middle_year = A + W / 2;
    win.pair_count = sums[sz(w)].count;
    double depth = 0.0;
    for (int y = A; y <= B; ++y) depth += table.sample_depth[sz(y - F)];
    win.mean_count = static_cast<float>(depth / W);
    win.eps = win.mean_count * win.rbar / (1.0f - win.rbar + win.mean_count * win.rbar);
    windows.push_back(win);
  }
  const int K = static_cast<int>(windows.size());
  if (quiet == 0) con.raw_line(number_line("Running RBAR segments calculated: ", K));

  if (K == 0) {
    if (quiet == 0)
      con.line("No valid running RBAR window: RBAR and EPS not computed, no RBAR scaling");
    for (size_t y = 0; y < n; ++y) {
      table.neff1[y] = table.neff2[y] = table.sample_depth[y];
      chron.stabilized_running[y] = chron.stabilized_constant[y] = chron.chronology[y];
    }
    write_rbar_file(rbar_file, F, table, K);
    return K;
  }

  // Each valid window at its middle year; years between two valid windows
  // interpolated; the first and last values carried to the ends.
  {
    const RbarWindow& first = windows.front();
    const RbarWindow& last = windows.back();
    for (int y = 0; y <= first.middle_year - F; ++y) table.rbar[sz(y)] = first.rbar;
    for (int y = last.middle_year - F; y < span; ++y) table.rbar[sz(y)] = last.rbar;
    for (int k = 0; k + 1 < K; ++k) {
      const RbarWindow& a = windows[sz(k)];
      const RbarWindow& b = windows[sz(k + 1)];
      const int pa = a.middle_year - F, pb = b.middle_year - F;
      table.rbar[sz(pa)] = a.rbar;
      for (int p = pa + 1; p < pb; ++p)
        table.rbar[sz(p)] =
            a.rbar + (b.rbar - a.rbar) * static_cast<float>(p - pa) / static_cast<float>(pb - pa);
    }
  }

  // Constant-sample RBAR: the mean of r over each run of years with the same
  // integer sample depth (a single-precision sum, like every statistic here
  // outside the explicitly double sums).
  for (int y0 = 0; y0 < span;) {
    const int d = static_cast<int>(table.sample_depth[sz(y0)]);
    int y1 = y0 + 1;
    while (y1 < span && static_cast<int>(table.sample_depth[sz(y1)]) == d) ++y1;
    float s = 0.0f;
    for (int y = y0; y < y1; ++y) s += table.rbar[sz(y)];
    const float r0 = s / static_cast<float>(y1 - y0);
    for (int y = y0; y < y1; ++y) table.rbar0[sz(y)] = r0;
    y0 = y1;
  }

  // Effective number of series and the stabilized chronologies.
  float m = 0.0f, sd = 0.0f;
  mnsd(chron.chronology, span, m, sd);
  for (size_t y = 0; y < n; ++y) {
    const float N = table.sample_depth[y];
    const float r = table.rbar[y];
    const float r0 = table.rbar0[y];
    const float D = chron.chronology[y] - m;
    table.neff1[y] = N / ((N - 1.0f) * r + 1.0f);
    table.neff2[y] = N / ((N - 1.0f) * r0 + 1.0f);
    chron.stabilized_running[y] = std::sqrt(table.neff1[y] * r) * D + m;
    chron.stabilized_constant[y] = std::sqrt(table.neff2[y] * r0) * D + m;
  }

  write_rbar_file(rbar_file, F, table, K);
  return K;
}

void write_rbar_file(std::ostream& out, int set_first_year, const RbarTable& table,
                     int valid_windows) {
  out << " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2\n";
  const size_t n = table.rbar.size();
  for (size_t y = 0; y < n; ++y) {
    const float N = table.sample_depth[y];
    const float r = table.rbar[y];
    const float r0 = table.rbar0[y];
    float eps1 = rbar_missing, eps2 = rbar_missing;
    if (valid_windows > 0) {
      eps1 = N * r / ((1.0f - r) + N * r);
      eps2 = N * r0 / ((1.0f - r0) + N * r0);
    }
    std::string line = fmt_i(set_first_year + static_cast<int>(y), 5);
    line += fmt_i(static_cast<long long>(N), 7);
    for (float v : {r, eps1, table.neff1[y], r0, eps2, table.neff2[y]}) line += fmt_f(v, 8, 3);
    out << line << '\n';
  }
}

}  // namespace bw
