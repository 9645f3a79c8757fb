// The driver's engine loop with a fake engine: restarts with the constant,
// the option each call starts with, RCS re-selection, the power
// transformation lines; and the curve option saved when a menu is answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/console.h"
#include "driver/batch.h"
#include "driver/engine_loop.h"
#include "driver/options_dialogue.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// Scripted reactions of the fake engine, one per call. finish clears retry_count, restart raises
// it by one, option6_restart also switches option 0 to 6, reselect requests another RCS curve, and
// exhaust sets retry_count to 11.
enum class Act { finish, restart, option6_restart, reselect, exhaust };

// What the fake engine saw on entry to each call. first_value is the first ring of the first
// series, which shows whether the data were restored from the backup and shifted by the constant.
struct Call {
  int curve_option;
  int retry_count;
  float added_constant;
  float first_value;
  int rcs_selected;
};

struct LoopRun {
  std::vector<Call> calls;
  std::string console;
  std::string log;
  bw::RunOptions options;
};

// Overlapping matches are counted too, because each search resumes one character after the
// previous match.
size_t count_of(const std::string& s, const std::string& what) {
  size_t c = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++c;
  return c;
}

// Runs engine_loop once on a two-series set with plots off and a run log in the temp directory,
// reading console answers from input. Returns the calls the fake recorded, the console and log
// text, and the options the loop left behind.
LoopRun run_loop(const std::vector<Act>& acts, const std::string& input, bw::RunOptions options) {
  // The process id keeps this log file apart from those of other test processes running at the
  // same time.
  const fs::path log_path = fs::temp_directory_path() / ("brackwell_engine_loop_" + std::to_string(::getpid()) + ".txt");
  std::istringstream in(input);
  std::ostringstream out;
  bw::Console con(in, out);
  bw::DriverState st;
  st.options = options;
  st.plots = bw::make_plot_layer(con, bw::PlotMode::off);
  st.run_log.open(log_path);
  bw::append_series(st.set, "A", 1900, std::vector<float>{1.5f, 1.25f, 1.0f, 2.0f});
  bw::append_series(st.set, "B", 1901, std::vector<float>{0.5f, 0.75f, 1.0f});
  bw::recompute_set_span(st.set);
  // The backup keeps the unshifted values; the table test expects every call to see 1.5 plus that
  // call's constant, so each call starts from these restored values.
  st.backup = st.set.values;
  // The curve-fit data names data set 1 and site.rwl and refers to the same set and pith offsets
  // held in the driver state.
  const bw::CurveFitData data{1, 4, "site.rwl", st.set, st.pith};

  LoopRun run;
  size_t next = 0;
  auto fake = [&](bw::Console&, std::ostream&, const bw::EngineInput& input, bw::RunOptions& opt,
                  bw::EngineState&, bw::PlotLayer&) {
    // rcs_reselect is cleared at entry, so it is set when the call returns only if that call's act
    // was reselect.
    opt.rcs_reselect = 0;  // as the engine does at entry
    run.calls.push_back({opt.curve_option, opt.retry_count, opt.added_constant, input.set.values[0][0], opt.rcs_selected});
    // Calls beyond the script act as finish, so an unexpected extra restart still ends the loop.
    const Act act = next < acts.size() ? acts[next++] : Act::finish;
    switch (act) {
      case Act::finish: opt.retry_count = 0; break;
      case Act::restart: opt.retry_count += 1; break;
      case Act::option6_restart:
        // Imitates the engine switching option 0 to 6; the table row expects the next call to
        // start from 0 again.
        if (opt.curve_option == 0) opt.curve_option = 6;
        opt.retry_count += 1;
        break;
      case Act::reselect: opt.rcs_reselect = 1; break;
      // The table row with this act expects no further call and expects 11 to remain in the
      // options afterwards.
      case Act::exhaust: opt.retry_count = 11; break;
    }
  };
  // The fake takes the engine's place and receives the console, run log, input, options, engine
  // state and plot layer.
  bw::engine_loop(con, st, "site.rwl", data, fake);
  st.run_log.close();
  run.console = out.str();
  run.log = testutil::read_file(log_path);
  run.options = st.options;
  fs::remove(log_path);
  return run;
}

