#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geo2/grids/ErrorPolicy.h"
#include "geo2/grids/GeoError.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

TEST(ErrorPolicy, ApplyInEachMode) {
    struct Case {
        std::int32_t mode;
        bool height_only;
        bool nan_xy;
        bool nan_z;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, false, false, false}, {2, false, true, true},
        {2, true, false, true},   {7, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " height only " << c.height_only);
        const error_policy policy(c.mode);
        vertex<double> out{9, 9, 9};
        EXPECT_EQ(&policy.apply(out, {1, 2, 3}, c.height_only), &out);
        EXPECT_EQ(std::isnan(out.x), c.nan_xy);
        EXPECT_EQ(std::isnan(out.y), c.nan_xy);
        EXPECT_EQ(std::isnan(out.z), c.nan_z);
        if (!c.nan_xy) {
            EXPECT_EQ(out.x, 1.0);
        }
        if (!c.nan_z) {
            EXPECT_EQ(out.z, 3.0);
        }
    }
}

std::string thrown_by(const error_policy& policy) {
    vertex<double> out;
    try {
        policy.apply(out, {1, 2, 3}, false);
    } catch (const geo_error& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(ErrorPolicy, ThrowsItsMessageOrUnknownError) {
    OrvTest::test_operation op;
    error_policy policy(3);
    policy.set_invalid_input(position_item("B", 0x0112, {1, 2.5, 0}), op.target(), op);
    EXPECT_EQ(policy.message(),
              "Invalid Input in operation: operation_geodetic_datum, input: "
              "(1.000000000000000,2.500000000000000,0.000000000000000), expected: "
              "(0.000000000000000,0.000000000000000,0.000000000000000)");
    EXPECT_EQ(thrown_by(policy), policy.message());

    policy.set_mode(3);
    EXPECT_EQ(policy.message(), "") << "set_mode empties the message";
    EXPECT_EQ(thrown_by(policy), "Unknown error");
}

}  // namespace
