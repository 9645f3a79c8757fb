#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "stats/running_rbar.h"

namespace {

// A year-aligned data set built in a test: series columns over a set span.
struct Fixture {
  int first = 1000;
  int span = 0;
  std::vector<int> fy, ly;
  std::vector<float> data;  // column-major, rows = span
  std::vector<float> depth;

  explicit Fixture(int set_first, int set_span) : first(set_first), span(set_span), depth(set_span, 0.0f) {}

  // Adds a series over calendar years f..l with values v(year).
  template <class Fn>
  void add(int f, int l, Fn v) {
    fy.push_back(f);
    ly.push_back(l);
    const size_t base = data.size();
    data.resize(base + static_cast<size_t>(span), -999.0f);
    for (int y = f; y <= l; ++y) {
      data[base + static_cast<size_t>(y - first)] = static_cast<float>(v(y));
      depth[static_cast<size_t>(y - first)] += 1.0f;
    }
  }
  int count() const { return static_cast<int>(fy.size()); }
  bw::YearMatrixView view() const { return {data, span}; }
  bw::YearTable years() const {
    int z = first;
    for (int l : ly) z = std::max(z, l);
    return {fy, ly, first, first + span - 1};
  }
};

struct RunResult {
  int K = 0;
  std::vector<bw::RbarWindow> windows;
  bw::RbarTable table;
  bw::RbarChronology chron;
  std::string file, console;
};

RunResult run(const Fixture& fx, int W, int quiet = 0, std::vector<float> crn = {}) {
  RunResult rr;
  if (crn.empty()) {
    crn.resize(static_cast<size_t>(fx.span));
    for (int y = 0; y < fx.span; ++y) crn[static_cast<size_t>(y)] = 1.0f + 0.1f * std::sin(0.3f * y);
  }
  rr.chron.chronology = crn;
  rr.table.sample_depth = fx.depth;
  std::istringstream in;
  std::ostringstream out, file;
  bw::Console con(in, out);
  bw::YearTable yt = fx.years();
  rr.K = bw::runbar(con, fx.view(), rr.chron, yt, fx.count(), rr.windows, rr.table, W, W - 1, file,
                    quiet);
  rr.file = file.str();
  rr.console = out.str();
  return rr;
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream is(s);
  std::string l;
  while (std::getline(is, l)) v.push_back(l);
  return v;
}

// Deterministic noise in [-0.5, 0.5).
struct Noise {
  std::mt19937 g;
  explicit Noise(unsigned seed) : g(seed) {}
  double operator()() { return static_cast<double>(g() % 100000) / 100000.0 - 0.5; }
};

// Pearson correlation in double precision, written out from the definition.
double corr(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  return sxy / std::sqrt(sxx * syy);
}

TEST(Pearsn, CorrelationAndLine) {
  const std::vector<float> x{1, 2, 3, 4, 5};
  const std::vector<float> y{3, 5, 7, 9, 11};  // y = 2x + 1
  float r, a, b;
  bw::pearsn(x, y, 5, r, a, b);
  EXPECT_FLOAT_EQ(r, 1.0f);
  EXPECT_FLOAT_EQ(b, 2.0f);
  EXPECT_FLOAT_EQ(a, 1.0f);
  const std::vector<float> z{2, 1, 4, 3, 5};
  bw::pearsn(x, z, 5, r, a, b);
  EXPECT_NEAR(r, 0.8, 1e-6);  // sxy 8, sxx = syy = 10
}

TEST(Runbar, SharedSignalSpan300) {
  Fixture fx(1701, 300);
  Noise nz(7);
  std::vector<double> signal(300);
  for (double& s : signal) s = nz();
  for (int k = 0; k < 3; ++k) {
    std::vector<double> e(300);
    for (double& v : e) v = 0.01 * nz();
    fx.add(1701, 2000, [&](int y) { return 1.0 + signal[static_cast<size_t>(y - 1701)] + e[static_cast<size_t>(y - 1701)]; });
  }
  RunResult rr = run(fx, 51);
  EXPECT_EQ(rr.K, 250);  // windows starting 1701 .. 1950
  ASSERT_EQ(rr.windows.size(), 250u);
  EXPECT_EQ(rr.windows.front().middle_year, 1726);
  EXPECT_EQ(rr.windows.back().middle_year, 1975);
  EXPECT_EQ(rr.windows.front().pair_count, 3);
  for (int y = 0; y < 300; ++y) {
    EXPECT_GT(rr.table.rbar[static_cast<size_t>(y)], 0.99f);
    const float N = 3, r = rr.table.rbar[static_cast<size_t>(y)];
    EXPECT_GT(N * r / (1 - r + N * r), 0.99f);
  }
  // One run of constant depth: r0 is the single-precision mean of all r.
  float rsum = 0.0f;
  for (float r : rr.table.rbar) rsum += r;
  for (float r0 : rr.table.rbar0) EXPECT_EQ(r0, rsum / 300.0f);
  // First valid window's value at its middle year, carried back to year 1.
  EXPECT_EQ(rr.table.rbar[0], rr.windows.front().rbar);
  EXPECT_EQ(rr.table.rbar[25], rr.windows.front().rbar);
  EXPECT_EQ(rr.table.rbar[26], rr.windows[1].rbar);
  EXPECT_EQ(rr.table.rbar[299], rr.windows.back().rbar);
  const auto lines = lines_of(rr.file);
  ASSERT_EQ(lines.size(), 301u);
  EXPECT_EQ(lines[0], " YEAR     NC   RBAR1    EPS1   NEFF1   RBAR2    EPS2   NEFF2");
  EXPECT_EQ(lines[1].substr(0, 12), " 1701      3");
  EXPECT_EQ(lines[300].substr(0, 12), " 2000      3");
  EXPECT_EQ(lines[1].size(), 60u);
  // Whole lines: I5 year, I7 depth, six F8.3 values with EPS = N r / ((1 - r)
  // + N r) and NEFF = N / ((N - 1) r + 1) from r and r0 of the year.
  for (int y : {0, 25, 140, 299}) {
    const float N = 3.0f, r = rr.table.rbar[static_cast<size_t>(y)], r0 = rr.table.rbar0[static_cast<size_t>(y)];
    char want[80];
    std::snprintf(want, sizeof want, "%5d%7d%8.3f%8.3f%8.3f%8.3f%8.3f%8.3f", 1701 + y, 3, r,
                  N * r / ((1 - r) + N * r), N / ((N - 1) * r + 1), r0, N * r0 / ((1 - r0) + N * r0),
                  N / ((N - 1) * r0 + 1));
    EXPECT_EQ(lines[static_cast<size_t>(y) + 1], want);
  }
  EXPECT_EQ(rr.console,
            "\n"
            " Running RBAR window length:           51\n"
            " Running RBAR window overlap:          50\n"
            " Running RBAR segments calculated:    250\n");
}

TEST(Runbar, NegativePairsAreIgnored) {
  Fixture fx(1, 60);
  Noise nz(11);
  std::vector<std::vector<double>> cols(4, std::vector<double>(60));
  for (int y = 0; y < 60; ++y) {
    const double s = nz();
    cols[0][static_cast<size_t>(y)] = 2 + s + 0.3 * nz();
    cols[1][static_cast<size_t>(y)] = 2 + s + 0.3 * nz();
    cols[2][static_cast<size_t>(y)] = 2 + s + 0.3 * nz();
    cols[3][static_cast<size_t>(y)] = 2 - s + 0.1 * nz();  // against the others
  }
  for (auto& c : cols) fx.add(1, 60, [&](int y) { return c[static_cast<size_t>(y - 1)]; });
  RunResult rr = run(fx, 59);  // two windows, starts 1 and 2
  ASSERT_EQ(rr.K, 2);
  for (int w = 0; w < 2; ++w) {
    std::vector<std::vector<double>> win(4);
    for (int i = 0; i < 4; ++i) {
      // single-precision values, as stored
      for (int y = w; y < w + 59; ++y) win[static_cast<size_t>(i)].push_back(static_cast<float>(cols[static_cast<size_t>(i)][static_cast<size_t>(y)]));
    }
    double sum = 0;
    int count = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        const double r = corr(win[static_cast<size_t>(i)], win[static_cast<size_t>(j)]);
        if (i == 3 || j == 3) {
          EXPECT_LT(r, 0.0);
        }
        if (r > 0) sum += r, ++count;
      }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rr.windows[static_cast<size_t>(w)].pair_count, 3);
    EXPECT_NEAR(rr.windows[static_cast<size_t>(w)].rbar, sum / count, 1e-5);
  }
}

