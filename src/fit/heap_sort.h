#pragma once
#include <span>

namespace bw {

// Sorts a(1..n) in ascending order (heap sort, in place). n < 2 leaves the
// array as it is.
void sort(int n, std::span<float> a);

}  // namespace bw
