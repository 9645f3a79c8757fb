#include "core/parallel.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bw {

int threads_from_setting(const char* setting, unsigned cores) {
  const int fallback = static_cast<int>(std::clamp(cores, 1u, static_cast<unsigned>(max_threads)));
  if (setting == nullptr) return fallback;
  std::string_view text(setting);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec == std::errc::invalid_argument || end != text.data() + text.size()) return fallback;
  if (ec == std::errc::result_out_of_range) return text.front() == '-' ? fallback : max_threads;
  if (n < 1) return fallback;
  return static_cast<int>(std::min<long long>(n, max_threads));
}

namespace {

std::atomic<int> chosen_threads{0};

// Busy-waits a little before sleeping: the running RBAR hands out work every
// few hundred microseconds, and a sleeping thread takes longer than that to
// wake.
inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
constexpr int spin_rounds = 2000;

// Set while a thread runs loop bodies: a loop started there runs in that thread.
thread_local bool inside_loop = false;

// Worker threads that help the calling thread with one loop at a time.
//
// The indices of a loop are claimed through one atomic ticket holding the
// loop's number and the next unclaimed index, so a claim can only succeed
// for the loop that is running. The caller claims indices like every worker
// and then waits only for indices already claimed: a worker that wakes late
// (on a busy machine) finds nothing left and never holds the caller up.
class Pool {
 public:
  explicit Pool(int workers) : owner_(::getpid()) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    stopping_.store(true, std::memory_order_relaxed);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()); }
  // A child process made by fork() has only the forking thread.
  bool usable() const { return ::getpid() == owner_; }

  // Runs the loop; returns the exception of its lowest failing index (or none).
  std::exception_ptr run(int count, int grain, const std::function<void(int)>& body) {
    const std::uint32_t loop = ++loop_number_;
    count_.store(count, std::memory_order_relaxed);
    grain_.store(grain, std::memory_order_relaxed);
    body_.store(&body, std::memory_order_relaxed);
    failed_at_ = -1;
    failure_ = nullptr;
    done_.store(0, std::memory_order_relaxed);
    ticket_.store(static_cast<std::uint64_t>(loop) << 32, std::memory_order_release);
    wake_.fetch_add(1, std::memory_order_release);
    wake_.notify_all();
    claim_and_run();
    int done = done_.load(std::memory_order_acquire);
    for (int spin = 0; done != count && spin < spin_rounds; ++spin) {
      pause_briefly();
      done = done_.load(std::memory_order_acquire);
    }
    while (done != count) {
      done_.wait(done, std::memory_order_acquire);
      done = done_.load(std::memory_order_acquire);
    }
    return failure_;
  }

 private:
  // Claims and runs indices of the loop named by the ticket until none is left.
  void claim_and_run() {
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
      const std::uint32_t loop = static_cast<std::uint32_t>(ticket >> 32);
      const int begin = static_cast<int>(ticket & 0xffffffffu);
      // count_ and grain_ may already belong to a later loop when the ticket
      // read is stale; the exchange below then fails.
      const int count = count_.load(std::memory_order_relaxed);
      if (begin >= count) return;
      const int end = std::min(count, begin + grain_.load(std::memory_order_relaxed));
      const std::uint64_t claimed = (static_cast<std::uint64_t>(loop) << 32) | static_cast<std::uint32_t>(end);
      if (!ticket_.compare_exchange_weak(ticket, claimed, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;  // ticket now holds the current value
      // Indices begin .. end-1 of this loop are ours: the loop cannot end
      // (nor its body change) before they are done.
      const std::function<void(int)>& body = *body_.load(std::memory_order_relaxed);
      inside_loop = true;
      for (int k = begin; k < end; ++k) {
        try {
          body(k);
        } catch (...) {
          std::lock_guard<std::mutex> hold(failure_lock_);
          if (failed_at_ < 0 || k < failed_at_) {
            failed_at_ = k;
            failure_ = std::current_exception();
          }
        }
      }
      inside_loop = false;
      if (done_.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) == count) done_.notify_one();
      ticket = ticket_.load(std::memory_order_acquire);
    }
  }

  void work() {
    std::uint32_t seen = 0;
    for (;;) {
      std::uint32_t now = wake_.load(std::memory_order_acquire);
      for (int spin = 0; now == seen && spin < spin_rounds; ++spin) {
        pause_briefly();
        now = wake_.load(std::memory_order_acquire);
      }
      while (now == seen) {
        wake_.wait(seen, std::memory_order_acquire);
        now = wake_.load(std::memory_order_acquire);
      }
      seen = now;
      if (stopping_.load(std::memory_order_relaxed)) return;
      claim_and_run();
    }
  }

  pid_t owner_;
  std::vector<std::thread> threads_;
  std::uint32_t loop_number_ = 0;                  // caller only
  std::atomic<std::uint64_t> ticket_{0};           // loop number << 32 | next index
  std::atomic<int> count_{0}, grain_{1};
  std::atomic<const std::function<void(int)>*> body_{nullptr};
  std::atomic<int> done_{0};                       // indices finished
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<bool> stopping_{false};
  std::mutex failure_lock_;
  int failed_at_ = -1;
  std::exception_ptr failure_;
};

