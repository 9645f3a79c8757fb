// The program as a user starts it: command-line arguments, the list file,
// and interruption by a signal in the middle of a run.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run_program.h"

namespace fs = std::filesystem;
using testutil::read_file;
using testutil::write_file;

namespace {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program in dir with the arguments (already quoted) and input.
ProgramResult run_with_args(const fs::path& dir, const std::string& args, const std::string& input) {
  write_file(dir / "stdin.txt", input);
  std::string cmd = "cd '" + dir.string() + "' && BRACKWELL_PLOTS=off '" + BRACKWELL_EXE + "' " + args +
                    " < stdin.txt > stdout.txt 2> stderr.txt";
  int rc = std::system(cmd.c_str());
  ProgramResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = read_file(dir / "stdout.txt");
  r.err = read_file(dir / "stderr.txt");
  return r;
}

const std::string list_prompt = "\n Signal Free list file name                 ==> ";

TEST(CommandLine, HelpAndVersion) {
  auto dir = testutil::fresh_dir("help");
  for (const char* a : {"--help", "-h"}) {
    ProgramResult r = run_with_args(dir, a, "");
    EXPECT_EQ(r.status, 0) << a;
    EXPECT_EQ(r.out.rfind("Usage: brackwell [LIST_FILE]\n", 0), 0u) << r.out;
    for (const char* part : {"BRACKWELL_PLOTS=screen|files|off", "BRACKWELL_PLOT_DEVICE", "BRACKWELL_THREADS",
                             "current directory", "STD_Crns.txt", "_out_v48v_erida.txt"})
      EXPECT_NE(r.out.find(part), std::string::npos) << part;
    // Help starts no run: no banner, no file.
    EXPECT_EQ(r.out.find("Brackwell_Batch"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "STD_Crns.txt"));
  }
  ProgramResult v = run_with_args(dir, "--version", "");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "brackwell 48v_erida\n");
}

TEST(CommandLine, UnknownOptionAndTwoListFilesAreRefused) {
  auto dir = testutil::fresh_dir("bad_args");
  ProgramResult r = run_with_args(dir, "--plots", "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("unknown option --plots"), std::string::npos);
  r = run_with_args(dir, "a.txt b.txt", "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("only one list file"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "STD_Crns.txt"));
}

// The list file named on the command line answers the first question as if
// typed: the prompt line shows it, and the run goes on to the end.
TEST(CommandLine, ListFileArgumentAnswersTheFirstQuestion) {
  auto dir = testutil::fresh_dir("list_arg");
  write_file(dir / "list.txt", "");
  ProgramResult with_arg = run_with_args(dir, "list.txt", "\n");
  ProgramResult typed = run_with_args(dir, "", "list.txt\n\n");
  EXPECT_EQ(with_arg.status, 0);
  EXPECT_NE(with_arg.out.find(list_prompt + "list.txt\n\n Signal Free list file opened: list.txt\n"),
            std::string::npos)
      << with_arg.out;
  // The same screen as typing it, except the echo of the answer.
  std::string expected = typed.out;
  expected.insert(expected.find(list_prompt) + list_prompt.size(), "list.txt\n");
  EXPECT_EQ(with_arg.out, expected);

  // "--" ends the options: a list file may start with "-".
  write_file(dir / "-list.txt", "");
  ProgramResult dash = run_with_args(dir, "-- -list.txt", "\n");
  EXPECT_EQ(dash.status, 0);
  EXPECT_NE(dash.out.find("Signal Free list file opened: -list.txt\n"), std::string::npos);

  // A list file that does not open is reported and asked for on the console.
  ProgramResult missing = run_with_args(dir, "nothere.txt", "list.txt\n\n");
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.out.find(list_prompt + "nothere.txt\n\n Signal Free list file not found: nothere.txt\n" +
                             list_prompt + "\n Signal Free list file opened: list.txt\n"),
            std::string::npos)
      << missing.out;
}

TEST(ListFile, FolderIsNotFoundAndLongNamesOpen) {
  auto dir = testutil::fresh_dir("list_folder");
  fs::create_directories(dir / "sub");
  const std::string long_dir(70, 'L');
  fs::create_directories(dir / long_dir);
  write_file(dir / long_dir / "list.txt", "");
  ProgramResult r = run_with_args(dir, "", "sub\n" + long_dir + "/list.txt\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\n Signal Free list file not found: sub\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n Signal Free list file opened: " + long_dir + "/list.txt\n"), std::string::npos);
}

