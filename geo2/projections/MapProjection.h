#pragma once
// The base of every map projection: the transform through which operation
// chains convert points, joined with the projection's parameters, and the
// grid convergence and scale factors every projection answers. Each method
// is a pair of classes holding the same data: the forward class, geographic
// (0x112) to projected (0x1014), and its reverse twin, whose kinds, method
// code sign and tag letter are turned round. The base also frames every
// computation: a forward ends with the axis scale, then the false origin;
// a reverse starts with their undoing, so a class computes only its maths.
//
// Also here: the catalogue projection of a coordinate system, which owns
// a map projection and the grid shift that corrects it, and builds the
// conversion node for them.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Operation.h"
#include "geo2/operations/Transform.h"
#include "geo2/projections/ProjectionItem.h"
#include "geo2/projections/Sphere.h"

namespace Orv::geo2 {

class map_projection : public transform, public projection_item {
public:
    ~map_projection() override = default;

    // The slots of transform that every concrete class supplies.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override = 0;
    void clone(std::unique_ptr<transform>& out) const override = 0;
    void inverse(std::unique_ptr<transform>& out) const override = 0;
    const std::type_info& type_info() const override = 0;
    // Empty here; each class names its method.
    std::string method_name() const override { return std::string(); }
    // The stored method authority, else "EPSG" with the class's method code.
    geo2::authority method_authority() const override;

    // Points are (longitude, latitude) in radians in the projection's
    // geographic system, whichever way the object converts; z is not used.
    // By default computed numerically on the projection's ellipsoid from
    // the forward object (a reverse object makes its inverse for the call);
    // an object whose kinds are neither way gives 0 and scales of 1.
    //
    // The geodesic azimuth minus the grid bearing of the line p1 to p2 in
    // [−π, π); the point convergence at p1 == p2.
    virtual double line_convergence(const vertex<double>& p1, const vertex<double>& p2) const;
    virtual double convergence(const vertex<double>& p) const;
    // (k along the parallel, h along the meridian).
    virtual std::pair<double, double> scale_factors(const vertex<double>& p) const;
    // Grid over geodesic length; at p1 == p2 the scale along the parallel.
    virtual double line_scale(const vertex<double>& p1, const vertex<double>& p2) const;
    virtual bool is_conformal() const = 0;
    virtual bool is_utm() const { return false; }
    virtual bool is_ups() const { return false; }

    // Numeric convergence and scales of any geographic-to-grid transform
    // (geo2/operations/ProjectionSupport.cpp). The geodesic azimuth minus
    // the grid bearing of the line p to r in [−π, π), the point convergence
    // at p == r.
    static double numeric_convergence(const transform& projection, const vertex<double>& p,
                                      const vertex<double>& r, const geo2::ellipsoid& e);
    // 200 m grid steps mapped back through the reverse: (k, h); both the
    // meridian value when conformal or at the pole limit.
    static std::pair<double, double> numeric_scale_factors(const transform& forward, const transform& reverse,
                                                           const vertex<double>& p, const geo2::ellipsoid& e,
                                                           bool conformal);

    // The clone of t when t is a map projection, else null.
    static std::unique_ptr<map_projection> clone_projection(const transform& t);

    // Forward multiplies by the axis scale, reverse by its inverse. Inline:
    // every point of every projection passes here.
    void scale_step(double& x, double& y, bool reverse) const {
        const vertex<double>& k = reverse ? inverse_axis_scale() : axis_scale();
        x *= k.x;
        y *= k.y;
    }
    void scale_step(double& x, double& y, double& z, bool reverse) const {
        const vertex<double>& k = reverse ? inverse_axis_scale() : axis_scale();
        x *= k.x;
        y *= k.y;
        z *= k.z;
    }
    // Forward adds the false easting and northing, reverse subtracts them;
    // z passes unchanged.
    void false_origin_step(double& x, double& y, bool reverse) const {
        const grid_origin& f = false_origin();
        if (reverse) {
            x -= f.easting;
            y -= f.northing;
        } else {
            x += f.easting;
            y += f.northing;
        }
    }
    void false_origin_step(double& x, double& y, double&, bool reverse) const { false_origin_step(x, y, reverse); }

    // Assigns the parameters, which then recompute the constants (update).
    map_projection& operator=(const map_projection& other) {
        projection_item::operator=(other);
        return *this;
    }

protected:
    map_projection() = default;
    map_projection(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                   double k)
        : projection_item(e, origin, false_origin, k) {}
    map_projection(const datum_sphere& s, const geographic_origin& origin, const grid_origin& false_origin,
                   double k)
        : projection_item(s, origin, false_origin, k) {}
    map_projection(const map_projection&) = default;

    // The end of every forward: computed (x, y, z) to grid (E, N, z·kz).
    vertex<double> forward_frame(double x, double y, double z) const {
        scale_step(x, y, z, false);
        false_origin_step(x, y, z, false);
        return {x, y, z};
    }
    // The start of every reverse: grid (E, N, z) to the (x, y, z/kz) that
    // the class's inverse formulas take.
    vertex<double> reverse_frame(const vertex<double>& grid) const {
        vertex<double> v = grid;
        false_origin_step(v.x, v.y, v.z, true);
        scale_step(v.x, v.y, v.z, true);
        return v;
    }

private:
    // This object when it converts forward, its inverse (made into made)
    // when it converts in reverse, null otherwise.
    const transform* forward_object(std::unique_ptr<transform>& made) const;
};

// The same as map_projection::clone_projection.
inline std::unique_ptr<map_projection> clone_projection(const transform& t) {
    return map_projection::clone_projection(t);
}

// The projection of a coordinate system: its map projection, none for a
// geographic system, and the grid shift applied in projected coordinates
// after it, when any. Operations built from it hold their own copies.
class projection : public operation_builder, public geodetic_item {
public:
    projection();
    explicit projection(const std::string& name);
    // The map projection cloned and the grid shift copied; the cached
    // operation stays with the source.
    projection(const projection& other);
    // Takes both from the source, which keeps neither.
    projection(projection&& other);
    // The item's values, then copies of the source's projection and shift.
    projection& operator=(const projection& other);
    ~projection() override;

    void swap(projection& other);

    // Null without a map projection; else a projection_operation named
    // after the projection's ellipsoid on both sides.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    // "operation_map_projection" once a map projection is held.
    std::int32_t operation_type() const override { return map_ ? 8 : 0; }

    // "meter".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    const map_projection* get_map_projection() const { return map_.get(); }
    map_projection* get_map_projection() { return map_.get(); }
    // Holds a clone of p, nothing when p is null.
    void set_map_projection(const map_projection* p);
    void set_map_projection(std::unique_ptr<map_projection> p) { map_ = std::move(p); }
    const shift_grid* grid_shift() const { return shift_.get(); }
    // Holds a grid shift copied from s, nothing when s is null.
    void set_grid_shift(const shift* s);
    void set_grid_shift(std::unique_ptr<shift_grid> s) { shift_ = std::move(s); }
    // Drops both; the item's values stay.
    void reset();
    void clear_map_projection() { map_.reset(); }
    void clear_grid_shift() { shift_.reset(); }

private:
    std::unique_ptr<map_projection> map_;
    std::unique_ptr<shift_grid> shift_;
};

}  // namespace Orv::geo2
