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

// Busy-waits a little before sleeping: the loops hand out work every few
// hundred microseconds, and a sleeping thread takes longer than that to wake.
inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
constexpr int spin_rounds = 4000;

// Set while a thread runs loop bodies: a loop started there runs in that thread.
thread_local bool inside_loop = false;

// One loop handed to the pool.
struct Job {
  int count = 0;
  int grain = 1;
  const std::function<void(int)>* body = nullptr;
  std::atomic<int> next{0};
  std::mutex failure_lock;
  int failed_at = -1;
  std::exception_ptr failure;

  void run() {
    inside_loop = true;
    for (;;) {
      const int begin = next.fetch_add(grain, std::memory_order_relaxed);
      if (begin >= count) break;
      const int end = std::min(count, begin + grain);
      for (int k = begin; k < end; ++k) {
        try {
          (*body)(k);
        } catch (...) {
          std::lock_guard<std::mutex> hold(failure_lock);
          if (failed_at < 0 || k < failed_at) {
            failed_at = k;
            failure = std::current_exception();
          }
        }
      }
    }
    inside_loop = false;
  }
};

class Pool {
 public:
  explicit Pool(int workers) : owner_(::getpid()) {
    threads_.reserve(static_cast<std::size_t>(workers));
    for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    stopping_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (auto& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int workers() const { return static_cast<int>(threads_.size()); }
  // A child process made by fork() has only the forking thread.
  bool usable() const { return ::getpid() == owner_; }

  void run(Job& job) {
    job_ = &job;
    pending_.store(workers(), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    job.run();
    int left = pending_.load(std::memory_order_acquire);
    for (int spin = 0; left != 0 && spin < spin_rounds; ++spin) {
      pause_briefly();
      left = pending_.load(std::memory_order_acquire);
    }
    while (left != 0) {
      pending_.wait(left, std::memory_order_acquire);
      left = pending_.load(std::memory_order_acquire);
    }
    job_ = nullptr;
  }

 private:
  void work() {
    std::uint32_t seen = 0;
    for (;;) {
      std::uint32_t now = generation_.load(std::memory_order_acquire);
      for (int spin = 0; now == seen && spin < spin_rounds; ++spin) {
        pause_briefly();
        now = generation_.load(std::memory_order_acquire);
      }
      while (now == seen) {
        generation_.wait(seen, std::memory_order_acquire);
        now = generation_.load(std::memory_order_acquire);
      }
      seen = now;
      if (stopping_.load(std::memory_order_relaxed)) return;
      job_->run();
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
  }

  pid_t owner_;
  std::vector<std::thread> threads_;
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<int> pending_{0};
  std::atomic<bool> stopping_{false};
  Job* job_ = nullptr;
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
  Job job;
  job.count = count;
  job.grain = grain;
  job.body = &body;
  {
    std::lock_guard<std::mutex> hold(pool_lock);
    if (pool && !pool->usable()) (void)pool.release();  // its threads are not in this process
    if (!pool || pool->workers() != thread_count() - 1) {
      pool.reset();
      pool = std::make_unique<Pool>(thread_count() - 1);
    }
  }
  pool->run(job);
  if (job.failure) std::rethrow_exception(job.failure);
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
    std::istringstream no_input;
    std::ostringstream out;
    Console own(no_input, out);
    bool redo = false;
    try {
      compute(i, own);
      redo = !no_input.good();  // it asked for an answer
    } catch (...) {
      redo = true;
    }
    const auto slot = static_cast<std::size_t>(i);
    if (redo) again[slot] = 1;
    else printed[slot] = std::move(out).str();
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
