// The real plotting library: pages written in files mode, and one screen
// plot in a window of a virtual X server started by the test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>
#include <thread>

#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"
#include "plot_test_util.h"
#include "plots/plot_internal.h"
#include "x_screen.h"

namespace {

using plottest::ScreenShot;
using plottest::ScriptedConsole;

std::string read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class RealPlots : public plottest::InTempDir {};

TEST_F(RealPlots, FilesModeWritesNumberedPostScriptPages) {
  ASSERT_TRUE(bw::plot_detail::library_has_device("psc"));
  EXPECT_FALSE(bw::plot_detail::library_has_device("no-such-device"));
  ScriptedConsole sc("");
  auto layer = bw::make_file_layer(sc.con, "psc");
  EXPECT_EQ(layer->mode(), bw::PlotMode::files);
  layer->start_data_set("ring");
  const std::vector<float> a{1.0f, 1.4f, 0.8f, 1.1f}, b{1.0f, 1.0f, 1.0f, 1.0f};
  bw::plot1(*layer, a, b, 4, 1901, "Years", "Years", "Mean Segment Length And Mean Tree Age",
            std::vector<float>{0.0f}, " Mean Segment Length", "Mean Approx Tree Age", 1, 1, 0);
  std::vector<float> hist(3 * 2 * 6, 1.0f);
  bw::plt4(*layer, {hist, 6}, 6, 3, 0, -999.0f);
  const std::vector<float> f{0.0f, 0.25f, 0.5f};
  bw::plt6(*layer, f, a, b, 3, "STD Power Spectrum", "SSF Power Spectrum");
  EXPECT_EQ(sc.out.str(), "");
  EXPECT_EQ(plottest::files_in(dir_),
            (std::vector<std::string>{"ring_001_MeanSegmentLengthAndMeanTreeAge.ps",
                                      "ring_002_fig1.ps", "ring_003_fig1b.ps"}));
  for (const auto& name : plottest::files_in(dir_)) EXPECT_EQ(read_file(name).substr(0, 4), "%!PS") << name;
  const std::string first = read_file("ring_001_MeanSegmentLengthAndMeanTreeAge.ps");
  EXPECT_NE(first.find("(Mean Segment Length And Mean Tree Age)"), std::string::npos);
  EXPECT_NE(first.find("(Mean Approx Tree Age)"), std::string::npos);

  // A folder in the way of the next page: a console line and an abnormal
  // end, before the library could try the file itself.
  std::filesystem::create_directory("ring_004_fig1b.ps");
  try {
    bw::plt6(*layer, f, a, b, 3, "STD Power Spectrum", "SSF Power Spectrum");
    ADD_FAILURE() << "no ending";
  } catch (const bw::ProgramEnding& e) {
    EXPECT_EQ(e.kind, bw::EndKind::abnormal);
  }
  EXPECT_NE(sc.out.str().find("ERROR: cannot create plot file ring_004_fig1b.ps: Is a directory"),
            std::string::npos);
}

TEST_F(RealPlots, FilesModeWithAnotherDevice) {
  ASSERT_TRUE(bw::plot_detail::library_has_device("pngcairo"));
  ScriptedConsole sc("");
  auto layer = bw::make_file_layer(sc.con, "pngcairo");
  layer->start_data_set("ring");
  const std::vector<float> v{1.0f, 2.0f, 3.0f};
  bw::plt1(*layer, v, v, 1, 3, -999.0f, "Initial RC and MVF fit", 0);
  EXPECT_EQ(plottest::files_in(dir_), std::vector<std::string>{"ring_001_fig11.png"});
  EXPECT_EQ(read_file("ring_001_fig11.png").substr(1, 3), "PNG");
}

// A fatal error inside the plotting library (here: a display that cannot be
// opened) ends the process from inside the library; the abort handler runs
// first, after the library's message on the console. Run in a child process.
TEST_F(RealPlots, LibraryFatalErrorRunsTheAbortHandler) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    static std::ostringstream out;
    static std::istringstream in("c\n");
    static bw::Console con(in, out);
    static int pipe_out = fds[1];
    bw::set_plot_abort_handler([] {
      const std::string text = out.str() + "[handler ran]";
      [[maybe_unused]] auto written = ::write(pipe_out, text.data(), text.size());
    });
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);  // the library's own lines on standard error
    auto layer = bw::make_screen_layer(con, ":65000", "psc");
    const std::vector<float> v{1.0f, 2.0f};
    bw::plot1(*layer, v, v, 2, 1, "Years", "Y", "T", {}, "A", "B", 1, 1, 1);
    ::_exit(0);  // not reached: the library ends the process
  }
  ::close(fds[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(result.find(" ERROR: plotting library: "), std::string::npos) << result;
  EXPECT_NE(result.find("[handler ran]"), std::string::npos) << result;
}

TEST_F(RealPlots, FatalReportWithoutHandlerPrintsTheAbnormalEnd) {
  ScriptedConsole sc("");
  auto layer = bw::make_file_layer(sc.con, "psc");
  bw::set_plot_abort_handler({});
  bw::plot_detail::report_fatal_plot_error("the connection to the X display was lost");
  EXPECT_EQ(sc.out.str(),
            std::string("\n ERROR: the connection to the X display was lost\n"
                        "\n Abnormal termination of program Brackwell_Version ") +
                std::string(bw::rtrim(bw::program_version)) + "\n");  // console lines end without blanks
  int runs = 0;
  bw::set_plot_abort_handler([&runs] { ++runs; });
  bw::plot_detail::report_fatal_plot_error("x");
  bw::set_plot_abort_handler({});
  EXPECT_EQ(runs, 1);
}

// ---- the screen ----

std::optional<std::string> program_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A virtual X server on a display number it picks itself (-displayfd). It
// must not reset when its last client leaves (-noreset): the display probe
// connects and leaves before the plot and the screenshots connect.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& program) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      ::execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
              "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 15000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Input that runs a check each time the program waits for a line: the
// answers are given one line at a time, as a user types them.
class TypedAnswers : public std::streambuf {
 public:
  explicit TypedAnswers(std::function<std::string()> next) : next_(std::move(next)) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    line_ = next_();
    if (line_.empty()) return traits_type::eof();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::function<std::string()> next_;
  std::string line_;
};

// The screen plot, run in a child process: returns what went wrong ("" when
// everything held).
std::string screen_plot(const std::string& display) {
  std::string errors;
  if (!bw::display_can_be_opened(display)) return "the display cannot be opened";
  plottest::ScreenWatcher watcher(display);
  if (!watcher.connected()) return "no connection for the screenshots";
  int asked = 0;
  TypedAnswers answers([&]() -> std::string {
    ++asked;
    if (asked == 1) {
      // The page without a menu drawn before is still up, beside the plot.
      const ScreenShot s = watcher.wait_for(
          [](const ScreenShot& s) { return s.windows == 2 && s.white > 0 && s.other > 0; });
      if (s.windows != 2) errors += std::to_string(s.windows) + " windows while the menu is asked; ";
      if (s.white == 0 || s.other == 0) errors += "the window shows no plot; ";
      return "s\n";
    }
    if (asked == 2) {
      if (watcher.shoot().windows != 2) errors += "a window went away with the save; ";
      return "c\n";
    }
    return "";
  });
  std::istream in(&answers);
  std::ostringstream out;
  bw::Console con(in, out);
  {
    auto layer = bw::make_screen_layer(con, display, "psc");
    const std::vector<float> values{1.0f, 2.0f, 1.5f};
    const std::vector<int> fy{1900}, ly{1902};
    bw::linguine2(*layer, {values, 3}, {values, 3}, std::vector<float>{bw::no_reference}, 1,
                  bw::YearTable{fy, ly, 1900, 1902}, "Years", "Indices",
                  "Original and Final Signal Free Indices", "Iteration:   0", "Iteration:   3");
    const std::vector<float> a{1.0f, 1.4f, 0.8f, 1.1f, 1.3f}, b{1.0f, 1.1f, 0.9f, 1.0f, 1.2f};
    bw::plot1(*layer, a, b, 5, 1901, "Years", "Indices", "Screen Test Plot",
              std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, "Blue Series", "Red Series", 1, 2, 2);
    const ScreenShot after = watcher.wait_for([](const ScreenShot& s) { return s.windows == 0; });
    if (after.windows != 0) errors += "a window stays after the answer; ";
  }
  if (asked != 3 && asked != 2) errors += "menu asked " + std::to_string(asked) + " times; ";
  const std::string saved = read_file("ScreenTestPlot.ps");
  if (saved.substr(0, 4) != "%!PS") errors += "no PostScript save; ";
  if (saved.find("(Screen Test Plot)") == std::string::npos) errors += "the save lacks the title; ";
  if (out.str().find("plot options menu") == std::string::npos) errors += "no menu; ";
  return errors;
}

TEST_F(RealPlots, ScreenWindowUnderVirtualDisplay) {
  const auto xvfb = program_in_path("Xvfb");
  if (!xvfb) GTEST_SKIP() << "Xvfb is not installed: the screen plot is not tried";
  VirtualDisplay server(*xvfb);
  ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
  EXPECT_FALSE(bw::display_can_be_opened(":65000"));

  // The plot runs in a child process, so that a plot that blocks is caught
  // here by a time limit instead of hanging the test program.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    const std::string result = screen_plot(server.name());
    const std::string message = result.empty() ? "ok" : result;
    [[maybe_unused]] auto written = ::write(fds[1], message.data(), message.size());
    ::close(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 600 && !ended; ++i) {
    if (::waitpid(child, &status, WNOHANG) == child) ended = true;
    else std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  EXPECT_TRUE(ended) << "the screen plot blocked";
  EXPECT_EQ(result, "ok");
}

}  // namespace

// The cairo file devices keep font configuration caches that the font
// library never frees; the leak checker of the sanitizer build is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
