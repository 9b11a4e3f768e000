// The step that every operation runs: the result reused within the
// tolerance box of the input, marked results never reused, inputs of another
// system handed to the input policy and never taken for results; and the
// geodetic datum operations that the geocentric transformations clone from
// their owner.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "geo2/grids/GeoError.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "tests/geo2/operations/TestOperation.h"
#include "tests/geo2/support/TestOwner.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::test_operation;
using OrvTest::test_owner;

constexpr std::uint16_t kDegrees = 0x0212;
constexpr vertex<double> kOther{1.0, 2.0, 3.0};

// A starting point of each kind.
vertex<double> start_of(std::uint16_t kind) {
    if (kind == kind_geocentric) return {3657660.66, 255768.55, 5201382.11};
    if (kind == kDegrees) return {4.5, 52.25, 10.0};
    return {0.0785, 0.9119, 10.0};
}

bool all_nan(const vertex<double>& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z); }

// Each row: a first forward at the start point, a second input, then the
// start point again. Offsets are millimetres on the Earth (the tolerance of
// every unit is 0.1 mm), along x.
TEST(StepConventions, ReuseMarksAndRefusedInputs) {
    enum class second { matching, other_system };
    struct Case {
        const char* what;
        std::uint16_t kind;
        double offset_mm;
        std::uint16_t mark;
        std::int32_t mode;
        second input;
        int calls_after_second;
        std::uint16_t mask_after_second;
        int calls_after_third;
    };
    const Case cases[] = {
        {"metres, same point", kind_geocentric, 0.0, 0, 1, second::matching, 1, 0x000F, 1},
        {"metres, 0.05 mm", kind_geocentric, 0.05, 0, 1, second::matching, 1, 0x000F, 1},
        {"metres, 0.2 mm", kind_geocentric, 0.2, 0, 1, second::matching, 2, 0x000F, 3},
        {"radians, same point", kind_geographic, 0.0, 0, 1, second::matching, 1, 0x000F, 1},
        {"radians, 0.05 mm", kind_geographic, 0.05, 0, 1, second::matching, 1, 0x000F, 1},
        {"radians, 0.2 mm", kind_geographic, 0.2, 0, 1, second::matching, 2, 0x000F, 3},
        {"degrees, same point", kDegrees, 0.0, 0, 1, second::matching, 1, 0x000F, 1},
        {"degrees, 0.05 mm", kDegrees, 0.05, 0, 1, second::matching, 1, 0x000F, 1},
        {"degrees, 0.2 mm", kDegrees, 0.2, 0, 1, second::matching, 2, 0x000F, 3},
        {"marked 0x0100", kind_geocentric, 0.0, 0x0100, 1, second::matching, 2, 0x010F, 3},
        {"marked 0x0400", kind_geocentric, 0.0, 0x0400, 1, second::matching, 2, 0x040F, 3},
        {"other system, mode 1", kind_geocentric, 0.0, 0, 1, second::other_system, 1, 0x010F, 2},
        {"other system, mode 2", kind_geocentric, 0.0, 0, 2, second::other_system, 1, 0x010F, 2},
        {"other system, mode 3", kind_geocentric, 0.0, 0, 3, second::other_system, 1, 0x000F, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_operation op(c.kind, kind_geocentric);
        op.mark = c.mark;
        op.input_policy().set_mode(c.mode);
        const vertex<double> start = start_of(c.kind);
        const position_item first("A", c.kind, start);
        op.forward(first);
        ASSERT_EQ(op.calls, 1);

        const double tolerance = op.source().tolerance;
        const position_item moved("A", c.kind, {start.x + c.offset_mm / 0.1 * tolerance, start.y, start.z});
        const position_item other("B", c.kind, kOther);
        const position_item& second = c.input == second::matching ? moved : other;
        if (c.mode == 3) {
            try {
                op.forward(second);
                ADD_FAILURE() << "no exception";
            } catch (const geo_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Invalid Input in operation: operation_geodetic_datum, input: " + other.to_string() +
                              ", expected: " + op.target().to_string());
            }
        } else {
            EXPECT_EQ(&op.forward(second), &op.target());
        }
        EXPECT_EQ(op.calls, c.calls_after_second);
        EXPECT_EQ(op.target().set_mask, c.mask_after_second);
        EXPECT_EQ(op.target().holds_point(), c.mask_after_second == 0x000F);
        if (c.input == second::other_system && c.mode == 1) {
            EXPECT_EQ(op.target().point, kOther) << "the input passed, not valid";
        }
        if (c.input == second::other_system && c.mode == 2) {
            EXPECT_TRUE(all_nan(op.target().point));
        }

        const position_item& third = op.forward(first);
        EXPECT_EQ(op.calls, c.calls_after_third);
        EXPECT_EQ(third.point, (vertex<double>{start.x + 1.0, start.y + 1.0, start.z + 1.0}))
            << "the start point's own result, never the passed one";
    }
}

