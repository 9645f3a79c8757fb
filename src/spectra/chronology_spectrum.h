#pragma once
// The spectrum of one final chronology: the years with a sample depth of at
// least 5, packed in calendar order, the lag chosen from their number, and
// the count of low frequencies (periods of 10 years and more).
#include <span>
#include <vector>

namespace bw {

struct ChronologySpectrum {
  int status = 0;  // ftfreq status; 129 when fewer than 9 years qualify
  int n = 0;       // qualifying years
  int lag = 0;     // L: n / 3 up to 1000 years, else n / 5
  float mean = 0.0f, variance = 0.0f;
  std::vector<float> freq;      // L + 1 frequencies (empty unless status 0)
  std::vector<float> spectrum;  // L + 1 smoothed spectrum values
  int low_frequency_count = 0;  // frequencies <= 0.1 (single precision)
};

// Lag of the spectrum of n values.
int spectrum_lag(int n);

// Spectrum of chronology[0..span-1] over the years whose sample_depth is at
// least 5. With a non-zero status the result holds n, the lag and the status
// only, and the caller writes no spectrum values.
ChronologySpectrum chronology_spectrum(std::span<const float> chronology,
                                       std::span<const int> sample_depth, int span);

}  // namespace bw
