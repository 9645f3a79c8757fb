#include "stats/index_computation.h"

#include <cstddef>
#include <vector>

#include "fit/moment.h"

namespace bw {

void calind(std::span<const float> x, std::span<const float> c, std::span<float> index, int n,
            int mode) {
  if (n <= 0) return;
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < un; ++k) index[k] = x[k] / c[k];
  if (mode == index_ratios) return;

  float mean1 = 0.0f, sd1 = 0.0f;
  moment(index, n, mean1, sd1);
  // Scratch kept between calls: every series of every iteration comes here.
  thread_local std::vector<float> resid;
  if (resid.size() < un) resid.resize(un);
  for (std::size_t k = 0; k < un; ++k) resid[k] = index[k] * c[k] - c[k];
  float mean2 = 0.0f, sd2 = 0.0f;
  moment(resid, n, mean2, sd2);
  // moment reports -99 for a series without spread: no rescaling is possible.
  const bool no_spread = sd1 == -99.0f || sd2 == -99.0f;
  for (std::size_t k = 0; k < un; ++k) {
    const float v = no_spread ? mean1 : ((resid[k] - mean2) / sd2) * sd1 + mean1;
    index[k] = v < 0.0f ? 0.0f : v;
  }
}

}  // namespace bw
