// What each plot routine draws: ranges, axis codes, labels, texts, colours
// and points, as recorded by the recording layer (one screen pass answered
// with "c"). Expected ranges are worked out by hand from the plot rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/endings.h"
#include "plot_test_util.h"

namespace {

using bw::PlotMode;
using bw::PlotRecord;
using bw::RecordingLayer;
using plottest::ScriptedConsole;

// Checks an env record against (xmin, xmax, ymin, ymax, axis), the limits
// compared as single-precision values.
void expect_env(const PlotRecord& r, float xmin, float xmax, float ymin, float ymax, int axis) {
  ASSERT_EQ(r.op, "env");
  EXPECT_FLOAT_EQ(static_cast<float>(r.num[0]), xmin);
  EXPECT_FLOAT_EQ(static_cast<float>(r.num[1]), xmax);
  EXPECT_FLOAT_EQ(static_cast<float>(r.num[2]), ymin);
  EXPECT_FLOAT_EQ(static_cast<float>(r.num[3]), ymax);
  EXPECT_EQ(r.num[4], 0.0);
  EXPECT_EQ(r.num[5], axis);
}

std::vector<std::string> mtex_texts(const RecordingLayer& layer) {
  std::vector<std::string> out;
  for (const auto& r : layer.of("mtex")) out.push_back(r.text[1]);
  return out;
}

struct Recorder {
  ScriptedConsole sc{"c\nc\nc\nc\n"};
  RecordingLayer layer{sc.con, PlotMode::screen};
};

TEST(Plot1, RangeRules) {
  struct Case {
    const char* what;
    std::vector<float> a, b, c;
    int width_c;
    float ymin, ymax;
    bool c_drawn;
    bool dashed;
  };
  const Case cases[] = {
      // No reference: the range of A and B; 0.6..1.8 is below 10, no margin.
      {"no reference", {0.6f, 1.8f, 1.0f}, {1.2f, 0.9f, 1.1f}, {bw::no_reference}, 2, 0.6f, 1.8f, false, false},
      // Range 25: margin 25 / 10 = 2 (integer division).
      {"margin", {0.0f, 25.0f, 3.0f}, {3.0f, 4.0f, 5.0f}, {bw::no_reference}, 2, -2.0f, 27.0f, false, false},
      // EPS line: ymax becomes 1.0, then the margin of 1 - (-20) = 21 -> 2.
      {"eps", {-20.0f, 0.0f, -1.0f}, {-5.0f, -10.0f, 0.5f}, {0.85f, 0.85f, 0.85f}, 2, -22.0f, 3.0f, true, true},
      // Width C 0: the y axis starts at 0 whatever the data.
      {"width 0", {5.0f, 7.0f, 6.0f}, {6.0f, 6.0f, 6.5f}, {1.0f, 1.0f, 1.0f}, 0, 0.0f, 7.0f, true, false},
      // Constant data: the range is widened by 1 each way.
      {"constant", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 2, 0.0f, 2.0f, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    bw::plot1(r.layer, c.a, c.b, 3, 1901, "Years", "EPS", "Standard Indices Running Average Correlations",
              c.c, " Running EPS (50 Yrs)", "  Constant Sample EPS", 1, 2, c.width_c);
    const auto envs = r.layer.of("env");
    ASSERT_EQ(envs.size(), 1u);
    expect_env(envs[0], 1901.0f, 1903.0f, c.ymin, c.ymax, 0);
    const auto ls = plottest::lines(r.layer);
    ASSERT_EQ(ls.size(), c.c_drawn ? 3u : 2u);
    size_t i = 0;
    if (c.c_drawn) {
      EXPECT_EQ(ls[0].num[0], 15);                       // black
      EXPECT_EQ(ls[0].num[1], c.width_c);                // width C
      EXPECT_EQ(ls[0].num[2], c.dashed ? 3 : 1);         // dashed for the EPS line
      EXPECT_EQ(ls[0].x.size(), 3u);
      ++i;
    }
    EXPECT_EQ(ls[i].num[0], 9);  // series A blue, width A
    EXPECT_EQ(ls[i].num[1], 1);
    EXPECT_EQ(ls[i].num[2], 1);
    EXPECT_EQ(ls[i].x, (std::vector<double>{1901, 1902, 1903}));
    EXPECT_FLOAT_EQ(static_cast<float>(ls[i].y[0]), c.a[0]);
    EXPECT_EQ(ls[i + 1].num[0], 1);  // series B red, width B
    EXPECT_EQ(ls[i + 1].num[1], 2);
    EXPECT_EQ(mtex_texts(r.layer),
              (std::vector<std::string>{"Standard Indices Running Average Correlations",
                                        " Running EPS (50 Yrs)", "  Constant Sample EPS"}));
  }
}

TEST(Plot1, LabelsTitleAndLegendPlacement) {
  Recorder r;
  const std::vector<float> a{1.0f, 2.0f}, b{2.0f, 1.0f};
  bw::plot1(r.layer, a, b, 2, 1, "Iterations", "Absolute Differences",
            "Iteration Convergence Statistics, Iter =  12", std::vector<float>{bw::no_reference},
            "     ", "Median ABS Diff Test", 2, 2, 2);
  const auto labs = r.layer.of("lab");
  ASSERT_EQ(labs.size(), 1u);
  EXPECT_EQ(labs[0].text, (std::vector<std::string>{"Iterations", "Absolute Differences", ""}));
  const auto m = r.layer.of("mtex");
  ASSERT_EQ(m.size(), 2u);  // title and legend B: a blank legend A is not written
  EXPECT_EQ(m[0].text, (std::vector<std::string>{"b", "Iteration Convergence Statistics, Iter =  12"}));
  EXPECT_EQ(m[0].num, (std::vector<double>{-35.5, 0.5, 0.5}));
  EXPECT_EQ(m[1].text[1], "Median ABS Diff Test");
  EXPECT_EQ(m[1].num, (std::vector<double>{-33.75, 0.55, 0.0}));
  // Series A is still drawn.
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 2u);
  EXPECT_EQ(ls[0].num[0], 9);
  EXPECT_EQ(r.layer.of("page")[0].num, (std::vector<double>{1, 1}));
}

TEST(Plot1, NonFiniteValuesBreakTheLineAndStayOutOfTheRange) {
  Recorder r;
  const float nan = std::nanf("");
  const std::vector<float> a{1.0f, nan, 3.0f, 4.0f}, b{2.0f, 2.0f, INFINITY, 2.0f};
  const std::vector<float> a_copy = a;
  bw::plot1(r.layer, a, b, 4, 2000, "Years", "Indices", "T", {}, "A", "B", 1, 1, 2);
  expect_env(r.layer.of("env")[0], 2000.0f, 2003.0f, 1.0f, 4.0f, 0);
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 4u);  // A in two pieces, B in two pieces
  EXPECT_EQ(ls[0].x, (std::vector<double>{2000}));
  EXPECT_EQ(ls[1].x, (std::vector<double>{2002, 2003}));
  EXPECT_EQ(ls[2].x, (std::vector<double>{2000, 2001}));
  EXPECT_EQ(ls[3].x, (std::vector<double>{2003}));
  EXPECT_EQ(std::memcmp(a.data(), a_copy.data(), a.size() * sizeof(float)), 0);
}

