// Whole runs of the built program, headless, on real data sets: every file a
// data set leaves behind is read back and checked against the data it came
// from and against the other files of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// The version as the console shows it (lines end without trailing blanks).
const std::string version = "   48v_erida";

std::string fmt_f(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

// ---------------------------------------------------------------------------
// Independent computations: the formulas, worked out here in double
// precision rather than taken from the program.

// The adaptive power of a series: the line of log spread on log level, p = 1
// minus its slope, limited to 0 (below 0.05) .. 1.
double adaptive_power(const std::vector<float>& v) {
  double sx = 0, sxx = 0, sy = 0, sxy = 0;
  int q = 0;
  for (size_t j = 1; j < v.size(); ++j) {
    const double a = v[j], b = std::fabs(static_cast<double>(v[j]) - v[j - 1]);
    if (a > 0 && b > 0) {
      const double x = std::log(a), y = std::log(b);
      sx += x, sxx += x * x, sy += y, sxy += x * y, ++q;
    }
  }
  const double d = sxx - sx * sx / q;
  const double slope = d != 0 ? (sxy - sy * sx / q) / d : 0.0;
  double p = 1.0 - slope;
  if (p < 0.05) p = 0;
  if (p > 1) p = 1;
  return p;
}

// The series raised to its power (or logged), then rescaled to its own
// minimum and maximum.
std::vector<double> power_transformed(const std::vector<float>& v, double p) {
  std::vector<double> t(v.size());
  for (size_t k = 0; k < v.size(); ++k)
    t[k] = p > 0 ? std::pow(std::max<double>(v[k], 0.01), p) : (v[k] > 0 ? std::log(double(v[k])) : -2.9957323);
  const auto [m0, x0] = std::minmax_element(v.begin(), v.end());
  const auto [m1, x1] = std::minmax_element(t.begin(), t.end());
  const double r0 = double(*x0) - *m0, r1 = *x1 - *m1, lo = *m1;
  for (double& x : t) x = (x - lo) * r0 / r1 + *m0;
  return t;
}

void mean_sd(const std::vector<double>& x, double& m, double& sd) {
  m = 0;
  for (double v : x) m += v;
  m /= double(x.size());
  double ss = 0;
  for (double v : x) ss += (v - m) * (v - m);
  sd = std::sqrt(ss / double(x.size() - 1));
}

// Residual indices of a series on its curve: the residuals rescaled to the
// mean and spread the ratios have, negatives set to 0.
std::vector<double> residual_indices(std::span<const float> x, std::span<const float> c) {
  std::vector<double> ratio(x.size()), resid(x.size());
  for (size_t k = 0; k < x.size(); ++k) {
    ratio[k] = double(x[k]) / c[k];
    resid[k] = double(x[k]) - c[k];
  }
  double m1, s1, m2, s2;
  mean_sd(ratio, m1, s1);
  mean_sd(resid, m2, s2);
  std::vector<double> out(x.size());
  for (size_t k = 0; k < x.size(); ++k) out[k] = std::max(0.0, (resid[k] - m2) / s2 * s1 + m1);
  return out;
}

// ---------------------------------------------------------------------------
// Checks shared by the sessions.

struct LabelSet {
  const char* tags[4];
  const char* columns;  // column-table header
  const char* spectra;  // spectra-file header
};
const LabelSet standard_labels = {
    {"stdcrn", "ssfcrn", "stdstb", "ssfstb"},
    "  Year  SSize  StdCrn  SsfCrn  StdSig  SsfSig  StdSee  SsfSee  StdStb  SsfStb",
    " FREQUENCY   POWER_STD_CRN   POWER_SSF_CRN"};
const LabelSet raw_labels = {
    {"rawcrn", "adjcrn", "rawstb", "adjstb"},
    "  Year  SSize  RawCrn  AdjCrn  RawSig  AdjSig  RawSee  AdjSee  RawStb  AdjStb",
    " FREQUENCY   POWER_RAW_CRN   POWER_ADJ_CRN"};
const char* const summary_names[4] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"};

// The driver's files of one data set (column table, index file, spectra)
// against the data set as loaded; returns the four index blocks for the
// summary-file check.
std::vector<IndexBlock> check_chronology_files(const Session& s, const std::string& data_file,
                                               const bw::RingSeriesSet& data, const LabelSet& labels) {
  const std::string base = data_file.substr(0, data_file.find('.'));
  const std::string where = base + "_crns_col.txt";
  const ColumnTable t = read_column_table(s.file(base + "_crns_col.txt"));
  EXPECT_EQ(t.header, labels.columns) << where;
  const std::vector<int> depth = depth_by_year(data);
  EXPECT_EQ(t.year.size(), static_cast<size_t>(data.set_span)) << where;
  EXPECT_EQ(t.depth, depth) << where;
  for (size_t k = 0; k < t.year.size(); ++k) {
    EXPECT_EQ(t.year[k], data.set_first_year + static_cast<int>(k)) << where;
    // Standard errors: spread over the square root of the sample depth.
    for (int c : {0, 1}) {
      const double see = t.v[k][size_t(2 + c)] / std::sqrt(double(t.depth[k]));
      EXPECT_NEAR(t.v[k][size_t(4 + c)], see, 0.0011) << where << " year " << t.year[k];
    }
  }

  // Index file: the four chronologies with their labels, read back.
  const std::string tuc = base + "_crns_tuc.txt";
  std::vector<IndexBlock> blocks = read_index_blocks(s.file(tuc), tuc);
  EXPECT_EQ(blocks.size(), 4u) << tuc;
  const int value_column[4] = {0, 1, 6, 7};
  for (size_t b = 0; b < blocks.size() && b < 4; ++b) {
    const IndexBlock& blk = blocks[b];
    const std::string w = tuc + " " + labels.tags[b];
    EXPECT_EQ(blk.tag, labels.tags[b]) << w;
    EXPECT_EQ(blk.header[0], data.header_lines[0]) << w;
    for (int h : {1, 2}) EXPECT_EQ(blk.header[size_t(h)].substr(82, 6), labels.tags[b]) << w;
    EXPECT_EQ(blk.set.series_count, 1) << w;
    if (blk.set.series_count != 1) continue;
    // The identifier: the first 6 characters of the data file name (on the
    // first line; fewer on lines whose year needs more columns).
    const std::string id = blk.set.series_ids[0].substr(0, blk.set.series_ids[0].find(' '));
    EXPECT_TRUE(id.size() >= 4 && data_file.substr(0, 6).rfind(id, 0) == 0) << w << " [" << id << "]";
    EXPECT_EQ(blk.set.first_year[0], data.set_first_year) << w;
    EXPECT_EQ(blk.set.last_year[0], data.set_last_year) << w;
    EXPECT_EQ(blk.depth, depth) << w;
    const auto run = blk.set.run(0);
    for (size_t k = 0; k < run.size() && k < t.v.size(); ++k)
      EXPECT_NEAR(run[k], t.v[k][size_t(value_column[b])], 0.0011) << w << " year " << t.year[k];
  }

  // Spectra: the years with at least 5 series, lag n / 3, frequencies 0 to 0.5.
  const std::string spectra_file = base + "_spectra.txt";
  const auto lines = lines_of(s.file(spectra_file));
  EXPECT_EQ(lines.empty() ? "" : lines[0], labels.spectra) << spectra_file;
  const int n = int(std::count_if(depth.begin(), depth.end(), [](int d) { return d >= 5; }));
  const int lag = n <= 1000 ? n / 3 : n / 5;
  EXPECT_EQ(lines.size(), static_cast<size_t>(lag + 2)) << spectra_file << " with " << n << " years";
  for (size_t j = 1; j < lines.size(); ++j) {
    EXPECT_EQ(lines[j].size(), 39u) << spectra_file << ": " << lines[j];
    EXPECT_NEAR(std::stod(lines[j].substr(0, 9)), double(j - 1) / (2.0 * lag), 0.000011) << spectra_file << ": " << lines[j];
  }
  return blocks;
}

// Running RBAR table: header and one line per year of the set.
void check_rbar_file(const Session& s, const std::string& name, const bw::RingSeriesSet& data) {
  const auto lines = lines_of(s.file(name));
  ASSERT_EQ(lines.size(), static_cast<size_t>(data.set_span + 1)) << name;
  EXPECT_EQ(lines[0].substr(0, 9), " YEAR    ") << name;
  for (int k = 1; k <= data.set_span; ++k)
    EXPECT_EQ(std::stoi(lines[size_t(k)].substr(0, 5)), data.set_first_year + k - 1) << name;
}

// An engine series file: the title line, then the data set's series, read back.
bw::RingSeriesSet check_series_file(const Session& s, const std::string& name, const bw::RingSeriesSet& data) {
  const std::string text = s.file(name);
  EXPECT_EQ(text.substr(0, text.find('\n')), data.header_lines[0]) << name;
  bw::RingSeriesSet got = read_tucson(text, "mr", name);
  expect_same_series(got, data, name);
  return got;
}

// The summary files hold the data sets' blocks in list order, each equal to
// the block of the data set's index file.
void check_summary_files(const Session& s, const std::vector<std::vector<IndexBlock>>& data_sets) {
  for (int c = 0; c < 4; ++c) {
    std::string want;
    for (const auto& blocks : data_sets)
      if (blocks.size() == 4) want += blocks[size_t(c)].text;
    EXPECT_EQ(s.file(summary_names[c]), want) << summary_names[c];
  }
}

// ---------------------------------------------------------------------------

// A list of two data sets: the first, in a folder, with every question
// answered by Return (residuals of power-transformed data, age-dependent
// spline), the second with "N" at the reuse question and option 0 (raw data
// average). Every file is written in the run directory, named after the data
// file's own name.
TEST(WholeRun, DefaultsThenRawAverageOnASecondDataSet) {
  const Session s = run_session(
      "defaults", {Input(test_data("neth019.rwl"), "data/neth019.rwl"), test_data("cana165.rwl")},
      "data/neth019.rwl\ncana165.rwl\n",
      // data set 1: format, index mode, power, selection, curve fit, stiffness,
      // end, mean, RBAR, stabilization, convergence; the two stabilization
      // reviews; no other curve fit; reuse: N
      std::string(14, '\n') + "N\n" +
          // data set 2: format, selection, option 0; the two stabilization
          // reviews, no final RCS detrending, no other curve fit, reuse; quit
          "\n\n0\n" + std::string(6, '\n'));
  ASSERT_EQ(s.run.status, 0) << s.run.out;

  const bw::RingSeriesSet neth = read_tucson(testutil::read_file(test_data("neth019.rwl")), "mr", "neth019.rwl");
  const bw::RingSeriesSet cana = read_tucson(testutil::read_file(test_data("cana165.rwl")), "mr", "cana165.rwl");
  ASSERT_EQ(neth.series_count, 14);
  ASSERT_EQ(cana.series_count, 11);

  // Exactly these files: per data set the run log, the driver's three files
  // and the engine's; PTR names for the power-transformed residuals; option
  // 0 writes no first-pass index file and names its RBAR table "Raw".
  const std::set<std::string> inputs = {"list.txt", "cana165.rwl"};
  std::set<std::string> want = inputs;
  for (const char* f : summary_names) want.insert(f);
  for (const char* f : {"_out_v48v_erida.txt", "_crns_col.txt", "_crns_tuc.txt", "_spectra.txt", "_STD_PTR_Data.txt",
                        "_STD_PTR_Curves.txt", "_STD_PTR_Resids.txt", "_Std_RBAR.txt", "_SSF_PTR_Data.txt",
                        "_SSF_PTR_Curves.txt", "_SSF_PTR_Resids.txt", "_Ssf_RBAR.txt"})
    want.insert(std::string("neth019") + f);
  for (const char* f : {"_out_v48v_erida.txt", "_crns_col.txt", "_crns_tuc.txt", "_spectra.txt", "_STD_PTR_Data.txt",
                        "_STD_PTR_Curves.txt", "_Raw_RBAR.txt", "_SSF_PTR_Data.txt", "_SSF_PTR_Curves.txt",
                        "_SSF_PTR_Resids.txt", "_Ssf_RBAR.txt"})
    want.insert(std::string("cana165") + f);
  want.insert("stdin.txt");
  want.insert("stdout.txt");
  EXPECT_EQ(files_in(s.dir), want);
  expect_clean_outputs(s, inputs);

  // Console: both data sets numbered, the index question once, the curve-fit
  // menu for both, the reuse answers, the normal end.
  expect_in_order(s.run.out,
                  {"Data set number   1 being processed: data/neth019.rwl", "Compute Indices by [R]atios",
                   "Power transform data?", "General Curve fit options:"},
                  "console");
  EXPECT_EQ(count_of(s.run.out, "Compute Indices by [R]atios"), 1u);
  EXPECT_EQ(count_of(s.run.out, "General Curve fit options:"), 2u);
  expect_in_order(s.run.out,
                  {"Data set number   1 being processed: data/neth019.rwl", "Want to try a different curve fit option?",
                   "Different signal free curve fit option used next",
                   "Data set number   2 being processed: cana165.rwl", "Perform raw data indices running rbar",
                   "Same signal free curve fit option used next:     0",
                   "\n Normal termination of program Brackwell_Version " + version + "\n\n Hit RETURN to Quit"},
                  "console");

  // The power transformation: each series of the PTR data file is the
  // measured series raised to its own adaptive power and rescaled to its
  // measured range; the run log reports the mean power.
  const bw::RingSeriesSet ptr = check_series_file(s, "neth019_STD_PTR_Data.txt", neth);
  double power_sum = 0;
  for (int i = 0; i < neth.series_count && i < ptr.series_count; ++i) {
    const auto run = neth.run(i);
    const std::vector<float> v(run.begin(), run.end());
    const double p = adaptive_power(v);
    power_sum += p;
    const std::vector<double> t = power_transformed(v, p);
    for (size_t k = 0; k < t.size(); ++k)
      ASSERT_TRUE(written_near(ptr.run(i)[k], t[k], 0.0006)) << neth.series_ids[size_t(i)] << " position " << k << " power " << p;
  }
  const std::string log1 = s.file("neth019_out_v48v_erida.txt");
  expect_in_order(log1,
                  {"\n Data set number   1 being processed: data/neth019.rwl",
                   "\n DATA TITLE: " + neth.header_lines[0] + "\n",
                   " TOTAL SERIES READ IN:           14  -324    30   355",
                   "\n TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH\n"
                   " ADAPTIVE POWER TRANSFORMATIONS APPLIED TO THE TREE-RING DATA\n",
                   "\n CURVE FIT OPTION:\n AGE-DEPENDENT SPLINE SMOOTHING AND START:  OPT    8   50\n",
                   "\n TUKEY ROBUST BIWEIGHT MEAN CHRONOLOGY CALCULATED:      2\n",
                   "\n RUNNING RBAR WINDOW WIDTH FOR VARIANCE STABILIZATION:    51\n",
                   "\n ADDITIONAL SPLINE VARIANCE STABILIZATION OPTION: AGE-DEPENDENT SPLINE\n",
                   "\n TARVO CONVERGENCE CRITERIA USED - SHOULD BE FASTER TO CONVERGE\n",
                   "\n THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED\n",
                   "\n CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?):       0.000\n"
                   " THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ",
                   "\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): "},
                  "neth019 run log");
  const size_t at = log1.find(" THE MEAN ADAPTIVE POWER TRANSFORM POWER APPLIED IS: ");
  ASSERT_NE(at, std::string::npos);
  const std::string logged = log1.substr(at + 62, 8);
  EXPECT_NEAR(std::stod(logged), power_sum / neth.series_count, 0.0015) << "[" << logged << "]";
  EXPECT_EQ(count_of(log1, "CONSTANT ADDED"), 1u);

  // First-pass and signal-free files: residual indices of the measurements
  // on the curves, as the index formula gives them from the two other files.
  const bw::RingSeriesSet std_curves = check_series_file(s, "neth019_STD_PTR_Curves.txt", neth);
  const bw::RingSeriesSet std_resids = check_series_file(s, "neth019_STD_PTR_Resids.txt", neth);
  check_series_file(s, "neth019_SSF_PTR_Data.txt", neth);
  const bw::RingSeriesSet ssf_curves = check_series_file(s, "neth019_SSF_PTR_Curves.txt", neth);
  const bw::RingSeriesSet ssf_resids = check_series_file(s, "neth019_SSF_PTR_Resids.txt", neth);
  for (int i = 0; i < neth.series_count; ++i) {
    const std::vector<double> first = residual_indices(ptr.run(i), std_curves.run(i));
    const std::vector<double> last = residual_indices(ptr.run(i), ssf_curves.run(i));
    for (size_t k = 0; k < first.size(); ++k) {
      ASSERT_TRUE(written_near(std_resids.run(i)[k], first[k], 0.004)) << "first pass " << neth.series_ids[size_t(i)] << " " << k;
      ASSERT_TRUE(written_near(ssf_resids.run(i)[k], last[k], 0.004)) << "signal free " << neth.series_ids[size_t(i)] << " " << k;
    }
  }
  check_rbar_file(s, "neth019_Std_RBAR.txt", neth);
  check_rbar_file(s, "neth019_Ssf_RBAR.txt", neth);
  const auto blocks1 = check_chronology_files(s, "neth019.rwl", neth, standard_labels);

  // The second data set: option 0 logged, the raw labels everywhere.
  expect_in_order(s.file("cana165_out_v48v_erida.txt"),
                  {"\n Data set number   2 being processed: cana165.rwl",
                   "\n TREE-RING INDICES ARE CALCULATED AS RESIDUALS FROM EXPECTED GROWTH\n",
                   "\n CURVE FIT OPTION:\n NO DETRENDING (MEAN OF RAW DATA):  OPT    0\n",
                   "\n THE SERIES HAVE HAD ADAPTIVE POWER TRANSFORMATIONS APPLIED\n",
                   "\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): "},
                  "cana165 run log");
  for (const char* f : {"_SSF_PTR_Data.txt", "_SSF_PTR_Curves.txt", "_SSF_PTR_Resids.txt"})
    check_series_file(s, std::string("cana165") + f, cana);
  // Option 0: the first-pass curve of every series is its mean.
  const bw::RingSeriesSet cana_data = check_series_file(s, "cana165_STD_PTR_Data.txt", cana);
  const bw::RingSeriesSet cana_curves = check_series_file(s, "cana165_STD_PTR_Curves.txt", cana);
  for (int i = 0; i < cana.series_count; ++i) {
    double mean = 0;
    for (float v : cana_data.run(i)) mean += v;
    mean /= double(cana_data.run(i).size());
    for (float c : cana_curves.run(i)) ASSERT_TRUE(written_near(c, mean, 0.0011)) << cana.series_ids[size_t(i)];
  }
  check_rbar_file(s, "cana165_Raw_RBAR.txt", cana);
  check_rbar_file(s, "cana165_Ssf_RBAR.txt", cana);
  const auto blocks2 = check_chronology_files(s, "cana165.rwl", cana, raw_labels);

  // Each summary file: one block per data set, in list order.
  check_summary_files(s, {blocks1, blocks2});
}

// ---------------------------------------------------------------------------

// _RCScurves.txt: biological age, then per pass the regional curve and its fit.
struct RcsCurves {
  int passes = 0;
  std::vector<int> age;
  std::vector<std::vector<std::string>> rc, frc;  // [pass][age-1], as written (2 decimals)
};

RcsCurves read_rcs_curves(const std::string& text) {
  RcsCurves r;
  auto lines = lines_of(text);
  if (lines.empty()) return r;
  EXPECT_EQ(lines[0].substr(0, 10), " Bio Year ");
  r.passes = static_cast<int>(count_of(lines[0], "   RC     fRC "));
  r.rc.resize(size_t(r.passes));
  r.frc.resize(size_t(r.passes));
  for (size_t k = 1; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    EXPECT_EQ(l.size(), size_t(8 + 16 * r.passes)) << "_RCScurves.txt line " << k + 1;
    r.age.push_back(static_cast<int>(std::lround(std::stod(l.substr(0, 8)))));
    for (int p = 0; p < r.passes; ++p) {
      r.rc[size_t(p)].push_back(l.substr(size_t(8 + 16 * p), 8));
      r.frc[size_t(p)].push_back(l.substr(size_t(16 + 16 * p), 8));
    }
  }
  return r;
}

// Ratios written with 3 decimals, against the two files they come from.
void expect_ratios(const bw::RingSeriesSet& ratios, const bw::RingSeriesSet& data, const bw::RingSeriesSet& curves,
                   const std::string& where) {
  for (int i = 0; i < data.series_count; ++i)
    for (size_t k = 0; k < data.run(i).size(); ++k) {
      // A curve read as 1.000 may have been 0.9985 (written_near).
      const double d = data.run(i)[k], c = curves.run(i)[k], r = d / c;
      const double c_error = std::fabs(c - 1.0) < 1e-6 ? 0.0015 : 0.0005;
      ASSERT_TRUE(written_near(ratios.run(i)[k], r, 0.0006 + (0.0005 + c_error * r) / c))
          << where << " " << data.series_ids[size_t(i)] << " position " << k;
    }
}

// Regional curve standardization of gp.rwl with its pith offsets, ratios,
// and the regional curve truncated at biological age 150.
TEST(WholeRun, RegionalCurveWithPithOffsetsAndTruncation) {
  const int truncation = 150;
  const Session s = run_session(
      "rcs", {test_data("gp.rwl"), test_data("gp_pith_offsets.txt")}, "gp.rwl\n",
      // format, ratios, selection, RCS, its stiffness, the pith offset file
      // (single column, no header lines), mean, RBAR, stabilization,
      // convergence
      "\nR\n\n-2\n\nT\ngp_pith_offsets.txt\n1\n0\n\n\n\n\n"
      // review: same curve, truncate at 150; review again: accept, no
      // truncation, no per-series plots
      "F\nT\n" + std::to_string(truncation) + "\n\n\n\n" +
          // the two stabilization reviews, no final detrending, no other
          // curve fit, reuse; quit
          std::string(6, '\n'));
  ASSERT_EQ(s.run.status, 0) << s.run.out;

  const bw::RingSeriesSet gp = read_tucson(testutil::read_file(test_data("gp.rwl")), "mr", "gp.rwl");
  ASSERT_EQ(gp.series_count, 58);
  std::vector<int> offset;
  {
    std::istringstream in(testutil::read_file(test_data("gp_pith_offsets.txt")));
    for (int v; in >> v;) offset.push_back(v);
  }
  ASSERT_EQ(offset.size(), 58u);
  const int minpith = *std::min_element(offset.begin(), offset.end());
  int nrc = 0;
  for (int i = 0; i < gp.series_count; ++i) nrc = std::max(nrc, offset[size_t(i)] + gp.year_count[size_t(i)]);

  const std::set<std::string> inputs = {"list.txt", "gp.rwl", "gp_pith_offsets.txt"};
  std::set<std::string> want = inputs;
  for (const char* f : summary_names) want.insert(f);
  for (const char* f : {"_out_v48v_erida.txt", "_crns_col.txt", "_crns_tuc.txt", "_spectra.txt", "_STD_RAW_Data.txt",
                        "_STD_RAW_Curves.txt", "_STD_RAW_Ratios.txt", "_Std_RBAR.txt", "_SSF_RAW_Data.txt",
                        "_SSF_RAW_Curves.txt", "_SSF_RAW_Ratios.txt", "_Ssf_RBAR.txt", "_RCScurves.txt"})
    want.insert(std::string("gp") + f);
  want.insert("stdin.txt");
  want.insert("stdout.txt");
  EXPECT_EQ(files_in(s.dir), want);
  expect_clean_outputs(s, inputs);

  // The dialogue: offsets read, the common interval shown before the
  // truncation age, the review asked again after it.
  expect_in_order(s.run.out,
                  {"Use a pith offset file?", " Reading offset file: gp_pith_offsets.txt",
                   "Different RCS detrending?", "Truncate Regional Curve?", "**  Optimum common interval:",
                   "in the estimation of the Regional model", "Different RCS detrending?",
                   "Truncate Regional Curve?", "Plot lots of tree rings?", "Final RCS chronology detrending?",
                   "Want to try a different curve fit option?", "Normal termination of program"},
                  "console");
  EXPECT_EQ(count_of(s.run.out, "Different RCS detrending?"), 2u);
  expect_in_order(s.file("gp_out_v48v_erida.txt"),
                  {"\n TREE-RING INDICES ARE CALCULATED AS RATIOS OF EXPECTED GROWTH\n",
                   "\n CURVE FIT OPTION:\n REGIONAL CURVE STANDARDIZATION (RCS):  OPT   -2\n",
                   "\n CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?):       0.000\n",
                   "\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): "},
                  "gp run log");

  // The regional curves: one line per biological age up to the oldest ring
  // (pith offset plus length), and in every pass the fitted curve held at
  // its value at the truncation age beyond it.
  const RcsCurves rcs = read_rcs_curves(s.file("gp_RCScurves.txt"));
  ASSERT_GE(rcs.passes, 2);
  ASSERT_EQ(rcs.age.size(), size_t(nrc));
  for (int a = 1; a <= nrc; ++a) ASSERT_EQ(rcs.age[size_t(a - 1)], a);
  for (int p = 0; p < rcs.passes; ++p) {
    const auto& f = rcs.frc[size_t(p)];
    const std::string held = f[size_t(minpith + truncation - 1)];
    for (int a = minpith + truncation + 1; a <= nrc; ++a)
      ASSERT_EQ(f[size_t(a - 1)], held) << "pass " << p + 1 << " age " << a;
    EXPECT_NE(std::count(f.begin(), f.begin() + minpith + truncation, held), minpith + truncation)
        << "pass " << p + 1 << ": the fit before the truncation age is flat";
  }

  // Every series' first-pass curve is the accepted regional fit at its
  // biological ages (pith offset + ring number), and its indices are the
  // measurements divided by that curve; likewise for the last pass and the
  // signal-free files.
  const bw::RingSeriesSet data = check_series_file(s, "gp_STD_RAW_Data.txt", gp);
  const bw::RingSeriesSet curves = check_series_file(s, "gp_STD_RAW_Curves.txt", gp);
  const bw::RingSeriesSet ratios = check_series_file(s, "gp_STD_RAW_Ratios.txt", gp);
  check_series_file(s, "gp_SSF_RAW_Data.txt", gp);
  const bw::RingSeriesSet ssf_curves = check_series_file(s, "gp_SSF_RAW_Curves.txt", gp);
  const bw::RingSeriesSet ssf_ratios = check_series_file(s, "gp_SSF_RAW_Ratios.txt", gp);
  for (int i = 0; i < gp.series_count; ++i) {
    const std::string& id = gp.series_ids[size_t(i)];
    for (size_t k = 0; k < gp.run(i).size(); ++k) {
      ASSERT_TRUE(written_near(data.run(i)[k], gp.run(i)[k], 0.0006)) << id << " position " << k;
      const size_t age = size_t(offset[size_t(i)]) + k;  // 0-based
      ASSERT_TRUE(written_near(curves.run(i)[k], std::stod(rcs.frc[0][age]), 0.0056)) << id << " position " << k;
      ASSERT_TRUE(written_near(ssf_curves.run(i)[k], std::stod(rcs.frc[size_t(rcs.passes - 1)][age]), 0.0056))
          << id << " position " << k;
    }
  }
  expect_ratios(ratios, data, curves, "gp_STD_RAW_Ratios.txt");
  expect_ratios(ssf_ratios, data, ssf_curves, "gp_SSF_RAW_Ratios.txt");

  check_rbar_file(s, "gp_Std_RBAR.txt", gp);
  check_rbar_file(s, "gp_Ssf_RBAR.txt", gp);
  check_summary_files(s, {check_chronology_files(s, "gp.rwl", gp, standard_labels)});
}

// ---------------------------------------------------------------------------

// The constant lines of one engine loop: the first try, then each restart.
std::vector<std::string> constant_lines(int restarts) {
  std::vector<std::string> lines;
  for (int r = 0; r <= restarts; ++r)
    lines.push_back(" CONSTANT ADDED TO ALL MEASUREMENTS TO AID CONVERGENCE(?):    " + fmt_f(0.1 * r, 8, 3) + "\n");
  return lines;
}

// The files of one data set with ratios and without RCS.
void add_ratio_files(std::set<std::string>& names, const std::string& base) {
  for (const char* f : {"_out_v48v_erida.txt", "_crns_col.txt", "_crns_tuc.txt", "_spectra.txt", "_STD_RAW_Data.txt",
                        "_STD_RAW_Curves.txt", "_STD_RAW_Ratios.txt", "_Std_RBAR.txt", "_SSF_RAW_Data.txt",
                        "_SSF_RAW_Curves.txt", "_SSF_RAW_Ratios.txt", "_Ssf_RBAR.txt"})
    names.insert(base + f);
}

// Signal-free ratios of an attempt run with the constant c: measurements
// plus c over curve plus c, then rescaled about their mean to the spread
// that the series' first-pass indices (made without a constant) have.
void expect_restart_ratios(const bw::RingSeriesSet& ssf_ratios, const bw::RingSeriesSet& data,
                           const bw::RingSeriesSet& ssf_curves, const bw::RingSeriesSet& std_ratios, double c,
                           const std::string& where) {
  for (int i = 0; i < data.series_count; ++i) {
    const auto x = data.run(i), crv = ssf_curves.run(i);
    std::vector<double> u(x.size());
    for (size_t k = 0; k < x.size(); ++k) u[k] = (x[k] + c) / (crv[k] + c);
    double mu, su, m0, target;
    mean_sd(u, mu, su);
    const auto first = std_ratios.run(i);
    mean_sd(std::vector<double>(first.begin(), first.end()), m0, target);
    for (size_t k = 0; k < u.size(); ++k)
      ASSERT_TRUE(written_near(ssf_ratios.run(i)[k], (u[k] - mu) / su * target + mu, 0.0025))
          << where << " " << data.series_ids[size_t(i)] << " position " << k;
  }
}

// Two data sets whose signal-free iteration rises again after every restart
// (ratios, 20-year spline): the first keeps the results of its last restart;
// the second is then fitted again with the horizontal line through the mean,
// which must start afresh, without a constant.
TEST(WholeRun, RestartsRunOutThenADifferentCurveFit) {
  const Session s = run_session(
      "restarts", {test_data("neth019.rwl"), Input(test_data("neth019.rwl"), "second.rwl")},
      "neth019.rwl\nsecond.rwl\n",
      // data set 1: format, ratios, selection, 20-year spline, mean, RBAR,
      // stabilization, convergence; first-pass stabilization review, the
      // wait after the restarts ran out, signal-free stabilization review;
      // no other curve fit; the next data set not the same way
      "\nR\n\n20\n\n\n\n\n" "\n\n\n" "n\nN\n"
      // data set 2: format, selection, 20-year spline, the three answers of
      // the engine; another curve fit: option 6, its two stabilization
      // reviews, no final detrending; no further fit; reuse; quit
      "\n\n20\n" "\n\n\n" "y\n6\n" "\n\n\n" "n\n\n\n");
  ASSERT_EQ(s.run.status, 0) << s.run.out;

  const bw::RingSeriesSet neth = read_tucson(testutil::read_file(test_data("neth019.rwl")), "mr", "neth019.rwl");
  const std::set<std::string> inputs = {"list.txt", "neth019.rwl", "second.rwl"};
  std::set<std::string> want = inputs;
  for (const char* f : summary_names) want.insert(f);
  add_ratio_files(want, "neth019");
  add_ratio_files(want, "second");
  want.insert("stdin.txt");
  want.insert("stdout.txt");
  EXPECT_EQ(files_in(s.dir), want);
  expect_clean_outputs(s, inputs);

  const std::string rise = "WARNING: CONVERGENCE TESTS ARE NOT MONOTONIC DECREASING, ITER:";
  const std::vector<std::string> ran_out = {
      "\n OKAY, ADDING A CONSTANT TO THE DATA USUALLY RESULTS IN CONVERGENCE\n"
      " EVENTUALLY WHEN USING FLEXIBLE DATA-ADAPTIVE CURVE FITS LIKE THE\n"
      " SPLINE OR FRIEDMAN SMOOTHER. BUT NOT THIS TIME. EVEN SO, THE FINAL\n"
      " CONVERGENCE TRACE MAY BE CLOSE ENOUGH TO FLAT TO BE ACCEPTABLE.\n",
      " Hit return to continue ...", "\n Final iteration with convergence (<0.0001 change): "};

  // Data set 1: the constants 0.0 to 1.0, eleven rises, the message when the
  // restarts ran out, then the results of the last restart.
  {
    const std::string log = s.file("neth019_out_v48v_erida.txt");
    std::vector<std::string> order = {"\n SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT   20\n"};
    for (const auto& l : constant_lines(10)) order.push_back(l);
    order.push_back("\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): ");
    expect_in_order(log, order, "neth019 run log");
    EXPECT_EQ(count_of(log, "CONSTANT ADDED"), 11u);
    EXPECT_EQ(count_of(log, rise), 11u);
    const size_t console_end = s.run.out.find("Data set number   2");
    const std::string console = s.run.out.substr(0, console_end);
    std::vector<std::string> shown = constant_lines(10);
    shown.insert(shown.end(), ran_out.begin(), ran_out.end());
    expect_in_order(console, shown, "console, data set 1");
    EXPECT_EQ(count_of(console, rise), 11u);
    EXPECT_EQ(count_of(console, "OKAY, LET US BEGIN:"), 1u);

    const bw::RingSeriesSet data = check_series_file(s, "neth019_STD_RAW_Data.txt", neth);
    const bw::RingSeriesSet curves = check_series_file(s, "neth019_STD_RAW_Curves.txt", neth);
    const bw::RingSeriesSet ratios = check_series_file(s, "neth019_STD_RAW_Ratios.txt", neth);
    check_series_file(s, "neth019_SSF_RAW_Data.txt", neth);
    const bw::RingSeriesSet ssf_curves = check_series_file(s, "neth019_SSF_RAW_Curves.txt", neth);
    const bw::RingSeriesSet ssf_ratios = check_series_file(s, "neth019_SSF_RAW_Ratios.txt", neth);
    for (int i = 0; i < neth.series_count; ++i)
      for (size_t k = 0; k < neth.run(i).size(); ++k)
        ASSERT_TRUE(written_near(data.run(i)[k], neth.run(i)[k], 0.0006)) << neth.series_ids[size_t(i)];
    // First-pass files are those of the first try (no constant); the
    // signal-free files those of the last restart (constant 1.0).
    expect_ratios(ratios, data, curves, "neth019_STD_RAW_Ratios.txt");
    expect_restart_ratios(ssf_ratios, data, ssf_curves, ratios, 1.0, "neth019_SSF_RAW_Ratios.txt");
  }
  const auto blocks1 = check_chronology_files(s, "neth019.rwl", neth, standard_labels);

  // Data set 2: the restarts run out again, then option 6 starts at the
  // constant 0.000 and writes its own files over those of the first fit;
  // the data set keeps its number.
  {
    const std::string log = s.file("second_out_v48v_erida.txt");
    std::vector<std::string> order = {"\n Data set number   2 being processed: second.rwl",
                                      "\n SPLINE FILTER IN YEARS (FIXED) .GE. 10:  OPT   20\n"};
    for (const auto& l : constant_lines(10)) order.push_back(l);
    order.push_back("\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): ");
    const std::string changed = "\n **************************************************\n\n"
                                " SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET:   2\n\n"
                                " **************************************************\n";
    order.push_back(changed);
    order.push_back("\n CURVE FIT OPTION:\n HORIZONTAL LINE THROUGH MEAN:  OPT    6\n");
    order.push_back("\n" + constant_lines(0)[0]);
    order.push_back("\n FINAL ITERATION WITH CONVERGENCE (<0.0001 CHANGE): ");
    expect_in_order(log, order, "second run log");
    const std::string after = log.substr(std::min(log.size(), log.find("OPTION CHANGED FOR DATA SET")));
    EXPECT_EQ(count_of(after, "CONSTANT ADDED"), 1u) << after;
    EXPECT_EQ(count_of(after, rise), 0u);

    const std::string console = s.run.out.substr(std::min(s.run.out.size(), s.run.out.find("Data set number   2")));
    std::vector<std::string> shown = constant_lines(10);
    shown.insert(shown.end(), ran_out.begin(), ran_out.end());
    shown.push_back("Want to try a different curve fit option? y/<n> ==> ");
    shown.push_back(changed);
    shown.push_back("General Curve fit options:");
    shown.push_back("\n" + constant_lines(0)[0] + "\n OKAY, LET US BEGIN:\n");
    shown.push_back("Want to try a different curve fit option? y/<n> ==> ");
    shown.push_back("Detrend the next data set in the same way?");
    expect_in_order(console, shown, "console, data set 2");
    EXPECT_EQ(count_of(s.run.out, "being processed:"), 2u);
    // Data set 2 asks the curve fit only: the other options stay.
    EXPECT_EQ(count_of(console, "How to calculate the mean chronology"), 0u);

    // Option 6 in the first pass: every curve is the series' mean, the
    // indices the measurements over it (so no constant was added).
    const bw::RingSeriesSet data = check_series_file(s, "second_STD_RAW_Data.txt", neth);
    const bw::RingSeriesSet curves = check_series_file(s, "second_STD_RAW_Curves.txt", neth);
    const bw::RingSeriesSet ratios = check_series_file(s, "second_STD_RAW_Ratios.txt", neth);
    check_series_file(s, "second_SSF_RAW_Data.txt", neth);
    const bw::RingSeriesSet ssf_curves = check_series_file(s, "second_SSF_RAW_Curves.txt", neth);
    const bw::RingSeriesSet ssf_ratios = check_series_file(s, "second_SSF_RAW_Ratios.txt", neth);
    for (int i = 0; i < neth.series_count; ++i) {
      const auto run = neth.run(i);
      double mean = 0;
      for (float v : run) mean += v;
      mean /= double(run.size());
      for (size_t k = 0; k < run.size(); ++k) {
        ASSERT_TRUE(written_near(data.run(i)[k], run[k], 0.0006)) << neth.series_ids[size_t(i)];
        ASSERT_TRUE(written_near(curves.run(i)[k], mean, 0.0006)) << neth.series_ids[size_t(i)];
        ASSERT_TRUE(written_near(ratios.run(i)[k], run[k] / mean, 0.0006)) << neth.series_ids[size_t(i)];
        // The signal-free curve is a horizontal line too.
        ASSERT_EQ(ssf_curves.run(i)[k], ssf_curves.run(i)[0]) << neth.series_ids[size_t(i)];
      }
    }
    expect_ratios(ssf_ratios, data, ssf_curves, "second_SSF_RAW_Ratios.txt");
  }
  const auto blocks2 = check_chronology_files(s, "second.rwl", neth, standard_labels);
  check_summary_files(s, {blocks1, blocks2});
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A regional-curve fit, then "Want to try a different curve fit option?"
// answered yes with the raw data average: the folder holds the second fit's
// files only, none of the first fit's that the second does not write.
TEST(WholeRun, AnotherCurveFitLeavesNoFilesOfTheFirst) {
  std::string answers = "\n\n\n\n-2\n";
  for (int k = 0; k < 12; ++k) answers += "\n";  // RCS questions, options, review, stabilization
  answers += "y\n0\n";
  for (int k = 0; k < 10; ++k) answers += "\n";
  const Session s = run_session("refit_files", {test_data("neth019.rwl")}, "neth019.rwl\n", answers);
  ASSERT_EQ(s.run.status, 0) << s.run.out;
  EXPECT_EQ(count_of(s.run.out, "Different RCS detrending?"), 1u);
  EXPECT_EQ(count_of(s.run.out, "SIGNAL FREE CURVE FIT OPTION CHANGED FOR DATA SET"), 1u);
  for (const char* gone : {"neth019_RCScurves.txt", "neth019_STD_PTR_Resids.txt", "neth019_Std_RBAR.txt"})
    EXPECT_FALSE(s.has(gone)) << gone;
  for (const char* kept : {"neth019_Raw_RBAR.txt", "neth019_STD_PTR_Data.txt", "neth019_STD_PTR_Curves.txt",
                           "neth019_SSF_PTR_Resids.txt", "neth019_Ssf_RBAR.txt", "neth019_spectra.txt",
                           "neth019_crns_col.txt", "neth019_crns_tuc.txt"})
    EXPECT_TRUE(s.has(kept)) << kept;
}

}  // namespace
}  // namespace e2e
