#pragma once
// Output file names built from a data file name. Only the last path
// component of the data file name is used, so every output file is written
// in the current directory whatever folder the data file is in.
#include <string>
#include <string_view>

namespace bw {

// The last path component of a name, trailing blanks removed.
std::string last_component(std::string_view name);

// Characters before the first "." of the data file's last component (the
// whole component when it has no "."); blanks inside stay.
std::string base_name(std::string_view data_file);

// base name + "_out_v" + program version + ".txt", every blank removed.
std::string run_log_name(std::string_view data_file);

// Base name for the spectra file: cut at the first blank or "." within the
// first 40 characters of the last component.
std::string spectra_base_name(std::string_view data_file);

}  // namespace bw