TEST(Spaghetti, ColoursRangeAndReference) {
  // Three curves over four years; -999 cells are drawn but not in the range.
  const std::vector<float> m{1.0f, 2.0f, 3.0f, -999.0f,   // curve 1
                             2.0f, 2.0f, 2.0f, 2.0f,      // curve 2
                             0.0f, 4.0f, 1.0f, 1.0f};     // curve 3
  const std::vector<float> ref{1.0f, 1.0f, 1.0f, 1.0f};
  Recorder r;
  bw::spaghetti(r.layer, {m, 4}, ref, 4, 3, 1850, "Years", "Indices",
                "Signal Free Chronology Iterations: 10-Yr Splines", " Iteration:   0", "  Iteration:    7");
  // y 0..4, margin 4 / 20 = 0.2.
  expect_env(r.layer.of("env")[0], 1850.0f, 1853.0f, -0.2f, 4.2f, 0);
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 4u);
  EXPECT_EQ(ls[0].num[0], 15);  // reference black
  EXPECT_EQ(ls[1].num[0], 9);   // first curve blue
  EXPECT_EQ(ls[2].num[0], 15);  // middle curves black
  EXPECT_EQ(ls[3].num[0], 1);   // last curve red
  EXPECT_EQ(ls[1].y.back(), -999.0);
  const auto m_ = r.layer.of("mtex");
  ASSERT_EQ(m_.size(), 3u);
  EXPECT_EQ(m_[1].num, (std::vector<double>{-33.75, 0.19, 0.0}));
  EXPECT_EQ(m_[2].num, (std::vector<double>{-33.75, 0.55, 0.0}));

  Recorder one;
  bw::spaghetti(one.layer, {m, 4}, std::vector<float>{bw::no_reference}, 4, 1, 1850, "Years",
                "Absolute Differences", "Signal Free Chronology Iteration Differences",
                "First Iteration", "   Final Iteration");
  const auto l1 = plottest::lines(one.layer);
  ASSERT_EQ(l1.size(), 1u);
  EXPECT_EQ(l1[0].num[0], 9);  // a single column is blue
  // The save name is the title without blanks.
  EXPECT_EQ(one.layer.of("page")[0].text[3], "SignalFreeChronologyIterationDifferences.ps");
}

