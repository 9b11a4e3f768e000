#pragma once
// The Mercator projections on the equatorial cylinder: the ellipsoidal
// Mercator in the EPSG variants A (9804, scale factor at the natural
// origin), B (9805, first standard parallel) and C (1044, standard parallel
// and a latitude of false origin), chosen by the variant (id 26); and the
// Popular Visualisation Pseudo Mercator (1024), the spherical formulas on a
// sphere of the semi-major axis with the ellipsoid's scale factors. Each
// with its reverse twin.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class mercator : public map_projection {
public:
    mercator();
    // Variant A: marks ids 7 to 11.
    mercator(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin, double k);
    // Variant B: origin (λ0, 0), k0 = 1; marks ids 8, 9, 10 and 12.
    mercator(const datum_ellipsoid& e, double lambda0, double phi1, const grid_origin& false_origin);
    // Variant C: origin (λ0, φF), k0 = 1; marks ids 7 to 10 and 12.
    mercator(const datum_ellipsoid& e, double lambda0, double phi_f, double phi1, const grid_origin& false_origin);
    // Variant C with φ1 derived from the scale factor k0.
    mercator(const datum_ellipsoid& e, double lambda0, double phi_f, const grid_origin& false_origin, double k);
    mercator(const mercator&) = default;

    // The northing of the latitude of false origin (variant C), else 0.
    double false_origin_northing_offset() const { return m_; }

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
    std::uint32_t tag() const override { return make_tag('f', 'm', 'e', 'r'); }

    double convergence(const vertex<double>&) const override { return 0.0; }
    // Both √(1 − e²sin²φ)/cos φ times the axis scales; 0 at the poles.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return true; }

    bool is_special(id_t id) const override { return id == 6 || id == 7 || id == 11 || id == 12 || id == 26; }
    // The axis scale from k0 or the standard parallel (a φ1 derived from k0
    // is stored), then M for variant C.
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double m_ = 0.0;
    conformal_latitude_inverse conformal_inverse_;
};

class pseudo_mercator : public map_projection {
public:
    pseudo_mercator();
    // Variant 1, parameter 12 = φ0; marks ids 7 to 10, 11 too when k differs
    // from 1.
    pseudo_mercator(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                    double k);
    pseudo_mercator(const datum_sphere& s, const geographic_origin& origin, const grid_origin& false_origin,
                    double k);
    // Variant 2, parameter 12 = φ1, not used in the computation.
    pseudo_mercator(const datum_ellipsoid& e, const geographic_origin& origin, double phi1,
                    const grid_origin& false_origin, double k);
    pseudo_mercator(const datum_sphere& s, const geographic_origin& origin, double phi1,
                    const grid_origin& false_origin, double k);
    pseudo_mercator(const pseudo_mercator&) = default;

    // R, held in parameter 17.
    double radius() const { return auxiliary_sphere_radius(); }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 1024; }
    std::string method_name() const override { return "Popular Visualisation Pseudo Mercator"; }
    std::uint32_t tag() const override { return make_tag('f', 'w', 'e', 'b'); }

    double convergence(const vertex<double>&) const override { return 0.0; }
    // (kx·R/(ν cos φ), ky·R/(ρ cos φ)); 0 at the poles.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return false; }
    // The scale in the direction of azimuth α (radians):
    // (R/cos φ)·√(cos²α/ρ² + sin²α/ν²); 0 at the poles.
    virtual double directional_scale_factor(const vertex<double>& p, double azimuth) const;
    // 2·asin(|ν − ρ|/(ν + ρ)) in radians; 0 at the poles.
    virtual double max_angular_distortion(const vertex<double>& p) const;

    bool is_special(id_t id) const override { return id == 6; }
    // R = a.
    void update() override;

protected:
    // The latitude itself, not its difference from φ0: the method has no
    // latitude of origin, so φ0 is held and reported but not used.
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    void set_up(std::int32_t variant, double parallel, double k);
};

using reverse_mercator = reversed_projection<mercator>;
using reverse_pseudo_mercator = reversed_projection<pseudo_mercator>;

}  // namespace Orv::geo2
