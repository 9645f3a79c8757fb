#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/endings.h"
#include "stats/mean_chronology.h"

namespace {

struct BiwgtCase {
  const char* what;
  std::vector<float> x;
  int option;
  float location, scale;
};

TEST(Biwgt, EdgeCases) {
  const BiwgtCase cases[] = {
      {"single value", {3.25f}, 2, 3.25f, 0.0f},
      {"single value, arithmetic", {3.25f}, 1, 3.25f, 0.0f},
      {"three values: median and 1.5 MAD", {10, 1, 2}, 2, 2.0f, 1.5f},
      {"four values: median and 1.5 MAD", {4, 1, 3, 2}, 2, 2.5f, 1.5f},
      {"six equal values: MAD 0", {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f}, 2, 0.8f, 0.0f},
      {"arithmetic", {1, 2, 3, 4}, 1, 2.5f, std::sqrt(5.0f / 3.0f)},
      {"arithmetic with a negative value", {-0.5f, 1.5f}, 1, 0.5f, std::sqrt(2.0f)},
  };
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> x = c.x;
    float loc = 0, sc = 0;
    bw::biwgt(con, x, static_cast<int>(x.size()), c.option, loc, sc);
    EXPECT_FLOAT_EQ(loc, c.location);
    EXPECT_FLOAT_EQ(sc, c.scale);
  }
  EXPECT_EQ(out.str(), "");
}

// Tukey biweight written out directly from its definition, in double
// precision, with a full sort for the median and the MAD.
void reference_biweight(std::vector<double> x, double& loc, double& scale) {
  const size_t n = x.size();
  std::sort(x.begin(), x.end());
  const double med = (x[n - n / 2 - 1] + x[n / 2]) / 2;
  std::vector<double> d;
  for (double v : x) d.push_back(std::fabs(v - med));
  std::sort(d.begin(), d.end());
  const double mad = (d[n - n / 2 - 1] + d[n / 2]) / 2;
  double t = med, s = 0;
  for (int pass = 0; pass < 4; ++pass) {
    double a = 0, b = 0, c = 0, e = 0;
    for (double v : x) {
      const double u = (v - t) / (7.5 * mad);
      if (std::fabs(u) >= 1) continue;
      a += (v - t) * std::pow(1 - u * u, 2);
      b += std::pow(1 - u * u, 2);
      c += (v - t) * (v - t) * std::pow(1 - u * u, 4);
      e += (1 - u * u) * (1 - 5 * u * u);
    }
    s = static_cast<double>(n) / std::sqrt(n - 1.0) * std::sqrt(c) / std::fabs(e);
    t += a / b;
  }
  loc = t;
  scale = s;
}

// Ring widths of every series of a Tucson file in one calendar year.
std::vector<float> widths_in_year(const std::string& path, int year) {
  std::ifstream f(path);
  std::string line;
  std::vector<float> out;
  int lineno = 0;
  while (std::getline(f, line)) {
    if (++lineno <= 3) continue;  // header block
    if (line.size() < 12) continue;
    const int start = std::stoi(line.substr(8, 4));
    const int k = year - start;
    if (k < 0 || k > 9) continue;
    const size_t pos = 12 + 6 * static_cast<size_t>(k);
    if (line.size() < pos + 6) continue;
    const int v = std::stoi(line.substr(pos, 6));
    if (v == 999 || v == -9999) continue;
    out.push_back(static_cast<float>(v) / 100.0f);
  }
  return out;
}