TEST(Linguine2, RangeNeverNegativeForPositiveDataAndSeriesOwnYears) {
  // Series 1: 1900-1902, series 2: 1901-1902, series 3 all -999 (1900-1900).
  // Matrices have 3 rows (position-aligned).
  const std::vector<float> initial{0.1f, 2.0f, 5.0f, 1.0f, 1.5f, -999.0f, -999.0f, -999.0f, -999.0f};
  const std::vector<float> final_v{0.2f, 2.5f, 4.0f, 1.1f, 1.4f, -999.0f, -999.0f, -999.0f, -999.0f};
  const std::vector<int> fy{1900, 1901, 1900}, ly{1902, 1902, 1900};
  const bw::YearTable years{fy, ly, 1900, 1902};
  const std::vector<float> ref{1.0f, 1.0f, 1.0f};
  ScriptedConsole sc("");
  RecordingLayer layer(sc.con, PlotMode::screen);
  bw::linguine2(layer, {initial, 3}, {final_v, 3}, ref, 3, years, "Years", "Raw",
                "Original and Final Signal Free Raw Data", "Iteration:   0", "Iteration:   6");
  // y 0.1..5, margin 0.49: the lower end would be negative and stays at 0.
  const float margin = (5.0f - 0.1f) / 10.0f;
  expect_env(layer.of("env")[0], 1900.0f, 1902.0f, 0.0f, 5.0f + margin, 0);
  const auto ls = plottest::lines(layer);
  ASSERT_EQ(ls.size(), 7u);  // 3 initial, 3 final, reference
  EXPECT_EQ(ls[0].num[0], 9);
  EXPECT_EQ(ls[1].x, (std::vector<double>{1901, 1902}));
  EXPECT_EQ(ls[2].y, (std::vector<double>{-999.0}));  // drawn, though out of the range
  EXPECT_EQ(ls[3].num[0], 1);
  EXPECT_EQ(ls[6].num[0], 15);
  EXPECT_EQ(ls[6].num[1], 2);
  EXPECT_EQ(ls[6].x, (std::vector<double>{1900, 1901, 1902}));
  EXPECT_EQ(sc.out.str(), "");  // no menu

  // Data with negative values keep their lower margin.
  const std::vector<float> neg{-1.0f, 1.0f};
  const std::vector<int> f2{1}, l2{2};
  ScriptedConsole sc2("");
  RecordingLayer layer2(sc2.con, PlotMode::screen);
  bw::linguine2(layer2, {neg, 2}, {neg, 2}, std::vector<float>{bw::no_reference}, 1,
                bw::YearTable{f2, l2, 1, 2}, "Years", "Indices", "T", "A", "B");
  expect_env(layer2.of("env")[0], 1.0f, 2.0f, -1.2f, 1.2f, 0);
}

