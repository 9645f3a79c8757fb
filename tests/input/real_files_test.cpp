// Real Tucson files against the independent reader's summary, the real index
// file, and the broken files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "core/endings.h"
#include "core/format.h"
#include "input/load_menu.h"
#include "input/tucson.h"
#include "input_test_util.h"

namespace bw {
namespace {

using test::data_path;
using test::ScriptedConsole;

struct SummaryRow {
  std::string id;
  int first, last, count;
  double sum;
};

std::map<std::string, std::vector<SummaryRow>> read_summary() {
  std::ifstream f(data_path("expected/read_summary.csv"));
  std::map<std::string, std::vector<SummaryRow>> rows;
  std::string line;
  std::getline(f, line);  // column names
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, ',')) c.push_back(cell);
    if (c.size() < 6) continue;
    rows[c[0]].push_back({c[1], std::stoi(c[2]), std::stoi(c[3]), std::stoi(c[4]), std::stod(c[5])});
  }
  return rows;
}

TEST(RealFiles, EverySeriesMatchesTheIndependentReader) {
  auto summary = read_summary();
  ASSERT_EQ(summary.size(), 7u);
  for (const auto& [file, rows] : summary) {
    SCOPED_TRACE(file);
    std::ifstream data(data_path("rwl/" + file), std::ios::binary);
    ASSERT_TRUE(data.good());
    ScriptedConsole sc("\n");  // <RET> at the menu: Tucson ring widths
    RingSeriesSet set;
    ASSERT_EQ(loaddat(sc.con, data, set), 0) << sc.text();
    EXPECT_NE(sc.text().find("Input data read successfully"), std::string::npos);
    EXPECT_EQ(sc.text().find("WARNING"), std::string::npos) << sc.text();
    ASSERT_EQ(set.series_count, static_cast<int>(rows.size()));
    // -9999 files hold single-precision thousandths; the others exact hundredths.
    const double tol = file == "czec007.rwl" ? 1e-4 : 1e-6;
    int lo = rows[0].first, hi = rows[0].last;
    for (int i = 0; i < set.series_count; ++i) {
      const SummaryRow& r = rows[static_cast<size_t>(i)];
      SCOPED_TRACE(r.id);
      EXPECT_EQ(std::string(trim(set.series_ids[static_cast<size_t>(i)])), r.id);
      EXPECT_EQ(set.first_year[static_cast<size_t>(i)], r.first);
      EXPECT_EQ(set.last_year[static_cast<size_t>(i)], r.last);
      EXPECT_EQ(set.year_count[static_cast<size_t>(i)], r.count);
      // The independent reader takes a -999 field as a missing value and
      // leaves it out of the sum; here it is stored as read (-9.99, a gap
      // that the driver's gap test rejects), so negative values are left out.
      double sum = 0;
      for (float v : set.run(i))
        if (v >= 0) sum += v;
      EXPECT_NEAR(sum, r.sum, tol * std::max(1.0, std::fabs(r.sum)));
      EXPECT_EQ(set.value_at(i, r.count), no_value);
      lo = std::min(lo, r.first);
      hi = std::max(hi, r.last);
    }
    EXPECT_EQ(set.set_first_year, lo);
    EXPECT_EQ(set.set_last_year, hi);
    EXPECT_EQ(set.set_span, hi - lo + 1);
  }
}

TEST(RealFiles, NegativeFieldIsStoredAsRead) {
  std::ifstream data(data_path("rwl/wa082.rwl"), std::ios::binary);
  ScriptedConsole sc("\n");
  RingSeriesSet set;
  ASSERT_EQ(loaddat(sc.con, data, set), 0);
  ASSERT_EQ(set.series_ids[0], "712011  ");
  EXPECT_EQ(set.values[0][1900 - 1811], -999 * 0.01f);
  EXPECT_EQ(set.values[0][1901 - 1811], 39 * 0.01f);
}

