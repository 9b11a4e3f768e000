/*
 * The tests drive the map_projection base class through two small spherical projections, a
 * conformal Lambert and an equirectangular that is not conformal, whose right answers have closed
 * formulas. Most checks run on a forward object and again on the reverse obtained from it, because
 * both must answer the point and line slots alike for geographic input. Further tests follow a
 * point through axis scale and false origin in both directions, then check cloning and assignment
 * through the base. The last group uses the catalogue's projection, which owns a map projection
 * and a grid shift, builds operations from them and must keep its copies independent.
 */
#include "geo2/projections/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geo2/grids/GridShiftOperation.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/ProjectionSupport.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/operations/ProjectionTestTransforms.h"

namespace Orv::geo2 {
namespace {

// Angles are radians throughout, so degree values are multiplied by this before they reach a
// projection.
constexpr double deg = std::numbers::pi / 180.0;
constexpr double arc_second = deg / 3600.0;
constexpr double radius = 6371000.0;
// This lies 2e-5 rad, about 4.1″, short of π/2, so the cosine is still about 2e-5 there and not
// zero.
constexpr double pole_limit = 1.5707763267948966;

// The transform writes its inverse into the caller's pointer. The caller owns the result, which
// must outlive any reference AsProjection takes from it.
std::unique_ptr<transform> Inverse(const transform& t) {
    std::unique_ptr<transform> out;
    t.inverse(out);
    return out;
}

// The cast to a reference throws std::bad_cast if the object is no map projection, so a wrong type
// fails the test at once. The pointer must not be null, and the reference is good only while it
// keeps its object.
const map_projection& AsProjection(const std::unique_ptr<transform>& t) {
    return dynamic_cast<const map_projection&>(*t);
}

// Convergences of 0.5″ and 2″ move the 6 m northward step sideways by 15
// and 58 µm: the slots must give them, from the forward object and from
// the reverse one alike.
TEST(MapProjectionSlots, ConvergenceMeetsTheAnalyticValue) {
    const test::sphere_lambert forward(radius, 50.0 * deg);
    const auto reverse = Inverse(forward);
    // On a Lambert cone the convergence is n times the longitude from the central meridian, here
    // 0, with n = sin 50° = 0.766. The wanted angle is therefore divided by n to get the
    // longitude: 3° of convergence needs 3.916° of longitude.
    const double n = std::sin(50.0 * deg);
    // The negative value lies west of the central meridian and checks the sign. The 3° value
    // checks that a method tuned for tiny angles also holds for large ones.
    for (double gamma : {0.5 * arc_second, 2.0 * arc_second, -0.5 * arc_second, 3.0 * deg}) {
        const vertex<double> p{gamma / n, 45.0 * deg, 0.0};
        // Dividing metres by the radius gives radians of latitude, so this line runs 10 m due
        // north. On a Lambert cone its direction on the map is the convergence itself.
        const vertex<double> north{p.x, p.y + 10.0 / radius, 0.0};
        // The casts give both list entries one pointer type, without which the loop's list could
        // not be deduced. The reverse object is asked about the same geographic point, not about a
        // grid point.
        for (const map_projection* m : {static_cast<const map_projection*>(&forward), &AsProjection(reverse)}) {
            EXPECT_NEAR(m->convergence(p), gamma, 0.01 * arc_second) << gamma;
            EXPECT_NEAR(m->line_convergence(p, north), gamma, 0.01 * arc_second) << gamma;
        }
    }
    // Exact equality is meant: on the central meridian not even a rounding remainder is allowed.
    EXPECT_EQ(forward.convergence({0.0, 0.6, 0.0}), 0.0) << "on the central meridian";
}

TEST(MapProjectionSlots, ScalesMeetTheAnalyticValues) {
    const test::sphere_lambert lambert(radius, 50.0 * deg);
    const auto lambert_reverse = Inverse(lambert);
    for (double lat : {20.0, 45.0, 50.0, 70.0}) {
        const vertex<double> p{0.3, lat * deg, 0.0};
        // The cosine shrinks the parallel's radius, so this offset is 20 m eastward at each
        // latitude tested. Both ends share a latitude, and the Lambert scale depends on latitude
        // alone, so the line must have the point's own scale.
        const vertex<double> east{p.x + 20.0 / (radius * std::cos(p.y)), p.y, 0.0};
        const double k = lambert.analytic_scale(p.y);
        for (const map_projection* m : {static_cast<const map_projection*>(&lambert), &AsProjection(lambert_reverse)}) {
            // The first factor runs along the parallel, the second along the meridian. On a
            // conformal projection they agree, so both are held against the same k.
            const auto s = m->scale_factors(p);
            EXPECT_NEAR(s.first, k, 1e-8) << lat;
            EXPECT_NEAR(s.second, k, 1e-8) << lat;
            EXPECT_NEAR(m->line_scale(p, p), k, 1e-8) << lat;
            EXPECT_NEAR(m->line_scale(p, east), k, 1e-8) << lat;
        }
    }
    // Not conformal: the two factors differ and come from the grid steps.
    const test::sphere_equirectangular plate(radius, 30.0 * deg);
    const auto plate_reverse = Inverse(plate);
    for (double lat : {-60.0, 0.0, 35.0}) {
        const vertex<double> p{0.2, lat * deg, 0.0};
        // Parallels keep the length they have at 30°, so the factor is cos 30° over cos φ: 1.732
        // at −60°, 0.866 on the equator and 1.057 at 35°. Meridians keep their true length, hence
        // 1 for the second factor.
        const double k = std::cos(30.0 * deg) / std::cos(p.y);
        for (const map_projection* m : {static_cast<const map_projection*>(&plate), &AsProjection(plate_reverse)}) {
            const auto s = m->scale_factors(p);
            EXPECT_NEAR(s.first, k, 1e-8) << lat;
            EXPECT_NEAR(s.second, 1.0, 1e-8) << lat;
            // A line of no length has no direction to choose a factor by. The answer expected is
            // the first one, along the parallel.
            EXPECT_NEAR(m->line_scale(p, p), k, 1e-8) << lat;
        }
    }
}

// A projection whose kinds are neither forward nor reverse.
class geographic_only : public test::sphere_equirectangular {
public:
    using sphere_equirectangular::sphere_equirectangular;
    // With both kinds geographic the object still projects as its base does, so any neutral value
    // it reports must come from the check of the kinds and not from the mathematics.
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_geographic; }
};

TEST(MapProjectionSlots, EdgeCases) {
    const vertex<double> p{0.3, 0.8, 0.0};
    const test::sphere_lambert lambert(radius, 50.0 * deg);
    const test::sphere_equirectangular plate(radius, 30.0 * deg);
    for (const map_projection* m : {static_cast<const map_projection*>(&lambert), static_cast<const map_projection*>(&plate)}) {
        // A forward object and its inverse answer the same.
        const auto reverse = Inverse(*m);
        // The reference points into the object held by reverse, which lives until the end of this
        // pass of the loop.
        const map_projection& r = AsProjection(reverse);
        // These comparisons are exact, so a reverse may not reach its answer by another numerical
        // route that agrees only to rounding.
        EXPECT_EQ(r.convergence(p), m->convergence(p));
        EXPECT_EQ(r.scale_factors(p), m->scale_factors(p));
        EXPECT_EQ(r.line_scale(p, p), m->line_scale(p, p));
        // The line slots at one point are the point's values.
        EXPECT_EQ(m->line_convergence(p, p), m->convergence(p));
        // For both projections the zero-length line must match the free function's first factor
        // bit for bit, whether or not the projection is conformal.
        EXPECT_EQ(m->line_scale(p, p), point_scale_factors(*m, p, m->ellipsoid(), false).first);
    }
    // Not conformal at the pole limit: the meridian factor for both.
    for (double lat : {pole_limit, -pole_limit}) {
        // The plain formula would give cos 30° / 2e-5, about 43,300, for the parallel this close
        // to the pole. The meridian factor, 1, is expected in its place, with the same bits in
        // both members.
        const auto s = plate.scale_factors({0.2, lat, 0.0});
        EXPECT_EQ(s.first, s.second) << lat;
        EXPECT_NEAR(s.second, 1.0, 1e-8) << lat;
    }
    // Neither forward nor reverse: the neutral values, whatever the point.
    const geographic_only neutral(radius, 30.0 * deg);
    // An ordinary answer could not be mistaken for these: at latitude 0.8 the inherited projection
    // would have a parallel factor of about 1.243.
    EXPECT_EQ(neutral.convergence(p), 0.0);
    EXPECT_EQ(neutral.line_convergence(p, {0.4, 0.9, 0.0}), 0.0);
    EXPECT_EQ(neutral.scale_factors(p), (std::pair<double, double>{1.0, 1.0}));
    EXPECT_EQ(neutral.line_scale(p, {0.4, 0.9, 0.0}), 1.0);
    // The base's defaults.
    EXPECT_FALSE(lambert.is_utm());
    EXPECT_FALSE(lambert.is_ups());
    EXPECT_EQ(lambert.method_name(), "");
    EXPECT_EQ(lambert.method_code(), 0);
    EXPECT_EQ(lambert.tag(), make_tag('n', 'u', 'l', 'l'));
}

// The frames: forward E = kx·x + FE, N = ky·y + FN, z·kz; the reverse
// undoes the false origin first, then the scale.
TEST(MapProjectionFrames, AxisScaleThenFalseOrigin) {
    // With the standard parallel on the equator the raw grid is simply radius times longitude and
    // radius times latitude, which leaves the frame as the one thing under test.
    test::sphere_equirectangular plate(radius, 0.0);
    plate.set_false_origin(1000.0, -2000.0, false);
    // Three different scales show up any mix of axes. The origin was set first, yet it must not be
    // scaled: x gives 2 · 63710 + 1000 = 128420, y gives 3 · 127420 − 2000 = 380260.
    plate.set_axis_scales(2.0, 3.0, 5.0);
    const vertex<double> g{0.01, 0.02, 7.0};
    vertex<double> grid{};
    plate.apply(grid, g);
    EXPECT_DOUBLE_EQ(grid.x, 2.0 * radius * 0.01 + 1000.0);
    EXPECT_DOUBLE_EQ(grid.y, 3.0 * radius * 0.02 - 2000.0);
    EXPECT_DOUBLE_EQ(grid.z, 35.0);
    const auto reverse = Inverse(plate);
    vertex<double> back{};
    // The order matters: (128420 − 1000) / 2 / radius returns 0.01, while halving first and then
    // taking off 1000 would give about 0.00992.
    reverse->apply(back, grid);
    EXPECT_NEAR(back.x, g.x, 1e-15);
    EXPECT_NEAR(back.y, g.y, 1e-15);
    EXPECT_DOUBLE_EQ(back.z, g.z);

    // The flags pick one of four overloads: false_origin chooses the step, three chooses the form
    // that also takes z, and reverse is passed on to it.
    struct step_case {
        const char* what;
        bool false_origin;
        bool three;
        bool reverse;
        vertex<double> expected;
    };
    // The steps use the origin and the scales already set on plate, so the expected values below
    // depend on 1000, −2000 and on 2, 3, 5.
    const vertex<double> in{10.0, 20.0, 30.0};
    const step_case cases[] = {
        {"scale 2", false, false, false, {20.0, 60.0, 30.0}},
        {"scale 3", false, true, false, {20.0, 60.0, 150.0}},
        {"scale 3 reverse", false, true, true, {5.0, 20.0 / 3.0, 6.0}},
        {"scale 2 reverse", false, false, true, {5.0, 20.0 / 3.0, 30.0}},
        {"origin 2", true, false, false, {1010.0, -1980.0, 30.0}},
        {"origin 3", true, true, false, {1010.0, -1980.0, 30.0}},
        {"origin 3 reverse", true, true, true, {-990.0, 2020.0, 30.0}},
    };
    for (const step_case& c : cases) {
        // The steps change their arguments in place, so each case starts from a fresh copy. The
        // four conditions exclude one another and exactly one step runs.
        vertex<double> v = in;
        if (c.false_origin && c.three) plate.false_origin_step(v.x, v.y, v.z, c.reverse);
        if (c.false_origin && !c.three) plate.false_origin_step(v.x, v.y, c.reverse);
        if (!c.false_origin && c.three) plate.scale_step(v.x, v.y, v.z, c.reverse);
        if (!c.false_origin && !c.three) plate.scale_step(v.x, v.y, c.reverse);
        EXPECT_DOUBLE_EQ(v.x, c.expected.x) << c.what;
        EXPECT_DOUBLE_EQ(v.y, c.expected.y) << c.what;
        // The two-coordinate forms never receive z, so 30 must remain. The false origin has no
        // height part either, so its three-coordinate form leaves z alone too; only the scale
        // turns 30 into 150, or into 6 in reverse.
        EXPECT_DOUBLE_EQ(v.z, c.expected.z) << c.what;
    }
}

TEST(MapProjectionCopies, CloneProjectionAndAssignment) {
    const test::sphere_lambert lambert(radius, 50.0 * deg);
    const auto copy = map_projection::clone_projection(lambert);
    ASSERT_NE(copy, nullptr);
    // The result is held through the base, so this checks that the clone kept its derived type
    // instead of being cut down to a base object.
    EXPECT_EQ(copy->type_info(), typeid(test::sphere_lambert));
    EXPECT_EQ(copy->origin(), lambert.origin());
    EXPECT_EQ(clone_projection(identity()), nullptr) << "a transform that is no map projection";
    const auto reverse = Inverse(lambert);
    const auto reverse_copy = clone_projection(*reverse);
    ASSERT_NE(reverse_copy, nullptr);
    EXPECT_EQ(reverse_copy->source_kind(), kind_projected) << "the reverse stays a reverse";

    // Assignment through the base takes the parameters and recomputes the
    // constants from them.
    test::sphere_lambert target(radius, 20.0 * deg);
    // The latitudes differ, so a target that copied the parameters but kept constants derived for
    // 20° would not project like the source.
    const test::sphere_lambert source(radius, 60.0 * deg);
    // The cast selects the base's assignment. Without it the derived class's own operator would be
    // chosen and the recomputation would not be what is tested.
    static_cast<map_projection&>(target) = source;
    const vertex<double> p{0.1, 0.9, 0.0};
    vertex<double> a{}, b{};
    EXPECT_EQ(target.apply(a, p), source.apply(b, p));
    EXPECT_EQ(target.origin().latitude, 60.0 * deg);
}

// A shift whose copies a projection keeps.
shift_grid Shift(const std::string& file) {
    shift_grid s;
    s.set_file_name(file);
    // The mask must not be 0 where a grid operation is expected, because new_operation builds none
    // for a shift without components.
    s.component_mask = 0x0F;
    s.file_format = grid_format_ntv2;
    return s;
}

TEST(CatalogueProjection, TypeAndOperation) {
    const QuietFail quiet(1);  // grid.gsb is not there
    projection p("UTM 31N");
    EXPECT_EQ(p.operation_type(), 0);
    EXPECT_EQ(p.unit().name(), "meter");
    EXPECT_EQ(p.area().name(), "World");
    // The pointer starts out filled on purpose: new_operation must clear it, which a null start
    // could not show.
    std::unique_ptr<operation> op = std::make_unique<projection_operation>(test::sphere_lambert(radius, 0.9));
    p.new_operation(op);
    EXPECT_EQ(op, nullptr) << "no map projection, no operation";

    // This form hands the object over to the catalogue entry. Holding one is what turns the
    // operation type from 0 into 8.
    p.set_map_projection(std::make_unique<test::sphere_lambert>(radius, 50.0 * deg));
    EXPECT_EQ(p.operation_type(), 8);
    p.new_operation(op);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), 8);
    // Both ends are named after the sphere and not after the catalogue entry, \"UTM 31N\". The
    // items passed to forward below carry that same name.
    EXPECT_EQ(op->source().crs_name, "test sphere");
    EXPECT_EQ(op->target().crs_name, "test sphere");

    // The operation keeps its own copies.
    const vertex<double> g{0.05, 0.8, 0.0};
    vertex<double> expected{};
    // The expected point is computed before the reset, since the reset drops the projection this
    // pointer leads to.
    p.get_map_projection()->apply(expected, g);
    p.reset();
    EXPECT_EQ(p.operation_type(), 0);
    EXPECT_EQ(p.name(), "UTM 31N") << "reset drops the two parts only";
    // An operation that merely referred to the entry's projection would have nothing valid to work
    // with by now, so this passes only through its own copy.
    EXPECT_EQ(op->forward(position_item("test sphere", kind_geographic, g)).point, expected);

    // With a grid shift the operation carries the shift's grid operation,
    // named like the projection, which corrects the projected side.
    p.set_map_projection(std::make_unique<test::sphere_lambert>(radius, 50.0 * deg));
    const shift_grid s = Shift("grid.gsb");
    p.set_grid_shift(&s);
    // The pointer still holds the earlier operation, which this call replaces.
    p.new_operation(op);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->type(), 8);
    // The pointer is borrowed from op and dies with the next new_operation, which is why it is
    // fetched again further down.
    const auto* chain = dynamic_cast<const projection_operation*>(op.get());
    ASSERT_NE(chain, nullptr);
    const auto* grid = dynamic_cast<const grid_position_operation*>(chain->grid_operation());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->format_name, "ntv2");
    EXPECT_EQ(grid->source().crs_name, "test sphere");
    EXPECT_EQ(op->source().crs_name, "test sphere");
    // A grid of no file hands the point to its policy, which passes it.
    EXPECT_EQ(op->forward(position_item("test sphere", kind_geographic, g)).point, expected);

    // A shift of no component builds no grid operation: the projection alone.
    shift_grid none = Shift("none.gsb");
    none.component_mask = 0;
    p.set_grid_shift(&none);
    p.new_operation(op);
    chain = dynamic_cast<const projection_operation*>(op.get());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->grid_operation(), nullptr);
    EXPECT_EQ(op->forward(position_item("test sphere", kind_geographic, g)).point, expected);
}

