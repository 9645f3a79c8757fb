/*
 * Tests bw::pithy, the dialogue that asks whether to read pith offsets from a file. Each test
 * feeds it a scripted input stream through a Console and captures every prompt it writes. After a
 * run through the fixture's run helper, a test checks the output text (byte for byte or by
 * search), the offsets vector and the flag. When the dialogue ends the program, the test also
 * checks the EndKind carried by the caught ProgramEnding. The fixture works in a fresh directory
 * so offset files never pass between tests, fills offsets with 99 so cleared entries show, and
 * loads twelve series of 100 values to check offsets against.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "input/pith_offsets.h"
#include "support/in_fresh_dir.h"

namespace fs = std::filesystem;
using bw::EndKind;

namespace {

// Builds a prompt line as the dialogue prints it: a leading blank, the text, blanks out to 49
// characters, then the arrow; resize would also cut text longer than 48 characters. For "Enter
// option number" that is 20 characters, 29 blanks, then "==> ".
std::string P(const std::string& t) {
  std::string s = " " + t;
  s.resize(49, ' ');
  return s + "==> ";
}
const std::string B = "\n";
// An empty, F or f answer stops after this question, so it is the whole output of such a run.
const std::string use_question = B + P("Use a pith offset file? [T]rue or <[F]>alse");
std::string name_question(const std::string& data_file) {
  const std::string& d = data_file;  // console lines end without trailing blanks
  return B + " NOTE: the order of pith offsets must follow the order\n of the file raw ring width records: " + d +
         "\n" + B + P("Okay? So enter pith offset file name here");
}
// The method question and the header-lines question are printed back to back, so they are kept as
// one expected string.
const std::string method_question = B + B + " Select method to read the offset information:\n" +
                                    " Single column offset i.e.  <i4>   [1]\n" + " User defined fortran format       [2]\n" +
                                    P("Enter option number") + B + P("Enter number of header lines to skip [none=0]");

class Pith : public testutil::InFreshDir {
 protected:
  void SetUp() override {
    InFreshDir::SetUp();
    offsets.assign(bw::max_series, 99);  // left from an earlier data set
    // The 100-value length matters to the refusal test: 5900 + 100 reaches the 6000-year limit
    // exactly, while 5901 + 100 passes it.
    set_of(12, 100);
  }
  // Rebuilds the set from empty with series S1, S2, ..., all starting in 1800 with every value
  // 1.0; only the count and length matter here.
  void set_of(int series, int length) {
    bw::clear_set(set);
    std::vector<float> run(static_cast<size_t>(length), 1.0f);
    for (int i = 0; i < series; ++i) bw::append_series(set, "S" + std::to_string(i + 1), 1800, run);
  }
  // The stream is a temporary, so the file is closed and flushed before the statement ends and the
  // dialogue can open it.
  static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  // Runs the dialogue on the script; a program ending is recorded.
  void run(const std::string& script, int n = bw::max_series, const std::string& data_file = "gp.rwl") {
    // A previous run may have left the stream at end of input; clearing those state bits first
    // keeps the new script's first read from failing at once.
    in.clear();
    in.str(script);
    // Output is emptied so each run is compared alone; ended is not reset here, so tests that run
    // more than once reset it themselves.
    out.str("");
    try {
      bw::pithy(con, n, offsets, flag, data_file, set);
    } catch (const bw::ProgramEnding& e) {
      ended = e.kind;
    }
  }
  std::istringstream in;
  std::ostringstream out;
  // Declared after in and out, so both streams exist before the console is bound to them.
  bw::Console con{in, out};
  std::vector<int> offsets;
  // Starts at neither 0 nor 1, so a test can tell that the dialogue set it.
  int flag = 7;
  bw::RingSeriesSet set;
  std::optional<EndKind> ended;
};

// Offsets are refilled with 99 each round so the zeros checked come from that round's run.
TEST_F(Pith, NoFileSetsEveryOffsetToZero) {
  for (const char* answer : {"", "F", "f"}) {
    offsets.assign(bw::max_series, 99);
    flag = 1;
    run(std::string(answer) + "\n");
    EXPECT_FALSE(ended);
    EXPECT_EQ(out.str(), use_question) << answer;
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 0), bw::max_series);
  }
}

// The reminder names the data file whole, however long its path (it is
// opened with names up to 255 characters).
TEST_F(Pith, ReminderNamesTheWholeDataFile) {
  const std::string data_file = "/home/dendro/projects/network_2026/sites/high_elevation/pinus_longaeva/site_07.rwl";
  // Guards that the name really is longer than 80 characters, so a cut-off name would be caught.
  ASSERT_GT(data_file.size(), 80u);
  run("T\n/\n", bw::max_series, data_file);
  EXPECT_EQ(ended, EndKind::slash);
  EXPECT_EQ(out.str().substr(0, use_question.size() + name_question(data_file).size()),
            use_question + name_question(data_file));
}

TEST_F(Pith, MethodOneWithHeaderLines) {
  std::string text = "Pith offsets of the site\nsecond header\nthird header line\n";
  // -0 formats as "0"; the values span one to four digits so every width of the i4 field is read.
  const std::vector<int> expected = {0, 5, 12, 120, -0, 7, 33, 1, 2, 3, 4, 4000};
  for (int v : expected) {
    std::string f = std::to_string(v);
    // Each value is right-justified in four columns and followed by text that method 1 must
    // ignore.
    text += std::string(4 - f.size(), ' ') + f + "   trailing notes\n";
  }
  write("offs.txt", text);
  // Answers: true, the file name, method 1, and three header lines to skip.
  run("T\noffs.txt\n1\n3\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(flag, 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(offsets[i], expected[i]) << i;
  EXPECT_EQ(offsets[12], 0);  // after the last offset read: cleared, not kept
  EXPECT_EQ(offsets[2999], 0);
  std::string name = "offs.txt";
  // Each skipped header line is echoed with its number in three columns before "Title Line: ".
  EXPECT_EQ(out.str(), use_question + name_question("gp.rwl") + method_question + B + " Reading offset file: " + name +
                           "\n" + "  1Title Line: Pith offsets of the site\n" + "  2Title Line: second header\n" +
                           "  3Title Line: third header line\n");
}

// The trailing backslash answers the quit question only when the read fails and is left unread
// otherwise. (2x,i3) skips two columns and reads " 17" from "id 17 x"; blanks and lower case
// inside the layout are accepted; an F field and a layout without parentheses are refused.
TEST_F(Pith, MethodTwoWithTypedLayout) {
  struct Case {
    const char* layout;
    const char* text;
    std::vector<int> offsets;  // empty: the read error message is expected
  };
  const Case cases[] = {
      {"(2x,i3)", "id 17 x\nab  3\n\n", {17, 3, 0}},  // an empty line reads an all-blank field: 0
      {"(I4)", "  12\n   7\n", {12, 7}},
      {" ( 1X , I2 ) ", "x 9\n", {9}},
      {"(f6.2)", "  1.50\n", {}},  // not an integer field
      {"2x,i3", "ab 17\n", {}},    // not a layout
  };
  for (const Case& c : cases) {
    write("offs.txt", c.text);
    offsets.assign(bw::max_series, 99);
    ended.reset();
    run(std::string("t\noffs.txt\n2\n0\n") + c.layout + "\n\\\n");
    // The layout prompt is printed in every case, before the file is read.
    EXPECT_NE(out.str().find(B + " Enter format to read just the\n offset values (within parentheses)\n" +
                             P("[e.g.,(2x,i3)]")),
              std::string::npos);
    if (c.offsets.empty()) {
      EXPECT_EQ(ended, EndKind::slash) << c.layout;  // the quit after the read error
      EXPECT_NE(out.str().find("There was an error reading the pith offset"), std::string::npos) << c.layout;
      continue;
    }
    EXPECT_FALSE(ended) << c.layout;
    EXPECT_EQ(flag, 1);
    for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_EQ(offsets[i], c.offsets[i]) << c.layout << " " << i;
    // The entry after the last value read is cleared rather than left at 99.
    EXPECT_EQ(offsets[c.offsets.size()], 0) << c.layout;
  }
}

// Three thousand series and 3000 values fill the offsets exactly; the last value is 2999 % 50 =
// 49.
TEST_F(Pith, CapacityOfOffsets) {
  set_of(3000, 10);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i % 50) + "\n";
  write("full.txt", text);
  run("T\nfull.txt\n1\n0\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(offsets[2999], 2999 % 50);
  EXPECT_EQ(flag, 1);

  write("over.txt", text + "9\n");
  run("T\nover.txt\n1\n0\n");
  EXPECT_EQ(ended, EndKind::fatal);
  const std::string fatal =
      "\n"
      "          The number of pith offset values read exceeds the\n"
      "          the dimensions of the array in which they are stored\n"
      "\n"
      "          This is a fatal error, there is no recovery\n"
      "          Program Terminating\n";
  const std::string o = out.str();
  // Guards the unsigned subtraction in the substr below.
  ASSERT_GE(o.size(), fatal.size());
  EXPECT_EQ(o.substr(o.size() - fatal.size()), fatal);
  EXPECT_EQ(offsets[2999], 2999 % 50);  // the extra one was never stored

  // A smaller capacity handed in is the bound.
  ended.reset();
  write("four.txt", "1\n2\n3\n4\n");
  run("T\nfour.txt\n1\n0\n", 3);
  EXPECT_EQ(ended, EndKind::fatal);
}

TEST_F(Pith, OffsetsThatCannotBeUsedAreRefused) {
  struct Case {
    const char* text;
    const char* named;  // the series named in the refusal
  };
  // In the second case series 1 passes with 5900 + 100 = 6000 years and series 2 fails with 5901 +
  // 100 = 6001; the refusal names the series by number and identifier.
  const Case cases[] = {
      {"3\n-1\n", "Pith offset -1 of series 2 (S2) cannot be used:"},
      {"5900\n5901\n", "Pith offset 5901 of series 2 (S2) cannot be used:"},  // series of 100 values
  };
  for (const Case& c : cases) {
    write("bad.txt", c.text);
    offsets.assign(bw::max_series, 99);
    ended.reset();
    // After the refusal, RETURN leads back to the first question, which is answered F.
    run("T\nbad.txt\n1\n0\n\nF\n");
    EXPECT_FALSE(ended) << c.text;
    const std::string o = out.str();
    EXPECT_NE(o.find("\n          " + std::string(c.named) + "\n" +
                     "          an offset must be 0 or more, and the offset plus the\n"
                     "          series length may not exceed 6000 years.\n"
                     "          Hit RETURN and try again.\n" +
                     use_question),
              std::string::npos)
        << o;
    EXPECT_EQ(flag, 0);  // the second round answered F
    EXPECT_EQ(offsets[0], 0);
  }
}

TEST_F(Pith, WrongNamesMethodsAndLines) {
  write("ok.txt", "12\n");
  // A missing file, then a wrong method, then the good file.
  run("T\nnothere.txt\n\nok.txt\n3\n0\n\n1\n0\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(offsets[0], 12);
  const std::string o = out.str();
  // The missing name is shown inside a blank-padded field, followed by the choice of a new name or
  // slash.
  EXPECT_NE(o.find("\n\n          File > nothere.txt               < not found\n"
                   "          Hit return to enter a new file name or / to quit program.\n"),
            std::string::npos);
  // After the wrong method 3 the script answers 0 for header lines and RETURN, and the refusal
  // leads back to the whole method question.
  EXPECT_NE(o.find("\n          Please enter 1 or 2\n          Hit RETURN and try again.\n" + method_question),
            std::string::npos);

  // "/" at the file name ends at once.
  ended.reset();
  run("T\n/\n");
  EXPECT_EQ(ended, EndKind::slash);

  // An unreadable line: the error text, then another method, or the quit.
  write("bad.txt", "1x\n12\n");
  ended.reset();
  // "1x" fails method 1; y tries again instead of quitting, and the second try skips one header
  // line, which is the bad line.
  run("T\nbad.txt\n1\n0\ny\n1\n1\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(offsets[0], 12);  // read again with the bad line skipped as a header line
  std::string name = "bad.txt";
  EXPECT_NE(out.str().find("\n          There was an error reading the pith offset\n"
                           "          values in file  : " + name + "\n" +
                           "          Do you want to try again? or quit?\n"
                           "          enter [\\] to quit  : " + method_question),
            std::string::npos)
      << out.str();
  ended.reset();
  run("T\nbad.txt\n1\n0\n\\\n");
  EXPECT_EQ(ended, EndKind::slash);
  // The termination text follows the quit prompt on the same line, since the prompt ends without a
  // newline.
  EXPECT_EQ(out.str().substr(out.str().size() - 51), "enter [\\] to quit  :           Program Terminating\n");

  // "/" at the method question, and the end of input, end without looping.
  ended.reset();
  run("T\nok.txt\n/\n");
  EXPECT_EQ(ended, EndKind::slash);
  ended.reset();
  run("T\nok.txt\nx\n");
  // x is not a valid method and the input then runs out, so the dialogue ends with end_of_input
  // instead of asking again.
  EXPECT_EQ(ended, EndKind::end_of_input);
}

TEST_F(Pith, RealOffsetFile) {
  // One series for each of the 58 lines of the real offset file, which is copied into the fresh
  // directory first.
  set_of(58, 400);
  const std::string path = "gp_pith_offsets.txt";
  fs::copy_file(std::string(BRACKWELL_TEST_DATA_DIR) + "/pith/gp_pith_offsets.txt", path);
  run("T\n" + path + "\n1\n0\n");
  EXPECT_FALSE(ended);
  EXPECT_EQ(flag, 1);
  // The first five lines of the file, by hand: 78, 91, 147, 47, 43.
  EXPECT_EQ(offsets[0], 78);
  EXPECT_EQ(offsets[1], 91);
  EXPECT_EQ(offsets[2], 147);
  EXPECT_EQ(offsets[3], 47);
  EXPECT_EQ(offsets[4], 43);
  std::ifstream f(path);
  std::string line, last;
  int lines = 0;
  // Counts the lines and keeps the last, to check that all 58 were read in order.
  while (std::getline(f, line)) {
    ++lines;
    last = line;
  }
  EXPECT_EQ(lines, 58);
  EXPECT_EQ(offsets[57], std::stoi(last));
  EXPECT_EQ(offsets[58], 0);
}

}  // namespace