TEST(Runbar, NoValidWindow) {
  // Two series: one pair at most, never three.
  Fixture fx(-20, 80);
  Noise nz(3);
  fx.add(-20, 59, [&](int) { return 1 + nz(); });
  fx.add(-10, 59, [&](int) { return 1 + nz(); });
  std::vector<float> crn(80);
  for (int y = 0; y < 80; ++y) crn[static_cast<size_t>(y)] = 0.5f + 0.01f * y;
  RunResult rr = run(fx, 25, 0, crn);
  EXPECT_EQ(rr.K, 0);
  EXPECT_EQ(rr.chron.stabilized_running, crn);
  EXPECT_EQ(rr.chron.stabilized_constant, crn);
  EXPECT_EQ(rr.table.neff1, fx.depth);
  EXPECT_EQ(rr.table.neff2, fx.depth);
  const auto lines = lines_of(rr.file);
  ASSERT_EQ(lines.size(), 81u);
  EXPECT_EQ(lines[1], "  -20      1 -99.900 -99.900   1.000 -99.900 -99.900   1.000");
  EXPECT_EQ(lines[80], "   59      2 -99.900 -99.900   2.000 -99.900 -99.900   2.000");
  EXPECT_NE(rr.console.find("segments calculated:      0\n No valid running RBAR window"),
            std::string::npos);
  // Quiet: no console lines at all.
  rr = run(fx, 25, 1, crn);
  EXPECT_EQ(rr.console, "");
}

