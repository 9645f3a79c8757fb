#include "fit/running_median.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/limits.h"
#include "fit/heap_sort.h"
#include "fit/line_fits.h"

namespace bw {

namespace {

// Input check shared by both routines (width already made odd by msmoor).
int check_input(int n, int width, int capacity, bool even_is_error) {
  if (width < 1 || (even_is_error && width % 2 == 0)) return 3;
  if (width > capacity) return 2;
  if (n < width || n > capacity) return 1;
  return 0;
}

void report_input_error(int code, const char* routine, Console& con) {
  con.blank();
  con.line("input error " + fmt_i(code, 1) + " in " + routine + ".");
  con.wait_return();
}

// The window of a running median of width 2k + 1 as two heaps: the k + 1
// smallest values in a max-heap (its top is the median) and the k largest in
// a min-heap. Window positions live in slots (position mod width), so moving
// the window by one replaces one slot's value: O(log w) per position.
class MedianWindow {
 public:
  // Fills the window with x[0 .. width-1].
  void start(const float* x, int width) {
    k_ = width / 2;
    const size_t w = static_cast<size_t>(width);
    val_.assign(x, x + width);
    order_.resize(w);
    where_.resize(w);
    for (size_t s = 0; s < w; ++s) order_[s] = static_cast<int>(s);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) { return val_[a] < val_[b]; });
    // Descending is a max-heap and ascending a min-heap.
    lo_.resize(static_cast<size_t>(k_) + 1);
    hi_.resize(static_cast<size_t>(k_));
    for (int i = 0; i <= k_; ++i) place_lo(i, order_[k_ - i]);
    for (int i = 0; i < k_; ++i) place_hi(i, order_[k_ + 1 + i]);
    neg_zeros_ = pos_zeros_ = 0;
    for (float v : val_) count_zero(v, 1);
  }

  // Replaces the value of slot s by v.
  void replace(int s, float v) {
    const float old = val_[s];
    count_zero(old, -1);
    count_zero(v, 1);
    val_[s] = v;
    const int w = where_[s];
    if (w >= 0) {
      if (old < v) lo_up(w); else lo_down(w);
    } else {
      if (v < old) hi_up(~w); else hi_down(~w);
    }
    // A single exchange of the tops restores max(lower) <= min(upper).
    if (val_[hi_[0]] < val_[lo_[0]]) {
      const int a = lo_[0], b = hi_[0];
      place_lo(0, b);
      place_hi(0, a);
      lo_down(0);
      hi_down(0);
    }
  }

  float median() const { return val_[lo_[0]]; }

  // True when the median is a zero and the window holds zeros of both signs:
  // the equal-comparing values then differ in their bits, and which one a
  // sort puts in the middle depends on the sort.
  bool zero_sign_open() const { return median() == 0.0f && neg_zeros_ > 0 && pos_zeros_ > 0; }

 private:
  void count_zero(float v, int d) {
    if (v == 0.0f) (std::signbit(v) ? neg_zeros_ : pos_zeros_) += d;
  }
  void place_lo(int i, int s) {
    lo_[i] = s;
    where_[s] = i;
  }
  void place_hi(int i, int s) {
    hi_[i] = s;
    where_[s] = ~i;
  }
  void lo_up(int i) {
    const int s = lo_[i];
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (!(val_[lo_[p]] < val_[s])) break;
      place_lo(i, lo_[p]);
      i = p;
    }
    place_lo(i, s);
  }
  void lo_down(int i) {
    const int n = static_cast<int>(lo_.size());
    const int s = lo_[i];
    for (;;) {
      int c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && val_[lo_[c]] < val_[lo_[c + 1]]) ++c;
      if (!(val_[s] < val_[lo_[c]])) break;
      place_lo(i, lo_[c]);
      i = c;
    }
    place_lo(i, s);
  }
  void hi_up(int i) {
    const int s = hi_[i];
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (!(val_[s] < val_[hi_[p]])) break;
      place_hi(i, hi_[p]);
      i = p;
    }
    place_hi(i, s);
  }
  void hi_down(int i) {
    const int n = static_cast<int>(hi_.size());
    const int s = hi_[i];
    for (;;) {
      int c = 2 * i + 1;
      if (c >= n) break;
      if (c + 1 < n && val_[hi_[c + 1]] < val_[hi_[c]]) ++c;
      if (!(val_[hi_[c]] < val_[s])) break;
      place_hi(i, hi_[c]);
      i = c;
    }
    place_hi(i, s);
  }

  int k_ = 0;
  std::vector<float> val_;   // value of every slot
  std::vector<int> order_;   // slots by value (start only)
  std::vector<int> where_;   // heap index of a slot: i in the lower heap, ~i in the upper
  std::vector<int> lo_, hi_;  // slots of the lower (max) and upper (min) heaps
  int neg_zeros_ = 0, pos_zeros_ = 0;
};

