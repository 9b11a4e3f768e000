/*
 * Turns packed covariance matrices between geocentric, local and grid axes. The angle-based
 * functions start from an n x n identity, fill in its upper left block, transpose it when the
 * inverse is wanted and pass it to RotateCovariance, which applies it through TransformCovariance.
 * Where two turns are needed, they run one after the other through a packed buffer local to the
 * call, and nothing is kept between calls.
 */
#include "legacy_geodesy/trafo/CovarianceRotation.h"

#include "legacy_geodesy/GeodeticHelpers.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/projections/Projection.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kToRadians = std::numbers::pi / 180.0;

std::vector<double> Identity(int n) {
    std::vector<double> r(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    // Diagonal element i sits at i * n + i = i * (n + 1): for n = 3 the ones land at 0, 4 and 8.
    for (int i = 0; i < n; ++i) r[static_cast<std::size_t>(i) * static_cast<std::size_t>(n + 1)] = 1.0;
    return r;
}

void Transpose(int n, std::vector<double>& r) {
    // Only j > i is visited, so a pair is swapped once; running over both halves would swap it
    // back.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) std::swap(r[static_cast<std::size_t>(i * n + j)], r[static_cast<std::size_t>(j * n + i)]);
}

// Rows east, north, up (axis 1) or north, east, up (axis 0) in the upper
// left 3 x 3 of an n x n identity.
std::vector<double> LocalRotation(int n, double latitude, double longitude, int axis) {
    std::vector<double> r = Identity(n);
    // Fewer than three components hold no full X, Y, Z triple, so the identity is used and nothing
    // is turned.
    if (n < 3) return r;
    const double sp = std::sin(latitude), cp = std::cos(latitude);
    const double sl = std::sin(longitude), cl = std::cos(longitude);
    const double east[3] = {-sl, cl, 0.0};
    const double north[3] = {-sp * cl, -sp * sl, cp};
    const double up[3] = {cp * cl, cp * sl, sp};
    // An axis value other than 1 puts north first. Either row order leaves the matrix orthogonal,
    // so its transpose is still its inverse.
    const double* rows[3] = {axis == 1 ? east : north, axis == 1 ? north : east, up};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[static_cast<std::size_t>(i * n + j)] = rows[i][j];
    return r;
}

std::vector<double> PlaneRotation(int n, double angle, int axis) {
    std::vector<double> r = Identity(n);
    if (n < 2) return r;
    const double c = std::cos(angle), s = std::sin(angle);
    const double q[4] = {c, s, -s, c};
    // Axis 1 starts with Q's second row and gives the block [[-s, c], [c, s]]; at angle 0 that
    // merely exchanges the first two components. The block is symmetric and its own inverse, so
    // transposing it changes nothing.
    const int first = axis == 1 ? 1 : 0;  // P Q: Q's rows swapped
    r[0] = q[2 * first];
    r[1] = q[2 * first + 1];
    r[static_cast<std::size_t>(n)] = q[2 * (1 - first)];
    r[static_cast<std::size_t>(n + 1)] = q[2 * (1 - first) + 1];
    return r;
}

}  // namespace

void RotateCovariance(int n, const double* rotation, const double* covariance, double* out) {
    TransformCovariance(n, rotation, covariance, out);
}

void RotateToLocal(const double* point, const double* covariance, double* out, int n) {
    const std::vector<double> r = LocalRotation(n, point[0], point[1], 0);
    RotateCovariance(n, r.data(), covariance, out);
}

void RotateToGrid(const double* point, const CProjection* projection, const double* covariance, double* out,
                  int n) {
    double convergence = 0.0;
    if (projection != nullptr) {
        CGeographicPoint at;
        at.SetLatitude(point[0]);
        at.SetLongitude(point[1]);
        at.SetHeight(point[2]);
        convergence = projection->GetConvergence(at);
    }
    std::vector<double> local(static_cast<std::size_t>(n * (n + 1) / 2));
    RotateToLocal(point, covariance, local.data(), n);
    // Axis 1 fits here because RotateToLocal delivers north before east.
    RotateByAngle(convergence, local.data(), out, n, 1, false, true);
}

void RotateByAngle(double angle, const double* covariance, double* out, int n, int axis, bool transpose,
                   bool radians) {
    std::vector<double> r = PlaneRotation(n, radians ? angle : angle * kToRadians, axis);
    if (transpose) Transpose(n, r);
    RotateCovariance(n, r.data(), covariance, out);
}

void RotateByTwoAngles(double latitude, double longitude, const double* covariance, double* out, int n, int axis,
                       bool transpose, bool radians) {
    if (!radians) {
        latitude *= kToRadians;
        longitude *= kToRadians;
    }
    std::vector<double> r = LocalRotation(n, latitude, longitude, axis);
    if (transpose) Transpose(n, r);
    RotateCovariance(n, r.data(), covariance, out);
}

void RotateByThreeAngles(double latitude, double longitude, double angle, const double* covariance, double* out,
                         int n, int axis, bool option, bool radians) {
    std::vector<double> local(static_cast<std::size_t>(n * (n + 1) / 2));
    // Both steps get the same axis. With axis 1 the first gives east, north, up and the second
    // exchanges the leading two, so at angle 0 the result is north, east, up.
    RotateByTwoAngles(latitude, longitude, covariance, local.data(), n, axis, false, radians);
    RotateByAngle(angle, local.data(), out, n, axis, option, radians);
}

void NorthEastToGrid(double convergence, const double* local, double* grid) {
    // The first 6 values of a row-by-row lower triangle are its leading 3 x 3 block, so n = 3 also
    // fits a longer input.
    RotateByAngle(convergence, local, grid, 3, 1, false, true);
}
