// End of input at questions all through the dialogue: the run stops at once
// with the end-of-input message and status 1, whatever the question, and
// what was finished before is on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

const std::string end_of_input =
    "==> \n\n End of input: no answer could be read.\n"
    " Abnormal termination of program Brackwell_Version    48v_erida\n\n Hit RETURN to Quit\n";

// Answers that take neth019.rwl with every default up to the engine.
const std::string defaults = std::string(11, '\n');
// Regional curve standardization without pith offsets, defaults otherwise.
const std::string rcs = "\n\n\n\n-2\n\n\n" + std::string(4, '\n');

struct Case {
  const char* what;
  std::string stdin_text;  // everything the run reads, list file name included
  const char* question;    // text of the line the last prompt is on
  // Files that must hold what they hold at this point: "" none, "spectra"
  // the spectra file of data set 1, "outputs" its chronology blocks in the
  // summary files.
  const char* done = "";
  const char* log_has = "";  // a line the run log must already hold
};

TEST(EndOfInput, AtQuestionsAllThroughTheDialogue) {
  const std::string L = "list.txt\n";
  const std::vector<Case> cases = {
      // driver and input
      {"list file name", "", "Signal Free list file name"},
      {"input format menu", L, "Enter a value [0-4], <RET> for [1], or [Q]uit"},
      {"index mode", L + "\n", "Compute Indices by [R]atios or residual<[S]>"},
      {"power transformation", L + "\nS\n", "Power transform data? <[T]>rue or [F]alse"},
      // series selection
      {"selection menu", L + "\n\n\n", "Keep series over a COMMON PERIOD only", "", " TOTAL SERIES READ IN:"},
      {"minimum segment length", L + "\n\n\n2\n", "Enter the MINIMUM segment length"},
      // processing options
      {"curve-fit menu", L + "\n\n\n\n", "Opt <8> is default, hit <RET> for it"},
      {"spline stiffness", L + "\n\n\n\n\n", "Enter your value, hit <RET> for 50"},
      {"spline end", L + "\n\n\n\n\n\n", "Force the spline to be non-increasing"},
      {"Friedman alpha", L + "\n\n\n\n-5\n", "Enter your value, hit <RET> for 7"},
      {"RCS stiffness", L + "\n\n\n\n-2\n", "Enter your value, hit <RET> for 10"},
      {"pith offset file?", L + "\n\n\n\n-2\n\n", "Use a pith offset file? [T]rue or <[F]>alse"},
      {"pith offset file name", L + "\n\n\n\n-2\n\nT\n", "Okay? So enter pith offset file name here"},
      {"pith offset reading method", L + "\n\n\n\n-2\n\nT\npith.txt\n", "Enter option number"},
      {"mean", L + std::string(7, '\n'), "Robust is default, hit <RET> if you want it"},
      {"RBAR window", L + std::string(8, '\n'), "The default window width is 51 years."},
      {"stabilization option", L + std::string(9, '\n'), "Smoothing spline (fixed Yrs cutoff)  >+9"},
      {"convergence menu", L + std::string(10, '\n'), "**** Roll Your Own ****   3  X.XXXX"},
      {"own convergence", L + std::string(10, '\n') + "3\n", "Okay, enter YOUR convergence test"},
      // the engine
      {"first-pass stabilization review", L + defaults, "Happy with this spline stabilization? <Y>/N", "",
       " CONSTANT ADDED TO ALL MEASUREMENTS"},
      {"stabilization menu of the review", L + defaults + "N\n", "Smoothing spline (fixed Yrs cutoff)  >+9", "",
       " DEFAULT AGE-DEPENDENT SPLINE VARIANCE STABILIZATION APPLIED"},
      {"signal-free stabilization review", L + defaults + "\n", "Happy with this spline stabilization? <Y>/N", "",
       " FINAL ITERATION WITH CONVERGENCE"},
      {"regional curve: different detrending?", L + rcs, "Different RCS detrending? [T]rue or <[F]>alse"},
      {"regional curve: truncate?", L + rcs + "\n", "Truncate Regional Curve?  [T]rue or <[F]>alse"},
      {"regional curve: truncation age", L + rcs + "\nT\n", "in the estimation of the Regional model"},
      {"regional curve: plot lots?", L + rcs + "\n\n", "Plot lots of tree rings?  [T]rue or <[F]>alse"},
      {"RCS curve-fit menu", L + rcs + "T\n", "enter  option  (x to start over)"},
      {"RCS lowess window", L + rcs + "T\n-4\n", "between -1 and -100, inclusive"},
      {"final RCS detrending?", L + rcs + "\n\n\n\n\n", "Final RCS chronology detrending? Y/<N>"},
      {"final RCS spline", L + rcs + "\n\n\n\n\nY\n", "Smoothing spline (fixed Yrs cutoff)  >+9"},
      {"final RCS review", L + rcs + "\n\n\n\n\nY\n30\n", "Happy with the final RCS detrending? <Y>/N"},
      // after the engine
      {"different curve fit?", L + defaults + "\n\n", "Want to try a different curve fit option? y/<n>", "spectra"},
      {"reuse question", L + defaults + "\n\n\n", "This is your default option. Yes or No? <Y>/N", "outputs"},
      {"curve-fit menu of data set 2", "two.txt\n" + defaults + "\n\n\nN\n\n\n", "Opt <8> is default, hit <RET> for it",
       "outputs", ""},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session s = prepare_session("end_of_input",
                                      {test_data("neth019.rwl"), test_data("cana165.rwl"),
                                       Input(test_data("gp_pith_offsets.txt"), "pith.txt")},
                                      "neth019.rwl\n");
    testutil::write_file(s.dir / "two.txt", "neth019.rwl\ncana165.rwl\n");
    const testutil::ProgramRun r = testutil::run_in(s.dir, c.stdin_text, headless);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("Normal termination"), std::string::npos);
    // The run ends at the question named, right after its prompt.
    ASSERT_GE(r.out.size(), end_of_input.size());
    const size_t end_at = r.out.size() - end_of_input.size();
    EXPECT_EQ(r.out.substr(end_at), end_of_input) << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
    const size_t line_at = r.out.rfind('\n', end_at);
    const std::string prompt_line = r.out.substr(line_at == std::string::npos ? 0 : line_at + 1,
                                                 end_at - (line_at == std::string::npos ? 0 : line_at + 1));
    EXPECT_NE(prompt_line.find(c.question), std::string::npos) << "[" << prompt_line << "]";

    // The summary files are closed with what was finished: nothing, or the
    // four blocks of data set 1, as its index file holds them.
    const std::string done = c.done;
    std::vector<IndexBlock> blocks;
    if (done == "outputs") blocks = read_index_blocks(s.file("neth019_crns_tuc.txt"), "neth019_crns_tuc.txt");
    for (int k = 0; k < 4; ++k) {
      const char* name = std::array{"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"}[size_t(k)];
      ASSERT_TRUE(s.has(name)) << name;
      EXPECT_EQ(s.file(name), blocks.size() == 4 ? blocks[size_t(k)].text : "") << name;
    }
    EXPECT_EQ(s.has("neth019_crns_col.txt"), done == "outputs");
    EXPECT_EQ(s.has("neth019_spectra.txt"), !done.empty());
    if (*c.log_has) {
      EXPECT_NE(s.file("neth019_out_v48v_erida.txt").find(c.log_has), std::string::npos) << c.log_has;
    }
  }
}

// The last wait, after the normal end, ends quietly at end of input.
TEST(EndOfInput, AtTheFinalWaitAfterANormalEnd) {
  const Session s = run_session("end_of_input_final", {test_data("neth019.rwl")}, "neth019.rwl\n",
                                defaults + "\n\n\n\n");
  EXPECT_EQ(s.run.status, 0);
  const std::string tail = "\n Normal termination of program Brackwell_Version    48v_erida\n\n Hit RETURN to Quit";
  ASSERT_GE(s.run.out.size(), tail.size());
  EXPECT_EQ(s.run.out.substr(s.run.out.size() - tail.size()), tail);
  EXPECT_EQ(s.run.out.find("End of input"), std::string::npos);
}

}  // namespace
}  // namespace e2e
