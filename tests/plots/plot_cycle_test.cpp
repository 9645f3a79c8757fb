// The plot cycle: options menu, save / replot loop, save names, numbered
// pages of files mode, point cap and failures, driven through the recording
// layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/endings.h"
#include "plot_test_util.h"

namespace {

using bw::PlotMode;
using bw::PlotRecord;
using bw::RecordingLayer;
using plottest::ScriptedConsole;

const std::vector<float> a3{1.0f, 2.0f, 3.0f};
const std::vector<float> b3{1.5f, 2.5f, 2.0f};
const std::vector<float> none{bw::no_reference};

// Draws a three-year plot1 over 1900..1902 with no reference line, so only series A and B appear;
// the save name is the title without blanks plus ".ps", e.g.
// "StandardIndicesRunningAverageCorrelations.ps".
void small_plot1(bw::PlotLayer& pl, std::string_view title) {
  bw::plot1(pl, a3, b3, 3, 1900, "Years", "Indices", title, none, "A legend", "B legend", 1, 1, 2);
}

// One series plot (menu with "[n]o more plots").
int small_plt3(bw::PlotLayer& pl) {
  const std::vector<float> cal{1.0f, 1.2f}, age{1.0f, 1.2f}, rc{1.1f, 1.1f, 1.1f};
  const std::vector<std::string> ids{"ABC01   "};
  const std::vector<int> pith{0};
  // The flag starts at 1 and plt3 sets it to 0 when the menu is answered "n", so returning it lets
  // callers tell whether more series plots were refused.
  int flag = 1;
  bw::plt3(pl, cal, age, rc, -999.0f, 3, 1, 2, ids, 1950, "Iteration #   1", flag, pith, 0);
  return flag;
}

// Targets of the recorded passes: "screen" or the file name.
std::vector<std::string> passes(const RecordingLayer& layer) {
  std::vector<std::string> out;
  // Each "page" record opens one pass: text[0] is "screen" for the window, and for a file pass
  // text[2] holds the file name.
  for (const auto& r : layer.of("page")) out.push_back(r.text[0] == "screen" ? "screen" : r.text[2]);
  return out;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one past each hit, so overlapping matches all count; the tests use it to
  // count menus by their banner line.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

class PlotCycle : public plottest::InTempDir {};

// A blank answer acts as continue: one screen pass, the menu printed once, and the window closed
// by the answer.
TEST_F(PlotCycle, MenuTextAndBlankAnswer) {
  ScriptedConsole sc("\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  small_plot1(layer, "Mean Segment Length");
  const std::string expected =
      "\n"
      " |************* plot options menu ***************|\n"
      " |-----------------------------------------------|\n"
      " |       [s]ave   <[c]ontinue>   [r]eplot        |\n"
      " |_______________________________________________|\n"
      "\n"
      " enter option number > ";
  EXPECT_EQ(sc.out.str(), expected);
  EXPECT_EQ(passes(layer), std::vector<std::string>{"screen"});
  EXPECT_EQ(layer.windows_open(), 0);

  // The series plot adds "[n]o more plots" to the menu, and "c" leaves its flag at 1.
  ScriptedConsole series("c\n");
  RecordingLayer layer2(series.con, PlotMode::screen);
  EXPECT_EQ(small_plt3(layer2), 1);
  EXPECT_NE(series.out.str().find(" | [s]ave  [c]ontinue  [r]eplot  [n]o more plots |\n"),
            std::string::npos);
}

TEST_F(PlotCycle, AnswerSequences) {
  struct Case {
    const char* input;
    bool series_plot;                   // plt3 instead of plot1
    std::vector<std::string> passes;    // screen or save file, in order
    size_t menus;                       // times the menu is shown
    int flag_after;                     // plt3's plot flag after the call
  };
  const std::string t = "StandardIndicesRunningAverageCorrelations.ps";
  // Each input line answers one menu, and "s" and "r" show the menu again, so menus equals lines
  // read; e.g. "s\nr\nc\n" gives screen, save, screen and three menus. An unknown answer such as
  // "x" ends the loop like "c", and the series plot saves as "fig1".
  const Case cases[] = {
      {"\n", false, {"screen"}, 1, 1},
      {"c\n", false, {"screen"}, 1, 1},
      {"C\n", false, {"screen"}, 1, 1},
      {"y\n", false, {"screen"}, 1, 1},
      {"n\n", false, {"screen"}, 1, 1},  // "n" only means something in the series plot
      {"s\nc\n", false, {"screen", t}, 2, 1},
      {"S\ns\n\n", false, {"screen", t, t}, 3, 1},
      {"s\nr\nc\n", false, {"screen", t, "screen"}, 3, 1},
      {"r\nR\nx\n", false, {"screen", "screen", "screen"}, 3, 1},
      {"n\n", true, {"screen"}, 1, 0},
      {"N\n", true, {"screen"}, 1, 0},
      {"s\nn\n", true, {"screen", "fig1"}, 2, 0},
      {"c\n", true, {"screen"}, 1, 1},
  };
  for (const auto& c : cases) {
    ScriptedConsole sc(c.input);
    RecordingLayer layer(sc.con, PlotMode::screen);
    // plot1 has no flag, so it stays 1 to match flag_after in those cases.
    int flag = 1;
    if (c.series_plot)
      flag = small_plt3(layer);
    else
      small_plot1(layer, "Standard Indices Running Average Correlations");
    SCOPED_TRACE(c.input);
    EXPECT_EQ(passes(layer), c.passes);
    EXPECT_EQ(count_of(sc.out.str(), "plot options menu"), c.menus);
    EXPECT_EQ(flag, c.flag_after);
    EXPECT_EQ(layer.windows_open(), 0);  // the answer always closes the window
    std::string rest;
    // getline fails only when every scripted line was consumed, which shows the menu read exactly
    // one line per menu.
    EXPECT_FALSE(std::getline(sc.in, rest)) << "answers left unread";
    // Every save pass draws exactly what the screen pass drew.
    const auto& rec = layer.records;
    // Records are split into passes at each "page", and page, end and close are dropped so that
    // only drawing ops are compared with the first pass.
    std::vector<std::vector<std::string>> pass_ops;
    for (const auto& r : rec) {
      if (r.op == "page") pass_ops.emplace_back();
      if (r.op != "page" && r.op != "end" && r.op != "close" && !pass_ops.empty())
        pass_ops.back().push_back(r.op);
    }
    for (const auto& ops : pass_ops) EXPECT_EQ(ops, pass_ops.front());
  }
}

TEST_F(PlotCycle, SaveWritesTheFileAfterAWritableCheck) {
  // The saved file is created before the library writes it (the check), so
  // it exists even in the recording layer.
  ScriptedConsole sc("s\nc\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  small_plot1(layer, "Standard Indices Running Average Correlations");
  EXPECT_TRUE(std::filesystem::exists("StandardIndicesRunningAverageCorrelations.ps"));
  // The window stays up during the save and goes with the answer "c".
  const auto& rec = layer.records;
  std::vector<std::string> ops;
  for (const auto& r : rec)
    if (r.op == "page" || r.op == "end" || r.op == "close")
      ops.push_back(r.op + (r.text.empty() ? "" : ":" + r.text[0]));
  // The file pass runs between the screen pass's end and the close, so the window is closed only
  // after the final answer.
  EXPECT_EQ(ops, (std::vector<std::string>{"page:screen", "end:screen", "page:file", "end:file", "close"}));
}

TEST_F(PlotCycle, UnwritableSaveGivesALineAndTheMenuAgain) {
  ScriptedConsole sc("s\nc\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  // Blanks are removed from the title, giving "NoSuchFolder/Plot.ps"; that folder does not exist,
  // so creating the file fails, an error line is printed, no file pass is recorded and the menu is
  // shown again for the "c".
  small_plot1(layer, "No Such Folder/Plot");
  EXPECT_EQ(passes(layer), std::vector<std::string>{"screen"});
  EXPECT_NE(sc.out.str().find(
                " ERROR: cannot create plot file NoSuchFolder/Plot.ps: No such file or directory\n"),
            std::string::npos)
      << sc.out.str();
  EXPECT_EQ(count_of(sc.out.str(), "plot options menu"), 2u);
}

TEST_F(PlotCycle, FailedSaveWriteIsReported) {
  ScriptedConsole sc("s\nc\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  // fail_file_writes makes the file pass of the recording layer fail; plt6 saves as fig1b.ps, and
  // the failure is printed before the menu returns.
  layer.fail_file_writes = true;
  bw::plt6(layer, std::vector<float>{0.1f, 0.2f}, std::vector<float>{1.0f, 2.0f},
           std::vector<float>{2.0f, 3.0f}, 2, "STD Power Spectrum", "SSF Power Spectrum");
  EXPECT_NE(sc.out.str().find(" ERROR: cannot write plot file fig1b.ps: write error\n"),
            std::string::npos);
  EXPECT_EQ(count_of(sc.out.str(), "plot options menu"), 2u);
}

TEST_F(PlotCycle, EndOfInputAtTheMenuEndsAndClosesTheWindow) {
  // Input running out at a menu, whether at once or after "s" or "r", throws ProgramEnding with
  // end_of_input, and the window is still closed.
  for (const char* input : {"", "s\n", "r\n"}) {
    ScriptedConsole sc(input);
    RecordingLayer layer(sc.con, PlotMode::screen);
    try {
      small_plot1(layer, "Mean Segment Length");
      ADD_FAILURE() << "no ending for input \"" << input << '"';
    } catch (const bw::ProgramEnding& e) {
      EXPECT_EQ(e.kind, bw::EndKind::end_of_input);
    }
    EXPECT_EQ(layer.windows_open(), 0);
  }
}

TEST_F(PlotCycle, PageWithoutMenuStaysUntilTheNextAnswer) {
  ScriptedConsole sc("c\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  const std::vector<float> v{1.0f, 2.0f};
  const std::vector<int> fy{1900}, ly{1901};
  const bw::YearTable years{fy, ly, 1900, 1901};
  // linguine2 shows its page without a menu, so its window stays open until the next menu's
  // answer.
  bw::linguine2(layer, {v, 2}, {v, 2}, none, 1, years, "Years", "Indices",
                "Original and Final Signal Free Indices", "Iteration:   0", "Iteration:   5");
  EXPECT_EQ(sc.out.str(), "");  // no menu, nothing read
  EXPECT_EQ(layer.windows_open(), 1);
  small_plot1(layer, "Mean Segment Length");
  EXPECT_EQ(layer.windows_open(), 0);
  const auto closes = layer.of("close");
  ASSERT_EQ(closes.size(), 1u);
  // The single close record carries the number of windows it shut: the linguine2 page and the
  // plot1 page.
  EXPECT_EQ(closes[0].num[0], 2.0);  // both windows went with the answer
}

// In off mode nothing is recorded or printed, and plt3 keeps its flag because no menu is shown.
TEST_F(PlotCycle, OffModeDrawsAndAsksNothing) {
  ScriptedConsole sc("");
  RecordingLayer layer(sc.con, PlotMode::off);
  small_plot1(layer, "Mean Segment Length");
  EXPECT_EQ(small_plt3(layer), 1);
  const std::vector<float> hist(40, 1.0f);
  bw::plt4(layer, {hist, 2}, 2, 20, 0, -999.0f);
  EXPECT_TRUE(layer.records.empty());
  EXPECT_EQ(sc.out.str(), "");
  // The silent layer reports off mode, and drawing to it must finish without a console answer.
  auto silent = bw::make_silent_layer();
  EXPECT_EQ(silent->mode(), PlotMode::off);
  small_plot1(*silent, "Mean Segment Length");
}

TEST_F(PlotCycle, SaveNamesFollowTheDevice) {
  ScriptedConsole sc;
  RecordingLayer psc(sc.con, PlotMode::screen, "psc");
  RecordingLayer pdf(sc.con, PlotMode::screen, "pdfcairo");
  struct Case {
    const char* name;
    const char* with_psc;
    const char* with_pdf;
  };
  // The psc device keeps the given name, while pdfcairo replaces ".ps" with ".pdf" or appends it
  // when there is no extension.
  const Case cases[] = {{"fig1", "fig1", "fig1.pdf"},
                        {"fig11.ps", "fig11.ps", "fig11.pdf"},
                        {"fig1b.ps", "fig1b.ps", "fig1b.pdf"}};
  for (const auto& c : cases) {
    EXPECT_EQ(psc.save_file_name(c.name), c.with_psc);
    EXPECT_EQ(pdf.save_file_name(c.name), c.with_pdf);
  }
  EXPECT_EQ(bw::plot_file_extension("svgcairo"), ".svg");
  EXPECT_EQ(bw::plot_file_extension("pngcairo"), ".png");
  EXPECT_TRUE(bw::is_plot_file_device("pngcairo"));
  EXPECT_FALSE(bw::is_plot_file_device("xwin"));
  EXPECT_FALSE(bw::is_plot_file_device(""));
}

TEST_F(PlotCycle, FilesModeNamesPagesInDrawingOrderWithoutAsking) {
  ScriptedConsole sc("");
  RecordingLayer layer(sc.con, PlotMode::files);
  // In files mode each page goes straight to a file named data set (blanks as underscores), a
  // three-digit counter and the page's save name, with no menu or window.
  layer.start_data_set("My data");
  small_plot1(layer, "Original & Signal Free Chronology, Iter =  3");
  const std::vector<float> rc{1.0f, 2.0f, 3.0f};
  bw::plt1(layer, rc, rc, 1, 3, -999.0f, "Initial RC and MVF fit", 0);
  EXPECT_EQ(small_plt3(layer), 1);  // no menu: the flag stays
  bw::plt6(layer, rc, rc, rc, 3, "STD Power Spectrum", "SSF Power Spectrum");
  const std::vector<std::string> expected{
      "My_data_001_Original_SignalFreeChronology_Iter_3.ps", "My_data_002_fig11.ps",
      "My_data_003_fig1.ps", "My_data_004_fig1b.ps"};
  EXPECT_EQ(passes(layer), expected);
  EXPECT_EQ(sc.out.str(), "");  // nothing printed per page
  EXPECT_EQ(layer.windows_open(), 0);

  // A new data set restarts the counter.
  layer.start_data_set("other");
  EXPECT_EQ(layer.next_page_file_name("fig1"), "other_001_fig1.ps");
  // The counter is padded to three digits but not cut, so page 1000 gets four.
  for (int i = 2; i <= 999; ++i) layer.next_page_file_name("fig1");
  EXPECT_EQ(layer.next_page_file_name("fig1"), "other_1000_fig1.ps");

  RecordingLayer svg(sc.con, PlotMode::files, "svgcairo");
  // An empty data set name falls back to "plot", and the device's extension replaces ".ps".
  svg.start_data_set("");
  EXPECT_EQ(svg.next_page_file_name("fig11.ps"), "plot_001_fig11.svg");
}

TEST_F(PlotCycle, FilesModeSkipsPagesAboveThePointCap) {
  ScriptedConsole sc("");
  RecordingLayer layer(sc.con, PlotMode::files);
  layer.start_data_set("big");
  // Two matrices of 1000 series x 1001 years: 2,002,000 points.
  const int series = 1000, years = 1001;
  const std::vector<float> values(static_cast<size_t>(series) * years, 1.0f);
  const std::vector<int> fy(series, 1000), ly(series, 1000 + years - 1);
  const bw::YearTable table{fy, ly, 1000, 1000 + years - 1};
  bw::linguine2(layer, {values, years}, {values, years}, none, series, table, "Years", "Indices",
                "Original and Final Signal Free Raw Data", "Iteration:   0", "Iteration:   4");
  EXPECT_TRUE(layer.records.empty());
  EXPECT_EQ(sc.out.str(),
            " Plot OriginalandFinalSignalFreeRawData not written: 2002000 points, more than "
            "2000000 per plot file\n");
  // The next page still takes the first number.
  small_plot1(layer, "Mean Segment Length");
  EXPECT_EQ(passes(layer), std::vector<std::string>{"big_001_MeanSegmentLength.ps"});
}

TEST_F(PlotCycle, FilesModeWriteFailureEndsTheRunAbnormally) {
  ScriptedConsole sc("");
  RecordingLayer layer(sc.con, PlotMode::files);
  layer.start_data_set("set");
  // In files mode a failed write ends the run as abnormal rather than returning to a menu.
  layer.fail_file_writes = true;
  try {
    small_plot1(layer, "Mean Segment Length");
    ADD_FAILURE() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::abnormal);
  }
  EXPECT_EQ(sc.out.str(), "\n ERROR: cannot write plot file set_001_MeanSegmentLength.ps: write error\n");

  // A directory with the next page's file name blocks creating the file, so plt5 throws before any
  // page is recorded.
  std::filesystem::create_directory("set_001_fig1.ps");  // a folder in the way
  RecordingLayer blocked(sc.con, PlotMode::files);
  blocked.start_data_set("set");
  const std::vector<float> hist(8, 1.0f);
  EXPECT_THROW(bw::plt5(blocked, {hist, 4}, 4, 1, 0, -999.0f), bw::ProgramEnding);
  EXPECT_TRUE(blocked.of("page").empty());
}

}  // namespace
