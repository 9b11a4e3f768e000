#pragma once
// The stereographic projections: the oblique stereographic (9809), the
// ellipsoid mapped conformally onto the Gauss sphere of the origin and that
// sphere projected from the point opposite the origin; and the polar
// stereographic in the variants A (9810, scale factor at the pole), B (9829,
// standard parallel) and C (9830, standard parallel and false origin on it),
// the pole fixed at construction. Each with its reverse twin; both answer
// their convergence and point scale analytically.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class stereographic : public map_projection {
public:
    // The sphere of the default ellipsoid at latitude 0, diameter 0, sin χ0
    // 0 and cos χ0 1 until the constants are first computed.
    stereographic();
    // Marks ids 7 to 11.
    stereographic(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                  double k);
    stereographic(const stereographic&) = default;

    const conformal_sphere& origin_sphere() const { return origin_sphere_; }
    double sphere_diameter() const { return sphere_diameter_; }
    double sin_chi_origin() const { return sin_chi_origin_; }
    double cos_chi_origin() const { return cos_chi_origin_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9809; }
    std::string method_name() const override { return "Oblique Stereographic"; }
    std::uint32_t tag() const override { return make_tag('f', 'o', 's', 't'); }

    double convergence(const vertex<double>& p) const override;
    // Both the point scale k.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return true; }

    bool is_special(id_t id) const override { return id == 6 || id == 7 || id == 8; }
    // The sphere of φ0 and the conformal latitude of the origin.
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    // (Λ, χ) of a point, its longitude difference brought into [−π, π).
    vertex<double> sphere_point(const vertex<double>& p) const;

    conformal_sphere origin_sphere_{ellipsoid(), 0.0, 0.0};
    double sphere_diameter_ = 0.0;
    double sin_chi_origin_ = 0.0;
    double cos_chi_origin_ = 1.0;
};

// Chooses the variant C constructor, whose arguments are those of B.
struct polar_stereographic_variant_c_t {
    explicit polar_stereographic_variant_c_t() = default;
};
inline constexpr polar_stereographic_variant_c_t polar_stereographic_variant_c{};

class polar_stereographic : public map_projection {
public:
    // North, the constants of the base defaults.
    polar_stereographic();
    // Variant A: north when φ0 ≥ 0; marks ids 7 to 11.
    polar_stereographic(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                        double k);
    // Variant B: the origin is the pole on the side of φF, k0 = 1; marks ids
    // 8, 9, 10 and 12.
    polar_stereographic(const datum_ellipsoid& e, double lambda0, double phi_f, const grid_origin& false_origin);
    // Variant C: as B, the false origin lying on the standard parallel.
    polar_stereographic(const datum_ellipsoid& e, double lambda0, double phi_f, const grid_origin& false_origin,
                        polar_stereographic_variant_c_t);
    polar_stereographic(const polar_stereographic&) = default;

    // +1 north, −1 south; only the constructors set it.
    double hemisphere_sign() const { return hemisphere_sign_; }
    // t to ρ before the axis scale, in metres.
    double rho_factor() const { return rho_factor_; }
    // s·a·mF added to the northing after the false origin (variant C), else 0.
    double false_origin_offset() const { return false_origin_offset_; }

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
    std::uint32_t tag() const override { return make_tag('f', 'p', 's', 't'); }

    // s·(λ − λ0) in [−π, π).
    double convergence(const vertex<double>& p) const override;
    // Both the point scale k; at the projection's own pole its limit.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return true; }
    bool is_ups() const override { return is_ups_north() || is_ups_south(); }
    // The stored parameters are those of UPS north (south).
    virtual bool is_ups_north() const;
    virtual bool is_ups_south() const;

    bool is_special(id_t id) const override { return id == 6 || id == 11 || id == 12 || id == 26; }
    // The axis orientation from the pole, then ρ's factor, the axis scale
    // and the offset of the variant.
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    void set_up_parallel(double phi_f, std::int32_t variant);
    bool is_ups_at(double latitude_degrees) const;

    double hemisphere_sign_ = 1.0;
    double rho_factor_ = 0.0;
    double false_origin_offset_ = 0.0;
    conformal_latitude_inverse conformal_inverse_;
};

// The UPS value of a parameter: 7 ±90 (degrees), 9 and 10 2000000, 11
// 0.994, any other 0.
double ups_parameter_default(projection_parameter_id_t id, bool north);

using reverse_stereographic = reversed_projection<stereographic>;
using reverse_polar_stereographic = reversed_projection<polar_stereographic>;

}  // namespace Orv::geo2
