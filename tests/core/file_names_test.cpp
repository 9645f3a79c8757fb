/*
 * Tests the output names derived from a data file name. run_log_name keeps the last path
 * component, drops blanks and the extension, and appends a fixed suffix. base_name stops at the
 * first dot. spectra_base_name stops at the first blank and keeps at most 40 characters.
 */
#include <gtest/gtest.h>

#include "core/file_names.h"

TEST(FileNames, RunLogAndBaseNames) {
  EXPECT_EQ(bw::run_log_name("site1.rwl"), "site1_out_v48v_erida.txt");
  EXPECT_EQ(bw::run_log_name("a b.rwl"), "ab_out_v48v_erida.txt");
  EXPECT_EQ(bw::run_log_name("site"), "site_out_v48v_erida.txt");
  EXPECT_EQ(bw::run_log_name("site                      "), "site_out_v48v_erida.txt");
  // Only the last path component counts: output stays in the current directory.
  EXPECT_EQ(bw::run_log_name("../data/site.rwl"), "site_out_v48v_erida.txt");
  EXPECT_EQ(bw::base_name("../data/site.v2.rwl"), "site");
  EXPECT_EQ(bw::base_name("a b.rwl"), "a b");
  EXPECT_EQ(bw::spectra_base_name("my site.rwl"), "my");
  EXPECT_EQ(bw::spectra_base_name("dir.x/abcdefghijklmnopqrstuvwxyzabcdefghijklmnopq.rwl"),
            "abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
}
