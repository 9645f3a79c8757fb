/*
 * Tests the dialogue that sets the run options before the engine starts. It covers index mode, the
 * General and RCS curve menus with their follow-up questions, the mean, the RBAR window,
 * stabilization, convergence, the reuse question for later data sets and the different-curve-fit
 * question. Expected console text is assembled from helpers that place marks and "==> " prompts at
 * fixed columns, so whole menus can be compared exactly. A Session holds the streams, a one-series
 * set, pith offsets and options, and records a ProgramEnding thrown by a step as a value. That
 * lets slash, abnormal and end-of-input endings be checked like any other outcome.
 */
#include <gtest/gtest.h>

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
#include "select/segment_stats.h"

namespace {

using bw::EndKind;

// ---- expected console text, built from the stated columns ----
// Console lines end without trailing blanks (marks such as " 1 " are written
// here without their last blank).

// A message line: one blank column, then the text.
std::string L(const std::string& t) { return " " + t + "\n"; }
// A line with a mark starting at column col.
std::string M(const std::string& t, int col, const std::string& mark) {
  // Pads or cuts the line so the mark starts at column col, with the leading blank as column 1;
  // col 45 gives 44 characters before the mark.
  std::string s = " " + t;
  s.resize(static_cast<size_t>(col - 1), ' ');
  return s + mark + "\n";
}
// A prompt: text, then "==> " at column col, cursor left on the line.
std::string P(const std::string& t, int col) {
  std::string s = " " + t;
  // Same padding, then "==> " with no newline, matching a cursor left on the prompt line.
  s.resize(static_cast<size_t>(col - 1), ' ');
  return s + "==> ";
}
// A menu's last line: mark at column mcol, prompt at column 50.
std::string MP(const std::string& t, int mcol, const std::string& mark) {
  // Drops M's newline, then pads to 49 characters so the prompt starts at column 50 on the same
  // line as the mark.
  std::string s = M(t, mcol, mark);
  s.pop_back();
  s.resize(49, ' ');
  return s + "==> ";
}
const std::string B = "\n";

// The default "<8>" starts at column 45 so that its digit lines up with the single-digit marks at
// 46; two-character marks such as -5 also start at 45.
const std::string general_menu =
    B + L("General Curve fit options:") + B + L("Spline percent N filter (variable)  .le.  -10") +
    M("Friedman variable span smoother", 45, "-5") + M("Regional Curve Standardization (RCS)", 45, "-2") +
    M("Raw data average, followed by Opt 6", 46, "0") + M("Neg Expon/linear any slope", 46, "1") +
    M("Neg Expon/linear neg slope", 46, "2") + M("Linear regression any slope", 46, "3") +
    M("Linear regression neg slope", 46, "4") + M("Horizontal line through mean", 46, "6") +
    M("Age-dependent spline smoothing", 45, "<8>") + M("Median segment length spline", 46, "9") +
    M("Spline filter in years (fixed .ge. 10)", 45, "10") + P("Opt <8> is default, hit <RET> for it", 50);

const std::string stiffness_question =
    B + L("For the age-dependent spline you must") + L("enter a starting spline stiffness. For") +
    L("detrending individual series, an initial") + L("value that appears work well is 50 yrs.") +
    P("Enter your value, hit <RET> for 50", 50);

// Compared character for character with the program output, so this text must match it exactly.
const std::string end_question =
    B + L("The end of the age-dependent spline will") + L("increase to follow the ring widths. This") +
    L("may reduce the potential for end-effect") + L("bias in the final chronology, but it may") +
    L("also result in the loss of signal due to") + L("e.g. climate warming. You can force the") +
    L("spline to not increase at the end if you") + L("think you know best. Choose your poison.") +
    M("Allow the spline to incease at the end", 45, "<0>") +
    MP("Force the spline to be non-increasing", 46, "1");

// The blank in " 1" puts the digit in the same column as the 2 inside "<2>".
const std::string mean_question =
    B + L("How to calculate the mean chronology (/ to stop):") + M("Non-robust arithmetic mean", 39, " 1") +
    M("Robust Tukey biweight mean", 39, "<2>") + P("Robust is default, hit <RET> if you want it", 50);

const std::string rbar_question = B + L("Enter running RBAR window width for variance") +
                                  L("stabilization. Must be .ge. 25 years and odd.") +
                                  P("The default window width is 51 years.", 50);

// MP puts the last mark, ">+9", and the prompt on one line.
const std::string stabilization_question =
    B + L("Additional spline variance stabilization?") + M("No additional spline stabilization", 39, " 0") +
    M("Age-dependent spline stabilization", 39, "<1>") + M("Smoothing spline (percent N cutoff)", 39, "<-9") +
    MP("Smoothing spline (fixed Yrs cutoff)", 39, ">+9");

const std::string convergence_question =
    B + L("Enter the signal free convergence test") + L("based on minimizing the mean absolute") +
    L("differences between the current and") + L("preceeding chronologies:") +
    L("  Original Velmar setting   1  0.0005") + L("  Current default setting  <2> 0.0001") +
    P("  **** Roll Your Own ****   3  X.XXXX", 50);

const std::string friedman_question =
    B + L("Enter the Friedman tweeter (alpha) 0-9") + L("An alpha=7 is suggested to begin with.") +
    L("It imparts moderate flexibility to the") + L("super smoother. Alpha=9 is the stiffest") +
    L("and alpha=0 is the most flexible curve.") + P("Enter your value, hit <RET> for 7", 50);

const std::string rcs_stiffness_question =
    B + L("For using the age-dependent spline with RCS") + L("enter an initial spline stiffness to smooth") +
    L("the mean biologically aged-aligned tree rings.") + L("A suggested initial value to try is 10 yrs.") +
    P("Enter your value, hit <RET> for 10", 50);

// These three prompts carry no leading empty line; the pith question starts with one.
const std::string index_question = P("Compute Indices by [R]atios or residual<[S]>", 50);
const std::string power_question = P("Power transform data? <[T]>rue or [F]alse", 50);
const std::string pith_question = B + P("Use a pith offset file? [T]rue or <[F]>alse", 50);

// Lines logged after the convergence answer; the later-data-set test expects them again in data
// set 2's log.
const std::string convergence_log =
    B + L("TARVO CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE") + B +
    L("FOR SPLINE AND FRIEDMAN FLEXIBLE CURVE FITS A COUNT-WEIGHTED CONVERGENCE CRITERION IS USED.") +
    L("THIS SPEEDS CONVERGENCE AND REDUCES THE CHANCES OF EXCESSIVE SIGNAL FREE ITERATIONS.");

// ---- scripted sessions ----

struct Session {
  // The streams are declared before con because members are built in declaration order, so they
  // exist when the Console is built over them.
  std::istringstream in;
  std::ostringstream out;
  bw::Console con{in, out};
  std::ostringstream log;
  bw::RingSeriesSet set;
  bw::PithOffsets pith;
  bw::RunOptions opt;
  // Median segment length handed to the menus; answer 9 at the General menu turns it into the
  // fixed spline length.
  int median = 100;
  std::optional<EndKind> ended;

