/*
 * Checks the summary-statistics helpers: mfs's five-number summary with its hinge spread, which
 * sorts the input in place; qcksrt, which sorts only a leading count of elements; and mnsd's mean
 * and n - 1 standard deviation, including what it gives for one element and for none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/summary_stats.h"

namespace {

struct MfsCase {
  std::vector<float> x;
  float median, upper, lower, minimum, maximum;
};

// Five-number summaries worked out by hand: hinges are the medians of the
// lowest and highest (n + 1) / 2 values.
TEST(SummaryStats, FiveNumberSummary) {
  // For {10, 1, 2}, sorted to 1, 2, 10, each hinge takes (3 + 1) / 2 = 2 values: the median of 1,
  // 2 is 1.5 and the median of 2, 10 is 6.
  const MfsCase cases[] = {
      {{9, 1, 8, 2, 7, 3, 6, 4, 5}, 5.0f, 7.0f, 3.0f, 1.0f, 9.0f},
      {{8, 7, 6, 5, 4, 3, 2, 1}, 4.5f, 6.5f, 2.5f, 1.0f, 8.0f},
      {{4.0f}, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f},
      {{3.0f, 1.0f}, 2.0f, 3.0f, 1.0f, 1.0f, 3.0f},
      {{10, 1, 2}, 2.0f, 6.0f, 1.5f, 1.0f, 10.0f},
      {{2, 2, 2, 2, 2, 2}, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f},
      {{-1.5f, 0.5f, -3.0f, 4.0f}, -0.5f, 2.25f, -2.25f, -3.0f, 4.0f},
  };
  for (const auto& c : cases) {
    std::vector<float> x = c.x;
    float med, up, lo, hs, mn, mx;
    bw::mfs(x, static_cast<int>(x.size()), med, up, lo, hs, mn, mx);
    SCOPED_TRACE(::testing::Message() << "n = " << x.size());
    EXPECT_FLOAT_EQ(med, c.median);
    EXPECT_FLOAT_EQ(up, c.upper);
    EXPECT_FLOAT_EQ(lo, c.lower);
    // The hinge spread is the upper hinge minus the lower one.
    EXPECT_FLOAT_EQ(hs, c.upper - c.lower);
    EXPECT_FLOAT_EQ(mn, c.minimum);
    EXPECT_FLOAT_EQ(mx, c.maximum);
    EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));  // sorted in place
  }
}

TEST(SummaryStats, SortTouchesOnlyFirstN) {
  std::vector<float> x{5, 3, 4, 1, 2, -7};
  // The sixth element, -7, is outside the five sorted and must stay last.
  bw::qcksrt(5, x);
  EXPECT_EQ(x, (std::vector<float>{1, 2, 3, 4, 5, -7}));
  std::vector<float> big(1000);
  // 7919 shares no factor with 1000, so i * 7919 mod 1000 runs through all of 0..999 once each,
  // and sorting must give 0, 1, ..., 999.
  for (int i = 0; i < 1000; ++i) big[static_cast<size_t>(i)] = static_cast<float>((i * 7919) % 1000);
  bw::qcksrt(1000, big);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(big[static_cast<size_t>(i)], static_cast<float>(i));
}

TEST(SummaryStats, MeanAndSampleSd) {
  float m, sd;
  const std::vector<float> a{1, 2, 3, 4};
  bw::mnsd(a, 4, m, sd);
  EXPECT_FLOAT_EQ(m, 2.5f);
  EXPECT_FLOAT_EQ(sd, std::sqrt(5.0f / 3.0f));  // divisor n - 1
  const std::vector<float> one{7.0f};
  bw::mnsd(one, 1, m, sd);
  EXPECT_FLOAT_EQ(m, 7.0f);
  EXPECT_EQ(sd, 0.0f);
  // A count of 0 gives a mean and spread of 0, whatever the vector's length.
  bw::mnsd(one, 0, m, sd);
  EXPECT_EQ(m, 0.0f);
  EXPECT_EQ(sd, 0.0f);
}

}  // namespace
