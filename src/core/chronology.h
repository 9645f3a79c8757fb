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

// Per-series calendar years with the set's span. Series i covers years
// first_year[i] .. last_year[i]; year position 0 is set_first_year.
struct YearTable {
  std::span<const int> first_year;
  std::span<const int> last_year;
  int set_first_year = 0;
  int set_last_year = 0;
};

// An owned column-major matrix of rows x cols single-precision cells, sized
// by the data (rows = the span or the longest series, cols = the series).
struct FloatMatrix {
  int rows = 0;
  int cols = 0;
  std::vector<float> data;

  // Resizes to rows x cols with every cell set to fill.
  void assign(int r, int c, float fill) {
    rows = r < 0 ? 0 : r;
    cols = c < 0 ? 0 : c;
    data.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), fill);
  }
  float& at(int row, int col) {
    return data[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
                static_cast<std::size_t>(row)];
  }
  float at(int row, int col) const {
    return data[static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
                static_cast<std::size_t>(row)];
  }
  std::span<float> column(int col) {
    return std::span<float>(data).subspan(
        static_cast<std::size_t>(col) * static_cast<std::size_t>(rows),
        static_cast<std::size_t>(rows));
  }
  std::span<const float> column(int col) const {
    return std::span<const float>(data).subspan(
        static_cast<std::size_t>(col) * static_cast<std::size_t>(rows),
        static_cast<std::size_t>(rows));
  }
  YearMatrixView view() const { return YearMatrixView{data, rows}; }
};

}  // namespace bw
