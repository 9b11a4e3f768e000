#pragma once
// Projections with known analytic convergence and scale, on a sphere of
// radius R: the Lambert conformal conic tangent at φ0 (γ = n·λ, k = h =
// n·ρ/(R cos φ)) and the equirectangular (γ = 0, k = cos φ1/cos φ, h = 1).

#include <cmath>
#include <memory>
#include <numbers>

#include "geo2/operations/Transform.h"

namespace Orv::geo2::test {

class sphere_lambert : public transform {
public:
    sphere_lambert(double radius, double phi0, bool reverse = false)
        : r_(radius), phi0_(phi0), n_(std::sin(phi0)), reverse_(reverse) {
        f_ = std::cos(phi0) * std::pow(std::tan(std::numbers::pi / 4 + phi0 / 2), n_) / n_;
        rho0_ = rho(phi0);
    }
    double rho(double phi) const { return r_ * f_ / std::pow(std::tan(std::numbers::pi / 4 + phi / 2), n_); }
    double convergence(double lambda) const { return n_ * lambda; }
    double scale(double phi) const { return n_ * rho(phi) / (r_ * std::cos(phi)); }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        if (!reverse_) {
            const double p = rho(in.y);
            out = {p * std::sin(n_ * in.x), rho0_ - p * std::cos(n_ * in.x), in.z};
        } else {
            const double p = std::hypot(in.x, rho0_ - in.y);
            const double theta = std::atan2(in.x, rho0_ - in.y);
            out = {theta / n_, 2.0 * std::atan(std::pow(r_ * f_ / p, 1.0 / n_)) - std::numbers::pi / 2, in.z};
        }
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<sphere_lambert>(*this); }
    void inverse(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<sphere_lambert>(r_, phi0_, !reverse_);
    }
    std::uint16_t source_kind() const override { return reverse_ ? kind_projected : kind_geographic; }
    std::uint16_t target_kind() const override { return reverse_ ? kind_geographic : kind_projected; }

private:
    double r_, phi0_, n_, f_ = 0.0, rho0_ = 0.0;
    bool reverse_;
};

class sphere_equirectangular : public transform {
public:
    sphere_equirectangular(double radius, double phi1, bool reverse = false)
        : r_(radius), phi1_(phi1), reverse_(reverse) {}
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        const double c = std::cos(phi1_);
        out = reverse_ ? vertex<double>{in.x / (r_ * c), in.y / r_, in.z} : vertex<double>{r_ * in.x * c, r_ * in.y, in.z};
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<sphere_equirectangular>(*this);
    }
    void inverse(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<sphere_equirectangular>(r_, phi1_, !reverse_);
    }
    std::uint16_t source_kind() const override { return reverse_ ? kind_projected : kind_geographic; }
    std::uint16_t target_kind() const override { return reverse_ ? kind_geographic : kind_projected; }

private:
    double r_, phi1_;
    bool reverse_;
};

}  // namespace Orv::geo2::test
