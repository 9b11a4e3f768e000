#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/operations/LocalGrid.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double pi = std::numbers::pi;

vertex<double> run(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    return t.apply(out, p);
}

std::unique_ptr<transform> inverse_of(const transform& t) {
    std::unique_ptr<transform> r;
    t.inverse(r);
    return r;
}

double distance(const vertex<double>& a, const vertex<double>& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

#define EXPECT_POINT_NEAR(a, b, tol)           \
    do {                                       \
        const vertex<double> pa = (a);         \
        const vertex<double> pb = (b);         \
        EXPECT_NEAR(pa.x, pb.x, tol) << "x";   \
        EXPECT_NEAR(pa.y, pb.y, tol) << "y";   \
        EXPECT_NEAR(pa.z, pb.z, tol) << "z";   \
    } while (0)

TEST(LocalGrid, DescriptiveAnswers) {
    struct Row {
        std::unique_ptr<local_grid_base> grid;
        std::uint16_t source, target;
        std::int32_t code;
        const char* name;
        std::uint32_t tag;
    };
    Row rows[4];
    rows[0] = {std::make_unique<local_grid>(), 0x1014, 0x1018, 9621, "Local Grid", make_tag('f', 'l', 'o', 'c')};
    rows[1] = {std::make_unique<reverse_local_grid>(), 0x1018, 0x1014, -9621, "Local Grid",
               make_tag('r', 'l', 'o', 'c')};
    rows[2] = {std::make_unique<engineering_grid>(), 0x1014, 0x1018, 9621, "Engineering Grid",
               make_tag('f', 'e', 'n', 'g')};
    rows[3] = {std::make_unique<reverse_engineering_grid>(), 0x1018, 0x1014, -9621, "Engineering Grid",
               make_tag('r', 'e', 'n', 'g')};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name + std::to_string(r.code));
        const transform& t = *r.grid;
        EXPECT_EQ(t.source_kind(), r.source);
        EXPECT_EQ(t.target_kind(), r.target);
        EXPECT_EQ(t.method_code(), r.code);
        EXPECT_EQ(t.method_name(), r.name);
        EXPECT_EQ(t.tag(), r.tag);
        // The default is the identity; its inverse is the partner class.
        EXPECT_EQ(run(t, {1234.5, -678.25, 9}), (vertex<double>{1234.5, -678.25, 9}));
        const auto inv = inverse_of(t);
        EXPECT_EQ(inv->source_kind(), r.target);
        EXPECT_EQ(inv->method_code(), -r.code);
        EXPECT_EQ(inv->method_name(), r.name);
        std::unique_ptr<transform> copy;
        t.clone(copy);
        EXPECT_EQ(copy->type_info(), t.type_info());
    }
}

TEST(LocalGrid, EdgeCases) {
    // A quarter turn about (1000, 2000): one metre north becomes one metre west.
    const local_grid turned({1000, 2000, 0}, 1.0, pi / 2);
    EXPECT_POINT_NEAR(run(turned, {1000, 2001, 0}), (vertex<double>{-1, 0, 0}), 1e-12);
    const reverse_local_grid back({1000, 2000, 0}, 1.0, pi / 2);
    EXPECT_POINT_NEAR(run(back, {-1, 0, 0}), (vertex<double>{1000, 2001, 0}), 1e-12);

    // Two points: the second global point lands on the second local one.
    const engineering_grid two({0, 0, 0}, {0, 100, 0}, {1000, 2000, 0}, {1100, 2000, 0});
    EXPECT_POINT_NEAR(run(two, {1100, 2000, 0}), (vertex<double>{0, 100, 0}), 1e-12);
    EXPECT_POINT_NEAR(run(two, {1000, 2000, 0}), (vertex<double>{0, 0, 0}), 1e-12);

    // A zero x scale acts as 1 on x.
    const engineering_grid zero_x({0, 0, 0}, {0, 0, 0}, {0, 2, 1}, {1, 1, 1}, 0, 0);
    EXPECT_POINT_NEAR(run(zero_x, {10, 10, 5}), (vertex<double>{10, 20, 5}), 1e-12);
    EXPECT_EQ(zero_x.scale(), (vertex<double>{1, 2, 1}));
}