TEST(Plt1, MinpithOffsetReadsInsideTheArrays) {
  // nrc = 8, minpith = 3: ages 1..3 missing, the curve at ages 4..8.
  const std::vector<float> rc{-999.0f, -999.0f, -999.0f, 2.0f, 1.8f, 1.5f, 1.2f, 1.0f};
  const std::vector<float> frc{-999.0f, -999.0f, -999.0f, 1.9f, 1.7f, 1.5f, 1.3f, -999.0f};
  for (int last : {5, 8, 100}) {  // 8 and 100 reach past the arrays: cut at the end
    SCOPED_TRACE(last);
    Recorder r;
    bw::plt1(r.layer, rc, frc, 1, last, -999.0f, "Initial RC and MVF fit", 3);
    expect_env(r.layer.of("env")[0], 0.0f, static_cast<float>(3 + last), 1.0f, 2.0f, 2);
    EXPECT_EQ(r.layer.of("lab")[0].text,
              (std::vector<std::string>{"Biological Year", "Y", "Initial RC and MVF fit"}));
    const auto ls = plottest::lines(r.layer);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0].num[0], 1);
    EXPECT_EQ(ls[0].x, (std::vector<double>{4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(static_cast<float>(ls[0].y[0]), 2.0f);
    EXPECT_EQ(ls[1].num[0], 9);
    EXPECT_EQ(ls[1].num[1], 2);
    EXPECT_EQ(ls[1].x, (std::vector<double>{4, 5, 6, 7}));  // missing fit value not drawn
    EXPECT_EQ(r.layer.of("page")[0].text[3], "fig11.ps");
  }
  // The range covers the drawn positions only: position 1 alone (age 4).
  Recorder one;
  bw::plt1(one.layer, rc, frc, 1, 1, -999.0f, "t", 3);
  expect_env(one.layer.of("env")[0], 0.0f, 4.0f, 1.9f, 2.0f, 2);
}

// A history of `count` passes over nrc ages (rows), every curve value v and
// every fit value v + 0.5 at ages after g.
std::vector<float> history(int count, int nrc, int g) {
  std::vector<float> h(static_cast<size_t>(2 * count * nrc), -999.0f);
  for (int c = 0; c < count; ++c)
    for (int a = g; a < nrc; ++a) {
      h[static_cast<size_t>(2 * c * nrc + a)] = 1.0f + 0.1f * c;
      h[static_cast<size_t>((2 * c + 1) * nrc + a)] = 1.5f + 0.1f * c;
    }
  return h;
}

TEST(Plt4, LayoutsTitlesAndTooManyCurves) {
  struct Case {
    int count, columns, rows;
  };
  for (const Case c : {Case{1, 2, 4}, Case{8, 2, 4}, Case{9, 2, 5}, Case{10, 2, 5}, Case{11, 3, 5},
                       Case{15, 3, 5}}) {
    SCOPED_TRACE(c.count);
    const int nrc = 7, g = 2;
    const auto h = history(c.count, nrc, g);
    Recorder r;
    bw::plt4(r.layer, {h, nrc}, nrc - g, c.count, g, -999.0f);
    const auto page = r.layer.of("page");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].text[3], "fig1");
    EXPECT_EQ(page[0].num, (std::vector<double>{static_cast<double>(c.columns), static_cast<double>(c.rows)}));
    const auto envs = r.layer.of("env");
    ASSERT_EQ(envs.size(), static_cast<size_t>(c.count));
    // Common range: 1.0 .. 1.5 + 0.1 (count - 1); x from 0 to g + 5 points.
    expect_env(envs.back(), 0.0f, 7.0f, 1.0f, 1.5f + 0.1f * static_cast<float>(c.count - 1), 2);
    const auto labs = r.layer.of("lab");
    EXPECT_EQ(labs[0].text[2], "Initial RC and Fit");
    if (c.count > 1) {
      EXPECT_EQ(labs[1].text[2], "Iteration #    1");
      EXPECT_EQ(labs[1].text[2].size(), 16u);
    }
    // Every frame is drawn in black, width 1 (not in the pen of the fit before).
    const auto& rec = r.layer.records;
    for (size_t i = 2; i < rec.size(); ++i)
      if (rec[i].op == "env") {
        EXPECT_EQ(rec[i - 2].op, "colour");
        EXPECT_EQ(rec[i - 2].num[0], 15);
        EXPECT_EQ(rec[i - 1].op, "width");
        EXPECT_EQ(rec[i - 1].num[0], 1);
      }
    const auto ls = plottest::lines(r.layer);
    ASSERT_EQ(ls.size(), static_cast<size_t>(2 * c.count));
    EXPECT_EQ(ls[0].x, (std::vector<double>{3, 4, 5, 6, 7}));
    EXPECT_EQ(ls[0].num[0], 9);
    EXPECT_EQ(ls[1].num[0], 1);
    EXPECT_EQ(ls[1].num[1], 2);
  }

  // 16 curves: the message, nothing drawn; on the screen a wait for Return.
  const auto h = history(16, 5, 0);
  ScriptedConsole sc("\nnext\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  bw::plt4(layer, {h, 5}, 5, 16, 0, -999.0f);
  EXPECT_TRUE(layer.records.empty());
  EXPECT_EQ(sc.out.str(),
            "\n Too many Regional curves to plot. Try\n plotting them outside this program.\n"
            " Hit RETURN to Continue\n");
  std::string rest;
  std::getline(sc.in, rest);
  EXPECT_EQ(rest, "next");

  ScriptedConsole files("next\n");
  RecordingLayer file_layer(files.con, PlotMode::files);
  bw::plt4(file_layer, {h, 5}, 5, 16, 0, -999.0f);
  EXPECT_EQ(files.out.str(), "\n Too many Regional curves to plot. Try\n plotting them outside this program.\n");
  std::getline(files.in, rest);
  EXPECT_EQ(rest, "next");  // no wait in files mode
}

