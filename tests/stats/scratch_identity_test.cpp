// biwgt finds the MAD by merging outwards from the median, and biwgt and
// calind keep their scratch arrays between calls; these tests compare them,
// bit for bit, with the routines as first written (deviations selected by
// nth_element, fresh arrays on every call), over calls of falling and rising
// sizes so that a longer earlier call leaves stale values behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "core/console.h"
#include "fit/moment.h"
#include "stats/index_computation.h"
#include "stats/mean_chronology.h"
#include "stats/summary_stats.h"

namespace {

// ---- Literal references ----------------------------------------------------

void ref_biwgt_robust(std::vector<float> x, int n, float& location, float& scale) {
  float med, upper, lower, hspread, lo, hi;
  bw::mfs(x, n, med, upper, lower, hspread, lo, hi);
  std::vector<float> dev(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) dev[i] = std::fabs(x[i] - med);
  const int h = (n + 1) / 2;
  std::nth_element(dev.begin(), dev.begin() + (h - 1), dev.end());
  const float d_h = dev[h - 1];
  float d_other = d_h;
  if (n - h + 1 != h) d_other = *std::min_element(dev.begin() + h, dev.end());
  const float mad = (d_other + d_h) * 0.5f;
  if (mad < 9.9999997e-05f && n > 5) {
    location = med;
    scale = mad;
    return;
  }
  if (n <= 5) {
    location = med;
    scale = mad * 3.0f * 0.5f;
    return;
  }
  double t = 0.0, s = 0.0;
  bw::biweight_passes(x, n, med, mad, t, s);
  location = static_cast<float>(t);
  scale = static_cast<float>(s);
}

void ref_calind_residuals(const std::vector<float>& x, const std::vector<float>& c, std::vector<float>& index,
                          int n) {
  for (int k = 0; k < n; ++k) index[k] = x[k] / c[k];
  float mean1 = 0.0f, sd1 = 0.0f;
  bw::moment(index, n, mean1, sd1);
  std::vector<float> resid(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) resid[k] = index[k] * c[k] - c[k];
  float mean2 = 0.0f, sd2 = 0.0f;
  bw::moment(resid, n, mean2, sd2);
  const bool no_spread = sd1 == -99.0f || sd2 == -99.0f;
  for (int k = 0; k < n; ++k) {
    const float v = no_spread ? mean1 : ((resid[k] - mean2) / sd2) * sd1 + mean1;
    index[k] = v < 0.0f ? 0.0f : v;
  }
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr int sizes[] = {3000, 7, 600, 2, 6, 1200, 513, 5, 40, 3001};

TEST(ScratchIdentity, BiweightOverFallingAndRisingSizes) {
  std::mt19937 g(16301);
  std::normal_distribution<float> nd(1.0f, 0.3f);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (int round = 0; round < 2; ++round)
    for (int n : sizes) {
      std::vector<float> x(static_cast<size_t>(n));
      for (float& v : x) v = round == 0 ? nd(g) : std::round(nd(g) * 4.0f) / 4.0f;  // ties in round 1
      float loc = 0.0f, sc = 0.0f, rloc = 0.0f, rsc = 0.0f;
      std::vector<float> work = x;
      bw::biwgt(con, work, n, bw::mean_biweight, loc, sc);
      ref_biwgt_robust(x, n, rloc, rsc);
      EXPECT_TRUE(same_bits(loc, rloc) && same_bits(sc, rsc)) << "n=" << n << " round " << round;
    }
}

TEST(ScratchIdentity, BiweightMadOfSpecialValues) {
  // The MAD ranks are merged outwards from the median over the sorted
  // values; ties at the median, a MAD below 1e-4, signed zeros, infinities
  // and NaN (which falls back to selecting the ranks) against the literal.
  std::mt19937 g(16303);
  std::normal_distribution<float> nd(1.0f, 0.3f);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  const float inf = std::numeric_limits<float>::infinity();
  for (int n : {2, 3, 4, 5, 6, 7, 8, 51, 600}) {
    for (int kind = 0; kind < 6; ++kind) {
      std::vector<float> x(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const float v = nd(g);
        switch (kind) {
          case 0: x[i] = i % 3 == 0 ? v : 1.0f; break;                             // ties at the median
          case 1: x[i] = 1.0f + (i % 2 ? 1e-6f : -1e-6f); break;                   // MAD below 1e-4
          case 2: x[i] = i % 4 == 0 ? -0.0f : (i % 4 == 1 ? 0.0f : v - 1.0f); break;  // signed zeros
          case 3: x[i] = i == 0 ? inf : (i == 1 ? -inf : v); break;                // infinities
          case 4:  // a NaN (only where the values are sorted by radix)
            x[i] = i == n / 2 && n >= 512 ? std::numeric_limits<float>::quiet_NaN() : v;
            break;
          case 5: x[i] = static_cast<float>(i % 5); break;                         // few levels
        }
      }
      float loc = 0.0f, sc = 0.0f, rloc = 0.0f, rsc = 0.0f;
      std::vector<float> work = x;
      bw::biwgt(con, work, n, bw::mean_biweight, loc, sc);
      ref_biwgt_robust(x, n, rloc, rsc);
      EXPECT_TRUE(same_bits(loc, rloc) && same_bits(sc, rsc))
          << "n=" << n << " kind " << kind << ": " << loc << " " << sc << " vs " << rloc << " " << rsc;
    }
  }
}

TEST(ScratchIdentity, ResidualIndicesOverFallingAndRisingSizes) {
  std::mt19937 g(16302);
  std::uniform_real_distribution<float> ud(0.2f, 3.0f);
  for (int n : sizes) {
    std::vector<float> x(static_cast<size_t>(n)), c(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      c[k] = ud(g);
      x[k] = c[k] * ud(g);
    }
    std::vector<float> fast(static_cast<size_t>(n)), slow(static_cast<size_t>(n));
    bw::calind(x, c, fast, n, bw::index_residuals);
    ref_calind_residuals(x, c, slow, n);
    EXPECT_EQ(std::memcmp(fast.data(), slow.data(), fast.size() * sizeof(float)), 0) << "n=" << n;
  }
}

}  // namespace
