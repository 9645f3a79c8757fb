#pragma once
// Shared helpers of the curve-fit tests: a console with captured output and
// the first series of a real ring-width file.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"

namespace fittest {

struct TestConsole {
  std::istringstream in{""};
  std::ostringstream out;
  bw::Console con{in, out};
};

// The ring widths (mm) of one series of a Tucson file: values of 0.01 mm in
// 6-column fields from column 13, up to the end marker 999.
inline std::vector<float> tucson_series(const std::string& path, const std::string& id) {
  std::ifstream f(path);
  std::vector<float> v;
  std::string line;
  while (std::getline(f, line)) {
    if (line.size() < 12 || line.compare(0, id.size(), id) != 0 || line[id.size()] != ' ') continue;
    for (size_t c = 12; c + 6 <= line.size() + 0 && c < 72; c += 6) {
      const int x = std::stoi(line.substr(c, 6));
      if (x == 999) return v;
      v.push_back(static_cast<float>(x) / 100.0f);
    }
  }
  return v;
}

// A reproducible pseudo-random series in [lo, hi).
inline std::vector<float> random_series(int n, unsigned seed, float lo = 0.5f, float hi = 1.5f) {
  std::vector<float> v(static_cast<size_t>(n));
  unsigned s = seed;
  for (auto& x : v) {
    s = s * 1664525u + 1013904223u;
    x = lo + (hi - lo) * static_cast<float>(s >> 8) / 16777216.0f;
  }
  return v;
}

}  // namespace fittest
