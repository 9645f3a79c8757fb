#pragma once
// Shared pieces of the fuzz targets: a console whose output goes nowhere
// (but stays a good stream, so that every line is still formatted and
// written), and the run of a step that may end the program.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/endings.h"

// An invariant of what the code under test left behind. In the fuzzer a
// failure is a crash (kept as an input); when the normal tests replay the
// kept inputs (BRACKWELL_FUZZ_REPLAY) it is an exception the test reports.
#ifdef BRACKWELL_FUZZ_REPLAY
#include <stdexcept>
#define BW_FUZZ_CHECK(condition) \
  do { \
    if (!(condition)) throw std::logic_error("invariant failed: " #condition); \
  } while (0)
#else
#define BW_FUZZ_CHECK(condition) \
  do { \
    if (!(condition)) __builtin_trap(); \
  } while (0)
#endif

namespace bw::fuzz {

// Accepts and drops every character.
class NullBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct SilentConsole {
  std::istringstream in;
  NullBuffer sink;
  std::ostream out{&sink};
  Console con{in, out};
  explicit SilentConsole(std::string answers) : in(std::move(answers)) {}
};

// Runs a step of the program; the program's own endings (end of input, "/",
// abnormal or fatal end) are expected outcomes, not failures.
inline bool run_step(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const ProgramEnding&) {
    return false;
  }
}

inline std::string_view as_text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits off the first line (without its newline) from text.
inline std::string_view take_line(std::string_view& text) {
  size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  return line;
}

}  // namespace bw::fuzz
