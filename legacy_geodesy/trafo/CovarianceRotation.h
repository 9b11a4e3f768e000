#pragma once
// Rotations of covariance matrices. Matrices are row-major; symmetric ones
// are packed lower triangles, row by row (n (n + 1) / 2 values). Only the
// upper left block of a rotation moves; further components stay.

class CProjection;

// out = R C R^T for an n x n rotation R and a packed symmetric C.
void RotateCovariance(int n, const double* rotation, const double* covariance, double* out);

// Geocentric X, Y, Z into north, east, up at point (latitude, longitude in
// radians).
void RotateToLocal(const double* point, const double* covariance, double* out, int n);
// RotateToLocal, then RotateByAngle(convergence at the point, axis 1): grid
// easting, northing, up. Without a projection the convergence is 0.
void RotateToGrid(const double* point, const CProjection* projection, const double* covariance, double* out,
                  int n);

// The plane rotation Q(a) = [[cos a, sin a], [-sin a, cos a]] on the first
// two axes: axis 0 keeps their order, R = Q; axis 1 also swaps them, R = P Q,
// so that (north, east) rotated by the convergence comes out as (easting,
// northing). Transpose uses R^T, the inverse rotation. Degrees unless
// radians.
void RotateByAngle(double angle, const double* covariance, double* out, int n, int axis, bool transpose,
                   bool radians);
// The geocentric-to-local rotation at (latitude, longitude): axis 0 gives
// north, east, up, axis 1 east, north, up; transpose its inverse.
void RotateByTwoAngles(double latitude, double longitude, const double* covariance, double* out, int n, int axis,
                       bool transpose, bool radians);
// RotateByTwoAngles(axis, no transpose), then RotateByAngle(angle, axis,
// option as its transpose).
void RotateByThreeAngles(double latitude, double longitude, double angle, const double* covariance, double* out,
                         int n, int axis, bool option, bool radians);

// A packed north, east, up covariance (3 or more components) as a packed
// 3 x 3 easting, northing, up one, turned by the convergence (radians).
void NorthEastToGrid(double convergence, const double* local, double* grid);
