/*
 * Checks lowess against CSV reference curves and against basic properties. A straight line must
 * come back unchanged, and a gross outlier must get robustness weight 0. Tiny windows must pass
 * through the data, and a single value must be returned as is. lowess_curve with a window of -30
 * or 30 on 100 values must match f = 0.3 exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/lowess.h"
#include "fit/smoother_reference.h"

namespace {

std::vector<float> run_lowess(const std::vector<float>& y, float f, std::vector<float>* rw = nullptr) {
  std::vector<float> ys(y.size());
  // weights stays empty unless the caller asks for the robustness weights.
  std::vector<float> weights(rw ? y.size() : 0);
  bw::lowess(6000, y, ys, static_cast<int>(y.size()), f, weights);
  if (rw) *rw = weights;
  return ys;
}

TEST(Lowess, AgreesWithReferenceImplementation) {
  const struct {
    const char* column;
    float f;
  } curves[] = {{"lowess_f0.3", 0.3f}, {"lowess_f0.5", 0.5f}};
  for (const char* file : bw_test::smoother_fixtures) {
    auto ref = bw_test::read_smoother_reference(file);
    ASSERT_FALSE(ref.y.empty()) << file;
    for (const auto& c : curves)
      EXPECT_LT(bw_test::max_relative_deviation(run_lowess(ref.y, c.f), ref.curves.at(c.column)), 1e-4)
          << file << " " << c.column;
  }
}

TEST(Lowess, StraightLineGivesStraightLine) {
  std::vector<float> y(50);
  for (int t = 0; t < 50; ++t) y[t] = 3.0f - 0.04f * static_cast<float>(t + 1);
  for (float f : {0.1f, 0.3f, 1.0f}) {
    auto ys = run_lowess(y, f);
    for (int t = 0; t < 50; ++t) EXPECT_NEAR(ys[t], y[t], 1e-5) << f << " " << t;
  }
}

TEST(Lowess, GrossOutlierGetsZeroWeight) {
  // The fixture's position 30 holds 8 among values near -1.
  auto ref = bw_test::read_smoother_reference("outlier60.csv");
  ASSERT_EQ(ref.y[29], 8.0f);
  std::vector<float> rw;
  auto ys = run_lowess(ref.y, 0.3f, &rw);
  EXPECT_EQ(rw[29], 0.0f);
  int kept = 0;
  // More than 50 of the 60 points must keep a positive weight, so only the outlier and few others
  // are dropped.
  for (float v : rw) kept += v > 0.0f;
  EXPECT_GT(kept, 50);
  const float neighbours = 0.5f * (ref.y[28] + ref.y[30]);
  EXPECT_NEAR(ys[29], neighbours, 0.35);
}

TEST(Lowess, WindowOfTwoPointsAndShortSeries) {
  // f small or negative: 2-point fits, which pass through the data.
  std::vector<float> y = {1.0f, 4.0f, 2.0f, 8.0f, 5.0f, 7.0f};
  for (float f : {-0.3f, 0.01f}) {
    auto ys = run_lowess(y, f);
    for (size_t t = 0; t < y.size(); ++t) EXPECT_NEAR(ys[t], y[t], 1e-6) << f;
  }
  EXPECT_EQ(run_lowess({2.5f}, 0.3f)[0], 2.5f);
}

TEST(Lowess, RegionalCurveWindow) {
  // Percent (-30 of 100 -> f 0.3) and years (30 of 100 -> f 0.3) give the
  // same curve as f = 0.3 itself.
  auto ref = bw_test::read_smoother_reference("syn150.csv");
  std::vector<float> y(ref.y.begin(), ref.y.begin() + 100);
  auto direct = run_lowess(y, 0.3f);
  for (int p : {-30, 30}) {
    std::vector<float> curve(100, -1.0f);
    bw::lowess_curve(y, 100, p, curve);
    EXPECT_EQ(curve, direct) << p;
  }
}

}  // namespace
