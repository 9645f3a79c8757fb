#include "input/tucson.h"

#include <cmath>

#include "core/edit_layout.h"
#include "core/format.h"
#include "core/file_lines.h"
#include "input/series_store.h"

namespace bw {

namespace {

constexpr int line_width = 100;

bool all_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A line seen as fixed columns. Tabs read as blanks (a tab stands where a
// blank belongs: before a value, or after the end marker). A character of
// several UTF-8 bytes fills one column, as it did in the single-byte file the
// line was converted from (identifiers written in another alphabet), and
// stands in the image as '?'.
struct ColumnLine {
  std::string image;          // one byte per column, blank-padded to line_width
  std::vector<size_t> start;  // byte offset of each column in the raw line; empty: column k is byte k
  std::vector<int> tabs;      // 0-based columns that held a tab
};

void make_columns(const std::string& raw, ColumnLine& cl) {
  cl.image.clear();
  cl.start.clear();
  cl.tabs.clear();
  bool wide = false;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80) wide = true;
  if (!wide) {
    cl.image = raw;
  } else {
    for (size_t i = 0; i < raw.size();) {
      const size_t n = fit_columns(std::string_view(raw).substr(i), 1).size();  // bytes of one column
      cl.start.push_back(i);
      cl.image.push_back(n == 1 ? raw[i] : '?');
      i += n;
    }
    cl.start.push_back(raw.size());
  }
  for (size_t k = 0; k < cl.image.size(); ++k)
    if (cl.image[k] == '\t') {
      cl.image[k] = ' ';
      cl.tabs.push_back(static_cast<int>(k));
    }
  if (cl.image.size() < static_cast<size_t>(line_width)) cl.image.resize(line_width, ' ');
}

// The raw text of the first n columns, tabs as blanks, padded to 8 columns.
std::string identifier_text(const std::string& raw, const ColumnLine& cl, int n) {
  size_t bytes = static_cast<size_t>(n);
  if (!cl.start.empty()) bytes = cl.start[std::min(static_cast<size_t>(n), cl.start.size() - 1)];
  std::string id = raw.substr(0, std::min(bytes, raw.size()));
  for (char& c : id)
    if (c == '\t') c = ' ';
  return fit_columns(id, 8);
}

// Identifier width and year of a data line: ring-width lines split columns
// 1-12 as 8/4, 7/5 or 6/6, index lines columns 1-10 as 6/4, 5/5 or 4/6. A
// "-" that would make a signed year but is followed by no number belongs to
// the identifier (e.g. "10ALAN-A1886"): the line is then read with the
// unsigned split.
std::optional<int> line_year(const std::string& l, bool ring, int& id_width) {
  std::string_view v(l);
  const size_t wide = ring ? 8 : 6;  // identifier width of the unsigned split
  std::optional<int> year;
  if (l[wide - 1] == '-') {
    id_width = static_cast<int>(wide) - 1;
    year = read_int_field(v.substr(wide - 1, 5));
  } else if (l[wide - 2] == '-') {
    id_width = static_cast<int>(wide) - 2;
    year = read_int_field(v.substr(wide - 2, 6));
  }
  if (year) return year;
  id_width = static_cast<int>(wide);
  return read_int_field(v.substr(wide, 4));
}

// Field j (0-based) of a line: a 6-column value of a ring-width line, or the
// 4-column index of a pair of an index line (depth: its 3-column sample
// depth).
std::string_view ring_field(const std::string& l, int j) {
  return std::string_view(l).substr(static_cast<size_t>(12 + 6 * j), 6);
}
std::string_view index_field(const std::string& l, int j) {
  return std::string_view(l).substr(static_cast<size_t>(10 + 7 * j), 4);
}
std::string_view depth_field(const std::string& l, int j) {
  return std::string_view(l).substr(static_cast<size_t>(14 + 7 * j), 3);
}

bool tab_in(const ColumnLine& cl, size_t first, size_t width) {
  for (int t : cl.tabs)
    if (static_cast<size_t>(t) >= first && static_cast<size_t>(t) < first + width) return true;
  return false;
}

// Number of values on the first ring-width line of a series starting in y.
int first_line_values(long long y) {
  const int r = static_cast<int>(y % 10);  // remainder towards zero
  if (y >= 0) return 10 - r;
  return r == 0 ? 10 : -r;
}

// 1-based slot of year y on an index line.
int first_index_slot(long long y) {
  const int r = static_cast<int>(y % 10);
  if (y >= 0) return r + 1;
  return r == 0 ? 1 : 11 + r;
}

bool is_mode(std::string_view mode, std::string_view two) { return mode.substr(0, 2) == two; }

// Identifier and year of a written line, in the variant its year needs. The
// identifier is cut and padded by columns (see fit_columns), as the reader
// counts them. Years are long long: the year after a series' last line is
// computed without overflow whatever the first year.
std::string ring_prefix(std::string_view id, long long year) {
  if (year >= -999) return fit_columns(id, 8) + fmt_i(year, 4);
  if (year >= -9999 && year <= -1001) return fit_columns(id, 7) + fmt_i(year, 5);
  return fit_columns(id, 6) + fmt_i(year, 6);
}

std::string index_prefix(std::string_view id, long long year) {
  if (year >= -999) return fit_columns(id, 6) + fmt_i(year, 4);
  if (year >= -9999 && year <= -1001) return fit_columns(id, 5) + fmt_i(year, 5);
  return fit_columns(id, 4) + fmt_i(year, 6);
}

// Value times 1000 in single precision, rounded half away from zero.
long long thousandths(float v) {
  float p = v * 1000.0f;
  if (!std::isfinite(p)) return 999999999LL;
  if (p > 1e12f) p = 1e12f;
  if (p < -1e12f) p = -1e12f;
  return std::llround(p);
}

std::string shown(const std::string& line) { return std::string(rtrim(line)); }

}  // namespace

void complete_headers(std::array<std::string, 3>& header_lines) {
  static const char* const missing[3] = {"1st itrdb line missing", "2nd itrdb line missing",
                                         "3rd itrdb line missing"};
  for (int k = 0; k < 3; ++k) {
    std::string& h = header_lines[static_cast<size_t>(k)];
    h.resize(line_width, ' ');
    if (!all_blank(std::string_view(h).substr(0, 6))) continue;
    h.replace(0, 22, missing[k]);
    h.replace(58, 22, missing[k]);
  }
}

void datar(Console& con, std::istream& file, std::string_view header_line, TucsonSeries& series,
           std::string& id_text, int capacity) {
  std::string line(header_line);
  bool have_line = true;
  std::optional<int> count, year;
  std::string layout_text;
  for (;;) {
    if (!have_line && !read_file_line(file, line)) {
      // No readable "#" header up to the end of the file: say so, since the
      // lines after the marked one are not loaded.
      con.line("WARNING: no readable \"#\" series header from this line to the end of the file;");
      con.line("         the rest of the file is not loaded: " + std::string(rtrim(header_line)));
      series.count = -999;
      return;
    }
    have_line = false;
    line.resize(80, ' ');
    if (line.compare(0, 3, "n  ") != 0) id_text = line;
    std::string_view v(line);
    count = read_int_field(v.substr(2, 8));
    year = read_int_field(v.substr(12, 8));
    layout_text = std::string(v.substr(22, 8));
    if (!count || !year) continue;
    if (layout_text.find('(') == std::string::npos || layout_text.find(')') == std::string::npos)
      continue;
    break;
  }
  series.count = *count;
  series.first_year = *year;
  series.values.clear();
  if (series.count <= 0 || series.count > capacity) return;
  series.values.assign(static_cast<size_t>(series.count), no_value);
  auto layout = parse_layout(layout_text);
  if (!layout) {
    con.line(">> sbr datar:  error reading data");
    return;
  }
  LayoutReadResult r = read_layout_values(file, *layout, std::span<float>(series.values));
  if (r.status == LayoutReadStatus::error) con.line(">> sbr datar:  error reading data");
  if (r.status == LayoutReadStatus::unexpected_end) con.line(">> sbr datar:  unexpected end reading data");
}

void trrw_read(Console& con, std::istream& file, std::string_view mode, TucsonSeries& series,
               int& read_state, std::array<std::string, 3>& header_lines, int capacity) {
  const bool ring = is_mode(mode, "mr");
  series.count = 0;
  series.values.clear();
  series.data_lines = 0;
  series.problem.clear();
  if (read_state < 1) {
    for (auto& h : header_lines) h.assign(line_width, ' ');
  }
  const bool first_call = read_state < 1;
  read_state = read_state < 0 ? 1 : read_state + 1;
  int non_data = 0;
  std::string raw, line;
  ColumnLine cl;
  std::string series_id_columns;  // identifier columns of the series' first line
  long long next_line_year = 0;   // the year the series' next line carries
  std::vector<long long> values_999;  // years of 999 fields read as values
  auto store = [&](float v) {
    if (series.count < capacity) series.values.push_back(v);
    ++series.count;
  };
  for (;;) {
    if (!read_file_line(file, raw)) {
      if (series.data_lines > 0)
        con.line("WARNING: series " + std::string(rtrim(series.id)) + " (first year " +
                 std::to_string(series.first_year) +
                 ") has no end marker before the end of the file; it is not loaded.");
      series.count = -999;
      series.values.clear();
      read_state = -999;
      return;
    }
    line = raw;
    line.resize(line_width, ' ');
    make_columns(raw, cl);
    const std::string& img = cl.image;
    if (ring && series.count == 0 && img[79] == '#') {
      std::string id_text;
      series.data_lines = 1;
      datar(con, file, line, series, id_text, capacity);
      if (series.count == -999) {
        series.values.clear();
        read_state = -999;
        return;
      }
      series.id = fit_columns(id_text, 8);
      return;
    }
    std::string_view year_cols = std::string_view(img).substr(ring ? 8 : 6, 4);
    if (all_blank(year_cols)) continue;

    // The fields the line contributes are read in order up to the end
    // marker; the rest of the line is not looked at.
    int id_width = 8;
    const std::optional<int> year = line_year(img, ring, id_width);
    int start = 0;  // 0-based first slot taken on this line
    int stop = 10;  // one past the last slot taken
    if (year && series.data_lines == 0) {
      if (ring) stop = first_line_values(*year);
      else start = first_index_slot(*year) - 1;
    }
    int taken[10];
    bool is_999[10] = {};
    int n = 0;
    bool readable = year.has_value(), ends = false, thousandths_marker = false;
    int last_read = start - 1;  // last field read (the marker included)
    for (int j = start; readable && j < stop; ++j) {
      std::optional<int> f = read_int_field(ring ? ring_field(img, j) : index_field(img, j));
      if (!f) {
        readable = false;
        break;
      }
      last_read = j;
      if (ring) {
        if (*f == -9999) {
          ends = thousandths_marker = true;
          break;
        }
        if (*f == 999) {
          // 999 ends the series only when nothing follows it on its line;
          // otherwise it is a ring width (0.999 mm in a series that ends
          // with -9999).
          bool more = false;
          for (int k = j + 1; k < stop && !more; ++k) more = !all_blank(ring_field(img, k));
          if (!more) {
            ends = true;
            break;
          }
          is_999[n] = true;
        }
      } else {
        if (*f >= 9990) {
          ends = true;
          break;
        }
        if (!read_int_field(depth_field(img, j))) {
          readable = false;
          break;
        }
      }
      taken[n++] = *f;
    }

    if (!readable) {
      // A line that carries this series' identifier, or the year its next
      // line should carry, but whose fields cannot be read: passing it over
      // would shift every later value of the series by ten years and run it
      // into the next series, so the file is refused instead.
      if (series.data_lines > 0) {
        const bool same_id = img.compare(0, series_id_columns.size(), series_id_columns) == 0;
        if (same_id || (year && *year == next_line_year)) {
          series.problem = "Series " + std::string(rtrim(series.id)) + " (first year " +
                           std::to_string(series.first_year) + "): its line for " +
                           std::to_string(year && same_id ? static_cast<long long>(*year) : next_line_year) +
                           " does not read as " + (ring ? "ring-width" : "index") +
                           " fields in fixed columns: " + std::string(rtrim(raw));
          series.count = 0;
          series.values.clear();
          return;
        }
      }
      if (++non_data > 25) return;
      // In a well-formed file only the header block before the first series
      // holds non-data lines; one met later would silently become a header
      // line, so it is pointed out.
      if (!first_call || series.data_lines > 0)
        con.line("WARNING: non-data line met among the series lines: " +
                 std::string(rtrim(std::string_view(line).substr(0, 60))));
      if (non_data == 1) {
        con.blank();
        con.line("title of data:");
      }
      con.line(shown(line));
      if (non_data <= 3) header_lines[static_cast<size_t>(non_data - 1)] = line;
      continue;
    }

    if (++series.data_lines == 1) {
      series.id = identifier_text(raw, cl, id_width);
      series.first_year = *year;
      series_id_columns = img.substr(0, static_cast<size_t>(id_width));
      next_line_year = ring ? static_cast<long long>(*year) + stop : static_cast<long long>(*year) - start + 10;
    } else {
      next_line_year += 10;
    }
    const size_t read_end = static_cast<size_t>(ring ? 12 + 6 * (last_read + 1) : 10 + 7 * (last_read + 1));
    if (tab_in(cl, 0, read_end))
      con.line("WARNING: series " + std::string(rtrim(series.id)) + ", line for " + std::to_string(*year) +
               ": a tab character among its fields is read as one blank.");
    for (int k = 0; k < n; ++k) {
      if (is_999[k]) values_999.push_back(static_cast<long long>(series.first_year) + series.count);
      store(static_cast<float>(taken[k]) * (ring ? 0.01f : 0.001f));
    }
    if (ends) {
      if (thousandths_marker)
        for (float& v : series.values) v = v * 0.1f;
      for (long long y : values_999)
        con.line("WARNING: series " + std::string(rtrim(series.id)) + ", year " + std::to_string(y) +
                 ": 999 is followed by more values on its line, so it is read as a ring width, not as the "
                 "end marker.");
      return;
    }
  }
}

void trrw_write(std::ostream& out, std::string_view mode, std::string_view id, int first_year,
                std::span<const float> values, std::span<const int> depths, std::string_view line_tag) {
  const size_t n = values.size();
  if (n < 1) return;
  const std::string tag = fmt_a(line_tag, 6);
  std::string line;
  line.reserve(96);
  if (is_mode(mode, "mw")) {
    const int first_count = first_line_values(first_year);
    long long year = first_year;
    size_t pos = 0;
    for (bool first = true, done = false; !done; first = false) {
      line = ring_prefix(id, year);
      int slots = first ? first_count : 10, fields = 0;
      for (int s = 0; s < slots; ++s, ++fields) {
        if (pos < n) {
          long long v = thousandths(values[pos++]);
          if (v == 999) v = 1000;
          line += fmt_i(v, 6);
        } else {
          line += fmt_i(-9999, 6);
          ++fields;
          done = true;
          break;
        }
      }
      if (fields == 10) put_at(line, 75, tag);
      line += '\n';
      out << line;
      year = first ? static_cast<long long>(first_year) + first_count : year + 10;
    }
    return;
  }
  if (!is_mode(mode, "iw")) return;
  const bool unit_depths = depths.empty() || depths[0] <= 0;
  auto depth_of = [&](size_t pos) -> long long {
    if (unit_depths || pos >= depths.size()) return 1;
    return depths[pos] > 999 ? 999 : depths[pos];
  };
  auto write_line = [&](long long year, const long long* idx, const long long* dep) {
    line = index_prefix(id, year);
    for (int s = 0; s < 10; ++s) {
      line += fmt_i(idx[s], 4);
      line += fmt_i(dep[s], 3);
    }
    line += "  ";
    line += tag;
    line += '\n';
    out << line;
  };
  const int first_slot = first_index_slot(first_year);
  long long year = first_year;
  size_t pos = 0;
  for (bool first = true;; first = false) {
    long long idx[10], dep[10];
    for (int s = 0; s < 10; ++s) idx[s] = 9990, dep[s] = 0;
    bool slot10 = false;
    for (int s = first ? first_slot - 1 : 0; s < 10 && pos < n; ++s, ++pos) {
      idx[s] = thousandths(values[pos]);
      dep[s] = depth_of(pos);
      slot10 = s == 9;
    }
    write_line(year, idx, dep);
    year = first ? static_cast<long long>(first_year) - first_slot + 11 : year + 10;
    if (pos >= n) {
      if (slot10) {
        for (int s = 0; s < 10; ++s) idx[s] = 9990, dep[s] = 0;
        write_line(year, idx, dep);
      }
      return;
    }
  }
}

int load_tucson(Console& con, std::istream& file, std::string_view mode, RingSeriesSet& set) {
  const bool ring = is_mode(mode, "mr");
  clear_set(set);
  int read_state = 0;
  TucsonSeries s;
  s.values.reserve(static_cast<size_t>(max_years));
  while (read_state != -999) {
    trrw_read(con, file, ring ? "mr" : "ir", s, read_state, set.header_lines);
    if (ring) complete_headers(set.header_lines);
    if (!s.problem.empty()) {
      refuse_load(con, s.problem);
      return 1;
    }
    if (read_state == -999) break;
    if (s.count <= 0) {
      if (ring) {
        con.blank();
        con.line("WARNING: Fatal error reading data from input file.");
        con.line("         Suggest checking file format and/or file type");
        con.line("         Unix/Dos/Mac?");
        con.line("Hit Return to Continue");
        con.wait_return();
        return 1;
      }
      if (s.data_lines > 0)
        con.line("Note: index series " + std::string(rtrim(s.id)) + " (first year " +
                 std::to_string(s.first_year) + ") has no values; it is skipped.");
      continue;
    }
    std::string problem = store_problem(set, s.id, s.first_year, s.count);
    if (!problem.empty()) {
      refuse_load(con, problem);
      return 1;
    }
    store_series(set, s.id, s.first_year, s.values);
  }
  if (set.series_count == 0) {
    con.blank();
    con.line("WARNING: No series found in the input file; nothing was loaded.");
    con.line("Hit Return to Continue");
    con.wait_return();
    return 1;
  }
  recompute_set_span(set);
  warn_repeated_ids(con, set);
  con.blank();
  con.line("Input data read successfully");
  return 0;
}

}  // namespace bw
