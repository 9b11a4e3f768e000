#pragma once
// Pairs of bivariate polynomials as transforms: the first polynomial gives
// the first output coordinate, the second the second, z passes through.
// They only evaluate; the definition that builds them normalises the input
// and scales the output, and runs them backwards by iteration, so none of
// them has an inverse.
//
// polynomial<N>: full tensor products, (N + 1)² coefficients per output,
// the one of u^i·v^j at i·(N + 1) + j (u the first, v the second input).
// polynomial_2 … polynomial_6: total degree N, (N + 1)(N + 2)/2 per output,
// ordered by total degree k and within it by falling power of u:
// 1, u, v, u², u·v, v², u³, …; the one of u^i·v^j at k(k + 1)/2 + j.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geo2/grids/GeoError.h"
#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

// The two coefficient arrays of every polynomial pair, copied in.
template <std::size_t Count>
class polynomial_pair : public transform {
public:
    static constexpr std::size_t count = Count;
    using coefficients = std::array<double, Count>;

    // The first `count` values of each array are copied.
    polynomial_pair(const double* a, const double* b) {
        for (std::size_t k = 0; k < count; ++k) {
            a_[k] = a[k];
            b_[k] = b[k];
        }
    }

    const coefficients& a() const { return a_; }
    const coefficients& b() const { return b_; }

protected:
    coefficients a_{};
    coefficients b_{};
};

template <int N>
class polynomial : public polynomial_pair<std::size_t(N + 1) * std::size_t(N + 1)> {
    static_assert(N >= 2 && N <= 6, "polynomial degrees 2 to 6");
    using base = polynomial_pair<std::size_t(N + 1) * std::size_t(N + 1)>;

public:
    using base::base;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        const double u = in.x, v = in.y;
        double x = 0.0, y = 0.0, ui = 1.0;
        for (int i = 0; i <= N; ++i) {
            // Horner over v within the row of u^i.
            double ra = 0.0, rb = 0.0;
            for (int j = N; j >= 0; --j) {
                ra = ra * v + this->a_[std::size_t(i * (N + 1) + j)];
                rb = rb * v + this->b_[std::size_t(i * (N + 1) + j)];
            }
            x += ra * ui;
            y += rb * ui;
            ui *= u;
        }
        out = {x, y, in.z};
        return out;
    }
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<polynomial>(*this); }
    void inverse(std::unique_ptr<transform>&) const override {
        throw geo_error("geo2::polynomial has NO inverse");
    }
    std::uint32_t tag() const override { return make_tag('p', 'o', 'l', 'n'); }
};

extern template class polynomial<2>;
extern template class polynomial<3>;
extern template class polynomial<4>;
extern template class polynomial<5>;
extern template class polynomial<6>;

// The triangular polynomials share their storage and evaluation; each
// class is a degree with its own tag and inverse text.
template <int N>
class triangular_polynomial : public polynomial_pair<std::size_t(N + 1) * std::size_t(N + 2) / 2> {
    static_assert(N >= 2 && N <= 6, "polynomial degrees 2 to 6");
    using base = polynomial_pair<std::size_t(N + 1) * std::size_t(N + 2) / 2>;

public:
    using base::base;
    using base::count;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        // The products of each degree, made once from the previous degree's:
        // u·(u^(k-1-j)·v^j) for every j, then v·v^(k-1).
        std::array<double, count> t{};
        t[0] = 1.0;
        std::size_t prev = 0;
        std::size_t at = 1;
        for (int k = 1; k <= N; ++k) {
            for (int j = 0; j < k; ++j) t[at + std::size_t(j)] = t[prev + std::size_t(j)] * in.x;
            t[at + std::size_t(k)] = t[prev + std::size_t(k - 1)] * in.y;
            prev = at;
            at += std::size_t(k) + 1;
        }
        double x = 0.0, y = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            x += this->a_[k] * t[k];
            y += this->b_[k] * t[k];
        }
        out = {x, y, in.z};
        return out;
    }
};

#define ORV_GEO2_TRIANGULAR_POLYNOMIAL(N)                                                               \
    class polynomial_##N : public triangular_polynomial<N> {                                           \
    public:                                                                                            \
        using triangular_polynomial<N>::triangular_polynomial;                                         \
        void clone(std::unique_ptr<transform>& out) const override;                                    \
        void inverse(std::unique_ptr<transform>& out) const override;                                  \
        std::uint32_t tag() const override { return make_tag('p', 'o', 'l', char('0' + N)); }          \
    };

ORV_GEO2_TRIANGULAR_POLYNOMIAL(2)
ORV_GEO2_TRIANGULAR_POLYNOMIAL(3)
ORV_GEO2_TRIANGULAR_POLYNOMIAL(4)
ORV_GEO2_TRIANGULAR_POLYNOMIAL(5)
ORV_GEO2_TRIANGULAR_POLYNOMIAL(6)

#undef ORV_GEO2_TRIANGULAR_POLYNOMIAL

}  // namespace Orv::geo2
