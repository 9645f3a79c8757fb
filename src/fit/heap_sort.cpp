/*
 * Heap sort over a(1..n) through 1-based indices: a build phase sifts each parent down, then each
 * selection step moves the root maximum to the end and sifts again.
 */
#include "fit/heap_sort.h"

namespace bw {

void sort(int n, std::span<float> a) {
  if (n < 2) return;
  // 1-based heap indices over the 0-based array.
  auto at = [&](int k) -> float& { return a[static_cast<size_t>(k - 1)]; };
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    float rra;
    if (l > 1) {
      rra = at(--l);
    } else {
      rra = at(ir);
      at(ir) = at(1);
      // With one unsorted slot left, rra holds the smallest value, which belongs in position 1.
      if (--ir == 1) {
        at(1) = rra;
        return;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && at(j) < at(j + 1)) ++j;
      if (rra < at(j)) {
        at(i) = at(j);
        i = j;
        j += j;
      } else {
        j = ir + 1;
      }
    }
    at(i) = rra;
  }
}

}  // namespace bw
