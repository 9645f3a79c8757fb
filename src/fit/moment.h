#pragma once
#include <span>

namespace bw {

// Mean and sample standard deviation of a series, in single precision.
// n = 0: ave = sdev = -99; n = 1: ave = x[0], sdev = -99; a constant series
// (variance <= 0) gives sdev = -99.
void moment(std::span<const float> x, int n, float& ave, float& sdev);

}  // namespace bw
