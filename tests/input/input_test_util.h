#pragma once
// Helpers of the input tests: a console with scripted answers and captured
// output, and file reading.
#include <fstream>
#include <sstream>
#include <string>

#include "core/console.h"

namespace bw::test {

struct ScriptedConsole {
  std::istringstream in;
  std::ostringstream out;
  Console con;
  explicit ScriptedConsole(const std::string& answers = "") : in(answers), out(), con(in, out) {}
  std::string text() const { return out.str(); }
};

inline std::string data_path(const std::string& rel) { return std::string(BRACKWELL_TEST_DATA_DIR) + "/" + rel; }

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace bw::test
