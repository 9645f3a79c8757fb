/*
 * Prepares ftfreq's input from a chronology: the years with a sample depth of at least 5 are
 * packed, and the lag comes from spectrum_lag with dt 1. It then counts the frequencies of at most
 * 0.1.
 */
#include "spectra/chronology_spectrum.h"

#include <cstddef>

#include "spectra/blackman_tukey.h"

namespace bw {

// For example, 900 years give 300 and 1200 years give 240.
int spectrum_lag(int n) { return n <= 1000 ? n / 3 : n / 5; }

ChronologySpectrum chronology_spectrum(std::span<const float> chronology,
                                       std::span<const int> sample_depth, int span) {
  ChronologySpectrum out;
  std::vector<float> x;
  for (int y = 0; y < span; ++y) {
    const auto i = static_cast<std::size_t>(y);
    if (sample_depth[i] >= 5) x.push_back(chronology[i]);
  }
  out.n = static_cast<int>(x.size());
  out.lag = spectrum_lag(out.n);
  const int L = out.lag;
  // With 8 years the lag 2 fails here and ftfreq is not called; with 9 years the lag is 3.
  if (L < 3 || L >= out.n || out.n < 4) {
    out.status = spectrum_bad_length;
    return out;
  }
  std::vector<float> acv(static_cast<std::size_t>(L));
  out.freq.resize(static_cast<std::size_t>(L + 1));
  out.spectrum.resize(static_cast<std::size_t>(L + 1));
  ftfreq(x, out.n, L, 1.0f, out.mean, out.variance, acv, out.freq, out.spectrum, out.status);
  if (out.status != spectrum_ok) {
    // The vectors are cleared so that a failure leaves no sized but unfilled output.
    out.freq.clear();
    out.spectrum.clear();
    return out;
  }
  for (float f : out.freq)
    if (f <= 0.1f) ++out.low_frequency_count;
  return out;
}

}  // namespace bw
