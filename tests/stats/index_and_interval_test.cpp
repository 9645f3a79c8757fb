/*
 * Tests index computation, the common-interval summary, the optimum common-interval search and the
 * minimum and maximum helpers. Hand-worked tables check calind in ratio mode 1 and residual mode
 * 2, where residuals are rescaled to the ratios' mean and spread and floored at 0. comint's
 * printed summary is compared character for character, including for negative years, and
 * optimum_common_interval is checked against a brute-force search over random series. Going over
 * the series limit must end the program with a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/endings.h"
#include "stats/common_interval.h"
#include "stats/index_computation.h"

namespace {

struct CalindCase {
  const char* what;
  std::vector<float> x, c;
  int mode;
  std::vector<float> expected;
};

// Mode 1 divides x by c; mode 2 works from the residuals x - c as shown above.
TEST(Calind, Cases) {
  // Residual cases worked by hand. x = [1, 3, 2], c = [1, 1, 1]: ratios
  // [1, 3, 2] (mean 2, sd 1), residuals [0, 2, 1] (mean 1, sd 1) -> the
  // residuals shifted to the ratios' mean: [1, 3, 2].
  // x = [1, 5, 3] on c = [2, 2, 2]: ratios [.5, 2.5, 1.5] (mean 1.5, sd 1),
  // residuals [-1, 3, 1] (mean 1, sd 2) -> [0.5, 2.5, 1.5].
  // x = [0, 10, 10] on c = [10, 1, 10]: ratios [0, 10, 1] (mean 11/3, sd
  // sqrt(91/3)), residuals [-10, 9, 0] (mean -1/3, sd sqrt(271/3)); the
  // first rescaled value is -1.935 -> 0.
  const CalindCase cases[] = {
      {"ratios", {2, 4}, {1, 2}, 1, {2, 2}},
      {"residuals, unit curve", {1, 3, 2}, {1, 1, 1}, 2, {1, 3, 2}},
      {"residuals, rescaled", {1, 5, 3}, {2, 2, 2}, 2, {0.5f, 2.5f, 1.5f}},
      {"constant ratios", {2, 4, 6}, {1, 2, 3}, 2, {2, 2, 2}},
      {"negative index floored", {0, 10, 10}, {10, 1, 10}, 2, {0.0f, 9.0751168f, 3.8598256f}},
      // ratios [2, 1.5, 4/3] with residuals all 1: every index is their mean
      {"constant residuals", {2, 3, 4}, {1, 2, 3}, 2, {29.0f / 18, 29.0f / 18, 29.0f / 18}},
      {"one value", {3}, {2}, 2, {1.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled with -1 so any slot calind leaves unwritten fails the check.
    std::vector<float> idx(c.x.size(), -1.0f);
    bw::calind(c.x, c.c, idx, static_cast<int>(c.x.size()), c.mode);
    for (size_t k = 0; k < idx.size(); ++k) EXPECT_NEAR(idx[k], c.expected[k], 2e-6) << k;
  }
}

// Builds identifiers S0, S1, … and returns all the console output of one comint run; the input is
// empty.
std::string run_comint(const std::vector<int>& first, const std::vector<int>& len) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < first.size(); ++i) ids.push_back("S" + std::to_string(i));
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::comint(con, 3000, first, ids, len, static_cast<int>(first.size()));
  return out.str();
}

TEST(Comint, ThreeSeriesSummary) {
  // 1800-1900, 1850-1950, 1820-1990
  const std::string out = run_comint({1800, 1850, 1820}, {101, 101, 171});
  // Frame line: 20 spaces then 42 asterisks, above and below the summary.
  const std::string stars = std::string(20, ' ') + std::string(42, '*');
  const std::string pad(19, ' ');
  EXPECT_EQ(out, "\n" + stars + "\n" +
                     pad + " **  Time span of chronology:  1800 to 1990\n" +
                     pad + " **  length =               :           191\n" +
                     pad + " **  Number of series in chronology:      3\n" +
                     pad + " **  Optimum common interval:  1850 to 1950\n" +
                     pad + " **  Number of years included:          101\n" +
                     pad + " **  Number of Series included:           2\n" +
                     pad + " **  Number of rings:                   202\n" +
                     pad + " **  Length of longest Series:          171\n" +
                     pad + " **  Length of shortest Series:         101\n" +
                     stars + "\n");
}

// The literal search: every distinct last year against every first year in
// the sorted order, counting all series for each candidate.
bw::CommonInterval literal_search(const std::vector<int>& f, const std::vector<int>& len,
                                  const std::vector<size_t>& order) {
  // Stays default-constructed if no candidate gives a positive ring count.
  bw::CommonInterval best;
  // Distinct last years, kept in their first appearance in the sorted order.
  std::vector<int> lasts;
  for (size_t j : order) {
    const int L = f[j] + len[j] - 1;
    if (std::find(lasts.begin(), lasts.end(), L) == lasts.end()) lasts.push_back(L);
  }
  long long top = 0;
  for (int L : lasts)
    for (size_t j : order) {
      int count = 0;
      for (size_t i = 0; i < f.size(); ++i)
        if (f[i] <= f[j] && f[i] + len[i] - 1 >= L) ++count;
      // When L is before f[j] the length is zero or negative, so p never exceeds top and the pair
      // is skipped.
      const long long p = static_cast<long long>(count) * (L - f[j] + 1);
      // Strict comparison keeps the earliest candidate in the sorted order among equal ring
      // counts, which is why the order matters.
      if (p > top) {
        top = p;
        best = {f[j], L, L - f[j] + 1, count, p};
      }
    }
  return best;
}

TEST(Comint, OptimumMatchesLiteralSearch) {
  // Fixed seed, so both passes see the same series every run.
  std::mt19937 g(17);
  for (int offset : {0, -2500}) {  // four-digit years, and years before the common era
    SCOPED_TRACE(offset);
    std::vector<int> f, len;
    std::vector<std::string> ids;
    for (int i = 0; i < 60; ++i) {
      // Starts on a five-year grid from 1500 to 1695, lengths from 50 to 253 in steps of 7, both
      // shifted by the offset.
      f.push_back(1500 + offset + static_cast<int>(g() % 40) * 5);
      len.push_back(50 + static_cast<int>(g() % 30) * 7);
      // Only nine distinct identifiers, so many series share one.
      ids.push_back("X" + std::to_string(i % 9));
    }
    // Sorted order: last year descending, first ascending (the identifiers
    // only order series with equal years, which the search cannot tell apart).
    std::vector<size_t> order(f.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      const int za = f[a] + len[a] - 1, zb = f[b] + len[b] - 1;
      return za != zb ? za > zb : f[a] < f[b];
    });
    const bw::CommonInterval want = literal_search(f, len, order);
    // Start, end, series and rings are compared; the length field is not.
    const bw::CommonInterval got = bw::optimum_common_interval(f, ids, len, static_cast<int>(f.size()));
    EXPECT_EQ(got.start, want.start);
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(got.series, want.series);
    EXPECT_EQ(got.rings, want.rings);
  }
}

TEST(Comint, YearsBeforeTheCommonEra) {
  // -324..-200 (125 years), -250..-100 (151), -260..30 (291)
  const std::string out = run_comint({-324, -250, -260}, {125, 151, 291});
  // Span -324..30 counts 30 - (-324) + 1 = 355 years.
  EXPECT_NE(out.find(" **  Time span of chronology:  -324 to   30\n"), std::string::npos);
  EXPECT_NE(out.find(" **  length =               :           355\n"), std::string::npos);
  // -250..-100 with 2 series (302 rings) beats -260..30 alone (291) and
  // -250..-200 with 3 series (153).
  EXPECT_NE(out.find(" **  Optimum common interval:  -250 to -100\n"), std::string::npos);
  EXPECT_NE(out.find(" **  Number of rings:                   302\n"), std::string::npos);
}

// 6001 series are more than the 5999 the message names; comint prints it and throws ProgramEnding.
TEST(Comint, TooManySeriesIsFatal) {
  std::istringstream in("\n");
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<int> f(6001, 1900), len(6001, 10);
  std::vector<std::string> ids(6001, "A");
  EXPECT_THROW(bw::comint(con, 3000, f, ids, len, 6001), bw::ProgramEnding);
  EXPECT_EQ(out.str(), "\n" + std::string(19, ' ') +
                           " >> file contains more than program limit of5999 series\n"
                           " too many series for subroutine Commint\n");
}

TEST(MinimumMaximum, Cases) {
  const std::vector<int> a{5, -3, 9, 2};
  EXPECT_EQ(bw::minimum(a, 4), -3);
  EXPECT_EQ(bw::maximum(a, 4), 9);
  EXPECT_EQ(bw::minimum(a, 1), 5);
  // With a count of 0 the first element is returned unchanged.
  EXPECT_EQ(bw::maximum(a, 0), 5);
}

}  // namespace