// One definition of each kind; what each maps the global origin to and the
// scale a horizontal global length takes.
struct definition {
    std::string name;
    std::unique_ptr<local_grid_base> forward;
    vertex<double> origin_image;
    double length_scale;  // 0 when the axes scale differently
    double rotation;
};

std::vector<definition> definitions() {
    std::vector<definition> out;
    const vertex<double> g{512345.25, 6123456.5, 12.0};
    const vertex<double> l{1000.0, 2000.0, 3.0};
    for (double rotation : {-3.1, -2.0, -0.6, 0.0, 0.45, 1.7, 3.0}) {
        for (double s : {0.5, 0.9996, 1.37, 2.0}) {
            const std::string tag = " r=" + std::to_string(rotation) + " s=" + std::to_string(s);
            // Scale and rotation (local origin 0).
            auto a = std::make_unique<local_grid>(g, s, rotation);
            out.push_back({"scale and rotation" + tag, std::move(a), {0, 0, 0}, s, rotation});
            // Scales and azimuth: the rotation is the global azimuth against
            // the default local azimuths (0, 0).
            auto b = std::make_unique<local_grid>(g, vertex<double>{s, 1.0 / s, 1.5}, rotation);
            out.push_back({"scales and azimuth" + tag, std::move(b), {0, 0, 0}, s == 1.0 ? 1.0 : 0.0, rotation});
            // One point: local scale s over global scale 1/s, azimuths 0.2 and
            // 0.2 + rotation.
            auto c = std::make_unique<engineering_grid>(l, g, vertex<double>{s, s, 1}, vertex<double>{1 / s, 1 / s, 1},
                                                        0.2, 0.2 + rotation);
            out.push_back({"one point" + tag, std::move(c), l, s * s, rotation});
            // Two points: a local baseline of length 100 s at bearing 0.3,
            // a global one of length 100 at bearing 0.3 + rotation.
            const double gb = 0.3 + rotation;
            const vertex<double> g2{g.x + 100 * std::sin(gb), g.y + 100 * std::cos(gb), g.z + 10};
            const vertex<double> l2{l.x + 100 * s * std::sin(0.3), l.y + 100 * s * std::cos(0.3), l.z + 10 * s};
            auto d = std::make_unique<engineering_grid>(l, l2, g, g2);
            out.push_back({"two points" + tag, std::move(d), l, s, rotation});
        }
    }
    return out;
}

// At a northing of 6e6 m one unit in the last place is 0.93e-9 m: the round
// trips hold to 1e-9 m or two of those units.
constexpr double round_trip = 2e-9;

TEST(LocalGrid, DefinitionsRoundTripThroughTheirInverses) {
    std::mt19937 rng(88);
    std::uniform_real_distribution<double> off(-5000.0, 5000.0), h(-50.0, 50.0);
    for (const definition& d : definitions()) {
        SCOPED_TRACE(d.name);
        const transform& f = *d.forward;
        const auto r = inverse_of(f);
        const auto f2 = inverse_of(*r);
        EXPECT_EQ(f2->type_info(), f.type_info());
        const vertex<double> g = d.forward->global_origin();
        EXPECT_POINT_NEAR(run(f, g), d.origin_image, 1e-9);
        for (int i = 0; i < 20; ++i) {
            const vertex<double> p{g.x + off(rng), g.y + off(rng), g.z + h(rng)};
            const vertex<double> local = run(f, p);
            EXPECT_POINT_NEAR(run(*r, local), p, round_trip);
            // The reverse object and its inverse, the other way round.
            EXPECT_POINT_NEAR(run(*f2, run(*r, local)), local, 1e-9);
            if (d.length_scale > 0.0) {
                // Lengths scale, bearings turn by minus the rotation.
                const double gl = std::hypot(p.x - g.x, p.y - g.y);
                const double ll = std::hypot(local.x - d.origin_image.x, local.y - d.origin_image.y);
                EXPECT_NEAR(ll, gl * d.length_scale, 1e-9 * gl);
                const double gb = std::atan2(p.x - g.x, p.y - g.y);
                const double lb = std::atan2(local.x - d.origin_image.x, local.y - d.origin_image.y);
                EXPECT_NEAR(std::remainder(lb - (gb - d.rotation), 2 * pi), 0.0, 1e-10);
            }
        }
    }
}

