// The plot cycle shared by every layer: the screen pass with its options
// menu and save / replot loop, the numbered pages of files mode, the file
// names, and the choice of the layer from the environment.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/endings.h"
#include "core/format.h"
#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {

namespace plot_detail {

namespace {
// A function-local static, created on first use and shared by set_plot_abort_handler and
// plot_abort_handler.
std::function<void()>& abort_handler_slot() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

const std::function<void()>& plot_abort_handler() { return abort_handler_slot(); }

bool file_can_be_written(const std::string& file, std::string& reason) {
  // errno is cleared so a stale value is never reported; when opening fails without setting errno,
  // a fixed text is used instead.
  errno = 0;
  // Append mode keeps an existing file's content. A missing file is created here and stays, empty,
  // even if no pass writes it.
  std::ofstream probe(file, std::ios::out | std::ios::app);
  if (!probe.is_open()) {
    reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  probe.close();
  return true;
}

// Only the space character is removed; tabs and other whitespace stay.
std::string without_blanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

void AxisRange::add(float v) {
  // Non-finite values are ignored. The first finite value sets both ends.
  if (!std::isfinite(v)) return;
  if (!any) {
    lo = hi = v;
    any = true;
    return;
  }
  lo = std::min(lo, v);
  hi = std::max(hi, v);
}

void finish_limits(float& lo, float& hi) {
  // Either end non-finite makes the limits 0..0, which becomes -1..1. Other examples: 5..5 becomes
  // 4..6, and 3..1 becomes 1..3.
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0.0f;
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) {
    lo -= 1.0f;
    hi += 1.0f;
  }
}

void AxisRange::finish() {
  if (!any) lo = hi = 0.0f;
  finish_limits(lo, hi);
}

double gap() { return std::nan(""); }

// For y = {1, NaN, 2, 3}, one call draws point 0 alone and a second draws points 2..3. i only
// moves forward, so the loop ends once i reaches n.
void broken_line(PlotLayer& pl, const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = std::min(x.size(), y.size());
  size_t i = 0;
  while (i < n) {
    while (i < n && !(std::isfinite(x[i]) && std::isfinite(y[i]))) ++i;
    size_t j = i;
    while (j < n && std::isfinite(x[j]) && std::isfinite(y[j])) ++j;
    if (j > i)
      pl.line(std::span<const double>(x).subspan(i, j - i),
              std::span<const double>(y).subspan(i, j - i));
    i = j;
  }
}

}  // namespace plot_detail

using namespace plot_detail;

namespace {

// Keeps letters, digits, ".", "_" and "-"; every other character becomes "_".
std::string file_safe(std::string_view text) {
  // Works byte by byte, so bytes of non-ASCII characters each become "_".
  std::string out(text);
  for (char& c : out) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    if (!keep) c = '_';
  }
  return out;
}

std::string_view without_ps(std::string_view name) {
  // Only a lowercase ".ps" suffix is removed.
  if (name.size() >= 3 && name.substr(name.size() - 3) == ".ps") name.remove_suffix(3);
  return name;
}

void show_menu(Console& con, PlotMenu menu) {
  con.blank();
  con.line("|************* plot options menu ***************|");
  con.line("|-----------------------------------------------|");
  if (menu == PlotMenu::series)
    con.line("| [s]ave  [c]ontinue  [r]eplot  [n]o more plots |");
  else
    con.line("|       [s]ave   <[c]ontinue>   [r]eplot        |");
  con.line("|_______________________________________________|");
  con.blank();
  con.raw(" enter option number > ");
  con.flush();
}

// The layer of "off": no plot, no menu, no message.
class SilentLayer final : public PlotLayer {
 public:
  // The silent layer still restarts the page counter. Every drawing hook is the base class's empty
  // one.
  void start_data_set(std::string_view base) override { restart_pages(base); }
  PlotMode mode() const override { return PlotMode::off; }
};

}  // namespace

// ---- drawing API: the public calls keep the pen state and count points in
// a counting pass, the implementation draws ----

void PlotLayer::env(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  if (!counting_) do_env(xmin, xmax, ymin, ymax, just, axis);
}

void PlotLayer::lab(std::string_view x_label, std::string_view y_label, std::string_view top) {
  if (!counting_) do_lab(std::string(x_label), std::string(y_label), std::string(top));
}

void PlotLayer::mtex(std::string_view side, double disp, double pos, double just,
                     std::string_view text) {
  if (!counting_) do_mtex(std::string(side), disp, pos, just, std::string(text));
}

