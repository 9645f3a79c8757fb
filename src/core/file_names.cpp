/*
 * Derives output file names from a data file name: last_component drops trailing blanks and any
 * folder part, and base_name, run_log_name and spectra_base_name each cut that component
 * differently.
 */
#include "core/file_names.h"

#include "core/format.h"
#include "core/limits.h"

namespace bw {

std::string last_component(std::string_view name) {
  name = rtrim(name);
  size_t slash = name.find_last_of('/');
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  return std::string(name);
}

std::string base_name(std::string_view data_file) {
  std::string s = last_component(data_file);
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  return s;
}

std::string run_log_name(std::string_view data_file) {
  // For data file "plots/site A.rwl" the base is "site A", so the name joins "siteA", "_out_v",
  // the version without blanks and ".txt".
  std::string all = base_name(data_file) + "_out_v" + program_version + ".txt";
  std::string out;
  for (char c : all)
    if (c != ' ') out += c;
  return out;
}

std::string spectra_base_name(std::string_view data_file) {
  std::string s = last_component(data_file).substr(0, 40);
  size_t cut = s.find_first_of(" .");
  if (cut != std::string::npos) s.resize(cut);
  return s;
}

}  // namespace bw
