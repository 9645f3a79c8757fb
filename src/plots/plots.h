#pragma once
// Diagnostic plots. Every plot routine draws through a PlotLayer, the one
// interface behind which the screen, file and recording implementations sit;
// callers (engine, driver) never see the plotting library. A routine never
// changes the caller's data.
//
// Arrays are 0-based spans: position k (1-based in the routine descriptions)
// is element k - 1. Matrices are column-major YearMatrixViews.
#include <cstddef>
#include <functional>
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

// The options menu shown after a plot: the standard one, the per-series one
// with "[n]o more plots", or none at all.
enum class PlotMenu { standard, series, none };

// One plot page: its save name in screen mode ("fig1", "fig11.ps",
// "<title without blanks>.ps"), its sub-page layout and its menu.
struct PlotPage {
  std::string name;
  int columns = 1;
  int rows = 1;
  PlotMenu menu = PlotMenu::standard;
};

// How the plot cycle ended: go on, or the user answered "n" (no more plots).
enum class PlotAnswer { go_on, no_more_plots };

class PlotLayer;
// Draws one pass of a plot through the drawing API of the layer. It is called
// once for every pass (screen, save, replot, file), so every pass draws the
// same thing.
using PlotDrawing = std::function<void(PlotLayer&)>;

// Largest number of polyline points of a page written in files mode; larger
// pages are skipped with one console line.
inline constexpr std::size_t file_page_point_cap = 2000000;

class PlotLayer {
 public:
  virtual ~PlotLayer() = default;
  // Starts the plots of a data set: base is the data set's base name (files
  // mode names its pages after it) and the page counter restarts.
  virtual void start_data_set(std::string_view base) = 0;
  // The mode of this layer.
  virtual PlotMode mode() const = 0;

  // ---- plot cycle ----
  // Screen: draws the page on the screen, shows the options menu and runs
  // the save / replot loop; the window stays up until the answer. Files: the
  // page goes to the next numbered file, no menu. Off: nothing. A page with
  // PlotMenu::none is drawn once and left on the screen until the next menu
  // is answered.
  PlotAnswer show(const PlotPage& page, const PlotDrawing& draw);

  // The console of the layer (nullptr for a layer without one).
  Console* console() const { return con_; }

  // ---- drawing API (one pass of a page) ----
  // Viewport, world coordinates and axes of the next (sub-)page.
  void env(double xmin, double xmax, double ymin, double ymax, int just, int axis);
  // x label, y label and top title.
  void lab(std::string_view x_label, std::string_view y_label, std::string_view top);
  // Text relative to the viewport: side ("b", "t", "l", "r", "rv", ...),
  // displacement in character heights, position along the side, justification.
  void mtex(std::string_view side, double disp, double pos, double just, std::string_view text);
  // A polyline through the points (x[i], y[i]); the shorter length counts.
  void line(std::span<const double> x, std::span<const double> y);
  void colour(int index);  // colour map 0 index
  void width(double w);    // pen width
  void style(int s);       // line style (1 solid, 3 dashed)
  void font(int f);        // font (1 = normal)

  // ---- file names ----
  // The device of saves and of files mode ("psc" unless set otherwise).
  const std::string& file_device() const { return file_device_; }
  // The file a save of the page writes: the save name itself with "psc";
  // with another device its ".ps" (if any) becomes the device's extension.
  std::string save_file_name(std::string_view name) const;
  // The file of the next page in files mode: "<base>_<NNN>_<name><ext>"
  // (counter per data set, three digits or more; every character of base
  // and name outside letters, digits, ".", "_", "-" becomes "_"). Advances
  // the counter.
  std::string next_page_file_name(std::string_view name);

 protected:
  // Where a pass draws: the screen, or a file through a file device.
  struct PassTarget {
    bool screen = true;
    std::string device;
    std::string file;
  };

  // ---- hooks of the implementations ----
  // Opens the page of one pass (sets colours, sub-pages, device, file).
  virtual void begin_pass(const PlotPage&, const PassTarget&) {}
  // Ends the pass: a screen page stays up; a file is closed. Returns false
  // when a file could not be written completely.
  virtual bool end_pass(const PassTarget&) { return true; }
  // Closes every screen window still up.
  virtual void close_windows() {}
  // Drawing primitives of one pass.
  virtual void do_env(double, double, double, double, int, int) {}
  virtual void do_lab(const std::string&, const std::string&, const std::string&) {}
  virtual void do_mtex(const std::string&, double, double, double, const std::string&) {}
  virtual void do_line(std::span<const double>, std::span<const double>) {}
  virtual void do_colour(int) {}
  virtual void do_width(double) {}
  virtual void do_style(int) {}
  virtual void do_font(int) {}

  // Restarts the page counter for a data set with the given base name.
  void restart_pages(std::string_view base);

  Console* con_ = nullptr;
  std::string file_device_ = "psc";
  // The current pen, as last set in the pass.
  int pen_colour_ = 15;
  double pen_width_ = 1;
  int pen_style_ = 1;

 private:
  PlotAnswer screen_cycle(const PlotPage& page, const PlotDrawing& draw);
  void file_page(const PlotPage& page, const PlotDrawing& draw);
  void pass(const PlotPage& page, const PassTarget& target, const PlotDrawing& draw);

  std::string base_;
  int page_counter_ = 0;
  bool counting_ = false;  // a counting pass: primitives only count points
  std::size_t counted_points_ = 0;
};

// The mode of the run: BRACKWELL_PLOTS (screen, files, off) when set;
// otherwise screen when a display can really be opened, else files.
PlotMode plot_mode_from_environment();

// The layer of a mode. The console carries the plot menus. The device of
// saves and files mode is BRACKWELL_PLOT_DEVICE when it names one of
// pdfcairo, svgcairo, pngcairo (else "psc"). Screen mode without a display
// that can be opened falls back to files mode with a console line.
std::unique_ptr<PlotLayer> make_plot_layer(Console& con, PlotMode mode);

// The layers themselves, for callers that choose everything explicitly.
// display: the X display of the screen windows ("" = the default display).
// file_device: psc, pdfcairo, svgcairo or pngcairo.
std::unique_ptr<PlotLayer> make_screen_layer(Console& con, const std::string& display,
                                             const std::string& file_device);
std::unique_ptr<PlotLayer> make_file_layer(Console& con, const std::string& file_device);
std::unique_ptr<PlotLayer> make_silent_layer();

// True when the X display (name "" = the default display) can be opened.
bool display_can_be_opened(const std::string& display);

// The file devices accepted for saves and files mode, and a file device's
// file name extension (".ps" for psc).
bool is_plot_file_device(std::string_view device);
std::string_view plot_file_extension(std::string_view device);

// Called when the plotting library ends the process on a fatal error (an
// unusable device or file, a lost display), after its message is printed on
// the console: the handler must flush and close the run's open files and
// print the abnormal-termination message; the process ends right after it
// returns. An empty function removes the handler.
void set_plot_abort_handler(std::function<void()> handler);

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
// values, regional the fitted regional curve by age (element a - 1 is age a,
// ages 1..age_offset + n), s the 1-based series number, pith the pith offsets
// of all series (empty: none). plot_flag is cleared when the user answers "n"
// (no more plots).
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