// The pool and the flag that keeps a second caller out while it works.
std::mutex pool_lock;
std::unique_ptr<Pool> pool;
std::atomic<bool> pool_busy{false};

}  // namespace

int thread_count() {
  int n = chosen_threads.load(std::memory_order_relaxed);
  if (n == 0) {
    n = threads_from_setting(std::getenv("BRACKWELL_THREADS"), std::thread::hardware_concurrency());
    chosen_threads.store(n, std::memory_order_relaxed);
  }
  return n;
}

void set_thread_count(int n) { chosen_threads.store(std::clamp(n, 0, max_threads), std::memory_order_relaxed); }

void parallel_for(int count, int grain, const std::function<void(int)>& body) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  const int threads = std::min(thread_count(), (count + grain - 1) / grain);
  bool expected = false;
  if (threads <= 1 || inside_loop || !pool_busy.compare_exchange_strong(expected, true)) {
    for (int k = 0; k < count; ++k) body(k);
    return;
  }
  struct Release {
    ~Release() { pool_busy.store(false); }
  } release;
  {
    std::lock_guard<std::mutex> hold(pool_lock);
    if (pool && !pool->usable()) (void)pool.release();  // its threads are not in this process
    if (!pool || pool->workers() != thread_count() - 1) {
      pool.reset();
      pool = std::make_unique<Pool>(thread_count() - 1);
    }
  }
  if (const std::exception_ptr failure = pool->run(count, grain, body)) std::rethrow_exception(failure);
}

void ordered_series_loop(Console& con, int count, bool parallel,
                         const std::function<void(int, Console&)>& compute,
                         const std::function<void(int)>& commit) {
  if (!parallel || thread_count() <= 1 || count <= 1) {
    for (int i = 0; i < count; ++i) {
      compute(i, con);
      commit(i);
    }
    return;
  }
  // What each series printed, and whether it has to be run again in its turn.
  std::vector<std::string> printed(static_cast<std::size_t>(count));
  std::vector<char> again(static_cast<std::size_t>(count), 0);
  parallel_for(count, 1, [&](int i) {
    // A console per thread, emptied for every series.
    struct OwnConsole {
      std::istringstream no_input;
      std::ostringstream out;
      Console con{no_input, out};
    };
    thread_local OwnConsole own;
    own.no_input.clear();
    own.out.str(std::string());
    own.out.clear();
    bool redo = false;
    try {
      compute(i, own.con);
      redo = !own.no_input.good();  // it asked for an answer
    } catch (...) {
      redo = true;
    }
    const auto slot = static_cast<std::size_t>(i);
    if (redo) again[slot] = 1;
    else if (own.out.tellp() > 0) printed[slot] = own.out.str();
  });
  for (int i = 0; i < count; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    if (again[slot]) {
      compute(i, con);
    } else if (!printed[slot].empty()) {
      con.raw(printed[slot]);
      std::string().swap(printed[slot]);
    }
    commit(i);
  }
}

}  // namespace bw
