/*
 * Checks three fitting routines against hand-worked numbers. trend fits a least-squares line to
 * the first n values at x = 1..n and writes that line over a longer output. xmean fills the output
 * with the mean of the first n values, and xmean2 returns that mean. With a count of zero, both
 * mean routines print a message and throw a fatal ProgramEnding. TestConsole captures console
 * output, so a test can require silence or an exact message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/endings.h"
#include "fit/line_fits.h"
#include "fit_support.h"

namespace {

TEST(Trend, HandComputedLineAndExtension) {
  // x = 1, 2, 3; y = 1, 3, 2: slope 1 / 2, intercept 2 - 0.5 * 2 = 1.
  const std::vector<float> y = {1.0f, 3.0f, 2.0f};
  // Filled with -555 so any position that trend leaves unwritten stands out; the line must reach
  // all five positions, x = 4 giving 0.5 * 4 + 1 = 3.
  std::vector<float> fit(5, -555.0f);
  float slope = 0.0f, intercept = 0.0f;
  bw::trend(5, 3, y, fit, slope, intercept);
  EXPECT_FLOAT_EQ(slope, 0.5f);
  EXPECT_FLOAT_EQ(intercept, 1.0f);
  const std::vector<float> expected = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f};
  EXPECT_EQ(fit, expected);
}

TEST(Trend, StraightDecliningSeriesIsReproduced) {
  std::vector<float> y(40);
  // y = 6 - t / 8 uses only multiples of 1/8, which are exact in float, so slope and intercept can
  // be checked to float precision.
  for (int t = 1; t <= 40; ++t) y[t - 1] = 6.0f - 0.125f * t;
  std::vector<float> fit(40);
  float slope = 0.0f, intercept = 0.0f;
  bw::trend(40, 40, y, fit, slope, intercept);
  EXPECT_FLOAT_EQ(slope, -0.125f);
  EXPECT_FLOAT_EQ(intercept, 6.0f);
  for (int t = 0; t < 40; ++t) EXPECT_NEAR(fit[t], y[t], 1e-5f) << t;
}

TEST(Trend, OneValueGivesFlatLineThroughIt) {
  const std::vector<float> y = {2.5f};
  std::vector<float> fit(3, -555.0f);
  // slope starts at 1, so passing proves trend sets it to 0 for one value rather than leaving it
  // untouched.
  float slope = 1.0f, intercept = 0.0f;
  bw::trend(3, 1, y, fit, slope, intercept);
  EXPECT_EQ(slope, 0.0f);
  EXPECT_EQ(intercept, 2.5f);
  EXPECT_EQ(fit, std::vector<float>(3, 2.5f));
}

TEST(Mean, XmeanFillsEveryCurvePositionFromTheFitValues) {
  fittest::TestConsole tc;
  // Only the first three values count: (1 + 2 + 6) / 3 = 3. The 100 lies past n and must not
  // change the mean, while all six fit positions must receive it.
  const std::vector<float> y = {1.0f, 2.0f, 6.0f, 100.0f};
  std::vector<float> fit(6, -555.0f);
  bw::xmean(y, fit, 6, 3, tc.con);
  EXPECT_EQ(fit, std::vector<float>(6, 3.0f));
  EXPECT_EQ(bw::xmean2(y, 3, tc.con), 3.0f);
  EXPECT_EQ(tc.out.str(), "");
}

TEST(Mean, SummedAndDividedInSinglePrecision) {
  // 2^24 + 1 rounds back to 2^24 in single precision, so the sum stays 2^24
  // and the mean is 2^24 / 3 = 5592405.33 -> 5592405.5 (a double sum would
  // give 5592406).
  fittest::TestConsole tc;
  const std::vector<float> y = {16777216.0f, 1.0f, 1.0f};
  EXPECT_EQ(bw::xmean2(y, 3, tc.con), 5592405.5f);
  std::vector<float> fit(3);
  bw::xmean(y, fit, 3, 3, tc.con);
  EXPECT_EQ(fit, std::vector<float>(3, 5592405.5f));
}

TEST(Mean, NoValuesIsAFatalStop) {
  const std::vector<float> y = {1.0f};
  std::vector<float> fit(1);
  {
    fittest::TestConsole tc;
    try {
      // A count of 0 must end with a fatal ProgramEnding after printing the message; the FAIL line
      // is reached only if xmean returns normally.
      bw::xmean(y, fit, 1, 0, tc.con);
      FAIL() << "xmean returned";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, bw::EndKind::fatal);
    }
    EXPECT_EQ(tc.out.str(), "\n error in xmean: n=0\n");
  }
  {
    fittest::TestConsole tc;
    try {
      bw::xmean2(y, 0, tc.con);
      FAIL() << "xmean2 returned";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, bw::EndKind::fatal);
    }
    EXPECT_EQ(tc.out.str(), "\n error in xmean2: n=0\n");
  }
}

}  // namespace
