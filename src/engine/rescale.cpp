/*
 * Moves a series in place from one mean and spread to another, and finds the mean and spread of a
 * 0-based range after clipping that range to the series.
 */
#include "engine/rescale.h"

#include <cmath>

#include "stats/summary_stats.h"

namespace bw {

void rescale_values(std::span<float> x, float mean_from, float sd_from, float sd_to, float mean_to) {
  if (!(std::isfinite(sd_from) && sd_from > 0.0f)) {
    for (float& v : x) v = v - mean_from + mean_to;
    return;
  }
  for (float& v : x) v = (v - mean_from) / sd_from * sd_to + mean_to;
}

void range_mnsd(std::span<const float> x, int first, int last, float& mean, float& sd) {
  if (first < 0) first = 0;
  // Clipping example: first -3 and last 99 on 10 values give positions 0..9.
  if (last >= static_cast<int>(x.size())) last = static_cast<int>(x.size()) - 1;
  if (last < first) {
    mean = 0.0f;
    sd = 0.0f;
    return;
  }
  mnsd(x.subspan(static_cast<std::size_t>(first)), last - first + 1, mean, sd);
}

}  // namespace bw
