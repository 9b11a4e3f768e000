#include "geo2/projections/AlbersEqualArea.h"

#include <cmath>

#include "geo2/operations/Operation.h"
#include "geo2/projections/ProjectionMaths.h"

namespace Orv::geo2 {
namespace {

constexpr double vanishing = 1e-8;
// Of |a/n|: closer to the apex the reverse answers the origin.
constexpr double apex_fraction = 1e-4;
// Of the sine of the authalic latitude: what rounding adds beyond 1.
constexpr double pole_rounding = 1e-12;

using id = projection_parameter_id_t;

}  // namespace

albers_equal_area::albers_equal_area() { update(); }

albers_equal_area::albers_equal_area(const datum_ellipsoid& e, const geographic_origin& false_origin_geographic,
                                     const grid_origin& false_origin, double k, double phi1, double phi2)
    : map_projection(e, false_origin_geographic, false_origin, k) {
    for (int i : {7, 8, 9, 10}) mark_set(id(i));
    if (k != 1.0) mark_set(id(11));
    set_standard_parallels(phi1, phi2, false);
    update();
}

bool albers_equal_area::is_defined() const { return std::fabs(cone_constant_) > vanishing; }

void albers_equal_area::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<albers_equal_area>(*this);
}

void albers_equal_area::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_albers_equal_area>(*this);
}

void albers_equal_area::update() {
    q_polar_ = cone_constant_ = albers_c_ = a_over_n_ = rho_origin_ = 0.0;
    const double phi1 = standard_parallel_1();
    const double phi2 = standard_parallel_2();
    if (std::fabs(phi1 - phi2) <= vanishing) return;
    const double e = ellipsoid().e();
    q_polar_ = authalic_q_pole(e);
    latitude_ = authalic_latitude_inverse(e);
    const double q1 = authalic_q_of_sine(std::sin(phi1), e);
    const double q2 = authalic_q_of_sine(std::sin(phi2), e);
    const double m1 = m_function(phi1, e);
    const double m2 = m_function(phi2, e);
    cone_constant_ = (m1 * m1 - m2 * m2) / (q2 - q1);
    albers_c_ = m1 * m1 + cone_constant_ * q1;
    if (!is_defined()) return;
    a_over_n_ = ellipsoid().a() / cone_constant_;
    rho_origin_ = std::sqrt(albers_c_ - cone_constant_ * authalic_q(origin().latitude, e)) * a_over_n_;
}

vertex<double>& albers_equal_area::forward_point(vertex<double>& out, const vertex<double>& in) const {
    if (!is_defined()) throw undefined_result(in);
    const double dl = adjust_longitude(in.x - origin().longitude);
    const double q = authalic_q(in.y, ellipsoid().e());
    const double rho = std::sqrt(albers_c_ - cone_constant_ * q) * a_over_n_;
    const double theta = cone_constant_ * dl;
    out = forward_frame(rho * std::sin(theta), rho_origin_ - rho * std::cos(theta), in.z);
    return out;
}

vertex<double>& albers_equal_area::reverse_point(vertex<double>& out, const vertex<double>& in) const {
    if (!is_defined()) throw undefined_result(in);
    const vertex<double> v = reverse_frame(in);
    double x = v.x;
    double dy = rho_origin_ - v.y;
    const double f = std::hypot(x, dy) / a_over_n_;
    if (std::fabs(f) < apex_fraction) {
        out = {origin().longitude, origin().latitude, v.z};
        return out;
    }
    if (cone_constant_ < 0.0) {
        x = -x;
        dy = -dy;
    }
    // The image of a pole lies on the edge of the arcsine's domain, where
    // rounding may step past it: a sine within rounding of ±1 is the pole.
    double sin_beta = (albers_c_ - f * f) / cone_constant_ / q_polar_;
    if (std::fabs(sin_beta) > 1.0 && std::fabs(sin_beta) - 1.0 <= pole_rounding) sin_beta = std::copysign(1.0, sin_beta);
    out = {adjust_longitude_tolerant(origin().longitude + std::atan2(x, dy) / cone_constant_),
           latitude_.from_sine(sin_beta), v.z};
    return out;
}

}  // namespace Orv::geo2
