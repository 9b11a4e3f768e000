// The Helmert chain node: the definition's transform and its inverse applied
// exactly as they are, the worked examples of the EPSG guidance, and the
// fixed-height procedure against PROJ (cart, helmert, inverse cart) through
// the geodetic datum operations of a test owner.

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/UnitOfMeasure.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "geo2/projections/Geocentric.h"
#include "tests/geo2/support/TestOwner.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::test_owner;

constexpr std::int32_t kEd50 = 4230;
constexpr std::int32_t kWgs84 = 4326;
// About 0.1 mm of arc on a sphere of radius 6371 km: 1e-4 / 6.371e6 is roughly 1.57e-11 rad. It
// must stay in step with kMetreTolerance, which sets the same limit for heights.
constexpr double kRadianTolerance = 1.5696105811844188e-11;
constexpr double kMetreTolerance = 1e-4;

// Rotations are in arcseconds and scale in parts per million. In the guidance examples below,
// convention 1 is the position vector rotation and 0 the coordinate frame; form is passed through
// unchanged.
transformation_matrix seven(double tx, double ty, double tz, double rx, double ry, double rz, double ppm,
                            std::int32_t convention, std::int32_t form) {
    return transformation_matrix(tx, ty, tz, rx, ry, rz, ppm, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), convention,
                                 form);
}

// ED50 to WGS 84 by translations alone, so that no rotation convention enters.
transformation_matrix three() { return transformation_matrix(-87.0, -98.0, -121.0, unit_of_measure::meter()); }
// Must carry the same three translations as three(), signs included, because the fixed-height
// tests compare results from the two.
const char* const kProjThree = "+proj=helmert +x=-87 +y=-98 +z=-121";

// The fixed seed repeats the same points on each run, so a differing count can be reproduced.
std::vector<vertex<double>> random_geocentric(std::size_t count, unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const geographic_to_geocentric surface(datum_ellipsoid::wgs_84());
    std::vector<vertex<double>> points(count);
    for (auto& p : points) {
        // Taking asin of a uniform value spreads the points evenly over the sphere instead of
        // crowding them at the poles. Braces evaluate left to right, so the three draws always
        // fill longitude, latitude and height in that order.
        const vertex<double> llh{unit(random) * std::numbers::pi, std::asin(unit(random)), 9000 * unit(random)};
        surface.apply(p, llh);
    }
    return points;
}

