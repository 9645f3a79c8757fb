// The PLplot layer of screen and files mode.
//
// Screen pages use the "xwin" device: it draws into an X window whose
// contents a thread of the device repaints while the program waits for the
// menu answer on the console, and with pausing off it needs no click or key
// in the window. Each page is its own PLplot stream, closed (window gone)
// once the answer is read; a save draws into a second stream while the
// window stays up. Files go through the chosen file device.
//
// Before every library start the device (and for a file its name) is set,
// since the library would otherwise ask for them on standard input.
#include <plplot/plplot.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "plots/plot_internal.h"
#include "plots/plots.h"

namespace bw {
namespace plot_detail {

namespace {

// Console of the newest PLplot layer, for the fatal-error report.
Console* fatal_console = nullptr;

// Called by PLplot before it ends the process on a fatal error.
int library_exit(PLCHAR_VECTOR text) {
  report_fatal_plot_error(std::string("plotting library: ") + (text != nullptr ? text : ""));
  return 1;
}

// Screen windows kept up at once at most (pages without a menu stay up until
// the next answer; beyond this the oldest is closed).
constexpr size_t max_windows = 8;

class PlplotLayer final : public PlotLayer {
 public:
  PlplotLayer(Console& con, PlotMode mode, std::string display, std::string file_device)
      : mode_(mode), display_(std::move(display)) {
    con_ = &con;
    file_device_ = std::move(file_device);
    fatal_console = &con;
    plsexit(library_exit);
    if (mode_ == PlotMode::screen) install_display_loss_handler();
  }
  ~PlplotLayer() override {
    close_windows();
    if (fatal_console == con_) fatal_console = nullptr;
  }

  void start_data_set(std::string_view base) override {
    close_windows();
    restart_pages(base);
  }
  PlotMode mode() const override { return mode_; }

 protected:
  void begin_pass(const PlotPage& page, const PassTarget& target) override {
    if (target.screen && windows_.size() >= max_windows) {
      plsstrm(windows_.front());
      plend1();
      windows_.erase(windows_.begin());
    }
    PLINT stream = 0;
    plmkstrm(&stream);
    current_ = stream;
    if (target.screen) {
      plsdev("xwin");
      if (!display_.empty()) plsfnam(display_.c_str());
      plspause(0);
      const std::string title = "Brackwell " + page.name;
      plsetopt("plwindow", title.c_str());
    } else {
      plsdev(target.device.c_str());
      plsfnam(target.file.c_str());
    }
    plscol0(0, 255, 255, 255);
    plscol0(15, 0, 0, 0);
    plscolbg(255, 255, 255);
    plssub(page.columns, page.rows);
    plinit();
  }

  bool end_pass(const PassTarget& target) override {
    plsstrm(current_);
    if (target.screen) {
      plflush();
      windows_.push_back(current_);
      return true;
    }
    plend1();
    std::error_code ec;
    const auto size = std::filesystem::file_size(target.file, ec);
    return !ec && size > 0;
  }

  void close_windows() override {
    for (PLINT s : windows_) {
      plsstrm(s);
      plend1();
    }
    windows_.clear();
  }

  void do_env(double xmin, double xmax, double ymin, double ymax, int just, int axis) override {
    plenv(xmin, xmax, ymin, ymax, just, axis);
  }
  void do_lab(const std::string& x, const std::string& y, const std::string& top) override {
    pllab(x.c_str(), y.c_str(), top.c_str());
  }
  void do_mtex(const std::string& side, double disp, double pos, double just,
               const std::string& text) override {
    plmtex(side.c_str(), disp, pos, just, text.c_str());
  }
  void do_line(std::span<const double> x, std::span<const double> y) override {
    plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  }
  void do_colour(int index) override { plcol0(index); }
  void do_width(double w) override { plwidth(w); }
  void do_style(int s) override { pllsty(s); }
  void do_font(int f) override { plfont(f); }

 private:
  PlotMode mode_;
  std::string display_;
  PLINT current_ = 0;
  std::vector<PLINT> windows_;
};

}  // namespace

void report_fatal_plot_error(const std::string& text) {
  if (fatal_console != nullptr) {
    fatal_console->blank();
    fatal_console->line("ERROR: " + text);
    fatal_console->flush();
  } else {
    std::fprintf(stderr, "\n ERROR: %s\n", text.c_str());
  }
  if (const auto& handler = plot_abort_handler()) {
    handler();
  } else if (fatal_console != nullptr) {
    fatal_console->blank();
    fatal_console->line(std::string("Abnormal termination of program Brackwell_Version ") +
                        program_version);
  }
  if (fatal_console != nullptr) fatal_console->flush();
  std::fflush(stdout);
}

bool library_has_device(const std::string& device) {
  static std::vector<std::string> names = [] {
    constexpr int capacity = 256;
    std::vector<PLCHAR_VECTOR> menu(capacity), devs(capacity);
    PLCHAR_VECTOR* menu_p = menu.data();
    PLCHAR_VECTOR* devs_p = devs.data();
    int n = capacity;
    plgDevs(&menu_p, &devs_p, &n);
    std::vector<std::string> out;
    for (int i = 0; i < n && i < capacity; ++i)
      if (devs[static_cast<size_t>(i)] != nullptr) out.emplace_back(devs[static_cast<size_t>(i)]);
    return out;
  }();
  for (const auto& n : names)
    if (n == device) return true;
  return false;
}

std::unique_ptr<PlotLayer> make_plplot_layer(Console& con, PlotMode mode, const std::string& display,
                                             const std::string& file_device) {
  return std::make_unique<PlplotLayer>(con, mode, display, file_device);
}

}  // namespace plot_detail
}  // namespace bw
