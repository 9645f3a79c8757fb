#pragma once
// Line reading of data files: every line is read with a trailing CR removed,
// so files with DOS line ends read like any other.
#include <istream>
#include <string>

namespace bw {

// Reads the next line of the file into line; false at the end of the file or
// on a read failure.
inline bool read_file_line(std::istream& file, std::string& line) {
  if (!std::getline(file, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Puts the file back at its start (clearing an end-of-file state first).
inline void rewind_file(std::istream& file) {
  file.clear();
  file.seekg(0);
}

}  // namespace bw
