#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "spectra/blackman_tukey.h"
#include "spectra/chronology_spectrum.h"

namespace {

std::vector<std::vector<double>> read_csv(const std::string& name) {
  std::ifstream f(std::string(BRACKWELL_TEST_DATA_DIR) + "/expected/spectra/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::vector<double>> rows;
  std::string line;
  std::getline(f, line);  // header
  while (std::getline(f, line)) {
    if (line.empty() || line == "\r") continue;
    std::vector<double> row;
    size_t pos = 0;
    while (pos <= line.size()) {
      const size_t comma = line.find(',', pos);
      row.push_back(std::stod(line.substr(pos, comma - pos)));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// Every year of a fixture has depth 5: all of it enters the spectrum.
bw::ChronologySpectrum spectrum_of(const std::vector<float>& x) {
  const std::vector<int> depth(x.size(), 5);
  return bw::chronology_spectrum(x, depth, static_cast<int>(x.size()));
}

TEST(Spectra, MatchesIndependentReferences) {
  for (const char* name : {"short9", "ar1_400", "sin20_240", "co021_rawmean"}) {
    SCOPED_TRACE(name);
    std::vector<float> x;
    for (const auto& r : read_csv(std::string(name) + "_input.csv")) x.push_back(static_cast<float>(r[0]));
    const auto want = read_csv(std::string(name) + "_spectrum.csv");
    const bw::ChronologySpectrum s = spectrum_of(x);
    ASSERT_EQ(s.status, 0);
    ASSERT_EQ(s.freq.size(), want.size());
    double top = 0;
    for (const auto& r : want) top = std::max(top, std::fabs(r[1]));
    for (size_t j = 0; j < want.size(); ++j) {
      EXPECT_NEAR(s.freq[j], want[j][0], 1e-6 * std::max(1.0, want[j][0])) << j;
      // 1e-5 of each value, plus an allowance for the single-precision
      // cosines of the transform: their rounded arguments (k w up to L pi)
      // move the small values of a spectrum by a few millionths of its peak.
      EXPECT_NEAR(s.spectrum[j], want[j][1], 1e-5 * std::fabs(want[j][1]) + 4e-6 * top) << j;
    }
  }
}

// The spectrum with the precision points as stated: double sums with
// single results for the mean, variance and autocovariances, the unbiased
// scaling in double, single-precision frequencies, angles and cosines, the
// transform summed in double, the Hamming weights in single.
std::vector<float> single_precision_spectrum(std::vector<float> x, int L) {
  const int n = static_cast<int>(x.size());
  const float pi = 3.1415927f;
  double sum = 0;
  for (float v : x) sum += v;
  const float mean = static_cast<float>(sum / n);
  double ss = 0;
  for (float v : x) ss += (static_cast<double>(v) - mean) * (static_cast<double>(v) - mean);
  const float c0 = static_cast<float>(ss / n);
  for (float& v : x) v = v - mean;
  std::vector<float> acv(static_cast<size_t>(L) + 1);
  for (int k = 1; k <= L; ++k) {
    double s = 0;
    for (int t = 0; t + k < n; ++t) s += static_cast<double>(x[static_cast<size_t>(t + k)]) * x[static_cast<size_t>(t)];
    const float biased = static_cast<float>(s / n);
    acv[static_cast<size_t>(k)] = static_cast<float>(static_cast<double>(biased) * n / (n - k));
  }
  std::vector<float> raw(static_cast<size_t>(L) + 1);
  for (int j = 0; j <= L; ++j) {
    const float w = (pi / static_cast<float>(L)) * static_cast<float>(j);
    double s = 0.5 * c0;
    for (int k = 1; k < L; ++k) s += static_cast<double>(acv[static_cast<size_t>(k)]) * std::cos(static_cast<float>(k) * w);
    s += 0.5 * acv[static_cast<size_t>(L)] * static_cast<double>(std::cos(pi * static_cast<float>(j)));
    raw[static_cast<size_t>(j)] = static_cast<float>(static_cast<double>(2.0f / pi) * s);
  }
  std::vector<float> out(raw.size());
  out[0] = 0.54f * raw[0] + 0.46f * raw[1];
  for (size_t j = 1; j + 1 < raw.size(); ++j) out[j] = 0.54f * raw[j] + 0.23f * (raw[j - 1] + raw[j + 1]);
  out.back() = 0.54f * raw.back() + 0.46f * raw[raw.size() - 2];
  return out;
}

TEST(Spectra, SinglePrecisionPointsToTheBit) {
  // The double-precision references differ from these values by up to 1e-2
  // relative on the smallest spectrum values (single-precision cosines of
  // angles up to L pi); the stated precision is what must hold exactly.
  for (const char* name : {"sin20_240", "co021_rawmean"}) {
    SCOPED_TRACE(name);
    std::vector<float> x;
    for (const auto& r : read_csv(std::string(name) + "_input.csv")) x.push_back(static_cast<float>(r[0]));
    const bw::ChronologySpectrum s = spectrum_of(x);
    ASSERT_EQ(s.status, 0);
    const std::vector<float> want = single_precision_spectrum(x, s.lag);
    ASSERT_EQ(s.spectrum.size(), want.size());
    for (size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(s.spectrum[j], want[j]) << j;
      EXPECT_EQ(s.freq[j], static_cast<float>(j) * (1.0f / (2.0f * static_cast<float>(s.lag))));
    }
  }
}

TEST(Spectra, NineYearsGiveFourFrequencies) {
  std::vector<float> x{1.1f, 0.9f, 1.3f, 0.8f, 1.0f, 1.2f, 0.95f, 1.05f, 0.7f};
  const bw::ChronologySpectrum s = spectrum_of(x);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.lag, 3);
  ASSERT_EQ(s.freq.size(), 4u);
  EXPECT_FLOAT_EQ(s.freq[0], 0.0f);
  EXPECT_FLOAT_EQ(s.freq[1], 1.0f / 6.0f);
  EXPECT_FLOAT_EQ(s.freq[2], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(s.freq[3], 0.5f);
  // Eight years are too few: status 129, nothing computed.
  x.pop_back();
  const bw::ChronologySpectrum t = spectrum_of(x);
  EXPECT_EQ(t.status, 129);
  EXPECT_TRUE(t.freq.empty());
  EXPECT_TRUE(t.spectrum.empty());
  EXPECT_EQ(t.low_frequency_count, 0);
}

TEST(Spectra, LagRuleAndLowFrequencyCount) {
  EXPECT_EQ(bw::spectrum_lag(1000), 333);
  EXPECT_EQ(bw::spectrum_lag(1001), 200);
  EXPECT_EQ(bw::spectrum_lag(9), 3);
  std::vector<float> x(1001);
  for (size_t t = 0; t < x.size(); ++t) x[t] = 1.0f + 0.2f * std::sin(0.7f * static_cast<float>(t)) + 0.001f * static_cast<float>(t % 13);
  EXPECT_EQ(spectrum_of(x).lag, 200);
  x.pop_back();
  EXPECT_EQ(spectrum_of(x).lag, 333);
  // L = 5: frequencies j / 10; 0.1 in single precision counts, so 2.
  x.resize(15);
  const bw::ChronologySpectrum s = spectrum_of(x);
  EXPECT_EQ(s.lag, 5);
  EXPECT_EQ(s.low_frequency_count, 2);
}

TEST(Spectra, SinusoidOfPeriod20PeaksAt005) {
  std::vector<float> x(240);
  for (size_t t = 0; t < x.size(); ++t) x[t] = 1.0f + 0.5f * std::sin(2.0f * 3.1415927f * static_cast<float>(t) / 20.0f);
  const bw::ChronologySpectrum s = spectrum_of(x);
  const size_t peak = static_cast<size_t>(std::max_element(s.spectrum.begin(), s.spectrum.end()) - s.spectrum.begin());
  EXPECT_FLOAT_EQ(s.freq[peak], 0.05f);
}

TEST(Spectra, ThinYearsAreDroppedAndTheRestPacked) {
  // 30 years; years with depth below 5 are left out and the others joined.
  std::vector<float> crn(30);
  std::vector<int> depth(30);
  std::vector<float> packed;
  for (int y = 0; y < 30; ++y) {
    crn[static_cast<size_t>(y)] = 1.0f + 0.1f * static_cast<float>((y * 7) % 11);
    depth[static_cast<size_t>(y)] = (y % 4 == 1) ? 4 : 5 + y % 3;
    if (depth[static_cast<size_t>(y)] >= 5) packed.push_back(crn[static_cast<size_t>(y)]);
  }
  const bw::ChronologySpectrum s = bw::chronology_spectrum(crn, depth, 30);
  const bw::ChronologySpectrum p = spectrum_of(packed);
  EXPECT_EQ(s.n, static_cast<int>(packed.size()));
  EXPECT_EQ(s.n, 22);
  EXPECT_EQ(s.spectrum, p.spectrum);
}

TEST(Ftfreq, StatusCodesAndCentring) {
  std::vector<float> x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<float> acv(9), f(10), s(10);
  float mean = -1, var = -1;
  int status = -1;
  bw::ftfreq(x, 10, 2, 1.0f, mean, var, acv, f, s, status);
  EXPECT_EQ(status, 129);  // L < 3
  bw::ftfreq(x, 10, 10, 1.0f, mean, var, acv, f, s, status);
  EXPECT_EQ(status, 129);  // L >= n
  bw::ftfreq(x, 10, 3, 0.0f, mean, var, acv, f, s, status);
  EXPECT_EQ(status, 130);
  EXPECT_EQ(mean, -1.0f);  // nothing computed
  bw::ftfreq(x, 10, 3, 1.0f, mean, var, acv, f, s, status);
  EXPECT_EQ(status, 0);
  EXPECT_FLOAT_EQ(mean, 5.5f);
  EXPECT_FLOAT_EQ(var, 8.25f);  // divisor n
  EXPECT_FLOAT_EQ(x[0], -4.5f);
  // lag 1: sum of (x[t+1] - 5.5)(x[t] - 5.5) = 57.75, unbiased: / 9
  EXPECT_FLOAT_EQ(acv[0], 57.75f / 9.0f);
}

}  // namespace
