#pragma once
// The Cassini-Soldner projection (EPSG 9806) in the series of EPSG Guidance
// Note 7-2, with the footpoint latitude series carried to the fifth order
// in n. Points beyond 90° of longitude from the central meridian are folded
// onto the far side of the globe, and the reverse folds them back.

#include <array>
#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class cassini_soldner : public map_projection {
public:
    cassini_soldner() { update(); }
    // Sets the bits of ids 7 to 10, and 11 when k is not exactly 1.
    cassini_soldner(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                    double k);
    cassini_soldner(const cassini_soldner&) = default;
    cassini_soldner& operator=(const cassini_soldner& other) {
        map_projection::operator=(other);
        return *this;
    }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9806; }
    std::string method_name() const override { return "Cassini Soldner"; }
    std::uint32_t tag() const override { return make_tag('f', 'c', 'a', 's'); }
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 7; }
    void update() override;

    // M(φ) from the e⁶ arc coefficients, in metres.
    double meridian_arc(double phi) const;
    double meridian_arc_origin() const { return m_origin_; }

    // The computation of the reverse class.
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

protected:
    // (x, y) before the scale and the false origin.
    void forward_series(const vertex<double>& in, double& x, double& y) const;
    void reverse_series(double x, double y, double& lambda, double& phi) const;

private:
    double m_origin_ = 0.0;
    std::array<double, 5> arc_{};
    std::array<double, 4> footpoint_{};
};

using reverse_cassini_soldner = reversed_projection<cassini_soldner>;

}  // namespace Orv::geo2
