#pragma once
// The Albers equal-area conic projection (9822) with its reverse twin. The
// reverse recovers the latitude from the authalic latitude by its series.
// Equal standard parallels, or parallels that leave the cone constant n
// within 1e-8 of 0, build an object without a projection: every conversion
// throws undefined_result.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class albers_equal_area : public map_projection {
public:
    // The constants of the base defaults (equal parallels: undefined).
    albers_equal_area();
    // Marks ids 7 to 10, 12 and 13, 11 too when k is not exactly 1.
    albers_equal_area(const datum_ellipsoid& e, const geographic_origin& false_origin_geographic,
                      const grid_origin& false_origin, double k, double phi1, double phi2);
    albers_equal_area(const albers_equal_area&) = default;

    double q_polar() const { return q_polar_; }
    double cone_constant() const { return cone_constant_; }
    double albers_c() const { return albers_c_; }
    double a_over_n() const { return a_over_n_; }
    double rho_origin() const { return rho_origin_; }
    bool is_defined() const;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9822; }
    std::string method_name() const override { return "Albers Conic Equal Area"; }
    std::uint32_t tag() const override { return make_tag('f', 'a', 'e', 'a'); }

    // Convergence and scales are the base's numeric ones.
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 7 || id == 12 || id == 13; }
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double q_polar_ = 0.0;
    double cone_constant_ = 0.0;
    double albers_c_ = 0.0;
    double a_over_n_ = 0.0;
    double rho_origin_ = 0.0;
    authalic_latitude_inverse latitude_;
};

using reverse_albers_equal_area = reversed_projection<albers_equal_area>;

}  // namespace Orv::geo2
