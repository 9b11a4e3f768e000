// EPSG extents: the cache filled on first use, the fixed and loose area
// names, the point test across the date line and the overlap measure.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/geo2/support/EpsgCacheAccess.h"

namespace Orv::geo2 {
namespace {

// Checks how epsg_database finds extents by code and by name, tests points against them and
// measures their overlap, all on a small dataset with made-up boxes at the awkward spots. Tests
// that need data build their own reader from that dataset, so a cache filled in one test can't
// change another. Where the cache could matter, a test runs its lookups twice on one reader, first
// without load_extents and then after it. The last test runs the same calls on a reader that has
// no dataset behind it.
test::epsg_dataset_builder extent_dataset() {
    test::epsg_dataset_builder b = test::epsg_fixture();
    // The limits go in as west, east, south, north, the order set_user_extent and the degree_area
    // constructor also take; the bounds struct below uses another order.
    test::add_extent(b, 3744, "Europe - Ireland (Republic and Ulster) - on- and offshore", -10.6, -5.33, 51.33, 55.4);
    test::add_extent(b, 2792, "UK - Great Britain mainland onshore", -7.06, 1.8, 49.93, 58.71);
    test::add_extent(b, 1372, "USA - Alabama", -88.48, -84.89, 30.14, 35.02);
    // An extent named like a fixed name, found by name before the cache loads.
    test::add_extent(b, 9102, "Great Britain", -8.0, 2.0, 49.0, 61.0);
    // East is less than west here, which marks a box across the date line; reading it back gives
    // 170 to 190.
    test::add_extent(b, 9101, "Test across the date line", 170.0, -170.0, -10.0, 10.0);
    test::add_extent(b, 9103, "Test Pacific", 170.0, -70.0, -60.0, 60.0);
    test::add_extent(b, 9104, "Test west of the date line", -170.0, -150.0, -10.0, 10.0);
    test::add_extent(b, 9110, "Test O'Brien's area", 1.0, 2.0, 1.0, 2.0);
    // Paired with the 100X row below: if the percent sign acted as a wildcard, this name would
    // match both.
    test::add_extent(b, 9111, "Test 100% area", 3.0, 4.0, 3.0, 4.0);
    test::add_extent(b, 9112, "Test 100X area", 5.0, 6.0, 5.0, 6.0);
    test::add_extent(b, 9120, "Test square", 0.0, 10.0, 0.0, 10.0);
    test::add_extent(b, 9121, "Test touching square", 10.0, 20.0, 0.0, 10.0);
    test::add_extent(b, 9122, "Test east of the date line", -175.0, -165.0, -10.0, 10.0);
    // South equals north, so the area is zero and an overlap share of this box has no usable
    // divisor.
    test::add_extent(b, 9123, "Test flat box", 0.0, 10.0, 5.0, 5.0);
    return b;
}

// Ordered as two corners, west and south and then east and north, so limits can't be copied over
// from add_extent calls unchanged.
struct bounds {
    double west, south, east, north;
};

// Compares exactly, without a tolerance; the callers pass whole degrees, which a double holds
// exactly.
void expect_bounds(const degree_area& area, const bounds& b, const std::string& what) {
    EXPECT_EQ(static_cast<double>(area.west()), b.west) << what;
    EXPECT_EQ(static_cast<double>(area.south()), b.south) << what;
    EXPECT_EQ(static_cast<double>(area.east()), b.east) << what;
    EXPECT_EQ(static_cast<double>(area.north()), b.north) << what;
}

TEST(EpsgExtents, ReadExtent) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    // The unloaded pass has to come first, since the loaded cache stays with the reader.
    for (const bool loaded : {false, true}) {
        if (loaded) reader.load_extents();
        degree_area area;
        ASSERT_TRUE(reader.read_extent(9101, area));
        EXPECT_EQ(area.name(), "Test across the date line");
        EXPECT_EQ(area.item_authority().name(), "EPSG");
        EXPECT_EQ(area.authority_code(), 9101);
        expect_bounds(area, {170.0, -10.0, 190.0, 10.0}, "east + 360");
        // Filled with known values so that the failed reads below can show they leave the caller's
        // area alone.
        degree_area untouched("kept", 1.0, 2.0, 3.0, 4.0);
        EXPECT_FALSE(reader.read_extent(0, untouched));
        EXPECT_FALSE(reader.read_extent(424242, untouched));
        EXPECT_EQ(untouched.name(), "kept");
    }
    EXPECT_TRUE(epsg_cache_access(reader).extents_loaded());
}

TEST(EpsgExtents, AreaByNameBeforeAndAfterTheCache) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    struct row {
        const char* name;
        bool found_before;
        std::int32_t before;
        // Zero stands for not found in the loaded pass.
        std::int32_t after;
    };
    // Great Britain changes its answer: 9102 by its stored name before the load, 2792 through the
    // fixed name after it. The short and fixed names miss before the load, so area_by_name doesn't
    // fill the cache itself.
    const row rows[] = {
        {"Republic of Ireland", false, 0, 3744},
        {"Great Britain", true, 9102, 2792},
        {"Alabama", false, 0, 1372},
        {"USA - Alabama", true, 1372, 1372},
        {"Test O'Brien's area", true, 9110, 9110},
        {"Test 100% area", true, 9111, 9111},
        {"Test 100", false, 0, 0},
        {"%", false, 0, 0},
    };
    for (const bool loaded : {false, true}) {
        if (loaded) reader.load_extents();
        for (const row& r : rows) {
            degree_area area;
            const bool expected = loaded ? r.after != 0 : r.found_before;
            EXPECT_EQ(reader.area_by_name(r.name, area), expected) << r.name << " loaded " << loaded;
            if (expected) {
            EXPECT_EQ(area.authority_code(), loaded ? r.after : r.before) << r.name;
        }
        }
    }
}

