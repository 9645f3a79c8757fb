#include "stats/summary_stats.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bw {

void mnsd(std::span<const float> x, int n, float& mean, float& sd) {
  if (n < 1) {
    mean = 0.0f;
    sd = 0.0f;
    return;
  }
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[static_cast<std::size_t>(i)];
  mean = s / static_cast<float>(n);
  if (n < 2) {
    sd = 0.0f;
    return;
  }
  float ss = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = x[static_cast<std::size_t>(i)] - mean;
    ss += d * d;
  }
  sd = std::sqrt(ss / static_cast<float>(n - 1));
}

namespace {

// Unsigned key whose order is the order of the float values (negative
// values have all bits flipped, others only the sign bit).
inline std::uint32_t float_key(float v) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
  return (b & 0x80000000u) ? ~b : (b | 0x80000000u);
}

inline float key_float(std::uint32_t k) {
  return std::bit_cast<float>((k & 0x80000000u) ? (k & 0x7fffffffu) : ~k);
}

// Least-significant-digit radix sort of x[0..n-1] in three passes of 11 bits.
void radix_sort(std::span<float> x, int n) {
  const auto un = static_cast<std::size_t>(n);
  constexpr int bits = 11;
  constexpr std::uint32_t mask = (1u << bits) - 1u;
  // Scratch kept between calls: the chronology builder sorts once per year.
  thread_local std::vector<std::uint32_t> a, b, count;
  a.resize(un);
  b.resize(un);
  count.resize(std::size_t{1} << bits);
  for (std::size_t i = 0; i < un; ++i) a[i] = float_key(x[i]);
  for (int shift = 0; shift < 32; shift += bits) {
    std::fill(count.begin(), count.end(), 0u);
    for (std::size_t i = 0; i < un; ++i) ++count[(a[i] >> shift) & mask];
    std::uint32_t pos = 0;
    for (auto& c : count) {
      const std::uint32_t k = c;
      c = pos;
      pos += k;
    }
    for (std::size_t i = 0; i < un; ++i) b[count[(a[i] >> shift) & mask]++] = a[i];
    a.swap(b);
  }
  for (std::size_t i = 0; i < un; ++i) x[i] = key_float(a[i]);
}

}  // namespace

void qcksrt(int n, std::span<float> x) {
  if (n < 2) return;
  if (n < 512) {
    std::sort(x.begin(), x.begin() + n);
    return;
  }
  radix_sort(x, n);
}

void mfs(std::span<float> x, int n, float& median, float& upper_hinge, float& lower_hinge,
         float& hinge_spread, float& minimum, float& maximum) {
  if (n < 1) {
    median = upper_hinge = lower_hinge = hinge_spread = minimum = maximum = 0.0f;
    return;
  }
  qcksrt(n, x);
  // 1-based element k of the sorted values.
  auto at = [&](int k) { return x[static_cast<std::size_t>(k - 1)]; };
  minimum = at(1);
  maximum = at(n);
  median = (at(n - n / 2) + at(n / 2 + 1)) * 0.5f;
  const int m = (n + 1) / 2;
  const int k = m / 2;
  lower_hinge = (at(m - k) + at(k + 1)) * 0.5f;
  upper_hinge = (at(n - k) + at(n - m + k + 1)) * 0.5f;
  hinge_spread = upper_hinge - lower_hinge;
}

}  // namespace bw
