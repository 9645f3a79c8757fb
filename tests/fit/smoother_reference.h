#pragma once
// Reader of the reference curves of independent smoother implementations
// (one CSV file per fixture series: column t, column y, one column per curve).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace bw_test {

struct SmootherReference {
  std::vector<float> y;
  std::map<std::string, std::vector<double>> curves;
};

inline SmootherReference read_smoother_reference(const std::string& name) {
  SmootherReference ref;
  std::ifstream in(std::string(BRACKWELL_TEST_DATA_DIR) + "/expected/smoothers/" + name);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> heads;
  {
    std::stringstream ss(line);
    std::string h;
    while (std::getline(ss, h, ',')) heads.push_back(h);
  }
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::stringstream ss(line);
    std::string cell;
    for (size_t c = 0; std::getline(ss, cell, ','); ++c) {
      if (c >= heads.size()) break;
      if (heads[c] == "y")
        ref.y.push_back(std::stof(cell));
      else if (heads[c] != "t")
        ref.curves[heads[c]].push_back(std::stod(cell));
    }
  }
  return ref;
}

// The fixture series of the reference directory.
inline const char* const smoother_fixtures[] = {"syn39.csv", "syn40.csv", "syn150.csv",
                                                "outlier60.csv", "co021_641114.csv"};

// Largest deviation relative to the curve's largest magnitude.
inline double max_relative_deviation(const std::vector<float>& got, const std::vector<double>& want) {
  if (got.size() != want.size()) return 1e30;
  double scale = 0.0, dev = 0.0;
  for (double v : want) scale = std::max(scale, std::abs(v));
  for (size_t i = 0; i < want.size() && i < got.size(); ++i)
    dev = std::max(dev, std::abs(got[i] - want[i]));
  return scale > 0.0 ? dev / scale : dev;
}

}  // namespace bw_test
