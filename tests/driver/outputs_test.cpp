// The driver's per-data-set outputs on hand-built engine results: spectra
// file, column table, Tucson index file and the four summary files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/endings.h"
#include "core/format.h"
#include "core/output_file.h"
#include "driver/batch.h"
#include "driver/chronology_files.h"
#include "driver/data_set_outputs.h"
#include "driver/output_fields.h"
#include "driver/spectra_file.h"
#include "input/tucson.h"
#include "plots/plots.h"
#include "run_program.h"
#include "spectra/chronology_spectrum.h"

namespace fs = std::filesystem;
using testutil::read_file;

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Engine results of a data set, each array sized span.
struct Results {
  int first_year = 1901;
  std::vector<int> depth;
  std::vector<float> first_mean, first_spread;  // first-pass chronology as first computed
  std::vector<float> ssf_mean, ssf_spread;
  std::vector<float> stb_std, stb_ssf;
};

// A set of span years where every array is filled from simple formulas.
Results plain_results(int first_year, int span, int depth = 6) {
  Results r;
  r.first_year = first_year;
  for (int k = 0; k < span; ++k) {
    r.depth.push_back(depth);
    r.first_mean.push_back(1.0f + 0.01f * static_cast<float>(k % 7));
    r.first_spread.push_back(0.3f);
    r.ssf_mean.push_back(0.95f + 0.02f * static_cast<float>(k % 5));
    r.ssf_spread.push_back(0.25f);
    r.stb_std.push_back(1.0f + 0.1f * std::sin(0.7f * static_cast<float>(k)));
    r.stb_ssf.push_back(1.0f + 0.2f * std::cos(0.3f * static_cast<float>(k)));
  }
  return r;
}

// Runs each test in a fresh directory with the four summary files open, as
// the driver has them, and the plots off.
class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = testutil::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::current_path(dir_);
    st_.plots = bw::make_plot_layer(con_, bw::PlotMode::off);
    for (size_t k = 0; k < 4; ++k)
      bw::open_output(con_, st_.summary_files[k], bw::summary_file_names[k]);
  }
  void TearDown() override {
    for (auto& f : st_.summary_files) f.close();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Loads results into the driver state as the engine leaves them: the
  // final std_chronology has been rescaled (here: a different value), the
  // first attempt's first-pass chronology is in first_pass_copy.
  void load(const Results& r, int saved_curve_option = 8) {
    const int span = static_cast<int>(r.depth.size());
    st_.set.set_first_year = r.first_year;
    st_.set.set_span = span;
    st_.set.set_last_year = r.first_year + span - 1;
    st_.options.saved_curve_option = saved_curve_option;
    st_.options.curve_option = saved_curve_option;
    bw::EngineState& e = st_.engine;
    e = bw::EngineState{};
    e.set_first_year = r.first_year;
    e.set_span = span;
    e.std_chronology.mean.assign(r.depth.size(), 7.0f);
    e.std_chronology.spread.assign(r.depth.size(), 9.0f);
    e.first_pass_copy_mean = r.first_mean;
    e.first_pass_copy_spread = r.first_spread;
    e.ssf_chronology.mean = r.ssf_mean;
    e.ssf_chronology.spread = r.ssf_spread;
    e.stabilized[0] = r.stb_std;
    e.stabilized[1] = r.stb_ssf;
    e.sample_depth = r.depth;
  }

  // The two stages as the driver calls them at the end of a data set.
  void run_stages(const std::string& data_file) {
    bw::spectra_stage(con_, st_, data_file);
    bw::write_data_set_outputs(con_, st_, data_file);
  }

  std::istringstream in_;
  std::ostringstream out_;
  bw::Console con_{in_, out_};
  bw::DriverState st_;
  fs::path old_, dir_;
};

// ---------------------------------------------------------------- labels

