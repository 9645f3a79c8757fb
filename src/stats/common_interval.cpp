#include "stats/common_interval.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

#include "core/endings.h"
#include "core/format.h"

namespace bw {

namespace {

using std::size_t;

constexpr int comint_limit = 6000;

// The 40-character record of one series: last year, 6000 - first year,
// length, first year and series count in 5 columns each, 2 blanks, the
// identifier in 8 columns and 5 blanks.
std::string record_text(int first, int len, const std::string& id, int S) {
  const int last = first + len - 1;
  return fmt_i(last, 5) + fmt_i(6000 - first, 5) + fmt_i(len, 5) + fmt_i(first, 5) + fmt_i(S, 5) +
         "  " + fmt_a(id, 8) + "     ";
}

}  // namespace

int minimum(std::span<const int> a, int n) {
  if (a.empty()) return 0;
  int m = a[0];
  for (int i = 1; i < n; ++i) m = std::min(m, a[static_cast<size_t>(i)]);
  return m;
}

int maximum(std::span<const int> a, int n) {
  if (a.empty()) return 0;
  int m = a[0];
  for (int i = 1; i < n; ++i) m = std::max(m, a[static_cast<size_t>(i)]);
  return m;
}

CommonInterval optimum_common_interval(std::span<const int> first, std::span<const std::string> ids,
                                       std::span<const int> len, int S) {
  CommonInterval best;
  if (S <= 0) return best;
  const size_t n = static_cast<size_t>(S);
  std::vector<int> f(n), z(n);
  std::vector<std::string> rec(n);
  for (size_t i = 0; i < n; ++i) {
    f[i] = first[i];
    z[i] = first[i] + len[i] - 1;
    rec[i] = record_text(first[i], len[i], i < ids.size() ? ids[i] : std::string(), S);
  }
  // Series order: last year descending, first year ascending, record text
  // descending (the descending text order of the records for years of up
  // to five digits, and a numeric order for every year).
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (z[a] != z[b]) return z[a] > z[b];
    if (f[a] != f[b]) return f[a] < f[b];
    return rec[a] > rec[b];
  });

  // Counting: series are added as the candidate last year L decreases (all
  // series with last year >= L are in); a prefix count over the distinct
  // first years then gives every candidate's count at once.
  std::vector<int> fvals(f);
  std::sort(fvals.begin(), fvals.end());
  fvals.erase(std::unique(fvals.begin(), fvals.end()), fvals.end());
  auto rank_of = [&](int year) {
    return static_cast<size_t>(std::lower_bound(fvals.begin(), fvals.end(), year) - fvals.begin());
  };
  std::vector<size_t> rank(n);
  for (size_t i = 0; i < n; ++i) rank[i] = rank_of(f[i]);
  std::vector<int> per_first(fvals.size(), 0), at_most(fvals.size(), 0);

  long long top = 0;
  size_t added = 0;  // series of the sorted order already counted
  for (size_t p = 0; p < n;) {
    const int L = z[order[p]];
    while (added < n && z[order[added]] >= L) ++per_first[rank[order[added++]]];
    int run = 0;
    for (size_t r = 0; r < fvals.size(); ++r) at_most[r] = run += per_first[r];
    for (size_t q = 0; q < n; ++q) {
      const size_t j = order[q];
      const long long years = static_cast<long long>(L) - f[j] + 1;
      const long long product = static_cast<long long>(at_most[rank[j]]) * years;
      if (product > top) {
        top = product;
        best.start = f[j];
        best.end = L;
        best.years = static_cast<int>(years);
        best.series = at_most[rank[j]];
        best.rings = product;
      }
    }
    while (p < n && z[order[p]] == L) ++p;  // next distinct last year
  }
  return best;
}

void comint(Console& con, int /*series_capacity*/, std::span<const int> first,
            std::span<const std::string> ids, std::span<const int> len, int S) {
  if (S > comint_limit) {
    con.blank();
    con.at(20, " >> file contains more than program limit of" + fmt_i(comint_limit - 1, 4) + " series");
    con.raw_line(" too many series for subroutine Commint");
    con.wait_return();
    end_program(EndKind::fatal, "comint: too many series");
  }
  int earliest = 32000, latest = -32000;
  for (int i = 0; i < S; ++i) {
    earliest = std::min(earliest, first[static_cast<size_t>(i)]);
    latest = std::max(latest, first[static_cast<size_t>(i)] + len[static_cast<size_t>(i)] - 1);
  }
  const CommonInterval ci = optimum_common_interval(first, ids, len, S);
  const std::string stars(42, '*');
  con.blank();
  con.at(21, stars);
  con.at(20, " **  Time span of chronology: " + fmt_i(earliest, 5) + " to" + fmt_i(latest, 5));
  con.at(20, " **  length =               : " + fmt_i(latest - earliest + 1, 13));
  con.at(20, " **  Number of series in chronology: " + fmt_i(S, 6));
  con.at(20, " **  Optimum common interval: " + fmt_i(ci.start, 5) + " to" + fmt_i(ci.end, 5));
  con.at(20, " **  Number of years included: " + fmt_i(ci.years, 12));
  con.at(20, " **  Number of Series included:     " + fmt_i(ci.series, 7));
  con.at(20, " **  Number of rings:               " + fmt_i(ci.rings, 7));
  con.at(20, " **  Length of longest Series: " + fmt_i(maximum(len, S), 12));
  con.at(20, " **  Length of shortest Series: " + fmt_i(minimum(len, S), 11));
  con.at(21, stars);
}

}  // namespace bw
