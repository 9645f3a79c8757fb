#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/limits.h"
#include "core/ring_series_set.h"
#include "input/pith_offsets.h"
#include "input/tucson.h"
#include "select/pith_selection.h"
#include "select/selection_map.h"
#include "select/series_selection.h"
#include "support/in_fresh_dir.h"


namespace {

const std::string data_dir = std::string(BRACKWELL_SOURCE_DIR) + "/tests/data/";

// Runs inside a fresh directory (the selection writes its censored file there).
class PithSelection : public testutil::InFreshDir {};

bw::RingSeriesSet load_gp() {
  std::ifstream file(data_dir + "gp.rwl");
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  bw::RingSeriesSet set;
  EXPECT_EQ(bw::load_tucson(con, file, "mr", set), 0);
  return set;
}

// The offsets of gp_pith_offsets.txt, read here on their own: an integer in
// columns 1-4 of each line.
std::vector<int> gp_file_offsets() {
  std::ifstream file(data_dir + "gp_pith_offsets.txt");
  std::vector<int> offsets;
  for (std::string line; std::getline(file, line);) offsets.push_back(std::stoi(line.substr(0, 4)));
  return offsets;
}

// Runs the series selection on the set with the scripted answers.
bw::SelectionMap select(bw::RingSeriesSet& set, const std::string& script) {
  std::istringstream in(script);
  std::ostringstream out, log;
  bw::Console con(in, out);
  bw::SelectionMap map;
  bw::series_selection(con, log, set, "gp.rwl", map);
  return map;
}

struct SelectionCase {
  const char* what;
  const char* script;
  bool removes;  // some series are removed
  bool cuts;     // some series lose leading rings
};

TEST_F(PithSelection, GpOffsetsFollowTheSelection) {
  const bw::RingSeriesSet original = load_gp();
  const std::vector<int> file_offsets = gp_file_offsets();
  ASSERT_EQ(original.series_count, 58);
  ASSERT_EQ(file_offsets.size(), 58u);
  // Each series by identifier (unique in gp.rwl): its file offset and the
  // first year it has in the file.
  std::map<std::string, std::pair<int, int>> by_id;
  for (int i = 0; i < 58; ++i)
    by_id[original.series_ids[static_cast<size_t>(i)]] = {file_offsets[static_cast<size_t>(i)],
                                                          original.first_year[static_cast<size_t>(i)]};
  bw::PithOffsets pith;
  std::copy(file_offsets.begin(), file_offsets.end(), pith.offsets.begin());
  pith.flag = 1;

  const SelectionCase cases[] = {
      {"1: all series", "1\n", false, false},
      {"2: minimum length 300", "2\n300\n", true, false},
      {"3: start by 1650", "3\n1650\n", true, false},
      {"4: start from 1700", "4\n1700\n", true, false},
      {"5: truncate before 1700", "5\n1700\n", false, true},
      {"6: truncate after 1960", "6\n1960\n", false, false},
      {"7: common period 1650-1980", "7\n1650\n1980\n", true, true},
  };
  for (const SelectionCase& c : cases) {
    bw::RingSeriesSet set = original;
    const bw::SelectionMap map = select(set, c.script);
    ASSERT_EQ(map.file_position.size(), static_cast<size_t>(set.series_count)) << c.what;
    EXPECT_EQ(set.series_count < 58, c.removes) << c.what;
    const std::vector<int> got = bw::selected_pith_offsets(pith, map, set.series_count);
    ASSERT_EQ(got.size(), static_cast<size_t>(set.series_count)) << c.what;
    bool any_cut = false, naive_differs = false;
    for (int j = 0; j < set.series_count; ++j) {
      const auto& [offset, first] = by_id.at(set.series_ids[static_cast<size_t>(j)]);
      const int cut = set.first_year[static_cast<size_t>(j)] - first;
      any_cut = any_cut || cut > 0;
      EXPECT_EQ(got[static_cast<size_t>(j)], offset + cut) << c.what << " series " << j;
      naive_differs = naive_differs || got[static_cast<size_t>(j)] != file_offsets[static_cast<size_t>(j)];
    }
    EXPECT_EQ(any_cut, c.cuts) << c.what;
    EXPECT_EQ(naive_differs, c.removes || c.cuts) << c.what << ": the i-th file offset would be wrong";
  }
}

TEST(PithSelectionMap, NoOffsetsInUseGiveNone) {
  bw::PithOffsets pith;
  pith.offsets[0] = 7;
  EXPECT_TRUE(bw::selected_pith_offsets(pith, bw::SelectionMap{}, 3).empty());
}

TEST(PithSelectionMap, EmptyMapIsTheFileOrder) {
  bw::PithOffsets pith;
  pith.flag = 1;
  pith.offsets[0] = 7;
  pith.offsets[1] = 0;
  pith.offsets[2] = 12;
  EXPECT_EQ(bw::selected_pith_offsets(pith, bw::SelectionMap{}, 3), (std::vector<int>{7, 0, 12}));
}

TEST(PithSelectionMap, KeepAndCutCompose) {
  bw::RingSeriesSet set;
  for (const char* id : {"A", "B", "C", "D"}) bw::append_series(set, id, 1800, std::vector<float>(50, 1.0f));
  bw::SelectionMap map = bw::whole_file_selection(set);
  bw::cut_in_selection(map, 1, 5);
  bw::cut_in_selection(map, 3, 2);
  bw::keep_in_selection(map, {false, true, false, true});
  bw::cut_in_selection(map, 1, 3);  // now file series D
  EXPECT_EQ(map.file_position, (std::vector<int>{1, 3}));
  EXPECT_EQ(map.rings_cut, (std::vector<int>{5, 5}));
  EXPECT_EQ(map.file_ids.size(), 4u);
}

// Offset file dialogue on a selected set: answers for one file read with
// method 1 and no header lines, then F when the dialogue starts again.
struct DialogueCase {
  const char* what;
  const char* script;      // menu answers of the selection
  const char* offsets;     // offset file, file order
  bool refused;
  std::vector<int> selected;  // offsets of the selected series when accepted
  const char* message;        // refusal text
};

TEST_F(PithSelection, DialogueChecksTheOffsetsAsTheyWillBeUsed) {
  // File series: A 1800-1899 (100 rings), B 1500-1999 (500 rings).
  bw::RingSeriesSet file_set;
  bw::append_series(file_set, "A", 1800, std::vector<float>(100, 1.0f));
  bw::append_series(file_set, "B", 1500, std::vector<float>(500, 1.0f));
  bw::recompute_set_span(file_set);
  const DialogueCase cases[] = {
      // A is removed: its offset (too large for A) is never used, B's is 10.
      {"removed series", "2\n200\n", "5950\n  10\n", false, {10}, nullptr},
      // B loses 100 rings: 5550 + 100 + 400 passes age 6000.
      {"cut series", "5\n1600\n", "   0\n5550\n", true, {},
       "          Pith offset 5550 of series 2 (B) cannot be used:"},
      {"cut series within limits", "5\n1600\n", "   0\n5500\n", false, {0, 5600}, nullptr},
      {"negative offset of a removed series", "2\n200\n", "  -1\n  10\n", true, {},
       "          Pith offset -1 of series 1 (A) cannot be used:"},
  };
  for (const DialogueCase& c : cases) {
    bw::RingSeriesSet set = file_set;
    const bw::SelectionMap map = select(set, c.script);
    std::ofstream("offsets.txt") << c.offsets;
    std::istringstream in("T\noffsets.txt\n1\n0\n\nF\n");
    std::ostringstream out;
    bw::Console con(in, out);
    bw::PithOffsets pith;
    bw::pithy(con, bw::max_series, pith.offsets, pith.flag, "x.rwl", map.file_ids, bw::pith_reach(map, set));
    if (c.refused) {
      EXPECT_EQ(pith.flag, 0) << c.what;
      EXPECT_NE(out.str().find(std::string(c.message) + "\n"), std::string::npos) << c.what << out.str();
    } else {
      EXPECT_EQ(pith.flag, 1) << c.what;
      EXPECT_EQ(bw::selected_pith_offsets(pith, map, set.series_count), c.selected) << c.what;
    }
  }
}

TEST(PithSelectionMap, ReachPerFilePosition) {
  bw::RingSeriesSet set;
  bw::append_series(set, "A", 1800, std::vector<float>(100, 1.0f));
  bw::append_series(set, "B", 1500, std::vector<float>(500, 1.0f));
  bw::append_series(set, "C", 1700, std::vector<float>(300, 1.0f));
  bw::SelectionMap map = bw::whole_file_selection(set);
  EXPECT_EQ(bw::pith_reach(map, set), (std::vector<int>{100, 500, 300}));
  // Keep B and C, cut 100 rings from B.
  bw::RingSeriesSet selected;
  bw::append_series(selected, "B", 1600, std::vector<float>(400, 1.0f));
  bw::append_series(selected, "C", 1700, std::vector<float>(300, 1.0f));
  bw::keep_in_selection(map, {false, true, true});
  bw::cut_in_selection(map, 0, 100);
  EXPECT_EQ(bw::pith_reach(map, selected), (std::vector<int>{0, 500, 300}));
}

}  // namespace
