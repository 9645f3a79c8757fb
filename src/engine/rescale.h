#pragma once
// Rescaling of a chronology or index series to another mean and spread.
#include <span>

namespace bw {

// x = (x - mean_from) / sd_from * sd_to + mean_to, in single precision and in
// that order. When sd_from is 0 (or not a finite positive number) there is no
// spread to rescale: only the mean moves, x = x - mean_from + mean_to.
void rescale_values(std::span<float> x, float mean_from, float sd_from, float sd_to, float mean_to);

// Mean and sample standard deviation of x over positions first..last
// (0-based, inclusive); an empty range gives 0 and 0.
void range_mnsd(std::span<const float> x, int first, int last, float& mean, float& sd);

}  // namespace bw
