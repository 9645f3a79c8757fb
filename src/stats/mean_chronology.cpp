#include "stats/mean_chronology.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"
#include "core/parallel.h"
#include "stats/summary_stats.h"

namespace bw {

namespace {

constexpr int maxnum = 6000;  // largest series count robsum accepts

// Value of 1-based rank k of x[0..n-1] (x is partially reordered).
float rank_value(std::span<float> x, int n, int k) {
  auto first = x.begin();
  auto nth = first + (k - 1);
  std::nth_element(first, nth, first + n);
  return *nth;
}

}  // namespace

void biweight_passes(std::span<const float> x, int n, float median, float mad, double& location,
                     double& scale) {
  const double cmad = 7.5 * static_cast<double>(mad);  // exact in double
  const double nfac = n / std::sqrt(static_cast<double>(n - 1));
  double t = median;
  double s = 0.0;
  for (int pass = 0; pass < 4; ++pass) {
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    for (int i = 0; i < n; ++i) {
      const double e = x[static_cast<std::size_t>(i)] - t;
      const double u = e / cmad;
      const double uu = u * u;
      // Values with |u| >= 1 get weight 0: they add exact zeros, which
      // leaves every sum as if they were skipped.
      const double w = std::fabs(u) < 1.0 ? 1.0 - uu : 0.0;
      const double w2 = w * w;
      s1 += e * w2;
      s2 += w2;
      s3 += (e * e) * (w2 * w2);
      s4 += w * (1.0 - 5.0 * uu);
    }
    s = nfac * std::sqrt(s3) / std::fabs(s4);
    t = t + s1 / s2;
  }
  location = t;
  scale = s;
}

void biwgt(Console& con, std::span<float> x, int n, int option, float& location, float& scale) {
  if (n < 1) {
    location = no_value;
    con.line("fatal error in biwgt: n is zero or negative");
    con.wait_return();
    end_program(EndKind::fatal, "biwgt: no values");
  }
  if (n == 1) {
    location = x[0];
    scale = 0.0f;
    return;
  }
  if (option == mean_arithmetic) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += x[static_cast<std::size_t>(i)];
    const double mean = sum / n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
      const double d = x[static_cast<std::size_t>(i)] - mean;
      ss += d * d;
    }
    location = static_cast<float>(mean);
    scale = static_cast<float>(std::sqrt(ss / (n - 1)));
    return;
  }

  // Robust mean. x is sorted (the biweight sums run over the sorted values).
  float med, upper, lower, hspread, lo, hi;
  mfs(x, n, med, upper, lower, hspread, lo, hi);
  // The median absolute deviation is an order statistic of the deviations
  // |x - med|: ranks h and (n even) h + 1. Over the sorted values they fall
  // going left from the median and rise going right, so merging the two
  // runs from the median outwards meets them in ascending order. A NaN
  // leaves no order to rely on: then the two ranks are selected.
  const int h = (n + 1) / 2;
  const int last_rank = n - h + 1 != h ? h + 1 : h;
  float d_h = 0.0f, d_other = 0.0f;
  const float* xs = x.data();
  if (!std::isnan(med) && std::none_of(xs, xs + n, [](float v) { return std::isnan(v); })) {
    int left = static_cast<int>(std::lower_bound(xs, xs + n, med) - xs) - 1, right = left + 1;
    for (int rank = 1; rank <= last_rank; ++rank) {
      float d;
      if (right >= n || (left >= 0 && std::fabs(xs[left] - med) <= std::fabs(xs[right] - med)))
        d = std::fabs(xs[left--] - med);
      else
        d = std::fabs(xs[right++] - med);
      if (rank == h) d_h = d;
      if (rank == last_rank) d_other = d;
    }
  } else {
    // Scratch kept between calls: robsum calls this once per year.
    thread_local std::vector<float> dev;
    if (dev.size() < static_cast<std::size_t>(n)) dev.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) dev[static_cast<std::size_t>(i)] = std::fabs(xs[i] - med);
    d_h = rank_value(dev, n, h);
    d_other = d_h;
    if (last_rank != h) d_other = *std::min_element(dev.begin() + h, dev.begin() + n);  // rank h + 1
  }
  const float mad = (d_other + d_h) * 0.5f;

  if (mad < 9.9999997e-05f && n > 5) {
    location = med;
    scale = mad;
    return;
  }
  if (n <= 5) {
    location = med;
    scale = mad * 3.0f * 0.5f;
    return;
  }

  double t = 0.0, s = 0.0;
  biweight_passes(x, n, med, mad, t, s);
  location = static_cast<float>(t);
  scale = static_cast<float>(s);
}

void robsum(Console& con, YearMatrixView index_matrix, int year_count, int series_count,
            Chronology& chron, int mean_option) {
  if (series_count > maxnum) {
    con.blank();
    con.line("Error in Sbr ROBSUM: Max number of series exceeded");
    con.line("Maximum allowed:" + fmt_i(maxnum, 6) + "     Number sent:" + fmt_i(series_count, 6));
    con.line("*** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***");
    con.wait_return();
    end_program(EndKind::fatal, "robsum: too many series");
  }
  resize_chronology(chron, year_count);
  if (year_count <= 0) return;
  const int s_count = std::max(series_count, 0);

  // Years are handled in blocks: each column's run of the block is read
  // contiguously and its values appended (in series order) to the lists of
  // the block's years. The blocks are independent (each writes only its own
  // years) and are spread over the threads; a block that prints (a year
  // without values) is printed in turn.
  constexpr int block = 64;
  constexpr int prefetch_ahead = 8;
  const int block_count = (year_count + block - 1) / block;
  ordered_series_loop(
      con, block_count, true,
      [&](int k, Console& own_con) {
        thread_local std::vector<float> lists;
        thread_local std::vector<int> counts;
        lists.resize(static_cast<std::size_t>(block) * static_cast<std::size_t>(std::max(s_count, 1)));
        counts.assign(block, 0);
        const int y0 = k * block;
        const int nb = std::min(block, year_count - y0);
        for (int i = 0; i < s_count; ++i) {
          const float* col = index_matrix.column(i).data() + y0;
          // The runs of the next columns lie a whole column apart, too far for
          // the hardware to foresee: ask for them ahead.
          if (i + prefetch_ahead < s_count) {
            const float* ahead =
                col + static_cast<std::size_t>(prefetch_ahead) * static_cast<std::size_t>(index_matrix.rows);
            for (int b = 0; b < nb; b += 16) __builtin_prefetch(ahead + b);
          }
          for (int b = 0; b < nb; ++b) {
            const float v = col[b];
            if (v != no_value) {
              lists[static_cast<std::size_t>(b) * static_cast<std::size_t>(s_count) +
                    static_cast<std::size_t>(counts[static_cast<std::size_t>(b)]++)] = v;
            }
          }
        }
        for (int b = 0; b < nb; ++b) {
          const int n = counts[static_cast<std::size_t>(b)];
          std::span<float> vals(lists.data() + static_cast<std::size_t>(b) * static_cast<std::size_t>(s_count),
                                static_cast<std::size_t>(n));
          const auto y = static_cast<std::size_t>(y0 + b);
          biwgt(own_con, vals, n, mean_option, chron.mean[y], chron.spread[y]);
          chron.sample_depth[y] = n;
        }
      },
      [](int) {});
}

}  // namespace bw
