#pragma once
// The Lambert azimuthal equal-area projection (9820) with its reverse twin,
// in the oblique (equatorial included) and the two polar aspects. The
// aspect is held in the axis orientation (id 27): 0 oblique, 1 north polar
// ("E N"), 2 south polar ("W S"). The authalic functions hold for e = 0 as
// their limits, so a sphere works too.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class lambert_azimuthal_equal_area : public map_projection {
public:
    lambert_azimuthal_equal_area();
    // Marks ids 7 to 10, 11 too when k is not exactly 1.
    lambert_azimuthal_equal_area(const datum_ellipsoid& e, const geographic_origin& origin,
                                 const grid_origin& false_origin, double k);
    lambert_azimuthal_equal_area(const lambert_azimuthal_equal_area&) = default;

    double q_pole() const { return q_pole_; }
    double authalic_radius() const { return authalic_radius_; }
    double half_inverse_radius() const { return half_inverse_radius_; }
    double aspect_factor() const { return aspect_factor_; }
    double sin_beta0() const { return sin_beta0_; }
    double cos_beta0() const { return cos_beta0_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9820; }
    std::string method_name() const override { return "Lambert Azimuthal Equal Area"; }
    std::uint32_t tag() const override { return make_tag('f', 'l', 'e', 'a'); }

    // Convergence and scales are the base's numeric ones.
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 7; }
    // The aspect and the six constants from φ0, a and e.
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double q_pole_ = 0.0;
    double authalic_radius_ = 0.0;
    double half_inverse_radius_ = 0.0;
    double aspect_factor_ = 0.0;
    double sin_beta0_ = 0.0;
    double cos_beta0_ = 1.0;
    // 1 north polar, −1 south polar, 0 oblique.
    double polar_sign_ = 0.0;
    authalic_latitude_inverse latitude_;
};

using reverse_lambert_azimuthal_equal_area = reversed_projection<lambert_azimuthal_equal_area>;

}  // namespace Orv::geo2
