#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fit/supsmu.h"
#include "fit/smoother_reference.h"

namespace {

using bw_test::read_smoother_reference;

std::vector<float> run_supsmu(const std::vector<float>& y, float span, float alpha) {
  const int n = static_cast<int>(y.size());
  std::vector<float> x(y.size()), w(y.size(), 1.0f), smo(y.size()), sc(7 * y.size());
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  bw::supsmu(n, x, y, w, 1, span, alpha, smo, sc);
  return smo;
}

TEST(Supsmu, AgreesWithReferenceImplementation) {
  struct Curve {
    const char* column;
    float span, alpha;
  };
  const Curve curves[] = {{"supsmu_cv_alpha0", 0.0f, 0.0f}, {"supsmu_cv_alpha3", 0.0f, 3.0f},
                          {"supsmu_cv_alpha7", 0.0f, 7.0f}, {"supsmu_cv_alpha9", 0.0f, 9.0f},
                          {"supsmu_span0.3", 0.3f, 0.0f}};
  for (const char* file : bw_test::smoother_fixtures) {
    auto ref = read_smoother_reference(file);
    ASSERT_FALSE(ref.y.empty()) << file;
    for (const auto& c : curves) {
      auto got = run_supsmu(ref.y, c.span, c.alpha);
      double d = bw_test::max_relative_deviation(got, ref.curves.at(c.column));
      EXPECT_LT(d, 1e-4)
          << file << " " << c.column;
    }
  }
}

}  // namespace
