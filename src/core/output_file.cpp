/*
 * Opens, flushes and closes output streams, turning any failure into one console error line with
 * the system's reason and an abnormal ending thrown through end_program. Call open_output first;
 * check_output may follow any write, and close_output checks once more before closing.
 */
#include "core/output_file.h"

#include <cerrno>
#include <cstring>

#include "core/endings.h"

namespace bw {

namespace {

[[noreturn]] void refuse(Console& con, std::ofstream& file, const std::string& name,
                         const char* what, int err) {
  std::string reason = err != 0 ? std::strerror(err) : "write error";
  con.blank();
  con.line(std::string("ERROR: cannot ") + what + " file " + name + ": " + reason);
  file.close();
  end_program(EndKind::abnormal, "output file failed: " + name);
}

}  // namespace

void open_output(Console& con, std::ofstream& file, const std::string& name) {
  if (file.is_open()) file.close();
  file.clear();
  // errno is cleared first, so a failure that sets none reads as a plain write error, not a stale
  // reason.
  errno = 0;
  file.open(name, std::ios::out | std::ios::trunc);
  if (!file.is_open()) refuse(con, file, name, "create", errno);
}

void check_output(Console& con, std::ofstream& file, const std::string& name) {
  errno = 0;
  file.flush();
  if (!file) refuse(con, file, name, "write", errno);
}

void close_output(Console& con, std::ofstream& file, const std::string& name) {
  check_output(con, file, name);
  errno = 0;
  file.close();
  if (!file) refuse(con, file, name, "write", errno);
}

}  // namespace bw
