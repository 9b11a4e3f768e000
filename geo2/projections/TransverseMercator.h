#pragma once
// The ellipsoidal Transverse Mercator (EPSG 9807) in its four-term series in
// the third flattening n, with the recognition of UTM zone parameter sets,
// and the south-orientated form (EPSG 9808), which reuses the whole
// computation with the false origin held negated and both grid coordinates
// turned round. Points beyond 90° from the central meridian are folded onto
// the far side of the globe; the hemisphere flag says which way.

#include <array>
#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ProjectionMaths.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

// The value of a parameter of a UTM zone: 8 gives 3 (degrees), 9 500000,
// 10 0 north and 10000000 south, 11 0.9996, any other id 0.
double utm_parameter_default(projection_parameter_id_t id, bool north);

// The series constants and the analytic convergence and scale.
class transverse_mercator_base : public map_projection {
public:
    // (λ, φ) in radians; γ's sign follows sign(Δλ)·sign(φ).
    double convergence(const vertex<double>& p) const override;
    // Conformal: both members are the point scale k.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;

    bool is_special(id_t id) const override { return id == 6 || id == 7; }
    void update() override { compute_constants(); }

    bool north() const { return north_; }
    double scaled_radius() const { return b_; }
    double origin_arc() const { return m_origin_; }

protected:
    transverse_mercator_base() { compute_constants(); }
    transverse_mercator_base(const datum_ellipsoid& e, const geographic_origin& origin,
                             const grid_origin& false_origin, double k);
    // The parameters of p (and its hemisphere flag when p is of this
    // family), then the constants computed again.
    explicit transverse_mercator_base(const map_projection& p);
    transverse_mercator_base(const transverse_mercator_base& other)
        : transverse_mercator_base(static_cast<const map_projection&>(other)) {}

    void compute_constants();
    // (x, y) before the scale and the false origin; throws undefined_result
    // for a point 90° from the central meridian.
    void forward_series(const vertex<double>& in, double& x, double& y) const;
    // (λ, φ) from (x, y) before the scale and the false origin.
    void reverse_series(double x, double y, double& lambda, double& phi) const;

    bool north_ = true;

private:
    double b_ = 0.0;
    double m_origin_ = 0.0;
    std::array<double, 4> h_{};
    std::array<double, 4> h_reverse_{};
    conformal_latitude_inverse conformal_inverse_;
};

class transverse_mercator : public transverse_mercator_base {
public:
    transverse_mercator() { detect_utm(); }
    // Sets the bits of ids 7 to 11 only.
    transverse_mercator(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                        double k);
    transverse_mercator(const transverse_mercator& other) = default;
    transverse_mercator& operator=(const transverse_mercator& other) {
        map_projection::operator=(other);
        return *this;
    }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9807; }
    std::string method_name() const override { return "Transverse Mercator"; }
    std::uint32_t tag() const override { return make_tag('f', 'u', 't', 'm'); }
    bool is_conformal() const override { return true; }
    bool is_utm() const override { return is_utm_north() || is_utm_south(); }
    bool is_ups() const override { return false; }
    // On the stored parameters: k0 0.9996, FE 500000, FN 0 (north) or
    // 10000000 (south), φ0 0 and λ0 on a zone's central meridian.
    virtual bool is_utm_north() const;
    virtual bool is_utm_south() const;

    // The constants, then the UTM test: a zone stores variant 4 and sets the
    // hemisphere from the false northing, else north is φ0 ≥ 0.
    void update() override;

    // The computation of the reverse class.
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

protected:
    explicit transverse_mercator(const map_projection& p) : transverse_mercator_base(p) {}
    void detect_utm();
};

using reverse_transverse_mercator = reversed_projection<transverse_mercator>;

// Westing and southing: W = FE − E', S = FN − N'. While the orientation
// (id 27) is 2 ("W S") the stored false origin is the negated definition,
// and the results of the plain Transverse Mercator are negated.
class transverse_mercator_south : public transverse_mercator {
public:
    transverse_mercator_south() { orientation_fix_up(); }
    // Orientation "W S".
    transverse_mercator_south(const datum_ellipsoid& e, const geographic_origin& origin,
                              const grid_origin& false_origin, double k);
    // Orientation "E N": plain easting and northing under this method.
    transverse_mercator_south(const datum_ellipsoid& e, const geographic_origin& origin, double false_easting,
                              double false_northing, double k);
    // The stored false origin is copied unchanged.
    transverse_mercator_south(const transverse_mercator_south& other)
        : transverse_mercator(static_cast<const map_projection&>(other)) {}
    // Keeps the source's stored false origin rather than negating it again.
    transverse_mercator_south& operator=(const transverse_mercator_south& other);

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9808; }
    std::string method_name() const override { return "Transverse Mercator South Orientated"; }
    std::uint32_t tag() const override { return make_tag('f', 't', 'm', 's'); }

    bool is_special(id_t id) const override { return id == 27 || id == 7 || id == 6; }
    // A change of id 27 flips the stored false origin; any other recomputes
    // the constants and the UTM test. North is φ0 > 0 afterwards.
    void parameter_changed(id_t id) override;
    // The constants and the UTM test, then the orientation fix-up.
    void update() override;

    bool south_orientated() const { return axis_orientation() == 2; }

    // The computation of the reverse class, which goes by its own name.
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;
    static std::string reverse_method_name() { return "Transverse Mercator South"; }

protected:
    // When "W S", negates the stored false origin; north is φ0 > 0.
    void orientation_fix_up();

private:
    // The set bits of ids 9 and 10 stay as they are.
    void store_false_origin(const grid_origin& g);
    void flip_false_origin();
};

using reverse_transverse_mercator_south = reversed_projection<transverse_mercator_south>;

}  // namespace Orv::geo2