TEST(Plt5, AllCurvesOnOnePageZerosLeftOut) {
  const int nrc = 6, g = 2, count = 3;
  auto h = history(count, nrc, g);
  h[static_cast<size_t>(2 * 1 * nrc + 4)] = 0.0f;  // curve 2, age 5: a zero
  Recorder r;
  bw::plt5(r.layer, {h, nrc}, nrc - g, count, g, -999.0f);
  // y over the curves only (not the fits): 1.0 .. 1.2; x from 0 to g + n + 10.
  expect_env(r.layer.of("env")[0], 0.0f, 16.0f, 1.0f, 1.2f, 2);
  EXPECT_EQ(r.layer.of("lab")[0].text[2], "Regional Curves");
  const auto m = r.layer.of("mtex");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, (std::vector<std::string>{"rv", "Initial"}));
  EXPECT_EQ(m[0].num, (std::vector<double>{-38.4, 1.065, 0.0}));
  EXPECT_EQ(m[1].text[1], "/Final");
  EXPECT_EQ(m[1].num[0], -34.4);
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 4u);  // curve 2 broken at its zero
  EXPECT_EQ(ls[0].num[0], 9);
  EXPECT_EQ(ls[0].x, (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(ls[1].num[0], 15);
  EXPECT_EQ(ls[1].x, (std::vector<double>{3, 4}));
  EXPECT_EQ(ls[2].x, (std::vector<double>{6}));
  EXPECT_EQ(ls[3].num[0], 1);
  EXPECT_EQ(r.layer.of("page")[0].num, (std::vector<double>{1, 1}));
  EXPECT_EQ(r.layer.of("page")[0].text[3], "fig1");
}

TEST(Plt2, AverageByYearWithUncoveredYearsAndBceYears) {
  // Years -2..4 (BCE years and year 0 included). Series 1: -2..0, series 2:
  // -1..0, series 3: 3..4; years 1 and 2 are covered by no series.
  const std::vector<float> v{1.0f, 2.0f, 3.0f,     // series 1
                             3.0f, 5.0f, -999.0f,  // series 2 (2 values)
                             4.0f, 6.0f, -999.0f};
  const std::vector<int> fy{-2, -1, 3}, ly{0, 0, 4};
  const bw::YearTable years{fy, ly, -2, 4};
  Recorder r;
  bw::plt2(r.layer, {v, 3}, 3, years, -999.0f);
  EXPECT_EQ(r.layer.of("page")[0].num, (std::vector<double>{1, 2}));
  EXPECT_EQ(r.layer.of("page")[0].text[3], "fig11.ps");
  const auto envs = r.layer.of("env");
  ASSERT_EQ(envs.size(), 2u);
  expect_env(envs[0], -2.0f, 4.0f, 1.0f, 6.0f, 2);
  expect_env(envs[1], -2.0f, 4.0f, 1.0f, 6.0f, 2);
  const auto labs = r.layer.of("lab");
  EXPECT_EQ(labs[0].text, (std::vector<std::string>{"Calendar Year", "Y", "First Detrending"}));
  EXPECT_EQ(labs[1].text, (std::vector<std::string>{"Calendar Year", "Y", "Average Indices"}));
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 4u);
  EXPECT_EQ(ls[1].x, (std::vector<double>{-1, 0}));
  const auto& avg = ls[3];
  EXPECT_EQ(avg.num[0], 1);
  EXPECT_EQ(avg.x, (std::vector<double>{-2, -1, 0, 1, 2, 3, 4}));
  EXPECT_EQ(avg.y, (std::vector<double>{1.0, 2.5, 4.0, 0.0, 0.0, 4.0, 6.0}));
  // The bottom frame is drawn in black, width 1.
  size_t second_env = 0;
  for (size_t i = 0, seen = 0; i < r.layer.records.size(); ++i)
    if (r.layer.records[i].op == "env" && ++seen == 2) second_env = i;
  EXPECT_EQ(r.layer.records[second_env - 2].op, "colour");
  EXPECT_EQ(r.layer.records[second_env - 2].num[0], 15);
}

