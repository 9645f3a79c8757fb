#pragma once
// Growth-function fits by the downhill simplex method of Nelder and Mead:
//   type 1: f(t) = a * exp(c * t) + d                          (a, c, d)
//   type 2: f(t) = a * (t + p) * exp(c * (t + p)) + d          (a, c, p, d)
//   type 3: f(t) = a * (t + p)^b * exp(c * (t + p)) + d        (a, b, c, p, d)
// minimising the residual sum of squares, with starting values of the
// Hugershoff function (hughdi) and the general exponential (gexp) from
// linear least squares on logarithms.
#include <array>
#include <span>

#include "core/console.h"

namespace bw {

inline constexpr int simplex_rows = 6;     // vertices
inline constexpr int simplex_columns = 5;  // parameters
using SimplexVertices = std::array<std::array<float, simplex_columns>, simplex_rows>;
using SimplexValues = std::array<float, simplex_rows>;

// Fixed vertices 2..m+1 of the starting simplex, by type (1..3), vertex
// (1..6) and parameter (1..5), 0-based here. They are absolute positions,
// not offsets from the starting point.
extern const float simplex_vertex_table[3][simplex_rows][simplex_columns];

inline constexpr float simplex_ftol = 1e-5f;
inline constexpr int simplex_max_evaluations = 2000;

// Number of free parameters of a type (3, 4 or 5).
int growth_parameter_count(int type);

// Residual sum of squares of the type's model over x(1..nfit), y(1..nfit).
// nfit > capacity, or a shifted position x + p below 0, prints its message,
// waits for Return and ends the program.
float gamoff(std::span<const float> params, int capacity, int nfit, std::span<const float> x,
             std::span<const float> y, int type, Console& con);

// Trial step of the simplex: the point psum * fac1 - worst * fac2 with
// fac1 = (1 - fac) / m, fac2 = fac1 - fac (shift p kept at 0 or above for
// types 2 and 3); it replaces the worst vertex ihi (0-based) when better.
// Returns the trial's objective value.
float ametry(SimplexVertices& p, SimplexValues& values, std::span<float> psum, int m, int ihi,
             float fac, int type, int nfit, std::span<const float> x, std::span<const float> y,
             Console& con);

// Nelder-Mead minimiser over the m + 1 vertices of p (values already
// evaluated). On return the best vertex and its value are in row 1.
// nfunk counts objective evaluations; at 2000 or more the search stops with
// "itmax exceeded in amoeba" and a wait for Return.
void amoeba(SimplexVertices& p, SimplexValues& values, int m, float ftol, int type, int nfit,
            std::span<const float> x, std::span<const float> y, int& nfunk, Console& con);

// Sets up the simplex from the starting point in row 1 and the fixed table,
// minimises, leaves the fitted parameters in row 1, writes the fitted curve
// for t = 1..ncurve and returns the best objective value in best.
void gamoeba(SimplexVertices& p, SimplexValues& values, int m, int& nfunk, int type, int capacity,
             int ncurve, int nfit, std::span<const float> x, std::span<const float> y,
             std::span<float> curve, float& best, Console& con);

// Hugershoff starting values: ln y = alpha + beta ln x + gamma x over the
// points of 1..nfit with x > 0 and y > 0; coef(1..3) = a, b, c and the curve
// a * t^b * exp(c * t) for t = 1..ncurve, both level-corrected over the
// positions whose y is not the missing value.
void hughdi(std::span<const float> x, std::span<const float> y, int ncurve, int nfit,
            std::span<float> curve, std::span<float> coef, float missing);

// General exponential starting values: ln(y / t) = ln a + e * t over the
// positive values of y(1..nfit) (xs, zs: scratch of nfit values);
// coef(1) = a, coef(2) = -e and the curve t * a * exp(e * t) for
// t = 1..ncurve. No usable value prints its message, waits for Return and
// ends the program.
void gexp(std::span<const float> y, int ncurve, int nfit, std::span<float> curve,
          std::span<float> xs, std::span<float> zs, std::span<float> coef, float missing,
          Console& con);

// The regional-curve growth fits of curve-fit codes 3 (general negative
// exponential), 7 (Hugershoff) and 8 (general exponential) over
// y(1..nfit), written to curve(1..ncurve), with the seven coefficient slots
// filled as the regional curve reports them. Returns false for a failed fit
// (a result or starting value that is not finite, or for code 3 a fitted
// c >= 0): the caller then fits the straight line instead; slots are zero.
bool regional_growth_fit(int code, std::span<const float> y, int ncurve, int nfit,
                         std::span<float> curve, std::span<float, 7> slots, Console& con);

}  // namespace bw
