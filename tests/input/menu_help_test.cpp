// The input format menu, its help and the file view, with scripted answers.
#include <gtest/gtest.h>

#include <sstream>

#include "core/endings.h"
#include "input/input_help.h"
#include "input/load_menu.h"
#include "input_test_util.h"

namespace bw {
namespace {

using test::ScriptedConsole;

// A single Tucson decade line holding two values and then 999. It loads as one series of two
// years.
const std::string tucson = "A       1950     1     2   999\n";

// The menu must be byte-exact, because tests count how many times it appears in the output.
const char* const menu_text =
    "\n"
    "                  __ Input Data Format Menu __\n"
    "                  _____________________________\n"
    "\n"
    "                  Raw ring-widths (Decade) <[1]>\n"
    "                  Chronologies (Index)      [2]\n"
    "                  Single Column             [3]\n"
    "                  Multiple Columns          [4]\n"
    "                  Enter zer0 for HELP       [0]\n"
    "\n"
    "                  Hit <RET> for optn 1 DERO RWL\n"
    "                  _____________________________\n"
    "\n"
    " Enter a value [0-4], <RET> for [1], or [Q]uit   ==> ";

// The search resumes one character after each hit, so overlapping matches count. For example, "aa"
// occurs 3 times in "aaaa".
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// menus counts how often the menu is shown. Every case ends up reading the Tucson line, so there
// is always one series. In the "7" case, the empty line answers the warning's wait before 1 is
// entered.
TEST(FormatMenu, Answers) {
  struct Case {
    const char* name;
    const char* answers;
    int menus;  // times the menu is shown
    int series;
  };
  const Case cases[] = {
      {"empty answer reads Tucson ring widths", "\n", 1, 1},
      {"answer 1", "1\n", 1, 1},
      {"a blank first character counts as empty", " 3\n", 1, 1},
      {"7 warns and shows the menu again", "7\n\n1\n", 2, 1},
      {"a letter shows the menu again", "x\n-\n1\n", 3, 1},
      {"0 opens the help, 0 there returns to the menu", "0\n0\n1\n", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream file(tucson);
    ScriptedConsole sc(c.answers);
    RingSeriesSet set;
    EXPECT_EQ(loaddat(sc.con, file, set), 0) << sc.text();
    EXPECT_EQ(set.series_count, c.series);
    // rfind at position 0 checks that the output begins with the menu.
    EXPECT_EQ(sc.text().rfind(menu_text, 0), 0u);
    EXPECT_EQ(occurrences(sc.text(), menu_text), static_cast<size_t>(c.menus));
    // This phrase is absent even for " 3", showing that the blank first character led to the
    // default Tucson reader and not to single column.
    EXPECT_EQ(sc.text().find("header lines to skip"), std::string::npos);
  }
  // The "7" case is run again, only to check the warning's exact layout.
  std::istringstream file(tucson);
  ScriptedConsole sc("7\n\n1\n");
  RingSeriesSet set;
  loaddat(sc.con, file, set);
  // The wait line's own 13 leading blanks are its whole indentation.
  EXPECT_NE(sc.text().find("==> \n WARNING: You must enter a value between 0 and 7\n" + std::string(13, ' ') +
                           "Hit RETURN to Continue\n"),
            std::string::npos);
}

// Q or q ends the program with the slash kind. Running out of answers at any prompt ends it with
// end_of_input. A normal return from loaddat counts as a failure.
TEST(FormatMenu, EndingAnswers) {
  struct Case {
    const char* answers;
    EndKind kind;
  };
  const Case cases[] = {
      {"Q\n", EndKind::slash},
      {"q\n", EndKind::slash},
      {"", EndKind::end_of_input},
      {"x\n", EndKind::end_of_input},       // menu again, then the input ends
      {"3\n", EndKind::end_of_input},       // at the header-line question
      {"4\n0\n", EndKind::end_of_input},    // at the column count
      {"4\n0\n3\n", EndKind::end_of_input}, // at the sentinel
      {"0\n", EndKind::end_of_input},       // in the help menu
      {"0\n1\n", EndKind::end_of_input},    // an example's wait returns, then the help menu meets the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers);
    std::istringstream file(tucson);
    ScriptedConsole sc(c.answers);
    RingSeriesSet set;
    try {
      loaddat(sc.con, file, set);
      ADD_FAILURE() << "the program did not end";
    } catch (const ProgramEnding& e) {
      EXPECT_EQ(e.kind, c.kind);
    }
  }
}

// The five leading columns line up with the line-number field, such as "   1 ". A digit marks
// every tenth character, up to 100.
const std::string ruler =
    "     .........1.........2.........3.........4.........5.........6.........7.........8.........9........10";

// In the output, a tab and a bell character each show as one space, so "bell\a here" becomes "bell
// here". The CR is dropped. With only three lines, the final prompt offers just "more" or m.
TEST(FileView, ThreeLinesWithTabsAndControlCharacters) {
  std::istringstream file("one\ttwo\r\nbell\a here\nlast\n");
  ScriptedConsole sc("m\n");
  snoop(sc.con, file);
  EXPECT_EQ(sc.text(),
            "\n snooping in the data file (first 100 characters/line):\n" + ruler +
                "\n"
                "   1 one two\n"
                "   2 bell  here\n"
                "   3 last\n"
                "\n end-of-snoop:     3 lines read\n"
                "\n more <ret> or return to main program <m> ");
  // The file is back at its start.
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first, "one\ttwo\r");
}

TEST(FileView, FiveAtATimeAndReadToEnd) {
  std::string text;
  for (int k = 1; k <= 12; ++k) text += "line " + std::to_string(k) + std::string(120, 'x') + "\n";
  const std::string more = "\n more <ret>, read to end <e>, return to main program <m> ";
  {
    SCOPED_TRACE("e after the first five: the last five lines, 80 characters");
    std::istringstream file(text);
    ScriptedConsole sc("e\nm\n");
    snoop(sc.con, file);
    const std::string t = sc.text();
    EXPECT_EQ(occurrences(t, more), 1u);
    EXPECT_NE(t.find("   5 line 5" + std::string(94, 'x') + "\n"), std::string::npos);  // 100 characters
    EXPECT_EQ(t.find("   6 line 6"), std::string::npos);
    EXPECT_NE(t.find("\n last 5 lines in file (first 80 characters):\n" + ruler + "\n   8 line 8" +
                     std::string(74, 'x') + "\n"),
              std::string::npos);
    EXPECT_NE(t.find("  12 line 12" + std::string(73, 'x') + "\n\n end-of-snoop:    12 lines read\n"),
              std::string::npos);
  }
  {
    SCOPED_TRACE("return shows the next five with the ruler; m returns at once");
    std::istringstream file(text);
    ScriptedConsole sc("\nm\n");
    snoop(sc.con, file);
    const std::string t = sc.text();
    EXPECT_EQ(occurrences(t, more), 2u);
    EXPECT_NE(t.find(more + ruler + "\n   6 line 6"), std::string::npos);
    EXPECT_TRUE(t.ends_with(more + "\n end-of-snoop:    10 lines read\n")) << t;
  }
  {
    // The empty answer at the end prompt restarts the view from the first line, and m then leaves
    // it.
    SCOPED_TRACE("anything but m at the end starts the view again");
    std::istringstream file("a\nb\n");
    ScriptedConsole sc("\nm\n");
    snoop(sc.con, file);
    EXPECT_EQ(occurrences(sc.text(), "snooping in the data file"), 2u);
  }
}

// After each step the help menu appears again: at the start, after the file view, after example 1,
// after example 4 and after the warning, for five in all. The final empty line leaves the help.
TEST(InputHelp, MenuExamplesAndFileView) {
  const char* const help_menu =
      "\n"
      " _____   Input Format Help Menu    _____\n"
      " Raw ring-widths (mm-decade)          [1]\n"
      " Chronologies (index-decade)          [2]\n"
      " Single Column                        [3]\n"
      " Multiple Columns                     [4]\n"
      " Enter zero when finished             [0]\n"
      " Enter H for further help\n"
      " ________________________________________\n"
      " Enter a value between  [0-4]       : ";
  std::istringstream file("a\tb\nc\nd\n");
  // H: file view (m leaves it); 1: example and wait; 4: two waits; 8: warning; 0: back.
  ScriptedConsole sc("H\nm\n1\n\n4\n\n\n8\n\n");
  dathlp(sc.con, file);
  const std::string t = sc.text();
  EXPECT_EQ(t.rfind(std::string("\n Select a file type to see an example.\n") + help_menu, 0), 0u);
  EXPECT_EQ(occurrences(t, help_menu), 5u);
  EXPECT_NE(t.find(std::string(help_menu) + "\n snooping in the data file"), std::string::npos);
  EXPECT_NE(t.find("   1 a b\n"), std::string::npos);
  EXPECT_NE(t.find("end-of-snoop:     3 lines read"), std::string::npos);
  EXPECT_NE(t.find("\n rrw - decade format\n\n Example:\n HBM01A  1940"), std::string::npos);
  EXPECT_NE(t.find(" HBM01A  2000  1567   721  1316 -9999\n"), std::string::npos);
  EXPECT_NE(t.find("\n Multiple Columns\n\n This format requires you to provide the total number\n"),
            std::string::npos);
  EXPECT_NE(t.find("\n  <Hit Return to continue>\n\n Example 2:  Sentinel = -9.9\n"), std::string::npos);
  // The example texts shown in this script print this closing line three times between them.
  EXPECT_EQ(occurrences(t, "und so veite, und so veite, ...\n"), 3u);
  EXPECT_EQ(occurrences(t, "\n <Hit Return to continue>\n"), 2u);
  EXPECT_NE(t.find(": \n You must enter a value between 0 and 4\n\n"), std::string::npos);
  // The help's file view leaves the file at its start.
  std::string first;
  std::getline(file, first);
  EXPECT_EQ(first, "a\tb");
}

// After the help's file view the file is read from its start.
TEST(InputHelp, FileViewThenLoad) {
  // The script is: 0 opens the help, h opens the file view, m leaves it, the empty lines leave the
  // help and then choose the default Tucson reader. A year count of 2 shows that the data line was
  // read in full.
  std::istringstream file(tucson);
  ScriptedConsole sc("0\nh\nm\n\n\n");
  RingSeriesSet set;
  EXPECT_EQ(loaddat(sc.con, file, set), 0) << sc.text();
  EXPECT_EQ(set.series_count, 1);
  EXPECT_EQ(set.year_count[0], 2);
}

}  // namespace
}  // namespace bw