TEST(EngineLoop, Table) {
  bw::RunOptions plain;
  // Setting the saved option equal to the current one gives each restart the same starting option,
  // 8.
  plain.saved_curve_option = plain.curve_option = 8;
  bw::RunOptions raw = plain;
  raw.saved_curve_option = raw.curve_option = 0;
  bw::RunOptions rcs = plain;
  rcs.saved_curve_option = rcs.curve_option = -2;
  rcs.rcs_selected = 1;
  bw::RunOptions left_over = plain;
  left_over.retry_count = 11;  // an earlier curve fit of the data set ran out of restarts

  struct Row {
    const char* what;
    std::vector<Act> acts;
    std::string input;
    bw::RunOptions options;
    std::vector<int> entry_options;
    std::vector<int> entry_retries;
    int final_retry;
    int begins;  // "OKAY, LET US BEGIN:" lines
  };
  // Each row holds the scripted acts, the console input and the starting options, then the
  // expected option and retry count on entry to each call, the retry count left at the end, and
  // the number of begin lines. In the RCS row, reselect shows the menu, the answer 4 becomes the
  // second call's option with retries back at 0, and a second begin line appears.
  const Row rows[] = {
      {"three restarts, then finished", {Act::restart, Act::restart, Act::restart, Act::finish}, "", plain,
       {8, 8, 8, 8}, {0, 1, 2, 3}, 0, 1},
      {"option 0 turned into 6 by the engine: the restart starts from 0", {Act::option6_restart, Act::finish}, "", raw,
       {0, 0}, {0, 1}, 0, 1},
      {"another regional curve: the RCS menu, then option 4", {Act::reselect, Act::finish}, "4\n", rcs,
       {-2, 4}, {0, 0}, 0, 2},
      {"restarts exhausted: no further call", {Act::exhaust}, "", plain, {8}, {0}, 11, 1},
      {"a new curve fit starts without restarts", {Act::finish}, "", left_over, {8}, {0}, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const LoopRun r = run_loop(row.acts, row.input, row.options);
    ASSERT_EQ(r.calls.size(), row.entry_options.size());
    for (size_t k = 0; k < r.calls.size(); ++k) {
      EXPECT_EQ(r.calls[k].curve_option, row.entry_options[k]) << "call " << k;
      EXPECT_EQ(r.calls[k].retry_count, row.entry_retries[k]) << "call " << k;
      // The constant is retry_count times 0.1: retries 0, 1, 2 and 3 give 0.0, 0.1, 0.2 and 0.3,
      // so the first value goes 1.5, 1.6, 1.7, 1.8.
      const float constant = static_cast<float>(row.entry_retries[k]) * 0.1f;
      EXPECT_EQ(r.calls[k].added_constant, constant) << "call " << k;
      EXPECT_EQ(r.calls[k].first_value, 1.5f + constant) << "call " << k;  // from the backup, plus the constant
    }
    EXPECT_EQ(r.options.retry_count, row.final_retry);
    EXPECT_EQ(count_of(r.console, "\n OKAY, LET US BEGIN:\n"), static_cast<size_t>(row.begins));
  }
}

TEST(EngineLoop, ConstantLinesInTheRunLog) {
  bw::RunOptions o;
  const LoopRun r = run_loop({Act::restart, Act::restart, Act::restart, Act::finish}, "", o);
  const std::string head = " CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?):    ";
  // One constant line per call, all in the log, which opens with one empty line.
  EXPECT_EQ(r.log, "\n" + head + "   0.000\n" + head + "   0.100\n" + head + "   0.200\n" + head + "   0.300\n");
  // Column 63 starts the 8-column constant.
  EXPECT_EQ(bw::constant_line(0.3f).substr(62), "   0.300");
  // On the console the begin line appears only once, after the first constant line; the restarts
  // print their constant lines alone.
  EXPECT_EQ(r.console, "\n" + head + "   0.000\n\n OKAY, LET US BEGIN:\n" + head + "   0.100\n" + head +
                           "   0.200\n" + head + "   0.300\n");
}

TEST(EngineLoop, RcsMenuOnReselect) {
  bw::RunOptions o;
  o.saved_curve_option = o.curve_option = -2;
  o.rcs_selected = 1;
  const LoopRun r = run_loop({Act::reselect, Act::finish}, "4\n", o);
  // After reselect the RCS menu reads 4. That becomes the saved option and the second call's
  // option, rcs_selected stays 1, and rcs_reselect ends at 0.
  EXPECT_NE(r.console.find(" Select RCS curve fit options:"), std::string::npos);
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[1].rcs_selected, 1);
  EXPECT_EQ(r.options.saved_curve_option, 4);
  EXPECT_EQ(r.options.rcs_reselect, 0);
}