// Every valid window of the running computation equals the pair-by-pair
// computation of that window; windows without three positive pairs are
// exactly the ones left out.
TEST(Runbar, IncrementalEqualsDirectPerWindow) {
  Fixture fx(1500, 320);
  Noise nz(2024);
  std::vector<double> signal(320);
  for (double& s : signal) s = nz();
  std::mt19937 g(5);
  for (int i = 0; i < 40; ++i) {
    const int len = 20 + static_cast<int>(g() % 260);
    const int f = 1500 + static_cast<int>(g() % static_cast<unsigned>(320 - len + 1));
    const double lvl = 0.5 + static_cast<double>(i % 7);
    const double k = (i % 5 == 0) ? -0.5 : 0.6;
    fx.add(f, f + len - 1, [&](int y) { return lvl + k * signal[static_cast<size_t>(y - 1500)] + 0.5 * nz(); });
  }
  // Series constant over their whole run. 1.25 has an exact single-precision
  // mean: no correlation with anyone. 1.1 has not: its single-precision
  // correlations are rounding noise around 0, and the positive ones count.
  fx.add(1600, 1700, [](int) { return 1.25; });
  fx.add(1650, 1800, [](int) { return 1.1; });
  bw::YearTable yt = fx.years();
  for (int W : {25, 51}) {
    SCOPED_TRACE(W);
    RunResult rr = run(fx, W, 1);
    size_t k = 0;
    int valid = 0;
    for (int A = 1500; A + W - 1 <= 1819; ++A) {
      int count;
      float rb, sd, se;
      bw::rrbar(fx.view(), yt, fx.count(), A, A + W - 1, count, rb, sd, se);
      if (rb == bw::rbar_missing) continue;
      ++valid;
      ASSERT_LT(k, rr.windows.size());
      const bw::RbarWindow& w = rr.windows[k++];
      EXPECT_EQ(w.middle_year, A + W / 2);
      EXPECT_EQ(w.pair_count, count);
      EXPECT_NEAR(w.rbar, rb, 1e-5);
      EXPECT_NEAR(w.sd, sd, 1e-5);
      EXPECT_NEAR(w.se, se, 1e-5);
    }
    EXPECT_EQ(valid, rr.K);
    EXPECT_GT(valid, 100);
  }
}

