#pragma once
// The tangent plane projection (method 9995): a local Cartesian grid on the
// plane touching the ellipsoid at an origin point and height. The point is
// turned geocentric, moved to the origin, rotated into local east, north and
// up, shifted by the false origin, turned by the grid angle and scaled by k
// on all three axes. It has no formulas of its own: it holds that chain of
// one geographic_to_geocentric and five affine steps and delegates every
// conversion to it.
//
// The false origin is subtracted, not added as in the other projections:
// (FE, FN) is the tangent-plane position of the grid origin, so the origin
// point maps to (-FE, -FN), and the grids users defined depend on it.

#include <memory>
#include <typeinfo>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/TransformList.h"

namespace Orv::geo2 {

class tangent_plane : public map_projection {
public:
    tangent_plane();
    // Marks ids 7 to 11, 15 and 18.
    tangent_plane(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                  double k, double h0, double gamma);
    // The parameters copied, the chain built afresh from them.
    tangent_plane(const tangent_plane& other);
    // Assigns the parameters, which then rebuild the chain (update).
    tangent_plane& operator=(const tangent_plane& other) {
        map_projection::operator=(other);
        return *this;
    }

    // The geocentric position of the origin point at height h0.
    const vertex<double>& origin_geocentric() const { return origin_geocentric_; }
    const combine& chain() const { return chain_; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return chain_.apply(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9995; }
    std::string method_name() const override { return "Tangent Plane"; }
    std::uint32_t tag() const override { return make_tag('f', 't', 'a', 'n'); }

    // The grid angle γ and the scale factor k, whatever the points.
    double line_convergence(const vertex<double>&, const vertex<double>&) const override {
        return rectified_grid_angle();
    }
    double convergence(const vertex<double>&) const override { return rectified_grid_angle(); }
    double line_scale(const vertex<double>&, const vertex<double>&) const override { return scale_factor(); }
    bool is_conformal() const override { return true; }
    // The chain holds the false origin too, so ids 9 and 10 rebuild it.
    bool is_special(id_t id) const override { return (id >= 6 && id <= 11) || id == 15 || id == 18; }
    void update() override { build_chain(); }

protected:
    // The forward chain from the parameters.
    void build_chain();

    vertex<double> origin_geocentric_{};
    combine chain_;
};

// Projected to geographic: the forward chain, inverted.
class reverse_tangent_plane : public tangent_plane {
public:
    reverse_tangent_plane();
    reverse_tangent_plane(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                          double k, double h0, double gamma);
    reverse_tangent_plane(const reverse_tangent_plane& other);
    // The forward object's parameters, the chain built and inverted.
    explicit reverse_tangent_plane(const tangent_plane& forward);
    reverse_tangent_plane& operator=(const reverse_tangent_plane& other) {
        tangent_plane::operator=(other);
        return *this;
    }

    void clone(std::unique_ptr<transform>& out) const override;
    // A forward copy with a fresh forward chain.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_projected; }
    std::uint16_t target_kind() const override { return kind_geographic; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return -9995; }
    std::uint32_t tag() const override { return make_tag('r', 't', 'a', 'n'); }
    void update() override;
};

}  // namespace Orv::geo2