TEST(EpsgExtents, FixedNameWithoutItsExtent) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    degree_area area("kept", 1.0, 2.0, 3.0, 4.0);
    // Corsica's extent 1327 is not in the dataset.
    EXPECT_FALSE(reader.area_by_name("Corsica", area));
    reader.load_extents();
    // After the load the fixed name is found even though its extent has no row; the result then
    // covers the whole world, and code 1327 reads back the same way.
    ASSERT_TRUE(reader.area_by_name("Corsica", area));
    EXPECT_EQ(area.name(), "");
    expect_bounds(area, {-180.0, -90.0, 180.0, 90.0}, "whole world");
    degree_area cached;
    EXPECT_TRUE(reader.read_extent(1327, cached));
    expect_bounds(cached, {-180.0, -90.0, 180.0, 90.0}, "cached");
}

TEST(EpsgExtents, AreaContains) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    struct row {
        const char* name;
        double longitude, latitude;
        bool inside;
    };
    // Edges count as inside, and a longitude is also tried a full turn away. For Test Pacific, 100
    // fails because neither 100, 460 nor -260 lies in 170 to 290.
    const row rows[] = {
        {"Test Pacific", -100.0, 0.0, true},  // -100 + 360 = 260 in 170 .. 290
        {"Test Pacific", 200.0, 0.0, true},
        {"Test Pacific", 100.0, 0.0, false},
        {"Test west of the date line", 200.0, 0.0, true},  // 200 - 360 = -160
        {"Test west of the date line", 220.0, 0.0, false},
        {"Test west of the date line", -160.0, 10.0, true},  // on the north edge
        {"Test square", 0.0, 0.0, true},                     // corner
        {"Test square", 10.0, 10.0, true},
        {"Test square", 10.000001, 5.0, false},
        {"Test square", 5.0, -0.000001, false},
        {"No such area", 0.0, 0.0, false},
    };
    for (const bool loaded : {false, true}) {
        if (loaded) reader.load_extents();
        for (const row& r : rows) {
            degree_area area;
            EXPECT_EQ(reader.area_contains(r.name, area, r.longitude, r.latitude), r.inside)
                << r.name << " " << r.longitude << " " << r.latitude;
        }
    }
    const degree_area box(-1.0, 1.0, -2.0, 2.0);
    // The south-east corner, which also pins the constructor's argument order.
    EXPECT_TRUE(box.contains(1.0, -2.0));
    EXPECT_FALSE(box.contains(1.5, 0.0));
}