// The reverse built from the six arguments of an engineering grid is that
// grid's inverse, for any scales (it used to take their reciprocals, which
// the reverse formula then divided by again).
TEST(LocalGrid, SixArgumentReverseIsTheInverseOfTheForward) {
    struct Row {
        vertex<double> local_scale, global_scale;
    };
    const Row rows[] = {{{2, 2, 1}, {1, 1, 1}},
                        {{1, 1, 1}, {0.5, 0.5, 2}},
                        {{1.37, 0.8, 1.2}, {0.9996, 1.1, 0.7}},
                        {{0.5, 0, 0}, {2, 2, 1}}};
    for (const Row& r : rows) {
        const vertex<double> lo{100, 200, 5}, go{500000, 6000000, 40};
        const engineering_grid forward(lo, go, r.local_scale, r.global_scale, 0.1, 0.9);
        const reverse_engineering_grid reverse(lo, go, r.local_scale, r.global_scale, 0.1, 0.9);
        const auto inverse = inverse_of(forward);
        EXPECT_TRUE(static_cast<const local_grid_item&>(reverse) ==
                    dynamic_cast<const local_grid_item&>(*inverse));
        for (const vertex<double>& local : {vertex<double>{100, 200, 5}, vertex<double>{-350.5, 1234.25, -12},
                                            vertex<double>{2500, -800, 100}}) {
            EXPECT_POINT_NEAR(run(reverse, local), run(*inverse, local), 1e-9);
            EXPECT_POINT_NEAR(run(forward, run(reverse, local)), local, 1e-9);
        }
    }
}

TEST(LocalGrid, CopiesAndClonesRefreshTheirCaches) {
    engineering_grid stale({0, 0, 0}, {1000, 2000, 0}, {1, 1, 1}, {1, 1, 1}, 0.0, 0.0);
    // Without notification the cached sine and cosine stay those of 0.
    stale.set_rotations({0.5, 0.5}, false);
    EXPECT_EQ(stale.sin_rotation(), 0.0);
    const vertex<double> p{1100, 2050, 0};
    const local_grid fresh({1000, 2000, 0}, 1.0, 0.5);
    const vertex<double> expected = run(fresh, p);

    std::unique_ptr<transform> clone;
    stale.clone(clone);
    EXPECT_POINT_NEAR(run(*clone, p), expected, 1e-12);
    const engineering_grid copy(stale);
    EXPECT_DOUBLE_EQ(copy.sin_rotation(), std::sin(0.5));
    const auto inverse = inverse_of(stale);
    EXPECT_POINT_NEAR(run(*inverse, expected), p, 1e-9);
    engineering_grid assigned;
    assigned = stale;
    EXPECT_POINT_NEAR(run(assigned, p), expected, 1e-12);
    // The stale object itself until its definition is refreshed.
    EXPECT_GT(distance(run(stale, p), expected), 1.0);
    stale.set_rotations({0.5, 0.5}, true);
    EXPECT_POINT_NEAR(run(stale, p), expected, 1e-12);
}

TEST(LocalGrid, DefinitionOperationsKeepWhatTheyDoNotSet) {
    local_grid g;
    g.set_local_origin({10, 20, 30}, false);
    g.set_calculation_method(1, false);
    g.set_local_azimuths({0.25 + pi / 2, 0.25}, false);
    g.set_origin_scales_azimuth({100, 200, 50}, {2, 3, 4}, 1.0);
    EXPECT_EQ(g.local_origin(), (vertex<double>{10, 20, 30}));
    EXPECT_EQ(g.calculation_method(), 1);
    EXPECT_EQ(g.scale(), (vertex<double>{2, 3, 4}));
    EXPECT_NEAR(g.rotation(), 0.75, 1e-15);
    EXPECT_DOUBLE_EQ(g.height_offset(), 50 - 4 * 30);
    EXPECT_DOUBLE_EQ(g.sin_rotation(), std::sin(0.75));

    g.set_origin_scale_rotation({1, 2, 3}, 0.5, -0.4);
    EXPECT_EQ(g.scale(), (vertex<double>{0.5, 0.5, 1}));
    EXPECT_EQ(g.rotation(), -0.4);
    EXPECT_EQ(g.local_origin(), (vertex<double>{10, 20, 30}));
    EXPECT_DOUBLE_EQ(g.height_offset(), 3 - 30);
    EXPECT_DOUBLE_EQ(g.cos_rotation(), std::cos(-0.4));
}

}  // namespace
