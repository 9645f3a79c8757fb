#pragma once
// Repeated running median of odd width with the ends held flat, repeated
// until it no longer changes (a median root).
#include <span>

#include "core/console.h"

namespace bw {

// Up to 10 running-median passes of x(1..n) into smooth; x is overwritten by
// every pass; work holds at least width values. An even width is first
// reduced by 1 (written back). passes: the passes run. error: 0; 1 when
// n < width or n > capacity; 2 when width > capacity; 3 when width < 1
// (these three print "input error N in msmoor.", wait for Return and leave
// smooth unset); 10 + the code of a failed pass; 20 when 10 passes did not
// converge (smooth then holds the tenth pass).
void msmoor(std::span<float> x, std::span<float> smooth, std::span<float> work, int n, int& width,
            int& passes, int& error, int capacity, Console& con);

// One running-median pass of odd width; error codes as msmoor (an even width
// gives 3), with the message ending " in msmoo.".
void msmoo(std::span<const float> x, std::span<float> smooth, std::span<float> work, int n,
           int width, int& error, int capacity, Console& con);

// The running-median regional curve over positions 1..nfit. The width comes
// from the typed window p: p < 0 is a percent of nfit (trunc(|p| / 100 * nfit)),
// otherwise a width in years; it is clamped to 1..nfit and an even width is
// reduced by 1. y is not changed. Should msmoor still refuse its input, the
// curve is the horizontal mean of y(1..nfit). Returns msmoor's error code.
int median_curve(std::span<const float> y, int nfit, int p, std::span<float> curve, Console& con);

}  // namespace bw
