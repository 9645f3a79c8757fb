// The spectrum plot: two power spectra, log10 power against frequency.
#include <algorithm>
#include <cmath>
#include <vector>

#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

using namespace plot_detail;

void plt6(PlotLayer& pl, std::span<const float> frequency, std::span<const float> power_a,
          std::span<const float> power_b, int f, std::string_view legend_a,
          std::string_view legend_b) {
  if (pl.mode() == PlotMode::off) return;
  const int count = std::max(0, std::min({f, static_cast<int>(frequency.size()),
                                          static_cast<int>(power_a.size()),
                                          static_cast<int>(power_b.size())}));
  // log10 of the power: the single-precision natural logarithm times
  // 0.4342945. A power of 0 or below (or not finite) has none: it is left
  // out of the range and breaks the line.
  const auto log10_power = [](float p) -> float {
    if (!(p > 0.0f) || !std::isfinite(p)) return std::nanf("");
    return std::log(p) * 0.4342945f;
  };
  AxisRange xr, yr;
  std::vector<double> x, ya, yb;
  for (int i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    const float fx = frequency[k];
    const float la = log10_power(power_a[k]);
    const float lb = log10_power(power_b[k]);
    xr.add(fx);
    yr.add(la);
    yr.add(lb);
    x.push_back(std::isfinite(fx) ? static_cast<double>(fx) : gap());
    ya.push_back(std::isfinite(la) ? static_cast<double>(la) : gap());
    yb.push_back(std::isfinite(lb) ? static_cast<double>(lb) : gap());
  }
  xr.finish();
  yr.finish();

  const PlotPage page{"fig1b.ps", 1, 1, PlotMenu::standard};
  pl.show(page, [&](PlotLayer& p) {
    p.width(1);
    p.colour(15);
    p.env(xr.lo, xr.hi, yr.lo, yr.hi, 0, 20);
    p.lab("Frequency (cycles/yr.)", "log10 Power", "");
    p.colour(9);
    p.mtex("rv", -43.25, 1.065, 0.0, legend_a);
    broken_line(p, x, ya);
    p.colour(1);
    p.mtex("rv", -19.25, 1.065, 0.0, legend_b);
    broken_line(p, x, yb);
  });
}

}  // namespace bw
