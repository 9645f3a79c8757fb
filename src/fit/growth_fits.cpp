/*
 * Fits regional growth curves of the form a * (t + p)^b * exp(c * (t + p)) + d by the Nelder-Mead
 * downhill simplex. regional_growth_fit picks the model type from the code and seeds the first
 * vertex: zeros for type 1, a Hugershoff regression from hughdi for code 7, or a general
 * exponential regression from gexp for code 8. gamoeba then sets the remaining vertices straight
 * from simplex_vertex_table, runs amoeba with gamoff's sum of squares as the cost, and writes the
 * best vertex's curve. The winning parameters are mapped to coefficient slots, and type 1 must
 * show a decline.
 */
#include "fit/growth_fits.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/endings.h"
#include "core/format.h"
#include "core/limits.h"

namespace bw {

// Row i is starting vertex i for i = 1..m (row 0 and rows past m are not read). Each row sets one
// parameter: a to 1, c to -0.01, b or p to 1 and d to 0.1, with the rest at 0.
const float simplex_vertex_table[3][simplex_rows][simplex_columns] = {
    // type 1: (a, c, d)
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, -0.01f, 0, 0, 0}, {0, 0, 0.1f, 0, 0}, {0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0}},
    // type 2: (a, c, p, d)
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, -0.01f, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.1f, 0},
     {0, 0, 0, 0, 0}},
    // type 3: (a, b, c, p, d)
    {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, -0.01f, 0, 0}, {0, 0, 0, 1, 0},
     {0, 0, 0, 0, 0.1f}},
};

namespace {

// The model's parameters in the common form a * (t + p)^b * exp(c * (t + p)) + d.
struct GrowthParams {
  double a = 0, b = 0, c = 0, p = 0, d = 0;
};

// Type 1 has no power term or shift (b = p = 0); type 2 fixes b at 1; any other type frees all
// five parameters.
GrowthParams unpack(std::span<const float> v, int type) {
  GrowthParams g;
  switch (type) {
    case 1: g.a = v[0]; g.c = v[1]; g.d = v[2]; break;
    case 2: g.a = v[0]; g.b = 1.0; g.c = v[1]; g.p = v[2]; g.d = v[3]; break;
    default: g.a = v[0]; g.b = v[1]; g.c = v[2]; g.p = v[3]; g.d = v[4]; break;
  }
  return g;
}

// Fortran Dw.d: the exponent field with the letter D.
std::string fmt_d(double value, int w, int d) {
  std::string s = fmt_e(value, w, d);
  for (char& ch : s)
    if (ch == 'E') ch = 'D';
  return s;
}

void swap_into_first_row(SimplexVertices& p, SimplexValues& values, int m, int ilo) {
  // Moves the best vertex and its cost to row 0, where gamoeba reads the result.
  std::swap(values[0], values[static_cast<size_t>(ilo)]);
  for (int j = 0; j < m; ++j) std::swap(p[0][j], p[static_cast<size_t>(ilo)][j]);
}

bool all_finite(std::span<const float> v) {
  return std::all_of(v.begin(), v.end(), [](float f) { return std::isfinite(f); });
}

}  // namespace

// Types 1 and 2 have 3 and 4 parameters; every other type has 5.
int growth_parameter_count(int type) { return type == 1 ? 3 : (type == 2 ? 4 : 5); }

float gamoff(std::span<const float> params, int capacity, int nfit, std::span<const float> x,
             std::span<const float> y, int type, Console& con) {
  // More values than capacity end the program as fatal.
  if (nfit > capacity) {
    con.blank();
    con.line("in gamoff ne > nemax: " + fmt_i(nfit, 10) + fmt_i(capacity, 10));
    con.wait_return();
    end_program(EndKind::fatal, "gamoff: too many values");
  }
  const GrowthParams g = unpack(params, type);
  double ss = 0.0;
  // The cost is the sum of squared misfits over the first nfit positions, in double precision,
  // with (t + p)^b taken as exp(b * ln u).
  for (int i = 0; i < nfit; ++i) {
    const double u = static_cast<double>(x[i]) + g.p;
    // A negative shifted position ends the run as fatal.
    if (u < 0.0) {
      con.blank();
      con.line("in gamoff tmd \u2264 0 at xd." + fmt_d(x[i], 17, 10) + fmt_d(u, 17, 10));
      con.blank();
      con.line("this is a fatal condition.");
      con.wait_return();
      end_program(EndKind::fatal, "gamoff: negative shifted position");
    }
    const double f = g.a * std::exp(g.c * u + g.b * std::log(u)) + g.d;
    ss += (f - y[i]) * (f - y[i]);
  }
  return static_cast<float>(ss);
}

