#pragma once
// The sphere as a figure of the earth: a bare radius, and the named
// catalogue sphere with its predefined list. Radii are metres; -1 marks an
// undefined sphere.

#include <cstdint>
#include <string>
#include <vector>

#include "geo2/items/GeodeticItems.h"

namespace Orv::geo2 {

struct geodesic_point;
struct geodesic_line;

class sphere {
public:
    explicit sphere(double radius = -1.0) : radius_(radius) {}
    sphere(const sphere&) = default;
    sphere& operator=(const sphere&) = default;
    virtual ~sphere() = default;

    double radius() const { return radius_; }
    void set_radius(double radius) { radius_ = radius; }

    // Radii closer than 0.1 mm.
    bool operator==(const sphere& other) const;
    bool operator!=(const sphere& other) const { return !(*this == other); }

    // The great-circle problems scaled by the radius (geo2/projections/Geodesic.h).
    geodesic_line inverse(geodesic_point p1, geodesic_point p2) const;
    geodesic_point direct(geodesic_point p1, double d, double azimuth) const;

protected:
    double radius_;
};

class datum_sphere : public sphere, public geodetic_item {
public:
    datum_sphere(const std::string& name, double radius);
    datum_sphere(const std::string& name, const sphere& s);
    datum_sphere(const datum_sphere&) = default;
    datum_sphere& operator=(const datum_sphere&) = default;

    // "meter".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    // In the numbering of the ellipsoid parameters; "unknown parameter" for
    // any id a sphere does not answer.
    std::string parameter_text(std::int32_t id) const;

    // "Earth", "GRS 1980", "WGS 1984", "Nautical", in this order.
    static std::vector<datum_sphere> predefined();
    // The predefined sphere of the authority code, else the unnamed
    // undefined sphere.
    static datum_sphere from_code(std::int32_t code);
    // The sphere a datum or ellipsoid name stands for, else the undefined
    // sphere of that name.
    static datum_sphere from_name(const std::string& name);
    static datum_sphere undefined(const std::string& name);
};

}  // namespace Orv::geo2
