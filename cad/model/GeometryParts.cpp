/*
 * Implements the copying, visitor dispatch and end points of the geometry parts, and derives a 3-D
 * arc from its chord and signed radius. Containers copy a part through clone without knowing its
 * concrete class, and accept hands the part to the visit overload of its own type. End points come
 * out as 3-D points for 2-D and 3-D parts alike, so callers can compare the ends of parts they
 * know only by their base class.
 */
#include "cad/model/GeometryParts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Orv::cad::geom {

namespace {

template <class Points>
point front_of(const Points& points) {
    if (points.empty()) return {};
    const auto& p = points.front();
    // Chosen at compile time by whether the point type has a z, so one template serves line and
    // line_3d.
    if constexpr (requires { p.z; }) return {p.x, p.y, p.z};
    else return {p.x, p.y, 0.0};
}

template <class Points>
point back_of(const Points& points) {
    if (points.empty()) return {};
    const auto& p = points.back();
    if constexpr (requires { p.z; }) return {p.x, p.y, p.z};
    else return {p.x, p.y, 0.0};
}

}  // namespace

// The copy constructor takes the per-vertex arrays along with the points, so the copy shares no
// storage with the original.
std::unique_ptr<primitive> line::clone() const { return std::make_unique<line>(*this); }
// This body has to be repeated in each class: only here is *this known as a line, which is what
// selects the matching visit overload.
void line::accept(geometry_visitor& v) const { v.visit(*this); }
void line::accept(modifying_geometry_visitor& v) { v.visit(*this); }
point line::first_point() const { return front_of(points); }
point line::last_point() const { return back_of(points); }

std::unique_ptr<primitive> line_3d::clone() const { return std::make_unique<line_3d>(*this); }
void line_3d::accept(geometry_visitor& v) const { v.visit(*this); }
void line_3d::accept(modifying_geometry_visitor& v) { v.visit(*this); }
point line_3d::first_point() const { return front_of(points); }
point line_3d::last_point() const { return back_of(points); }

std::unique_ptr<primitive> arc::clone() const { return std::make_unique<arc>(*this); }
void arc::accept(geometry_visitor& v) const { v.visit(*this); }
void arc::accept(modifying_geometry_visitor& v) { v.visit(*this); }

arc_3d::arc_3d(const vertex3d<double, double>& p0, const vertex3d<double, double>& p1, double r)
    : radius(std::fabs(r)), counter_clockwise(r <= 0.0), start_point(p0), end_point(p1) {
    constexpr double quarter = std::numbers::pi / 2;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    // The bearing from p0 to the centre is the chord's bearing turned by
    // acos(half the chord / radius), right for r > 0; taken through sines
    // and cosines so that a chord along an axis puts the centre exactly on it.
    const double c = std::clamp(chord * 0.5 / radius, -1.0, 1.0);
    const double s = std::sqrt(1.0 - c * c);
    // Coincident points have no bearing, so +x is assumed: the centre then lies straight below p0
    // for r > 0 and above it for r < 0.
    const double sin_bearing = chord > 0 ? dx / chord : 1.0, cos_bearing = chord > 0 ? dy / chord : 0.0;
    const double turn = r > 0.0 ? s : -s;
    const double sin_centre = sin_bearing * c + cos_bearing * turn;
    const double cos_centre = cos_bearing * c - sin_bearing * turn;
    centre = {p0.x + radius * sin_centre, p0.y + radius * cos_centre, (p0.z + p1.z) * 0.5};
    // Quarter turn minus the mathematical angle gives a clockwise bearing from +y. The result lies
    // between -pi/2 and 3*pi/2 and is not brought into 0 to 2*pi, so an angle can be negative.
    start_angle = quarter - std::atan2(p0.y - centre.y, p0.x - centre.x);
    end_angle = quarter - std::atan2(p1.y - centre.y, p1.x - centre.x);
}

std::unique_ptr<primitive> arc_3d::clone() const { return std::make_unique<arc_3d>(*this); }
void arc_3d::accept(geometry_visitor& v) const { v.visit(*this); }
void arc_3d::accept(modifying_geometry_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> elliptical_arc::clone() const { return std::make_unique<elliptical_arc>(*this); }
void elliptical_arc::accept(geometry_visitor& v) const { v.visit(*this); }
void elliptical_arc::accept(modifying_geometry_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> spline::clone() const { return std::make_unique<spline>(*this); }
void spline::accept(geometry_visitor& v) const { v.visit(*this); }
void spline::accept(modifying_geometry_visitor& v) { v.visit(*this); }
// Only x and y: the third coordinate of a control point is no height.
point spline::first_point() const {
    // This is the first control point itself; the knots and the degree are not consulted.
    return control_points.empty() ? point{} : point{control_points.front().x, control_points.front().y, 0.0};
}
point spline::last_point() const {
    return control_points.empty() ? point{} : point{control_points.back().x, control_points.back().y, 0.0};
}

line& primitive_vector::add_line() {
    auto* l = new line;
    // The vector owns the part from here on. It stores pointers, so the returned reference
    // survives later growth and ends only when the part is removed or the vector goes.
    push_back(l);
    return *l;
}

// The result points into the same part and transfers no ownership; a null part gives null.
vertex_attributes* as_vertex_attributes(primitive* part) { return dynamic_cast<vertex_attributes*>(part); }

}  // namespace Orv::cad::geom
