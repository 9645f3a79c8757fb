#pragma once
// The seven single-precision parameter slots of a curve fit. The slots are
// numbered 1..7; slot(k) gives slot k. What each slot holds depends on the
// fit (negative exponential: a, b, -, -, d, iterations, sum of the data;
// straight line: slope in 3, intercept in 5; mean in 5; growth functions).
#include <array>

namespace bw {

struct CurveCoefficients {
  std::array<float, 7> slots{};  // slots[0] is slot 1

  float& slot(int k) { return slots[static_cast<size_t>(k - 1)]; }
  float slot(int k) const { return slots[static_cast<size_t>(k - 1)]; }
  void clear() { slots.fill(0.0f); }
};

}  // namespace bw
