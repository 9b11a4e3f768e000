#pragma once
// The catalogue part of every map projection: its identity, ellipsoid and
// defining parameters, addressed by id through the generic parameter
// interface and by the typed accessors. Each parameter has a set bit, so a
// reader or writer can tell a value given explicitly from a default; a
// setter asked to notify calls parameter_changed when is_special says the
// projection's derived constants depend on the id. Angles are held in
// radians and lengths in metres whatever units the item names.
//
// Ids: 0 name, 1 status, 2 and 3 authority name and code, 4 and 5 method
// authority name and code, 6 ellipsoid, 7 latitude and 8 longitude of
// origin, 9 false easting, 10 false northing, 11 scale factor, 12 and 13
// standard parallels, 14 azimuth, 15 rectified grid angle, 16 zone width,
// 17 radius of the auxiliary sphere, 18 vertical offset, 19 to 24 name and
// factor of the linear, angular and scale units, 25 accuracy, 26 variant,
// 27 axis orientation.

#include <cstdint>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Vertex.h"
#include "geo2/projections/Sphere.h"

namespace Orv::geo2 {

struct geographic_origin {
    double longitude = 0.0;
    double latitude = 0.0;
    friend bool operator==(const geographic_origin&, const geographic_origin&) = default;
};

struct grid_origin {
    double easting = 0.0;
    double northing = 0.0;
    friend bool operator==(const grid_origin&, const grid_origin&) = default;
};

struct parallel_pair {
    double first = 0.0;
    double second = 0.0;
    friend bool operator==(const parallel_pair&, const parallel_pair&) = default;
};

// The WKT parameter name of an id, empty for ids WKT does not carry.
std::string projection_parameter_wkt_name(projection_parameter_id_t id);

class projection_item : public geodetic_method_item, public parameter_item<projection_parameter_id_t> {
public:
    using id_t = projection_parameter_id_t;

    // WGS 84, everything else 0 and the scale factor 1; no bit set.
    projection_item();
    // The values are stored without setting their bits.
    projection_item(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                    double k);
    // The ellipsoid becomes the sphere of the sphere's name and radius.
    projection_item(const datum_sphere& s, const geographic_origin& origin, const grid_origin& false_origin,
                    double k);
    projection_item(const projection_item&) = default;
    // Copies what the copy constructor does, then runs update.
    projection_item& operator=(const projection_item& other);

    // The generic interface; ids 7 to 18 and 25 hold numbers and go through
    // the typed setters, the flag (non-zero) standing for notify.
    double value(id_t id) const override;
    int set_value(id_t id, double value, int flag) override;
    // Numbers that do not parse give 0.0 (1.0 for the scale factor and the
    // unit factors); a unit factor at or below 1.5696105811844188e-11 is
    // not stored. Ids 6, 26, 27 and 28 upward are ignored.
    int set_text(id_t id, const std::string& text, int flag) override;
    // Ids 2 to 5 and 19 to 24 answer from the authorities and units, the
    // others from their bits.
    bool is_set(id_t id) const override;
    std::string text(id_t id) const override;
    std::int32_t kind(id_t id) const override;
    // Only the ellipsoid here.
    bool is_special(id_t id) const override { return id == 6; }

    // Typed accessors: each sets the bits of its ids and notifies with the
    // id named in the comment.
    const datum_ellipsoid& ellipsoid() const { return ellipsoid_; }
    void set_ellipsoid(const datum_ellipsoid& e, bool notify = true);  // 6
    const geographic_origin& origin() const { return origin_; }
    void set_origin(double longitude, double latitude, bool notify = true);  // 7 and 8, notifies 8
    const grid_origin& false_origin() const { return false_origin_; }
    void set_false_origin(double easting, double northing, bool notify = true);  // 9 and 10, notifies 10
    double scale_factor() const { return scale_factor_; }
    // A factor of magnitude at most 2.220446049250313e-16 is ignored
    // altogether; any other sets the axis scale to (k, k, 1) first.
    void set_scale_factor(double k, bool notify = true);  // 11
    double standard_parallel_1() const { return standard_parallels_.first; }
    void set_standard_parallel_1(double v, bool notify = true);  // 12
    double standard_parallel_2() const { return standard_parallels_.second; }
    void set_standard_parallel_2(double v, bool notify = true);  // 13
    const parallel_pair& standard_parallels() const { return standard_parallels_; }
    void set_standard_parallels(double first, double second, bool notify = true);  // 12 and 13, notifies 13
    double azimuth() const { return azimuth_; }
    void set_azimuth(double v, bool notify = true);  // 14
    double rectified_grid_angle() const { return rectified_grid_angle_; }
    void set_rectified_grid_angle(double v, bool notify = true);  // 15
    double zone_width() const { return zone_width_; }
    void set_zone_width(double v, bool notify = true);  // 16
    double auxiliary_sphere_radius() const { return auxiliary_sphere_radius_; }
    void set_auxiliary_sphere_radius(double v, bool notify = true);  // 17
    double vertical_offset() const { return vertical_offset_; }
    void set_vertical_offset(double v, bool notify = true);  // 18
    double accuracy() const { return accuracy_; }
    void set_accuracy(double v, bool notify = true);  // 25
    // These two do nothing at all when the value is the stored one.
    std::int32_t variant() const { return variant_; }
    void set_variant(std::int32_t v, bool notify = true);  // 26
    std::int32_t axis_orientation() const { return axis_orientation_; }
    void set_axis_orientation(std::int32_t v, bool notify = true);  // 27

    // The scale applied to computed x, y and z, with its inverse. A zero
    // (|k| <= 2.220446049250313e-16) kx or kz becomes 1, a zero ky becomes kx.
    const vertex<double>& axis_scale() const { return axis_scale_; }
    const vertex<double>& inverse_axis_scale() const { return inverse_axis_scale_; }
    virtual void set_axis_scales(const vertex<double>& k);
    virtual void set_axis_scales(double kx, double ky, double kz);
    // (k, k, 1).
    virtual void set_axis_scales(double k);

    // "meter", "degree" and "unity".
    void set_default_units() override;
    // "World", EPSG 1262.
    void reset_area() override;

    // Identity, method, units, area, ellipsoid geometry, then the values and
    // the axis scales; set bits do not count.
    bool operator==(const projection_item& other) const;
    bool operator!=(const projection_item& other) const { return !(*this == other); }

private:
    void stored(id_t first, id_t second, id_t notified, bool notify);
    void stored(id_t only, bool notify) { stored(only, only, only, notify); }
    void set_angle_or_length(id_t id, double v, bool notify);

    datum_ellipsoid ellipsoid_;
    geographic_origin origin_;
    grid_origin false_origin_;
    double scale_factor_ = 1.0;
    vertex<double> axis_scale_{1.0, 1.0, 1.0};
    vertex<double> inverse_axis_scale_{1.0, 1.0, 1.0};
    parallel_pair standard_parallels_;
    double azimuth_ = 0.0;
    double rectified_grid_angle_ = 0.0;
    double zone_width_ = 0.0;
    double auxiliary_sphere_radius_ = 0.0;
    double vertical_offset_ = 0.0;
    double accuracy_ = 0.0;
    std::int32_t variant_ = 0;
    std::int32_t axis_orientation_ = 0;
};

}  // namespace Orv::geo2
