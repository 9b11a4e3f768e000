#pragma once
// Map projections with known analytic convergence and scale, on a sphere of
// radius R, computing inside the common frames: the Lambert conformal conic
// tangent at φ0 (γ = n·(λ − λ0), k = h = n·ρ/(R cos φ)) and the
// equirectangular with standard parallel φ1 (γ = 0, k = cos φ1/cos φ,
// h = 1). One class stands for each pair; the flag turns it round.

#include <cmath>
#include <memory>
#include <numbers>

#include "geo2/projections/MapProjection.h"

namespace Orv::geo2::test {

// The pair's kinds, tags and codes.
class sphere_projection : public map_projection {
public:
    std::uint16_t source_kind() const override { return reverse_ ? kind_projected : kind_geographic; }
    std::uint16_t target_kind() const override { return reverse_ ? kind_geographic : kind_projected; }
    const std::type_info& type_info() const override { return typeid(*this); }
    bool is_reverse() const { return reverse_; }

protected:
    sphere_projection(double radius, const geographic_origin& origin, bool reverse)
        : map_projection(datum_ellipsoid("test sphere", radius, 0.0), origin, grid_origin{}, 1.0),
          reverse_(reverse) {}
    // A copy of *this converting the other way.
    template <class Self>
    static void turned(const Self& self, std::unique_ptr<transform>& out) {
        auto other = std::make_unique<Self>(self);
        other->reverse_ = !self.reverse_;
        out = std::move(other);
    }

    bool reverse_;
};

class sphere_lambert : public sphere_projection {
public:
    sphere_lambert(double radius, double phi0, bool reverse = false)
        : sphere_projection(radius, geographic_origin{0.0, phi0}, reverse) {
        update();
    }
    double analytic_convergence(double lambda) const { return n_ * (lambda - origin().longitude); }
    double analytic_scale(double phi) const { return n_ * rho(phi) / (r_ * std::cos(phi)); }

    void update() override {
        r_ = ellipsoid().a();
        const double phi0 = origin().latitude;
        n_ = std::sin(phi0);
        f_ = std::cos(phi0) * std::pow(std::tan(std::numbers::pi / 4 + phi0 / 2), n_) / n_;
        rho0_ = rho(phi0);
    }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        if (!reverse_) {
            const double p = rho(in.y), theta = n_ * (in.x - origin().longitude);
            out = forward_frame(p * std::sin(theta), rho0_ - p * std::cos(theta), in.z);
        } else {
            const vertex<double> g = reverse_frame(in);
            const double p = std::hypot(g.x, rho0_ - g.y);
            const double theta = std::atan2(g.x, rho0_ - g.y);
            out = {theta / n_ + origin().longitude,
                   2.0 * std::atan(std::pow(r_ * f_ / p, 1.0 / n_)) - std::numbers::pi / 2, g.z};
        }
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<sphere_lambert>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override { turned(*this, out); }
    bool is_conformal() const override { return true; }

private:
    double rho(double phi) const { return r_ * f_ / std::pow(std::tan(std::numbers::pi / 4 + phi / 2), n_); }

    double r_ = 0.0, n_ = 0.0, f_ = 0.0, rho0_ = 0.0;
};

class sphere_equirectangular : public sphere_projection {
public:
    sphere_equirectangular(double radius, double phi1, bool reverse = false)
        : sphere_projection(radius, geographic_origin{}, reverse) {
        set_standard_parallel_1(phi1, false);
        update();
    }
    void update() override {
        r_ = ellipsoid().a();
        c_ = std::cos(standard_parallel_1());
    }
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        if (!reverse_) {
            out = forward_frame(r_ * (in.x - origin().longitude) * c_, r_ * in.y, in.z);
        } else {
            const vertex<double> g = reverse_frame(in);
            out = {g.x / (r_ * c_) + origin().longitude, g.y / r_, g.z};
        }
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<sphere_equirectangular>(*this);
    }
    void inverse(std::unique_ptr<transform>& out) const override { turned(*this, out); }
    bool is_conformal() const override { return false; }

private:
    double r_ = 0.0, c_ = 1.0;
};

}  // namespace Orv::geo2::test
