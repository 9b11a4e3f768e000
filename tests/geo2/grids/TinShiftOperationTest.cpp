/*
 * Runs the TIN height operation from its definition to the shifted point. A definition names a
 * file and a format, new_operation builds the operation, the loader registered for that format
 * fills the model, and forward subtracts the model height from z while reverse adds it. Loaders
 * therefore have to be registered before an operation is made. A point without a height is marked
 * in set_mask, and the operation's failure policy decides whether its z is kept, becomes NaN or
 * raises an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinShift.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTinTest::ScopedProject;

// z = 40 + 0.001 x - 0.002 y over 0..1000 x 0..1000.
double Plane(double x, double y) { return 40.0 + 0.001 * x - 0.002 * y; }

Orv::cad::pro::project_layer Geoid(std::vector<OrvTinTest::point3> points, std::vector<Orv::cg::triangle> triangles) {
    return {"GEOIDPOINTS", std::move(points), std::move(triangles)};
}

// The four corners in counter-clockwise order, split along the diagonal from (0, 0) to (1000,
// 1000). All heights lie on Plane, for example 41 at (1000, 0) and 39 at (1000, 1000), so either
// triangle must reproduce Plane at any point it covers, and points on the diagonal get the same
// height from both.
Orv::cad::pro::project SquareProject() {
    return {{Geoid({{0, 0, Plane(0, 0)}, {1000, 0, Plane(1000, 0)}, {1000, 1000, Plane(1000, 1000)},
                    {0, 1000, Plane(0, 1000)}},
                   {{0, 1, 2}, {0, 2, 3}})}};
}

position_item At(double x, double y, double z) { return position_item(std::string(), kind_projected, {x, y, z}); }

class TinOperation : public ::testing::Test {
protected:
    // The operation looks its loader up by format name while it is being constructed, so the pro
    // and kgf prototypes have to be in place before a test body calls Make.
    void SetUp() override {
        grid_loader_registry::register_builtin();
        pro::pro_loader().register_prototype();
        kgf::kgf_loader().register_prototype();
    }
    void TearDown() override { grid_loader_registry::register_builtin(); }

    // The model is loaded inside new_operation, so a missing file throws from here and not from
    // forward, unless a QuietFail of 1 is in force.
    std::unique_ptr<operation> Make(const std::string& path) {
        shift_pro s;
        s.set_file_name(path);
        std::unique_ptr<operation> op;
        s.new_operation(op);
        return op;
    }
    OrvTest::TestFolder folder_{"tin_operation"};
};

TEST_F(TinOperation, DefinitionsMakeTheHeightOperation) {
    // The plain definition has no format: its file_format stays -1, its format name empty and its
    // interpolation -1, while the two derived ones bring their own values.
    const struct {
        std::unique_ptr<shift_tin> s;
        std::int32_t format;
        const char* format_name;
    } cases[] = {{std::make_unique<shift_tin>(), -1, ""},
                 {std::make_unique<shift_pro>(), 19, "pro"},
                 {std::make_unique<shift_kgf>(), 20, "kgf"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.s->name(), "TIN shift");
        EXPECT_EQ(c.s->shift_method, 1);
        EXPECT_EQ(c.s->component_mask, 0xF0);
        EXPECT_EQ(c.s->coordinate_kind, 0x1014);
        EXPECT_EQ(c.s->file_format, c.format);
        EXPECT_EQ(c.s->interpolation, c.format < 0 ? -1 : 2);
        EXPECT_EQ(c.s->operation_type(), 12);
        c.s->set_file_name("model.pro");
        std::unique_ptr<shift> copy;
        c.s->clone(copy);
        EXPECT_TRUE(c.s->equals_files(*copy));
        auto& tin = dynamic_cast<shift_tin&>(*copy);
        EXPECT_EQ(tin.file_name, "model.pro");
        // Only the case of the letters changes, which separates the two comparisons: equals_files
        // turns false while equals stays true.
        tin.file_name = "MODEL.pro";
        EXPECT_FALSE(c.s->equals_files(*copy)) << "file names compared exactly";
        EXPECT_TRUE(c.s->equals(*copy));
        std::unique_ptr<operation> op;
        // No test writes model.pro, so without the switch the missing file would throw out of
        // new_operation. With it an operation without a model comes back, which is enough to check
        // its type and units.
        const QuietFail quiet(1);
        c.s->new_operation(op);
        ASSERT_NE(op, nullptr);
        auto& height = dynamic_cast<tin_height_operation&>(*op);
        EXPECT_EQ(height.type(), 12);
        EXPECT_EQ(height.format_name, c.format_name);
        EXPECT_EQ(height.unit_word, 0x10F0);
        EXPECT_EQ(height.source().kind, 0x1014);
        // With this mask the definition stands for no operation: the type is 0 and new_operation
        // empties the pointer it is given, even though that still holds the earlier operation. The
        // reference height dangles from then on.
        c.s->component_mask = 0x0F;
        EXPECT_EQ(c.s->operation_type(), 0);
        c.s->new_operation(op);
        EXPECT_EQ(op, nullptr);
    }
}

TEST_F(TinOperation, InsideOutsideAndInsideAgain) {
    const ScopedProject project(folder_.File("square.pro"), SquareProject());
    auto op = Make(project.Path());
    auto& tin = dynamic_cast<tin_height_operation&>(*op);
    ASSERT_EQ(tin.model.triangles.size(), 2u);
    ASSERT_NE(tin.loader, nullptr);
    // The order matters: an inside point follows each miss, so a miss that stuck in the operation
    // would show. (200, 300) lies in the upper triangle, where Plane is 40 + 0.2 - 0.6 = 39.6 and
    // z becomes 60.4; (700, 100) lies in the lower one. (1000, 1000) is a corner, (500, 500) is on
    // the shared diagonal, and -0.01 misses the left edge by more than the tolerance of 1e-4.
    const struct {
        double x, y;
        std::uint16_t flags;
    } points[] = {{200, 300, 0x000F}, {1500, 300, 0x020F}, {700, 100, 0x000F}, {1000, 1000, 0x000F},
                  {500, 500, 0x000F}, {-0.01, 500, 0x020F}, {500, 500, 0x000F}};
    for (const auto& p : points) {
        const position_item& out = op->forward(At(p.x, p.y, 100.0));
        EXPECT_EQ(out.set_mask & 0x0FFF, p.flags) << p.x << ", " << p.y;
        EXPECT_EQ(out.point.x, p.x);
        if (p.flags == 0x000F) {
            EXPECT_NEAR(out.point.z, 100.0 - Plane(p.x, p.y), 1e-9);
        } else {
            EXPECT_EQ(out.point.z, 100.0) << "passed unchanged by the operation's own policy";
        }
    }
}

TEST_F(TinOperation, ThePolicyDecidesForPointsOutside) {
    const ScopedProject project(folder_.File("square.pro"), SquareProject());
    auto op = Make(project.Path());
    // Under policy_null only the height is lost: x and y come through and z turns into NaN.
    op->failure_policy().set_mode(error_policy::policy_null);
    const position_item& out = op->forward(At(2000, 2000, 10.0));
    EXPECT_EQ(out.set_mask & 0x0FFF, 0x020F);
    EXPECT_EQ(out.point.x, 2000.0);
    EXPECT_EQ(out.point.y, 2000.0);
    EXPECT_TRUE(std::isnan(out.point.z));
    // A new x makes sure that the operation has to compute this point instead of answering from
    // the one before.
    op->failure_policy().set_mode(error_policy::policy_throw);
    EXPECT_THROW(op->forward(At(3000, 2000, 10.0)), geo_error);
    // The thrown point left no result to be reused.
    op->failure_policy().set_mode(error_policy::policy_pass);
    EXPECT_EQ(op->forward(At(3000, 2000, 10.0)).set_mask & 0x0FFF, 0x020F);
    // The reverse direction obeys the same policy: 5 below the square, the height passes
    // unchanged.
    const position_item& rev = op->reverse(At(2000, -5, 10.0));
    EXPECT_EQ(rev.set_mask & 0x0FFF, 0x020F);
    EXPECT_EQ(rev.point.z, 10.0);
}

TEST_F(TinOperation, ReverseGivesTheHeightBack) {
    const ScopedProject project(folder_.File("square.pro"), SquareProject());
    auto op = Make(project.Path());
    for (const auto& [x, y] : {std::pair{100.0, 800.0}, {900.0, 50.0}, {500.0, 500.0}, {0.0, 0.0}}) {
        // Copied by value, as forward returns a reference. At (900, 50) Plane is 40 + 0.9 - 0.1 =
        // 40.8, so 55.5 goes down to 14.7 and reverse has to add the 40.8 again.
        const vertex<double> shifted = op->forward(At(x, y, 55.5)).point;
        // A fresh copy: no cached pair answers for it.
        std::unique_ptr<operation> fresh;
        op->clone(fresh);
        const position_item& back = fresh->reverse(At(shifted.x, shifted.y, shifted.z));
        EXPECT_EQ(back.set_mask & 0x0FFF, 0x000F);
        EXPECT_NEAR(back.point.z, 55.5, 1e-9);
        EXPECT_EQ(back.point.x, x);
        // A height of 0 put through reverse comes out as the bare model height.
        EXPECT_NEAR(fresh->reverse(At(x, y, 0.0)).point.z, Plane(x, y), 1e-9);
    }
}

// A loader of the test's own, registered under a format of its own, that
// delivers a given model.
class FixedLoader : public tin_loader {
public:
    // Static, so that a clone made from the registered prototype delivers whatever the test has
    // set last; with plain members it would keep the model of the moment of registration.
    static inline tin_mesh mesh;
    static inline tin_areas areas;
    void register_prototype() const override { register_if_absent("fixed", FixedLoader()); }
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<FixedLoader>(*this); }
    bool load(tin_mesh& m, tin_areas& a) override {
        m = mesh;
        a = areas;
        // Sets the inherited flag as well as the result, as the two have to agree.
        return loaded = true;
    }
};

TEST_F(TinOperation, TheModelAsTheLoaderDeliversIt) {
    FixedLoader().register_prototype();
    const ScopedProject project(folder_.File("any.pro"), SquareProject());
    std::vector<OrvTinTest::point3> grid;
    for (int i = 0; i < 9; ++i) {
        // Row by row, so the index is column + 3 * row: i = 5 is column 2 of row 1, the point
        // (1000, 500). The 3 x 3 points span four cells, which give the 8 triangles expected
        // below.
        grid.push_back({500.0 * (i % 3), 500.0 * (i / 3), Plane(500.0 * (i % 3), 500.0 * (i / 3))});
    }
    const Orv::cg::area left{OrvTinTest::Ring({{0, 0}, {500, 0}, {500, 1000}, {0, 1000}})};
    {
        // Bare points: triangulated, the outlines dropped.
        FixedLoader::mesh = OrvTinTest::Mesh(grid);
        FixedLoader::areas = {left, {}};
        tin_height_operation op(0x1014, "fixed", {1, 1, 1}, 0.0, project.Path());
        EXPECT_EQ(op.model.triangles.size(), 8u);
        EXPECT_TRUE(op.model.areas.empty());
        EXPECT_NEAR(op.forward(At(821, 654, 0)).point.z, -Plane(821, 654), 1e-9);
    }
    {
        // Triangles delivered: kept with the outline; an outline without a
        // ring goes.
        FixedLoader::mesh = OrvTinTest::Mesh(grid, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}});
        FixedLoader::areas = {{}, left};
        tin_height_operation op(0x1014, "fixed", {1, 1, 1}, 0.0, project.Path());
        EXPECT_EQ(op.model.triangles.size(), 4u);
        EXPECT_EQ(op.model.areas.size(), 1u);
        EXPECT_EQ(op.forward(At(321, 254, 0)).set_mask & 0x0FFF, 0x000F);
        EXPECT_EQ(op.forward(At(821, 254, 0)).set_mask & 0x0FFF, 0x020F) << "outside the outline";
    }
}

// A copy does not take over the model but loads it through the loader, so the project file must
// still exist when clone is called, and an operation that has released its loader yields a copy
// without triangles.
TEST_F(TinOperation, CopiesLoadTheModelAgain) {
    const ScopedProject project(folder_.File("square.pro"), SquareProject());
    auto op = Make(project.Path());
    std::unique_ptr<operation> copy;
    op->clone(copy);
    auto& tin = dynamic_cast<tin_height_operation&>(*copy);
    EXPECT_EQ(tin.model.triangles.size(), 2u);
    EXPECT_EQ(copy->forward(At(10, 10, 0)).set_mask & 0x0FFF, 0x000F);
    // Released: the loader goes, the model stays, and a copy is empty.
    op->release();
    EXPECT_EQ(op->forward(At(20, 10, 0)).set_mask & 0x0FFF, 0x000F);
    std::unique_ptr<operation> empty;
    op->clone(empty);
    EXPECT_FALSE(dynamic_cast<tin_height_operation&>(*empty).model.has_triangles());
    EXPECT_EQ(empty->forward(At(10, 10, 0)).set_mask & 0x0FFF, 0x020F);
}

TEST_F(TinOperation, WithoutAModelEveryPointIsOutside) {
    const QuietFail quiet(1);
    const ScopedProject project(folder_.File("square.pro"), SquareProject());
    std::string unreadable = folder_.File("unknown.pro");
    // The temporary stream is closed at the end of this statement, so the byte is on disk before
    // Make reads the file.
    std::ofstream(unreadable) << "x";
    struct Case {
        const char* name;
        std::unique_ptr<operation> op;
    };
    // A plain array, because the initializer list of a std::vector would have to copy the
    // unique_ptr members. The operations are built right here, while quiet is in force; the last
    // case hands a pro project to the kgf loader.
    Case cases[] = {
        {"no loader for the format",
         std::make_unique<tin_height_operation>(0x1014, "lldlld", std::array<double, 3>{1, 1, 1}, 0.0, project.Path())},
        {"a missing file", Make(folder_.File("absent.pro"))},
        {"an unreadable project", Make(unreadable)},
        {"a kgf file", std::make_unique<tin_height_operation>(0x1014, "kgf", std::array<double, 3>{1, 1, 1}, 0.0,
                                                              project.Path())},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.op->forward(At(10, 10, 3)).set_mask & 0x0FFF, 0x020F) << c.name;
        std::unique_ptr<operation> copy;
        c.op->clone(copy);
        EXPECT_EQ(copy->forward(At(10, 10, 3)).set_mask & 0x0FFF, 0x020F) << c.name;
    }
    // Overrides quiet for the rest of the test; the two are destroyed in reverse order, so the
    // settings unwind properly.
    const QuietFail loud(0);
    EXPECT_THROW(Make(folder_.File("absent.pro")), file_not_found);
}

// Mended: triangles of a project with indices past its points, a vertical
// triangle and a non-finite vertex neither read outside the points nor
// give a height.
TEST_F(TinOperation, BadTrianglesOfAProject) {
    Orv::cad::pro::project p = SquareProject();
    auto& layer = p.layers[0];
    // The new points get the indices 4 to 7. Of the six triangles, the one with index 77 and the
    // one with the NaN vertex are dropped on loading; the two vertical ones stay in the model,
    // which leaves 4.
    layer.points.push_back({2000, 0, 0});
    layer.points.push_back({2000, 0, 50});
    layer.points.push_back({1500, 0, 7});
    layer.points.push_back({3000, 500, std::nan("")});
    layer.triangles.push_back({1, 4, 5});   // vertical over the x axis
    layer.triangles.push_back({4, 6, 5});   // vertical too
    layer.triangles.push_back({1, 2, 77});  // past the points
    layer.triangles.push_back({1, 2, 7});   // a NaN height
    const ScopedProject project(folder_.File("bad.pro"), p);
    auto op = Make(project.Path());
    auto& tin = dynamic_cast<tin_height_operation&>(*op);
    EXPECT_EQ(tin.model.triangles.size(), 4u);
    // x = 1700 on the axis touches both vertical triangles, from 1000 to 2000 and from 1500 to
    // 2000, yet neither has a height to give.
    EXPECT_EQ(op->forward(At(1700, 0, 1)).set_mask & 0x0FFF, 0x020F) << "vertical: no plane";
    // Lies within the dropped triangle with the NaN vertex: at x = 1100 that one would span y from
    // 25 to 975.
    EXPECT_EQ(op->forward(At(1100, 300, 1)).set_mask & 0x0FFF, 0x020F);
    EXPECT_EQ(op->forward(At(600, 300, 1)).set_mask & 0x0FFF, 0x000F);
}

}  // namespace
