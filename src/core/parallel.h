#pragma once
// A small pool of threads for loops whose passes are independent of each
// other: the per-series fits of the engine and the pair sums of the running
// RBAR. Every pass writes only to slots of its own index, so the results are
// the same whatever the number of threads; everything whose order matters
// (console and log lines, files, plots) stays with the calling thread, in
// index order.
//
// BRACKWELL_THREADS sets the number of threads (the caller counts as one);
// without it, or with a value that is not a whole number of at least 1, the
// program uses one thread per core.
#include <functional>

#include "core/console.h"

namespace bw {

// Upper limit of BRACKWELL_THREADS (larger values are taken as this).
inline constexpr int max_threads = 64;

// The thread count a BRACKWELL_THREADS value gives on a machine with `cores`
// cores: a whole number 1.. (at most max_threads), otherwise max(cores, 1).
int threads_from_setting(const char* setting, unsigned cores);

// The number of threads the parallel loops use (read from the environment
// once, unless set_thread_count has set it).
int thread_count();

// Sets the thread count for the rest of the run (0: from the environment
// again). For tests and benchmarks.
void set_thread_count(int n);

// Calls body(k) for k = 0 .. count - 1, spread over thread_count() threads,
// taking `grain` consecutive indices at a time; returns when every call has
// returned. The calls must be independent of each other. A call made from
// inside a body (or while another loop runs) runs in the calling thread. When
// a body throws, the exception of the lowest index is rethrown here after the
// others have finished.
void parallel_for(int count, int grain, const std::function<void(int)>& body);

// The per-series pattern of the engine: compute(i, console) for every series
// i = 0 .. count - 1 (in parallel when `parallel` is true and there is more
// than one thread), then, in series order, what compute(i) printed is passed
// on to con and commit(i) is called (the writes whose order matters).
//
// compute(i) must write only to slots of series i and read nothing that
// another compute writes. In a parallel run it prints into a console of its
// own; a compute that asks for input or throws is run again in its turn with
// con itself, so that its questions, output and ending are those of a run in
// one thread (the program never reaches the series after an ending).
void ordered_series_loop(Console& con, int count, bool parallel,
                         const std::function<void(int, Console&)>& compute,
                         const std::function<void(int)>& commit);

}  // namespace bw
