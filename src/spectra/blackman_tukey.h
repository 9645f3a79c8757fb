#pragma once
// Blackman-Tukey lag-window power spectrum of one series: unbiased
// autocovariances up to lag L, a cosine transform at L + 1 frequencies from 0
// to the Nyquist frequency, and Hamming smoothing across frequency.
#include <span>

namespace bw {

// ftfreq status codes.
inline constexpr int spectrum_ok = 0;
inline constexpr int spectrum_bad_length = 129;    // n < 4, L < 3 or L >= n
inline constexpr int spectrum_bad_interval = 130;  // sampling interval <= 0

// Mode 1: mean and variance (divisor n) of x[0..n-1]. Mode 2: the
// autocovariances acv[k-1] = sum_{t} (x[t+k] - mean)(x[t] - mean) / n for
// lags k = 1..lags about the given mean. Double sums, single results.
void ftauto(std::span<const float> x, int n, int lags, int mode, float& mean, float& variance,
            std::span<float> acv);

// Spectrum of x[0..n-1] with lag L and sampling interval dt. x is centred on
// return. Fills mean, variance, acv[0..L-1] (unbiased autocovariances of lags
// 1..L), freq[0..L] and spectrum[0..L] (smoothed), and the status; with a
// non-zero status nothing is computed and the outputs are untouched.
void ftfreq(std::span<float> x, int n, int L, float dt, float& mean, float& variance,
            std::span<float> acv, std::span<float> freq, std::span<float> spectrum, int& status);

}  // namespace bw
