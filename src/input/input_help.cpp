/*
 * Writes the input-format help. dathlp loops on a menu whose digits 1-4 print fixed example
 * layouts and whose non-digit answers open snoop, a paged view of the data file. snoop rewinds the
 * stream and prints each line numbered and cut to 100 printable characters under a column ruler,
 * pausing after every five lines. It keeps the last five lines for a closing list when the user
 * chooses to read to the end. snoop rewinds the stream on each of its returns, so a later reader
 * starts at the top of the file.
 */
#include "input/input_help.h"

#include <deque>
#include <string>
#include <utility>

#include "core/format.h"
#include "core/file_lines.h"

namespace bw {

namespace {

void show_lines(Console& con, std::initializer_list<const char*> lines) {
  for (const char* l : lines) con.line(l);
}

// Each example prints its heading between blank lines and then "Example:"; example_end closes the
// layout.
void example_start(Console& con, const char* heading) {
  con.blank();
  con.line(heading);
  con.blank();
  con.line("Example:");
}

void example_end(Console& con) { con.line("und so veite, und so veite, ... "); }

// Prints the text and then blocks until the user presses Return.
void pause(Console& con, const char* text) {
  con.line(text);
  con.wait_return();
}

void ring_width_example(Console& con) {
  example_start(con, "rrw - decade format");
  show_lines(con, {
      "HBM01A  1940   963   608  1108  1633   398   448  1397   492  1048  1493",
      "HBM01A  1950   418  1339   739   376   476  1188  1156   443   792   485",
      "HBM01A  1960  1428  1169   421  1458   553   757  1591  1584  1493   426",
      "HBM01A  1970  1481  1499  1112   401   752   395  1440   572   893  1158",
      "HBM01A  1980   595  1407   541  1469   931  1447  1696   670   511  1491",
      "HBM01A  1990  1469  1608   684  1062   499  1421  1758   428  1455   422",
      "HBM01A  2000  1567   721  1316 -9999",
      "HBM01B  1740  1288  1075   843  1153  1399  1128   940   813   708   568",
      "HBM01B  1750   699   367  1376   814  1275  1213   903  1119   789  1447",
      "HBM01B  1760   349   441  1248  1056   537   900   511  1201  1063   280",
      "HBM01B  1770   358  1342  1373   842   896   917  1417  1217  1387  1134",
      "HBM01B  1780   340   391   752  1170   333   324   834  1383  1112   782",
      "HBM01B  1790   990 -9999",
  });
  example_end(con);
}

void index_example(Console& con) {
  example_start(con, "chronology - index format");
  show_lines(con, {
      "1st itrdb line missing                                    1st itrdb line missing",
      "2nd itrdb line missing                                    2nd itrdb line missing",
      "3rd itrdb line missing                                    3rd itrdb line missing",
      "HBM   19501284 12 955 12 623 121072 12 963 12 772 121225 12 719 121105 12 660 12  raw",
      "HBM   1960 823 121386 12 894 12 732 121356 12 853 121007 121000 121108 12 682 12  raw",
      "HBM   1970 770 121059 121011 121162 12 884 12 740 121040 121163 12 885 121323 12  raw",
      "HBM   19801025 12 967 121299 12 989 12 836 12 754 12 684 12 780 12 754 12 837 12  raw",
      "HBM   19901274 12 838 12 612 121096 121203 12 786 12 869 12 888 12 604 12 749 12  raw",
      "HBM   20001029 121147 12 978 129990  09990  09990  09990  09990  09990  09990  0  raw",
      "1st itrdb line missing                                    1st itrdb line missing",
      "2nd itrdb line missing                                    2nd itrdb line missing",
      "3rd itrdb line missing                                    3rd itrdb line missing",
      "HBM   19501112 121089 12 963 12 864 121153 121063 121116 121135 121146 121178 12  std",
      "HBM   1960 827 121033 121199 121148 121086 121000 121003 121004 121001 12 853 12  std",
      "HBM   19701046 121124 121005 12 831 12 897 12 834 12 906 121025 12 883 12 856 12  std",
      "HBM   1980 974 121107 12 826 12 852 12 800 121090 12 877 121074 12 851 12 986 12  std",
      "HBM   19901114 12 813 12 836 12 906 121114 12 992 12 876 121124 12 929 12 977 12  std",
      "HBM   20001108 12 986 121042 129990  09990  09990  09990  09990  09990  09990  0  std",
  });
  example_end(con);
}

// Each series here is an identifier line, a year line and value lines, the layout rd1col reads.
void single_column_example(Console& con) {
  example_start(con, "Single Column");
  show_lines(con, {"abscdef", "1771", "0.1", "0.2", "0.3", "bbscdef", "1772", "0.2", "0.25",
                   "0.31", "0.27", "cbscdef", "1773", "0.44", "0.38", "0.35", "0.29"});
  example_end(con);
}

// The two tables hold the same values with different separators and sentinels, and both have 6
// columns counting YEAR.
void multiple_column_example(Console& con) {
  con.blank();
  con.line("Multiple Columns");
  con.blank();
  show_lines(con, {"This format requires you to provide the total number ",
                   "of columns in your file (e.g., 6 in the examples below)",
                   "along with the sentinel value or character string used ",
                   "as a spacer to keep the rows correctly aligned by year. "});
  con.blank();
  con.line("Example:");
  con.blank();
  con.line("Example 1:  Sentinel = ******* ");
  show_lines(con, {
      "YEAR     SER01    SER02    SER03    SER04    SER05",
      "1941   *******  *******    0.812  *******  *******",
      "1942   *******    1.034    0.744  *******  *******",
      "1943     0.995    1.120    0.901    1.210  *******",
      "1944     1.062    0.873    1.003    0.952    0.877",
      "1945     0.921    0.985    1.117    0.894    1.043",
      "1946     1.108    1.002  *******    1.061    0.990",
      "1947   *******    0.968  *******  *******    1.012",
  });
  example_end(con);
  // A pause between the two examples; dathlp adds its own pause after the second.
  pause(con, " <Hit Return to continue>");
  con.blank();
  con.line("Example 2:  Sentinel = -9.9 ");
  show_lines(con, {
      "YEAR, SER01, SER02, SER03, SER04, SER05",
      "1941,  -9.9,  -9.9, 0.812,  -9.9,  -9.9",
      "1942,  -9.9, 1.034, 0.744,  -9.9,  -9.9",
      "1943, 0.995, 1.120, 0.901, 1.210,  -9.9",
      "1944, 1.062, 0.873, 1.003, 0.952, 0.877",
      "1945, 0.921, 0.985, 1.117, 0.894, 1.043",
      "1946, 1.108, 1.002,  -9.9, 1.061, 0.990",
      "1947,  -9.9, 0.968,  -9.9,  -9.9, 1.012",
  });
  example_end(con);
}

// The prompt ends without a newline and is flushed, so the answer is typed on the same line.
void show_help_menu(Console& con) {
  con.blank();
  show_lines(con, {"_____   Input Format Help Menu    _____", "Raw ring-widths (mm-decade)          [1] ",
                   "Chronologies (index-decade)          [2] ", "Single Column                        [3]",
                   "Multiple Columns                     [4]", "Enter zero when finished             [0]",
                   "Enter H for further help", "________________________________________"});
  con.raw(" Enter a value between  [0-4]       : ");
  con.flush();
}

// 5 blanks, then a scale of 100 columns: dots, the digits 1-9 in columns
// 10-90 and "10" in columns 99-100.
std::string ruler() {
  std::string scale(100, '.');
  for (int k = 1; k <= 9; ++k) scale[static_cast<size_t>(10 * k - 1)] = static_cast<char>('0' + k);
  scale[98] = '1';
  scale[99] = '0';
  return std::string(5, ' ') + scale;
}

// The first `width` characters of a file line with tabs and every other
// non-printable character shown as a blank.
std::string printable(const std::string& line, size_t width) {
  // The cut comes before the replacement, so width counts raw bytes. Bytes 127 and above,
  // including each byte of a multi-byte character, also become blanks, and rtrim drops trailing
  // blanks, including those that came from tabs.
  std::string s = line.substr(0, width);
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) c = ' ';
  }
  return std::string(rtrim(s));
}

