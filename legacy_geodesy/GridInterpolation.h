#pragma once
// Numerical primitives with which the grid readers turn the node values of a
// regular grid into a value at a position: bilinear interpolation in a full
// cell, four fallbacks for cells with only some corners valid, a natural cubic
// spline at unit spacing, bicubic (Hermite) and cubic-convolution
// interpolation from a 4 x 4 block, and the plane through three points.
//
// Offsets d1, d2 are measured from the corner the caller names as reference,
// along the first and second axis; s1, s2 are the cell sizes, u = d1/s1 and
// w = d2/s2. -999 is the result for no value. Only the general spline
// allocates (one work array per call).

#include <cstddef>

inline constexpr double kGridNoValue = -999.0;

double GridInterpolateBilinear(double z00, double z10, double z01, double z11, double d1, double s1, double d2,
                               double s2);
// z0 at the reference corner, z1 one cell along the first axis, z2 one cell
// along the second. Within the triangle its plane; in the opposite half (up
// to u + w = 1.5) the value projected onto the z1-z2 diagonal.
double GridInterpolateTriangle(double z0, double z1, double z2, double d1, double s1, double d2, double s2);
// z0 at the reference corner, z1 one cell along the first axis; w up to 0.5.
// u is not tested: beyond z1 the line extrapolates.
double GridInterpolateEdge(double z0, double z1, double d1, double s1, double d2, double s2);
// z while u + w is at most 0.5.
double GridNearestValue(double z, double d1, double s1, double d2, double s2);
// z0 at the reference corner, z1 at the opposite one; |u - w| up to 0.5.
double GridInterpolateDiagonal(double z0, double z1, double d1, double s1, double d2, double s2);

// Second derivatives m[0..n-1] of the natural cubic spline through y[0..n-1]
// at unit spacing; n at least 2 (fewer leaves m unchanged).
void SplineSecondDerivatives(std::size_t n, const double* y, double* m);
// The spline at x (units of the spacing, 0 at y[0]); beyond the ends the
// straight line with the end slope.
double SplineEvaluate(std::size_t n, double x, const double* y, const double* m);
void SplineSecondDerivatives4(const double* y, double* m);
double SplineEvaluate4(double x, const double* y, const double* m);

// The 16 coefficients c[4i + j] of t^i v^j of the centre cell (corners g5,
// g6, g10, g9) of a 4 x 4 block g given row by row; t runs along the rows.
void BicubicCoefficients(double spacing1, double spacing2, const double* g, double* c);
double BicubicEvaluate(double t, double v, const double* c);
// Catmull-Rom convolution of a 4 x 4 block p given row by row: columns run
// with t, rows against v (row 0 is the sample at +2 in v, row 3 the one at -1).
double CubicConvolution4x4(double t, double v, const double* p);

// z at (x, y) of the plane through the three points; 0 when they are collinear.
double PlaneValue(double x, double y, double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                  double y3, double z3);
