#pragma once
// The geometry parts of lines and area edges: 2-D and 3-D polylines, circular
// and elliptical arcs and splines, each with per-vertex arrays keyed by tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/ptr_container/ptr_vector.hpp>

#include "cad/model/Tags.h"
#include "foundation/geometry/DrawingValues.h"

namespace Orv::cad::geom {

using point = vertex3d<double, double>;

class geometry_visitor;
class modifying_geometry_visitor;

class primitive {
public:
    virtual ~primitive() = default;
    virtual std::unique_ptr<primitive> clone() const = 0;
    virtual void accept(geometry_visitor& v) const = 0;
    virtual void accept(modifying_geometry_visitor& v) = 0;
    virtual bool empty() const = 0;
    virtual std::size_t size() const = 0;
    // 2-D parts give z = 0; an empty part gives (0, 0, 0).
    virtual point first_point() const = 0;
    virtual point last_point() const = 0;

protected:
    primitive() = default;
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;
};

// The ptr_vector copy of parts clones them.
inline primitive* new_clone(const primitive& p) { return p.clone().release(); }

class vertex_attributes : public primitive {
public:
    std::unordered_map<tag, std::vector<std::int32_t>> int_values;
    std::unordered_map<tag, std::vector<double>> double_values;
};

class curve2_i : public vertex_attributes {};
class curve3_i : public vertex_attributes {};

template <class Point>
struct line_base {
    std::vector<Point> points;
};

class line : public curve2_i, public line_base<vertex2d<double>> {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return points.empty(); }
    std::size_t size() const override { return points.size(); }
    point first_point() const override;
    point last_point() const override;
};

class line_3d : public curve3_i, public line_base<vertex3d<double, double>> {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return points.empty(); }
    std::size_t size() const override { return points.size(); }
    point first_point() const override;
    point last_point() const override;
};

// Angles are bearings in radians, clockwise from +y.
class arc : public curve2_i {
public:
    double start_angle = 0.0;
    double end_angle = 0.0;
    double radius = 0.0;
    vertex2d<double> centre;
    bool counter_clockwise = false;
    vertex2d<double> start_point;
    vertex2d<double> end_point;

    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return false; }
    std::size_t size() const override { return 2; }
    point first_point() const override { return {start_point.x, start_point.y, 0.0}; }
    point last_point() const override { return {end_point.x, end_point.y, 0.0}; }
};

class arc_3d : public curve3_i {
public:
    arc_3d() = default;
    // The arc over the chord p0-p1 with the signed radius r: its magnitude is
    // the radius, r <= 0 turns counter-clockwise, and r > 0 puts the centre
    // to the right of the chord's bearing (r < 0 to its left); the centre's
    // height is the chord's middle. A chord longer than the diameter puts the
    // centre on the chord, the radius away from p0.
    arc_3d(const vertex3d<double, double>& p0, const vertex3d<double, double>& p1, double r);

    double start_angle = 0.0;
    double end_angle = 0.0;
    vertex3d<double, double> centre;
    double radius = 0.0;
    bool counter_clockwise = false;
    vertex3d<double, double> start_point;
    vertex3d<double, double> end_point;

    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return false; }
    std::size_t size() const override { return 2; }
    point first_point() const override { return start_point; }
    point last_point() const override { return end_point; }
};

// The seven numbers are kept as stored; nothing derives the end points
// from them.
class elliptical_arc : public curve2_i {
public:
    std::array<double, 7> values{};
    bool counter_clockwise = false;
    vertex2d<double> start_point;
    vertex2d<double> end_point;

    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return false; }
    std::size_t size() const override { return 2; }
    point first_point() const override { return {start_point.x, start_point.y, 0.0}; }
    point last_point() const override { return {end_point.x, end_point.y, 0.0}; }
};

// The control points' third coordinate is carried, not used: the spline is
// a 2-D part.
class spline : public curve2_i {
public:
    std::vector<vertex3d<double, double>> control_points;
    std::vector<double> knots;
    std::int32_t degree = 0;

    std::unique_ptr<primitive> clone() const override;
    void accept(geometry_visitor& v) const override;
    void accept(modifying_geometry_visitor& v) override;
    bool empty() const override { return control_points.empty(); }
    std::size_t size() const override { return control_points.size(); }
    point first_point() const override;
    point last_point() const override;
};

// No visitor of parts exists yet; the operations keep the order the parts
// dispatch to.
class geometry_visitor {
public:
    virtual ~geometry_visitor() = default;
    virtual void visit(const spline& s) = 0;
    virtual void reserved() {}
    virtual void visit(const elliptical_arc& a) = 0;
    virtual void visit(const arc_3d& a) = 0;
    virtual void visit(const arc& a) = 0;
    virtual void visit(const line_3d& l) = 0;
    virtual void visit(const line& l) = 0;
};

class modifying_geometry_visitor {
public:
    virtual ~modifying_geometry_visitor() = default;
    virtual void visit(spline& s) = 0;
    virtual void reserved() {}
    virtual void visit(elliptical_arc& a) = 0;
    virtual void visit(arc_3d& a) = 0;
    virtual void visit(arc& a) = 0;
    virtual void visit(line_3d& l) = 0;
    virtual void visit(line& l) = 0;
};

// Owned parts in order; adding a null pointer throws boost::bad_pointer.
class primitive_vector : public boost::ptr_vector<primitive> {
public:
    line& add_line();
};

// The part as the holder of per-vertex arrays, or null.
vertex_attributes* as_vertex_attributes(primitive* part);

}  // namespace Orv::cad::geom
