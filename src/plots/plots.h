#pragma once
// Diagnostic plots. Every plot routine draws through a PlotLayer, the one
// interface behind which the screen, file and recording implementations sit;
// callers (engine, driver) never see the plotting library. A routine never
// changes the caller's data.
//
// Arrays are 0-based spans: position k (1-based in the routine descriptions)
// is element k - 1. Matrices are column-major YearMatrixViews.
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/chronology.h"
#include "core/console.h"

namespace bw {

enum class PlotMode { screen, files, off };

// First element of a reference series that means "no reference series".
inline constexpr float no_reference = -999.9f;

class PlotLayer {
 public:
  virtual ~PlotLayer() = default;
  // Starts the plots of a data set: base is the data set's base name (files
  // mode names its pages after it) and the page counter restarts.
  virtual void start_data_set(std::string_view base) = 0;
  // The mode of this layer.
  virtual PlotMode mode() const = 0;
};

// The mode of the run: BRACKWELL_PLOTS (screen, files, off) when set;
// otherwise screen when a display can really be opened, else files.
PlotMode plot_mode_from_environment();

// The layer of a mode. The console carries the plot menus.
std::unique_ptr<PlotLayer> make_plot_layer(Console& con, PlotMode mode);

// General line plot: series a and b over n positions (x = first_year + i),
// optional reference c (empty, or c[0] == no_reference: none; c[0] == 0.85:
// the EPS threshold line), pen widths; width_c 0 also starts the y axis at 0.
void plot1(PlotLayer& pl, std::span<const float> a, std::span<const float> b, int n, int first_year,
           std::string_view x_label, std::string_view y_label, std::string_view title,
           std::span<const float> c, std::string_view legend_a, std::string_view legend_b,
           int width_a, int width_b, int width_c);

// Columns 0..curves-1 of a year-aligned matrix over rows 0..years-1 (row 0
// is first_year), with an optional black reference curve.
void spaghetti(PlotLayer& pl, YearMatrixView matrix, std::span<const float> reference, int years,
               int curves, int first_year, std::string_view x_label, std::string_view y_label,
               std::string_view title, std::string_view legend_a, std::string_view legend_b);

// Every series of two position-aligned matrices (row 0 = the series' first
// year) against the calendar years of the year table; no menu.
void linguine2(PlotLayer& pl, YearMatrixView initial, YearMatrixView final_values,
               std::span<const float> reference, int series_count, const YearTable& years,
               std::string_view x_label, std::string_view y_label, std::string_view title,
               std::string_view legend_a, std::string_view legend_b);

// Regional curve a and its fit b at age positions first..last (1-based),
// read at element age_offset + k - 1 and drawn at x = age_offset + k.
void plt1(PlotLayer& pl, std::span<const float> curve_a, std::span<const float> curve_b, int first,
          int last, float missing, std::string_view title, int age_offset);

// All first-pass indices (position-aligned, one column per series) against
// their calendar years, and their average by year.
void plt2(PlotLayer& pl, YearMatrixView values, int series_count, const YearTable& years,
          float missing);

// One series of a regional-curve iteration: by_age/by_calendar hold its m
// values, regional the fitted regional curve by age (n ages), s the 1-based
// series number, pith the pith offsets of all series. plot_flag is cleared
// when the user answers "n" (no more plots).
void plt3(PlotLayer& pl, std::span<const float> by_calendar, std::span<const float> by_age,
          std::span<const float> regional, float missing, int n, int s, int m,
          std::span<const std::string> series_ids, int first_year, std::string_view title,
          int& plot_flag, std::span<const int> pith, int age_offset);

// Regional-curve history: column 2c is the regional curve and column 2c + 1
// its fit of pass c (c = 0..count-1), rows by age (row G + k - 1 is age
// position k). plt4: one sub-page per pass; plt5: all passes on one page.
void plt4(PlotLayer& pl, YearMatrixView curves, int n, int count, int age_offset, float missing);
void plt5(PlotLayer& pl, YearMatrixView curves, int n, int count, int age_offset, float missing);

// Two power spectra against frequency (f rows), power drawn as log10.
void plt6(PlotLayer& pl, std::span<const float> frequency, std::span<const float> power_a,
          std::span<const float> power_b, int f, std::string_view legend_a,
          std::string_view legend_b);

}  // namespace bw
