#pragma once
// The American polyconic projection (EPSG 9818) on the ellipsoid: the
// forward of EPSG Guidance Note 7-2 with the e⁶ meridian arc, the reverse a
// Newton iteration on the ellipsoidal polyconic equations, with a bracketed
// solve of the same equations where that iteration fails. Points beyond
// 90° of longitude from the central meridian are folded onto the far side
// of the globe; the reverse folds both the longitude and the latitude back.

#include <array>
#include <memory>
#include <optional>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class american_polyconic : public map_projection {
public:
    american_polyconic() { update(); }
    // Marks ids 7 to 10, and 11 when k is not exactly 1.
    american_polyconic(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                       double k);
    american_polyconic(const american_polyconic&) = default;
    american_polyconic& operator=(const american_polyconic& other) {
        map_projection::operator=(other);
        return *this;
    }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9818; }
    std::string method_name() const override { return "Polyconic"; }
    std::uint32_t tag() const override { return make_tag('f', 'a', 'p', 'c'); }
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 7; }
    void update() override;

    double meridian_arc_origin() const { return m0_; }
    const std::array<double, 4>& arc_coefficients() const { return arc_; }
    const std::array<double, 4>& arc_derivative_coefficients() const { return arc_derivative_; }
    // M(φ) = a·(c0·φ + c1·sin 2φ + c2·sin 4φ + c3·sin 6φ), in metres.
    double meridian_arc(double phi) const;
    // dM/dφ divided by a.
    double meridian_arc_slope(double phi) const;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    // The latitude (sign of aa) whose parallel passes through (bx, aa), in
    // units of a; the caller tests it for a preimage within 90° of the
    // central meridian, with the functions of it that it needs anyway.
    double near_side_latitude(double aa, double bx, double start) const;
    bool is_preimage(double phi, double aa, double bx) const;

    double m0_ = 0.0;
    std::array<double, 4> arc_{};
    std::array<double, 4> arc_derivative_{};
    // 3n/2 (n the third flattening): the first term of the latitude from
    // the rectifying latitude, for the reverse's start.
    double footpoint_term_ = 0.0;
};

using reverse_american_polyconic = reversed_projection<american_polyconic>;

}  // namespace Orv::geo2
