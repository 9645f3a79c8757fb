#pragma once
// Friedman's variable-span super smoother: running straight lines with three
// spans, the span chosen per position by cross-validation (optionally pushed
// toward the stiffest span by the bass control alpha), and interpolation
// between the three fits.
#include <span>

namespace bw {

// The tweeter, midrange and woofer spans, as fractions of n.
struct SupsmuSpans {
  float v[3];
};
inline constexpr SupsmuSpans spans = {{0.05f, 0.2f, 0.5f}};

// big: start of the residual minimum search; sml: floor of the bass ratio;
// eps: fraction of the data scale below which a variance counts as zero.
struct SupsmuConsts {
  float big;
  float sml;
  float eps;
};
inline constexpr SupsmuConsts consts = {1e20f, 1e-7f, 1e-3f};

// Scratch columns of supsmu: 7 columns of n values each.
inline constexpr int supsmu_scratch_columns = 7;

// Super smoother of y(x) with weights w (x non-decreasing).
// iper: 1 = not periodic (the only mode implemented; 2 is treated as 1).
// span > 0 runs one fixed-span smooth; span <= 0 selects the spans by
// cross-validation. alpha in (0, 10] pushes the chosen spans toward the
// woofer span. sc is scratch of at least 7 * n values.
// Series of fewer than 5 values, or with x(n) <= x(1), get the weighted
// mean of y everywhere.
void supsmu(int n, std::span<const float> x, std::span<const float> y, std::span<const float> w,
            int iper, float span, float alpha, std::span<float> smo, std::span<float> sc);

// One running-lines smooth with a window of span * n points (at least 5).
// iper: |iper| is the periodic flag (only 1 is implemented); iper > 0 also
// writes the cross-validated absolute residuals to acvr (which may be empty
// otherwise). vsmlsq: variances at or below it give a flat local line.
void smooth(int n, std::span<const float> x, std::span<const float> y, std::span<const float> w,
            float span, int iper, float vsmlsq, std::span<float> smo, std::span<float> acvr);

// The super-smoother detrending curve of the dispatchers: x(t) = t, unit
// weights, not periodic, span 0.3 when nfit < 40 and cross-validated spans
// otherwise, run on y(1..nfit). When ncurve > nfit the curve is extended flat
// from curve(nfit) and all ncurve values are smoothed again.
void friedman_curve(std::span<const float> y, int ncurve, int nfit, float alpha,
                    std::span<float> curve);

}  // namespace bw
