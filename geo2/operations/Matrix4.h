#pragma once
// 4 x 4 homogeneous matrices of the datum transformations, row by row and
// applied by the row-vector rule p'[j] = x m[0][j] + y m[1][j] + z m[2][j]
// + m[3][j]; the last column stays (0, 0, 0, 1). A product A * B applies A
// first, then B. Angles are in radians.

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// An angle record of four values; the rotation reads the first, the second
// and the fourth.
struct rotation_angles {
    double a = 0.0;
    double b = 0.0;
    double unused = 0.0;
    double c = 0.0;
};

struct alignas(16) matrix4 {
    double m[4][4];

    // The identity.
    matrix4();

    static matrix4 translation(double tx, double ty, double tz);
    static matrix4 translation(const vertex<double>& t) { return translation(t.x, t.y, t.z); }
    static matrix4 scale(double s) { return scale(s, s, s); }
    static matrix4 scale(double sx, double sy, double sz);
    static matrix4 scale(const vertex<double>& s) { return scale(s.x, s.y, s.z); }
    static matrix4 rotation_x(double a);
    static matrix4 rotation_y(double a);
    static matrix4 rotation_z(double a);
    // X(a) Y(b) Z(c).
    static matrix4 rotation_xyz(double a, double b, double c);
    static matrix4 rotation_xyz(const rotation_angles& r) { return rotation_xyz(r.a, r.b, r.c); }
    // Z(c) Y(b) X(a).
    static matrix4 rotation_zyx(double a, double b, double c);
    // Z(a) X(b) Z(c).
    static matrix4 rotation_zxz(double a, double b, double c);
    // Y(b) X(a) Z(c).
    static matrix4 rotation_yxz(double a, double b, double c);
    // Heading, pitch, roll: Y(-r) X(-p) Z(h).
    static matrix4 rotation_hpr(double h, double p, double r);
    // The first-order rotation of the Helmert conventions.
    static matrix4 small_rotation(double rx, double ry, double rz) { return small_rotation_scaled(rx, ry, rz, 1.0); }
    static matrix4 small_rotation(const vertex<double>& r) { return small_rotation(r.x, r.y, r.z); }
    // As small_rotation with s on the diagonal.
    static matrix4 small_rotation_scaled(double rx, double ry, double rz, double s);
    // Geocentric vector to local east, north, up.
    static matrix4 enu_rotation(double lon, double lat);

    // The ordinary product this * other.
    matrix4 operator*(const matrix4& other) const;
    // The row-vector rule; the last column unused.
    vertex<double> apply(const vertex<double>& p) const;
};

// The upper 3 x 3 inverted by cofactors, the translation row -(t * inverse).
// Throws geo_error "geo2::inverse matrix has zero determinant" when the
// determinant of the upper 3 x 3 is exactly 0.
matrix4 inverse_matrix(const matrix4& matrix);

}  // namespace Orv::geo2
