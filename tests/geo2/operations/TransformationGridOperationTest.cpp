// The composite grid operation (its parts, their numbering and setters) and
// a projection whose grid operation corrects the projected side, on a
// synthetic pair of easting and northing grids.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationGridOperation.h"
#include "geo2/operations/TransformationMatrixOperation.h"
#include "geo2/projections/MapProjection.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/operations/ProjectionTestTransforms.h"
#include "tests/geo2/support/GridWriter.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// A spherical projection at namespace scope, so it outlives the definitions in the tests that are
// handed its address.
const test::sphere_lambert national_grid(6371000.0, 0.9);

// The projected-grid operation of the national grid's definition (its grid
// files need not exist), with an identity Helmert part.
std::unique_ptr<transformation_grid_operation> projected_grid_operation() {
    const auto definition = make_ostn02_transformation(&national_grid);
    std::unique_ptr<operation> made;
    definition->new_operation(made);
    // The cast gives null for another type and also when no operation was made, so callers assert
    // on the result before using it.
    auto op = std::unique_ptr<transformation_grid_operation>(dynamic_cast<transformation_grid_operation*>(made.release()));
    // The definition brings no matrix of its own; without this identity part the numbering test
    // would have no Helmert nodes to check.
    if (op) op->set_matrix_operation(std::make_unique<transformation_matrix_operation>(std::make_unique<identity>()));
    return op;
}

TEST(TransformationGridOperation, NodesOfAProjectedGridFromZero) {
    const QuietFail quiet(1);
    const auto op = projected_grid_operation();
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->first_projection_operation(), nullptr);
    // The return value is the next free number: five operations with a source and a target node
    // each use up 0 to 9. The whole operation takes the outer pair, 0 and 9, and its parts share 1
    // to 8 in the order of the table.
    EXPECT_EQ(op->assign_nodes(0), 10);
    const struct {
        const char* part;
        const operation* op;
        std::int32_t source, target;
    } nodes[] = {
        {"the operation", op.get(), 0, 9},
        {"first projection", op->first_projection_operation(), 1, 2},
        {"shift", op->shift_operation(), 3, 4},
        {"second projection", op->second_projection_operation(), 5, 6},
        {"Helmert part", op->matrix_operation(), 7, 8},
    };
    for (const auto& n : nodes) {
        SCOPED_TRACE(n.part);
        EXPECT_EQ(n.op->source_node(), n.source);
        EXPECT_EQ(n.op->target_node(), n.target);
    }
    // The node search reaches the parts, not the Helmert part.
    EXPECT_EQ(op->find_node(4), op->shift_operation());
    // Either end finds an operation: 4 is the target of the shift, 5 the source of the second
    // projection, 9 the target of the whole. Node 7 was numbered too and still gives null.
    EXPECT_EQ(op->find_node(5), op->second_projection_operation());
    EXPECT_EQ(op->find_node(9), op.get());
    EXPECT_EQ(op->find_node(7), nullptr);
}

TEST(TransformationGridOperation, HalfAPairOfProjectionsDeletesBoth) {
    const QuietFail quiet(1);
    const auto op = projected_grid_operation();
    ASSERT_NE(op, nullptr);
    // A missing half drops the other as well, so the operation is not left with a single
    // projection to run.
    op->set_projection_operations(make_projection_operation(clone_projection(national_grid)), nullptr);
    EXPECT_EQ(op->first_projection_operation(), nullptr);
    EXPECT_EQ(op->second_projection_operation(), nullptr);
    // A full pair takes the owner's place again.
    op->set_projection_operations(make_projection_operation(clone_projection(national_grid)),
                                  make_projection_operation(clone_projection(national_grid)));
    EXPECT_NE(op->first_projection_operation(), nullptr);
    // The matrix can be dropped by itself, so the copy below is taken from an operation with
    // projections but no Helmert part.
    op->set_matrix_operation(nullptr);
    EXPECT_EQ(op->matrix_operation(), nullptr);
    std::unique_ptr<operation> copy;
    op->clone(copy);
    const auto& c = dynamic_cast<const transformation_grid_operation&>(*copy);
    EXPECT_NE(c.first_projection_operation(), op->first_projection_operation());
    EXPECT_NE(c.second_projection_operation(), nullptr);
}

