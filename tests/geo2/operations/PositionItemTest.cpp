/*
 * Checks a position record: a point and a second vector, a coordinate system given by id or name,
 * a kind, a tolerance and a mask of what is set. The kind picks the default tolerance, takes part
 * in matching and decides whether an angle conversion touches the numbers. Values can be cleared
 * while the kind stays, so an emptied record can be filled again.
 */
#include <gtest/gtest.h>

#include <string>

#include "geo2/operations/PositionItem.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kRadiansTolerance = 1.5696105811844188e-11;
// The radian tolerance times kDegreesPerRadian, so both stand for the same angle.
constexpr double kDegreesTolerance = 8.993206178094346e-10;
constexpr double kDegreesPerRadian = 57.29577951308232;

TEST(PositionItem, Matching) {
    struct Case {
        const char* what;
        position_item a;
        position_item b;
        bool matches;
        bool same_crs;
    };
    // An id of -1 means none, and the names are compared instead. Kinds match when they are equal
    // or either is 0xFFFF; 0 is no wildcard. same_crs leaves the kind out, hence true for 0
    // against 0x1011.
    const Case cases[] = {
        {"-1 matches by name an item with an id", {"WGS 84", -1, 0x0112}, {"WGS 84", 4326, 0x0112}, true, true},
        {"-1 and another name", {"WGS 84", -1, 0x0112}, {"ED50", 4230, 0x0112}, false, false},
        {"two ids decide over the names", {"x", 4326, 0x0112}, {"y", 4326, 0x0112}, true, true},
        {"two different ids", {"WGS 84", 4326, 0x0112}, {"WGS 84", 4230, 0x0112}, false, false},
        {"0xFFFF matches any kind", {"A", 0xFFFF}, {"A", 0x1014}, true, true},
        {"any kind on the other side", {"A", 0x0112}, {"A", 0xFFFF}, true, true},
        {"0 only against 0", {"A", 0}, {"A", 0}, true, true},
        {"0 against a kind", {"A", 0}, {"A", 0x1011}, false, true},
        {"names are case-sensitive", {"wgs 84", 0x0112}, {"WGS 84", 0x0112}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.matches(c.b), c.matches);
        EXPECT_EQ(c.b.matches(c.a), c.matches);
        EXPECT_EQ(c.a.same_crs(c.b), c.same_crs);
    }
    const position_item p("A", 7, 0x1014);
    EXPECT_TRUE(p.matches("A", 0xFFFF));
    EXPECT_FALSE(p.matches("A", 0x1018));
    EXPECT_TRUE(p.matches(7, 0x1014));
    EXPECT_FALSE(p.matches(8, 0x1014));
    EXPECT_TRUE(p.has_name("A"));
    EXPECT_TRUE(p.has_crs_id(7));
}

TEST(PositionItem, IsNearAtTheToleranceAndWithAFactor) {
    position_item p("grid", 0x1014, {100.0, 200.0, 0.0});
    p.tolerance = 0.5;
    struct Case {
        vertex<double> q;
        double factor;  // 0: the plain form
        bool near;
    };
    // The difference must stay below the tolerance. In the fourth row a factor of 0.5, taken
    // literally, would give a limit of 0.25 and refuse 100.25; counted as 1 it leaves 0.5. A
    // factor of 3 gives 1.5, so 101 passes and 101.5 does not.
    const Case cases[] = {
        {{100.5, 200.0, 0.0}, 0, false},  // exactly the tolerance
        {{100.25, 200.0, 0.0}, 0, true},
        {{100.5, 200.0, 0.0}, 0.5, false},  // a factor below 1 counts as 1
        {{100.25, 200.0, 0.0}, 0.5, true},
        {{101.0, 200.0, -1.0}, 3, true},
        {{101.5, 200.0, 0.0}, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.q.x << " factor " << c.factor);
        EXPECT_EQ(c.factor == 0 ? p.is_near(c.q) : p.is_near(c.q, c.factor), c.near);
    }
}