TEST(TransformationMatrixOperation, AppliesTheTransformAndItsInverseExactly) {
    const transformation_matrix definition = seven(-89.5, -93.8, -123.1, 0.35, -0.12, 0.96, -1.2, 1, 1);
    // The reference transforms come straight from the definition, so the operation is measured
    // against the same arithmetic and not against a second formula.
    std::unique_ptr<transform> t, inverse;
    definition.make_transform(t);
    t->inverse(inverse);
    transformation_matrix_operation op(definition);
    // Bitwise equality is only expected without fixed heights; with them the result also passes
    // through the datum operations and the height arithmetic.
    ASSERT_FALSE(op.has_heights());
    std::size_t differing = 0;
    for (const vertex<double>& p : random_geocentric(10000, 12202)) {
        vertex<double> forward, reverse;
        t->apply(forward, p);
        inverse->apply(reverse, p);
        // Exact comparison with no tolerance: a single reordered multiplication inside the
        // operation could change the last bit and be counted here.
        if (op.forward(position_item(std::string(), kind_geocentric, p)).point != forward) ++differing;
        if (op.reverse(position_item(std::string(), kind_geocentric, p)).point != reverse) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "bit for bit";
}

// EPSG Guidance Note 7-2, the WGS 72 to WGS 84 example, published to the
// centimetre: the same point by the Position Vector and the Coordinate Frame
// rotation, both ways, within one unit of the last published digit.
TEST(TransformationMatrixOperation, GuidanceNoteExamples) {
    const vertex<double> wgs72{3657660.66, 255768.55, 5201382.11};
    const vertex<double> wgs84{3657660.78, 255778.43, 5201387.75};
    auto expect_to_the_centimetre = [](const vertex<double>& got, const vertex<double>& published) {
        EXPECT_NEAR(got.x, published.x, 0.01);
        EXPECT_NEAR(got.y, published.y, 0.01);
        EXPECT_NEAR(got.z, published.z, 0.01);
    };
    struct Case {
        const char* method;
        double rz;
        std::int32_t convention;
    };
    // The two conventions differ in the sign of the rotation, so negating rz must give the same
    // point. For y: 0.554 arcseconds is 2.686e-6 rad, times x gives 9.82 m, and 0.219 ppm of y
    // adds 0.06 m, which takes 255768.55 to 255778.43.
    for (const Case c : {Case{"position vector (1033)", 0.554, 1}, Case{"coordinate frame (1032)", -0.554, 0}}) {
        SCOPED_TRACE(c.method);
        transformation_matrix_operation op(seven(0, 0, 4.5, 0, 0, c.rz, 0.219, c.convention, 1));
        expect_to_the_centimetre(op.forward(position_item(std::string(), kind_geocentric, wgs72)).point, wgs84);
        expect_to_the_centimetre(op.reverse(position_item(std::string(), kind_geocentric, wgs84)).point, wgs72);
    }
}

// PROJ operations made from strings in one context.
class proj_pipelines {
public:
    proj_pipelines() : context_(proj_context_create()) {}
    ~proj_pipelines() {
        // The operations go before the context they were created in.
        for (PJ* p : made_) proj_destroy(p);
        proj_context_destroy(context_);
    }
    // A copy would hold the same pointers, and both destructors would then destroy them.
    proj_pipelines(const proj_pipelines&) = delete;
    proj_pipelines& operator=(const proj_pipelines&) = delete;
    // Returns null when PROJ rejects the definition; the caller has to check before running it.
    PJ* make(const std::string& definition) {
        PJ* p = proj_create(context_, definition.c_str());
        if (p != nullptr) made_.push_back(p);
        return p;
    }
    // Angles are radians and lengths metres, in and out. The fourth coordinate, time, is 0 because
    // none of these definitions depends on it.
    static vertex<double> run(PJ* p, PJ_DIRECTION direction, const vertex<double>& v) {
        const PJ_COORD c = proj_trans(p, direction, proj_coord(v.x, v.y, v.z, 0));
        return {c.v[0], c.v[1], c.v[2]};
    }

private:
    PJ_CONTEXT* context_;
    std::vector<PJ*> made_;
};

class FixedHeights : public ::testing::Test {
protected:
    void SetUp() override {
        // The ellipsoids must match the +ellps values given to PROJ below, and the names and ids
        // those that make() sets on the operation.
        owner.add_datum("ED50", kEd50, datum_ellipsoid::international_1924());
        owner.add_datum("WGS 84", kWgs84, datum_ellipsoid::wgs_84());
        cart_ed50 = proj.make("+proj=cart +ellps=intl");
        cart_wgs84 = proj.make("+proj=cart +ellps=WGS84");
        // Forward runs geographic ED50 to geocentric, shifts it, then returns to geographic WGS
        // 84; PJ_INV walks the same steps backwards.
        pipeline = proj.make(std::string("+proj=pipeline +step +proj=cart +ellps=intl +step ") + kProjThree +
                             " +step +inv +proj=cart +ellps=WGS84");
        if (cart_ed50 == nullptr || cart_wgs84 == nullptr || pipeline == nullptr)
            return OrvTest::SkipOrFailUnderCi("PROJ refuses the cart or helmert definitions (libproj-dev)");
    }

    // The operation of the three-parameter definition with fixed heights,
    // between the owner's datums.
    std::unique_ptr<transformation_matrix_operation> make(double source_height, double target_height) {
        transformation_matrix definition = three();
        // The heights go into the definition before the operation is built from it.
        definition.set_heights(source_height, target_height);
        auto op = std::make_unique<transformation_matrix_operation>(definition);
        // The operation gets a pointer to the fixture's owner, so it must not outlive the test
        // that made it.
        op->set_owner(&owner);
        op->set_crs_names("ED50", "WGS 84", false);
        op->set_crs_ids(kEd50, kWgs84, false);
        return op;
    }

    // Fixed-seed points over the globe, geographic (radians, metres).
    static std::vector<vertex<double>> sample() {
        std::mt19937_64 random(12202);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        std::vector<vertex<double>> v(300);
        for (auto& p : v) p = {unit(random) * std::numbers::pi, std::asin(unit(random)), 3000 * unit(random)};
        v[0] = {0.1, 0.95, 100.0};
        // Latitude 1.55 rad is about 88.8 degrees, where a small shift on the ground becomes a
        // large change of longitude.
        v[1] = {-2.0, 1.55, -50.0};  // near the pole
        return v;
    }

    // Geographic points of our result and PROJ's agree to 0.1 mm.
    static void expect_same_place(const vertex<double>& ours, const vertex<double>& expected) {
        // The remainder folds the difference into -pi to pi, so 3.14159 against -3.14159 counts as
        // about 5e-6 and not as a full turn. The cosine turns the longitude difference into arc on
        // the ground, which shrinks towards the poles.
        EXPECT_NEAR(std::remainder(ours.x - expected.x, 2 * std::numbers::pi) * std::cos(expected.y), 0.0,
                    kRadianTolerance);
        EXPECT_NEAR(ours.y, expected.y, kRadianTolerance);
        EXPECT_NEAR(ours.z, expected.z, kMetreTolerance);
    }

    test_owner owner;
    proj_pipelines proj;
    PJ* cart_ed50 = nullptr;
    PJ* cart_wgs84 = nullptr;
    PJ* pipeline = nullptr;
};

// Forward: PROJ's pipeline at the source fixed height gives the horizontal
// result and a height h'; ours is that place at h - src_height + h'.
// Reverse the same from WGS 84 with the target fixed height.
TEST_F(FixedHeights, AgainstProjBothWays) {
    struct Case {
        double source_height;
        double target_height;
    };
    for (const Case c : {Case{0.0, 43.0}, Case{120.5, -30.25}}) {
        SCOPED_TRACE(testing::Message() << c.source_height << " " << c.target_height);
        auto op = make(c.source_height, c.target_height);
        for (const vertex<double>& llh : sample()) {
            SCOPED_TRACE(testing::Message() << llh.x << " " << llh.y << " " << llh.z);
            const vertex<double> ed50 = proj_pipelines::run(cart_ed50, PJ_FWD, llh);
            // The point's own height is replaced by the fixed one here and put back in the
            // expected value. With llh.z = 100 and a source height of 120.5, the expected height
            // is 20.5 m below h'.
            const vertex<double> at_fixed = proj_pipelines::run(pipeline, PJ_FWD, {llh.x, llh.y, c.source_height});
            const vertex<double>& out = op->forward(position_item("ED50", kEd50, kind_geocentric, ed50)).point;
            ASSERT_EQ(op->target().set_mask, 0x000F);
            // The operation's result is geocentric, so PROJ converts it to geographic before
            // horizontal place and height are compared separately.
            expect_same_place(proj_pipelines::run(cart_wgs84, PJ_INV, out),
                              {at_fixed.x, at_fixed.y, llh.z - c.source_height + at_fixed.z});

            const vertex<double> wgs84 = proj_pipelines::run(cart_wgs84, PJ_FWD, llh);
            // Here llh is read as a WGS 84 position, so the target height is the fixed one. With
            // llh.z = 100 and a target height of -30.25, the expected height is 130.25 + back.z.
            const vertex<double> back = proj_pipelines::run(pipeline, PJ_INV, {llh.x, llh.y, c.target_height});
            const vertex<double>& in = op->reverse(position_item("WGS 84", kWgs84, kind_geocentric, wgs84)).point;
            ASSERT_EQ(op->source().set_mask, 0x000F);
            expect_same_place(proj_pipelines::run(cart_ed50, PJ_INV, in),
                              {back.x, back.y, llh.z - c.target_height + back.z});
        }
    }
    // Two cases times two datum operations gives 4; the 300 points in both directions must add no
    // further searches.
    EXPECT_EQ(owner.searches, 4) << "each operation clones the two datum operations once";
}

TEST_F(FixedHeights, CopyAppliesTheSameAndLoadsItsOwnDatums) {
    auto op = make(0.0, 43.0);
    const position_item in("ED50", kEd50, kind_geocentric, proj_pipelines::run(cart_ed50, PJ_FWD, {0.1, 0.95, 80}));
    // Held by value, since op is used again below and the comparisons need the original result.
    const vertex<double> out = op->forward(in).point;
    ASSERT_EQ(owner.searches, 2);

    transformation_matrix_operation copy(*op);
    EXPECT_TRUE(copy.has_heights());
    EXPECT_EQ(copy.source_height(), 0.0);
    EXPECT_EQ(copy.target_height(), 43.0);
    EXPECT_NE(copy.forward_transform(), op->forward_transform());
    EXPECT_EQ(copy.source_datum_operation(), nullptr) << "a copy starts without datum operations";
    // Drops the points held by the copy, so that the match below cannot come from a result carried
    // over from op.
    copy.clear_points();
    EXPECT_EQ(copy.forward(in).point, out);
    // The first two searches were op's; the copy adds two of its own on its first forward call.
    EXPECT_EQ(owner.searches, 4);
    EXPECT_NE(copy.source_datum_operation(), op->source_datum_operation());

    // Assignment takes the other's transforms and heights; swap leaves the
    // datum operations where they are.
    transformation_matrix_operation plain(three());
    // The address is remembered to show that swap exchanges the heights but not this pointer.
    const operation* held = op->source_datum_operation();
    op->swap(plain);
    EXPECT_FALSE(op->has_heights());
    EXPECT_TRUE(plain.has_heights());
    EXPECT_EQ(op->source_datum_operation(), held);
    EXPECT_EQ(plain.source_datum_operation(), nullptr);
    plain = copy;
    EXPECT_EQ(plain.target_height(), 43.0);
    EXPECT_EQ(plain.source().crs_id, kEd50);
    plain.clear_points();
    // plain was built with neither owner nor ids, so this result depends on what swap and
    // assignment handed over.
    EXPECT_EQ(plain.forward(in).point, out);
}

// The datums cannot be reached: no owner, or an owner without the target's
// datum. The height arithmetic would act on geocentric Z; the operation
// throws with the input point instead and keeps its sides.
TEST_F(FixedHeights, UnreachableDatumsThrow) {
    test_owner ed50_only;
    ed50_only.add_datum("ED50", kEd50, datum_ellipsoid::international_1924());
    const vertex<double> p = proj_pipelines::run(cart_ed50, PJ_FWD, {0.1, 0.95, 80});
    // The cast gives both list elements the same pointer type; a bare nullptr would stop the list
    // type from being deduced.
    for (test_owner* o : {static_cast<test_owner*>(nullptr), &ed50_only}) {
        SCOPED_TRACE(o == nullptr ? "no owner" : "no WGS 84 datum");
        auto op = make(0.0, 43.0);
        // Replaces the owner set by make() before the first forward call, so no datum operation
        // has been obtained yet.
        op->set_owner(o);
        try {
            op->forward(position_item("ED50", kEd50, kind_geocentric, p));
            ADD_FAILURE() << "no exception";
        } catch (const invalid_transformation& e) {
            EXPECT_EQ(e.point(), p);
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        }
        // A failed call must leave neither side marked as set, so no half-finished point can be
        // read from the operation.
        EXPECT_EQ(op->source().set_mask, 0);
        EXPECT_EQ(op->target().set_mask, 0);
    }
}

TEST_F(FixedHeights, ReleasedOperationThrows) {
    for (bool heights : {false, true}) {
        SCOPED_TRACE(heights);
        auto op = make(0.0, 43.0);
        if (!heights) op->clear_fixed_heights();
        // Runs once before the release, so that the operation has been in working use and, with
        // heights, has datum operations to give up.
        op->forward(position_item("ED50", kEd50, kind_geocentric, {3.9e6, 3e5, 5e6}));
        op->release();
        EXPECT_FALSE(op->has_heights());
        EXPECT_EQ(op->source_datum_operation(), nullptr);
        // Z differs from the earlier call (5.1e6 against 5e6), so an answer kept from that call
        // could not stand in for the exception.
        EXPECT_THROW(op->forward(position_item("ED50", kEd50, kind_geocentric, {3.9e6, 3e5, 5.1e6})),
                     invalid_transformation);
        EXPECT_THROW(op->reverse(position_item("WGS 84", kWgs84, kind_geocentric, {3.9e6, 3e5, 5.1e6})),
                     invalid_transformation);
    }
}

// A refused input goes to the input policy in the fixed-height form too.
TEST_F(FixedHeights, InputOfAnotherSystemIsNoResult) {
    auto op = make(0.0, 43.0);
    const vertex<double> p = proj_pipelines::run(cart_ed50, PJ_FWD, {0.1, 0.95, 80});
    const vertex<double> out = op->forward(position_item("ED50", kEd50, kind_geocentric, p)).point;
    // The forward side expects ED50, so a point labelled WGS 84 comes back unchanged and without
    // an exception. Only the mask, 0x010F in place of 0x000F, tells it from a computed result.
    EXPECT_EQ(op->forward(position_item("WGS 84", kWgs84, kind_geocentric, p)).point, p);
    EXPECT_EQ(op->target().set_mask, 0x010F);
    // The same coordinates as the refused call, now with the right label: the refusal must not
    // stick, and the mask must lose its extra bit.
    EXPECT_EQ(op->forward(position_item("ED50", kEd50, kind_geocentric, p)).point, out) << "computed again";
    EXPECT_EQ(op->target().set_mask, 0x000F);
}

}  // namespace
