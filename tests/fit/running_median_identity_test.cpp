// The running median keeps its window in two heaps; these tests compare it,
// bit for bit, with the running median as first written: every window copied
// and heap-sorted, repeated until no change or ten passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/format.h"
#include "fit/heap_sort.h"
#include "fit/running_median.h"

namespace {

// ---- Literal reference -----------------------------------------------------

int ref_check(int n, int width, int capacity, bool even_is_error) {
  // Codes are tried in a fixed order: a width below 1, or an even width when even_is_error is set,
  // gives 3 before anything else. A width above capacity gives 2. A series shorter than the width
  // or longer than the capacity gives 1. For example, n = 12, width = 5 and capacity = 10 pass the
  // first two tests, then fail on n > capacity and give 1.
  if (width < 1 || (even_is_error && width % 2 == 0)) return 3;
  if (width > capacity) return 2;
  if (n < width || n > capacity) return 1;
  return 0;
}

void ref_msmoo(const std::vector<float>& x, std::vector<float>& smooth, std::vector<float>& work,
               int n, int width, int& error, int capacity, bw::Console& con) {
  // The single pass refuses even widths (width 4 gives 3). On any error it prints, waits on the
  // console and returns with smooth untouched.
  error = ref_check(n, width, capacity, true);
  if (error != 0) {
    con.blank();
    con.line("input error " + bw::fmt_i(error, 1) + " in msmoo.");
    con.wait_return();
    return;
  }
  // With width 1 every window holds one value, so the output is a plain copy.
  if (width == 1) {
    for (int t = 0; t < n; ++t) smooth[t] = x[t];
    return;
  }
  // k is the half-width. For width 5, k = 2 and position t sorts x[t-2..t+2] and takes work[2].
  // Only positions k..n-k-1 have a full window.
  const int k = width / 2;
  for (int t = k; t < n - k; ++t) {
    for (int j = 0; j < width; ++j) work[j] = x[t - k + j];
    bw::sort(width, work);
    smooth[t] = work[k];
  }
  // The ends are held flat by copying values the loop above has already written, so these loops
  // must run after it. For n = 7 and width 3, smooth[0] = smooth[1] and smooth[6] = smooth[5].
  // When n equals the width, only smooth[k] is computed and every position copies it.
  for (int t = 0; t < k; ++t) smooth[t] = smooth[k];
  for (int t = n - k; t < n; ++t) smooth[t] = smooth[n - k - 1];
}

void ref_msmoor(std::vector<float>& x, std::vector<float>& smooth, std::vector<float>& work, int n,
                int& width, int& passes, int& error, int capacity, bw::Console& con) {
  // Cleared first, so an input error reports 0 passes.
  passes = 0;
  // An even positive width is lowered by one and written back to the caller (4 becomes 3). Zero
  // and negative widths are left for ref_check to reject with code 3.
  if (width > 0 && width % 2 == 0) --width;
  // The width is odd or non-positive here, so even widths need no check.
  error = ref_check(n, width, capacity, false);
  if (error != 0) {
    con.blank();
    con.line("input error " + bw::fmt_i(error, 1) + " in msmoor.");
    con.wait_return();
    return;
  }
  // Each pass smooths x into smooth and sums the absolute change in double. Below 1e-6 it stops;
  // otherwise smooth is copied into x, so the next pass smooths the previous result and x ends up
  // overwritten. The tests therefore compare x as well.
  for (int pass = 1; pass <= 10; ++pass) {
    int pass_error = 0;
    ref_msmoo(x, smooth, work, n, width, pass_error, capacity, con);
    passes = pass;
    if (pass_error != 0) {
      // An error from inside a pass is reported offset by 10, to tell it apart from the checks
      // above.
      error = pass_error + 10;
      return;
    }
    double change = 0.0;
    for (int t = 0; t < n; ++t) change += std::fabs(static_cast<double>(x[t]) - smooth[t]);
    // On convergence x is not updated, so it keeps the input of the last pass.
    if (change < 1e-6) return;
    for (int t = 0; t < n; ++t) x[t] = smooth[t];
  }
  // Reached only after ten passes without convergence: passes is 10, error is 20, and there is no
  // wait_return.
  con.blank();
  con.line("*** maximum iterations reached in msmoor ***");
  error = 20;
}

// ---- Comparison --------------------------------------------------------------

struct Outcome {
  // x and smooth as they are after the run, the width as written back, and everything printed to
  // the console.
  std::vector<float> x, smooth;
  int width = 0, passes = 0, error = 0;
  std::string console;
};

// The console reads from four empty lines, enough input for the error prompts of either version.
Outcome run(const std::vector<float>& data, int width, bool reference, int capacity = 6000) {
  std::istringstream in(std::string(4, '\n'));
  std::ostringstream out;
  bw::Console con(in, out);
  Outcome o;
  o.x = data;
  // Both versions start from the same -7 fill, so positions an error path leaves unwritten still
  // compare equal.
  o.smooth.assign(data.size(), -7.0f);
  o.width = width;
  const int n = static_cast<int>(data.size());
  // The buffer has at least one slot, so zero and negative widths still get a valid buffer. It is
  // sized by the requested width, which is never less than the reduced one.
  std::vector<float> work(static_cast<size_t>(std::max(width, 1)));
  if (reference)
    ref_msmoor(o.x, o.smooth, work, n, o.width, o.passes, o.error, capacity, con);
  else
    bw::msmoor(o.x, o.smooth, work, n, o.width, o.passes, o.error, capacity, con);
  o.console = out.str();
  return o;
}

// Comparing bits tells -0.0 from 0.0 and treats NaNs with equal bits as equal, neither of which ==
// does.
bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// First position whose bits differ, or -1.
int first_difference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
  // Equal-length vectors with no differing position give -1. If one is a prefix of the other, the
  // result is the shorter length.
  return a.size() == b.size() ? -1 : static_cast<int>(std::min(a.size(), b.size()));
}

