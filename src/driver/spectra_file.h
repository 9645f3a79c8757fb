#pragma once
// The spectra of a data set's two variance-stabilized chronologies: the
// block of frequencies and powers, the spectra file and the plot legends.
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

// Legends of the two spectrum plots and the header of the spectra file, for
// the standard or the raw-data label set.
struct SpectraTitles {
  std::string_view power_a, power_b;  // all frequencies
  std::string_view low_a, low_b;      // periods of 10 years and more
  std::string_view header;            // first line of the spectra file
};
const SpectraTitles& spectra_titles(bool raw);

// Fewest years of sample depth 5 or more that give a spectrum (lag 3).
inline constexpr int spectra_min_years = 9;

// Frequencies and the powers of the two chronologies.
struct SpectraBlock {
  int years = 0;          // years with a sample depth of 5 or more
  bool computed = false;  // false when too few years qualify
  std::vector<float> frequency, power_a, power_b;  // L + 1 rows each
  int low_frequency_count = 0;  // rows at or below 0.1 cycles per year (second series)
};

// Spectra of a[0..span-1] and b[0..span-1] over the years whose depth is at
// least 5, packed in calendar order.
SpectraBlock compute_spectra(std::span<const float> a, std::span<const float> b,
                             std::span<const int> depth, int span);

// The header line, then one line per frequency: frequency (9 columns, 5
// decimals), first power (14, 5), second power (16, 5). Only the header
// when the spectra were not computed.
void write_spectra_lines(std::ostream& out, const SpectraBlock& block, const SpectraTitles& titles);

// Spectra file name: the data file name up to its first blank or "." within
// its first 40 characters, then "_spectra.txt".
std::string spectra_file_name(std::string_view data_file);

}  // namespace bw
