#pragma once
// Geographic (longitude, latitude, ellipsoidal height) to geocentric
// Cartesian coordinates on an ellipsoid and back (EPSG method 9602).

#include <memory>
#include <string>

#include "geo2/items/Ellipsoid.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class geographic_to_geocentric : public transform {
public:
    explicit geographic_to_geocentric(const geo2::ellipsoid& e) : ellipsoid_(e), e2_(e.e2()) {}

    const geo2::ellipsoid& ellipsoid() const { return ellipsoid_; }
    double e2() const { return e2_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    // (X, Y, Z) to (longitude, latitude, height): the conversion of the
    // inverse transform (geo2/grids/GeocentricPoint.h), and three other methods.
    vertex<double> to_geographic(const vertex<double>& xyz) const;
    vertex<double> to_geographic_fixed_point(const vertex<double>& xyz) const;
    vertex<double> to_geographic_bowring(const vertex<double>& xyz) const;
    vertex<double> to_geographic_vermeille(const vertex<double>& xyz) const;
    void clone(std::unique_ptr<transform>& out) const override;
    // A geocentric_to_geographic on the same ellipsoid.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_geocentric; }
    std::int32_t method_code() const override { return 9602; }
    std::string method_name() const override { return "Geographic to Geocentric"; }
    std::uint32_t tag() const override { return make_tag('g', 't', 'o', 'c'); }

protected:
    geo2::ellipsoid ellipsoid_;
    double e2_;
};

class geocentric_to_geographic : public geographic_to_geocentric {
public:
    explicit geocentric_to_geographic(const geo2::ellipsoid& e) : geographic_to_geocentric(e) {}

    // Through geocentric_to_geographic_point; the longitude as atan2 gives it.
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    // A geographic_to_geocentric on the same ellipsoid.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geocentric; }
    std::uint16_t target_kind() const override { return kind_geographic; }
    std::int32_t method_code() const override { return -9602; }
    std::string method_name() const override { return "Geocentric to Geographic"; }
    std::uint32_t tag() const override { return make_tag('c', 't', 'o', 'g'); }
};

}  // namespace Orv::geo2
