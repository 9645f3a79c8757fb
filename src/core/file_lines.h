#pragma once
// Line reading shared by every reader of the program (data files, the list
// file, the pith offset file, the "#" series layouts and the console).
//
// Line ends: LF, CR LF, a CR alone, and any run of CRs followed by an LF are
// each one line end, so files written on any system (and files whose lines
// end in CR CR LF after a double conversion) read alike. A run of k CRs that
// is not followed by an LF is k line ends (k - 1 empty lines), as a CR-only
// file writes its empty lines. A UTF-8 byte-order mark at the start of a
// line (in practice: the first line of a file) is dropped.
#include <istream>
#include <string>

namespace bw {

namespace file_lines_detail {
// Index of the per-stream word that counts the empty lines still owed by a
// run of CRs (see above).
inline int pending_index() {
  static const int index = std::ios_base::xalloc();
  return index;
}
}  // namespace file_lines_detail

// Reads the next line of the stream into line (without its line end); false
// at the end of the stream, when no character was left, or on a read failure.
inline bool read_file_line(std::istream& file, std::string& line) {
  line.clear();
  long& pending = file.iword(file_lines_detail::pending_index());
  if (pending > 0) {
    --pending;
    return true;
  }
  std::istream::sentry ok(file, true);
  if (!ok) return false;
  using traits = std::istream::traits_type;
  std::streambuf* buf = file.rdbuf();
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (traits::eq_int_type(c, traits::eof())) {
      file.setstate(any ? std::ios_base::eofbit : std::ios_base::eofbit | std::ios_base::failbit);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      long run = 1;
      int next = buf->sgetc();
      while (next == '\r') {
        buf->sbumpc();
        ++run;
        next = buf->sgetc();
      }
      if (next == '\n') buf->sbumpc();
      else pending = run - 1;
      break;
    }
    line.push_back(traits::to_char_type(c));
  }
  if (!any) return false;
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  return true;
}

// Puts the file back at its start (clearing an end-of-file state and any
// empty lines still owed by a run of CRs).
inline void rewind_file(std::istream& file) {
  file.iword(file_lines_detail::pending_index()) = 0;
  file.clear();
  file.seekg(0);
}

}  // namespace bw
