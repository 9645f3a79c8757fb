#pragma once
// Spline variance stabilization of a chronology. The absolute deviations of
// the chronology from its mean are smoothed with a spline; every deviation
// is divided by the smoothed value, so that periods of large spread (few or
// disagreeing series) are brought to the spread of the rest, and the result
// is rescaled to the mean and standard deviation of the chronology.
//
// Arrays are 0-based spans over the n years of the data set; depth is the
// sample depth N(y) of each year.
#include <span>
#include <string>

#include "core/console.h"

namespace bw {

// How a stabilization ended. When the spline could not be fitted, or its
// curve is nowhere above 0, the chronology is handed back unchanged.
enum class StabitStatus {
  stabilized,          // stabilized holds the stabilized chronology
  spline_failed,       // the spline failed (e.g. fewer than 4 years): z kept
  curve_not_positive,  // the spline of the absolute deviations is nowhere above 0: z kept
};

// Mean and sample standard deviation (divisor count - 1) of x over the
// positions 0..n-1 whose depth is above 0, in single precision. With no
// such position both are 0; with one the standard deviation is 0.
void moment1(std::span<const float> x, std::span<const int> depth, int n, float& mean, float& sd);

// Years of a cutoff given as a percentage of n years: the integer part of
// |v| / 100 x n (single precision), held below 2 x 10^9.
int percent_cutoff(int v, int n);

// Legend of the fitted spline in the stabilization plots: "Spline in Yrs:"
// with the cutoff in 5 columns for the smoothing splines (|v| > 9), else
// "Age-Dependent Spline".
std::string spline_legend(int v, int cutoff);

// Age-dependent spline stabilization. z (n values) is replaced by its
// absolute deviations from the mean; spline receives their fitted curve
// (super smoother, then the age-dependent spline with periods 20, 21, ...,
// its rising end held flat); stabilized receives the stabilized chronology,
// rescaled to the mean and spread of z (over the years with N > 4 when they
// are more than a third of the years) with negative values set to 0.
// Where the curve is not above 0 the smallest positive value of the curve
// is the divisor. When the status is not stabilized, stabilized holds the
// original z and a console line says why.
StabitStatus stabit(std::span<float> z, std::span<float> spline, std::span<float> stabilized,
                    std::span<const int> depth, int n, Console& con);

// Smoothing-spline stabilization with a fixed cutoff: stiffness >= 10 is the
// cutoff in years; stiffness <= -10 is a percentage of n and is replaced by
// the cutoff in years. Only years with N > 0 are stabilized (z is replaced
// by its absolute deviations there; other years keep their value in
// stabilized). Otherwise as stabit.
StabitStatus stabit1(std::span<float> z, std::span<float> spline, std::span<float> stabilized,
                     std::span<const int> depth, int n, int& stiffness, Console& con);

// The stabilization menu, asked until an accepted value is given: 0, 1, at
// least 10 or at most -10. default_value (0 or 1) is taken for a blank
// answer and marked in angle brackets; "/" ends the program.
int stabilization_menu(Console& con, int default_value);

}  // namespace bw
