#include "fit/smoothing_spline.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/endings.h"
#include "core/limits.h"

namespace bw {

namespace {

// The spline solves (Q'Q + p T) c = Q'y with Q the second-difference
// operator and T = tridiag(1/3, 4/3, 1/3), then smooth = y - Q c. The
// pentadiagonal matrix is factored by band Cholesky (band width 2), so time
// and storage are O(n). The thirds are the fourteen-digit decimals below.
constexpr double third = 0.33333333333333;
constexpr double four_thirds = 1.33333333333333;

// period_of_row(i) gives the period of row i = 1..n-2.
template <class PeriodOfRow>
void spline_core(int n, std::span<const float> y, std::span<float> fit, PeriodOfRow period_of_row,
                 Console& con) {
  if (n < 4) {
    if (!fit.empty()) fit[0] = -9998.0f;
    return;
  }
  if (n > max_years) {
    con.blank();
    con.line("*** series too long for spline subroutine ***");
    con.line("*** enlarge mxy parameter in subroutine ***");
    con.blank();
    con.wait_return();
    end_program(EndKind::fatal, "series too long for spline subroutine");
  }
  const int m = n - 2;
  const size_t mm = static_cast<size_t>(m);
  // Lower bands of L and the right-hand side (overwritten by the forward
  // solution, then by the solution c). The scratch is kept between calls:
  // every series of every iteration is fitted here.
  thread_local std::vector<double> work;
  if (work.size() < 4 * mm) work.resize(4 * mm);
  double* l2 = work.data();       // (i, i-2)
  double* l1 = l2 + mm;           // (i, i-1)
  double* l0 = l1 + mm;           // (i, i)
  double* r = l0 + mm;            // right-hand side, then z, then c

  // Row by row: the band of A, its band Cholesky factor A = L L', and the
  // forward solution L z = r, each row using only rows before it.
  const double eps = 1.0 / (16.0 * m);
  int last_period = -1;
  double p = 0.0;
  for (int i = 0; i < m; ++i) {
    const int s = period_of_row(i + 1);
    if (s != last_period) {
      p = spline_parameter(s);
      last_period = s;
    }
    const double band2 = i >= 2 ? 1.0 : 0.0;
    const double band1 = i >= 1 ? p * third - 4.0 : 0.0;
    const double diag = p * four_thirds + 6.0;
    const size_t k = static_cast<size_t>(i);
    const double rhs = static_cast<double>(y[k]) - 2.0 * static_cast<double>(y[k + 1]) +
                       static_cast<double>(y[k + 2]);

    double a2 = 0.0, a1 = 0.0;
    if (i >= 2) a2 = band2 / l0[i - 2];
    if (i >= 1) a1 = (band1 - a2 * l1[i - 1]) / l0[i - 1];
    const double g = diag - a2 * a2 - a1 * a1;
    if (!(diag + g * eps > diag)) {
      con.raw_line(">> sbr spline: matrix not positive definite");
      fit[0] = -9999.0f;
      return;
    }
    l2[i] = a2;
    l1[i] = a1;
    l0[i] = std::sqrt(g);

    double v = rhs;
    if (i >= 2) v -= l2[i] * r[i - 2];
    if (i >= 1) v -= l1[i] * r[i - 1];
    r[i] = v / l0[i];
  }

  // L' c = z.
  for (int i = m - 1; i >= 0; --i) {
    double v = r[i];
    if (i + 1 < m) v -= l1[i + 1] * r[i + 1];
    if (i + 2 < m) v -= l2[i + 2] * r[i + 2];
    r[i] = v / l0[i];
  }

  // smooth = y - Q c, Q c being the second differences of c padded by zeros.
  const double* c = r;
  auto put = [&](int t, double v) {
    const size_t k = static_cast<size_t>(t);
    fit[k] = y[k] - static_cast<float>(v);
  };
  put(0, c[0]);
  put(1, c[1] - 2.0 * c[0]);
  for (int k = 2; k < m; ++k) put(k, c[k - 2] - 2.0 * c[k - 1] + c[k]);
  put(n - 2, c[m - 2] - 2.0 * c[m - 1]);
  put(n - 1, c[m - 1]);
}

}  // namespace

namespace {

double compute_spline_parameter(int period) {
  const double s = period < 2 ? 2.0 : static_cast<double>(period);
  const double w = 2.0 * std::numbers::pi / s;
  const double cw = std::cos(w);
  // The square is formed first, then scaled by 6: 6 * (cw - 1) * (cw - 1)
  // rounds differently for about a quarter of the periods.
  const double sq = (cw - 1.0) * (cw - 1.0);
  return 6.0 * sq / (cw + 2.0);
}

// The parameters of the periods 0 .. 2 max_years, computed once: the
// age-dependent spline needs a new one on every row of every series.
constexpr int tabled_periods = 2 * max_years;

struct ParameterTable {
  std::vector<double> p;
  ParameterTable() : p(static_cast<size_t>(tabled_periods) + 1) {
    for (int s = 0; s <= tabled_periods; ++s) p[static_cast<size_t>(s)] = compute_spline_parameter(s);
  }
};

}  // namespace

double spline_parameter(int period) {
  static const ParameterTable table;
  if (period >= 0 && period <= tabled_periods) return table.p[static_cast<size_t>(period)];
  return compute_spline_parameter(period);
}

bool spline_failed(std::span<const float> fit) {
  return !fit.empty() && (fit[0] == -9998.0f || fit[0] == -9999.0f);
}

void spline(int n, std::span<const float> y, std::span<float> fit, float& p, int period,
            Console& con) {
  if (n >= 4) p = static_cast<float>(spline_parameter(period));
  spline_core(n, y, fit, [period](int) { return period; }, con);
}

void spline1(int n, std::span<const float> y, std::span<float> fit, int period, Console& con) {
  if (period == 9) {
    spline_core(n, y, fit, [n](int i) { return i + 8 < n ? i + 8 : n; }, con);
    return;
  }
  const int s = period == 8 ? 20 : period;
  spline_core(n, y, fit, [s](int) { return s; }, con);
}

void spline2(int n, std::span<const float> y, std::span<float> fit, std::span<const int> periods,
             Console& con) {
  spline_core(n, y, fit, [periods](int i) { return periods[static_cast<size_t>(i - 1)]; }, con);
}

void lsmake(int n, int s0, std::span<int> periods) {
  if (n < 1) return;
  periods[0] = s0;
  for (int i = 1; i < n; ++i) periods[static_cast<size_t>(i)] = periods[static_cast<size_t>(i - 1)] + 1;
}

}  // namespace bw