TEST(EngineLoop, PowerTransformationLines) {
  bw::RunOptions o;
  // Residual indices with power transformation, plus one restart, give two engine calls.
  o.residuals = 1;
  o.power_transform = 1;
  const LoopRun r = run_loop({Act::restart, Act::finish}, "", o);
  // The heading is written once for the curve fit, but the mean-power line is written once per
  // call.
  EXPECT_EQ(count_of(r.log, "\n THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED\n"), 1u);
  EXPECT_EQ(count_of(r.log, " THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: "), 2u);
  const size_t at = r.log.find(" THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ");
  ASSERT_NE(at, std::string::npos);
  // The label is 53 characters long, so the 9 blanks after it pad the value out to column 63.
  EXPECT_EQ(r.log.substr(at + 53, 9), "         ");  // blanks up to column 63
  // The transformation is applied to the restored values every time.
  ASSERT_EQ(r.calls.size(), 2u);
  // The first value differs from the raw 1.5 because the transformation is applied to the restored
  // values before the call.
  EXPECT_NE(r.calls[0].first_value, 1.5f);
}

// The option every engine call starts from is the one the user chose at a menu.
TEST(SavedCurveOption, SetWhenAMenuIsAnswered) {
  // A fresh one-series set for each row, so no menu sees values left by an earlier row.
  auto set_of = [] {
    bw::RingSeriesSet s;
    bw::append_series(s, "A", 1900, std::vector<float>{1.0f, 2.0f, 3.0f});
    bw::recompute_set_span(s);
    return s;
  };
  struct Row {
    const char* what;
    std::string input;
    int expected;
  };
  // Answer 9 stores the median passed in the curve-fit data (187) rather than 9; 0 and 3 are
  // stored as typed.
  const Row rows[] = {{"raw data average", "0\n", 0}, {"median segment length", "9\n", 187}, {"linear", "3\n", 3}};
  for (const Row& row : rows) {
    std::istringstream in(row.input);
    std::ostringstream out, log;
    bw::Console con(in, out);
    bw::RingSeriesSet set = set_of();
    bw::PithOffsets pith;
    bw::RunOptions opt;
    // The general menu is called directly with default options; only saved_curve_option is checked
    // afterwards.
    bw::general_curve_menu(con, log, opt, bw::CurveFitData{1, 187, "site.rwl", set, pith});
    EXPECT_EQ(opt.saved_curve_option, row.expected) << row.what;
  }
  {
    std::istringstream in("5\n");
    std::ostringstream out, log;
    bw::Console con(in, out);
    bw::RingSeriesSet set = set_of();
    bw::PithOffsets pith;
    bw::RunOptions opt;
    // The RCS menu stores its answer the same way; 5 asks no follow-up question, so one input line
    // is enough.
    bw::rcs_curve_menu(con, log, opt, bw::CurveFitData{1, 3, "site.rwl", set, pith});
    EXPECT_EQ(opt.saved_curve_option, 5);
  }
}

