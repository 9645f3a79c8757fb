/*
 * Computes the mean and sample standard deviation in single precision, with -99 marking a value
 * that cannot be formed.
 */
#include "fit/moment.h"

#include <cmath>

namespace bw {

void moment(std::span<const float> x, int n, float& ave, float& sdev) {
  if (n <= 0) {
    ave = -99.0f;
    sdev = -99.0f;
    return;
  }
  if (n == 1) {
    ave = x[0];
    sdev = -99.0f;
    return;
  }
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[static_cast<size_t>(i)];
  ave = s / static_cast<float>(n);
  float var = 0.0f;
  for (int i = 0; i < n; ++i) {
    float d = x[static_cast<size_t>(i)] - ave;
    var += d * d;
  }
  // Dividing by n - 1 gives the sample variance; for 1, 2, 3 it is 2 / 2 = 1.
  var /= static_cast<float>(n - 1);
  sdev = var > 0.0f ? std::sqrt(var) : -99.0f;
}

}  // namespace bw