TEST(RealFiles, HeaderLinesAndTheirCompletion) {
  struct Case {
    const char* file;
    const char* title_start;
    const char* line3_start;
  };
  const Case cases[] = {
      {"wa082.rwl", "712    1 Hurricane Ridge", "712    3 FRITZ"},
      // No header lines: all three completed.
      {"co021.rwl", "1st itrdb line missing", "3rd itrdb line missing"},
      // One comment line: lines 2 and 3 completed.
      {"neth019.rwl", "# ABCOUDE/BAAMBRUGGE", "3rd itrdb line missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream data(data_path(std::string("rwl/") + c.file), std::ios::binary);
    ScriptedConsole sc("1\n");
    RingSeriesSet set;
    ASSERT_EQ(loaddat(sc.con, data, set), 0);
    for (const auto& h : set.header_lines) EXPECT_EQ(h.size(), 100u);
    EXPECT_EQ(set.header_lines[0].rfind(c.title_start, 0), 0u) << set.header_lines[0];
    EXPECT_EQ(set.header_lines[2].rfind(c.line3_start, 0), 0u) << set.header_lines[2];
    if (std::string(c.line3_start).find("missing") != std::string::npos) {
      EXPECT_EQ(set.header_lines[2].substr(58, 22), "3rd itrdb line missing");
      EXPECT_EQ(set.header_lines[2].find_first_not_of(' ', 22), 58u);
    }
  }
}

TEST(RealFiles, IndexFileWithSampleDepths) {
  std::ifstream data(data_path("crn/pdfclim.crn"), std::ios::binary);
  ScriptedConsole sc("2\n");
  RingSeriesSet set;
  ASSERT_EQ(loaddat(sc.con, data, set), 0) << sc.text();
  // The header block is shown under "title of data:".
  EXPECT_NE(sc.text().find("title of data:\n PDF    1 PADDYS RIVER"), std::string::npos);
  ASSERT_GE(set.series_count, 1);
  EXPECT_EQ(set.series_ids[0], "thissy  ");
  // The first line starts in slot 6 (years 1605-1609 are empty pairs 9990).
  EXPECT_EQ(set.first_year[0], 1605);
  EXPECT_FLOAT_EQ(set.values[0][0], 858 * 0.001f);
  EXPECT_FLOAT_EQ(set.values[0][5], 645 * 0.001f);  // 1610
  // Header lines of an index load are not completed.
  EXPECT_EQ(set.header_lines[0].rfind("PDF    1", 0), 0u);
}

// Lines of a file from its third line on, with CR and trailing blanks removed.
std::vector<std::string> data_lines(const std::string& text, size_t skip) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  for (size_t k = 0; std::getline(in, line); ++k) {
    if (k < skip) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::string(rtrim(line)));
  }
  return lines;
}

// The writer reproduces real files: every series of a file read and written
// again gives the file's own data lines, character for character.
TEST(RealFiles, WriterReproducesTheDataLines) {
  {
    SCOPED_TRACE("czec007.rwl: ring widths in thousandths ending with -9999");
    std::ifstream data(data_path("rwl/czec007.rwl"), std::ios::binary);
    ScriptedConsole sc;
    int state = 0;
    std::array<std::string, 3> headers;
    TucsonSeries s;
    std::ostringstream out;
    for (;;) {
      trrw_read(sc.con, data, "mr", s, state, headers);
      if (state == -999) break;
      trrw_write(out, "mw", s.id, s.first_year, s.values, {}, "");
    }
    const auto expected = data_lines(test::slurp(data_path("rwl/czec007.rwl")), 3);
    EXPECT_EQ(data_lines(out.str(), 0), expected);
  }
  {
    // The reader keeps no sample depths, so columns 1-10 and the four index
    // columns of every pair are compared; the tag follows in columns 81-88.
    SCOPED_TRACE("pdfclim.crn: index lines with empty pairs before and after the years");
    std::ifstream data(data_path("crn/pdfclim.crn"), std::ios::binary);
    ScriptedConsole sc;
    int state = 0;
    std::array<std::string, 3> headers;
    TucsonSeries s;
    std::ostringstream out;
    for (;;) {
      trrw_read(sc.con, data, "ir", s, state, headers);
      if (state == -999) break;
      trrw_write(out, "iw", s.id, s.first_year, s.values, {}, "crn");
    }
    auto mask_depths = [](std::string l) {
      l.resize(80, ' ');
      for (int j = 0; j < 10; ++j) l.replace(static_cast<size_t>(14 + 7 * j), 3, "ddd");
      return l;
    };
    const auto expected = data_lines(test::slurp(data_path("crn/pdfclim.crn")), 3);
    const auto written = data_lines(out.str(), 0);
    ASSERT_EQ(written.size(), expected.size());
    for (size_t k = 0; k < written.size(); ++k) {
      EXPECT_EQ(mask_depths(written[k]), mask_depths(expected[k])) << k;
      EXPECT_EQ(written[k].substr(80), "  crn") << k;
    }
  }
}

// The broken files load as the fixed-column rules say: every series is
// stored, nothing is read out of bounds.
TEST(MalformedFiles, LoadByTheFixedColumnRules) {
  struct Case {
    const char* file;
    const char* id;  // a series to look at
    int first, count;
  };
  const Case cases[] = {
      // Two records run together on one line: columns after 72 are ignored,
      // so FR-002 starts with its second line (1670).
      {"az621.rwl", "FR-002", 1670, 0},
      // A core that ends with -9999 and restarts: each piece is its own series
      // with its own precision.
      {"kyrg014.rwl", "kok2b", 1552, 148},
      {"arge041.rwl", "RH1A", 1873, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ifstream data(data_path(std::string("malformed/") + c.file), std::ios::binary);
    ScriptedConsole sc("\n");
    RingSeriesSet set;
    ASSERT_EQ(loaddat(sc.con, data, set), 0) << sc.text();
    int found = -1;
    for (int i = 0; i < set.series_count && found < 0; ++i)
      if (trim(set.series_ids[static_cast<size_t>(i)]) == c.id) found = i;
    ASSERT_GE(found, 0);
    EXPECT_EQ(set.first_year[static_cast<size_t>(found)], c.first);
    if (c.count > 0) {
      EXPECT_EQ(set.year_count[static_cast<size_t>(found)], c.count);
    }
  }
}

}  // namespace
}  // namespace bw
