/*
 * Checks geographic areas with a name and four bounds, the angle quantities they are built on, and
 * plain bounding boxes. One area can become another in two ways: scaling by a factor, which drops
 * alias and authority, or copying to another value type, which keeps them and leaves the numbers
 * unscaled. Box tests then cover overlap and the shift that brings a box across the antimeridian
 * back into the range of its neighbours. Bounds are passed to an area as west, east, south, north
 * but read back here as west, south, east, north, so the two orders must not be mixed.
 */
#include "geo2/items/AreaOfUse.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace Orv::geo2;
using Orv::unit::degrees;
using Orv::unit::radians;

constexpr double kPi = std::numbers::pi;

// Casting to double lets one helper serve plain doubles and angle types alike. Equality is exact,
// so it suits bounds that were stored or copied, not ones that were multiplied.
template <class T>
void expect_bounds(const area_of_use<T>& area, double west, double south, double east, double north) {
    EXPECT_EQ(static_cast<double>(area.west()), west);
    EXPECT_EQ(static_cast<double>(area.south()), south);
    EXPECT_EQ(static_cast<double>(area.east()), east);
    EXPECT_EQ(static_cast<double>(area.north()), north);
}

TEST(AreaOfUse, BoundsComeWestEastSouthNorthAndAreStoredWestSouthEastNorth) {
    const degree_area world("World", -180, 180, -90, 90);
    EXPECT_EQ(world.name(), "World");
    EXPECT_EQ(world.alias(), "");
    EXPECT_EQ(world.authority_name(), "");
    // -1 is the code of an area without an authority.
    EXPECT_EQ(world.authority_code(), -1);
    expect_bounds(world, -180, -90, 180, 90);

    // Four different values expose a mix-up of the order: the arguments 1, 2, 3, 4 must read back
    // as west 1, south 3, east 2, north 4.
    const area_of_use<double> unnamed(1, 2, 3, 4);
    EXPECT_EQ(unnamed.name(), "");
    expect_bounds(unnamed, 1, 3, 2, 4);

    // Not normalised: an antimeridian box keeps its producer's form.
    expect_bounds(degree_area(170, 190, -10, 10), 170, -10, 190, 10);
    expect_bounds(degree_area(), 0, 0, 0, 0);
}

TEST(AreaOfUse, ConvertedMultipliesAndDropsAliasAndAuthority) {
    radian_area world("World", -kPi, kPi, -kPi / 2, kPi / 2);
    world.set_alias("w");
    world.set_authority(authority("EPSG", 1262));

    // The factor is the caller's choice: 180 / π takes π to 180 and -π / 2 to -90. The product is
    // rounded, hence the comparisons within a few units in the last place.
    const area_of_use<double> deg = world.converted(180 / kPi);
    EXPECT_EQ(deg.name(), "World");
    EXPECT_EQ(deg.alias(), "");
    EXPECT_EQ(deg.authority_name(), "");
    EXPECT_EQ(deg.authority_code(), -1);
    EXPECT_DOUBLE_EQ(deg.west(), -180);
    EXPECT_DOUBLE_EQ(deg.south(), -90);
    EXPECT_DOUBLE_EQ(deg.east(), 180);
    EXPECT_DOUBLE_EQ(deg.north(), 90);
    // The source is unchanged.
    EXPECT_EQ(world.authority_code(), 1262);
    expect_bounds(world, -kPi, -kPi / 2, kPi, kPi / 2);
}

TEST(AreaOfUse, CopyAcrossValueTypesKeepsIdentityAndNumbers) {
    radian_area source("Europe", -0.5, 0.7, 0.6, 1.4);
    source.set_alias("eu");
    source.set_authority(authority("EPSG", 1298));

    // -0.5 radians becomes -0.5 degrees, so a caller who wants the same place on Earth needs
    // converted() instead.
    const degree_area copy(source);  // no unit conversion
    EXPECT_EQ(copy.name(), "Europe");
    EXPECT_EQ(copy.alias(), "eu");
    EXPECT_EQ(copy.item_authority(), authority("EPSG", 1298));
    expect_bounds(copy, -0.5, 0.6, 0.7, 1.4);

    degree_area assigned;
    assigned = copy;
    EXPECT_EQ(assigned.item_authority(), authority("EPSG", 1298));
    expect_bounds(assigned, -0.5, 0.6, 0.7, 1.4);
}

// Unlike whole areas, single angles do convert when built from the other unit: 180 degrees gives π
// radians.
TEST(AreaOfUse, AngleQuantityConvertsBetweenUnits) {
    EXPECT_DOUBLE_EQ(radians(degrees(180.0)).value(), kPi);
    EXPECT_DOUBLE_EQ(degrees(radians(-kPi / 2)).value(), -90.0);
    EXPECT_LT(radians(-1.0), radians(0.5));
    EXPECT_EQ(static_cast<double>(degrees()), 0.0);
}

TEST(BoundingBox, IntersectsOnlyWithPositiveOverlap) {
    struct Case {
        const char* what;
        bounding_box a, b;
        bool intersects;
        bounding_box intersection;
        double area;
    };
    const Case cases[] = {
        {"edge", {0, 0, 1, 1}, {1, 0, 2, 1}, false, {}, 0},
        {"corner", {0, 0, 1, 1}, {1, 1, 2, 2}, false, {}, 0},
        {"edge below", {0, 0, 1, 1}, {0, -1, 1, 0}, false, {}, 0},
        {"apart", {0, 0, 1, 1}, {3, 3, 4, 4}, false, {}, 0},
        {"overlap", {0, 0, 1, 1}, {0.5, 0.5, 2, 2}, true, {0.5, 0.5, 1, 1}, 0.25},
        {"inside", {0, 0, 4, 4}, {1, 1, 2, 3}, true, {1, 1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asked both ways round, because overlap and intersection must not depend on which box
        // comes first.
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.intersects(c.a), c.intersects);
        // Rows without overlap leave the expected box empty, and it is never compared.
        if (!c.intersects) continue;
        EXPECT_EQ(c.a.intersection(c.b), c.intersection);
        EXPECT_EQ(c.b.intersection(c.a), c.intersection);
        EXPECT_DOUBLE_EQ(c.a.intersection(c.b).area(), c.area);
    }
}

TEST(BoundingBox, ShiftByAPointMovesBothCorners) {
    // A box stored as east + 360 across the antimeridian, moved back west.
    bounding_box crossing{170, -10, 190, 10};
    const bounding_box west_of_greenwich{-179, -5, -160, 5};
    EXPECT_FALSE(crossing.intersects(west_of_greenwich));
    // The point is subtracted from both corners: 170 - 360 = -190 and 190 - 360 = -170. The
    // overlap with the other box then runs from -179 to -170 and from -5 to 5, which is 9 by 10.
    crossing -= Orv::vertex<double>{360, 0, 0};
    EXPECT_EQ(crossing, (bounding_box{-190, -10, -170, 10}));
    EXPECT_TRUE(crossing.intersects(west_of_greenwich));
    EXPECT_DOUBLE_EQ(crossing.intersection(west_of_greenwich).area(), 9 * 10);

    bounding_box b{0, 0, 1, 1};
    // Subtracting -1 moves the box east by 1, subtracting 2 moves it south by 2, and the z of 99
    // has no effect.
    b -= Orv::vertex<double>{-1, 2, 99};
    EXPECT_EQ(b, (bounding_box{1, -2, 2, -1}));
}

}  // namespace
