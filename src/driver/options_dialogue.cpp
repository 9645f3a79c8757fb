/*
 * Asks the console questions that fill RunOptions before the engine runs on a data set, and writes
 * a run-log line for each choice. Most questions loop until they get an admissible answer; a blank
 * answer takes the bracketed default, and "/" ends the program in the questions that test for it.
 * processing_options runs curve_fit_option and then other_options for every data set, but their
 * questions are put only for data set 1, or when the curve option is not reused; later data sets
 * log what RunOptions already holds. The saved_* copies of curve option, stabilization and spline
 * end mode let different_curve_fit and reuse_question put values back between attempts and between
 * data sets.
 */
#include "driver/options_dialogue.h"

#include <cmath>
#include <string>

#include "core/dialogue_lines.h"
#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"
#include "select/pith_selection.h"
#include "stats/stabilization.h"

namespace bw {

namespace {


// The row of 50 asterisks that frames the curve-fit questions on the console and in the log.
std::string star_row() { return std::string(50, '*'); }



// Only Y or y counts as yes; any other character, blank included, is no here.
bool is_yes(char c) { return c == 'Y' || c == 'y'; }

// ---- index mode ----

void log_index_mode(std::ostream& log, const RunOptions& opt) {
  // index_mode 1 logs ratios; 2 and 3 both log residuals, and 3 adds the power transformation
  // line.
  log_blank(log);
  if (opt.index_mode == 1) {
    log_line(log, "TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH");
    return;
  }
  log_line(log, "TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH");
  if (opt.index_mode == 3) log_line(log, "ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA");
}

// ---- follow-up questions of the curve-fit menus ----

int ask_friedman_alpha(Console& con) {
  // A non-numeric answer asks again without a message; a number outside 0..9, such as 12, prints
  // the range message and asks again.
  for (;;) {
    con.blank();
    con.line("Enter the Friedman tweeter (alpha) 0-9");
    con.line("An alpha=7 is suggested to begin with.");
    con.line("It imparts moderate flexibility to the");
    con.line("super smoother. Alpha=9 is the stiffest");
    con.line("and alpha=0 is the most flexible curve.");
    con.prompt("Enter your value, hit <RET> for 7", 50);
    std::optional<int> a = con.read_int_answer("7");
    if (!a) continue;
    if (*a >= 0 && *a <= 9) return *a;
    con.blank();
    con.line("Friedman tweeter not in admissible range");
  }
}

// An initial spline stiffness (years) below 2 cannot smooth anything and one
// above the longest possible series cannot follow it: both are refused with
// a one-line reason and asked again.
constexpr int min_stiffness = 2;

// Example: 1 is refused, while 2 and max_years are both accepted.
bool stiffness_admissible(int s) { return s >= min_stiffness && s <= max_years; }

void refuse_stiffness(Console& con) {
  con.blank();
  con.line("The spline stiffness must be between " + std::to_string(min_stiffness) + " and " +
           std::to_string(max_years) + " years");
}

// A non-numeric answer re-asks silently; an inadmissible number, such as 1, prints the range line
// first.
int ask_spline_stiffness(Console& con) {
  for (;;) {
    con.blank();
    con.line("For the age-dependent spline you must");
    con.line("enter a starting spline stiffness. For");
    con.line("detrending individual series, an initial");
    con.line("value that appears work well is 50 yrs.");
    con.prompt("Enter your value, hit <RET> for 50", 50);
    if (std::optional<int> s = con.read_int_answer("50")) {
      if (stiffness_admissible(*s)) return *s;
      refuse_stiffness(con);
    }
  }
}

// Any answer other than 0 or 1 redisplays the whole explanation with no error line.
int ask_spline_end_mode(Console& con) {
  for (;;) {
    con.blank();
    con.line("The end of the age-dependent spline will");
    con.line("increase to follow the ring widths. This");
    con.line("may reduce the potential for end-effect");
    con.line("bias in the final chronology, but it may");
    con.line("also result in the loss of signal due to");
    con.line("e.g. climate warming. You can force the");
    con.line("spline to not increase at the end if you");
    con.line("think you know best. Choose your poison.");
    line_with(con, "Allow the spline to incease at the end", 45, "<0>");
    prompt_with(con, "Force the spline to be non-increasing", 46, "1");
    std::optional<int> e = con.read_int_answer("0");
    if (e && (*e == 0 || *e == 1)) return *e;
  }
}

// Same range check as the per-series stiffness; only the text and the default (10) differ.
int ask_rcs_stiffness(Console& con) {
  for (;;) {
    con.blank();
    con.line("For using the age-dependent spline with RCS");
    con.line("enter an initial spline stiffness to smooth");
    con.line("the mean biologically aged-aligned tree rings.");
    con.line("A suggested initial value to try is 10 yrs.");
    con.prompt("Enter your value, hit <RET> for 10", 50);
    if (std::optional<int> s = con.read_int_answer("10")) {
      if (stiffness_admissible(*s)) return *s;
      refuse_stiffness(con);
    }
  }
}

// Window of the RCS lowess (median = false) or running-median curve: above 2
// (odd for the median) in years, or -1 to -100 percent of the series length.
int ask_rcs_window(Console& con, bool median) {
  // read_int_free gets no default here, so a non-numeric answer simply asks again. Examples: -50
  // (percent) is accepted, while 0, 1, 2 and -101 are asked again; for the median 51 is accepted
  // and 50 is refused, and for lowess 50 is accepted.
  for (;;) {
    con.blank();
    con.line(median ? "enter the median window width" : "enter the lowess window width");
    con.line(median ? "fixed for all series: a positive odd integer >2"
                    : "fixed for all series: a positive integer >2");
    con.line("and less then the shortest series length, or");
    con.line("percent of series length: a negative integer");
    con.prompt("between -1 and -100, inclusive", 45);
    std::optional<int> w = con.read_int_free();
    if (!w) continue;
    if (*w >= -100 && *w <= -1) return *w;
    if (*w > 2 && (!median || *w % 2 != 0)) return *w;
  }
}

void read_pith_offsets(Console& con, const CurveFitData& data) {
  // With no selection, or one without file positions, the offsets are checked directly against the
  // set's series.
  if (data.selection == nullptr || data.selection->file_ids.empty()) {
    pithy(con, max_series, data.pith.offsets, data.pith.flag, data.data_file, data.set);
    return;
  }
  // Offsets follow the data file's series; each is checked against the
  // rings its series keeps after the selection.
  const std::vector<int> reach = pith_reach(*data.selection, data.set);
  pithy(con, max_series, data.pith.offsets, data.pith.flag, data.data_file, data.selection->file_ids,
        reach);
}

// Codes of the General menu that a fit serves.
bool general_code_served(int c) {
  // Example: 5, 7, -1, -3, -4 and -6 through -9 are not served, so the menu is shown again.
  return c <= -10 || c == -5 || c == -2 || (c >= 0 && c <= 4) || c == 6 || c == 8 || c == 9 ||
         c >= 10;
}

// Codes of the RCS menu that a regional-curve fit serves.
bool rcs_code_served(int c) {
  // Refused here: -9 through -6, 0 and 9, which redisplay the RCS menu.
  return c <= -10 || c == -5 || (c >= -4 && c <= -1) || (c >= 1 && c <= 8) || c >= 10;
}

void show_general_menu(Console& con) {
  con.blank();
  con.line("General Curve fit options:");
  con.blank();
  con.line("Spline percent N filter (variable)  .le.  -10");
  line_with(con, "Friedman variable span smoother", 45, "-5");
  line_with(con, "Regional Curve Standardization (RCS)", 45, "-2");
  line_with(con, "Raw data average, followed by Opt 6", 46, "0");
  line_with(con, "Neg Expon/linear any slope", 46, "1");
  line_with(con, "Neg Expon/linear neg slope", 46, "2");
  line_with(con, "Linear regression any slope", 46, "3");
  line_with(con, "Linear regression neg slope", 46, "4");
  line_with(con, "Horizontal line through mean", 46, "6");
  line_with(con, "Age-dependent spline smoothing", 45, "<8>");
  line_with(con, "Median segment length spline", 46, "9");
  line_with(con, "Spline filter in years (fixed .ge. 10)", 45, "10");
  con.prompt("Opt <8> is default, hit <RET> for it", 50);
}

void show_rcs_menu(Console& con) {
  con.blank();
  con.line("Select RCS curve fit options:");
  con.blank();
  con.blank();
  static const char* const lines[] = {
      "  -5:  friedman super smoother        lower alpha (0-9) gives more local fit",
      "  -4:  robust lowess smoother         integer percent of series length <Not Yet>",
      "  -3:  median smoothing               must have odd window length <full length only>",
      "  -2:  Age-dependent spline smoothing",
      "   1:  neg expon curve, no = opt 4    f(i) = a*exp(-b*t(i)) + d    (d>0)",
      "   2:  neg expon curve, no = opt 5    f(i) = a*exp(-b*t(i)) + d    (d>0)",
      "   3:  neg expon curve  (general)     f(i) = a*exp(-b*t(i+p)) + d (any d)",
      "   4:  linear regression (any slope)  f(i) = +/-c*t(i) + d",
      "   5:  linear regression (neg slope)  f(i) = -c*t(i) + d   ",
      "   6:  horizontal line through mean   f(i) = mean(y(i)) = d",
      "   7:  hugershoff growth function     f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
      "   8:  general exponential (b = 1)    f(i) = a*t(i+p)**b * exp(-c*t(i+p)) + d",
      "  >9: cubic smoothing spline         fixed 50 pct variance cutoff",
      " <-9: cubic smoothing spline         pct n 50 pct variance cutoff",
  };
  for (const char* l : lines) con.at(3, l);
  con.blank();
  // Flushed so that the prompt is visible before the answer is read.
  con.raw(" enter  option  (x to start over)  ==> ");
  con.flush();
}

// ---- other options ----

void ask_mean_method(Console& con, RunOptions& opt) {
  con.blank();
  con.line("How to calculate the mean chronology (/ to stop):");
  line_with(con, "Non-robust arithmetic mean", 39, " 1 ");
  line_with(con, "Robust Tukey biweight mean", 39, "<2>");
  con.prompt("Robust is default, hit <RET> if you want it", 50);
  // Unlike most questions, an inadmissible character does not re-ask: it ends the program as an
  // abnormal termination.
  char c = con.read_char();
  if (c == '/') end_program(EndKind::slash, "slash answer");
  // A blank answer takes the robust biweight mean (2).
  if (c == ' ') c = '2';
  if (c == '1' || c == '2') {
    opt.mean_method = c - '0';
    return;
  }
  con.blank();
  con.line("Mean index choice not admissible");
  end_program(EndKind::abnormal, "mean index choice not admissible");
}

void ask_rbar_window(Console& con, RunOptions& opt) {
  for (;;) {
    con.blank();
    con.line("Enter running RBAR window width for variance");
    con.line("stabilization. Must be .ge. 25 years and odd.");
    con.prompt("The default window width is 51 years.", 50);
    // A blank answer gives 51; a non-numeric answer asks again without a message.
    std::optional<int> w = con.read_int_answer("51");
    if (!w) continue;
    if (*w < 25) {
      con.blank();
      con.line("Running RBAR window width must be .ge. 25");
      continue;
    }
    // An even width is raised by one rather than refused: 50 becomes 51, and the new value is
    // shown.
    if (*w % 2 == 0) {
      *w += 1;
      con.line("Running RBAR window width increased to make it odd: " + fmt_i(*w, 5));
    }
    opt.rbar_window = *w;
    return;
  }
}

void ask_stabilization(Console& con, RunOptions& opt) {
  opt.stabilization = stabilization_menu(con, 1);
}

void ask_convergence(Console& con, RunOptions& opt) {
  // Any character other than 1, 2, 3, blank or "/" redisplays the menu, as does a non-numeric
  // answer after 3.
  for (;;) {
    con.blank();
    con.line("Enter the signal free convergence test");
    con.line("based on minimizing the mean absolute");
    con.line("differences between the current and");
    con.line("preceeding chronologies:   ");
    con.line("  Original Velmar setting   1  0.0005");
    con.line("  Current default setting  <2> 0.0001");
    con.prompt("  **** Roll Your Own ****   3  X.XXXX", 50);
    char c = con.read_char();
    if (c == '/') end_program(EndKind::slash, "slash answer");
    if (c == '1') {
      opt.convergence = 0.0005f;
      return;
    }
    if (c == ' ' || c == '2') {
      opt.convergence = 0.0001f;
      return;
    }
    if (c == '3') {
      con.blank();
      con.prompt("Okay, enter YOUR convergence test", 50);
      if (std::optional<double> v = con.read_real_free()) {
        // The threshold is stored in single precision: it must still be a
        // finite number above 0 there, or the iteration could never stop.
        const float t = static_cast<float>(*v);
        // Example: 1e-50 becomes 0.0f in single precision and is refused, and so is -0.001.
        if (std::isfinite(t) && t > 0.0f) {
          opt.convergence = t;
          return;
        }
        con.blank();
        con.line("The convergence test must be a finite number above 0");
      }
    }
  }
}

}  // namespace

void index_mode_dialogue(Console& con, std::ostream& log, RunOptions& opt, int data_set_number) {
  // The loop runs only for data set 1; later data sets go straight to the log line with the index
  // mode kept from the first.
  while (data_set_number == 1) {
    con.prompt("Compute Indices by [R]atios or residual<[S]>", 50);
    char c = con.read_char();
    if (c == ' ') c = 'S';
    // Ratios clear both the residuals flag and the power transformation.
    if (c == 'R' || c == 'r') {
      opt.index_mode = 1;
      opt.residuals = 0;
      opt.power_transform = 0;
      break;
    }
    if (c == 'S' || c == 's') {
      opt.residuals = 1;
      opt.index_mode = 2;
      opt.power_transform = 0;
      con.prompt("Power transform data? <[T]>rue or [F]alse", 50);
      char t = con.read_char();
      // Blank or T turns on the power transformation (mode 3); any other answer, F included,
      // leaves plain residuals (mode 2).
      if (t == ' ' || t == 'T' || t == 't') {
        opt.power_transform = 1;
        opt.index_mode = 3;
      }
      break;
    }
    if (c == '/') {
      con.blank();
      con.line("Program Terminating");
      end_program(EndKind::slash, "slash answer");
    }
    con.blank();
    con.line("Error reading input [R] or [S]. Try again or enter / to exit");
  }
  log_index_mode(log, opt);
}

void log_curve_option(std::ostream& log, const RunOptions& opt) {
  log_blank(log);
  log_line(log, "CURVE FIT OPTION:");
  // The option's head is chosen by its code; the code follows in fmt_i's five-wide field, then the
  // alpha for -5 or the stiffness for 8.
  const int c = opt.curve_option;
  const char* head = nullptr;
  if (c <= -10) head = "SPLINE PCT N FILTER (VARIABLE) .LE. -10:";
  else if (c == -5) head = "FRIEDMAN VARIABLE SPAN SMOOTHER AND ALPHA:";
  else if (c == -2) head = "REGIONAL CURVE STANDARDIZATION (RCS):";
  else if (c == 0) head = "NO DETRENDING (MEAN OF RAW DATA):";
  else if (c == 1) head = "NEG EXPON/LINEAR ANY SLOPE:";
  else if (c == 2) head = "NEG EXPON/LINEAR NEG SLOPE:";
  else if (c == 3) head = "LINEAR REGRESSION ANY SLOPE:";
  else if (c == 4) head = "LINEAR REGRESSION NEG SLOPE:";
  else if (c == 6) head = "HORIZONTAL LINE THROUGH MEAN:";
  else if (c == 8) head = "AGE-DEPENDENT SPLINE SMOOTHING AND START:";
  else if (c == 9) head = "MEDIAN SEGMENT LENGTH SPLINE:";
  else if (c >= 10) head = "SPLINE FILTER IN YEARS (FIXED) .GE. 10:";
  // Codes with no head, such as -4, -3, 5 or 7 from the RCS menu, leave only the "CURVE FIT
  // OPTION:" heading in the log.
  if (head == nullptr) return;
  std::string s = std::string(head) + "  OPT" + fmt_i(c, 5);
  if (c == -5) s += fmt_i(static_cast<int>(opt.friedman_alpha), 5);
  if (c == 8) s += fmt_i(opt.spline_stiffness, 5);
  log_line(log, s);
}

void general_curve_menu(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data) {
  int code = 0;
  for (;;) {
    show_general_menu(con);
    // A blank answer gives the default, option 8.
    std::optional<int> c = con.read_int_answer("8");
    if (c && general_code_served(*c)) {
      code = *c;
      break;
    }
  }
  opt.curve_option = code;
  // Only the RCS answer selects the regional curve path; every other answer
  // of this menu leaves it, so that a later code is never read in the
  // regional-curve code space by mistake.
  opt.rcs_selected = code == -2 ? 1 : 0;
  // Only -5, 8, 9 and -2 have follow-up questions; every other code is used as it was chosen.
  if (code == -5) {
    opt.friedman_alpha = static_cast<float>(ask_friedman_alpha(con));
  } else if (code == 8) {
    opt.spline_stiffness = ask_spline_stiffness(con);
    opt.spline_end_mode = ask_spline_end_mode(con);
    opt.saved_spline_end_mode = opt.spline_end_mode;
  } else if (code == 9) {
    // The median segment length becomes a fixed spline in years; below 10
    // it would fall among other codes, so the shortest fixed spline is used.
    opt.curve_option = data.original_median < 10 ? 10 : data.original_median;
  } else if (code == -2) {
    opt.spline_stiffness = ask_rcs_stiffness(con);
    read_pith_offsets(con, data);
  }
  // The copy is taken after option 9 is rewritten, so later restores give the spline in years, not
  // 9.
  opt.saved_curve_option = opt.curve_option;
  log_curve_option(log, opt);
}

void rcs_curve_menu(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data) {
  int code = 0;
  for (;;) {
    show_rcs_menu(con);
    std::optional<int> c = con.read_int_free();
    // The General menu sets every field and logs the choice, so this menu returns without touching
    // opt again.
    if (!c) {
      // "x" (or anything that is not a number): start over at the General menu.
      general_curve_menu(con, log, opt, data);
      return;
    }
    if (rcs_code_served(*c)) {
      code = *c;
      break;
    }
  }
  // Both the option and its saved copy are set, and rcs_selected is forced to 1, because every
  // code here is read as a regional-curve code.
  opt.curve_option = code;
  opt.saved_curve_option = code;
  opt.rcs_selected = 1;
  if (code == -5) {
    int a = ask_friedman_alpha(con);
    opt.friedman_alpha = static_cast<float>(a);
    // The alpha is kept both as the Friedman alpha and as the RCS smoother parameter.
    opt.rcs_smoother_param = a;
  } else if (code == -4 || code == -3) {
    opt.rcs_smoother_param = ask_rcs_window(con, code == -3);
  } else if (code == -2) {
    opt.spline_stiffness = ask_rcs_stiffness(con);
  }
}

void curve_fit_option(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data,
                      bool ask) {
  // The General menu is shown when asked for, for data set 1, or when the last reuse answer was
  // not yes; otherwise the option already in opt is kept.
  if (ask || data.data_set_number == 1 || !is_yes(opt.reuse_curve_option)) {
    general_curve_menu(con, log, opt, data);
    return;
  }
  // A reused regional curve option reads this data set's own pith offsets.
  if (opt.rcs_selected == 1) read_pith_offsets(con, data);
  // The copy is refreshed so that a "no" in different_curve_fit restores this data set's option.
  opt.saved_curve_option = opt.curve_option;
  log_curve_option(log, opt);
}

void other_options(Console& con, std::ostream& log, RunOptions& opt, int data_set_number) {
  const bool first = data_set_number == 1;
  // Data set 1 asks; every data set logs the method held in opt.
  if (first) ask_mean_method(con, opt);
  log_blank(log);
  log_line(log, std::string(opt.mean_method == 1 ? "NON-ROBUST ARITHMETIC MEAN CHRONOLOGY CALCULATED:"
                                                 : "TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:") +
                    "  " + fmt_i(opt.mean_method, 5));

  if (first) ask_rbar_window(con, opt);
  log_blank(log);
  log_line(log, "RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION: " + fmt_i(opt.rbar_window, 5));

  if (first) ask_stabilization(con, opt);
  // Copied for every data set, so that different_curve_fit and reuse_question restore this value
  // after the engine run.
  opt.saved_stabilization = opt.stabilization;
  log_blank(log);
  if (opt.stabilization == 1)
    log_line(log, "ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE");
  else
    log_line(log, "ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION - STANDARD SPLINE: " +
                      fmt_i(opt.stabilization, 5));

  // Reset before the question, so a later data set runs with 0.0001 even if data set 1 chose
  // another threshold.
  opt.convergence = 0.0001f;
  if (first) ask_convergence(con, opt);
  log_blank(log);
  log_line(log, "TARVO CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE");
  log_blank(log);
  log_line(log, "FOR SPLINE AND FRIEDMAN FLEXIBLE CURVE FITS A COUNT-WEIGHTED CONVERGENCE CRITERION IS USED.");
  log_line(log, "THIS SPEEDS CONVERGENCE AND REDUCES THE CHANCES OF EXCESSIVE SIGNAL FREE ITERATIONS.");
}

void processing_options(Console& con, std::ostream& log, RunOptions& opt, const CurveFitData& data,
                        bool ask_curve) {
  curve_fit_option(con, log, opt, data, ask_curve);
  other_options(con, log, opt, data.data_set_number);
}

bool different_curve_fit(Console& con, std::ostream& log, RunOptions& opt, int data_set_number) {
  con.blank();
  con.line(star_row());
  con.blank();
  con.prompt("Want to try a different curve fit option? y/<n>", 50);
  // A blank answer becomes "n"; after trailing blanks are trimmed, only "Y" or "y" counts as yes,
  // so "yes" is a no.
  std::string a = con.read_text(4);
  if (trim(a).empty()) a = "n";
  con.blank();
  con.line(star_row());
  std::string_view t = rtrim(a);
  if (t == "Y" || t == "y") {
    const std::string changed = "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET: " + fmt_i(data_set_number, 3);
    con.blank();
    con.line(star_row());
    con.blank();
    con.line(changed);
    con.blank();
    con.line(star_row());
    log_blank(log);
    log_line(log, star_row());
    log_blank(log);
    log_line(log, changed);
    log_blank(log);
    log_line(log, star_row());
    // For another attempt, stabilization and end mode go back to their values from before the
    // engine run.
    opt.stabilization = opt.saved_stabilization;
    opt.spline_end_mode = opt.saved_spline_end_mode;
    return true;
  }
  // On no, the curve option returns to the copy taken before the engine call.
  opt.curve_option = opt.saved_curve_option;
  return false;
}

void reuse_question(Console& con, RunOptions& opt) {
  con.blank();
  con.line(star_row());
  con.blank();
  con.line("Detrend the next data set in the same way?");
  con.line("=> BE SURE TO PROCEED IN THE WAY YOU WANT!");
  con.prompt("This is your default option. Yes or No? <Y>/N", 50);
  char c = con.read_char();
  // A blank answer is stored as 'y'; any other character is stored as typed, and only Y or y is
  // reuse at the next data set.
  opt.reuse_curve_option = c == ' ' ? 'y' : c;
  con.blank();
  con.line(star_row());
  if (is_yes(opt.reuse_curve_option)) {
    con.blank();
    con.line("Same signal free curve fit option used next: " + fmt_i(opt.curve_option, 5));
    con.blank();
    con.line(star_row());
  } else if (opt.reuse_curve_option == 'N' || opt.reuse_curve_option == 'n') {
    con.blank();
    con.line("Different signal free curve fit option used next");
    con.line(star_row());
  }
  // Restored on every answer, so the next data set starts from the values saved for this one.
  opt.stabilization = opt.saved_stabilization;
  opt.spline_end_mode = opt.saved_spline_end_mode;
}

}  // namespace bw