// The reverse direction refuses in the same way and stores on the source.
TEST(StepConventions, ReverseRefusesIntoTheSource) {
    test_operation op;
    op.reverse(position_item("A", kind_geocentric, {5, 6, 7}));
    op.reverse(position_item("B", kind_geocentric, kOther));
    EXPECT_EQ(op.source().point, kOther);
    EXPECT_EQ(op.source().set_mask, 0x010F);
    EXPECT_EQ(op.reverse(position_item("A", kind_geocentric, {5, 6, 7})).point, (vertex<double>{4, 5, 6}));
    EXPECT_EQ(op.calls, 2);
}

// Without an owner no completion can reach another kind; with an owner the
// geocentric transformations use the datum operations they cloned.
TEST(StepConventions, CompletionsWithoutAnOwnerAnswerFalse) {
    test_operation plain;
    transformation_matrix_operation matrix(std::make_unique<affine>());
    matrix.set_crs_names("ED50", "WGS 84", false);
    matrix.set_crs_ids(4230, 4326, false);
    for (operation* op : {static_cast<operation*>(&plain), static_cast<operation*>(&matrix)}) {
        SCOPED_TRACE(op->type());
        position_item geocentric("ED50", 4230, kind_geocentric, start_of(kind_geocentric));
        EXPECT_FALSE(op->to_geographic(geocentric, position_item("ED50", 4230, kind_geographic)));
        EXPECT_EQ(geocentric.kind, kind_geocentric);
        position_item geographic("ED50", 4230, kind_geographic, start_of(kind_geographic));
        EXPECT_FALSE(op->to_geocentric(geographic, position_item("ED50", 4230, kind_geocentric)));
        EXPECT_EQ(geographic.kind, kind_geographic);
    }
}

TEST(StepConventions, DatumOperationsAreClonedOnceAndRenamed) {
    test_owner owner;
    const operation& ed50 = owner.add_datum("ED50", 4230, datum_ellipsoid::international_1924());
    transformation_matrix_operation op(std::make_unique<affine>());
    op.set_crs_names("ED50", "WGS 84", false);
    op.set_crs_ids(4230, 4326, false);
    EXPECT_EQ(op.source_datum_operation(), nullptr) << "nothing before an owner";
    op.load_datum_operations();
    EXPECT_EQ(owner.searches, 0);

    op.set_owner(&owner);
    position_item p("ED50", 4230, kind_geocentric, start_of(kind_geocentric));
    EXPECT_TRUE(op.to_geographic(p, position_item("ED50", 4230, kind_geographic)));
    EXPECT_EQ(p.kind, kind_geographic);
    EXPECT_EQ(owner.searches, 2) << "one search a side";
    ASSERT_NE(op.source_datum_operation(), nullptr);
    EXPECT_NE(op.source_datum_operation(), &ed50) << "a clone";
    EXPECT_EQ(op.target_datum_operation(), nullptr) << "the owner has no WGS 84";
    EXPECT_TRUE(op.to_geocentric(p, position_item("ED50", 4230, kind_geocentric)));
    EXPECT_EQ(owner.searches, 3) << "the missing side is asked again, the other not";

    owner.add_datum("WGS 84", 4326, datum_ellipsoid::wgs_84());
    op.load_datum_operations();
    ASSERT_NE(op.target_datum_operation(), nullptr);
    const operation* held = op.source_datum_operation();
    op.load_datum_operations();
    EXPECT_EQ(op.source_datum_operation(), held);
    EXPECT_EQ(owner.searches, 4);

    struct Case {
        bool swap;
        const char* source;
        const char* target;
    };
    for (const Case c : {Case{false, "ED50 (a)", "WGS 84 (b)"}, Case{true, "WGS 84 (b)", "ED50 (a)"}}) {
        SCOPED_TRACE(c.swap);
        op.set_crs_names("ED50 (a)", "WGS 84 (b)", c.swap);
        op.set_crs_ids(1, 2, c.swap);
        for (const auto& [datum, name, id] : {std::tuple{op.source_datum_operation(), c.source, c.swap ? 2 : 1},
                                              std::tuple{op.target_datum_operation(), c.target, c.swap ? 1 : 2}}) {
            EXPECT_EQ(datum->source().crs_name, name);
            EXPECT_EQ(datum->target().crs_name, name);
            EXPECT_EQ(datum->source().crs_id, id);
            EXPECT_EQ(datum->target().crs_id, id);
        }
    }
    EXPECT_TRUE(op.source_datum_operation()->has_any_result());
    op.clear_points();
    EXPECT_FALSE(op.source_datum_operation()->has_any_result()) << "cleared with the operation";
    EXPECT_EQ(owner.searches, 4);
}

}  // namespace
