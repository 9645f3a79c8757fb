#pragma once
// A plot layer that records every page and drawing call instead of drawing,
// for tests. It runs the same plot cycle as the screen or files mode it
// stands in for (menu, save names, numbered page names), so a test sees what
// a real layer would draw and ask.
#include <string>
#include <string_view>
#include <vector>

#include "plots/plots.h"

namespace bw {

// One recorded call. op is "page" (text: "screen" or "file", device, file,
// the page's save name; num: columns, rows), "end" (text: "screen" or "file"), "close" (num: the
// number of windows closed), "env" (num: xmin, xmax, ymin, ymax, just,
// axis), "lab" (text: x, y, top), "mtex" (text: side, text; num: disp, pos,
// just), "line" (x, y: the points; num: colour, width, style of the pen),
// "colour", "width", "style" or "font" (num: the value).
struct PlotRecord {
  std::string op;
  std::vector<double> num;
  std::vector<std::string> text;
  std::vector<double> x;
  std::vector<double> y;
};

class RecordingLayer final : public PlotLayer {
 public:
  // mode: the mode whose cycle is run (screen: menu; files: numbered pages
  // without menu; off: nothing).
  explicit RecordingLayer(Console& con, PlotMode mode = PlotMode::screen,
                          std::string file_device = "psc");

  void start_data_set(std::string_view base) override;
  PlotMode mode() const override { return mode_; }

  std::vector<PlotRecord> records;
  // Makes every file pass report a failed write.
  bool fail_file_writes = false;

  // The records of one kind, in order.
  std::vector<PlotRecord> of(std::string_view op) const;
  // Windows open now.
  int windows_open() const { return windows_; }

 protected:
  void begin_pass(const PlotPage& page, const PassTarget& target) override;
  bool end_pass(const PassTarget& target) override;
  void close_windows() override;
  void do_env(double xmin, double xmax, double ymin, double ymax, int just, int axis) override;
  void do_lab(const std::string& x, const std::string& y, const std::string& top) override;
  void do_mtex(const std::string& side, double disp, double pos, double just,
               const std::string& text) override;
  void do_line(std::span<const double> x, std::span<const double> y) override;
  void do_colour(int index) override;
  void do_width(double w) override;
  void do_style(int s) override;
  void do_font(int f) override;

 private:
  PlotMode mode_;
  int windows_ = 0;
};

}  // namespace bw