TEST(CatalogueProjection, CopiesMovesAndSwaps) {
    projection source("Lambert");
    source.set_authority(authority("EPSG", 27572));
    source.set_map_projection(std::make_unique<test::sphere_lambert>(radius, 50.0 * deg));
    const shift_grid s = Shift("first.gsb");
    source.set_grid_shift(&s);

    // A copy's changes leave the source as it was.
    projection copy(source);
    // If both shared one object, the change of false origin below would reach the source as well,
    // so the test stops here when the addresses are equal.
    ASSERT_NE(copy.get_map_projection(), source.get_map_projection());
    // The copied object is first changed in place and then replaced by another. The first would
    // expose a shared object, the second a shared holder.
    copy.get_map_projection()->set_false_origin(600000.0, 200000.0, true);
    copy.set_map_projection(std::make_unique<test::sphere_lambert>(radius, 30.0 * deg));
    copy.clear_grid_shift();
    copy.set_name("changed");
    EXPECT_EQ(source.name(), "Lambert");
    EXPECT_EQ(source.get_map_projection()->false_origin(), grid_origin{});
    EXPECT_EQ(source.get_map_projection()->origin().latitude, 50.0 * deg);
    ASSERT_NE(source.grid_shift(), nullptr);
    EXPECT_EQ(source.grid_shift()->first_file, "first.gsb");

    // Copy assignment: the values and copies of both parts.
    projection assigned("other");
    // The target starts with a name of its own and neither part, so each value checked next must
    // have come from the source.
    assigned = source;
    EXPECT_EQ(assigned.name(), "Lambert");
    EXPECT_EQ(assigned.authority_code(), 27572);
    ASSERT_NE(assigned.get_map_projection(), nullptr);
    EXPECT_NE(assigned.get_map_projection(), source.get_map_projection());
    ASSERT_NE(assigned.grid_shift(), nullptr);
    EXPECT_NE(assigned.grid_shift(), source.grid_shift());
    // Its own projection given back to it stays intact.
    assigned.set_map_projection(assigned.get_map_projection());
    // The setter was given a pointer to the very object it is about to replace, so the copy has to
    // be made before the old one is released.
    ASSERT_NE(assigned.get_map_projection(), nullptr);
    EXPECT_EQ(assigned.get_map_projection()->origin().latitude, 50.0 * deg);

    // A move takes both parts.
    const map_projection* held = source.get_map_projection();
    // The address is compared afterwards, so the move must hand over the same object and not make
    // a clone. The source is then left with neither part.
    projection moved(std::move(source));
    EXPECT_EQ(moved.get_map_projection(), held);
    EXPECT_NE(moved.grid_shift(), nullptr);
    EXPECT_EQ(source.get_map_projection(), nullptr);  // NOLINT(bugprone-use-after-move): the source keeps none
    EXPECT_EQ(source.grid_shift(), nullptr);          // NOLINT(bugprone-use-after-move)

    // A swap exchanges the values and both parts.
    projection other("Geographic");
    moved.swap(other);
    EXPECT_EQ(moved.name(), "Geographic");
    EXPECT_EQ(moved.get_map_projection(), nullptr);
    EXPECT_EQ(moved.grid_shift(), nullptr);
    EXPECT_EQ(other.name(), "Lambert");
    EXPECT_EQ(other.authority_code(), 27572);
    // The address taken before the move is still the one held, so neither the move nor the swap
    // copied the projection.
    EXPECT_EQ(other.get_map_projection(), held);
    EXPECT_EQ(other.operation_type(), 8);

    // The cast picks the overload that takes a plain pointer, as a bare nullptr would fit the
    // unique_ptr form too. Null removes the projection and the type falls back to 0.
    other.set_map_projection(static_cast<const map_projection*>(nullptr));
    EXPECT_EQ(other.operation_type(), 0);
}

}  // namespace
}  // namespace Orv::geo2