float ametry(SimplexVertices& p, SimplexValues& values, std::span<float> psum, int m, int ihi,
             float fac, int type, int nfit, std::span<const float> x, std::span<const float> y,
             Console& con) {
  std::array<float, simplex_columns> ptry{};
  // ptry = centroid * (1 - fac) + worst * fac, where the centroid is the mean of the other m
  // vertices: fac -1 reflects the worst vertex through it, 2 extrapolates twice as far, and 0.5
  // contracts halfway.
  const float fac1 = (1.0f - fac) / static_cast<float>(m);
  const float fac2 = fac1 - fac;
  auto& worst = p[static_cast<size_t>(ihi)];
  for (int j = 0; j < m; ++j) ptry[j] = psum[j] * fac1 - worst[j] * fac2;
  // The age shift p (next to last parameter) stays at 0 or above.
  if (type >= 2 && ptry[m - 2] <= 0.0f) ptry[m - 2] = 0.0f;
  const float ytry = gamoff(std::span<const float>(ptry.data(), static_cast<size_t>(m)),
                            max_years, nfit, x, y, type, con);
  // The trial replaces the worst vertex only when its cost is strictly lower, and psum is kept in
  // step so the column sums need not be recomputed. The trial cost is returned either way.
  if (ytry < values[static_cast<size_t>(ihi)]) {
    values[static_cast<size_t>(ihi)] = ytry;
    for (int j = 0; j < m; ++j) {
      psum[j] += ptry[j] - worst[j];
      worst[j] = ptry[j];
    }
  }
  return ytry;
}

void amoeba(SimplexVertices& p, SimplexValues& values, int m, float ftol, int type, int nfit,
            std::span<const float> x, std::span<const float> y, int& nfunk, Console& con) {
  const int mpts = m + 1;
  std::array<float, simplex_columns> psum{};
  auto column_sums = [&] {
    for (int j = 0; j < m; ++j) {
      float s = 0.0f;
      for (int i = 0; i < mpts; ++i) s += p[i][j];
      psum[j] = s;
    }
  };
  nfunk = 0;
  column_sums();
  for (;;) {
    // Best (ties to the later vertex), worst and second worst.
    int ilo = 0, ihi, inhi;
    if (values[0] > values[1]) {
      ihi = 0;
      inhi = 1;
    } else {
      ihi = 1;
      inhi = 0;
    }
    for (int i = 0; i < mpts; ++i) {
      if (values[i] <= values[ilo]) ilo = i;
      if (values[i] > values[ihi]) {
        inhi = ihi;
        ihi = i;
      } else if (values[i] > values[inhi] && i != ihi) {
        inhi = i;
      }
    }
    // rtol is the relative spread between the best and worst costs; once it falls below ftol, the
    // best vertex is moved to row 0.
    const float rtol = 2.0f * std::fabs(values[ihi] - values[ilo]) /
                       (std::fabs(values[ihi]) + std::fabs(values[ilo]));
    if (rtol < ftol) {
      swap_into_first_row(p, values, m, ilo);
      return;
    }
    // The counter moves by +2, -1 and +m, so it is tested with >=: an
    // equality test could be stepped over.
    if (nfunk >= simplex_max_evaluations) {
      con.line("itmax exceeded in amoeba");
      con.wait_return();
      swap_into_first_row(p, values, m, ilo);
      return;
    }
    // Every pass counts two evaluations up front. A reflection landing between the best and the
    // second worst gives one back, and a shrink adds m.
    nfunk += 2;
    float ytry = ametry(p, values, psum, m, ihi, -1.0f, type, nfit, x, y, con);
    // A reflection better than the best is followed by an expansion, which is kept only if it
    // beats the reflected point.
    if (ytry <= values[ilo]) {
      ametry(p, values, psum, m, ihi, 2.0f, type, nfit, x, y, con);
    } else if (ytry >= values[inhi]) {
      const float ysave = values[ihi];
      ytry = ametry(p, values, psum, m, ihi, 0.5f, type, nfit, x, y, con);
      if (ytry >= ysave) {
        // Shrink every vertex halfway toward the best one.
        for (int i = 0; i < mpts; ++i) {
          if (i == ilo) continue;
          for (int j = 0; j < m; ++j) p[i][j] = 0.5f * (p[i][j] + p[ilo][j]);
          values[i] = gamoff(std::span<const float>(p[i].data(), static_cast<size_t>(m)), max_years,
                             nfit, x, y, type, con);
        }
        nfunk += m;
        // Shrinking moves every vertex, so psum is rebuilt from scratch.
        column_sums();
      }
    } else {
      nfunk -= 1;
    }
  }
}

