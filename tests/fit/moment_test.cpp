/*
 * Checks moment, which returns the mean and the sample standard deviation (divisor n - 1) of the
 * first n values. The cases cover the -99 results for no spread, one value and no values, and a
 * mean summed in single precision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/moment.h"

namespace {

struct MomentCase {
  std::vector<float> x;
  float ave, sdev;
};

TEST(Moment, MeanAndSampleDeviation) {
  const MomentCase cases[] = {
      {{1.0f, 3.0f}, 2.0f, std::sqrt(2.0f)},           // divisor n - 1
      {{2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f}, 5.0f, std::sqrt(32.0f / 7.0f)},
      {{0.25f, 0.25f, 0.25f}, 0.25f, -99.0f},         // constant: no spread
      {{7.5f}, 7.5f, -99.0f},                          // one value
      {{}, -99.0f, -99.0f},                            // no values
  };
  for (const auto& c : cases) {
    float ave = 0.0f, sdev = 0.0f;
    bw::moment(c.x, static_cast<int>(c.x.size()), ave, sdev);
    EXPECT_FLOAT_EQ(ave, c.ave) << c.x.size();
    EXPECT_FLOAT_EQ(sdev, c.sdev) << c.x.size();
  }
}

TEST(Moment, MeanInSinglePrecision) {
  // 2^24 + 1 + 1 summed in single precision stays 2^24: the mean is
  // 2^24 / 3 rounded, 5592405.5 (5592406 with a double sum).
  const std::vector<float> x = {16777216.0f, 1.0f, 1.0f};
  float ave = 0.0f, sdev = 0.0f;
  bw::moment(x, 3, ave, sdev);
  EXPECT_EQ(ave, 5592405.5f);
}

TEST(Moment, UsesOnlyTheFirstNValues) {
  const std::vector<float> x = {1.0f, 3.0f, 100.0f};
  float ave = 0.0f, sdev = 0.0f;
  // With n = 2 the 100 is ignored: the mean is 2 and the deviation is sqrt(((1 - 2)^2 + (3 - 2)^2)
  // / 1) = sqrt(2).
  bw::moment(x, 2, ave, sdev);
  EXPECT_FLOAT_EQ(ave, 2.0f);
  EXPECT_FLOAT_EQ(sdev, std::sqrt(2.0f));
}

}  // namespace
