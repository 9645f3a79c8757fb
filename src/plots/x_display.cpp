// The X display: whether one can be opened, and the report of a lost
// connection. Xlib is kept in this file (its macros clash with C++ names).
#include <X11/Xlib.h>

#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

bool display_can_be_opened(const std::string& display) {
  // The screen device draws from a second thread: Xlib must know before
  // any display is opened.
  XInitThreads();
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (d == nullptr) return false;
  XCloseDisplay(d);
  return true;
}

namespace plot_detail {

namespace {
// Xlib ends the process when this returns: the run's files are closed first.
int display_lost(Display*) {
  report_fatal_plot_error("the connection to the X display was lost");
  return 1;
}
}  // namespace

void install_display_loss_handler() { XSetIOErrorHandler(display_lost); }

}  // namespace plot_detail
}  // namespace bw
