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

}  // namespace

void msmoo(std::span<const float> x, std::span<float> smooth, std::span<float> work, int n,
           int width, int& error, int capacity, Console& con) {
  error = check_input(n, width, capacity, true);
  if (error != 0) {
    report_input_error(error, "msmoo", con);
    return;
  }
  if (width == 1) {
    std::copy(x.begin(), x.begin() + n, smooth.begin());
    return;
  }
  const int k = width / 2;
  for (int t = k; t < n - k; ++t) {
    std::copy(x.begin() + (t - k), x.begin() + (t + k + 1), work.begin());
    sort(width, work);
    smooth[t] = work[k];
  }
  for (int t = 0; t < k; ++t) smooth[t] = smooth[k];
  for (int t = n - k; t < n; ++t) smooth[t] = smooth[n - k - 1];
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
  for (int pass = 1; pass <= 10; ++pass) {
    int pass_error = 0;
    msmoo(x, smooth, work, n, width, pass_error, capacity, con);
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
