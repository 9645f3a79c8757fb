/*
 * Checks the fixed-width field formatters against Fortran edit rules. fmt_f and fmt_i
 * right-justify a value in w columns and fill the field with stars when it does not fit. fmt_a
 * pads or cuts text, put_at writes at a column, and fmt_e writes a mantissa below 1 with an
 * exponent.
 */
#include <gtest/gtest.h>

#include "core/format.h"

namespace {

struct FCase {
  double value;
  int w, d;
  const char* expected;
};

// Fortran F and I edit rules; exact ties round half away from zero.
TEST(Format, FixedPointFields) {
  // 999.9996 rounds up to 1000.000, which still fits 8 columns; 12345.6 with 2 decimals needs 8,
  // so 6 columns give stars.
  const FCase cases[] = {
      {3.14159, 8, 3, "   3.142"},
      {-3.14159, 8, 3, "  -3.142"},
      {0.5, 6, 3, " 0.500"},
      {0.125, 5, 2, " 0.13"},      // exact tie: half away from zero
      {-0.125, 6, 2, " -0.13"},
      {2.5, 4, 0, "  3."},
      {-2.5, 4, 0, " -3."},
      {0.0005, 6, 4, "0.0005"},
      {-0.0005, 6, 4, "-.0005"},   // leading zero dropped to fit
      {-0.0005, 5, 4, "*****"},
      {12345.6, 6, 2, "******"},
      {999.9996, 8, 3, "1000.000"},
      {0.0, 8, 3, "   0.000"},
      {0.1f, 10, 8, "0.10000000"},  // float 0.1 is 0.100000001490...
      {-99.9, 8, 3, " -99.900"},
      {1.0 / 0.0, 5, 1, "*****"},
      {1e300, 8, 2, "********"},
  };
  for (const auto& c : cases) EXPECT_EQ(bw::fmt_f(c.value, c.w, c.d), c.expected) << c.value;
}

TEST(Format, IntegerFields) {
  EXPECT_EQ(bw::fmt_i(3000, 4), "3000");
  EXPECT_EQ(bw::fmt_i(42, 5), "   42");
  EXPECT_EQ(bw::fmt_i(-42, 3), "-42");
  // -420 needs 4 columns, so width 3 gives stars while -42 fits exactly.
  EXPECT_EQ(bw::fmt_i(-420, 3), "***");
  EXPECT_EQ(bw::fmt_i(12345, 4), "****");
  EXPECT_EQ(bw::fmt_i(0, 1), "0");
}

TEST(Format, TextAndColumns) {
  EXPECT_EQ(bw::fmt_a("ABC", 5), "ABC  ");
  EXPECT_EQ(bw::fmt_a("ABCDEFGHIJ", 8), "ABCDEFGH");
  std::string line = " x";
  // The line is padded with blanks so that "y" lands at index 5.
  bw::put_at(line, 6, "y");
  EXPECT_EQ(line, " x   y");
  EXPECT_EQ(bw::fmt_e(123.456, 12, 4), "  0.1235E+03");
}

}  // namespace
