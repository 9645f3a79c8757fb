// Placeholder plot layer: draws nothing. Replaced by the real layer.
#include "plots/plots.h"

namespace bw {
namespace {
// SilentLayer overrides only start_data_set, which does nothing, and mode, which is always off.
// Every other PlotLayer behaviour comes unchanged from the base class.
class SilentLayer final : public PlotLayer {
 public:
  void start_data_set(std::string_view) override {}
  PlotMode mode() const override { return PlotMode::off; }
};
}  // namespace

// Returns off whatever the environment holds, so callers that test the mode skip all plotting.
PlotMode plot_mode_from_environment() { return PlotMode::off; }
// Ignores the console and the requested mode. The returned layer reports off, so plot routines
// that check mode() first return at once.
std::unique_ptr<PlotLayer> make_plot_layer(Console&, PlotMode) { return std::make_unique<SilentLayer>(); }

// This and each routine below ignore all their arguments and draw nothing. plt3 here leaves its
// int& flag untouched, so a caller never sees a request to stop plotting.
void plot1(PlotLayer&, std::span<const float>, std::span<const float>, int, int, std::string_view,
           std::string_view, std::string_view, std::span<const float>, std::string_view,
           std::string_view, int, int, int) {}
void spaghetti(PlotLayer&, YearMatrixView, std::span<const float>, int, int, int, std::string_view,
               std::string_view, std::string_view, std::string_view, std::string_view) {}
void linguine2(PlotLayer&, YearMatrixView, YearMatrixView, std::span<const float>, int,
               const YearTable&, std::string_view, std::string_view, std::string_view,
               std::string_view, std::string_view) {}
void plt1(PlotLayer&, std::span<const float>, std::span<const float>, int, int, float,
          std::string_view, int) {}
void plt2(PlotLayer&, YearMatrixView, int, const YearTable&, float) {}
void plt3(PlotLayer&, std::span<const float>, std::span<const float>, std::span<const float>, float,
          int, int, int, std::span<const std::string>, int, std::string_view, int&,
          std::span<const int>, int) {}
void plt4(PlotLayer&, YearMatrixView, int, int, int, float) {}
void plt5(PlotLayer&, YearMatrixView, int, int, int, float) {}
void plt6(PlotLayer&, std::span<const float>, std::span<const float>, std::span<const float>, int,
          std::string_view, std::string_view) {}
}  // namespace bw
