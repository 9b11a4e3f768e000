#include <gtest/gtest.h>

#include <math.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "geo2/grids/ErrorPolicy.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/OperationType.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// The position of the example, and its text.
const position_item kExample("B", 0x0112, {0.5, 1.0, 12.5});
const char* const kExampleText = "(0.500000000000000,1.000000000000000,12.500000000000000)";
const char* const kZeroText = "(0.000000000000000,0.000000000000000,0.000000000000000)";

std::string thrown_by(const error_policy& policy, bool height_only = false) {
    vertex<double> out;
    try {
        policy.apply(out, {1, 2, 3}, height_only);
    } catch (const geo_error& e) {
        return e.what();
    }
    return "nothing thrown";
}

TEST(ErrorPolicy, ApplyInEachMode) {
    enum class outcome { pass, nan_height, null_point, throws };
    struct Case {
        std::int32_t mode;
        bool height_only;
        outcome expected;
    };
    const Case cases[] = {
        {0, false, outcome::pass},       {0, true, outcome::pass},         {1, false, outcome::pass},
        {1, true, outcome::pass},        {2, false, outcome::null_point}, {2, true, outcome::nan_height},
        {3, false, outcome::throws},     {3, true, outcome::throws},       {7, false, outcome::pass},
        {7, true, outcome::pass},        {-1, false, outcome::pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " height only " << c.height_only);
        error_policy policy(c.mode);
        policy.set_message("out of the model");
        vertex<double> out{9, 9, 9};
        if (c.expected == outcome::throws) {
            EXPECT_EQ(thrown_by(policy, c.height_only), "out of the model");
            continue;
        }
        EXPECT_EQ(&policy.apply(out, {1, 2, 3}, c.height_only), &out);
        const bool nan_xy = c.expected == outcome::null_point;
        const bool nan_z = nan_xy || c.expected == outcome::nan_height;
        EXPECT_EQ(std::isnan(out.x), nan_xy);
        EXPECT_EQ(std::isnan(out.y), nan_xy);
        EXPECT_EQ(std::isnan(out.z), nan_z);
        if (!nan_xy) {
            EXPECT_EQ(out.x, 1.0);
            EXPECT_EQ(out.y, 2.0);
        }
        if (!nan_z) {
            EXPECT_EQ(out.z, 3.0);
        }
    }
}

TEST(ErrorPolicy, NullPointIsQuietNan) {
    for (double v : {null_point.x, null_point.y, null_point.z}) {
        EXPECT_TRUE(std::isnan(v));
        EXPECT_FALSE(::issignaling(v));
    }
}

TEST(ErrorPolicy, ThrowsItsMessageOrUnknownError) {
    OrvTest::test_operation op;
    error_policy policy(error_policy::policy_throw);
    EXPECT_EQ(thrown_by(policy), "Unknown error") << "no message built yet";
    policy.set_invalid_input(position_item("B", 0x0112, {1, 2.5, 0}), op.target(), op);
    EXPECT_EQ(policy.message(),
              "Invalid Input in operation: operation_geodetic_datum, input: "
              "(1.000000000000000,2.500000000000000,0.000000000000000), expected: "
              "(0.000000000000000,0.000000000000000,0.000000000000000)");
    EXPECT_EQ(thrown_by(policy), policy.message());

    policy.set_mode(3);
    EXPECT_EQ(policy.message(), "") << "set_mode empties the message";
    EXPECT_EQ(thrown_by(policy), "Unknown error");
    policy.set_message("replaced");
    EXPECT_EQ(thrown_by(policy), "replaced");
}

// The message names the operation's type code through the one table;
// codes outside it read "??".
TEST(ErrorPolicy, InvalidInputMessageByTypeCode) {
    EXPECT_EQ(kExample.to_string(), kExampleText);
    struct Case {
        std::int32_t type;
        const char* name;
    };
    const Case cases[] = {{0, "operation_null"},         {4, "operation_transformation_matrix"},
                          {11, "operation_tin_position"}, {14, "operation_norway_offshore"},
                          {15, "??"},                     {-1, "??"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const OrvTest::test_operation op(0x0112, 0x1011, c.type);
        error_policy policy(1);
        policy.set_invalid_input(kExample, op.target(), op);
        EXPECT_EQ(policy.message(), std::string("Invalid Input in operation: ") + c.name + ", input: " +
                                        kExampleText + ", expected: " + kZeroText);
        EXPECT_EQ(operation_type_name(c.type), c.name);
    }
    // Every code by its enumerator, against the name written out: the table's
    // order, not just its use.
    const std::pair<operation_type_code, const char*> every[] = {
        {operation_null, "operation_null"},
        {operation_geodetic_datum, "operation_geodetic_datum"},
        {operation_vertical_datum, "operation_vertical_datum"},
        {operation_engineering_datum, "operation_engineering_datum"},
        {operation_transformation_matrix, "operation_transformation_matrix"},
        {operation_transformation_poly, "operation_transformation_poly"},
        {operation_transformation_grid, "operation_transformation_grid"},
        {operation_transformation_geo, "operation_transformation_geo"},
        {operation_map_projection, "operation_map_projection"},
        {operation_grid_position, "operation_grid_position"},
        {operation_grid_height, "operation_grid_height"},
        {operation_tin_position, "operation_tin_position"},
        {operation_tin_height, "operation_tin_height"},
        {operation_fixed_shift, "operation_fixed_shift"},
        {operation_norway_offshore, "operation_norway_offshore"},
    };
    ASSERT_EQ(std::size(every), operation_type_names.size());
    for (const auto& [code, name] : every) {
        EXPECT_EQ(operation_type_name(code), name) << code;
        EXPECT_EQ(operation_type_names[static_cast<std::size_t>(code)], name) << code;
    }
}

// A matrix operation given a position of another system in throw mode: the
// whole message, the stored target as the expected position.
TEST(ErrorPolicy, MatrixOperationRefusesAnotherSystem) {
    transformation_matrix_operation op(std::make_unique<affine>());
    op.set_crs_names("ED50", "WGS 84", false);
    op.forward(position_item("ED50", 0x1011, {3657660.66, 255768.55, 5201382.11}));
    op.input_policy().set_mode(3);
    try {
        op.forward(kExample);
        ADD_FAILURE() << "no exception";
    } catch (const geo_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Invalid Input in operation: operation_transformation_matrix, input: ") + kExampleText +
                      ", expected: (3657660.660000000149012,255768.549999999988358,5201382.110000000335276)");
    }
}

}  // namespace