  // Every session starts with one 30-year series, AAA01, beginning in 1900.
  explicit Session(const std::string& script) : in(script) {
    std::vector<float> run(30, 1.0f);
    bw::append_series(set, "AAA01", 1900, run);
  }
  bw::CurveFitData data(int number) { return {number, median, "site.rwl", set, pith}; }
  // Runs one step; a program ending is recorded instead of propagating.
  void run(const std::function<void()>& step) {
    try {
      step();
    } catch (const bw::ProgramEnding& e) {
      ended = e.kind;
    }
  }
  // The whole dialogue of data set `number` up to the engine.
  void data_set(int number) {
    run([&] {
      bw::index_mode_dialogue(con, log, opt, number);
      bw::processing_options(con, log, opt, data(number));
    });
  }
};

TEST(OptionsDialogue, ReturnEverywhereGivesTheDefaults) {
  // Nine Returns: index, power, curve menu, stiffness, end mode, mean, RBAR window, stabilization
  // and convergence.
  Session s(std::string(9, '\n'));
  s.data_set(1);
  ASSERT_FALSE(s.ended);
  EXPECT_EQ(s.opt.index_mode, 3);
  EXPECT_EQ(s.opt.residuals, 1);
  EXPECT_EQ(s.opt.power_transform, 1);
  EXPECT_EQ(s.opt.curve_option, 8);
  EXPECT_EQ(s.opt.spline_stiffness, 50);
  EXPECT_EQ(s.opt.spline_end_mode, 0);
  EXPECT_EQ(s.opt.saved_spline_end_mode, 0);
  EXPECT_EQ(s.opt.rcs_selected, 0);
  EXPECT_EQ(s.opt.mean_method, 2);
  EXPECT_EQ(s.opt.rbar_window, 51);
  EXPECT_EQ(s.opt.stabilization, 1);
  EXPECT_EQ(s.opt.saved_stabilization, 1);
  EXPECT_EQ(s.opt.convergence, 0.0001f);
  EXPECT_EQ(s.opt.count_weighted, 'y');
  // The stream must be exhausted, which shows that each question used exactly one line.
  EXPECT_EQ(s.in.get(), std::char_traits<char>::eof()) << "every Return was one answer";

  EXPECT_EQ(s.out.str(), index_question + power_question + general_menu + stiffness_question + end_question +
                             mean_question + rbar_question + stabilization_question + convergence_question);
  EXPECT_EQ(s.log.str(),
            B + L("TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH") +
                L("ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA") + B + L("CURVE FIT OPTION:") +
                L("AGE-DEPENDENT SPLINE SMOOTHING AND START:  OPT    8   50") + B +
                L("TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2") + B +
                L("RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    51") + B +
                L("ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE") + convergence_log);
}

// One table over the questions of data set 1: the answers typed up to and
// at the question, and the outcome (a field value, a message, or an end).
TEST(OptionsDialogue, AnswersAtEachQuestion) {
  // Prefixes that reach each question with default answers before it.
  const std::string to_curve = "\n\n";                 // index, power
  // Each prefix adds one Return per question passed; to_mean assumes the default option 8, whose
  // stiffness and end-mode questions follow the menu.
  const std::string to_mean = to_curve + "\n\n\n";     // menu, stiffness, end mode
  const std::string to_rbar = to_mean + "\n";
  const std::string to_stab = to_rbar + "\n";
  const std::string to_conv = to_stab + "\n";
  // Twelve Returns are more than any dialogue asks after these prefixes; lines left over are
  // simply not read.
  const std::string rest(12, '\n');  // defaults for whatever follows

  struct Case {
    const char* what;
    std::string script;
    std::optional<EndKind> end;
    std::function<bool(const bw::RunOptions&)> check;
    const char* shown;  // text that must appear on the console (or "")
  };
  using O = const bw::RunOptions&;
  // Cases to note: "1 2" is read as 1; 5, 7, -1, -3 and -9 are refused in turn before -12 is
  // taken; an RBAR window of 30 is raised to the odd 31; "abc" for a custom convergence shows the
  // question again; and input that stops after the 5 ends with end_of_input.
  const std::vector<Case> cases = {
      {"index /", "/\n", EndKind::slash, nullptr, "\n Program Terminating\n"},
      {"index x then default", "x\n" + rest, std::nullopt, [](O o) { return o.index_mode == 3; },
       "\n Error reading input [R] or [S]. Try again or enter / to exit\n"},
      {"index r", "r\n" + rest, std::nullopt,
       [](O o) { return o.index_mode == 1 && o.residuals == 0 && o.power_transform == 0; }, ""},
      {"index S, power f", "S\nf\n" + rest, std::nullopt,
       [](O o) { return o.index_mode == 2 && o.residuals == 1 && o.power_transform == 0; }, ""},
      {"index s, power t", "s\nt\n" + rest, std::nullopt, [](O o) { return o.index_mode == 3; }, ""},
      {"curve /", to_curve + "/\n", EndKind::slash, nullptr, ""},
      {"curve 1 2 reads 1", to_curve + "1 2\n" + rest, std::nullopt, [](O o) { return o.curve_option == 1; }, ""},
      {"curve 5x asks again", to_curve + "5x\n3\n" + rest, std::nullopt, [](O o) { return o.curve_option == 3; }, ""},
      {"curve codes no fit serves ask again", to_curve + "5\n7\n-1\n-3\n-9\n  -12\n" + rest, std::nullopt,
       [](O o) { return o.curve_option == -12 && o.rcs_selected == 0; }, ""},
      {"curve 6, 0, 10", to_curve + "6\n" + rest, std::nullopt, [](O o) { return o.curve_option == 6; }, ""},
      {"curve 10", to_curve + "10\n" + rest, std::nullopt, [](O o) { return o.curve_option == 10; }, ""},
      {"friedman default", to_curve + "-5\n" + rest, std::nullopt,
       [](O o) { return o.curve_option == -5 && o.friedman_alpha == 7.0f; }, ""},
      {"friedman 10 then 3", to_curve + "-5\n10\n3\n" + rest, std::nullopt,
       [](O o) { return o.friedman_alpha == 3.0f; }, "\n Friedman tweeter not in admissible range\n"},
      {"friedman /", to_curve + "-5\n/\n", EndKind::slash, nullptr, ""},
      {"stiffness x then 35", to_curve + "8\nx\n35\n" + rest, std::nullopt,
       [](O o) { return o.spline_stiffness == 35; }, ""},
      {"stiffness /", to_curve + "\n/\n", EndKind::slash, nullptr, ""},
      {"end mode 2 asks again, 1", to_curve + "\n\n2\n1\n" + rest, std::nullopt,
       [](O o) { return o.spline_end_mode == 1 && o.saved_spline_end_mode == 1; }, ""},
      {"end mode /", to_curve + "\n\n/\n", EndKind::slash, nullptr, ""},
      {"rcs stiffness default", to_curve + "-2\n\n\n" + rest, std::nullopt,
       [](O o) { return o.curve_option == -2 && o.rcs_selected == 1 && o.spline_stiffness == 10; }, ""},
      {"rcs stiffness /", to_curve + "-2\n/\n", EndKind::slash, nullptr, ""},
      {"mean /", to_mean + "/\n", EndKind::slash, nullptr, ""},
      {"mean 3 ends abnormally", to_mean + "3\n", EndKind::abnormal, nullptr,
       "\n Mean index choice not admissible\n"},
      {"mean 1", to_mean + "1\n" + rest, std::nullopt, [](O o) { return o.mean_method == 1; }, ""},
      {"rbar /", to_rbar + "/\n", EndKind::slash, nullptr, ""},
      {"rbar 24 then 30", to_rbar + "24\n30\n" + rest, std::nullopt, [](O o) { return o.rbar_window == 31; },
       "\n Running RBAR window width must be .ge. 25\n"},
      {"rbar x then 25", to_rbar + "x\n25\n" + rest, std::nullopt, [](O o) { return o.rbar_window == 25; }, ""},
      {"stabilization /", to_stab + "/\n", EndKind::slash, nullptr, ""},
      {"stabilization 5, -9, 9 then -10", to_stab + "5\n-9\n9\n-10\n" + rest, std::nullopt,
       [](O o) { return o.stabilization == -10 && o.saved_stabilization == -10; }, ""},
      {"stabilization 0", to_stab + "0\n" + rest, std::nullopt, [](O o) { return o.stabilization == 0; }, ""},
      {"convergence /", to_conv + "/\n", EndKind::slash, nullptr, ""},
      {"convergence 1", to_conv + "1\n", std::nullopt, [](O o) { return o.convergence == 0.0005f; }, ""},
      {"convergence 9 asks again", to_conv + "9\n2\n", std::nullopt, [](O o) { return o.convergence == 0.0001f; },
       ""},
      {"convergence 3 /", to_conv + "3\n/\n", EndKind::slash, nullptr, ""},
      {"convergence 3 abc shows all again", to_conv + "3\nabc\n3\n0.002\n", std::nullopt,
       [](O o) { return o.convergence == 0.002f; }, ""},
      {"end of input at the menu", to_curve + "5\n", EndKind::end_of_input, nullptr, ""},
      {"end of input at the convergence question", to_conv + "7\n", EndKind::end_of_input, nullptr, ""},
  };
  // Each case gets its own Session, so no answers carry over between cases.
  for (const Case& c : cases) {
    Session s(c.script);
    s.data_set(1);
    EXPECT_EQ(s.ended, c.end) << c.what;
    // Cases that end have no check, since their options are not compared.
    if (c.check) { EXPECT_TRUE(c.check(s.opt)) << c.what; }
    // An empty shown string has a NUL first character, which skips the console search.
    if (*c.shown) { EXPECT_NE(s.out.str().find(c.shown), std::string::npos) << c.what; }
  }
}

TEST(OptionsDialogue, ReaskedQuestionsShowTheirTextAgain) {
  // Index and power default; 5 is refused and the menu shown again, then defaults for the menu,
  // stiffness, end mode and mean. RBAR 24 is refused and 30 raised to 31; stabilization 5 is
  // refused and -10 taken. Convergence 3 asks for a custom value, "x" shows the question again,
  // and 1 is taken.
  Session s("\n\n5\n\n\n\n\n24\n30\n5\n-10\n3\nx\n1\n");
  s.data_set(1);
  ASSERT_FALSE(s.ended);
  const std::string out = s.out.str();
  EXPECT_EQ(out, index_question + power_question + general_menu + general_menu + stiffness_question +
                     end_question + mean_question + rbar_question + B +
                     L("Running RBAR window width must be .ge. 25") + rbar_question +
                     L("Running RBAR window width increased to make it odd:    31") + stabilization_question +
                     stabilization_question + convergence_question + B +
                     P("Okay, enter YOUR convergence test", 50) + convergence_question);
  // A negative stabilization such as -10 is logged with the standard-spline wording and its value.
  EXPECT_NE(s.log.str().find(B + L("ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION - STANDARD SPLINE:   -10")),
            std::string::npos);
  EXPECT_NE(s.log.str().find(B + L("RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    31")),
            std::string::npos);
}

TEST(OptionsDialogue, CurveOptionLogLines) {
  struct Case {
    int option;
    std::string line;
  };
  // The -5 line shows alpha 4 and the 8 line shows stiffness 35, both set before the call; -4 gets
  // the heading alone.
  const Case cases[] = {
      {-10, "SPLINE PCT N FILTER (VARIABLE) .LE. -10:  OPT  -10"},
      {-5, "FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:  OPT   -5    4"},
      {-2, "REGIONAL CURVE STANDARDIZATION (RCS):  OPT   -2"},
      {0, "NO DETRENDING (MEAN OF RAW DATA):  OPT    0"},
      {1, "NEG EXPON/LINEAR ANY SLOPE:  OPT    1"},
      {2, "NEG EXPON/LINEAR NEG SLOPE:  OPT    2"},
      {3, "LINEAR REGRESSION ANY SLOPE:  OPT    3"},
      {4, "LINEAR REGRESSION NEG SLOPE:  OPT    4"},
      {6, "HORIZONTAL LINE THROUGH MEAN:  OPT    6"},
      {8, "AGE-DEPENDENT SPLINE SMOOTHING AND START:  OPT    8   35"},
      {9, "MEDIAN SEGMENT LENGTH SPLINE:  OPT    9"},
      {10, "SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT   10"},
      {-4, ""},  // a code no heading names: the heading only
  };
  for (const Case& c : cases) {
    bw::RunOptions o;
    o.curve_option = c.option;
    o.friedman_alpha = 4.0f;
    o.spline_stiffness = 35;
    std::ostringstream log;
    bw::log_curve_option(log, o);
    EXPECT_EQ(log.str(), B + L("CURVE FIT OPTION:") + (c.line.empty() ? "" : L(c.line))) << c.option;
  }
}

TEST(OptionsDialogue, MedianSegmentLengthOption) {
  // Lengths 180, 187, 188, 190: the median 187.5 loses its fraction.
  bw::RingSeriesSet lengths;
  // Four series starting in 1800 with lengths 190, 187, 180 and 188; sorted, the middle pair 187
  // and 188 gives 187.5.
  for (int n : {190, 187, 180, 188}) bw::append_series(lengths, "L", 1800, std::vector<float>(static_cast<size_t>(n), 1.0f));
  Session s("9\n");
  s.median = bw::segment_stats(lengths).five[2];
  EXPECT_EQ(s.median, 187);
  s.run([&] { bw::general_curve_menu(s.con, s.log, s.opt, s.data(1)); });
  // Answer 9 becomes a fixed spline of 187 years, logged under the fixed-years heading as option
  // 187.
  EXPECT_EQ(s.opt.curve_option, 187);
  EXPECT_EQ(s.log.str(), B + L("CURVE FIT OPTION:") + L("SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT  187"));

  Session t("9\n");
  t.median = 7;  // below the shortest fixed spline
  t.run([&] { bw::general_curve_menu(t.con, t.log, t.opt, t.data(1)); });
  // A median of 7 is raised to 10 and logged as option 10.
  EXPECT_EQ(t.opt.curve_option, 10);
  EXPECT_EQ(t.log.str(), B + L("CURVE FIT OPTION:") + L("SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT   10"));
}

const std::string stars = std::string(50, '*');

TEST(OptionsDialogue, LaterDataSetsKeepAnswersAndResetConvergence) {
  // Data set 1: ratios, option 1, arithmetic mean, RBAR 31, no stabilization,
  // convergence 1 (0.0005); reuse answered with Return; data set 2 asks nothing.
  Session s("r\n1\n1\n31\n0\n1\n\n");
  s.data_set(1);
  ASSERT_FALSE(s.ended);
  EXPECT_EQ(s.opt.convergence, 0.0005f);
  const std::string log1 = s.log.str();
  EXPECT_NE(log1.find(convergence_log), std::string::npos);

  s.out.str("");
  s.opt.stabilization = 5;  // as the engine may leave it; put back at the end of the data set
  // Return accepts the default Y; the stabilization of 5 goes back to the 0 chosen for data set 1.
  s.run([&] { bw::reuse_question(s.con, s.opt); });
  EXPECT_EQ(s.out.str(), B + L(stars) + B + L("Detrend the next data set in the same way?") +
                             L("=> BE SURE TO PROCEED IN THE WAY YOU WANT!") +
                             P("This is your default option. Yes or No? <Y>/N", 50) + B + L(stars) + B +
                             L("Same signal free curve fit option used next:     1") + B + L(stars));
  EXPECT_EQ(s.opt.reuse_curve_option, 'y');
  EXPECT_EQ(s.opt.stabilization, 0);

  s.out.str("");
  s.log.str("");
  // With reuse set to 'y', data set 2 asks nothing yet logs the same lines, and its convergence is
  // back at the default 0.0001.
  s.data_set(2);
  ASSERT_FALSE(s.ended);
  EXPECT_EQ(s.out.str(), "");  // nothing asked
  EXPECT_EQ(s.log.str(), log1);  // the same lines, convergence lines included
  EXPECT_EQ(s.opt.convergence, 0.0001f);
  EXPECT_EQ(s.opt.curve_option, 1);
  EXPECT_EQ(s.opt.rbar_window, 31);
  EXPECT_EQ(s.opt.mean_method, 1);
}

TEST(OptionsDialogue, NotReusingShowsTheGeneralMenuForTheNextDataSet) {
  // N and n print the "Different" message and x prints no choice message; in all three cases the
  // next curve_fit_option shows the General menu and reads 3.
  for (const char* answer : {"N", "n", "x"}) {
    Session s(std::string(answer) + "\n3\n");
    s.run([&] { bw::reuse_question(s.con, s.opt); });
    if (std::string(answer) != "x") {
      EXPECT_NE(s.out.str().find(B + L(stars) + B + L("Different signal free curve fit option used next") + L(stars)),
                std::string::npos);
    } else {
      EXPECT_EQ(s.out.str().find("option used next"), std::string::npos);
    }
    s.out.str("");
    s.run([&] { bw::curve_fit_option(s.con, s.log, s.opt, s.data(2)); });
    EXPECT_EQ(s.out.str(), general_menu) << answer;
    EXPECT_EQ(s.opt.curve_option, 3) << answer;
  }
}

TEST(OptionsDialogue, ReusedOptionKeepsFollowUpsAndRcsReadsPithAgain) {
  // Data set 1 takes RCS with stiffness 12 and no pith file.
  Session s("-2\n12\nF\n");
  s.run([&] { bw::curve_fit_option(s.con, s.log, s.opt, s.data(1)); });
  EXPECT_EQ(s.opt.curve_option, -2);
  EXPECT_EQ(s.opt.rcs_selected, 1);
  EXPECT_EQ(s.opt.spline_stiffness, 12);
  EXPECT_EQ(s.out.str(), general_menu + rcs_stiffness_question + pith_question);
  EXPECT_EQ(s.log.str(), B + L("CURVE FIT OPTION:") + L("REGIONAL CURVE STANDARDIZATION (RCS):  OPT   -2"));

  // Data set 2 reuses it: no menu, no stiffness, but its own pith dialogue,
  // which clears offsets left from data set 1.
  s.pith.offsets[0] = 44;
  s.pith.flag = 1;
  // clear() resets the end-of-input state left by the first script before the new input is set.
  s.in.clear();
  s.in.str("\n");
  s.out.str("");
  s.log.str("");
  s.run([&] { bw::curve_fit_option(s.con, s.log, s.opt, s.data(2)); });
  EXPECT_FALSE(s.ended);
  EXPECT_EQ(s.out.str(), pith_question);
  EXPECT_EQ(s.pith.offsets[0], 0);
  EXPECT_EQ(s.pith.flag, 0);
  EXPECT_EQ(s.opt.spline_stiffness, 12);
  EXPECT_EQ(s.log.str(), B + L("CURVE FIT OPTION:") + L("REGIONAL CURVE STANDARDIZATION (RCS):  OPT   -2"));

  // A later General menu answer other than -2 leaves the RCS path.
  s.in.clear();
  s.in.str("4\n");
  // With the extra true argument, the call shows the General menu and reads an answer even though
  // the option is being reused; 4 replaces -2 and clears rcs_selected.
  s.run([&] { bw::curve_fit_option(s.con, s.log, s.opt, s.data(2), true); });
  EXPECT_EQ(s.opt.curve_option, 4);
  EXPECT_EQ(s.opt.rcs_selected, 0);
}

TEST(OptionsDialogue, RcsCurveMenu) {
  const std::string rcs_menu =
      B + L("Select RCS curve fit options:") + B + B +
      "    -5:  friedman super smoother        lower alpha (0-9) gives more local fit\n"
      "    -4:  robust lowess smoother         integer percent of series length <Not Yet>\n"
      "    -3:  median smoothing               must have odd window length <full length only>\n"
      "    -2:  Age-dependent spline smoothing\n"
      "     1:  neg expon curve, no = opt 4    f(i) = a*exp(-b*t(i)) + d    (d>0)\n"
      "     2:  neg expon curve, no = opt 5    f(i) = a*exp(-b*t(i)) + d    (d>0)\n"
      "     3:  neg expon curve  (general)     f(i) = a*exp(-b*t(i+p)) + d (any d)\n"
      "     4:  linear regression (any slope)  f(i) = +/-c*t(i) + d\n"
      "     5:  linear regression (neg slope)  f(i) = -c*t(i) + d\n"
      "     6:  horizontal line through mean   f(i) = mean(y(i)) = d\n"
      "     7:  hugershoff growth function     f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d\n"
      "     8:  general exponential (b = 1)    f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d\n"
      "    >9: cubic smoothing spline         fixed 50 pct variance cutoff\n"
      "   <-9: cubic smoothing spline         pct n 50 pct variance cutoff\n" +
      B + " enter  option  (x to start over)  ==> ";
  // The window question for lowess (-4) or median (-3); the median version also demands an odd
  // width, and the prompt sits at column 45.
  auto window = [](bool median) {
    return B + L(median ? "enter the median window width" : "enter the lowess window width") +
           L(median ? "fixed for all series: a positive odd integer >2" : "fixed for all series: a positive integer >2") +
           L("and less then the shortest series length, or") + L("percent of series length: a negative integer") +
           P("between -1 and -100, inclusive", 45);
  };

  struct Case {
    const char* what;
    const char* script;
    std::optional<EndKind> end;
    int option;
    int smoother;
    std::string out;  // expected console text ("" = not compared)
  };
  // smoother is the expected rcs_smoother_param. The lowess window refuses 0, 2 and -101 and takes
  // -100. The median window refuses the even 4. The Friedman default puts 7 into both alpha
  // fields. "x" leaves for the General menu, where 6 clears rcs_selected.
  const std::vector<Case> cases = {
      {"lowess window 0, 2, -101 ask again", "-4\n0\n2\n-101\n-100\n", std::nullopt, -4, -100,
       rcs_menu + window(false) + window(false) + window(false) + window(false)},
      {"lowess window 3", "-4\n3\n", std::nullopt, -4, 3, ""},
      {"median window even asks again", "-3\n4\n5\n", std::nullopt, -3, 5,
       rcs_menu + window(true) + window(true)},
      {"median window -1", "-3\n-1\n", std::nullopt, -3, -1, ""},
      {"friedman alpha into both fields", "-5\n\n", std::nullopt, -5, 7, rcs_menu + friedman_question},
      {"rcs spline stiffness", "-2\n15\n", std::nullopt, -2, 0, rcs_menu + rcs_stiffness_question},
      {"codes no fit serves show the menu again", "0\n9\n-6\n-9\n7\n", std::nullopt, 7, 0,
       rcs_menu + rcs_menu + rcs_menu + rcs_menu + rcs_menu},
      {"fixed spline", "  -12 \n", std::nullopt, -12, 0, rcs_menu},
      {"empty lines are skipped", "\n\n5\n", std::nullopt, 5, 0, rcs_menu},
      {"/ ends at once", "/\n", EndKind::slash, -2, 0, rcs_menu},
      {"/ at the window", "-4\n/\n", EndKind::slash, -4, 0, ""},
      {"x goes to the General menu", "x\n6\n", std::nullopt, 6, 0, rcs_menu + general_menu},
      {"end of input", "0\n", EndKind::end_of_input, -2, 0, ""},
  };
  for (const Case& c : cases) {
    Session s(c.script);
    s.opt.curve_option = -2;  // as the driver sets it before the menu
    s.opt.rcs_selected = 1;
    s.run([&] { bw::rcs_curve_menu(s.con, s.log, s.opt, s.data(1)); });
    EXPECT_EQ(s.ended, c.end) << c.what;
    if (c.end) continue;
    EXPECT_EQ(s.opt.curve_option, c.option) << c.what;
    EXPECT_EQ(s.opt.rcs_smoother_param, c.smoother) << c.what;
    if (!c.out.empty()) { EXPECT_EQ(s.out.str(), c.out) << c.what; }
    // Only cases whose name mentions the General menu expect rcs_selected to be cleared and lines
    // written to the log.
    const bool via_general = std::string(c.what).find("General") != std::string::npos;
    EXPECT_EQ(s.opt.rcs_selected, via_general ? 0 : 1) << c.what;
    // Only a detour through the General menu logs anything.
    EXPECT_EQ(s.log.str().empty(), !via_general) << c.what;
  }
  // Alpha 3 goes into both friedman_alpha and the smoother field; RCS stiffness 15 goes into
  // spline_stiffness.
  Session f("-5\n3\n");
  f.run([&] { bw::rcs_curve_menu(f.con, f.log, f.opt, f.data(1)); });
  EXPECT_EQ(f.opt.friedman_alpha, 3.0f);
  EXPECT_EQ(f.opt.rcs_smoother_param, 3);
  Session k("-2\n15\n");
  k.run([&] { bw::rcs_curve_menu(k.con, k.log, k.opt, k.data(1)); });
  EXPECT_EQ(k.opt.spline_stiffness, 15);
}

TEST(OptionsDialogue, DifferentCurveFitQuestion) {
  const std::string question = B + L(stars) + B + P("Want to try a different curve fit option? y/<n>", 50) + B + L(stars);
  const std::string changed = "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET:   2";
  struct Case {
    const char* answer;
    bool yes;
  };
  // Only "y" and "Y" followed by blanks count as yes; a leading blank, "yes", "n" or an empty
  // answer count as no.
  for (const Case& c : {Case{"y", true}, Case{"Y  ", true}, Case{"", false}, Case{"yes", false}, Case{" y", false},
                        Case{"n", false}}) {
    Session s(std::string(c.answer) + "\n");
    s.opt.curve_option = 3;
    s.opt.saved_curve_option = 6;
    s.opt.stabilization = 20;
    s.opt.saved_stabilization = 1;
    s.opt.spline_end_mode = 0;
    s.opt.saved_spline_end_mode = 1;
    bool yes = false;
    s.run([&] { yes = bw::different_curve_fit(s.con, s.log, s.opt, 2); });
    EXPECT_EQ(yes, c.yes) << c.answer;
    // On yes, the change message goes to both the console and the log, stabilization and end mode
    // are restored from their saved copies, and curve_option keeps 3.
    if (c.yes) {
      EXPECT_EQ(s.out.str(), question + B + L(stars) + B + L(changed) + B + L(stars));
      EXPECT_EQ(s.log.str(), B + L(stars) + B + L(changed) + B + L(stars));
      EXPECT_EQ(s.opt.stabilization, 1);
      EXPECT_EQ(s.opt.spline_end_mode, 1);
      EXPECT_EQ(s.opt.curve_option, 3);
    } else {
      EXPECT_EQ(s.out.str(), question) << c.answer;
      EXPECT_EQ(s.log.str(), "");
      // On no, curve_option falls back to the saved 6 and nothing is logged.
      EXPECT_EQ(s.opt.curve_option, 6);
    }
  }
}

}  // namespace