void PlotLayer::line(std::span<const double> x, std::span<const double> y) {
  const size_t n = std::min(x.size(), y.size());
  if (counting_) {
    // A counting pass adds the usable points, the shorter length, and draws nothing. A drawing
    // pass skips lines with no points.
    counted_points_ += n;
    return;
  }
  if (n > 0) do_line(x.first(n), y.first(n));
}

void PlotLayer::colour(int index) {
  // The pen fields are updated even in a counting pass, so they always hold the last setting.
  pen_colour_ = index;
  if (!counting_) do_colour(index);
}

void PlotLayer::width(double w) {
  pen_width_ = w;
  if (!counting_) do_width(w);
}

void PlotLayer::style(int s) {
  pen_style_ = s;
  if (!counting_) do_style(s);
}

void PlotLayer::font(int f) {
  if (!counting_) do_font(f);
}

// ---- file names ----

std::string PlotLayer::save_file_name(std::string_view name) const {
  // With psc the save name is used exactly as given, with or without ".ps".
  if (file_device_ == "psc") return std::string(name);
  // For example, "fig1.ps" saved with pdfcairo becomes "fig1.pdf".
  return std::string(without_ps(name)) + std::string(plot_file_extension(file_device_));
}

std::string PlotLayer::next_page_file_name(std::string_view name) {
  // The counter advances before naming, so a data set's first page is 001. Numbers of four digits
  // are not padded.
  ++page_counter_;
  std::string number = std::to_string(page_counter_);
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  // For example, base "oak 2", page 1, name "fig11.ps" and psc give "oak_2_001_fig11.ps". An empty
  // base uses "plot".
  const std::string base = base_.empty() ? std::string("plot") : file_safe(base_);
  return base + "_" + number + "_" + file_safe(without_ps(name)) +
         std::string(plot_file_extension(file_device_));
}

void PlotLayer::restart_pages(std::string_view base) {
  base_ = std::string(base);
  page_counter_ = 0;
}

// ---- the cycle ----

PlotAnswer PlotLayer::show(const PlotPage& page, const PlotDrawing& draw) {
  // A layer without a console does nothing and lets the caller go on.
  if (con_ == nullptr) return PlotAnswer::go_on;
  switch (mode()) {
    case PlotMode::off: return PlotAnswer::go_on;
    case PlotMode::files: file_page(page, draw); return PlotAnswer::go_on;
    case PlotMode::screen: return screen_cycle(page, draw);
  }
  return PlotAnswer::go_on;
}

void PlotLayer::pass(const PlotPage& page, const PassTarget& target, const PlotDrawing& draw) {
  // begin_pass runs first, then the pen is reset through the public calls. The implementation and
  // the pen fields thus start each pass in the same state.
  begin_pass(page, target);
  // Page set-up: pen colour 15 (black), width 1, solid line.
  colour(15);
  width(1);
  style(1);
  draw(*this);
}

PlotAnswer PlotLayer::screen_cycle(const PlotPage& page, const PlotDrawing& draw) {
  Console& con = *con_;
  const PassTarget screen{true, "", ""};
  pass(page, screen, draw);
  end_pass(screen);
  // A page without a menu stays on the screen until the next answer.
  if (page.menu == PlotMenu::none) return PlotAnswer::go_on;
  try {
    for (;;) {
      show_menu(con, page.menu);
      const char answer = con.read_char();
      if (answer == 's' || answer == 'S') {
        const PassTarget file{false, file_device_, save_file_name(page.name)};
        std::string reason;
        // A save that cannot be opened prints the reason and shows the menu again; nothing is
        // drawn.
        if (!file_can_be_written(file.file, reason)) {
          con.line("ERROR: cannot create plot file " + file.file + ": " + reason);
          continue;
        }
        pass(page, file, draw);
        // After a save, successful or not, the loop shows the menu again.
        if (!end_pass(file)) con.line("ERROR: cannot write plot file " + file.file + ": write error");
        continue;
      }
      if (answer == 'r' || answer == 'R') {
        // A replot closes the old windows before drawing the page anew.
        close_windows();
        pass(page, screen, draw);
        end_pass(screen);
        continue;
      }
      // Every other answer, including "c" and an "n" on the standard menu, closes the windows and
      // goes on.
      close_windows();
      if ((answer == 'n' || answer == 'N') && page.menu == PlotMenu::series)
        return PlotAnswer::no_more_plots;
      return PlotAnswer::go_on;
    }
  } catch (...) {
    // An exception from drawing or reading closes the windows before it is passed on.
    close_windows();
    throw;
  }
}