void gamoeba(SimplexVertices& p, SimplexValues& values, int m, int& nfunk, int type, int capacity,
             int ncurve, int nfit, std::span<const float> x, std::span<const float> y,
             std::span<float> curve, float& best, Console& con) {
  auto vertex = [&](int i) { return std::span<const float>(p[i].data(), static_cast<size_t>(m)); };
  // Row 0 of p must hold the seed vertex on entry; its cost is taken against capacity, while the
  // costs inside amoeba use max_years.
  values[0] = gamoff(vertex(0), capacity, nfit, x, y, type, con);
  for (int i = 1; i <= m; ++i) {
    for (int j = 0; j < m; ++j) p[i][j] = simplex_vertex_table[type - 1][i][j];
    values[i] = gamoff(vertex(i), capacity, nfit, x, y, type, con);
  }
  amoeba(p, values, m, simplex_ftol, type, nfit, x, y, nfunk, con);
  const GrowthParams g = unpack(vertex(0), type);
  // The curve is written for all positions 1..ncurve, including any beyond the nfit fitted values.
  for (int t = 1; t <= ncurve; ++t) {
    const double u = t + g.p;
    curve[t - 1] = static_cast<float>(g.a * std::exp(g.b * std::log(u) + g.c * u) + g.d);
  }
  best = values[0];
}

void hughdi(std::span<const float> x, std::span<const float> y, int ncurve, int nfit,
            std::span<float> curve, std::span<float> coef, float missing) {
  // Normal equations of ln y = alpha + beta * ln x + gamma * x.
  double s1 = 0, sl = 0, sx = 0, sll = 0, slx = 0, sxx = 0, sy = 0, sly = 0, sxy = 0;
  for (int i = 0; i < nfit; ++i) {
    // Pairs with a non-positive position or value are left out, since their logarithms are
    // undefined.
    if (x[i] <= 0.0f || y[i] <= 0.0f) continue;
    const double lx = std::log(static_cast<double>(x[i]));
    const double xv = x[i];
    const double ly = std::log(static_cast<double>(y[i]));
    s1 += 1.0;
    sl += lx;
    sx += xv;
    sll += lx * lx;
    slx += lx * xv;
    sxx += xv * xv;
    sy += ly;
    sly += lx * ly;
    sxy += xv * ly;
  }
  auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                 double a32, double a33) {
    return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) +
           a13 * (a21 * a32 - a22 * a31);
  };
  // Cramer's rule solves the 3x3 normal equations for alpha, beta and gamma.
  const double det = det3(s1, sl, sx, sl, sll, slx, sx, slx, sxx);
  const double alpha = det3(sy, sl, sx, sly, sll, slx, sxy, slx, sxx) / det;
  const double beta = det3(s1, sy, sx, sl, sly, slx, sx, sxy, sxx) / det;
  const double gamma = det3(s1, sl, sy, sl, sll, sly, sx, slx, sxy) / det;
  float a = static_cast<float>(std::exp(alpha));
  const float b = static_cast<float>(beta);
  const float c = static_cast<float>(gamma);
  for (int t = 1; t <= ncurve; ++t)
    curve[t - 1] = static_cast<float>(static_cast<double>(a) * std::pow(static_cast<double>(t), b) *
                                      std::exp(static_cast<double>(c) * t));
  // Level correction: the curve's sum made equal to the data's sum.
  double sdiff = 0.0, scurve = 0.0;
  for (int t = 0; t < nfit; ++t) {
    // Values equal to missing are left out of the level correction.
    if (y[t] == missing) continue;
    sdiff += static_cast<double>(y[t]) - curve[t];
    scurve += curve[t];
  }
  // factor = 1 + (sum y - sum curve) / sum curve: a data sum of 110 against a curve sum of 100
  // gives 1.1, which scales both the curve and a.
  const float factor = static_cast<float>(1.0 + sdiff / scurve);
  // A factor of exactly 0 leaves the curve and a as they are.
  if (factor != 0.0f) {
    a *= factor;
    for (int t = 0; t < ncurve; ++t) curve[t] *= factor;
  }
  coef[0] = a;
  coef[1] = b;
  coef[2] = c;
}

