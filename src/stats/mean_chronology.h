#pragma once
// The mean chronology of a set of index series: the arithmetic mean or the
// Tukey biweight robust mean of every year.
#include <span>

#include "core/chronology.h"
#include "core/console.h"

namespace bw {

// Mean option of robsum and biwgt.
inline constexpr int mean_arithmetic = 1;
inline constexpr int mean_biweight = 2;

// Builds the chronology of year positions 0 .. year_count-1 from columns
// 0 .. series_count-1 of the index matrix: for each year the values that are
// not -999.0 (in series order) go through biwgt; mean = location, spread =
// scale, sample depth = their count. The chronology is sized to year_count.
// More than 6000 series, or a year without any value, is a fatal stop.
void robsum(Console& con, YearMatrixView index_matrix, int year_count, int series_count,
            Chronology& chron, int mean_option);

// Location and scale of x[0..n-1] (x is reordered). Option 1: mean and sample
// standard deviation; option 2: median and 1.5 MAD for n <= 5, median and MAD
// when MAD < 1e-4, else the four-pass Tukey biweight (c = 7.5). n = 1 gives
// (x[0], 0); n < 1 is a fatal stop.
void biwgt(Console& con, std::span<float> x, int n, int option, float& location, float& scale);

}  // namespace bw