TEST(OutputNames, LabelSetFollowsTheOptionTheUserChose) {
  struct Case {
    int saved, current;
    bool raw;
  };
  // The engine turns option 0 into 6 during its call; the labels follow
  // the option as chosen.
  for (const Case& c : {Case{0, 6, true}, Case{0, 0, true}, Case{8, 8, false}, Case{8, 0, false},
                        Case{-2, 4, false}, Case{1, 1, false}}) {
    bw::RunOptions o;
    o.saved_curve_option = c.saved;
    o.curve_option = c.current;
    EXPECT_EQ(bw::raw_label_set(o), c.raw) << c.saved << " " << c.current;
  }
  const auto& s = bw::chronology_names(false);
  const auto& r = bw::chronology_names(true);
  EXPECT_EQ(s.labels, (std::array<std::string_view, 4>{"stdcrn", "ssfcrn", "stdstb", "ssfstb"}));
  EXPECT_EQ(r.labels, (std::array<std::string_view, 4>{"rawcrn", "adjcrn", "rawstb", "adjstb"}));
  EXPECT_EQ(bw::spectra_titles(false).header, " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
  EXPECT_EQ(bw::spectra_titles(true).header, " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN");
  for (bool raw : {false, true}) {
    const auto& t = bw::spectra_titles(raw);
    for (auto legend : {t.power_a, t.power_b, t.low_a, t.low_b}) EXPECT_EQ(legend.size(), 18u) << legend;
  }
  EXPECT_EQ(bw::spectra_titles(false).low_a, "RAW >10Yr Spectrum");
  EXPECT_EQ(bw::spectra_titles(true).power_b, "ADJ Power Spectrum");
}

TEST(OutputNames, FilesAreNamedAfterTheLastPathComponent) {
  struct Case {
    const char* data_file;
    const char* column, *index, *spectra;
  };
  for (const Case& c : {
           Case{"site.rwl", "site_crns_col.txt", "site_crns_tuc.txt", "site_spectra.txt"},
           Case{"a.b.rwl", "a_crns_col.txt", "a_crns_tuc.txt", "a_spectra.txt"},
           Case{"site", "site_crns_col.txt", "site_crns_tuc.txt", "site_spectra.txt"},
           Case{"my site.rwl", "my site_crns_col.txt", "my site_crns_tuc.txt", "my_spectra.txt"},
           Case{"data/v1.2/co021.rwl", "co021_crns_col.txt", "co021_crns_tuc.txt", "co021_spectra.txt"},
           // the spectra name looks at the first 40 characters only
           Case{"abcdefghijabcdefghijabcdefghijabcdefghijXYZ.rwl",
                "abcdefghijabcdefghijabcdefghijabcdefghijXYZ_crns_col.txt",
                "abcdefghijabcdefghijabcdefghijabcdefghijXYZ_crns_tuc.txt",
                "abcdefghijabcdefghijabcdefghijabcdefghij_spectra.txt"},
       }) {
    std::string padded = c.data_file;
    padded.resize(50, ' ');  // list-file lines arrive as 50-character fields
    EXPECT_EQ(bw::column_table_name(padded), c.column);
    EXPECT_EQ(bw::tucson_index_name(padded), c.index);
    EXPECT_EQ(bw::spectra_file_name(padded), c.spectra);
  }
}

TEST(OutputFields, ValuesThatDoNotFitWidenTheFieldInsteadOfAsterisks) {
  struct Case {
    double v;
    int w, d;
    const char* expected;
  };
  for (const Case& c : {Case{1.0, 8, 3, "   1.000"}, Case{-999.0, 8, 3, "-999.000"},
                        Case{9999.9994, 8, 3, "9999.999"}, Case{12345.678, 8, 3, " 12345.678"},
                        Case{-1234.5, 8, 3, " -1234.500"}, Case{0.5, 9, 5, "  0.50000"},
                        Case{123456789.0, 14, 5, " 123456789.00000"},
                        Case{NAN, 8, 3, "-999.000"}, Case{INFINITY, 14, 5, "    -999.00000"}}) {
    EXPECT_EQ(bw::table_field(c.v, c.w, c.d), c.expected) << c.v;
  }
}

// ---------------------------------------------------------- column table

TEST_F(Outputs, ColumnTableHoldsTheFirstPassAsFirstComputedAndStandardErrors) {
  Results r;
  r.first_year = 1901;
  r.depth = {4, 9, 1, 16, 25};
  r.first_mean = {1.000f, 0.850f, 1.125f, 0.500f, 1.500f};
  r.first_spread = {0.500f, 0.900f, 0.250f, 0.800f, 1.000f};
  r.ssf_mean = {1.100f, 0.950f, 1.025f, 0.600f, 1.400f};
  r.ssf_spread = {0.400f, 0.600f, 0.125f, 0.400f, 0.500f};
  r.stb_std = {0.990f, 0.880f, 1.010f, 1.200f, 0.920f};
  r.stb_ssf = {1.010f, 0.870f, 0.990f, 1.150f, 0.980f};
  load(r);
  run_stages("site.rwl");
  // Standard errors by hand: spread / sqrt(depth).
  EXPECT_EQ(read_file("site_crns_col.txt"),
            "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb\n"
            "  1901     4    1.000   1.100   0.500   0.400   0.250   0.200   0.990   1.010\n"
            "  1902     9    0.850   0.950   0.900   0.600   0.300   0.200   0.880   0.870\n"
            "  1903     1    1.125   1.025   0.250   0.125   0.250   0.125   1.010   0.990\n"
            "  1904    16    0.500   0.600   0.800   0.400   0.200   0.100   1.200   1.150\n"
            "  1905    25    1.500   1.400   1.000   0.500   0.200   0.100   0.920   0.980\n");
  // The rescaled first-pass chronology of the engine is replaced everywhere.
  EXPECT_EQ(st_.engine.std_chronology.mean, r.first_mean);
  EXPECT_EQ(st_.engine.std_chronology.spread, r.first_spread);
}

TEST_F(Outputs, ColumnTableOfARawDataSetAndAYearWithoutSeries) {
  Results r = plain_results(-3, 5);
  r.depth[1] = 0;        // cannot come from the engine, but never a division by zero
  r.first_mean[2] = 1234.5f;    // raw average in large units still fits
  r.ssf_mean[3] = 23456.25f;    // and this one widens its field
  load(r, 0);
  run_stages("raw.rwl");
  auto col = lines_of(read_file("raw_crns_col.txt"));
  ASSERT_EQ(col.size(), 6u);
  EXPECT_EQ(col[0], "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb");
  EXPECT_EQ(col[1].substr(0, 13), "    -3     6 ");
  EXPECT_EQ(col[2].substr(0, 13), "    -2     0 ");
  EXPECT_EQ(col[2].substr(13 + 4 * 8, 16), "-999.000-999.000");
  EXPECT_EQ(col[3].substr(13, 8), "1234.500");
  EXPECT_EQ(col[4].substr(21, 10), " 23456.250");
  for (const auto& l : col) {
    EXPECT_EQ(l.find('*'), std::string::npos) << l;
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    EXPECT_EQ(l.find("inf"), std::string::npos) << l;
  }
  // The spectra file of a raw data set.
  EXPECT_EQ(lines_of(read_file("raw_spectra.txt"))[0], " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN");
}

// ------------------------------------------------------------------ spectra

TEST_F(Outputs, SpectraUseOnlyYearsOfDepthFiveOrMoreAndKeepTheColumnOrder) {
  // 40 years; the first three and one inside have fewer than 5 series and
  // hold wild values that would show in the spectrum if they were used.
  Results r = plain_results(1800, 40);
  std::vector<float> packed_b;
  for (int k = 0; k < 40; ++k) {
    const bool thin = k < 3 || k == 20;
    r.depth[static_cast<size_t>(k)] = thin ? 4 - (k % 2) : 5 + k % 3;
    r.stb_std[static_cast<size_t>(k)] = thin ? 50.0f : 1.0f;  // constant where used: power 0
    if (thin) r.stb_ssf[static_cast<size_t>(k)] = -30.0f;
    else packed_b.push_back(r.stb_ssf[static_cast<size_t>(k)]);
  }
  load(r);
  bw::spectra_stage(con_, st_, "site.rwl");
  EXPECT_EQ(out_.str(), "");  // nothing on the console

  // 36 qualifying years: lag 12, 13 frequencies j / 24.
  const std::vector<int> all5(packed_b.size(), 5);
  const bw::ChronologySpectrum expect_b =
      bw::chronology_spectrum(packed_b, all5, static_cast<int>(packed_b.size()));
  ASSERT_EQ(expect_b.lag, 12);
  auto lines = lines_of(read_file("site_spectra.txt"));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN");
  for (int j = 0; j <= 12; ++j) {
    const std::string& l = lines[static_cast<size_t>(j + 1)];
    ASSERT_EQ(l.size(), 39u) << l;
    EXPECT_NEAR(std::stod(l.substr(0, 9)), j / 24.0, 0.5e-5) << l;
    EXPECT_EQ(l.substr(9, 14), "       0.00000") << l;
    EXPECT_EQ(l.substr(23, 16), bw::fmt_f(expect_b.spectrum[static_cast<size_t>(j)], 16, 5)) << l;
  }
}

TEST_F(Outputs, SpectraOfNineYearsHaveFourFrequencies) {
  Results r = plain_results(2001, 9, 5);
  load(r);
  bw::spectra_stage(con_, st_, "nine.rwl");
  auto lines = lines_of(read_file("nine_spectra.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].substr(0, 9), "  0.00000");
  EXPECT_EQ(lines[2].substr(0, 9), "  0.16667");
  EXPECT_EQ(lines[3].substr(0, 9), "  0.33333");
  EXPECT_EQ(lines[4].substr(0, 9), "  0.50000");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(Outputs, SpectraOfFewerThanNineYearsLeaveTheHeaderAndSayWhy) {
  Results r = plain_results(2001, 12, 5);
  for (int k : {0, 5, 11, 7}) r.depth[static_cast<size_t>(k)] = 4;  // 8 years left
  load(r, 0);
  bw::spectra_stage(con_, st_, "short.rwl");
  EXPECT_EQ(read_file("short_spectra.txt"), " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN\n");
  EXPECT_EQ(out_.str(),
            " No spectra: 8 years have a sample depth of 5 or more, at least 9 are needed; "
            "short_spectra.txt holds its header only.\n");
  // The outputs that follow are written as usual.
  bw::write_data_set_outputs(con_, st_, "short.rwl");
  EXPECT_EQ(lines_of(read_file("short_crns_col.txt")).size(), 13u);
}

TEST_F(Outputs, ASecondCurveFitReplacesTheSpectraOfTheFirst) {
  load(plain_results(1700, 60));
  bw::spectra_stage(con_, st_, "site.rwl");
  EXPECT_EQ(lines_of(read_file("site_spectra.txt")).size(), 22u);  // lag 20
  // The engine's next curve fit leaves new results; nothing of the first stays.
  Results second = plain_results(1700, 60);
  for (auto& v : second.first_mean) v += 1.0f;
  for (int k = 0; k < 40; ++k) second.depth[static_cast<size_t>(k)] = 2;
  load(second);
  bw::spectra_stage(con_, st_, "site.rwl");
  EXPECT_EQ(lines_of(read_file("site_spectra.txt")).size(), 8u);  // 20 years: lag 6
  EXPECT_EQ(st_.engine.std_chronology.mean, second.first_mean);
}

// ----------------------------------------- Tucson index file and summaries

// The index lines of one block as the program's reader reads them back,
// with the depths taken from their columns.
struct ReadBlock {
  std::array<std::string, 3> headers;
  bw::TucsonSeries series;
  std::vector<int> depths;
  std::vector<std::string> tags;
};

std::vector<ReadBlock> read_blocks(const std::string& file_name) {
  std::vector<ReadBlock> blocks;
  std::ifstream f(file_name);
  std::istringstream no_input;
  std::ostringstream messages;
  bw::Console quiet(no_input, messages);
  int state = 0;
  std::array<std::string, 3> headers;
  for (;;) {
    ReadBlock b;
    const auto before = f.tellg();
    bw::trrw_read(quiet, f, "ir", b.series, state, headers);
    if (b.series.count == -999) break;
    b.headers = headers;
    // Depths and tags from the same lines, read again by columns.
    std::ifstream again(file_name);
    again.seekg(before);
    std::string line;
    int year = b.series.first_year;
    while (static_cast<int>(b.depths.size()) < b.series.count && std::getline(again, line)) {
      // Index lines only (header lines are 100 characters wide).
      if (line.size() != 88 || line.substr(0, 6) != b.series.id.substr(0, 6)) continue;
      b.tags.push_back(line.substr(82, 6));
      // The first line of a series carries its first year, the others their
      // decade; slot s holds year decade + s (years of the common era here).
      const int line_year = std::stoi(line.substr(6, 4));
      const int decade = line_year - line_year % 10;
      for (int s = 0; s < 10; ++s) {
        if (decade + s < year) continue;
        if (static_cast<int>(b.depths.size()) == b.series.count) break;
        b.depths.push_back(std::stoi(line.substr(static_cast<size_t>(10 + 7 * s + 4), 3)));
        ++year;
      }
    }
    blocks.push_back(b);
  }
  return blocks;
}

TEST_F(Outputs, IndexFileHoldsTheFourChronologiesWithLabelsAndReadsBack) {
  Results r = plain_results(1897, 15);
  for (int k = 0; k < 15; ++k) r.depth[static_cast<size_t>(k)] = 3 + k;
  load(r);
  st_.set.header_lines = {std::string("Mesa Verde test title"), std::string("second header"),
                          std::string("third header")};
  // Line 1 carries the selection code of a censored-data save in columns 85-88.
  bw::put_at(st_.set.header_lines[0], 85, "mnsl");
  run_stages("some/folder/site.rwl");
  ASSERT_TRUE(fs::exists("site_crns_tuc.txt"));
  EXPECT_FALSE(fs::exists("some"));

  auto blocks = read_blocks("site_crns_tuc.txt");
  ASSERT_EQ(blocks.size(), 4u);
  const std::vector<float>* expected[] = {&r.first_mean, &r.ssf_mean, &r.stb_std, &r.stb_ssf};
  const char* labels[] = {"stdcrn", "ssfcrn", "stdstb", "ssfstb"};
  for (size_t b = 0; b < 4; ++b) {
    const ReadBlock& blk = blocks[b];
    EXPECT_EQ(blk.series.id, "site.r  ");
    EXPECT_EQ(blk.series.first_year, 1897);
    ASSERT_EQ(blk.series.count, 15);
    for (size_t k = 0; k < 15; ++k)
      EXPECT_NEAR(blk.series.values[k], (*expected[b])[k], 0.0005f) << labels[b] << " " << k;
    std::vector<int> depth(r.depth.begin(), r.depth.end());
    EXPECT_EQ(blk.depths, depth) << labels[b];
    ASSERT_EQ(blk.tags.size(), 3u);  // decades 1890, 1900, 1910
    for (const auto& t : blk.tags) EXPECT_EQ(t, labels[b]);
    EXPECT_EQ(blk.headers[0].substr(0, 22), "Mesa Verde test title ");
    EXPECT_EQ(blk.headers[0].substr(82, 6), "  mnsl");
    EXPECT_EQ(blk.headers[1].substr(0, 14), "second header ");
    EXPECT_EQ(blk.headers[1].substr(82, 6), labels[b]);
    EXPECT_EQ(blk.headers[2].substr(82, 6), labels[b]);
  }
  // Header lines are whole 100-character lines.
  auto lines = lines_of(read_file("site_crns_tuc.txt"));
  for (size_t i : {0u, 1u, 2u}) EXPECT_EQ(lines[i].size(), 100u);
  // The header lines keep the last label.
  EXPECT_EQ(st_.set.header_lines[1].substr(82, 6), "ssfstb");
  EXPECT_EQ(st_.set.header_lines[0].substr(82, 6), "  mnsl");
}

TEST_F(Outputs, SummaryFilesGrowByOneBlockPerDataSetAndAreFlushedAtOnce) {
  // Data set 1: raw data average; data set 2: a standard fit.
  Results first = plain_results(1950, 12);
  load(first, 0);
  st_.set.header_lines = {std::string("first title"), std::string("first line two"),
                          std::string("first line three")};
  run_stages("first.rwl");
  // Flushed: readable while the summary files are still open.
  for (size_t k = 0; k < 4; ++k) {
    auto blocks = read_blocks(bw::summary_file_names[k]);
    ASSERT_EQ(blocks.size(), 1u) << bw::summary_file_names[k];
    EXPECT_EQ(blocks[0].tags[0], bw::chronology_names(true).labels[k]);
  }
  // The summary block equals the index file's block of the same chronology.
  const auto tuc = lines_of(read_file("first_crns_tuc.txt"));
  const auto std_crns = lines_of(read_file("STD_Crns.txt"));
  ASSERT_EQ(tuc.size(), 4 * std_crns.size());
  for (size_t i = 0; i < std_crns.size(); ++i) EXPECT_EQ(std_crns[i], tuc[i]);

  Results second = plain_results(1600, 25);
  load(second, 8);
  st_.set.header_lines = {std::string("second title"), std::string("second line two"),
                          std::string("second line three")};
  run_stages("second.rwl");
  for (size_t k = 0; k < 4; ++k) {
    auto blocks = read_blocks(bw::summary_file_names[k]);
    ASSERT_EQ(blocks.size(), 2u) << bw::summary_file_names[k];
    EXPECT_EQ(blocks[0].series.id, "first.  ");
    EXPECT_EQ(blocks[0].series.first_year, 1950);
    EXPECT_EQ(blocks[0].tags[0], bw::chronology_names(true).labels[k]);
    EXPECT_EQ(blocks[0].headers[0].substr(0, 12), "first title ");
    EXPECT_EQ(blocks[1].series.id, "second  ");
    EXPECT_EQ(blocks[1].series.first_year, 1600);
    EXPECT_EQ(blocks[1].series.count, 25);
    EXPECT_EQ(blocks[1].tags[0], bw::chronology_names(false).labels[k]);
    EXPECT_EQ(blocks[1].headers[1].substr(82, 6), bw::chronology_names(false).labels[k]);
  }
  EXPECT_EQ(out_.str(), "");
}

TEST(IndexLines, ValuesTheFieldCannotHoldAreDetected) {
  struct Case {
    float v;
    bool refused;
  };
  for (const Case& c : {Case{0.0f, false}, Case{9.9894f, false}, Case{9.9896f, true}, Case{9.99f, true},
                        Case{12.5f, true}, Case{-0.9994f, false}, Case{-0.9996f, true},
                        Case{-1.0f, true}, Case{NAN, true}}) {
    std::vector<float> v = {1.0f, c.v, 1.0f};
    EXPECT_EQ(bw::index_lines_cannot_hold(v), c.refused) << c.v;
  }
}

TEST_F(Outputs, ALargeChronologyValueGivesOneWarningNamingTheChronology) {
  Results r = plain_results(1900, 20);
  r.ssf_mean[4] = 10.0f;
  r.ssf_mean[9] = 12.0f;
  load(r, 0);
  run_stages("big.rwl");
  EXPECT_EQ(out_.str(),
            " Warning: chronology adjcrn has values of 9.990 or more (or -1.000 or less) that Tucson "
            "index lines cannot hold; big_crns_col.txt has them in full.\n");
  // The files are still written, the column table with the true values.
  EXPECT_EQ(lines_of(read_file("big_crns_col.txt"))[5].substr(21, 8), "  10.000");
  EXPECT_EQ(read_blocks("big_crns_tuc.txt").size(), 4u);
}

// ------------------------------------------------------------------ failures

TEST_F(Outputs, AFileThatCannotBeCreatedEndsTheRunAbnormally) {
  load(plain_results(1900, 20));
  fs::create_directory("site_crns_tuc.txt");
  bw::spectra_stage(con_, st_, "site.rwl");
  try {
    bw::write_data_set_outputs(con_, st_, "site.rwl");
    FAIL() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::abnormal);
  }
  EXPECT_NE(out_.str().find("ERROR: cannot create file site_crns_tuc.txt"), std::string::npos) << out_.str();
}

TEST_F(Outputs, ASummaryFileThatCannotBeWrittenEndsTheRunAbnormally) {
  load(plain_results(1900, 20));
  st_.summary_files[2].close();
  try {
    run_stages("site.rwl");
    FAIL() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::abnormal);
  }
  EXPECT_NE(out_.str().find("ERROR: cannot write file STDSTB_Crns.txt"), std::string::npos) << out_.str();
}

TEST_F(Outputs, IncompleteEngineResultsAreAnInternalErrorNotAFile) {
  load(plain_results(1900, 20));
  st_.engine.first_pass_copy_mean.resize(19);
  EXPECT_THROW(bw::spectra_stage(con_, st_, "site.rwl"), std::logic_error);
  load(plain_results(1900, 20));
  st_.engine.stabilized[1].clear();
  EXPECT_THROW(bw::write_data_set_outputs(con_, st_, "site.rwl"), std::logic_error);
  EXPECT_FALSE(fs::exists("site_crns_col.txt"));
}

}  // namespace
