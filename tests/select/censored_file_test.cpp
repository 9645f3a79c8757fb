#include <gtest/gtest.h>

#include <string>

#include "select/censored_file.h"

namespace {

TEST(CensoredFile, Names) {
  struct Case {
    char answer;
    int p1;
    int p2;
    const char* data_file;
    const char* name;
  };
  const Case cases[] = {
      {'2', 50, 0, "site.rwl", "site_mnsl=50.txt"},
      {'2', 150, 0, "site.rwl", "site_mnsl=150.txt"},
      {'2', 1500, 0, "site.rwl", "site_mnsl=1500.txt"},
      {'2', 5, 0, "site.rwl", "site_mnsl= 5.txt"},        // a blank inside the name
      {'7', 1800, 1900, "site.rwl", "site_comm=1800-1900.txt"},
      {'7', 950, 1100, "site.rwl", "site_comm= 950-1100.txt"},
      {'3', 1700, 0, "oaks", "oaks_mxsy=1700.txt"},
      {'3', 950, 0, "oaks", "oaks_mxsy= 950.txt"},
      {'4', 1850, 0, "site.x.rwl                                        ", "site_mnsy=1850.txt"},
      {'5', 1750, 0, "dir/site.rwl", "site_trunb=1750.txt"},
      {'6', 99, 0, "site.rwl", "site_truna=99.txt"},
      {'6', 100, 0, "site.rwl", "site_truna=100.txt"},
      // Numbers too wide for their field are written in full, never as asterisks.
      {'2', 12345, 0, "site.rwl", "site_mnsl=12345.txt"},
      {'4', -1234, 0, "site.rwl", "site_mnsy=-1234.txt"},
      {'5', -50, 0, "site.rwl", "site_trunb=-50.txt"},
      {'7', -324, 30, "neth.rwl", "neth_comm=-324-  30.txt"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bw::censored_file_name(c.answer, c.p1, c.p2, c.data_file), c.name) << c.name;
}

}  // namespace
