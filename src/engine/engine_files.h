#pragma once
// The engine's series files: the first-pass and the signal-free
// measurements, curves and indices of every series, each a title line
// followed by one Tucson ring-width block per series. Every file goes
// through the checked output files: a file that cannot be created or written
// ends the run abnormally with a console line naming it.
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "core/console.h"

namespace bw {

struct EngineCall;

// Longest engine file name; a longer name is cut.
inline constexpr int engine_name_width = 80;

// Base name of the data file (last path component, cut before its first
// ".") followed by the suffix, cut at 80 characters.
std::string engine_file_name(std::string_view data_file, std::string_view suffix);

// Names of the six series files of a data set: "RAW" or "PTR" (residuals of
// power-transformed data), and "Ratios" or "Resids" for the index files.
struct EngineFileNames {
  std::string std_data, std_curves, std_indices;
  std::string ssf_data, ssf_curves, ssf_indices;
};
EngineFileNames engine_file_names(std::string_view data_file, int residuals, int power_transform);

// Line tags of the six files.
inline constexpr const char* tag_std_data = "stdraw";
inline constexpr const char* tag_std_curves = "stdcrv";
inline constexpr const char* tag_std_indices = "stdind";
inline constexpr const char* tag_ssf_data = "ssfraw";
inline constexpr const char* tag_ssf_curves = "ssfcrv";
inline constexpr const char* tag_ssf_indices = "ssfind";

// One open series file.
struct SeriesFile {
  std::ofstream out;
  std::string name;
  bool open = false;
};

// Creates the file (an earlier one of that name is replaced) and writes the
// data set's title as its first line, blank-padded to 100 characters.
void create_series_file(Console& con, SeriesFile& file, const std::string& name,
                        std::string_view title);

// Appends one series: its identifier, first year and values, with the tag.
void write_series(SeriesFile& file, std::string_view id, int first_year, std::span<const float> values,
                  std::string_view tag);

// Checks and closes the file (nothing happens when it is not open).
void close_series_file(Console& con, SeriesFile& file);

// Writes the three signal-free files of the latest iteration from the kept
// matrices: measurements and curves without the added constant, and the
// indices after their spread rescaling.
void write_signal_free_files(EngineCall& call);

}  // namespace bw
