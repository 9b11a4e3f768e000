#pragma once
// The Hotine oblique Mercator on the ellipsoid, one pair of classes for
// three EPSG methods chosen by the variant (id 26): 1, variant A (9812),
// false origin at the natural origin of the initial line; 2, variant B
// (9815), false origin at the projection centre; 3, the Swiss oblique
// cylindrical case (9814), variant B with the centre offset taken from the
// azimuth. Two-argument arctangents keep the quadrant of points beyond the
// initial line's far side; latitudes are clamped 2e-5 rad short of the
// poles. A point at a pole of the oblique cylinder (|U| = 1) has no image.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class hotine_oblique_mercator : public map_projection {
public:
    hotine_oblique_mercator() { update(); }
    // Variant A: marks ids 7 to 11, 14 and 15.
    hotine_oblique_mercator(const datum_ellipsoid& e, const geographic_origin& centre, const grid_origin& false_origin,
                            double kc, double azimuth, double rectified_angle);
    // Variant B (the grid coordinates of the centre given); variant 3 when
    // the azimuth is 90° within 1e-9 rad.
    hotine_oblique_mercator(const datum_ellipsoid& e, const geographic_origin& centre, double easting_centre,
                            double northing_centre, double kc, double azimuth, double rectified_angle);
    hotine_oblique_mercator(const hotine_oblique_mercator&) = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override;
    std::string method_name() const override;
    std::uint32_t tag() const override { return make_tag('f', 'h', 'o', 'm'); }
    // The base's numeric pair, both members then their mean.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return true; }

    bool is_special(id_t id) const override {
        return id == 6 || id == 7 || id == 8 || id == 14 || id == 15 || id == 26;
    }
    void update() override;

    // A' = a·√(1 − e²)/(1 − e²·sin²φc), without EPSG's factors B and kc.
    double a_prime() const { return a_; }
    double b() const { return b_; }
    double h() const { return h_; }
    double centre_offset() const { return uc_; }
    // The longitude where the initial line crosses the aposphere's equator.
    double lambda0() const { return lambda0_; }

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double a_ = 0.0;
    double b_ = 0.0;
    double h_ = 0.0;
    double inverse_h_ = 0.0;
    double sin_gamma0_ = 0.0, cos_gamma0_ = 1.0;
    double sin_gammac_ = 0.0, cos_gammac_ = 1.0;
    double uc_ = 0.0;
    double lambda0_ = 0.0;
    // φ from t = tan(π/4 − χ/2) of the reverse, made with the ellipsoid.
    conformal_latitude_inverse latitude_;
};

using reverse_hotine_oblique_mercator = reversed_projection<hotine_oblique_mercator>;

}  // namespace Orv::geo2