TEST(Plt3, SeriesByAgeAndCalendarYear) {
  const std::vector<float> cal{2.0f, 3.0f, 1.0f};
  const std::vector<float> age{2.0f, 3.0f, 1.0f};
  // Regional curve over ages 1..6 (g = 2, n = 4): ages 1, 2 missing.
  const std::vector<float> rc{-999.0f, -999.0f, 2.5f, 2.0f, 1.5f, 1.0f};
  const std::vector<std::string> ids{"AAA01   ", "BBB02   "};
  const std::vector<int> pith{10, 3};
  int flag = 1;
  ScriptedConsole sc("c\n");
  RecordingLayer layer(sc.con, PlotMode::screen);
  bw::plt3(layer, cal, age, rc, -999.0f, 4, 2, 3, ids, 1960, "Iteration #   2", flag, pith, 2);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(layer.of("page")[0].num, (std::vector<double>{1, 2}));
  EXPECT_EQ(layer.of("page")[0].text[3], "fig1");
  const auto envs = layer.of("env");
  ASSERT_EQ(envs.size(), 2u);
  expect_env(envs[0], 0.0f, 6.0f, 0.0f, 3.0f, 2);
  expect_env(envs[1], 1960.0f, 1962.0f, 1.0f, 3.0f, 2);
  const auto labs = layer.of("lab");
  EXPECT_EQ(labs[0].text, (std::vector<std::string>{"Biological Year", "Y", "Iteration #   2"}));
  EXPECT_EQ(labs[1].text, (std::vector<std::string>{"Calendar Year", "Y", "BBB02   "}));
  const auto ls = plottest::lines(layer);
  ASSERT_EQ(ls.size(), 3u);
  EXPECT_EQ(ls[0].x, (std::vector<double>{4, 5, 6}));  // pith offset 3 + ring number
  EXPECT_EQ(ls[0].num[0], 1);
  EXPECT_EQ(ls[1].x, (std::vector<double>{3, 4, 5, 6}));
  EXPECT_EQ(ls[1].num[0], 9);
  EXPECT_EQ(ls[1].num[1], 2);
  EXPECT_EQ(ls[2].x, (std::vector<double>{1960, 1961, 1962}));
  EXPECT_EQ(ls[2].num[1], 1);
  EXPECT_NE(sc.out.str().find("[n]o more plots"), std::string::npos);
}

