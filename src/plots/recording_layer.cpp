/*
 * Runs the plot cycle but appends a PlotRecord to the public records vector for each page pass and
 * drawing call instead of drawing. begin_pass and end_pass bracket each page, and each do_
 * override adds one record per call. windows_ counts the screen passes ended since the last
 * close_windows, which then emits a single "close" record carrying that count. File passes succeed
 * unless fail_file_writes is set, which lets tests drive the failed-save path.
 */
#include "plots/recording_layer.h"

namespace bw {

// con_ and file_device_ belong to the base class, so they are assigned in the body rather than the
// initialiser list.
RecordingLayer::RecordingLayer(Console& con, PlotMode mode, std::string file_device) : mode_(mode) {
  con_ = &con;
  file_device_ = std::move(file_device);
}

// The "close" record for the previous data set's windows is written before restart_pages starts
// the new set's page naming.
void RecordingLayer::start_data_set(std::string_view base) {
  close_windows();
  restart_pages(base);
}

// Copies the matching records in their recorded order. An op that matches none gives an empty
// vector.
std::vector<PlotRecord> RecordingLayer::of(std::string_view op) const {
  std::vector<PlotRecord> out;
  for (const auto& r : records)
    if (r.op == op) out.push_back(r);
  return out;
}

void RecordingLayer::begin_pass(const PlotPage& page, const PassTarget& target) {
  records.push_back({"page",
                     {static_cast<double>(page.columns), static_cast<double>(page.rows)},
                     {target.screen ? "screen" : "file", target.device, target.file, page.name},
                     {},
                     {}});
}

// A screen pass counts as one more open window and always succeeds. A file pass returns the
// inverse of fail_file_writes.
bool RecordingLayer::end_pass(const PassTarget& target) {
  records.push_back({"end", {}, {target.screen ? "screen" : "file"}, {}, {}});
  if (target.screen) {
    ++windows_;
    return true;
  }
  return !fail_file_writes;
}

void RecordingLayer::close_windows() {
  // With nothing open, no record is added, so repeated closes or data sets with file pages only
  // leave no "close" entries.
  if (windows_ == 0) return;
  records.push_back({"close", {static_cast<double>(windows_)}, {}, {}, {}});
  windows_ = 0;
}

void RecordingLayer::do_env(double xmin, double xmax, double ymin, double ymax, int just, int axis) {
  records.push_back(
      {"env", {xmin, xmax, ymin, ymax, static_cast<double>(just), static_cast<double>(axis)}, {}, {}, {}});
}

void RecordingLayer::do_lab(const std::string& x, const std::string& y, const std::string& top) {
  records.push_back({"lab", {}, {x, y, top}, {}, {}});
}

void RecordingLayer::do_mtex(const std::string& side, double disp, double pos, double just,
                             const std::string& text) {
  records.push_back({"mtex", {disp, pos, just}, {side, text}, {}, {}});
}

// The record carries pen_colour_, pen_width_ and pen_style_ as they stand at this call, so a test
// can check the pen of each line without replaying the "colour", "width" and "style" records.
void RecordingLayer::do_line(std::span<const double> x, std::span<const double> y) {
  records.push_back({"line",
                     {static_cast<double>(pen_colour_), pen_width_, static_cast<double>(pen_style_)},
                     {},
                     std::vector<double>(x.begin(), x.end()),
                     std::vector<double>(y.begin(), y.end())});
}

void RecordingLayer::do_colour(int index) { records.push_back({"colour", {static_cast<double>(index)}, {}, {}, {}}); }
void RecordingLayer::do_width(double w) { records.push_back({"width", {w}, {}, {}, {}}); }
void RecordingLayer::do_style(int s) { records.push_back({"style", {static_cast<double>(s)}, {}, {}, {}}); }
void RecordingLayer::do_font(int f) { records.push_back({"font", {static_cast<double>(f)}, {}, {}, {}}); }

}  // namespace bw