// Median of x[t-k .. t+k] by sorting a copy, as the definition reads.
float sorted_median(const float* x, int t, int k, std::span<float> work) {
  const int width = 2 * k + 1;
  std::copy(x + (t - k), x + (t + k + 1), work.begin());
  sort(width, work);
  return work[static_cast<size_t>(k)];
}

// One pass of odd width >= 3 over checked input.
void median_pass(std::span<const float> x, std::span<float> smooth, std::span<float> work, int n,
                 int width, MedianWindow& window) {
  const int k = width / 2;
  const float* xs = x.data();
  // A NaN has no place in an ordering: such input is smoothed window by
  // window exactly as the definition reads.
  const bool has_nan = std::any_of(xs, xs + n, [](float v) { return std::isnan(v); });
  if (has_nan) {
    for (int t = k; t < n - k; ++t) smooth[t] = sorted_median(xs, t, k, work);
  } else {
    window.start(xs, width);
    for (int t = k; t < n - k; ++t) {
      if (t > k) window.replace((t + k) % width, xs[t + k]);
      smooth[t] = window.zero_sign_open() ? sorted_median(xs, t, k, work) : window.median();
    }
  }
  for (int t = 0; t < k; ++t) smooth[t] = smooth[k];
  for (int t = n - k; t < n; ++t) smooth[t] = smooth[n - k - 1];
}

// msmoo with the window storage of the caller.
void msmoo_pass(std::span<const float> x, std::span<float> smooth, std::span<float> work, int n,
                int width, int& error, int capacity, Console& con, MedianWindow& window) {
  error = check_input(n, width, capacity, true);
  if (error != 0) {
    report_input_error(error, "msmoo", con);
    return;
  }
  if (width == 1) {
    std::copy(x.begin(), x.begin() + n, smooth.begin());
    return;
  }
  median_pass(x, smooth, work, n, width, window);
}

}  // namespace

void msmoo(std::span<const float> x, std::span<float> smooth, std::span<float> work, int n,
           int width, int& error, int capacity, Console& con) {
  MedianWindow window;
  msmoo_pass(x, smooth, work, n, width, error, capacity, con, window);
}

void msmoor(std::span<float> x, std::span<float> smooth, std::span<float> work, int n, int& width,
            int& passes, int& error, int capacity, Console& con) {
  passes = 0;
  if (width > 0 && width % 2 == 0) --width;
  error = check_input(n, width, capacity, false);
  if (error != 0) {
    report_input_error(error, "msmoor", con);
    return;
  }
  MedianWindow window;
  for (int pass = 1; pass <= 10; ++pass) {
    int pass_error = 0;
    msmoo_pass(x, smooth, work, n, width, pass_error, capacity, con, window);
    passes = pass;
    if (pass_error != 0) {
      error = pass_error + 10;
      return;
    }
    double change = 0.0;
    for (int t = 0; t < n; ++t) change += std::fabs(static_cast<double>(x[t]) - smooth[t]);
    if (change < 1e-6) return;
    std::copy(smooth.begin(), smooth.begin() + n, x.begin());
  }
  con.blank();
  con.line(std::string("*** maximum iterations reached in ") + "msmoor ***");
  error = 20;
}

int median_curve(std::span<const float> y, int nfit, int p, std::span<float> curve, Console& con) {
  if (nfit <= 0) return 0;
  int width = p < 0 ? static_cast<int>(static_cast<float>(std::abs(p)) / 100.0f *
                                       static_cast<float>(nfit))
                    : p;
  width = std::clamp(width, 1, nfit);
  if (width % 2 == 0) --width;
  std::vector<float> in(y.begin(), y.begin() + nfit), work(static_cast<size_t>(width));
  int passes = 0, error = 0;
  msmoor(in, curve, work, nfit, width, passes, error, max_years, con);
  if (error != 0 && error != 20) {
    // The horizontal mean, summed and divided in single precision like every
    // horizontal-mean curve.
    const float mean = xmean2(y, nfit, con);
    for (int t = 0; t < nfit; ++t) curve[t] = mean;
  }
  return error;
}

}  // namespace bw