TEST(Biwgt, MatchesDirectFormulaOnRealYears) {
  // Two years of real ring widths: one with an odd, one with an even count.
  std::vector<size_t> sizes;
  for (int year : {1900, 1951}) {
    SCOPED_TRACE(year);
    std::vector<float> x = widths_in_year(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/wa082.rwl", year);
    ASSERT_GE(x.size(), 15u);
    sizes.push_back(x.size());
    std::vector<double> xd(x.begin(), x.end());
    double loc, scale;
    reference_biweight(xd, loc, scale);
    std::istringstream in;
    std::ostringstream out;
    bw::Console con(in, out);
    float l = 0, s = 0;
    bw::biwgt(con, x, static_cast<int>(x.size()), 2, l, s);
    EXPECT_NEAR(l, loc, 1e-6 * std::fabs(loc));
    EXPECT_NEAR(s, scale, 1e-5 * scale);
  }
  EXPECT_NE(sizes[0] % 2, sizes[1] % 2);
}

// The biweight passes with the operations as the formulas state them, over
// the values in ascending order: u = (x - T) / (7.5 MAD), the squares and
// fourth powers as products of squares, the scale as
// (n / sqrt(n - 1)) * sqrt(sum) / |sum|. Rounding must agree to the last bit.
void literal_passes(std::vector<float> x, float med, float mad, double& t, double& s) {
  std::sort(x.begin(), x.end());
  const double n = static_cast<double>(x.size());
  t = med;
  for (int pass = 0; pass < 4; ++pass) {
    double num = 0, den = 0, sq = 0, lin = 0;
    for (float v : x) {
      const double u = (v - t) / (7.5 * mad);
      if (std::fabs(u) >= 1) continue;
      const double a = 1 - u * u;
      num += (v - t) * (a * a);
      den += a * a;
      sq += ((v - t) * (v - t)) * ((a * a) * (a * a));
      lin += a * (1 - 5 * (u * u));
    }
    s = n / std::sqrt(n - 1) * std::sqrt(sq) / std::fabs(lin);
    t = t + num / den;
  }
}

TEST(Biwgt, PassesFollowTheFormulasToTheBit) {
  // Real ring widths of several years, a set with values beyond the weight
  // limit, and a set with values near it (|u| close to 1, where the last bit
  // of u survives 1 - u^2: a reciprocal multiplication in place of the
  // division, or another grouping of the fourth power, changes the result).
  std::vector<std::vector<float>> sets;
  for (int year : {1750, 1900, 1951, 1980})
    sets.push_back(widths_in_year(std::string(BRACKWELL_TEST_DATA_DIR) + "/rwl/wa082.rwl", year));
  sets.push_back({1.0f, 1.1f, 0.9f, 1.05f, 0.95f, 1.2f, 0.85f, 50.0f, -3.0f});
  sets.push_back({1.08f, 1.45f, 0.96f, 1.17f, 1.10f, 0.81f, 0.85f, 1.19f, 0.83f, 1.00f, 0.91f, 0.95f, 0.80f});
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (const auto& x : sets) {
    SCOPED_TRACE(x.size());
    ASSERT_GE(x.size(), 6u);
    std::vector<float> sorted = x;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = x.size();
    const float med = (sorted[n - n / 2 - 1] + sorted[n / 2]) * 0.5f;
    std::vector<float> d;
    for (float v : sorted) d.push_back(std::fabs(v - med));
    std::sort(d.begin(), d.end());
    const size_t h = (n + 1) / 2;
    const float mad = (d[n - h] + d[h - 1]) * 0.5f;
    double t_want, s_want;
    literal_passes(x, med, mad, t_want, s_want);
    double t_got, s_got;
    bw::biweight_passes(sorted, static_cast<int>(n), med, mad, t_got, s_got);
    EXPECT_EQ(t_got, t_want);
    EXPECT_EQ(s_got, s_want);
    // biwgt sorts its values and reports the passes rounded to single.
    std::vector<float> y = x;
    float l = 0, sc = 0;
    bw::biwgt(con, y, static_cast<int>(n), 2, l, sc);
    EXPECT_TRUE(std::is_sorted(y.begin(), y.end()));
    EXPECT_EQ(l, static_cast<float>(t_want));
    EXPECT_EQ(sc, static_cast<float>(s_want));
  }
}

TEST(Biwgt, FarOutlierGetsNoWeight) {
  std::vector<float> x{1.0f, 1.1f, 0.9f, 1.05f, 0.95f, 1.2f, 0.85f, 50.0f};
  // The outlier has |u| >= 1 in every pass: it enters no sum, only n.
  std::vector<double> xd(x.begin(), x.end());
  double loc, scale;
  reference_biweight(xd, loc, scale);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  float l = 0, s = 0;
  bw::biwgt(con, x, 8, 2, l, s);
  EXPECT_NEAR(l, loc, 1e-6);
  EXPECT_NEAR(s, scale, 1e-6);
  EXPECT_LT(l, 1.2f);  // the arithmetic mean would be above 7
}

TEST(Biwgt, NoValuesIsFatal) {
  std::istringstream in("\n");
  std::ostringstream out;
  bw::Console con(in, out);
  std::vector<float> x;
  float l = 0, s = 0;
  try {
    bw::biwgt(con, x, 0, 2, l, s);
    FAIL() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::fatal);
  }
  EXPECT_EQ(l, -999.0f);
  EXPECT_NE(out.str().find(" fatal error in biwgt: n is zero or negative"), std::string::npos);
}

// Column-major year-aligned matrix with 4 rows of capacity, 3 series.
TEST(Robsum, SkipsFillerAndAveragesNegativeValues) {
  const float f = -999.0f;
  const std::vector<float> m{
      1.0f, 2.0f, f, 7.0f,      // series 0
      3.0f, -0.5f, f, f,        // series 1
      f, 0.5f, 4.0f, 9.0f,      // series 2
  };
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::Chronology c;
  bw::robsum(con, {m, 4}, 4, 3, c, 1);
  ASSERT_EQ(c.mean.size(), 4u);
  EXPECT_FLOAT_EQ(c.mean[0], 2.0f);
  EXPECT_FLOAT_EQ(c.mean[1], 2.0f / 3.0f);  // (2 - 0.5 + 0.5) / 3
  EXPECT_FLOAT_EQ(c.mean[2], 4.0f);
  EXPECT_FLOAT_EQ(c.spread[2], 0.0f);
  EXPECT_FLOAT_EQ(c.mean[3], 8.0f);
  EXPECT_EQ(c.sample_depth, (std::vector<int>{2, 3, 1, 2}));
  bw::robsum(con, {m, 4}, 4, 3, c, 2);
  EXPECT_FLOAT_EQ(c.mean[1], 0.5f);          // median of three
  EXPECT_FLOAT_EQ(c.spread[1], 1.5f);  // deviations 1.5, 1, 0: MAD 1, times 1.5
}

TEST(Robsum, TooManySeriesIsFatal) {
  std::istringstream in("\n");
  std::ostringstream out;
  bw::Console con(in, out);
  bw::Chronology c;
  std::vector<float> m(1, 1.0f);
  EXPECT_THROW(bw::robsum(con, {m, 1}, 1, 6001, c, 1), bw::ProgramEnding);
  EXPECT_EQ(out.str(),
            "\n Error in Sbr ROBSUM: Max number of series exceeded\n"
            " Maximum allowed:  6000     Number sent:  6001\n"
            " *** Enlarge parameter MAXNUM in Sbr ROBSUM and try again! ***\n");
}

}  // namespace
