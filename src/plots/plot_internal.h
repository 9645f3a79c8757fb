#pragma once
// Pieces shared by the files of the plot layer; not used outside src/plots.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plots/plots.h"

namespace bw::plot_detail {

// The PLplot implementation of the screen and files modes.
std::unique_ptr<PlotLayer> make_plplot_layer(Console& con, PlotMode mode, const std::string& display,
                                             const std::string& file_device);
// True when the installed plotting library has the named device.
bool library_has_device(const std::string& device);

// The registered abort handler (empty when none).
const std::function<void()>& plot_abort_handler();

// Reports a fatal error of the plotting library or the display on the
// console of the newest PLplot layer (standard error without one) and runs
// the abort handler; the process ends right after.
void report_fatal_plot_error(const std::string& text);

// Makes Xlib report a lost display connection through the abort handler
// before the process ends.
void install_display_loss_handler();

// True when the file can be created or appended to; otherwise reason holds
// the system's reason. The file is created when it did not exist.
bool file_can_be_written(const std::string& file, std::string& reason);

// Text with every blank removed.
std::string without_blanks(std::string_view text);

// Range of one axis: collects finite values and finishes as an ordered range
// that is never empty (a degenerate range is widened by 1 each way).
struct AxisRange {
  float lo = 0.0f;
  float hi = 0.0f;
  bool any = false;

  void add(float v);
  // Orders lo and hi and widens a range of zero width by 1 each way; a
  // range without values becomes -1..1.
  void finish();
};

// Orders and widens explicit limits as AxisRange::finish does.
void finish_limits(float& lo, float& hi);

// A polyline with breaks: points whose x or y is not finite are left out and
// split the line into pieces, each drawn with one line call.
void broken_line(PlotLayer& pl, const std::vector<double>& x, const std::vector<double>& y);

// Not a number: marks a point left out of a broken line.
double gap();

}  // namespace bw::plot_detail
