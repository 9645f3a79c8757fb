// The thread pool: the thread count setting, loops that visit every index
// once whatever the number of threads, and the per-series loop whose console
// output, questions and endings are those of a run in one thread.
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/endings.h"
#include "core/format.h"

namespace {

// Restores the thread count from the environment when a test ends.
struct ThreadCount {
  explicit ThreadCount(int n) { bw::set_thread_count(n); }
  ~ThreadCount() { bw::set_thread_count(0); }
};

TEST(ThreadsSetting, ValuesOfTheVariable) {
  struct Case {
    const char* text;
    unsigned cores;
    int threads;
  };
  const Case cases[] = {
      {nullptr, 2, 2},   // unset: one per core
      {nullptr, 0, 1},   // cores unknown: one thread
      {nullptr, 500, bw::max_threads},
      {"1", 2, 1},
      {"3", 2, 3},       // more threads than cores is allowed
      {" 2 ", 8, 2},     // blanks around the number
      {"0", 2, 2},       // not a count: the default
      {"-4", 2, 2},
      {"", 2, 2},
      {"two", 2, 2},
      {"2x", 2, 2},
      {"1.5", 2, 2},
      {"1000", 2, bw::max_threads},
      {"99999999999999999999", 2, bw::max_threads},
      {"-99999999999999999999", 4, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bw::threads_from_setting(c.text, c.cores), c.threads)
        << "[" << (c.text ? c.text : "unset") << "] on " << c.cores << " cores";
  }
}

TEST(ParallelFor, EveryIndexOnceForAnyThreadCountAndGrain) {
  for (int threads : {1, 2, 3, 8}) {
    ThreadCount tc(threads);
    for (int count : {0, 1, 2, 7, 1000}) {
      for (int grain : {0, 1, 3, 64}) {
        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        bw::parallel_for(count, grain, [&](int k) { visits[static_cast<size_t>(k)].fetch_add(1); });
        for (int k = 0; k < count; ++k)
          ASSERT_EQ(visits[static_cast<size_t>(k)].load(), 1)
              << "index " << k << " of " << count << ", grain " << grain << ", " << threads << " threads";
      }
    }
  }
}

TEST(ParallelFor, RethrowsTheExceptionOfTheLowestIndexAfterAllFinished) {
  for (int threads : {1, 2, 4}) {
    ThreadCount tc(threads);
    std::atomic<int> done{0};
    try {
      bw::parallel_for(200, 1, [&](int k) {
        if (k == 150 || k == 37 || k == 90) throw std::runtime_error("index " + std::to_string(k));
        done.fetch_add(1);
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      // With one thread the loop stops at the first; with more the others
      // run to their end first.
      EXPECT_STREQ(e.what(), "index 37");
      if (threads > 1) {
        EXPECT_EQ(done.load(), 197);
      }
    }
    // The pool is usable again.
    std::atomic<int> after{0};
    bw::parallel_for(100, 1, [&](int) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 100);
  }
}

TEST(ParallelFor, ALoopInsideABodyRunsInItsThread) {
  ThreadCount tc(2);
  std::vector<std::atomic<int>> visits(40 * 30);
  bw::parallel_for(40, 1, [&](int i) {
    bw::parallel_for(30, 1, [&](int j) { visits[static_cast<size_t>(i * 30 + j)].fetch_add(1); });
  });
  for (auto& v : visits) EXPECT_EQ(v.load(), 1);
}

TEST(ParallelFor, ThreadCountChangesBetweenLoops) {
  for (int threads : {2, 4, 1, 3, 2}) {
    ThreadCount tc(threads);
    std::atomic<long long> sum{0};
    bw::parallel_for(5000, 7, [&](int k) { sum.fetch_add(k); });
    EXPECT_EQ(sum.load(), 5000LL * 4999 / 2);
  }
}

// A per-series loop as the engine runs it: series 5 prints a note; series
// 11 prints, waits for Return and prints again; series 17 prints and asks a
// question answered by a number; every commit appends a line. The console and
// the committed slots must be those of the loop in one thread, with the
// scripted answers consumed in series order.
struct LoopRun {
  std::string console;
  std::vector<int> slots;
  std::string commits;
  std::string ending;
};

LoopRun run_series_loop(int threads, const std::string& answers, bool parallel = true) {
  ThreadCount tc(threads);
  std::istringstream in(answers);
  std::ostringstream out;
  bw::Console con(in, out);
  LoopRun r;
  const int count = 40;
  r.slots.assign(count, 0);
  try {
    bw::ordered_series_loop(
        con, count, parallel,
        [&](int i, bw::Console& c) {
          int v = i * i;
          if (i == 5) c.line("note of series 5");
          if (i == 11) {
            c.line("series 11 waits");
            c.wait_return();
            c.line("series 11 goes on");
          }
          if (i == 17) {
            c.prompt("value for series 17", 30);
            const auto answer = c.read_int_answer("0");
            v = answer ? *answer : -1;
          }
          if (i == 23) c.raw("no line end;");
          r.slots[static_cast<size_t>(i)] = v;
        },
        [&](int i) {
          r.commits += bw::fmt_i(i, 3);
          con.raw_line("commit" + bw::fmt_i(i, 3));
        });
  } catch (const bw::ProgramEnding& e) {
    r.ending = e.what();
  }
  r.console = out.str();
  return r;
}

TEST(OrderedSeriesLoop, OutputAndAnswersAsInOneThread) {
  const std::string answers = "return\n42\nleft over\n";
  const LoopRun one = run_series_loop(1, answers);
  ASSERT_EQ(one.slots[17], 42);
  ASSERT_NE(one.console.find("commit  4\n note of series 5\ncommit  5\n"), std::string::npos) << one.console;
  ASSERT_NE(one.console.find("commit 10\n series 11 waits\n series 11 goes on\ncommit 11\n"), std::string::npos);
  ASSERT_NE(one.console.find("commit 22\nno line end;commit 23\n"), std::string::npos);
  for (int threads : {2, 3, 8}) {
    const LoopRun many = run_series_loop(threads, answers);
    EXPECT_EQ(many.console, one.console) << threads << " threads";
    EXPECT_EQ(many.slots, one.slots) << threads << " threads";
    EXPECT_EQ(many.commits, one.commits) << threads << " threads";
  }
  // The same loop with parallel = false is the loop in one thread.
  const LoopRun sequential = run_series_loop(4, answers, false);
  EXPECT_EQ(sequential.console, one.console);
}

TEST(OrderedSeriesLoop, AnEndingStopsAtItsSeriesAsInOneThread) {
  // "/" at the question of series 17 ends the program there: the series
  // after it are neither printed nor committed.
  const std::string answers = "\n/\n";
  const LoopRun one = run_series_loop(1, answers);
  ASSERT_EQ(one.ending, "slash answer");
  ASSERT_EQ(one.commits.size(), 17u * 3u);
  ASSERT_EQ(one.console.find("commit 17"), std::string::npos);
  // End of input at the wait of series 11 is no ending (the wait returns at
  // once), at the question of series 17 it is.
  const LoopRun short_one = run_series_loop(1, "");
  ASSERT_FALSE(short_one.ending.empty());
  for (int threads : {2, 4}) {
    const LoopRun many = run_series_loop(threads, answers);
    EXPECT_EQ(many.ending, one.ending);
    EXPECT_EQ(many.console, one.console);
    EXPECT_EQ(many.commits, one.commits);
    const LoopRun short_many = run_series_loop(threads, "");
    EXPECT_EQ(short_many.ending, short_one.ending);
    EXPECT_EQ(short_many.console, short_one.console);
    EXPECT_EQ(short_many.commits, short_one.commits);
  }
}

}  // namespace