void PlotLayer::file_page(const PlotPage& page, const PlotDrawing& draw) {
  // A counting pass first: a page with too many points is not written.
  counting_ = true;
  counted_points_ = 0;
  try {
    draw(*this);
  } catch (...) {
    counting_ = false;
    throw;
  }
  counting_ = false;
  // The point cap is checked before next_page_file_name, so a skipped page does not use up a page
  // number.
  if (counted_points_ > file_page_point_cap) {
    con_->line("Plot " + std::string(without_ps(page.name)) + " not written: " +
               std::to_string(counted_points_) + " points, more than " +
               std::to_string(file_page_point_cap) + " per plot file");
    return;
  }
  const PassTarget file{false, file_device_, next_page_file_name(page.name)};
  std::string reason;
  if (!file_can_be_written(file.file, reason)) {
    con_->blank();
    con_->line("ERROR: cannot create plot file " + file.file + ": " + reason);
    // A file that cannot be created ends the run abnormally.
    end_program(EndKind::abnormal, "plot file failed: " + file.file);
  }
  pass(page, file, draw);
  if (!end_pass(file)) {
    con_->blank();
    con_->line("ERROR: cannot write plot file " + file.file + ": write error");
    end_program(EndKind::abnormal, "plot file failed: " + file.file);
  }
}

// ---- devices, modes and factories ----

bool is_plot_file_device(std::string_view device) {
  return device == "psc" || device == "pdfcairo" || device == "svgcairo" || device == "pngcairo";
}

std::string_view plot_file_extension(std::string_view device) {
  if (device == "pdfcairo") return ".pdf";
  if (device == "svgcairo") return ".svg";
  if (device == "pngcairo") return ".png";
  // psc, and any device not listed, get ".ps".
  return ".ps";
}

void set_plot_abort_handler(std::function<void()> handler) {
  plot_detail::abort_handler_slot() = std::move(handler);
}

PlotMode plot_mode_from_environment() {
  if (const char* v = std::getenv("BRACKWELL_PLOTS")) {
    const std::string_view s(v);
    if (s == "screen") return PlotMode::screen;
    if (s == "files") return PlotMode::files;
    if (s == "off") return PlotMode::off;
  }
  // A missing or unrecognised value falls back to probing the default display.
  return display_can_be_opened("") ? PlotMode::screen : PlotMode::files;
}

std::unique_ptr<PlotLayer> make_silent_layer() { return std::make_unique<SilentLayer>(); }

std::unique_ptr<PlotLayer> make_screen_layer(Console& con, const std::string& display,
                                             const std::string& file_device) {
  return make_plplot_layer(con, PlotMode::screen, display, file_device);
}

std::unique_ptr<PlotLayer> make_file_layer(Console& con, const std::string& file_device) {
  return make_plplot_layer(con, PlotMode::files, "", file_device);
}

std::unique_ptr<PlotLayer> make_plot_layer(Console& con, PlotMode mode) {
  // An unrecognised BRACKWELL_PLOTS value is only reported here; the mode passed in is kept.
  if (const char* v = std::getenv("BRACKWELL_PLOTS")) {
    const std::string_view s(v);
    if (s != "screen" && s != "files" && s != "off")
      con.line("BRACKWELL_PLOTS=" + std::string(s) +
               " is not screen, files or off: the plot mode is chosen by the display.");
  }
  if (mode == PlotMode::off) return make_silent_layer();
  std::string device = "psc";
  if (const char* v = std::getenv("BRACKWELL_PLOT_DEVICE"); v != nullptr && *v != '\0') {
    // A requested device is used only when it is both accepted and installed; otherwise psc stays.
    if (is_plot_file_device(v) && library_has_device(v)) {
      device = v;
    } else {
      con.line("BRACKWELL_PLOT_DEVICE=" + std::string(v) +
               " is not one of pdfcairo, svgcairo, pngcairo (or is not installed): psc is used.");
    }
  }
  // If even the chosen device is not installed, the layer is silent and draws nothing.
  if (!library_has_device(device)) {
    con.line("The plot file device " + device + " is not installed: no plots are drawn.");
    return make_silent_layer();
  }
  if (mode == PlotMode::screen) {
    // Screen mode needs both an openable default display and the xwin device; otherwise it falls
    // through to files mode.
    if (display_can_be_opened("") && library_has_device("xwin"))
      return make_screen_layer(con, "", device);
    con.line("No X display can be opened: the plots are written as files.");
  }
  return make_file_layer(con, device);
}

}  // namespace bw