TEST(Plt6, LogPowerRangeAndBreaks) {
  const std::vector<float> f{0.0f, 0.1f, 0.2f, 0.5f};
  const std::vector<float> pa{100.0f, 10.0f, 0.0f, 1.0f};   // a power of 0 breaks the line
  const std::vector<float> pb{1000.0f, -1.0f, 10.0f, 10.0f};
  Recorder r;
  bw::plt6(r.layer, f, pa, pb, 4, "STD Power Spectrum", "SSF Power Spectrum");
  const float top = std::log(1000.0f) * 0.4342945f;
  const float bottom = std::log(1.0f) * 0.4342945f;
  expect_env(r.layer.of("env")[0], 0.0f, 0.5f, bottom, top, 20);
  EXPECT_EQ(r.layer.of("lab")[0].text,
            (std::vector<std::string>{"Frequency (cycles/yr.)", "log10 Power", ""}));
  const auto m = r.layer.of("mtex");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, (std::vector<std::string>{"rv", "STD Power Spectrum"}));
  EXPECT_EQ(m[0].num, (std::vector<double>{-43.25, 1.065, 0.0}));
  EXPECT_EQ(m[1].num, (std::vector<double>{-19.25, 1.065, 0.0}));
  const auto ls = plottest::lines(r.layer);
  ASSERT_EQ(ls.size(), 4u);
  EXPECT_EQ(ls[0].num[0], 9);
  EXPECT_EQ(ls[0].x, (std::vector<double>{0.0, static_cast<double>(0.1f)}));
  EXPECT_NEAR(ls[0].y[0], 2.0, 1e-5);
  EXPECT_EQ(ls[1].x, (std::vector<double>{static_cast<double>(0.5f)}));
  EXPECT_EQ(ls[2].num[0], 1);
  EXPECT_EQ(ls[2].x.size(), 1u);
  EXPECT_EQ(ls[3].x.size(), 2u);
  EXPECT_EQ(r.layer.of("page")[0].text[3], "fig1b.ps");
}

TEST(PlotRoutines, EmptyAndDegenerateInputsGiveValidRanges) {
  // Nothing to draw: every range is still ordered and not empty.
  Recorder r;
  const std::vector<float> empty;
  bw::plot1(r.layer, empty, empty, 5, 1900, "Years", "Y", "T", empty, "", "", 1, 1, 1);
  bw::spaghetti(r.layer, {empty, 0}, empty, 10, 3, 1900, "Years", "Y", "T", "A", "B");
  bw::plt1(r.layer, empty, empty, 1, 0, -999.0f, "t", 0);
  bw::plt6(r.layer, empty, empty, empty, 10, "A", "B");
  for (const auto& e : r.layer.of("env")) {
    EXPECT_LT(e.num[0], e.num[1]);
    EXPECT_LT(e.num[2], e.num[3]);
    for (double v : e.num) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(r.layer.of("env").size(), 4u);
}

}  // namespace
