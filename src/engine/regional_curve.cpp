// Placeholder until the regional curve is built: RCS accepts nothing.
#include "engine/regional_curve.h"

#include "engine/engine.h"

namespace bw {

void rcurve(EngineCall&, YearMatrixView, std::span<const int>, RcsState&) {}
bool rcs_review(EngineCall&) { return true; }
void rcs_iteration_fit(EngineCall&, YearMatrixView, int) {}
std::span<const float> rcs_switch_fit(EngineCall& call, YearMatrixView, int, int) {
  return call.state.rcs.frc;
}
void rcs_series_curve(EngineCall&, std::span<const float>, int, int n, std::span<float> curve) {
  for (int k = 0; k < n; ++k) curve[static_cast<std::size_t>(k)] = 1.0f;
}
void rcs_series_plot(EngineCall&, int, int) {}
void rcs_after_loop(EngineCall&) {}

}  // namespace bw