// A data file name that names a folder cannot be opened as a data file.
TEST(ListFile, FolderAsDataFileCannotBeOpened) {
  auto dir = testutil::fresh_dir("data_folder");
  fs::create_directories(dir / "sub");
  write_file(dir / "list.txt", "sub\n");
  ProgramResult r = run_with_args(dir, "list.txt", "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\n WTF! Error opening data file: sub\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Input Data Format Menu"), std::string::npos);
}

// A 250-character data file name opens its file, but the run log named
// after it (250 + 19 characters) is too long for the file system: the run
// says so and ends abnormally instead of running without a run log.
TEST(ListFile, RunLogNameTooLongIsReported) {
  auto dir = testutil::fresh_dir("long_log");
  const std::string name = std::string(246, 'g') + ".rwl";
  fs::copy_file(fs::path(BRACKWELL_TEST_DATA_DIR) / "rwl" / "gp.rwl", dir / name);
  write_file(dir / "list.txt", name + "\n");
  ProgramResult r = run_with_args(dir, "list.txt", "\n\n\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" ERROR: cannot create file " + std::string(246, 'g') + "_out_v48v_erida.txt: File name too long\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Abnormal termination"), std::string::npos);
  EXPECT_EQ(r.out.find("Normal termination"), std::string::npos);
}

// ---- files that cannot be written ----

// A whole default run of a small real data set where one output name is a
// link to a full disk or into a folder that does not exist: the run names
// the file and ends abnormally, never with "Normal termination".
TEST(OutputFiles, FailuresEndTheRunAbnormally) {
  struct Case {
    const char* name;    // output file replaced by a link
    const char* target;  // where the link points
  };
  const Case cases[] = {
      {"STD_Crns.txt", "/dev/full"},
      {"neth019_out_v48v_erida.txt", "/dev/full"},
      {"neth019_STD_PTR_Data.txt", "/dev/full"},
      {"neth019_SSF_PTR_Resids.txt", "/dev/full"},
      {"neth019_Std_RBAR.txt", "/dev/full"},
      {"neth019_crns_col.txt", "/dev/full"},
      {"neth019_crns_tuc.txt", "/nonexistent-folder/neth019_crns_tuc.txt"},
      {"neth019_spectra.txt", "/nonexistent-folder/neth019_spectra.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = testutil::fresh_dir("output_failure");
    fs::copy_file(fs::path(BRACKWELL_TEST_DATA_DIR) / "rwl" / "neth019.rwl", dir / "neth019.rwl");
    write_file(dir / "list.txt", "neth019.rwl\n");
    fs::create_symlink(c.target, dir / c.name);
    ProgramResult r = run_with_args(dir, "list.txt", std::string(40, '\n'));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(std::string("ERROR: cannot")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.name), std::string::npos);
    EXPECT_NE(r.out.find("Abnormal termination"), std::string::npos);
    EXPECT_EQ(r.out.find("Normal termination"), std::string::npos);
  }
}

// ---- interruption ----

// A running program with pipes to its standard input and output.
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  std::string text;

  void start(const fs::path& dir) {
    signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test
    int to[2], from[2];
    ASSERT_EQ(pipe(to), 0);
    ASSERT_EQ(pipe(from), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      close(to[1]);
      close(from[0]);
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("BRACKWELL_PLOTS", "off", 1);
      signal(SIGPIPE, SIG_DFL);
      execl(BRACKWELL_EXE, BRACKWELL_EXE, "list.txt", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    in = to[1];
    out = from[0];
  }
  // Reads what the program writes until it waits for input (output idle and
  // not at a line end) or ends. Returns false at the end of its output.
  bool until_waiting() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      pollfd p{out, POLLIN, 0};
      int n = poll(&p, 1, 100);
      if (n > 0) {
        char buf[4096];
        ssize_t k = read(out, buf, sizeof buf);
        if (k <= 0) return false;
        text.append(buf, static_cast<size_t>(k));
        continue;
      }
      if (!text.empty() && text.back() != '\n') return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
  }
  void answer(const std::string& a) { ASSERT_EQ(write(in, a.data(), a.size()), static_cast<ssize_t>(a.size())); }
  int wait_status() {
    close(in);
    char buf[4096];
    while (read(out, buf, sizeof buf) > 0) {
    }
    close(out);
    int st = 0;
    waitpid(pid, &st, 0);
    return st;
  }
};

const char* const summary_names[] = {"STD_Crns.txt", "SSF_Crns.txt", "STDSTB_Crns.txt", "SSFSTB_Crns.txt"};

fs::path data_set_dir(const std::string& name, const std::string& list) {
  auto dir = testutil::fresh_dir(name);
  fs::copy_file(fs::path(BRACKWELL_TEST_DATA_DIR) / "rwl" / "gp.rwl", dir / "gp.rwl");
  fs::copy_file(fs::path(BRACKWELL_TEST_DATA_DIR) / "rwl" / "gp.rwl", dir / "second.rwl");
  write_file(dir / "list.txt", list);
  return dir;
}

// SIGINT or SIGTERM while the second data set waits at a question: the
// process ends with the signal and a message, and every file of the first
// data set (its run log and its blocks in the four summary files) is on disk
// exactly as in a run that processes the first data set alone and ends
// normally.
TEST(Interruption, FinishedDataSetsAreOnDisk) {
  // Reference: the first data set alone, every question answered by Return.
  const fs::path ref = data_set_dir("interrupt_ref", "gp.rwl\n");
  {
    Child c;
    c.start(ref);
    while (c.until_waiting()) c.answer("\n");
    int st = c.wait_status();
    ASSERT_TRUE(WIFEXITED(st));
    ASSERT_EQ(WEXITSTATUS(st), 0) << c.text;
  }
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig == SIGINT ? "SIGINT" : "SIGTERM");
    const fs::path dir = data_set_dir("interrupt", "gp.rwl\nsecond.rwl\n");
    Child c;
    c.start(dir);
    bool waiting = false;
    while ((waiting = c.until_waiting())) {
      if (c.text.find("Data set number   2 being processed") != std::string::npos) break;
      c.answer("\n");
    }
    ASSERT_TRUE(waiting) << "the second data set never asked a question:\n" << c.text;
    ASSERT_EQ(kill(c.pid, sig), 0);
    int st = c.wait_status();
    ASSERT_TRUE(WIFSIGNALED(st)) << c.text;
    EXPECT_EQ(WTERMSIG(st), sig);
    const std::string err = read_file(dir / "stderr.txt");
    EXPECT_NE(err.find(sig == SIGINT ? "Interrupted (SIGINT)." : "Terminated (SIGTERM)."), std::string::npos) << err;
    EXPECT_NE(err.find("The files of finished data sets are complete"), std::string::npos);
    EXPECT_EQ(read_file(dir / "gp_out_v48v_erida.txt"), read_file(ref / "gp_out_v48v_erida.txt"));
    for (const char* f : summary_names) {
      ASSERT_TRUE(fs::exists(dir / f)) << f;
      EXPECT_EQ(read_file(dir / f), read_file(ref / f)) << f;
    }
  }
}

}  // namespace