// A year that no selected series covers ends the run right after the
// selection, naming the years, before the curve-fit questions.
TEST(EngineLoopSession, UncoveredYearsEndTheRunAfterTheSelection) {
  auto dir = testutil::fresh_dir("uncovered_years");
  // GAP01A runs 1950–1960 and GAP02A runs 1965–1969, each ended by its 999 line, so 1961 to 1964
  // belong to no series.
  testutil::write_file(dir / "gap.rwl",
                       "GAP01A  1950   120   130   140   150   160   170   180   190   200   210\n"
                       "GAP01A  1960   220   999\n"
                       "GAP02A  1965   120   130   140   150   160\n"
                       "GAP02A  1970   999\n");
  testutil::write_file(dir / "list.txt", "gap.rwl\n");
  // Twenty empty lines give default answers to whatever questions come before the run ends.
  auto r = testutil::run_in(dir, "list.txt\n" + std::string(20, '\n'));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find(" No series covers these years of the data set:\n      1961 to  1964\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Abnormal termination of program"), std::string::npos);
  // The curve-fit menu never appears, which shows the run ends before the curve-fit questions.
  EXPECT_EQ(r.out.find("General Curve fit options:"), std::string::npos);
}

// A whole run through the program: the engine's console lines and files.
TEST(EngineLoopSession, DataSetRunsToItsEngineFiles) {
  auto dir = testutil::fresh_dir("engine_session");
  std::string rwl;
  // Four series, TR00A to TR03A, each covering 1900–1959. Every decade line holds ten values
  // written right-aligned in six columns, and a final 999 line ends each series.
  for (int s = 0; s < 4; ++s) {
    const std::string id = "TR0" + std::to_string(s) + "A  ";
    for (int decade = 1900; decade < 1960; decade += 10) {
      std::string line = id + std::to_string(decade);
      for (int y = 0; y < 10; ++y) {
        // A falling trend plus a term from 0 to 89; for s = 0, decade 1900, y = 0 this is 300 +
        // 1900 % 90 = 300 + 10 = 310. The smallest possible value, 200, still takes three digits.
        const int v = 300 - (decade - 1900) * 2 + ((y * 37 + s * 11 + decade) % 90);
        std::string f = std::to_string(v);
        line += std::string(6 - f.size(), ' ') + f;
      }
      rwl += line + "\n";
    }
    rwl += id + "1960   999\n";
  }
  testutil::write_file(dir / "site.rwl", rwl);
  testutil::write_file(dir / "list.txt", "site.rwl\n");
  // Format, ratios, selection, option 8 with defaults, mean, window,
  // stabilization 0, convergence, no other curve fit, reuse, final Return.
  auto r = testutil::run_in(dir, "list.txt\n\nR\n\n\n\n\n\n\n0\n\n\n\n\n" + std::string(10, '\n'));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\n OKAY, LET US BEGIN:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" nss1,nss2 skip first number of years:   0    0\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Final iteration with convergence (<0.0001 change): "), std::string::npos);
  // The STD and SSF passes each leave data, curves and ratios files named after the data file's
  // stem.
  for (const char* f : {"site_STD_RAW_Data.txt", "site_STD_RAW_Curves.txt", "site_STD_RAW_Ratios.txt",
                        "site_SSF_RAW_Data.txt", "site_SSF_RAW_Curves.txt", "site_SSF_RAW_Ratios.txt"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  const std::string log = testutil::read_file(dir / "site_out_v48v_erida.txt");
  // A single constant line reading 0.000 shows the curve fit finished without a restart.
  EXPECT_NE(log.find("\n CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?):       0.000\n"), std::string::npos);
  EXPECT_NE(log.find(" Iter   1  Convergence Criteria: "), std::string::npos);
  EXPECT_NE(log.find("\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): "), std::string::npos);
}

}  // namespace
