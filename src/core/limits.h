#pragma once
// Capacities of one data set and the program's version text.

namespace bw {

inline constexpr int max_series = 3000;  // series per data set
inline constexpr int max_years = 6000;   // values per series, years per chronology

// Calendar years accepted from data files and from the console. Every year
// of a loaded series lies within these limits, so sums and differences of
// years never come near the range of a 32-bit integer.
inline constexpr int min_year = -99999;
inline constexpr int max_year = 99999;

// Last year a data file may hold. The Tucson files the program writes give a
// year after -1000 four columns (earlier years take a wider split that the
// reader knows by the sign), and a ring-width series ending in a year ending
// in 9 puts its end marker on the next decade's line: a series ending in 9998
// is the last whose every line, marker line included, can be written back.
inline constexpr int max_file_year = 9998;

// Three blanks, the version, three blanks: shown in the banner and the
// termination messages, and built (without blanks) into run log names.
inline constexpr const char* program_version = "   48v_erida   ";

// The "no value" filler of every year- or position-indexed array.
inline constexpr float no_value = -999.0f;

}  // namespace bw
