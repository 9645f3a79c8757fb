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

// A parsed data line: identifier width, year and the ten fields (values, or
// index and depth pairs).
struct DataLine {
  int id_width = 8;
  int year = 0;
  int field[10] = {};
  int depth[10] = {};
};

// Ring-width line: 8/4, 7/5 or 6/6 split of columns 1-12, ten 6-column
// fields in columns 13-72. False when any field does not read as an integer.
bool parse_ring_line(const std::string& l, DataLine& d) {
  std::string_view v(l);
  std::optional<int> year;
  if (l[7] == '-') {
    d.id_width = 7;
    year = read_int_field(v.substr(7, 5));
  } else if (l[6] == '-') {
    d.id_width = 6;
    year = read_int_field(v.substr(6, 6));
  } else {
    d.id_width = 8;
    year = read_int_field(v.substr(8, 4));
  }
  if (!year) return false;
  d.year = *year;
  for (int j = 0; j < 10; ++j) {
    auto f = read_int_field(v.substr(static_cast<size_t>(12 + 6 * j), 6));
    if (!f) return false;
    d.field[j] = *f;
  }
  return true;
}

// Index line: 6/4, 5/5 or 4/6 split of columns 1-10, ten pairs of a
// 4-column index and a 3-column depth in columns 11-80.
bool parse_index_line(const std::string& l, DataLine& d) {
  std::string_view v(l);
  std::optional<int> year;
  if (l[5] == '-') {
    d.id_width = 5;
    year = read_int_field(v.substr(5, 5));
  } else if (l[4] == '-') {
    d.id_width = 4;
    year = read_int_field(v.substr(4, 6));
  } else {
    d.id_width = 6;
    year = read_int_field(v.substr(6, 4));
  }
  if (!year) return false;
  d.year = *year;
  for (int j = 0; j < 10; ++j) {
    auto f = read_int_field(v.substr(static_cast<size_t>(10 + 7 * j), 4));
    auto g = read_int_field(v.substr(static_cast<size_t>(14 + 7 * j), 3));
    if (!f || !g) return false;
    d.field[j] = *f;
    d.depth[j] = *g;
  }
  return true;
}

// Number of values on the first ring-width line of a series starting in y.
int first_line_values(int y) {
  int r = y % 10;  // remainder towards zero
  if (y >= 0) return 10 - r;
  return r == 0 ? 10 : -r;
}

// 1-based slot of year y on an index line.
int first_index_slot(int y) {
  int r = y % 10;
  if (y >= 0) return r + 1;
  return r == 0 ? 1 : 11 + r;
}

bool is_mode(std::string_view mode, std::string_view two) { return mode.substr(0, 2) == two; }

// Identifier and year of a written line, in the variant its year needs.
std::string ring_prefix(std::string_view id, int year) {
  if (year >= -999) return fmt_a(id, 8) + fmt_i(year, 4);
  if (year >= -9999 && year <= -1001) return fmt_a(id, 7) + fmt_i(year, 5);
  return fmt_a(id, 6) + fmt_i(year, 6);
}

std::string index_prefix(std::string_view id, int year) {
  if (year >= -999) return fmt_a(id, 6) + fmt_i(year, 4);
  if (year >= -9999 && year <= -1001) return fmt_a(id, 5) + fmt_i(year, 5);
  return fmt_a(id, 4) + fmt_i(year, 6);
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
  if (read_state < 1) {
    for (auto& h : header_lines) h.assign(line_width, ' ');
  }
  const bool first_call = read_state < 1;
  read_state = read_state < 0 ? 1 : read_state + 1;
  int non_data = 0;
  std::string line;
  DataLine d;
  auto store = [&](float v) {
    if (series.count < capacity) series.values.push_back(v);
    ++series.count;
  };
  for (;;) {
    if (!read_file_line(file, line)) {
      if (series.data_lines > 0)
        con.line("WARNING: series " + std::string(rtrim(series.id)) + " (first year " +
                 std::to_string(series.first_year) +
                 ") has no end marker before the end of the file; it is not loaded.");
      series.count = -999;
      series.values.clear();
      read_state = -999;
      return;
    }
    line.resize(line_width, ' ');
    if (ring && series.count == 0 && line[79] == '#') {
      std::string id_text;
      series.data_lines = 1;
      datar(con, file, line, series, id_text, capacity);
      if (series.count == -999) {
        series.values.clear();
        read_state = -999;
        return;
      }
      series.id = fmt_a(id_text, 8);
      return;
    }
    std::string_view year_cols = std::string_view(line).substr(ring ? 8 : 6, 4);
    if (all_blank(year_cols)) continue;
    bool parsed = ring ? parse_ring_line(line, d) : parse_index_line(line, d);
    if (!parsed) {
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
    int start = 0;  // 0-based first slot taken on this line
    int stop = 10;  // one past the last slot taken
    if (++series.data_lines == 1) {
      series.id = fmt_a(std::string_view(line).substr(0, static_cast<size_t>(d.id_width)), 8);
      series.first_year = d.year;
      if (ring) stop = first_line_values(d.year);
      else start = first_index_slot(d.year) - 1;
    }
    if (ring) {
      for (int j = start; j < stop; ++j) {
        int f = d.field[j];
        if (f == -9999) {
          for (float& v : series.values) v = v * 0.1f;
          return;
        }
        if (f == 999) return;
        store(static_cast<float>(f) * 0.01f);
      }
    } else {
      for (int j = start; j < stop; ++j) {
        int f = d.field[j];
        if (f >= 9990) return;
        store(static_cast<float>(f) * 0.001f);
      }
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
    int year = first_year;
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
      year = first ? first_year + first_count : year + 10;
    }
    return;
  }
  if (!is_mode(mode, "iw")) return;
  const bool unit_depths = depths.empty() || depths[0] <= 0;
  auto depth_of = [&](size_t pos) -> long long {
    if (unit_depths || pos >= depths.size()) return 1;
    return depths[pos] > 999 ? 999 : depths[pos];
  };
  auto write_line = [&](int year, const long long* idx, const long long* dep) {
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
  int year = first_year;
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
    year = first ? first_year - first_slot + 11 : year + 10;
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
  con.blank();
  con.line("Input data read successfully");
  return 0;
}

}  // namespace bw
