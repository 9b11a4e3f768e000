#include "geo2/projections/TangentPlane.h"

#include "geo2/operations/Affine.h"
#include "geo2/operations/Matrix4.h"
#include "geo2/projections/Geocentric.h"

namespace Orv::geo2 {

namespace {

using id = projection_parameter_id_t;

}  // namespace

// ---- tangent_plane ----

tangent_plane::tangent_plane() { build_chain(); }

tangent_plane::tangent_plane(const datum_ellipsoid& e, const geographic_origin& origin,
                             const grid_origin& false_origin, double k, double h0, double gamma)
    : map_projection(e, origin, false_origin, k) {
    set_vertical_offset(h0, false);
    set_rectified_grid_angle(gamma, false);
    for (int i : {7, 8, 9, 10, 11, 15, 18}) mark_set(id(i));
    build_chain();
}

tangent_plane::tangent_plane(const tangent_plane& other) : map_projection(other) { build_chain(); }

void tangent_plane::build_chain() {
    chain_ = combine();
    const geographic_to_geocentric to_geocentric(ellipsoid());
    const geographic_origin o = origin();
    vertex<double> x0{};
    to_geocentric.apply(x0, vertex<double>{o.longitude, o.latitude, vertical_offset()});
    origin_geocentric_ = x0;
    const grid_origin f = false_origin();
    const double k = scale_factor();
    chain_.push_back(to_geocentric);
    chain_.push_back(affine(matrix4::translation(-x0.x, -x0.y, -x0.z)));
    chain_.push_back(affine(matrix4::enu_rotation(o.longitude, o.latitude)));
    chain_.push_back(affine(matrix4::translation(-f.easting, -f.northing, 0.0)));
    // rotation_z(a) turns row vectors clockwise; the grid angle turns them
    // counter-clockwise: x' = x cos γ − y sin γ, y' = x sin γ + y cos γ.
    chain_.push_back(affine(matrix4::rotation_z(-rectified_grid_angle())));
    chain_.push_back(affine(matrix4::scale(k, k, k)));
}

void tangent_plane::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<tangent_plane>(*this); }

void tangent_plane::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_tangent_plane>(*this);
}

// ---- reverse_tangent_plane ----

reverse_tangent_plane::reverse_tangent_plane() { chain_.invert(); }

reverse_tangent_plane::reverse_tangent_plane(const datum_ellipsoid& e, const geographic_origin& origin,
                                             const grid_origin& false_origin, double k, double h0, double gamma)
    : tangent_plane(e, origin, false_origin, k, h0, gamma) {
    chain_.invert();
}

reverse_tangent_plane::reverse_tangent_plane(const reverse_tangent_plane& other) : tangent_plane(other) {
    chain_.invert();
}

reverse_tangent_plane::reverse_tangent_plane(const tangent_plane& forward) : tangent_plane(forward) {
    chain_.invert();
}

void reverse_tangent_plane::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<reverse_tangent_plane>(*this);
}

void reverse_tangent_plane::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<tangent_plane>(static_cast<const tangent_plane&>(*this));
}

void reverse_tangent_plane::update() {
    build_chain();
    chain_.invert();
}

}  // namespace Orv::geo2
