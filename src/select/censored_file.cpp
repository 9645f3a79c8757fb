#include "select/censored_file.h"

#include <fstream>

#include "core/file_names.h"
#include "core/format.h"
#include "input/tucson.h"

namespace bw {

namespace {

struct SelectionCode {
  const char* suffix;  // text between the base name and the number
  const char* code;    // header code; the line tag is its lower-case twin
};

SelectionCode selection_code(char answer) {
  switch (answer) {
    case '2': return {"_mnsl=", "MNSL"};
    case '3': return {"_mxsy=", "MXSY"};
    case '4': return {"_mnsy=", "MNSY"};
    case '5': return {"_trunb=", "TRNB"};
    case '6': return {"_truna=", "TRNA"};
    default: return {"_comm=", "COMM"};
  }
}

// A right-justified number of w columns; a number too wide for its field is
// written in as many columns as it needs (never asterisks in a file name).
std::string name_number(int v, int w) {
  std::string s = fmt_i(v, w);
  if (s.find('*') != std::string::npos) s = std::to_string(v);
  return s;
}

// Lengths and truncation years take 2 columns up to 99, 3 up to 999, else 4.
int growing_width(int v) { return v <= 99 ? 2 : v <= 999 ? 3 : 4; }

}  // namespace

std::string censored_file_name(char answer, int param1, int param2, std::string_view data_file) {
  const SelectionCode sc = selection_code(answer);
  std::string name = base_name(data_file) + sc.suffix;
  switch (answer) {
    case '2':
    case '5':
    case '6': name += name_number(param1, growing_width(param1)); break;
    case '3':
    case '4': name += name_number(param1, 4); break;
    default: name += name_number(param1, 4) + "-" + name_number(param2, 4); break;
  }
  return name + ".txt";
}

void savcen(Console& con, char answer, int param1, int param2, RingSeriesSet& set,
            std::string_view data_file) {
  const std::string name = censored_file_name(answer, param1, param2, data_file);
  std::ofstream out(name);
  con.blank();
  con.line("File for censored data created: " + name);

  const std::string code = selection_code(answer).code;
  std::string tag;
  for (char c : code) tag += static_cast<char>(c - 'A' + 'a');
  tag += "  ";

  // The code stays in the header lines for every later file of the data set.
  for (std::string& h : set.header_lines) {
    h = fmt_a(h, 100);
    h.replace(84, 4, code);
    out << h << '\n';
  }
  for (int i = 0; i < set.series_count; ++i)
    trrw_write(out, "mw", set.series_ids[static_cast<size_t>(i)], set.first_year[static_cast<size_t>(i)],
               set.run(i), {}, tag);
}

}  // namespace bw