TEST(TransformationGridOperation, WithoutAShiftNothingRuns) {
    transformation_grid_operation op(nullptr, nullptr);
    const position_item p(std::string(), -1, 0x1011, {1, 2, 3});
    // Both constructor arguments were null, so each direction throws before any point is computed;
    // valid_result reports the same state with another exception type.
    EXPECT_THROW(op.forward(p), invalid_transformation);
    EXPECT_THROW(op.reverse(p), invalid_transformation);
    EXPECT_THROW(op.valid_result(-1, 0x1011), undefined_result);
}

// A pair of easting and northing grids around a point of the projection:
// the correction comes after the projection and is undone before its
// inverse.
TEST(ProjectionOperation, SyntheticEastNorthGridBetweenProjectionAndInverse) {
    const vertex<double> geographic{0.05, 0.8, 12.0};
    vertex<double> plain;
    national_grid.apply(plain, geographic);
    // Eleven nodes 1000 apart span 10000, and the origin is the rounded-down point less 5000. For
    // an x of 123456 that is 118000 to 128000, so the point falls in a middle cell and not at an
    // edge.
    const OrvTest::grid_geometry g{11, 11, std::floor(plain.x / 1000.0) * 1000.0 - 5000.0,
                                   std::floor(plain.y / 1000.0) * 1000.0 - 5000.0, 1000.0, 1000.0};
    OrvTest::scratch_files files;
    const auto write = [&](const char* name, double value) {
        OrvTest::grid_nodes nodes{g.columns, g.rows, {}};
        // The same value at each node makes the interpolated correction independent of where in
        // the grid the point lies.
        for (std::uint32_t i = 0; i < g.columns * g.rows; ++i) nodes.values.push_back({value, 0.0});
        OrvTest::grid_writer w;
        w.header = OrvTest::eednnd_header(g);
        w.y_ascending = false;
        return files.write(name, w.write(nodes));
    };
    shift_projected shift;
    shift.first_file = write("synthetic_e.grd", 10.0);
    shift.second_file = write("synthetic_n.grd", -5.0);

    projection definition;
    definition.set_map_projection(&national_grid);
    definition.set_grid_shift(&shift);
    std::unique_ptr<operation> made;
    definition.new_operation(made);
    auto* op = dynamic_cast<projection_operation*>(made.get());
    ASSERT_NE(op, nullptr);
    ASSERT_NE(op->grid_operation(), nullptr);
    op->set_crs_name("Sphere");
    // The identifier has to reach the inner grid operation as well, which the next check reads
    // back.
    op->set_crs_id(3);
    EXPECT_EQ(op->grid_operation()->source().crs_id, 3);
    EXPECT_EQ(op->assign_nodes(0), 4) << "the grid numbered between the sides";
    EXPECT_EQ(op->grid_operation()->source_node(), 1);
    EXPECT_EQ(op->target_node(), 3);

    const position_item& grid = op->forward(position_item("Sphere", 3, kind_geographic, geographic));
    EXPECT_LT(grid.set_mask, 256);
    // Only the size of the correction is compared, so the check holds for either sign.
    EXPECT_NEAR(std::fabs(grid.point.x - plain.x), 10.0, 1e-6);
    EXPECT_NEAR(std::fabs(grid.point.y - plain.y), 5.0, 1e-6);
    // Copied by value, because the results are cleared before the corrected point is used again.
    const vertex<double> corrected = grid.point;
    op->clear_points();
    EXPECT_FALSE(op->grid_operation()->has_any_result());
    const position_item& back = op->reverse(position_item("Sphere", 3, kind_projected, corrected));
    // The tolerance proves that the correction is undone first: 10 m left over on a radius of
    // 6371000 m would be about 1.6e-6 radians, far above 1e-12.
    EXPECT_NEAR(back.point.x, geographic.x, 1e-12);
    EXPECT_NEAR(back.point.y, geographic.y, 1e-12);
    // Another system is refused, marked doubtful.
    EXPECT_GE(op->forward(position_item("Other", 4, kind_geographic, geographic)).set_mask, 256);

    op->release();
    // After release the transform is gone, and running the operation throws instead of returning a
    // doubtful result.
    EXPECT_EQ(op->forward_transform(), nullptr);
    EXPECT_THROW(op->forward(position_item("Sphere", 3, kind_geographic, geographic)), invalid_transformation);
}

}  // namespace