TEST(PositionItem, DefaultToleranceByKind) {
    struct Case {
        std::uint16_t kind;
        double tolerance;
    };
    // 0x1100 carries both the linear bit 0x1000 and the radian bit 0x0100, and gets the linear
    // 1e-4. 0x0004 and 0 name no unit and fall back on the same value.
    const Case cases[] = {
        {0x1011, 1e-4}, {0x1100, 1e-4},  // the linear unit first
        {0x0112, kRadiansTolerance}, {0x0212, kDegreesTolerance}, {0x0004, 1e-4}, {0, 1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(position_item("A", c.kind).tolerance, c.tolerance);
        position_item set;
        set.set("B", 3, c.kind, {1, 2, 3});
        EXPECT_EQ(set.tolerance, c.tolerance);
    }
    const position_item none;
    EXPECT_EQ(none.tolerance, 0.0);
    EXPECT_EQ(none.crs_id, -1);
    EXPECT_EQ(none.set_mask, 0);
}

TEST(PositionItem, ConstructorsSettersAndResets) {
    const position_item with_point("A", 5, 0x1014, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(with_point.set_mask, 0x000F);
    EXPECT_TRUE(with_point.holds_point());
    EXPECT_EQ(with_point.extra, (vertex<double>{4, 5, 6}));
    EXPECT_EQ(position_item("A", 0x1014).set_mask, 0);

    position_item p = with_point;
    // The old point goes back to zeros along with the mask. The id survives, and as two ids decide
    // over the names, it still outweighs the new name in a match.
    p.set("B", 0x0112);
    EXPECT_EQ(p.crs_id, 5) << "the (name, kind) form keeps the id";
    EXPECT_EQ(p.set_mask, 0);
    EXPECT_EQ(p.point, (vertex<double>{}));
    EXPECT_EQ(p.crs_name, "B");

    position_item receiver("mine", 0x1011);
    receiver.assign_values(with_point);
    EXPECT_EQ(receiver.crs_name, "mine") << "assign_values keeps the name";
    EXPECT_EQ(receiver.crs_id, 5);
    EXPECT_EQ(receiver.kind, 0x1014);
    EXPECT_EQ(receiver.point, with_point.point);
    EXPECT_EQ(receiver.set_mask, 0x000F);

    // clear() drops the values only; reset() also drops id, kind and tolerance, but not the name.
    receiver.clear();
    EXPECT_EQ(receiver.set_mask, 0);
    EXPECT_EQ(receiver.kind, 0x1014);
    EXPECT_EQ(receiver.tolerance, 1e-4);
    receiver.reset();
    EXPECT_EQ(receiver.crs_id, -1);
    EXPECT_EQ(receiver.kind, 0);
    EXPECT_EQ(receiver.tolerance, 0.0);
    EXPECT_EQ(receiver.crs_name, "mine");

    position_item flagged = with_point;
    flagged.set_mask = 0x040F;
    EXPECT_FALSE(flagged.holds_point()) << "a status flag voids the point";
}

TEST(PositionItem, ConvertAngleUnit) {
    // x and y of both vectors are angles and get scaled, z does not. The tolerance is scaled with
    // them, so it still covers the same angle.
    position_item p("A", 4326, 0x0212, {90.0, 45.0, 10.0}, {180.0, -90.0, 7.0});
    EXPECT_TRUE(p.convert_angle_unit(0x0112));
    EXPECT_EQ(p.kind, 0x0112);
    EXPECT_EQ(p.point.x, 90.0 / kDegreesPerRadian);
    EXPECT_EQ(p.point.y, 45.0 / kDegreesPerRadian);
    EXPECT_EQ(p.point.z, 10.0) << "heights unchanged";
    EXPECT_EQ(p.extra.x, 180.0 / kDegreesPerRadian);
    EXPECT_EQ(p.extra.z, 7.0);
    EXPECT_EQ(p.tolerance, kDegreesTolerance / kDegreesPerRadian);

    EXPECT_TRUE(p.convert_angle_unit(0x0212));
    EXPECT_EQ(p.kind, 0x0212);
    // The way back rounds a second time, so the values are near rather than equal.
    EXPECT_NEAR(p.point.x, 90.0, 1e-12);
    EXPECT_NEAR(p.extra.y, -90.0, 1e-12);
    EXPECT_EQ(p.point.z, 10.0);

    position_item grid("G", 0x1014, {500000.0, 6000000.0, 3.0});
    EXPECT_FALSE(grid.convert_angle_unit(0x0112)) << "the unit bytes disagree";
    // True means only that the units agree: 0x1014 and 0x1018 share the byte 0x10. Nothing is
    // converted, and the kind does not become the one passed in.
    EXPECT_TRUE(grid.convert_angle_unit(0x1018));
    EXPECT_EQ(grid.point, (vertex<double>{500000.0, 6000000.0, 3.0}));
    EXPECT_EQ(grid.kind, 0x1014);
}

TEST(PositionItem, ToStringFifteenDecimals) {
    EXPECT_EQ(position_item("A", 0x1014, {1, 2.5, 0}).to_string(),
              "(1.000000000000000,2.500000000000000,0.000000000000000)");
    // 1e6 must come out in plain digits without an exponent. The values are exact in binary, so no
    // rounding shows in the decimals.
    EXPECT_EQ(position_item("A", 0x1014, {-0.125, 1e6, -3}).to_string(),
              "(-0.125000000000000,1000000.000000000000000,-3.000000000000000)");
}

}  // namespace
