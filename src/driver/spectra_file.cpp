/*
 * compute_spectra runs chronology_spectrum on both chronologies with the same depth and span,
 * keeping the frequencies of the first and the powers of both. write_spectra_lines prints these
 * rows under the header chosen by spectra_titles, and spectra_file_name builds the output file
 * name.
 */
#include "driver/spectra_file.h"

#include "core/file_names.h"
#include "driver/output_fields.h"
#include "spectra/chronology_spectrum.h"

namespace bw {

const SpectraTitles& spectra_titles(bool raw) {
  // Function-local statics are built once, so the returned reference stays valid for the rest of
  // the program.
  static const SpectraTitles standard{"STD Power Spectrum", "SSF Power Spectrum", "RAW >10Yr Spectrum",
                                      "SSF >10Yr Spectrum",
                                      " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN"};
  static const SpectraTitles raw_set{"RAW Power Spectrum", "ADJ Power Spectrum", "RAW >10Yr Spectrum",
                                     "ADJ >10Yr Spectrum",
                                     " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN"};
  return raw ? raw_set : standard;
}

SpectraBlock compute_spectra(std::span<const float> a, std::span<const float> b,
                             std::span<const int> depth, int span) {
  SpectraBlock block;
  ChronologySpectrum sa = chronology_spectrum(a, depth, span);
  ChronologySpectrum sb = chronology_spectrum(b, depth, span);
  // years is set even when no spectra follow, so a caller can report how many years qualified.
  block.years = sa.n;
  // Both series are taken over the same years, so they have the same lag and
  // frequencies; either both spectra exist or neither does.
  if (sa.n < spectra_min_years || sa.status != 0 || sb.status != 0) return block;
  block.computed = true;
  block.frequency = std::move(sa.freq);
  block.power_a = std::move(sa.spectrum);
  block.power_b = std::move(sb.spectrum);
  // Taken from the second spectrum; with shared frequencies it matches the first.
  block.low_frequency_count = sb.low_frequency_count;
  return block;
}

void write_spectra_lines(std::ostream& out, const SpectraBlock& block, const SpectraTitles& titles) {
  out << titles.header << '\n';
  if (!block.computed) return;
  std::string line;
  // Rows follow the frequency count; power_a and power_b must have at least as many entries.
  for (size_t j = 0; j < block.frequency.size(); ++j) {
    // table_field widens an oversized value instead of starring it, so adjacent numbers stay
    // separable.
    line = table_field(block.frequency[j], 9, 5);
    line += table_field(block.power_a[j], 14, 5);
    line += table_field(block.power_b[j], 16, 5);
    line += '\n';
    out << line;
  }
}

std::string spectra_file_name(std::string_view data_file) {
  return spectra_base_name(data_file) + "_spectra.txt";
}

}  // namespace bw
