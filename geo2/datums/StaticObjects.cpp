#include "geo2/datums/StaticObjects.h"

#include <array>

namespace Orv::geo2 {

namespace {

struct helmert_values {
    double dx, dy, dz;  // metres
    double rx, ry, rz;  // radians, as listed
    double scale_difference;
};

constexpr helmert_values set_a{-1.51, -0.84, -3.5, -1.893e-6, -6.87e-7, -2.764e-6, 6.09e-7};
constexpr helmert_values set_b{-116.641, -56.931, -110.559, 4.3294e-6, 4.4651e-6, -4.4457e-6, -3.52e-6};
constexpr helmert_values set_c{-90.365, -101.13, -123.384, 1.6144e-6, 3.733e-7, 4.3342e-6, 1.994e-6};
constexpr helmert_values set_d{-82.981, -99.719, -110.709, -5.076e-7, 1.503e-7, 3.898e-7, -3.143e-7};

affine build(const helmert_values& v) {
    affine a;
    make_helmert_affine(a, v.dx, v.dy, v.dz, -v.rx, -v.ry, -v.rz, v.scale_difference, 0);
    return a;
}

const std::array<affine, 4>& helmert_sets() {
    static const std::array<affine, 4> sets{build(set_a), build(set_b), build(set_c), build(set_d)};
    return sets;
}

}  // namespace

const datum_ellipsoid& default_ellipsoid() {
    static const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    return e;
}

const datum_meridian& default_meridian() {
    static const datum_meridian m = datum_meridian::greenwich();
    return m;
}

const affine& helmert_set_a() { return helmert_sets()[0]; }
const affine& helmert_set_b() { return helmert_sets()[1]; }
const affine& helmert_set_c() { return helmert_sets()[2]; }
const affine& helmert_set_d() { return helmert_sets()[3]; }

}  // namespace Orv::geo2