TEST(Runbar, SkippedWindowsAreInterpolatedBetweenMiddleYears) {
  // Three series over years 1..60 and three over 81..140: windows of 25
  // years starting 37 .. 80 have no covering pair.
  Fixture fx(1, 140);
  Noise nz(99);
  std::vector<double> signal(140);
  for (double& s : signal) s = nz();
  for (int k = 0; k < 3; ++k) fx.add(1, 60, [&](int y) { return 1 + signal[static_cast<size_t>(y - 1)] + 0.4 * nz(); });
  for (int k = 0; k < 3; ++k) fx.add(81, 140, [&](int y) { return 1 + signal[static_cast<size_t>(y - 1)] + 0.8 * nz(); });
  RunResult rr = run(fx, 25, 1);
  // Valid starts 1..36 (middles 13..48) and 81..116 (middles 93..128).
  ASSERT_EQ(rr.K, 72);
  const bw::RbarWindow& a = rr.windows[35];
  const bw::RbarWindow& b = rr.windows[36];
  ASSERT_EQ(a.middle_year, 48);
  ASSERT_EQ(b.middle_year, 93);
  EXPECT_EQ(rr.table.rbar[47], a.rbar);
  EXPECT_EQ(rr.table.rbar[92], b.rbar);
  EXPECT_NEAR(rr.table.rbar[69], a.rbar + (b.rbar - a.rbar) * 22.0f / 45.0f, 1e-6);
  EXPECT_EQ(rr.table.rbar[0], rr.windows.front().rbar);
  EXPECT_EQ(rr.table.rbar[139], rr.windows.back().rbar);
}

TEST(Runbar, ConstantSampleRbarAndStabilization) {
  // Depth 4 for years 1..40, then 1 for years 41..70.
  Fixture fx(1, 70);
  Noise nz(42);
  std::vector<double> signal(70);
  for (double& s : signal) s = nz();
  for (int k = 0; k < 3; ++k) fx.add(1, 40, [&](int y) { return 1 + signal[static_cast<size_t>(y - 1)] + 0.5 * nz(); });
  fx.add(1, 70, [&](int y) { return 1 + signal[static_cast<size_t>(y - 1)] + 0.5 * nz(); });
  RunResult rr = run(fx, 25, 1);
  ASSERT_EQ(rr.K, 16);  // starts 1 .. 16
  double s = 0;
  for (int y = 0; y < 40; ++y) s += rr.table.rbar[static_cast<size_t>(y)];
  double s2 = 0;
  for (int y = 40; y < 70; ++y) s2 += rr.table.rbar[static_cast<size_t>(y)];
  float m = 0;
  for (float v : rr.chron.chronology) m += v;
  m /= 70.0f;
  for (int y = 0; y < 70; ++y) {
    const size_t i = static_cast<size_t>(y);
    EXPECT_NEAR(rr.table.rbar0[i], (y < 40 ? s / 40 : s2 / 30), 1e-6);
    const float N = fx.depth[i], r = rr.table.rbar[i], r0 = rr.table.rbar0[i];
    const float D = rr.chron.chronology[i] - m;
    // Single precision throughout, in the stated order.
    const float neff1 = N / ((N - 1) * r + 1), neff2 = N / ((N - 1) * r0 + 1);
    EXPECT_EQ(rr.table.neff1[i], neff1);
    EXPECT_EQ(rr.table.neff2[i], neff2);
    EXPECT_EQ(rr.chron.stabilized_running[i], std::sqrt(neff1 * r) * D + m);
    EXPECT_EQ(rr.chron.stabilized_constant[i], std::sqrt(neff2 * r0) * D + m);
    if (N == 1.0f) {
      EXPECT_EQ(rr.table.neff1[i], 1.0f);
      EXPECT_NEAR(rr.chron.stabilized_running[i], std::sqrt(r) * D + m, 1e-6);
    }
  }
}