void gexp(std::span<const float> y, int ncurve, int nfit, std::span<float> curve,
          std::span<float> xs, std::span<float> zs, std::span<float> coef, float missing,
          Console& con) {
  (void)missing;
  if (nfit < 1) {
    con.blank();
    con.line("*** n .le. 0 in sbr gexp ***");
    con.blank();
    con.wait_return();
    end_program(EndKind::fatal, "gexp: no values");
  }
  // Only positive values enter, with z = ln y - ln t, so the regression fits ln(y / t) = ln a + e
  // * t.
  int k = 0;
  for (int i = 1; i <= nfit; ++i) {
    if (y[i - 1] > 0.0f) {
      xs[k] = static_cast<float>(i);
      zs[k] = std::log(y[i - 1]) - std::log(static_cast<float>(i));
      ++k;
    }
  }
  if (k == 0) {
    con.blank();
    con.line("*** n1 .le. 0 in sbr gexp ***");
    con.blank();
    con.wait_return();
    end_program(EndKind::fatal, "gexp: no positive value");
  }
  double xm = 0.0, zm = 0.0;
  for (int i = 0; i < k; ++i) {
    xm += xs[i];
    zm += zs[i];
  }
  xm /= k;
  zm /= k;
  double sxx = 0.0, szz = 0.0, sxz = 0.0;
  for (int i = 0; i < k; ++i) {
    const double dx = xs[i] - xm, dz = zs[i] - zm;
    sxx += dx * dx;
    szz += dz * dz;
    sxz += dx * dz;
  }
  const double sdx = std::sqrt(sxx / (k - 1));
  const double sdz = std::sqrt(szz / (k - 1));
  // r * sdz / sdx reduces to sxz / sxx, the least-squares slope, and a comes from the intercept at
  // the means.
  const double r = sxz / std::sqrt(sxx * szz);
  const double e = r * sdz / sdx;
  const double a = std::exp(zm - e * xm);
  // curve = a * t * exp(e * t) over all ncurve positions.
  for (int t = 1; t <= ncurve; ++t) curve[t - 1] = static_cast<float>(t * a * std::exp(e * t));
  coef[0] = static_cast<float>(a);
  coef[1] = static_cast<float>(-e);
}

bool regional_growth_fit(int code, std::span<const float> y, int ncurve, int nfit,
                         std::span<float> curve, std::span<float, 7> slots, Console& con) {
  // Slots are written only after every check below passes, so a false return leaves them all zero.
  std::fill(slots.begin(), slots.end(), 0.0f);
  // Positions 1..n cover both the fitted and the extended length.
  const int n = std::max(ncurve, nfit);
  std::vector<float> x(static_cast<size_t>(std::max(n, 1)));
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(t + 1);
  SimplexVertices p{};
  SimplexValues values{};
  // Code 3, and any code other than 7 or 8, uses type 1 with an all-zero seed vertex.
  int type = 1;
  if (code == 7) {
    type = 3;
    std::array<float, 3> coef{};
    hughdi(x, y, ncurve, nfit, curve, coef, 0.0f);
    if (!all_finite(coef)) return false;
    // The Hugershoff seed takes (a, b, c) from hughdi, with p and d at 0.
    p[0] = {coef[0], coef[1], coef[2], 0.0f, 0.0f};
  } else if (code == 8) {
    type = 2;
    std::array<float, 2> coef{};
    std::vector<float> xs(static_cast<size_t>(std::max(nfit, 1))), zs(xs.size());
    gexp(y, ncurve, nfit, curve, xs, zs, coef, 0.0f, con);
    if (!all_finite(coef)) return false;
    // The general exponential seed takes gexp's two coefficients as (a, c), with p and d at 0.
    p[0] = {coef[0], coef[1], 0.0f, 0.0f, 0.0f};
  }
  const int m = growth_parameter_count(type);
  int nfunk = 0;
  float best = 0.0f;
  gamoeba(p, values, m, nfunk, type, max_years, ncurve, nfit, x, y, curve, best, con);
  // Non-finite parameters, cost or curve values make the fit fail, and detrend2 then falls back to
  // the straight line.
  if (!all_finite(std::span<const float>(p[0].data(), static_cast<size_t>(m))) ||
      !std::isfinite(best) || !all_finite(curve.first(static_cast<size_t>(ncurve))))
    return false;
  const auto& v = p[0];
  if (type == 1) {
    if (v[1] >= 0.0f) return false;  // not declining: the straight line instead
    slots[0] = v[0];
    // Type 1 slots hold a, |c| and d; c has been checked negative here, so slot 1 holds the size
    // of the decline rate.
    slots[1] = std::fabs(v[1]);
    slots[4] = v[2];
  } else if (type == 3) {
    slots[0] = v[0];
    slots[1] = v[1];
    slots[2] = std::fabs(v[2]);
    slots[4] = v[4];
    // Type 3 slots hold a, b, |c|, nothing in slot 3, d, p, and the model code 7 in slot 6.
    slots[5] = v[3];
    slots[6] = 7.0f;
  } else {
    slots[0] = v[0];
    slots[1] = 1.0f;
    slots[2] = std::fabs(v[1]);
    slots[4] = v[3];
    // Type 2 slots mirror type 3 with b fixed at 1 and the model code 8 in slot 6.
    slots[5] = v[2];
    slots[6] = 8.0f;
  }
  return true;
}

}  // namespace bw
