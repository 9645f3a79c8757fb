// Edit-descriptor layouts and reading values with them.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/edit_layout.h"

namespace bw {
namespace {

TEST(EditLayout, ParsesOrRefuses) {
  struct Case {
    const char* text;
    bool ok;
    size_t items;  // expanded items when ok
  };
  const Case cases[] = {
      {"(10F8.3)", true, 10},
      {"( 10 f 8 . 3 )", true, 10},  // blanks ignored, lower case
      {"(I4)", true, 1},
      {"(2X,5I5)", true, 6},
      {"(3(I2,1X),F6.2)", true, 7},
      {"(E12.4,D10.3,E12.4E2)", true, 3},
      {"(I4/I4)", true, 3},
      {"(X,I3)", true, 2},
      {"(8F5.0  )", true, 8},
      {"", false, 0},
      {"()", false, 0},
      {"10F8.3", false, 0},       // no parentheses
      {"(10F8.3", false, 0},
      {"(3X)", false, 0},         // no data descriptor
      {"(/)", false, 0},
      {"(0F8.3)", false, 0},      // zero repeat count
      {"(F0.0)", false, 0},       // zero width
      {"(F8)", false, 0},         // F needs decimals
      {"(F3.5)", false, 0},       // more decimals than the width
      {"(I99999)", false, 0},     // absurd width
      {"(99999I5)", false, 0},    // absurd repeat count
      {"(10000(10000I1))", false, 0},
      {"(2(I3,(I2)))", false, 0},  // groups nest one level only
      {"(I4,(2X))", false, 0},     // the group reading would revert to holds no data
      {"(A8)", false, 0},
      {"(%s%s%n)", false, 0},
      {"(I4)X", false, 0},
      {"(,I4)", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto layout = parse_layout(c.text);
    ASSERT_EQ(layout.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(layout->items.size(), c.items);
    }
  }
}

TEST(EditLayout, FieldRules) {
  struct Case {
    const char* field;
    int decimals;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"  1.25", 2, true, 1.25},
      {"   125", 2, true, 1.25},  // no point: d implied decimals
      {"      ", 3, true, 0.0},   // all blank reads 0
      {" 1 2 5", 1, true, 12.5},  // blanks ignored
      {"-1.5E2", 0, true, -150.0},
      {"1.5D-1", 0, true, 0.15},
      {"  15+2", 1, true, 150.0},  // signed exponent without the letter
      {"   -.5", 3, true, -0.5},
      {"  12e1", 1, true, 12.0},   // 12 with one implied decimal, times 10
      {"   1.x", 2, false, 0},
      {"     -", 0, false, 0},
      {"  1..2", 0, false, 0},
      {"  1E  ", 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    auto v = read_real_field(c.field, c.decimals);
    ASSERT_EQ(v.has_value(), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(*v, c.value);
    }
  }
  EXPECT_EQ(read_int_field("    "), 0);
  EXPECT_EQ(read_int_field(" -1 2"), -12);
  EXPECT_EQ(read_int_field("+7"), 7);
  EXPECT_FALSE(read_int_field(" 1.0"));
  EXPECT_FALSE(read_int_field("  - "));
  EXPECT_FALSE(read_int_field("99999999999"));
  EXPECT_EQ(read_int_field("-2147483648"), -2147483648LL);
  // Decimal text goes straight to single precision.
  EXPECT_EQ(read_real_field_f("0.1", 0), 0.1f);
}

TEST(EditLayout, ReadsValuesFromLines) {
  struct Case {
    const char* name;
    const char* layout;
    const char* text;
    int n;
    LayoutReadStatus status;
    std::vector<double> values;
    const char* rest;  // next line left in the stream
  };
  const Case cases[] = {
      {"reverts to the start without groups", "(3F4.1)", "  10  20  30\r\n  40\nnext\n", 4,
       LayoutReadStatus::ok, {1.0, 2.0, 3.0, 4.0}, "next"},
      {"short line padded with blanks", "(3I4)", "   7\n   8\n", 4, LayoutReadStatus::ok, {7, 0, 0, 8}, ""},
      // After the last value, the "/" before the next data descriptor still
      // moves on a line.
      {"skip and next line", "(2X,I2/I3)", "xx12\n345\nxx99\nnext\nafter\n", 3, LayoutReadStatus::ok,
       {12, 345, 99}, "after"},
      {"reverts to the last group", "(I2,2(I3))", " 1  2  3\n  4  5\n", 5, LayoutReadStatus::ok, {1, 2, 3, 4, 5},
       ""},
      {"a field that is not a number", "(2I3)", "  1 ab\n", 2, LayoutReadStatus::error, {1}, ""},
      {"the file ends first", "(2I3)", "  1  2\n", 3, LayoutReadStatus::unexpected_end, {1, 2}, ""},
      {"empty file", "(I3)", "", 1, LayoutReadStatus::unexpected_end, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = parse_layout(c.layout);
    ASSERT_TRUE(layout);
    std::istringstream in(c.text);
    std::vector<double> out(static_cast<size_t>(c.n), -1.0);
    LayoutReadResult r = read_layout_values(in, *layout, out);
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(r.values_read, static_cast<int>(c.values.size()));
    for (size_t k = 0; k < c.values.size(); ++k) EXPECT_DOUBLE_EQ(out[k], c.values[k]);
    for (size_t k = c.values.size(); k < out.size(); ++k) EXPECT_EQ(out[k], -1.0);  // untouched
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, c.rest);
  }
}

}  // namespace
}  // namespace bw
