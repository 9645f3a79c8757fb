#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "fit/growth_fits.h"

namespace {

struct ConsoleFixture {
  std::istringstream in{std::string(20, '\n')};
  std::ostringstream out;
  bw::Console con{in, out};
};

struct Model {
  double a, b, c, p, d;
  double at(int t) const { return a * std::pow(t + p, b) * std::exp(c * (t + p)) + d; }
};

// A deterministic, irregular disturbance of amplitude 0.05.
double noise(int t) { return 0.05 * std::sin(1.7 * t * t + 0.3 * t); }

TEST(GrowthFits, GamoffIsTheResidualSumOfSquares) {
  ConsoleFixture io;
  const std::vector<float> x = {1, 2, 3, 4};
  const std::vector<float> y = {2.0f, 1.5f, 1.2f, 1.0f};
  // Type 1 at the origin: every f is 0, the sum is sum y^2.
  const float origin[3] = {0, 0, 0};
  EXPECT_FLOAT_EQ(bw::gamoff(origin, 6000, 4, x, y, 1, io.con), 4.0f + 2.25f + 1.44f + 1.0f);
  // Type 3 at (a, b, c, p, d) = (2, 0.5, -0.1, 1, 0.2), by hand.
  const float h[5] = {2.0f, 0.5f, -0.1f, 1.0f, 0.2f};
  double ss = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double u = x[i] + 1.0;
    const double f = 2.0 * std::sqrt(u) * std::exp(-0.1 * u) + 0.2;
    ss += (f - y[i]) * (f - y[i]);
  }
  EXPECT_NEAR(bw::gamoff(h, 6000, 4, x, y, 3, io.con), ss, 1e-5 * ss);
  // Type 2 fixes b = 1.
  const float g[4] = {2.0f, -0.1f, 1.0f, 0.2f};
  const float h1[5] = {2.0f, 1.0f, -0.1f, 1.0f, 0.2f};
  EXPECT_FLOAT_EQ(bw::gamoff(g, 6000, 4, x, y, 2, io.con), bw::gamoff(h1, 6000, 4, x, y, 3, io.con));
  EXPECT_EQ(io.out.str(), "");
}

TEST(GrowthFits, GamoffCapacityIsFatal) {
  ConsoleFixture io;
  const std::vector<float> x = {1, 2, 3}, y = {1, 1, 1};
  const float v[3] = {0, 0, 0};
  try {
    bw::gamoff(v, 2, 3, x, y, 1, io.con);
    FAIL() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::fatal);
  }
  EXPECT_EQ(io.out.str(), "\n in gamoff ne > nemax:          3         2\n");
}

TEST(GrowthFits, FatalMessagesOfTheObjectiveAndTheExponentialStart) {
  // A shifted position below 0: x(1) = 1 with p = -1.5 gives u = -0.5, both
  // shown 17 wide with 10 decimals and the exponent letter D.
  {
    ConsoleFixture io;
    const std::vector<float> x = {1, 2}, y = {1, 1};
    const float v[4] = {1.0f, -0.1f, -1.5f, 0.0f};
    try {
      bw::gamoff(v, 6000, 2, x, y, 2, io.con);
      FAIL() << "no ending";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, bw::EndKind::fatal);
    }
    const std::string out = io.out.str();
    const std::string head = "\n in gamoff tmd \u2264 0 at xd. 0.1000000000D+01-0.5000000000D+00\n";
    const std::string tail = " this is a fatal condition.\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  }
  // u = 0 passes the test (its logarithm is minus infinity): type 2 at
  // p = -1 gives f(1) = a * 0 * exp(c * 0) + d = d.
  {
    ConsoleFixture io;
    const std::vector<float> x = {1}, y = {0.25f};
    const float v[4] = {2.0f, -0.1f, -1.0f, 0.75f};
    EXPECT_FLOAT_EQ(bw::gamoff(v, 6000, 1, x, y, 2, io.con), 0.25f);
    EXPECT_EQ(io.out.str(), "");
  }
  // No values at all for the general exponential.
  {
    ConsoleFixture io;
    std::vector<float> y(3, 1.0f), curve(3), xs(3), zs(3);
    float g[2];
    EXPECT_THROW(bw::gexp(y, 3, 0, curve, xs, zs, g, 0.0f, io.con), bw::ProgramEnding);
    EXPECT_EQ(io.out.str(), "\n *** n .le. 0 in sbr gexp ***\n\n");
  }
}