TEST(EpsgExtents, ExtentOverlap) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    struct row {
        std::int64_t a, b;
        double overlap;
    };
    // The overlap is the shared area divided by the first extent's area, so order matters. Extent
    // 9122 shifts to 185 to 195 and shares 5 degrees with 170 to 190: 5 of 10 gives 0.5, and the
    // other way round 5 of 20 gives 0.25. Code 0 on either side gives 1, an unknown code or a
    // shared edge 0.
    const row rows[] = {
        {9120, 9120, 1.0},  {9120, 0, 1.0},      {0, 9120, 1.0},     {9120, 9121, 0.0},
        {9122, 9101, 0.5},  {9101, 9122, 0.25},   {9120, 424242, 0.0}, {9123, 9120, 0.0},
        {1294, 1262, 1.0},  {1262, 1294, (42.16 - 36.95) * (9.56 - 6.19) / (360.0 * 180.0)},
    };
    for (const row& r : rows) EXPECT_NEAR(reader.extent_overlap(r.a, r.b), r.overlap, 1e-12) << r.a << " " << r.b;
    // Nothing here calls load_extents, so extent_overlap must have filled the cache.
    EXPECT_TRUE(epsg_cache_access(reader).extents_loaded());
}

TEST(EpsgExtents, UserExtentAndCrsExtent) {
    test::test_reader data(extent_dataset());
    epsg_database& reader = data.reader;
    reader.set_user_extent(170.0, -170.0, -10.0, 10.0);
    // The user extent is set before the cache is filled, so the checks below also show that it
    // isn't lost when the overlap needs the other extents.
    EXPECT_FALSE(epsg_cache_access(reader).extents_loaded());
    EXPECT_DOUBLE_EQ(reader.extent_overlap(100000, 9101), 1.0);
    degree_area area;
    ASSERT_TRUE(reader.read_extent(100000, area));
    EXPECT_EQ(area.name(), "USER-DEFINED");
    EXPECT_EQ(area.authority_code(), 100000);
    expect_bounds(area, {170.0, -10.0, 190.0, 10.0}, "user");
    // A second call reuses code 100000 and replaces the earlier box.
    reader.set_user_extent(0.0, 1.0, 0.0, 1.0);
    ASSERT_TRUE(reader.read_extent(100000, area));
    expect_bounds(area, {0.0, 0.0, 1.0, 1.0}, "replaced");

    EXPECT_EQ(reader.crs_extent_code(4326), 1262);
    EXPECT_EQ(reader.crs_extent_code(0), 0);
}

TEST(EpsgExtents, WithoutConnection) {
    epsg_database reader("");
    degree_area area("kept", 1.0, 2.0, 3.0, 4.0);
    EXPECT_FALSE(reader.read_extent(1262, area));
    EXPECT_FALSE(reader.area_by_name("Earth", area));
    EXPECT_FALSE(reader.area_contains("Earth", area, 0.0, 0.0));
    EXPECT_EQ(area.name(), "kept");
    // An extent against itself would give 1 with data; without any, the result is 0.
    EXPECT_EQ(reader.extent_overlap(1262, 1262), 0.0);
    // Lookups that fail must not mark the cache as loaded.
    EXPECT_FALSE(epsg_cache_access(reader).extents_loaded());
}

}  // namespace
}  // namespace Orv::geo2
