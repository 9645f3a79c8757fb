#pragma once
// Program endings. Library code never calls exit(): it throws one of these,
// and main() (through run_program) catches it, closes every output file and
// returns the exit status.
#include <stdexcept>
#include <string>

namespace bw {

enum class EndKind {
  normal,        // end of the list file: normal-termination message, status 0
  abnormal,      // orderly stop after an error: abnormal-termination message, status 1
  fatal,         // a routine has printed its own message (and waited): status 1, no further message
  slash,         // the "/" answer or Q at the format menu: immediate end, no message, status 2
  end_of_input,  // standard input ended or failed at a question: abnormal message, no wait, status 1
};

struct ProgramEnding : std::runtime_error {
  EndKind kind;
  explicit ProgramEnding(EndKind k, const std::string& what = "program ending")
      : std::runtime_error(what), kind(k) {}
};

// Exit status of each ending.
inline int exit_status(EndKind k) {
  switch (k) {
    case EndKind::normal: return 0;
    case EndKind::slash: return 2;
    default: return 1;
  }
}

[[noreturn]] inline void end_program(EndKind k, const std::string& what = "program ending") {
  throw ProgramEnding(k, what);
}

}  // namespace bw