void expect_identical(const std::vector<float>& data, int width, const std::string& what,
                      int capacity = 6000) {
  // Both versions get the same data and capacity. Every output is checked, including the
  // written-back width and the console text.
  const Outcome fast = run(data, width, false, capacity);
  const Outcome slow = run(data, width, true, capacity);
  const std::string where = what + " n=" + std::to_string(data.size()) + " w=" + std::to_string(width);
  EXPECT_TRUE(same_bits(fast.smooth, slow.smooth))
      << where << " smooth differs at " << first_difference(fast.smooth, slow.smooth);
  EXPECT_TRUE(same_bits(fast.x, slow.x)) << where << " input differs at " << first_difference(fast.x, slow.x);
  EXPECT_EQ(fast.width, slow.width) << where;
  EXPECT_EQ(fast.passes, slow.passes) << where;
  EXPECT_EQ(fast.error, slow.error) << where;
  EXPECT_EQ(fast.console, slow.console) << where;
}

// Kinds of random data: few distinct levels (many ties), signed zeros among
// ties, quantized ring widths, smooth-plus-noise, and plain continuous.
enum class Kind { few_levels, signed_zeros, quantized, trend_noise, continuous };

// All distributions draw from the shared generator g, so each series depends on every draw made
// before it from the same seed.
std::vector<float> make_data(Kind kind, int n, std::mt19937& g) {
  std::vector<float> v(static_cast<size_t>(n));
  std::uniform_int_distribution<int> level(0, 4);
  std::uniform_int_distribution<int> width_01(0, 300);
  std::normal_distribution<float> nd(0.0f, 1.0f);
  std::uniform_real_distribution<float> ud(-3.0f, 3.0f);
  for (int t = 0; t < n; ++t) {
    float& x = v[static_cast<size_t>(t)];
    switch (kind) {
      // Five levels: 0, 0.25, 0.5, 0.75 and 1.
      case Kind::few_levels: x = static_cast<float>(level(g)) * 0.25f; break;
      case Kind::signed_zeros: {
        const int l = level(g) - 2;  // -2..2: zeros of both signs among small values
        // Half of the zeros come out negative, chosen by the low bit of a raw draw.
        x = l == 0 ? (g() % 2 ? -0.0f : 0.0f) : static_cast<float>(l);
        break;
      }
      // 301 levels from 0 to 3 in steps of 0.01.
      case Kind::quantized: x = static_cast<float>(width_01(g)) * 0.01f; break;
      case Kind::trend_noise:
        // A decay from 2 at t = 0 plus normal noise with standard deviation 0.3.
        x = 2.0f * std::exp(-0.004f * static_cast<float>(t)) + 0.3f * nd(g);
        break;
      case Kind::continuous: x = ud(g); break;
    }
  }
  return v;
}

constexpr Kind all_kinds[] = {Kind::few_levels, Kind::signed_zeros, Kind::quantized, Kind::trend_noise,
                              Kind::continuous};

TEST(RunningMedianIdentity, EveryWidthOfShortSeries) {
  // Every width 1..n (odd, and even ones reduced by one) on short series of
  // every kind, including n = 1, 2, 3 and the full length.
  std::mt19937 g(16001);
  // Every width from 1 to n is tried, so even widths exercise the write-back reduction. For
  // example, n = 2 with w = 2 runs as width 1.
  for (Kind kind : all_kinds)
    for (int n : {1, 2, 3, 4, 5, 7, 8, 16, 31, 64}) {
      const auto data = make_data(kind, n, g);
      for (int w = 1; w <= n; ++w)
        expect_identical(data, w, "kind " + std::to_string(static_cast<int>(kind)));
    }
}