TEST(GrowthFits, TrialStepByHand) {
  // Type 2, m = 4, worst vertex 5 (0-based 4). psum = (4, -0.3, 6, 2.5).
  // Reflection (fac -1): fac1 = 2 / 4 = 0.5, fac2 = 0.5 + 1 = 1.5, trial =
  // psum * 0.5 - worst * 1.5 = (2, -0.15, 3 - 4.5, 1.25 - 1.5); the shift
  // -1.5 is raised to 0.
  const std::vector<float> x = {1, 2, 3}, y = {1.0f, 1.2f, 1.1f};
  auto expected_value = [&] {
    double ss = 0.0;
    for (int t = 1; t <= 3; ++t) {
      const double f = 2.0 * t * std::exp(-0.15 * t) - 0.25;
      ss += (f - y[t - 1]) * (f - y[t - 1]);
    }
    return ss;
  };
  auto setup = [](bw::SimplexVertices& p, float worst_value, bw::SimplexValues& values,
                  std::array<float, 5>& psum) {
    p = {};
    p[0] = {1.0f, -0.1f, 2.0f, 0.5f, 0.0f};
    p[1] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    p[2] = {2.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    p[3] = {1.0f, -0.2f, 0.0f, 0.0f, 0.0f};
    p[4] = {0.0f, 0.0f, 3.0f, 1.0f, 0.0f};
    values = {1.0f, 2.0f, 3.0f, 4.0f, worst_value, 0.0f};
    psum = {4.0f, -0.1f + -0.2f, 6.0f, 2.5f, 0.0f};
  };
  {
    // Better than the worst: the trial replaces it and psum follows.
    ConsoleFixture io;
    bw::SimplexVertices p;
    bw::SimplexValues values;
    std::array<float, 5> psum;
    setup(p, 1e6f, values, psum);
    const float ytry = bw::ametry(p, values, psum, 4, 4, -1.0f, 2, 3, x, y, io.con);
    EXPECT_NEAR(ytry, expected_value(), 1e-6);
    EXPECT_EQ(values[4], ytry);
    EXPECT_FLOAT_EQ(p[4][0], 2.0f);
    EXPECT_FLOAT_EQ(p[4][1], -0.15f);
    EXPECT_EQ(p[4][2], 0.0f);
    EXPECT_FLOAT_EQ(p[4][3], -0.25f);
    EXPECT_FLOAT_EQ(psum[0], 6.0f);
    EXPECT_FLOAT_EQ(psum[1], -0.45f);
    EXPECT_FLOAT_EQ(psum[2], 3.0f);
    EXPECT_FLOAT_EQ(psum[3], 1.25f);
  }
  {
    // Not better: the value is returned, nothing changes.
    ConsoleFixture io;
    bw::SimplexVertices p;
    bw::SimplexValues values;
    std::array<float, 5> psum;
    setup(p, 0.0f, values, psum);
    const bw::SimplexVertices before = p;
    const std::array<float, 5> psum_before = psum;
    const float ytry = bw::ametry(p, values, psum, 4, 4, -1.0f, 2, 3, x, y, io.con);
    EXPECT_NEAR(ytry, expected_value(), 1e-6);
    EXPECT_EQ(values[4], 0.0f);
    EXPECT_EQ(p, before);
    EXPECT_EQ(psum, psum_before);
  }
  {
    // Type 1 has no shift: its second parameter (c) may stay negative.
    // Expansion (fac 2), m = 3: fac1 = -1 / 3, fac2 = -7 / 3; with psum =
    // (3, 0, 0) and worst = (0, -0.3, 0) the trial is (-1, -0.7, 0).
    ConsoleFixture io;
    bw::SimplexVertices p{};
    p[0] = {3.0f, 0.3f, 0.0f, 0.0f, 0.0f};
    p[2] = {0.0f, -0.3f, 0.0f, 0.0f, 0.0f};
    bw::SimplexValues values = {0.0f, 0.0f, 1e6f, 0.0f, 0.0f, 0.0f};
    std::array<float, 5> psum = {3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bw::ametry(p, values, psum, 3, 2, 2.0f, 1, 3, x, y, io.con);
    EXPECT_FLOAT_EQ(p[2][0], -1.0f);
    EXPECT_FLOAT_EQ(p[2][1], -0.7f);
    EXPECT_EQ(p[2][2], 0.0f);
  }
}

TEST(GrowthFits, StartingValuesFromLogarithms) {
  // hughdi recovers a Hugershoff curve without offset exactly (level factor 1).
  const Model hug{1.8, 0.7, -0.04, 0, 0};
  std::vector<float> x(60), y(60), curve(70);
  for (int t = 1; t <= 60; ++t) {
    x[t - 1] = static_cast<float>(t);
    y[t - 1] = static_cast<float>(hug.at(t));
  }
  float coef[3];
  bw::hughdi(x, y, 70, 60, curve, coef, 0.0f);
  EXPECT_NEAR(coef[0], 1.8, 1e-4);
  EXPECT_NEAR(coef[1], 0.7, 1e-5);
  EXPECT_NEAR(coef[2], -0.04, 1e-6);
  EXPECT_NEAR(curve[69], hug.at(70), 1e-5);

  // gexp: y = t * a * exp(e t); a zero value is skipped, its position too.
  ConsoleFixture io;
  for (int t = 1; t <= 60; ++t) y[t - 1] = static_cast<float>(t * 0.4 * std::exp(-0.03 * t));
  y[9] = 0.0f;
  std::vector<float> xs(60), zs(60);
  float g[2];
  bw::gexp(y, 70, 60, curve, xs, zs, g, 0.0f, io.con);
  EXPECT_NEAR(g[0], 0.4, 1e-5);
  EXPECT_NEAR(g[1], 0.03, 1e-6);  // slot 2 holds -e
  EXPECT_NEAR(curve[9], 10 * 0.4 * std::exp(-0.3), 1e-5);
  EXPECT_EQ(xs[9], 11.0f);

  // Level correction of hughdi: the data twice the curve double a.
  for (int t = 1; t <= 60; ++t) y[t - 1] = static_cast<float>(2.0 * hug.at(t));
  bw::hughdi(x, y, 60, 60, curve, coef, 0.0f);
  EXPECT_NEAR(coef[0], 3.6, 1e-3);
}

TEST(GrowthFits, GexpWithoutPositiveValuesIsFatal) {
  ConsoleFixture io;
  std::vector<float> y(5, 0.0f), curve(5), xs(5), zs(5);
  float g[2];
  EXPECT_THROW(bw::gexp(y, 5, 5, curve, xs, zs, g, 0.0f, io.con), bw::ProgramEnding);
  EXPECT_EQ(io.out.str(), "\n *** n1 .le. 0 in sbr gexp ***\n\n");
}

TEST(GrowthFits, RecoverGeneratingCurves) {
  // Noisy data from known parameters: the fit's residual sum is no larger
  // than that of the generating curve (within 1e-6 relative), and the
  // decline rate is found.
  const struct {
    int code;
    Model m;
    int n;
  } cases[] = {
      {3, {3.0, 0, -0.02, 0, 0.5}, 100},
      {3, {1.5, 0, -0.05, 0, 0.2}, 200},
      {7, {2.0, 0.8, -0.05, 0, 0.3}, 100},
      {7, {0.1, 1.5, -0.04, 0, 0.2}, 150},
      {8, {0.5, 1, -0.03, 0, 0.2}, 100},
      {8, {0.5, 1, -0.03, 4, 0.2}, 100},
  };
  for (const auto& c : cases) {
    ConsoleFixture io;
    std::vector<float> y(static_cast<size_t>(c.n)), curve(static_cast<size_t>(c.n) + 10, -1.0f);
    double ss_true = 0.0;
    for (int t = 1; t <= c.n; ++t) {
      y[t - 1] = static_cast<float>(c.m.at(t) + noise(t));
      ss_true += (c.m.at(t) - y[t - 1]) * (c.m.at(t) - y[t - 1]);
    }
    float slots[7] = {9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(bw::regional_growth_fit(c.code, y, c.n + 10, c.n, curve, slots, io.con)) << c.code;
    double ss = 0.0;
    for (int t = 0; t < c.n; ++t) ss += (curve[t] - y[t]) * static_cast<double>(curve[t] - y[t]);
    EXPECT_LE(ss, ss_true * (1.0 + 1e-6)) << c.code << " " << c.n;
    const float rate = c.code == 3 ? slots[1] : slots[2];
    EXPECT_NEAR(rate, -c.m.c, 0.1 * -c.m.c) << c.code;
    EXPECT_EQ(slots[3], 0.0f);
    EXPECT_EQ(slots[6], c.code == 3 ? 0.0f : static_cast<float>(c.code));
    if (c.code == 8) {
      EXPECT_EQ(slots[1], 1.0f);
    }
    if (c.code == 3) {
      EXPECT_EQ(slots[5], 0.0f);
    }
    // The curve is written to ncurve with the fitted model.
    const double u = c.n + 10 + (c.code == 3 ? 0.0 : slots[5]);
    const double b = c.code == 3 ? 0.0 : slots[1];
    const double a = slots[0], d = slots[4], rc = slots[c.code == 3 ? 1 : 2];
    EXPECT_NEAR(curve[c.n + 9], a * std::pow(u, b) * std::exp(-rc * u) + d, 1e-4);
  }
}

TEST(GrowthFits, FailedFitsAskForTheStraightLine) {
  ConsoleFixture io;
  std::vector<float> curve(30);
  float slots[7];
  // A rising series: the general negative exponential finds c >= 0.
  std::vector<float> rising(30);
  for (int t = 0; t < 30; ++t) rising[t] = 1.0f + 0.05f * static_cast<float>(t) + static_cast<float>(noise(t));
  EXPECT_FALSE(bw::regional_growth_fit(3, rising, 30, 30, curve, slots, io.con));
  for (float s : slots) EXPECT_EQ(s, 0.0f);
  // Too few positive values for the starting values: not finite.
  std::vector<float> sparse(30, 0.0f);
  sparse[4] = 1.0f;
  EXPECT_FALSE(bw::regional_growth_fit(8, sparse, 30, 30, curve, slots, io.con));
  EXPECT_FALSE(bw::regional_growth_fit(7, std::vector<float>(30, 0.0f), 30, 30, curve, slots, io.con));
}

TEST(GrowthFits, AllZeroObjectiveRunsToTheLimit) {
  // With no data every vertex has value 0: rtol is not a number, never below
  // ftol, and the search stops at the evaluation limit with one message.
  ConsoleFixture io;
  bw::SimplexVertices p{};
  bw::SimplexValues values{};
  std::vector<float> x(5, 1.0f), y(5, 1.0f), curve(5);
  int nfunk = 0;
  float best = -1.0f;
  bw::gamoeba(p, values, 3, nfunk, 1, 6000, 5, 0, x, y, curve, best, io.con);
  // No trial is ever lower than the worst value 0, so every round is a
  // reflection followed by an expansion (counter += 2) and the simplex never
  // moves: the counter stops at exactly 2000. All values tie, so the best is
  // the last vertex, (a, c, d) = (0, 0, 0.1), swapped into row 1; the curve
  // is 0 * exp(0) + 0.1.
  EXPECT_EQ(nfunk, 2000);
  EXPECT_EQ(best, 0.0f);
  EXPECT_EQ(p[0][0], 0.0f);
  EXPECT_EQ(p[0][1], 0.0f);
  EXPECT_EQ(p[0][2], 0.1f);
  EXPECT_EQ(p[3][2], 0.0f);  // the starting point took the last row
  EXPECT_EQ(p[2][1], -0.01f);
  for (float v : curve) EXPECT_EQ(v, 0.1f);
  EXPECT_EQ(io.out.str(), " itmax exceeded in amoeba\n");
}

TEST(GrowthFits, SimplexStartsFromTheFixedTable) {
  // Type 1 from the origin on y = 1: the table's vertex 2, (a, c, d) =
  // (1, 0, 0), fits exactly. Its value 0 stays the best, and because the
  // relative spread against a best value of 0 is always 2, the search runs
  // to the evaluation limit.
  ConsoleFixture io;
  bw::SimplexVertices p{};
  bw::SimplexValues values{};
  std::vector<float> x = {1, 2, 3, 4, 5, 6}, y(6, 1.0f), curve(6);
  int nfunk = -1;
  float best = -1.0f;
  bw::gamoeba(p, values, 3, nfunk, 1, 6000, 6, 6, x, y, curve, best, io.con);
  EXPECT_EQ(best, 0.0f);
  EXPECT_GE(nfunk, 2000);
  for (float v : curve) EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_EQ(io.out.str(), " itmax exceeded in amoeba\n");
}

}  // namespace
