#include "geo2/operations/Matrix4.h"

#include <cmath>

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

matrix4::matrix4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

matrix4 matrix4::translation(double tx, double ty, double tz) {
    matrix4 r;
    r.m[3][0] = tx;
    r.m[3][1] = ty;
    r.m[3][2] = tz;
    return r;
}

matrix4 matrix4::scale(double sx, double sy, double sz) {
    matrix4 r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

namespace {

// The rotation in the plane of axes i and j: m[i][j] = -sin a, m[j][i] = sin a.
matrix4 plane_rotation(int i, int j, double a) {
    const double c = std::cos(a);
    const double s = std::sin(a);
    matrix4 r;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
}

}  // namespace

matrix4 matrix4::rotation_x(double a) { return plane_rotation(1, 2, a); }
matrix4 matrix4::rotation_y(double a) { return plane_rotation(2, 0, a); }
matrix4 matrix4::rotation_z(double a) { return plane_rotation(0, 1, a); }

matrix4 matrix4::rotation_xyz(double a, double b, double c) { return rotation_x(a) * rotation_y(b) * rotation_z(c); }
matrix4 matrix4::rotation_zyx(double a, double b, double c) { return rotation_z(c) * rotation_y(b) * rotation_x(a); }
matrix4 matrix4::rotation_zxz(double a, double b, double c) { return rotation_z(a) * rotation_x(b) * rotation_z(c); }
matrix4 matrix4::rotation_yxz(double a, double b, double c) { return rotation_y(b) * rotation_x(a) * rotation_z(c); }
matrix4 matrix4::rotation_hpr(double h, double p, double r) { return rotation_y(-r) * rotation_x(-p) * rotation_z(h); }

matrix4 matrix4::small_rotation_scaled(double rx, double ry, double rz, double s) {
    matrix4 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
    r.m[0][1] = -rz;
    r.m[0][2] = ry;
    r.m[1][0] = rz;
    r.m[1][2] = -rx;
    r.m[2][0] = -ry;
    r.m[2][1] = rx;
    return r;
}

matrix4 matrix4::enu_rotation(double lon, double lat) {
    const double sl = std::sin(lon);
    const double cl = std::cos(lon);
    const double sp = std::sin(lat);
    const double cp = std::cos(lat);
    matrix4 r;
    r.m[0][0] = -sl;
    r.m[1][0] = cl;
    r.m[2][0] = 0.0;
    r.m[0][1] = -sp * cl;
    r.m[1][1] = -sp * sl;
    r.m[2][1] = cp;
    r.m[0][2] = cp * cl;
    r.m[1][2] = cp * sl;
    r.m[2][2] = sp;
    return r;
}

matrix4 matrix4::operator*(const matrix4& other) const {
    matrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * other.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

vertex<double> matrix4::apply(const vertex<double>& p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

matrix4 inverse_matrix(const matrix4& matrix) {
    const auto& a = matrix.m;
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (det == 0.0) throw geo_error("geo2::inverse matrix has zero determinant");
    matrix4 r;
    auto& b = r.m;
    b[0][0] = c00 / det;
    b[1][0] = c01 / det;
    b[2][0] = c02 / det;
    b[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    b[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    b[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    b[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    b[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    b[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    for (int j = 0; j < 3; ++j) {
        b[3][j] = -(a[3][0] * b[0][j] + a[3][1] * b[1][j] + a[3][2] * b[2][j]);
        b[j][3] = 0.0;
    }
    b[3][3] = 1.0;
    return r;
}

}  // namespace Orv::geo2
