// The walks between the CRSs of one datum, with the links they append, on
// a datum linked as the EPSG dataset links its CRSs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgCrsChainDataset.h"

namespace Orv::geo2 {
namespace {

using i = std::int64_t;
namespace chain = test::chain;

test::epsg_dataset_builder relations_dataset() {
    test::epsg_dataset_builder b = test::crs_chain_dataset();
    // A geographic 2D CRS without a base.
    test::add_crs(b, 7976, "Test GCS without base", "geographic 2D", i{6422}, i{chain::datum});
    // A geocentric CRS under two geographic 3D CRSs, neither based on the other.
    test::add_crs(b, 7977, "Test geocentric, two 3D", "geocentric", i{6500}, i{chain::datum});
    test::add_crs(b, 7978, "Test 3D first", "geographic 3D", i{6423}, i{chain::datum}, i{7977});
    test::add_crs(b, 7979, "Test 3D second", "geographic 3D", i{6423}, i{chain::datum}, i{7977});
    // A geographic 3D CRS above the code range the walk accepts.
    test::add_crs(b, 7980, "Test geocentric, high 3D", "geocentric", i{6500}, i{chain::datum});
    test::add_crs(b, 40000, "Test 3D high code", "geographic 3D", i{6423}, i{chain::datum}, i{7980});
    return b;
}

using EpsgCrsRelations = test::shared_reader_suite<relations_dataset>;

struct walk_case {
    i code;
    const char* kind;
    i expected;
    epsg_code_pairs pairs;
};

TEST_F(EpsgCrsRelations, GeocentricCrsOf) {
    const walk_case cases[] = {
        {chain::geocentric, "geocentric", chain::geocentric, {}},
        {chain::geographic_3d, "geographic 3D", chain::geocentric, {}},
        {chain::geographic_2d, "geographic 2D", chain::geocentric, {{chain::geographic_2d, chain::geocentric}}},
        {chain::projected, "projected", chain::geocentric, {{chain::geographic_2d, chain::geocentric}}},
        {chain::compound_on_projected, "compound", chain::geocentric, {{chain::geographic_2d, chain::geocentric}}},
        // Walked by its geographic 2D part: one base link fewer than over a
        // projected part.
        {chain::compound_on_geographic, "compound", chain::geocentric, {{chain::geographic_2d, chain::geocentric}}},
        {7976, "geographic 2D", 0, {}},
        {chain::geographic_2d, "Geographic 2D", 0, {}},
        {chain::geographic_2d, "vertical", 0, {}},
        {0, "geographic 3D", 0, {}},
        {5714, "compound", 0, {}},
    };
    for (const walk_case& c : cases) {
        epsg_code_pairs pairs{{1, 2}};
        EXPECT_EQ(reader().geocentric_crs_of(c.code, c.kind, pairs), c.expected) << c.code << " " << c.kind;
        epsg_code_pairs expected{{1, 2}};
        expected.insert(expected.end(), c.pairs.begin(), c.pairs.end());
        EXPECT_EQ(pairs, expected) << c.code << " " << c.kind << ": appended after the pairs already there";
    }
}

TEST_F(EpsgCrsRelations, Geographic3dCrsOf) {
    const walk_case cases[] = {
        {chain::geocentric, "geocentric", chain::geographic_3d, {}},
        {7977, "geocentric", 0, {}},
        {7980, "geocentric", 0, {}},
        {chain::geographic_3d, "geographic 3D", chain::geographic_3d, {}},
        {chain::geographic_2d, "geographic 2D", chain::geographic_3d, {{chain::geographic_2d, chain::geographic_3d}}},
        {7976, "geographic 2D", 0, {}},
        {chain::projected, "projected", 0, {}},
    };
    for (const walk_case& c : cases) {
        epsg_code_pairs pairs;
        EXPECT_EQ(reader().geographic_3d_crs_of(c.code, c.kind, pairs), c.expected) << c.code << " " << c.kind;
        EXPECT_EQ(pairs, c.pairs) << c.code << " " << c.kind;
    }
}

TEST_F(EpsgCrsRelations, Geographic2dCrsOf) {
    const walk_case cases[] = {
        {chain::geocentric, "geocentric", chain::geographic_2d, {}},
        {chain::geographic_2d, "geographic 2D", chain::geographic_2d, {}},
        {chain::geographic_3d, "geographic 3D", chain::geographic_2d, {}},
        {7977, "geocentric", 0, {}},
        {chain::projected, "projected", 0, {}},
    };
    for (const walk_case& c : cases) {
        EXPECT_EQ(reader().geographic_2d_crs_of(c.code, c.kind), c.expected) << c.code << " " << c.kind;
    }
}

TEST_F(EpsgCrsRelations, BaseCrsCode) {
    struct base_case {
        i code;
        const char* kind;
        i expected;
    };
    const base_case cases[] = {
        {chain::geographic_3d, "geographic 3D", chain::geocentric},
        {40000, "geographic 3D", 7980},
        // A geocentric CRS without a base, and a code the dataset has not.
        {chain::geocentric, "geocentric", 0},
        {123456, "geocentric", 0},
        // The other kinds are their own base, whatever the dataset stores.
        {chain::geographic_2d, "geographic 2D", chain::geographic_2d},
        {chain::projected, "projected", chain::projected},
        {chain::geographic_3d, "", 0},
    };
    for (const base_case& c : cases)
        EXPECT_EQ(reader().base_crs_code(c.code, c.kind), c.expected) << c.code << " " << c.kind;
}

TEST_F(EpsgCrsRelations, ProjectionConversionOfCrs) {
    EXPECT_EQ(reader().projection_conversion_of_crs(chain::projected), chain::conversion);
    EXPECT_EQ(reader().projection_conversion_of_crs(32631), 16031);
    EXPECT_EQ(reader().projection_conversion_of_crs(4326), 0);
    EXPECT_EQ(reader().projection_conversion_of_crs(123456), 0);
}

TEST(EpsgCrsRelationsClosed, FailedStepsGiveZero) {
    test::test_reader data(relations_dataset());
    data.reader.close();
    data.reader.set_error(0, nullptr, "marker");
    EXPECT_EQ(data.reader.projection_conversion_of_crs(chain::projected), 0);
    EXPECT_EQ(data.reader.last_error_text(), "SQLITE_OK : marker") << "the conversion query records nothing";
    epsg_code_pairs pairs;
    EXPECT_EQ(data.reader.geocentric_crs_of(chain::geographic_2d, "geographic 2D", pairs), 0);
    EXPECT_TRUE(pairs.empty());
    EXPECT_NE(data.reader.last_error_text(), "SQLITE_OK : marker") << "the base query leaves its error";
}

}  // namespace
}  // namespace Orv::geo2
