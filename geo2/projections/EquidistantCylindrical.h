#pragma once
// Three simple cylindrical projections, each with its reverse twin: the
// Equidistant Cylindrical on the ellipsoid (EPSG 1028) with the short
// meridian arc and footpoint series; its spherical form (1029) on a sphere
// of radius R, the standard parallel's factor carried by the x axis scale;
// and the Plate Carree (9825), which passes radians through as grid values.

#include <memory>

#include "geo2/projections/MapProjection.h"
#include "geo2/projections/ReversedProjection.h"

namespace Orv::geo2 {

class equidistant_cylindrical : public map_projection {
public:
    equidistant_cylindrical() { update(); }
    // Marks ids 7 to 10, and 11 when k differs from 1; parameter 12 takes φ0.
    equidistant_cylindrical(const datum_ellipsoid& e, const geographic_origin& origin, const grid_origin& false_origin,
                            double k);
    // Origin (λ0, 0), k0 = 1; marks ids 8, 9, 10 and 12.
    equidistant_cylindrical(const datum_ellipsoid& e, double lambda0, double phi1, const grid_origin& false_origin);
    equidistant_cylindrical(const equidistant_cylindrical&) = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 1028; }
    std::string method_name() const override { return "Equidistant Cylindrical"; }
    std::uint32_t tag() const override { return make_tag('f', 'e', 'd', 'c'); }
    double convergence(const vertex<double>&) const override { return 0.0; }
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 7 || id == 12; }
    // c1, the radius of the standard parallel: φ0 when not 0, else φ1.
    void update() override;
    double parallel_radius() const { return c1_; }

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    double c1_ = 0.0;
};

class equidistant_cylindrical_spherical : public map_projection {
public:
    equidistant_cylindrical_spherical() { update(); }
    // Variant 1, parameter 12 takes φ0; marks ids 7 to 10, and 11 when k
    // differs from 1.
    equidistant_cylindrical_spherical(const datum_ellipsoid& e, const geographic_origin& origin,
                                      const grid_origin& false_origin, double k);
    equidistant_cylindrical_spherical(const datum_sphere& s, const geographic_origin& origin,
                                      const grid_origin& false_origin, double k);
    // Variant 2, parameter 12 takes φ1 and is marked too.
    equidistant_cylindrical_spherical(const datum_ellipsoid& e, const geographic_origin& origin, double phi1,
                                      const grid_origin& false_origin, double k);
    equidistant_cylindrical_spherical(const datum_sphere& s, const geographic_origin& origin, double phi1,
                                      const grid_origin& false_origin, double k);
    equidistant_cylindrical_spherical(const equidistant_cylindrical_spherical&) = default;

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
    std::int32_t method_code() const override { return 1029; }
    std::string method_name() const override { return "Equidistant Cylindrical Spherical"; }
    std::uint32_t tag() const override { return make_tag('f', 'e', 'd', 's'); }
    double convergence(const vertex<double>&) const override { return 0.0; }
    // (k0·cos φ1/cos φ, k0); 0 at the poles.
    std::pair<double, double> scale_factors(const vertex<double>& p) const override;
    bool is_conformal() const override { return false; }

    bool is_special(id_t id) const override { return id == 6 || id == 11 || id == 12 || id == 17 || id == 26; }
    // R from the Gaussian radius at φ1 while parameter 17 is not positive;
    // the axis scales (k0·cos φ1, k0, 1).
    void update() override;

protected:
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const;
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const;

private:
    void set_up(std::int32_t variant, double parallel, bool parallel_given, double k);
};

class plate_carree : public map_projection {
public:
    plate_carree() = default;
    // Origin (0, 0), false origin (0, 0) and scale factor 1.
    explicit plate_carree(const datum_ellipsoid& e) : map_projection(e, {}, {}, 1.0) {}
    explicit plate_carree(const datum_sphere& s) : map_projection(s, {}, {}, 1.0) {}
    plate_carree(const plate_carree&) = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return forward_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return 9825; }
    std::string method_name() const override { return "Plate Carree"; }
    std::uint32_t tag() const override { return make_tag('f', 'p', 'p', 'c'); }
    double convergence(const vertex<double>&) const override { return 0.0; }
    bool is_conformal() const override { return false; }

    bool is_special(id_t) const override { return false; }
    void update() override {}

protected:
    // The point unchanged: no scale factor, no false origin.
    vertex<double>& forward_point(vertex<double>& out, const vertex<double>& in) const { return out = in; }
    vertex<double>& reverse_point(vertex<double>& out, const vertex<double>& in) const { return out = in; }
};

using reverse_equidistant_cylindrical = reversed_projection<equidistant_cylindrical>;
using reverse_equidistant_cylindrical_spherical = reversed_projection<equidistant_cylindrical_spherical>;
using reverse_plate_carree = reversed_projection<plate_carree>;

}  // namespace Orv::geo2
