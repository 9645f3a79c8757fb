/*
 * Tests the console's number conversions and its question methods. intfrm reads a whole integer
 * field with range checks, and freeform_real and freeform_int read the first value of a
 * free-format answer. A Console built over string streams answers questions from scripted lines
 * and writes its layout to the output stream. Every question kind must end the program with a
 * ProgramEnding when input runs out, and "/" ends it with the slash kind.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/console.h"
#include "core/endings.h"

namespace {

TEST(Console, IntfrmConversions) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  };
  // The last four cases sit on the 32-bit limits: 2147483648 is one past the largest int, so it
  // must be refused rather than wrap.
  const Case cases[] = {
      {"8", true, 8},         {"  -10", true, -10},  {"+5", true, 5},
      {"1 2", true, 1},       // two non-blank characters: a field of width 2 reads "1 "
      {"12 ", true, 12},      {"1.5", false, 0},     {"5x", false, 0},
      {"", false, 0},         {"   ", false, 0},     {"-", false, 0},
      {"2147483647", true, 2147483647},             {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0}, {"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    auto v = bw::intfrm(c.text);
    EXPECT_EQ(v.has_value(), c.ok) << '"' << c.text << '"';
    // A value is checked only when the case and the result both say ok, so a wrong refusal reports
    // the has_value mismatch without dereferencing an empty optional.
    if (c.ok && v) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(Console, FreeFormatNumbers) {
  EXPECT_DOUBLE_EQ(*bw::freeform_real("0.0005"), 0.0005);
  // A D exponent reads like E, and reading stops at the comma.
  EXPECT_DOUBLE_EQ(*bw::freeform_real("  1.5D-3, 7"), 1.5e-3);
  EXPECT_DOUBLE_EQ(*bw::freeform_real("2e2 x"), 200.0);
  EXPECT_FALSE(bw::freeform_real("x").has_value());
  EXPECT_FALSE(bw::freeform_real("").has_value());
  EXPECT_EQ(*bw::freeform_int(" -4 "), -4);
  EXPECT_EQ(*bw::freeform_int("51,3"), 51);
  EXPECT_FALSE(bw::freeform_int("5.0").has_value());
  EXPECT_FALSE(bw::freeform_int("x").has_value());
}

TEST(Console, AnswerKindsAndLayout) {
  // One line per question below, in order: "abc" for read_char, an empty line for the blank, all
  // blanks for the default, "-3", an empty line that read_real_free skips, "2.5d0", then "/".
  std::istringstream in("abc\r\n\n   \n-3\n\n  2.5d0\n/\n");
  std::ostringstream out;
  bw::Console con(in, out);
  EXPECT_EQ(con.read_char(), 'a');       // first raw character, CR stripped
  EXPECT_EQ(con.read_char(), ' ');       // empty line = blank
  EXPECT_EQ(*con.read_int_answer("51"), 51);  // all-blank answer takes the default
  EXPECT_EQ(*con.read_int_answer("51"), -3);
  EXPECT_DOUBLE_EQ(*con.read_real_free(), 2.5);  // empty line skipped
  try {
    con.read_int_free();
    FAIL() << "slash must end the program";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::slash);
  }
  con.prompt("Signal Free list file name", 45);
  con.at(30, "NS");
  con.line("x");
  // The prompt label is padded so that "==> " begins at index 44.
  EXPECT_EQ(out.str(), " Signal Free list file name                 ==> " + std::string(29, ' ') + "NS\n x\n");
  EXPECT_EQ(out.str().find("==> "), 44u);
}

TEST(Console, EndOfInputEndsEveryQuestionKind) {
  std::ostringstream out;
  // Each question gets a fresh Console over empty input, so one ending cannot affect the next.
  auto expect_end = [&](auto&& ask) {
    std::istringstream in("");
    bw::Console con(in, out);
    try {
      ask(con);
      FAIL() << "no ending at end of input";
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, bw::EndKind::end_of_input);
    }
  };
  expect_end([](bw::Console& c) { c.read_char(); });
  expect_end([](bw::Console& c) { c.read_text(10); });
  expect_end([](bw::Console& c) { c.read_int_answer("8"); });
  expect_end([](bw::Console& c) { c.read_real_free(); });
  expect_end([](bw::Console& c) { c.read_int_free(); });
  std::istringstream in("");
  bw::Console con(in, out);
  // wait_return is the one call here expected to return at end of input instead of throwing.
  con.wait_return();  // returns at once
  SUCCEED();
}

}  // namespace
