#pragma once
// A mean chronology over the year positions y = 0 .. span-1 of a data set
// (year position y is calendar year set_first_year + y). The first year and
// the span belong to the data set; the three arrays hold one entry per year.
#include <span>
#include <vector>

namespace bw {

struct Chronology {
  std::vector<float> mean;        // chronology value (mean index)
  std::vector<float> spread;      // standard deviation or biweight scale
  std::vector<int> sample_depth;  // number of series with a value in the year
};

// Sizes the three arrays to span years (contents unspecified).
inline void resize_chronology(Chronology& c, int span) {
  const auto n = static_cast<std::size_t>(span < 0 ? 0 : span);
  c.mean.resize(n);
  c.spread.resize(n);
  c.sample_depth.resize(n);
}

// A year-aligned matrix of one column per series, column-major: the value of
// series i at year position y is data[i * rows + y]; -999.0 marks a year
// without a value. rows is the row capacity (at least the set span).
struct YearMatrixView {
  std::span<const float> data;
  int rows = 0;

  float at(int y, int i) const {
    return data[static_cast<std::size_t>(i) * static_cast<std::size_t>(rows) +
                static_cast<std::size_t>(y)];
  }
  std::span<const float> column(int i) const {
    return data.subspan(static_cast<std::size_t>(i) * static_cast<std::size_t>(rows),
                        static_cast<std::size_t>(rows));
  }
};

}  // namespace bw
