// Answers that cannot work are refused with a one-line reason and asked
// again; console lines carry no trailing blanks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/ring_series_set.h"
#include "core/run_options.h"
#include "driver/options_dialogue.h"
#include "input/pith_offsets.h"

namespace {

using bw::EndKind;

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

struct Session {
  std::istringstream in;
  std::ostringstream out;
  bw::Console con{in, out};
  std::ostringstream log;
  bw::RingSeriesSet set;
  bw::PithOffsets pith;
  bw::RunOptions opt;
  std::optional<EndKind> ended;

  explicit Session(const std::string& script) : in(script) {
    std::vector<float> run(30, 1.0f);
    bw::append_series(set, "AAA01", 1900, run);
  }
  void run(const std::function<void()>& step) {
    try {
      step();
    } catch (const bw::ProgramEnding& e) {
      ended = e.kind;
    }
  }
  void other_options() {
    run([&] { bw::other_options(con, log, opt, 1); });
  }
  void general_menu() {
    run([&] { bw::general_curve_menu(con, log, opt, {1, 100, "site.rwl", set, pith}); });
  }
  void rcs_menu() {
    run([&] { bw::rcs_curve_menu(con, log, opt, {1, 100, "site.rwl", set, pith}); });
  }
};

const std::string convergence_reason = " The convergence test must be a finite number above 0\n";
const std::string convergence_menu_head = " Enter the signal free convergence test\n";

// Mean, RBAR and stabilization by Return, then the convergence answers.
TEST(FriendlierAnswers, ConvergenceThresholdMustBeFiniteAndAboveZero) {
  struct Case {
    const char* typed;    // the value typed after choosing 3
    int refusals;         // one-line reasons shown
    float stored;         // the threshold finally stored
  };
  const Case cases[] = {
      {"0.0002\n", 0, 0.0002f},
      {"0\n3\n0.001\n", 1, 0.001f},
      {"-0.5\n3\n0.001\n", 1, 0.001f},
      {"1e39\n3\n0.001\n", 1, 0.001f},   // finite as a double, infinite in single precision
      {"1e-60\n3\n0.001\n", 1, 0.001f},  // above 0 as a double, 0 in single precision
      {"1d400\n3\n-1\n3\n5\n", 2, 5.0f},  // overflow, then below 0, then a large but usable value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s(std::string("\n\n\n3\n") + c.typed);
    s.other_options();
    ASSERT_FALSE(s.ended) << s.out.str();
    EXPECT_EQ(s.opt.convergence, c.stored);
    const std::string o = s.out.str();
    EXPECT_EQ(occurrences(o, convergence_reason), static_cast<size_t>(c.refusals));
    // Every refusal shows the whole question again.
    EXPECT_EQ(occurrences(o, convergence_menu_head), static_cast<size_t>(c.refusals + 1));
    // The reason follows an empty line, right after the answer.
    if (c.refusals > 0) {
      EXPECT_NE(o.find("==> \n" + convergence_reason + "\n" + convergence_menu_head), std::string::npos);
    }
  }
}

TEST(FriendlierAnswers, UnreadableConvergenceStillShowsTheQuestionWithoutReason) {
  Session s("\n\n\n3\nabc\n3\n0.01\n");
  s.other_options();
  ASSERT_FALSE(s.ended);
  EXPECT_EQ(s.opt.convergence, 0.01f);
  EXPECT_EQ(occurrences(s.out.str(), convergence_reason), 0u);
  EXPECT_EQ(occurrences(s.out.str(), convergence_menu_head), 2u);
}

const std::string stiffness_reason = " The spline stiffness must be between 2 and 6000 years\n";

// Option 8 (then the end mode by Return) and the RCS stiffness of both
// menus: below 2 and above 6000 are refused with the reason.
TEST(FriendlierAnswers, InitialSplineStiffnessIsBetween2And6000) {
  struct Case {
    const char* typed;
    int refusals;
    int stored;
  };
  const Case cases[] = {
      {"2\n", 0, 2},
      {"6000\n", 0, 6000},
      {"1\n2\n", 1, 2},
      {"0\n-50\n6001\n2000000000\n77\n", 4, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    {
      Session s(std::string("8\n") + c.typed + "\n");
      s.general_menu();
      ASSERT_FALSE(s.ended) << s.out.str();
      EXPECT_EQ(s.opt.curve_option, 8);
      EXPECT_EQ(s.opt.spline_stiffness, c.stored);
      EXPECT_EQ(occurrences(s.out.str(), stiffness_reason), static_cast<size_t>(c.refusals));
      EXPECT_EQ(occurrences(s.out.str(), " For the age-dependent spline you must\n"),
                static_cast<size_t>(c.refusals + 1));
    }
    {
      // RCS from the General menu: stiffness, then no pith offset file.
      Session s(std::string("-2\n") + c.typed + "F\n");
      s.general_menu();
      ASSERT_FALSE(s.ended) << s.out.str();
      EXPECT_EQ(s.opt.curve_option, -2);
      EXPECT_EQ(s.opt.spline_stiffness, c.stored);
      EXPECT_EQ(occurrences(s.out.str(), stiffness_reason), static_cast<size_t>(c.refusals));
    }
    {
      // The RCS curve-fit menu's -2.
      Session s(std::string("-2\n") + c.typed);
      s.rcs_menu();
      ASSERT_FALSE(s.ended) << s.out.str();
      EXPECT_EQ(s.opt.spline_stiffness, c.stored);
      EXPECT_EQ(occurrences(s.out.str(), stiffness_reason), static_cast<size_t>(c.refusals));
      EXPECT_EQ(occurrences(s.out.str(), " For using the age-dependent spline with RCS\n"),
                static_cast<size_t>(c.refusals + 1));
    }
  }
}

TEST(FriendlierAnswers, DefaultStiffnessesNeedNoChange) {
  Session s("8\n\n\n");
  s.general_menu();
  EXPECT_EQ(s.opt.spline_stiffness, 50);
  Session r("-2\n\n");
  r.rcs_menu();
  EXPECT_EQ(r.opt.spline_stiffness, 10);
  EXPECT_EQ(occurrences(s.out.str() + r.out.str(), stiffness_reason), 0u);
}

TEST(ConsoleLines, WholeLinesEndWithoutTrailingBlanks) {
  std::istringstream in;
  std::ostringstream out;
  bw::Console con(in, out);
  con.line("name padded                 ");
  con.line("   ");
  con.raw_line("  raw line   ");
  con.at(11, "at column 11   ");
  con.at(11, "    ");
  con.blank();
  con.raw("raw text stays  ");
  con.prompt("Question", 20);
  EXPECT_EQ(out.str(),
            " name padded\n"
            "\n"
            "  raw line\n"
            "          at column 11\n"
            "\n"
            "\n"
            "raw text stays  "
            " Question          ==> ");
}

}  // namespace