void numbered(Console& con, int number, const std::string& text) {
  // The line number takes a 3-character field from fmt_i, followed by one blank before the text.
  con.line(fmt_i(number, 3) + " " + text);
}

void end_of_snoop(Console& con, int lines) {
  con.blank();
  con.line("end-of-snoop: " + fmt_i(lines, 5) + " lines read");
}

}  // namespace

void snoop(Console& con, std::istream& data) {
  for (;;) {
    rewind_file(data);
    con.blank();
    con.line("snooping in the data file (first 100 characters/line):");
    con.raw_line(ruler());
    // Holds at most the 5 latest lines with their numbers, and keeps updating after printing
    // stops.
    std::deque<std::pair<int, std::string>> last;
    std::string line;
    int count = 0;
    bool to_end = false;
    while (read_file_line(data, line)) {
      ++count;
      last.emplace_back(count, line);
      if (last.size() > 5) last.pop_front();
      // After 'e', lines are still counted and kept in last, but none are printed.
      if (to_end) continue;
      numbered(con, count, printable(line, 100));
      if (count % 5 != 0) continue;
      con.blank();
      con.raw(" more <ret>, read to end <e>, return to main program <m> ");
      con.flush();
      // Any answer other than e or m, Return included, reprints the ruler and shows the next five
      // lines.
      char c = con.read_char();
      if (c == 'e' || c == 'E') {
        to_end = true;
      } else if (c == 'm' || c == 'M') {
        // Leaving with 'm' reports the count of lines read so far, not the file's total.
        rewind_file(data);
        end_of_snoop(con, count);
        return;
      } else {
        con.raw_line(ruler());
      }
    }
    // The closing list appears only after 'e', and each line there is cut to 80 characters instead
    // of 100.
    if (to_end) {
      con.blank();
      con.line("last 5 lines in file (first 80 characters):");
      con.raw_line(ruler());
      for (const auto& [number, text] : last) numbered(con, number, printable(text, 80));
    }
    rewind_file(data);
    end_of_snoop(con, count);
    con.blank();
    con.raw(" more <ret> or return to main program <m> ");
    con.flush();
    char c = con.read_char();
    if (c == 'm' || c == 'M') return;
  }
}

void dathlp(Console& con, std::istream& data) {
  con.blank();
  con.line("Select a file type to see an example.");
  for (;;) {
    show_help_menu(con);
    char c = con.read_char();
    // A blank or '0' ends the help and returns to the caller.
    if (c == ' ' || c == '0') return;
    // Any answer that is not a digit opens the file view and then shows the menu again.
    if (c < '0' || c > '9') {
      snoop(con, data);
      continue;
    }
    // Digits 5-9 are refused with a message, and the menu is shown again.
    if (c >= '5') {
      con.blank();
      con.line("You must enter a value between 0 and 4");
      con.blank();
      continue;
    }
    switch (c) {
      case '1': ring_width_example(con); break;
      case '2': index_example(con); break;
      case '3': single_column_example(con); break;
      // Only '4' reaches the default, since '0' and '5'-'9' are handled above.
      default: multiple_column_example(con); break;
    }
    pause(con, "<Hit Return to continue>");
  }
}

}  // namespace bw
