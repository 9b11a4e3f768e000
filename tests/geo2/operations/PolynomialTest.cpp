/*
 * Checks ten polynomial transforms of two variables against values worked out independently. Two
 * exponent lists restate the order of the coefficients, and a table pairs each class with its
 * degree, its ordering and a maker, so the same test bodies run over them all. Random coefficients
 * test the values, single ones test which term each index belongs to, and a few small cases are
 * worked by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/operations/Polynomial.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// The exponents (i of u, j of v) of each coefficient index, written from the
// ordering rules: tensor rows by the power of u, columns by the power of v;
// triangular by total degree, then by falling power of u.
std::vector<std::pair<int, int>> tensor_exponents(int n) {
    std::vector<std::pair<int, int>> out;
    // The index is i * (n + 1) + j. For n = 2 the order is 1, v, v², u, uv, uv², u², u²v, u²v²:
    // nine terms.
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) out.emplace_back(i, j);
    return out;
}

std::vector<std::pair<int, int>> triangular_exponents(int n) {
    std::vector<std::pair<int, int>> out;
    // For n = 2 the order is 1, u, v, u², uv, v²: six terms, (n + 1)(n + 2) / 2 in general.
    for (int k = 0; k <= n; ++k)
        for (int i = k; i >= 0; --i) out.emplace_back(i, k - i);
    return out;
}

struct Class {
    const char* name;
    int degree;
    bool tensor;
    // Takes the coefficients of x, then those of y, as bare pointers. No length is passed, so both
    // arrays must hold as many values as the class has terms.
    std::function<std::unique_ptr<transform>(const double*, const double*)> make;
    std::uint32_t tag;
    const char* inverse_text;
};

template <class P>
std::function<std::unique_ptr<transform>(const double*, const double*)> maker() {
    return [](const double* a, const double* b) { return std::make_unique<P>(a, b); };
}

const std::vector<Class>& classes() {
    // The tensor classes share one tag and one text whatever their degree, so the tag does not
    // tell polynomial<2> from polynomial<3>. The triangular ones each have their own.
    static const std::vector<Class> rows = {
        {"polynomial<2>", 2, true, maker<polynomial<2>>(), 0x706F6C6E, "geo2::polynomial has NO inverse"},
        {"polynomial<3>", 3, true, maker<polynomial<3>>(), 0x706F6C6E, "geo2::polynomial has NO inverse"},
        {"polynomial<4>", 4, true, maker<polynomial<4>>(), 0x706F6C6E, "geo2::polynomial has NO inverse"},
        {"polynomial<5>", 5, true, maker<polynomial<5>>(), 0x706F6C6E, "geo2::polynomial has NO inverse"},
        {"polynomial<6>", 6, true, maker<polynomial<6>>(), 0x706F6C6E, "geo2::polynomial has NO inverse"},
        {"polynomial_2", 2, false, maker<polynomial_2>(), 0x706F6C32, "geo2::polynomial_2 has NO inverse"},
        {"polynomial_3", 3, false, maker<polynomial_3>(), 0x706F6C33, "geo2::polynomial_3 has NO inverse"},
        {"polynomial_4", 4, false, maker<polynomial_4>(), 0x706F6C34, "geo2::polynomial_4 has NO inverse"},
        {"polynomial_5", 5, false, maker<polynomial_5>(), 0x706F6C35, "geo2::polynomial_5 has NO inverse"},
        {"polynomial_6", 6, false, maker<polynomial_6>(), 0x706F6C36, "geo2::polynomial_6 has NO inverse"},
    };
    return rows;
}

// Term by term in long double; also the sum of the terms' magnitudes, the
// scale of the rounding error.
std::pair<long double, long double> evaluate(const std::vector<std::pair<int, int>>& exps,
                                             const std::vector<double>& c, double u, double v) {
    // Terms can cancel: 1 and -1 sum to 0, and a bound relative to the sum would then allow no
    // error. Their scale of 2 allows 2e-12 with the factor used below.
    long double sum = 0, scale = 0;
    for (std::size_t k = 0; k < exps.size(); ++k) {
        const long double term = static_cast<long double>(c[k]) * std::pow(static_cast<long double>(u), exps[k].first) *
                                 std::pow(static_cast<long double>(v), exps[k].second);
        sum += term;
        scale += std::fabs(term);
    }
    return {sum, scale};
}

TEST(Polynomial, EveryClassAgreesWithATermByTermEvaluation) {
    // The seed is fixed so that a failing draw comes back on the next run of the same build.
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    std::uniform_real_distribution<double> coordinate(-2.0, 2.0);
    for (const Class& c : classes()) {
        const auto exps = c.tensor ? tensor_exponents(c.degree) : triangular_exponents(c.degree);
        for (int set = 0; set < 20; ++set) {
            std::vector<double> a(exps.size()), b(exps.size());
            for (double& x : a) x = coefficient(rng);
            for (double& x : b) x = coefficient(rng);
            const std::unique_ptr<transform> p = c.make(a.data(), b.data());
            std::unique_ptr<transform> copy;
            p->clone(copy);
            for (int point = 0; point < 50; ++point) {
                // The braces fix the order of the draws as x, y, z; function arguments would leave
                // it open.
                const vertex<double> in{coordinate(rng), coordinate(rng), coordinate(rng)};
                vertex<double> out, cloned;
                p->apply(out, in);
                copy->apply(cloned, in);
                const auto [ex, sx] = evaluate(exps, a, in.x, in.y);
                const auto [ey, sy] = evaluate(exps, b, in.x, in.y);
                ASSERT_LE(std::fabs(out.x - ex), 1e-12 * sx) << c.name << " at (" << in.x << ", " << in.y << ")";
                ASSERT_LE(std::fabs(out.y - ey), 1e-12 * sy) << c.name;
                ASSERT_EQ(out.z, in.z) << c.name << ": z passes through";
                ASSERT_EQ(cloned, out) << c.name << ": the clone holds the same coefficients";
            }
        }
    }
}

TEST(Polynomial, EachCoefficientMultipliesItsOwnTerm) {
    // One coefficient at a time, at a point where every monomial differs.
    const double u = 1.7, v = -0.6;
    for (const Class& c : classes()) {
        const auto exps = c.tensor ? tensor_exponents(c.degree) : triangular_exponents(c.degree);
        for (std::size_t k = 0; k < exps.size(); ++k) {
            std::vector<double> a(exps.size(), 0.0), b(exps.size(), 0.0);
            // x and y get different values, so exchanged arrays would be noticed. A single term
            // cannot cancel, which lets the bound be relative to the result itself.
            a[k] = 1.0;
            b[k] = -2.0;
            vertex<double> out;
            c.make(a.data(), b.data())->apply(out, {u, v, 0.0});
            const double want = std::pow(u, exps[k].first) * std::pow(v, exps[k].second);
            EXPECT_NEAR(out.x, want, 1e-14 * std::fabs(want)) << c.name << " index " << k;
            EXPECT_NEAR(out.y, -2.0 * want, 2e-14 * std::fabs(want)) << c.name << " index " << k;
        }
    }
}

TEST(Polynomial, EdgeCases) {
    {
        // 1 + 2u + 3v at (1, 1) is 6.
        const double a[6] = {1, 2, 3, 0, 0, 0}, b[6] = {};
        vertex<double> out;
        polynomial_2(a, b).apply(out, {1, 1, 5});
        EXPECT_EQ(out, (vertex<double>{6, 0, 5}));
    }
    {
        double a[9] = {}, b[9] = {};
        // Row 1, column 1 in rows of three is index 4, and 2 · 3 = 6.
        a[1 * 3 + 1] = 1.0;  // u·v
        vertex<double> out;
        polynomial<2>(a, b).apply(out, {2, 3, 0});
        EXPECT_EQ(out, (vertex<double>{6, 0, 0}));
    }
    {
        static_assert(polynomial<3>::count == 16);
        double a[16] = {}, b[16] = {};
        a[0] = 4.0;  // the constant
        // Index 3 is row 0, column 3. With rows and columns exchanged it would be u³ = 125, and
        // the sum 129 instead of 12.
        a[3] = 1.0;  // v³
        vertex<double> out;
        polynomial<3>(a, b).apply(out, {5.0, 2.0, 0});
        EXPECT_EQ(out.x, 4.0 + 8.0);
    }
}

TEST(Polynomial, TagsKindsAndInverseTexts) {
    for (const Class& c : classes()) {
        // 49 = 7 · 7 is the count of polynomial<6>, the largest class here; the others need only
        // the front part.
        const std::vector<double> zeros(49, 0.0);
        const std::unique_ptr<transform> p = c.make(zeros.data(), zeros.data());
        EXPECT_EQ(p->tag(), c.tag) << c.name;
        EXPECT_EQ(p->source_kind(), 0) << c.name;
        EXPECT_EQ(p->target_kind(), 0) << c.name;
        EXPECT_EQ(p->method_code(), 0) << c.name;
        EXPECT_EQ(p->method_name(), "") << c.name;
        std::unique_ptr<transform> inverse;
        try {
            p->inverse(inverse);
            ADD_FAILURE() << c.name << " made an inverse";
        } catch (const geo_error& e) {
            EXPECT_EQ(std::string(e.what()), c.inverse_text) << c.name;
        }
        // The output pointer must still be null after the throw, so a caller that catches it finds
        // no half-made object.
        EXPECT_EQ(inverse, nullptr);
    }
}

}  // namespace
