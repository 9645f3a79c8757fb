#pragma once
// Helpers of the whole-run sessions: running the built program on copies of
// the test data, reading back what it wrote (Tucson files with the
// program's own reader, the column table, the index blocks) and checking
// every written file for broken number fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/ring_series_set.h"
#include "driver/run_program.h"
#include "input/tucson.h"

namespace e2e {

namespace fs = std::filesystem;

inline fs::path test_data(const std::string& name) {
  return fs::path(BRACKWELL_SOURCE_DIR) / "tests" / "data" / name;
}
inline fs::path example_data(const std::string& name) {
  return fs::path(BRACKWELL_SOURCE_DIR) / "examples" / name;
}

// Every run is limited in time, so that a question that waits for ever
// fails the test (status 124) instead of hanging it.
inline const std::string headless = "BRACKWELL_PLOTS=off timeout 120";

// One whole run: the files copied into a fresh directory, the list file
// written, the answers given after the list file name.
struct Session {
  testutil::ProgramRun run;
  fs::path dir;
  std::string file(const std::string& name) const { return testutil::read_file(dir / name); }
  bool has(const std::string& name) const { return fs::exists(dir / name); }
};

// An input file and the name it gets in the run directory.
struct Input {
  fs::path from;
  std::string as;
  Input(const fs::path& p) : from(p), as(p.filename().string()) {}  // NOLINT: same name
  Input(const fs::path& p, std::string name) : from(p), as(std::move(name)) {}
};

// A fresh run directory with the inputs and the list file "list.txt".
inline Session prepare_session(const std::string& name, const std::vector<Input>& inputs, const std::string& list) {
  Session s;
  s.dir = testutil::fresh_dir("e2e_" + name);
  for (const auto& in : inputs) {
    fs::create_directories((s.dir / in.as).parent_path());
    fs::copy_file(in.from, s.dir / in.as);
  }
  testutil::write_file(s.dir / "list.txt", list);
  return s;
}

inline Session run_session(const std::string& name, const std::vector<Input>& inputs,
                           const std::string& list, const std::string& answers) {
  Session s = prepare_session(name, inputs, list);
  s.run = testutil::run_in(s.dir, "list.txt\n" + answers, headless);
  return s;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Checks that the parts appear in this order; returns the position after
// the last one found.
inline size_t expect_in_order(const std::string& text, const std::vector<std::string>& parts,
                              const std::string& where) {
  size_t at = 0;
  for (const auto& p : parts) {
    size_t k = text.find(p, at);
    EXPECT_NE(k, std::string::npos) << where << ": missing or out of order: [" << p << "]";
    if (k == std::string::npos) return at;
    at = k + p.size();
  }
  return at;
}

// Names of the regular files of a directory.
inline std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

// No NaN or infinity written as a word, and no number field filled with
// asterisks. Lines made only of asterisks (the run log's separator rows) are
// fine, and so is the run log's marker of a new smallest convergence
// statistic: one asterisk right after the digits of a number. The console
// (asterisks true) also has its banner and boxes of asterisks around text,
// so there only NaN and infinity are looked for.
inline void expect_clean_text(const std::string& text, const std::string& where, bool asterisks = false) {
  int line_no = 0;
  for (const std::string& line : lines_of(text)) {
    ++line_no;
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* bad : {"nan", "inf"}) {
      for (size_t at = lower.find(bad); at != std::string::npos; at = lower.find(bad, at + 1)) {
        const bool word_start = at == 0 || !std::isalpha(static_cast<unsigned char>(lower[at - 1]));
        const size_t end = at + 3;
        const bool word_end = end >= lower.size() || !std::isalpha(static_cast<unsigned char>(lower[end])) ||
                              lower.compare(at, 8, "infinity") == 0;
        EXPECT_FALSE(word_start && word_end) << where << " line " << line_no << ": " << line;
      }
    }
    const auto first = line.find_first_not_of(' ');
    if (asterisks || first == std::string::npos) continue;
    if (line.find_first_not_of("* ", first) == std::string::npos) continue;  // separator row
    for (size_t i = line.find('*'); i != std::string::npos; i = line.find('*', i + 1)) {
      const bool marker = i > 0 && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
                          (i + 1 == line.size() || line[i + 1] == ' ');
      EXPECT_TRUE(marker) << where << " line " << line_no << " has an asterisk field: " << line;
    }
  }
}

// Every file the run wrote (all files but the inputs): present, non-empty
// and clean. Only the run logs may hold asterisks (separators, markers).
inline void expect_clean_outputs(const Session& s, const std::set<std::string>& inputs) {
  for (const std::string& name : files_in(s.dir)) {
    if (inputs.count(name) || name == "stdin.txt" || name == "stdout.txt") continue;
    const std::string text = s.file(name);
    EXPECT_FALSE(text.empty()) << name << " is empty";
    expect_clean_text(text, name);
    if (name.find("_out_v") == std::string::npos) {
      EXPECT_EQ(text.find('*'), std::string::npos) << name << " holds an asterisk";
    }
  }
  expect_clean_text(s.run.out, "console", true);
}

// A Tucson file read back with the program's own loader ("mr" ring widths,
// "ir" indices).
inline bw::RingSeriesSet read_tucson(const std::string& text, const char* mode, const std::string& where) {
  std::istringstream file(text), in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::RingSeriesSet set;
  EXPECT_EQ(bw::load_tucson(con, file, mode, set), 0) << where << " cannot be read back:\n" << out.str();
  return set;
}

// Same series (identifiers, first and last years) in the same order.
inline void expect_same_series(const bw::RingSeriesSet& got, const bw::RingSeriesSet& want,
                               const std::string& where) {
  ASSERT_EQ(got.series_count, want.series_count) << where;
  for (int i = 0; i < want.series_count; ++i) {
    const auto k = static_cast<size_t>(i);
    EXPECT_EQ(got.series_ids[k], want.series_ids[k]) << where << " series " << i;
    EXPECT_EQ(got.first_year[k], want.first_year[k]) << where << " " << want.series_ids[k];
    EXPECT_EQ(got.last_year[k], want.last_year[k]) << where << " " << want.series_ids[k];
  }
}

// A value read back from a ring-width layout file against the value it
// should hold: the writer puts a value that rounds to 999 thousandths down as
// 1000 (999 would read as an end marker), so 1.000 also stands for 0.999.
inline ::testing::AssertionResult written_near(float got, double want, double tol) {
  if (std::fabs(got - want) <= tol) return ::testing::AssertionSuccess();
  if (std::fabs(got - 1.0) < 1e-6 && std::fabs(want - 0.999) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read " << got << ", expected " << want << " within " << tol;
}

// Number of series present in every year of the set.
inline std::vector<int> depth_by_year(const bw::RingSeriesSet& set) {
  std::vector<int> depth(static_cast<size_t>(set.set_span), 0);
  for (int i = 0; i < set.series_count; ++i)
    for (int y = set.first_year[static_cast<size_t>(i)]; y <= set.last_year[static_cast<size_t>(i)]; ++y)
      ++depth[static_cast<size_t>(y - set.set_first_year)];
  return depth;
}

// The column table: header line, then year, depth and eight values a line.
struct ColumnTable {
  std::string header;
  std::vector<int> year, depth;
  std::vector<std::array<double, 8>> v;  // StdCrn SsfCrn StdSig SsfSig StdSee SsfSee StdStb SsfStb
};

inline ColumnTable read_column_table(const std::string& text) {
  ColumnTable t;
  auto lines = lines_of(text);
  if (lines.empty()) return t;
  t.header = lines[0];
  for (size_t k = 1; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    int y = 0, d = 0;
    std::array<double, 8> v{};
    in >> y >> d;
    for (double& x : v) in >> x;
    EXPECT_FALSE(in.fail()) << "column table line " << k << ": " << lines[k];
    t.year.push_back(y);
    t.depth.push_back(d);
    t.v.push_back(v);
  }
  return t;
}

// One chronology block of an index file: three 100-character header lines
// and the index lines, the program's reader giving the values, and the
// sample depths taken from their 3-column fields.
struct IndexBlock {
  std::vector<std::string> header;
  std::string text;  // the whole block, as written
  std::string tag;   // columns 83-88 of the index lines
  bw::RingSeriesSet set;
  std::vector<int> depth;
};

inline std::vector<IndexBlock> read_index_blocks(const std::string& text, const std::string& where) {
  std::vector<IndexBlock> blocks;
  auto lines = lines_of(text);
  size_t k = 0;
  while (k < lines.size()) {
    IndexBlock b;
    for (int h = 0; h < 3 && k < lines.size(); ++h, ++k) {
      EXPECT_EQ(lines[k].size(), 100u) << where << ": header line " << k + 1;
      b.header.push_back(lines[k]);
      b.text += lines[k] + "\n";
    }
    bool ended = false;
    while (k < lines.size() && !ended) {
      const std::string& l = lines[k++];
      EXPECT_EQ(l.size(), 88u) << where << ": index line " << k << ": " << l;
      if (l.size() < 88) return blocks;
      b.text += l + "\n";
      if (b.tag.empty()) b.tag = l.substr(82, 6);
      EXPECT_EQ(l.substr(80, 8), "  " + b.tag) << where << ": line " << k;
      for (int j = 1; j <= 10; ++j) {
        const int index = std::stoi(l.substr(static_cast<size_t>(3 + 7 * j), 4));
        const int depth = std::stoi(l.substr(static_cast<size_t>(7 + 7 * j), 3));
        if (index >= 9990) {
          if (!b.depth.empty()) ended = true;  // end marker (empty slots come before the start)
          continue;
        }
        b.depth.push_back(depth);
      }
    }
    b.set = read_tucson(b.text, "ir", where);
    blocks.push_back(std::move(b));
  }
  return blocks;
}

}  // namespace e2e
