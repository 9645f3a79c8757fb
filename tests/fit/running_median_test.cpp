#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "fit/heap_sort.h"
#include "fit/running_median.h"
#include "fit/smoother_reference.h"

namespace {

struct Run {
  std::vector<float> smooth;
  int width, passes, error;
  std::string console;
};

Run run_msmoor(std::vector<float> x, int width, int capacity = 6000) {
  std::istringstream in("\n\n");
  std::ostringstream out;
  bw::Console con(in, out);
  Run r{std::vector<float>(x.size(), -7.0f), width, 0, 0, ""};
  std::vector<float> work(static_cast<size_t>(std::max(width, 1)));
  bw::msmoor(x, r.smooth, work, static_cast<int>(x.size()), r.width, r.passes, r.error, capacity, con);
  r.console = out.str();
  return r;
}

TEST(HeapSort, SortsAscending) {
  std::vector<float> a = {5.0f, -1.0f, 3.0f, 3.0f, 0.0f, 9.5f, -7.0f};
  bw::sort(7, a);
  EXPECT_EQ(a, (std::vector<float>{-7.0f, -1.0f, 0.0f, 3.0f, 3.0f, 5.0f, 9.5f}));
  std::vector<float> two = {2.0f, 1.0f};
  bw::sort(2, two);
  EXPECT_EQ(two, (std::vector<float>{1.0f, 2.0f}));
}

TEST(RunningMedian, AgreesWithReferenceImplementation) {
  for (const char* file : bw_test::smoother_fixtures) {
    auto ref = bw_test::read_smoother_reference(file);
    ASSERT_FALSE(ref.y.empty()) << file;
    for (int w : {3, 5, 11}) {
      auto r = run_msmoor(ref.y, w);
      EXPECT_EQ(r.error, 0) << file << " " << w;
      EXPECT_LT(bw_test::max_relative_deviation(r.smooth, ref.curves.at("runmedroot_w" + std::to_string(w))),
                1e-6)
          << file << " " << w;
    }
  }
}

TEST(RunningMedian, HandWorkedPasses) {
  // One pass of width 3: medians of the triples, ends held flat.
  const std::vector<float> x = {1, 5, 2, 8, 3, 3, 9};
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> one(7), work(3);
  int error = -1;
  bw::msmoo(x, one, work, 7, 3, error, 6000, con);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(one, (std::vector<float>{2, 2, 5, 3, 3, 3, 3}));
  // Repeated: the second pass gives (2,2,3,3,3,3,3), the third changes
  // nothing.
  auto r = run_msmoor(x, 3);
  EXPECT_EQ(r.smooth, (std::vector<float>{2, 2, 3, 3, 3, 3, 3}));
  EXPECT_EQ(r.passes, 3);
  EXPECT_EQ(r.error, 0);
  // An even width in a single pass is an input error.
  bw::msmoo(x, one, work, 7, 4, error, 6000, con);
  EXPECT_EQ(error, 3);
  EXPECT_EQ(out.str(), "\n input error 3 in msmoo.\n");
}

TEST(RunningMedian, WidthRules) {
  const std::vector<float> x = {4, 1, 7, 2, 9, 3, 8, 5};
  // Width 4 runs as width 3 (written back).
  auto w4 = run_msmoor(x, 4);
  auto w3 = run_msmoor(x, 3);
  EXPECT_EQ(w4.width, 3);
  EXPECT_EQ(w4.smooth, w3.smooth);
  // Width 1 (and 2) is the identity, found in one pass.
  for (int w : {1, 2}) {
    auto r = run_msmoor(x, w);
    EXPECT_EQ(r.smooth, x);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(r.error, 0);
  }
  // A series equal to its running median stops after one pass.
  auto root = run_msmoor({1, 1, 2, 3, 3, 3, 5, 6, 6}, 3);
  EXPECT_EQ(root.passes, 1);
  EXPECT_EQ(root.smooth, (std::vector<float>{1, 1, 2, 3, 3, 3, 5, 6, 6}));
}

TEST(RunningMedian, InputErrors) {
  const struct {
    int n, width, capacity, code;
  } cases[] = {{3, 5, 6000, 1}, {20, 11, 10, 2}, {5, 0, 6000, 3}, {5, -3, 6000, 3}, {12, 5, 10, 1}};
  for (const auto& c : cases) {
    auto r = run_msmoor(std::vector<float>(static_cast<size_t>(c.n), 1.0f), c.width, c.capacity);
    EXPECT_EQ(r.error, c.code);
    EXPECT_EQ(r.console, "\n input error " + std::to_string(c.code) + " in msmoor.\n");
    EXPECT_EQ(r.smooth, std::vector<float>(static_cast<size_t>(c.n), -7.0f));  // untouched
  }
}

TEST(RunningMedian, NoConvergenceInTenPasses) {
  // An alternating series under width 3 flips at every pass.
  std::vector<float> x(21);
  for (int t = 0; t < 21; ++t) x[t] = static_cast<float>(t % 2);
  auto r = run_msmoor(x, 3);
  EXPECT_EQ(r.passes, 10);
  EXPECT_EQ(r.error, 20);
  EXPECT_EQ(r.console, "\n *** maximum iterations reached in msmoor ***\n");
}

TEST(RunningMedian, RegionalCurveWidth) {
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  auto ref = bw_test::read_smoother_reference("syn150.csv");
  const std::vector<float> y = ref.y;
  // Width 11 in years; -8 percent of 150 = trunc(12.0) = 12 -> 11; width 12
  // -> 11; a width beyond nfit is clamped to nfit (150 -> 149).
  for (int p : {11, 12, -8}) {
    std::vector<float> curve(150);
    EXPECT_EQ(bw::median_curve(y, 150, p, curve, con), 0);
    EXPECT_LT(bw_test::max_relative_deviation(curve, ref.curves.at("runmedroot_w11")), 1e-6) << p;
  }
  // A width beyond nfit is clamped to 150 and made odd: 149, so positions
  // 1..75 hold the median of y(1..149) and 76..150 that of y(2..150).
  std::vector<float> curve(150);
  EXPECT_EQ(bw::median_curve(y, 150, 400, curve, con), 0);
  EXPECT_EQ(y, ref.y);  // input left alone
  auto median_of = [](std::vector<float> v) {
    std::nth_element(v.begin(), v.begin() + 74, v.end());
    return v[74];
  };
  const float first = median_of(std::vector<float>(y.begin(), y.begin() + 149));
  const float second = median_of(std::vector<float>(y.begin() + 1, y.end()));
  for (int t = 0; t < 150; ++t) EXPECT_EQ(curve[t], t < 75 ? first : second) << t;
  EXPECT_EQ(out.str(), "");
}

TEST(RunningMedian, RegionalCurveFallsBackToTheMean) {
  // More values than the capacity of 6000: msmoor refuses them (code 1) and
  // the curve is the horizontal mean, summed and divided in single
  // precision: the float sum of 6001 values of 0.7 drifts, giving a mean of
  // about 0.6999712 (a double sum would give 0.7 again).
  std::istringstream in("\n");
  std::ostringstream out;
  bw::Console con(in, out);
  const std::vector<float> y(6001, 0.7f);
  float sum = 0.0f;
  for (float v : y) sum += v;
  const float mean = sum / 6001.0f;
  ASSERT_NE(mean, 0.7f);
  std::vector<float> curve(6001, -1.0f);
  EXPECT_EQ(bw::median_curve(y, 6001, 5, curve, con), 1);
  for (float v : curve) ASSERT_EQ(v, mean);
  EXPECT_EQ(out.str(), "\n input error 1 in msmoor.\n");
}

}  // namespace