TEST(RunningMedianIdentity, RandomWidthsOfLongerSeries) {
  std::mt19937 g(16002);
  for (Kind kind : all_kinds)
    for (int n : {101, 250, 777}) {
      const auto data = make_data(kind, n, g);
      std::uniform_int_distribution<int> pick(1, n / 2);
      // 2 * pick + 1 is odd and can exceed n (up to 251 for n = 250). n - (n % 2 == 0) is the
      // largest odd width not above n. n itself is reduced when even.
      std::vector<int> widths = {3, 5, 11, 2 * pick(g) + 1, 2 * pick(g) + 1, n - (n % 2 == 0), n};
      // OR with 1 makes the half-length odd: 125 for n = 250, 51 for n = 101.
      if (n <= 250) widths.push_back(n / 2 | 1);
      for (int w : widths) {
        // Widths above n are skipped, since they would only give input error 1.
        if (w > n) continue;
        expect_identical(data, w, "kind " + std::to_string(static_cast<int>(kind)));
      }
    }
}

TEST(RunningMedianIdentity, NonConvergingAndConstantSeries) {
  // Alternating values flip at every pass (ten passes, code 20); a constant
  // series stops after one pass; a series of zeros of both signs keeps
  // whichever zero the sort puts in the middle.
  std::vector<float> alternating(41), constant(41, 0.5f), zeros(41);
  for (int t = 0; t < 41; ++t) {
    alternating[t] = static_cast<float>(t % 2);
    zeros[t] = t % 3 == 0 ? -0.0f : 0.0f;
  }
  for (int w : {3, 5, 41}) {
    expect_identical(alternating, w, "alternating");
    expect_identical(constant, w, "constant");
    expect_identical(zeros, w, "zeros");
  }
  // This pins the heap version's non-convergence code itself, not just its agreement with the
  // reference.
  EXPECT_EQ(run(alternating, 3, false).error, 20);
}

TEST(RunningMedianIdentity, NonFiniteValues) {
  // Infinities order like any value; a NaN makes the window order depend on
  // the sort, so its passes are done window by window.
  std::mt19937 g(16003);
  auto data = make_data(Kind::few_levels, 60, g);
  data[5] = std::numeric_limits<float>::infinity();
  data[40] = -std::numeric_limits<float>::infinity();
  for (int w : {3, 7, 21}) expect_identical(data, w, "infinities");
  // The NaN is added to the series that already holds both infinities.
  data[17] = std::numeric_limits<float>::quiet_NaN();
  for (int w : {3, 7, 21}) expect_identical(data, w, "nan");
}

TEST(RunningMedianIdentity, InputErrors) {
  std::mt19937 g(16004);
  const auto data = make_data(Kind::continuous, 12, g);
  // -3 and 0 give code 3. 13 exceeds n = 12 and gives 1. 14 is reduced to 13, which also gives 1.
  for (int w : {-3, 0, 13, 14}) expect_identical(data, w, "error");
  // With capacity 10, width 11 gives 2, and width 5 gives 1 because n = 12 exceeds the capacity.
  expect_identical(data, 11, "capacity", 10);
  expect_identical(data, 5, "capacity", 10);
}

TEST(RunningMedianIdentity, SinglePassAgreesWithTheSortedWindow) {
  // msmoo alone (no repetition): every kind, several widths.
  std::mt19937 g(16005);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  for (Kind kind : all_kinds) {
    const auto data = make_data(kind, 300, g);
    for (int w : {1, 3, 9, 101, 299}) {
      // With w = 299 the half-width is 149, so only positions 149 and 150 have full windows. The
      // shared work buffer is refilled by the reference for each window before it is read.
      std::vector<float> fast(300, -7.0f), slow(300, -7.0f), work(static_cast<size_t>(w));
      int e1 = -1, e2 = -1;
      bw::msmoo(data, fast, work, 300, w, e1, 6000, con);
      ref_msmoo(data, slow, work, 300, w, e2, 6000, con);
      EXPECT_EQ(e1, e2);
      EXPECT_TRUE(same_bits(fast, slow)) << static_cast<int>(kind) << " w=" << w << " at "
                                         << first_difference(fast, slow);
    }
  }
  // Every width here is valid, so neither version may print anything.
  EXPECT_EQ(out.str(), "");
}

TEST(RunningMedianIdentity, RegionalCurveAtTheCapacity) {
  // The regional curve path (median_curve) at n = 6000, a width in percent
  // and one in years, against the literal repeated median.
  std::mt19937 g(16006);
  const auto data = make_data(Kind::quantized, 6000, g);
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  // A negative p is taken as a percentage of n and a positive one as a width in years. The result
  // must match the repeated median of the reference, not a single pass.
  for (int p : {-1, 51}) {
    std::vector<float> curve(6000);
    ASSERT_EQ(bw::median_curve(data, 6000, p, curve, con), 0);
    const int w = p < 0 ? 59 : 51;  // trunc(1 / 100 * 6000) = 60 -> 59
    const Outcome slow = run(data, w, true);
    EXPECT_TRUE(same_bits(curve, slow.smooth)) << p << " at " << first_difference(curve, slow.smooth);
  }
}

}  // namespace
