/*
 * Computes a lag-window spectrum. ftfreq validates n, L and dt, then takes the mean and variance
 * from ftauto mode 1 and centres x. Next it takes the lag 1..L sums from ftauto mode 2 about a
 * zero mean and rescales them to unbiased values. Finally it cosine-transforms them and smooths
 * across frequency.
 */
#include "spectra/blackman_tukey.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace bw {

namespace {
inline std::size_t sz(int v) { return static_cast<std::size_t>(v); }
constexpr float pi_f = 3.1415927f;
}  // namespace

void ftauto(std::span<const float> x, int n, int lags, int mode, float& mean, float& variance,
            std::span<float> acv) {
  // A non-positive n leaves mean, variance and acv untouched.
  if (n <= 0) return;
  if (mode == 1) {
    double s = 0.0;
    for (int t = 0; t < n; ++t) s += x[sz(t)];
    mean = static_cast<float>(s / n);
    const double m = mean;
    double ss = 0.0;
    for (int t = 0; t < n; ++t) {
      const double d = x[sz(t)] - m;
      ss += d * d;
    }
    variance = static_cast<float>(ss / n);
    return;
  }
  const double m = mean;
  for (int k = 1; k <= lags; ++k) {
    double s = 0.0;
    // Lag k has only n - k pairs, but the sum is still divided by n.
    for (int t = 0; t + k < n; ++t) s += (x[sz(t + k)] - m) * (x[sz(t)] - m);
    acv[sz(k - 1)] = static_cast<float>(s / n);
  }
}

void ftfreq(std::span<float> x, int n, int L, float dt, float& mean, float& variance,
            std::span<float> acv, std::span<float> freq, std::span<float> spectrum, int& status) {
  if (n < 4 || L < 3 || L >= n) {
    status = spectrum_bad_length;
    return;
  }
  if (!(dt > 0.0f)) {
    status = spectrum_bad_interval;
    return;
  }
  status = spectrum_ok;

  float c0 = 0.0f;
  ftauto(x, n, 0, 1, mean, c0, acv);
  variance = c0;
  // x is centred in place, so the mode 2 call about a mean of zero measures deviations from the
  // true mean.
  for (int t = 0; t < n; ++t) x[sz(t)] -= mean;

  float zero = 0.0f, unused = 0.0f;
  ftauto(x, n, L, 2, zero, unused, acv);
  for (int k = 1; k <= L; ++k)
    acv[sz(k - 1)] = static_cast<float>(static_cast<double>(acv[sz(k - 1)]) * n / (n - k));

  // With L = 20 and dt = 1, df is 0.025, and freq[20] is 0.5, the Nyquist frequency.
  const float df = 1.0f / (2.0f * static_cast<float>(L) * dt);
  for (int j = 0; j <= L; ++j) freq[sz(j)] = static_cast<float>(j) * df;

  // Raw spectrum: cosine transform of the autocovariances.
  std::vector<float> raw(sz(L + 1));
  const float factor = 2.0f * dt / pi_f;
  const float pi_over_l = pi_f / static_cast<float>(L);
  for (int j = 0; j <= L; ++j) {
    const float w = pi_over_l * static_cast<float>(j);
    // Lag 0 and lag L carry half weight; at lag L, cos(pi j) is just +1 or -1.
    double s = 0.5 * static_cast<double>(c0);
    for (int k = 1; k < L; ++k) s += static_cast<double>(acv[sz(k - 1)]) * std::cos(static_cast<float>(k) * w);
    s += 0.5 * static_cast<double>(acv[sz(L - 1)]) * std::cos(pi_f * static_cast<float>(j));
    raw[sz(j)] = static_cast<float>(factor * s);
  }

  // Hamming smoothing across frequency.
  spectrum[0] = 0.54f * raw[0] + 0.46f * raw[1];
  for (int j = 1; j < L; ++j)
    spectrum[sz(j)] = 0.54f * raw[sz(j)] + 0.23f * (raw[sz(j - 1)] + raw[sz(j + 1)]);
  spectrum[sz(L)] = 0.54f * raw[sz(L)] + 0.46f * raw[sz(L - 1)];
}

}  // namespace bw
