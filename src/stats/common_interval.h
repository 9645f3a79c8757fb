#pragma once
// Time coverage of a data set and its optimum common interval: the block of
// consecutive years and series that holds the most rings.
#include <span>
#include <string>

#include "core/console.h"

namespace bw {

// The optimum found by the search of comint.
struct CommonInterval {
  int start = 0, end = 0;  // first and last year
  int years = 0;           // end - start + 1
  int series = 0;          // series covering start..end
  long long rings = 0;     // years x series
};

// Finds the optimum common interval of S series with first years first[i] and
// lengths len[i]. Candidates: every distinct last year L (descending) paired
// with every series' first year F (series ordered by last year descending,
// then first year ascending, then record text descending); the first
// candidate whose product (series with first <= F and last >= L) x (L - F + 1)
// exceeds every earlier product wins.
CommonInterval optimum_common_interval(std::span<const int> first, std::span<const std::string> ids,
                                       std::span<const int> len, int S);

// Prints the time span and the optimum common interval of the data set on
// the console. More than 6000 series is a fatal stop.
void comint(Console& con, int series_capacity, std::span<const int> first,
            std::span<const std::string> ids, std::span<const int> len, int S);

// Smallest and largest of a[0..n-1]; the first element when n < 2 (0 for an
// empty array).
int minimum(std::span<const int> a, int n);
int maximum(std::span<const int> a, int n);

}  // namespace bw
