#pragma once
// Cleveland's robust locally weighted linear regression (lowess) over the
// positions t = 1..n, with two robustness iterations and no skipping of
// positions.
#include <span>

namespace bw {

// Smooths y(1..n) into ys. f is the fraction of n spanned by each local fit
// (at least 2 points, at most n). capacity is the caller's array capacity
// (not needed here). When weights is not empty it receives the robustness
// weights of the last pass (n values).
void lowess(int capacity, std::span<const float> y, std::span<float> ys, int n, float f,
            std::span<float> weights = {});

// One local fit at xs over the 0-based window nleft..nright of x; w is
// scratch of n values; with userw the robustness weights rw apply. ok is
// false when every weight in the window is 0 (ys is then not set).
void lowest(std::span<const float> x, std::span<const float> y, int n, float xs, float& ys,
            int nleft, int nright, std::span<float> w, bool userw, std::span<const float> rw,
            bool& ok);

// The lowess regional curve over positions 1..nfit. The window comes from
// the typed window p: p < 0 is a percent of nfit (f = |p| / 100), otherwise
// a width in years (f = p / nfit).
void lowess_curve(std::span<const float> y, int nfit, int p, std::span<float> curve);

}  // namespace bw