TEST(Runbar, EvenWindowGrowsByOne) {
  Fixture fx(1, 40);
  Noise nz(1);
  for (int k = 0; k < 3; ++k) fx.add(1, 40, [&](int) { return 1 + nz(); });
  RunResult rr = run(fx, 26, 0);  // O passed as 25
  EXPECT_NE(rr.console.find("window length:           27\n"), std::string::npos);
  EXPECT_NE(rr.console.find("window overlap:          26\n"), std::string::npos);
}

TEST(Runbar, SpanOfOneYear) {
  Fixture fx(1900, 1);
  fx.add(1900, 1900, [](int) { return 1.0; });
  RunResult rr = run(fx, 25, 1, {0.9f});
  EXPECT_EQ(rr.K, 0);
  ASSERT_EQ(lines_of(rr.file).size(), 2u);
  EXPECT_EQ(rr.chron.stabilized_constant[0], 0.9f);
}

// The pair rows of a window are spread over the threads and their sums added
// in row order: every window, table column and file line is the same to the
// bit for any number of threads. The set is large enough for several shares
// per window, with series entering and leaving at many starts, several at the
// same start, and constant series (the pearsn path).
TEST(Runbar, SameResultsForAnyThreadCount) {
  Fixture fx(1200, 420);
  Noise nz(77);
  std::vector<double> signal(420);
  for (double& s : signal) s = nz();
  std::mt19937 g(13);
  for (int i = 0; i < 700; ++i) {
    const int len = 40 + static_cast<int>(g() % 300);
    const int f = 1200 + static_cast<int>(g() % static_cast<unsigned>(420 - len + 1)) / 3 * 3;
    const double lvl = 0.5 + static_cast<double>(i % 5);
    const double k = (i % 6 == 0) ? -0.4 : 0.7;
    fx.add(f, f + len - 1, [&](int y) { return lvl + k * signal[static_cast<size_t>(y - 1200)] + 0.5 * nz(); });
  }
  fx.add(1300, 1420, [](int) { return 1.25; });
  fx.add(1310, 1500, [](int) { return 1.1; });
  for (int W : {25, 51, 50}) {
    SCOPED_TRACE(W);
    bw::set_thread_count(1);
    const RunResult one = run(fx, W, 0);
    ASSERT_GT(one.K, 300);
    for (int threads : {2, 3}) {
      SCOPED_TRACE(threads);
      bw::set_thread_count(threads);
      const RunResult many = run(fx, W, 0);
      ASSERT_EQ(many.K, one.K);
      ASSERT_EQ(many.windows.size(), one.windows.size());
      for (size_t w = 0; w < one.windows.size(); ++w) {
        const bw::RbarWindow& a = one.windows[w];
        const bw::RbarWindow& b = many.windows[w];
        ASSERT_EQ(b.middle_year, a.middle_year);
        ASSERT_EQ(b.pair_count, a.pair_count) << "window " << a.middle_year;
        // Bit-equal, not only close.
        ASSERT_EQ(std::memcmp(&b.rbar, &a.rbar, sizeof(float)), 0) << "window " << a.middle_year;
        ASSERT_EQ(std::memcmp(&b.sd, &a.sd, sizeof(float)), 0) << "window " << a.middle_year;
        ASSERT_EQ(std::memcmp(&b.se, &a.se, sizeof(float)), 0) << "window " << a.middle_year;
        ASSERT_EQ(std::memcmp(&b.eps, &a.eps, sizeof(float)), 0) << "window " << a.middle_year;
      }
      EXPECT_EQ(many.table.rbar, one.table.rbar);
      EXPECT_EQ(many.table.rbar0, one.table.rbar0);
      EXPECT_EQ(many.table.neff1, one.table.neff1);
      EXPECT_EQ(many.table.neff2, one.table.neff2);
      EXPECT_EQ(many.chron.stabilized_running, one.chron.stabilized_running);
      EXPECT_EQ(many.chron.stabilized_constant, one.chron.stabilized_constant);
      EXPECT_EQ(many.file, one.file);
      EXPECT_EQ(many.console, one.console);
    }
  }
  bw::set_thread_count(0);
}

}  // namespace
