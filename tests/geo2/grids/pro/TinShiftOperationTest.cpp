/*
 * Tests the TIN height shift from its definition down to single points. A definition builds an
 * operation, which gets a loader from the registry by its format name and loads the model at once;
 * forward then takes the model's height at a point off, and reverse adds it. The loaders therefore
 * have to be registered, and the link settings in force, before an operation is made. Models come
 * from engine projects written by the tests or from a loader that hands out a mesh kept in static
 * members. In the low twelve bits of the result mask, 0x000F stands for a point with a height and
 * 0x020F for one without.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/TinShift.h"
#include "geo2/grids/pro/ProLoader.h"
#include "platform/cad_engine/Surface.h"
#include "tests/cad/pro/EngineProject.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

// z = 40 + 0.001 x - 0.002 y over 0..1000 x 0..1000.
double Plane(double x, double y) { return 40.0 + 0.001 * x - 0.002 * y; }

position_item At(double x, double y, double z) { return position_item(std::string(), kind_projected, {x, y, z}); }

class TinOperation : public ::testing::Test {
protected:
    // Runs before each test, because the registry is global and an operation made without its
    // loader would have no model.
    void SetUp() override {
        grid_loader_registry::register_builtin();
        pro::pro_loader().register_prototype();
        kgf::kgf_loader().register_prototype();
    }
    void TearDown() override { grid_loader_registry::register_builtin(); }

    // An engine project whose geoid layer holds the square's corners at the
    // plane's heights; the reader links it into two triangles.
    std::string SquareProject(const std::string& name) {
        OrvProTest::ProjectBuilder b(folder_.File(name));
        const int layer = b.Layer("GEOIDPOINTS");
        // The first pair settles the element type of the list, which lets the others be written as
        // plain braces.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 1000.0}, {0.0, 1000.0}})
            b.AddPoint(layer, x, y, Plane(x, y));
        return b.Write();
    }

    // The model is read inside new_operation, so this is the call that throws on a missing file
    // unless quiet failure is set.
    std::unique_ptr<operation> Make(const std::string& path) {
        shift_pro s;
        s.set_file_name(path);
        std::unique_ptr<operation> op;
        s.new_operation(op);
        return op;
    }
    // Declared first: the engine scope below is built from this folder, and members are built in
    // the order of their declaration.
    OrvTest::TestFolder folder_{"tin_operation"};
    OrvProTest::EngineScope engine_{folder_};
    // The square's diagonal is longer than the default link distance.
    OrvTinTest::ScopedSetting link_{"tin_link_distance_m", "5000"};
};

TEST_F(TinOperation, DefinitionsMakeTheHeightOperation) {
    // The plain definition names no file format, hence -1 and an empty name; it still makes a
    // height operation.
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
        // Only the case of the name changes. That is enough for equals_files to fail, while equals
        // stays true.
        tin.file_name = "MODEL.pro";
        EXPECT_FALSE(c.s->equals_files(*copy)) << "file names compared exactly";
        EXPECT_TRUE(c.s->equals(*copy));
        std::unique_ptr<operation> op;
        // This test writes no model.pro. Quiet failure lets the operation be made without a model
        // and keeps the missing file from throwing.
        const QuietFail quiet(1);
        c.s->new_operation(op);
        ASSERT_NE(op, nullptr);
        auto& height = dynamic_cast<tin_height_operation&>(*op);
        EXPECT_EQ(height.type(), 12);
        EXPECT_EQ(height.format_name, c.format_name);
        EXPECT_EQ(height.unit_word, 0x10F0);
        EXPECT_EQ(height.source().kind, 0x1014);
        c.s->component_mask = 0x0F;
        EXPECT_EQ(c.s->operation_type(), 0);
        // op still holds the operation made above. A definition of type 0 has to clear it, not
        // just leave it alone.
        c.s->new_operation(op);
        EXPECT_EQ(op, nullptr);
    }
}

TEST_F(TinOperation, InsideOutsideAndInsideAgain) {
    auto op = Make(SquareProject("square.pro"));
    auto& tin = dynamic_cast<tin_height_operation&>(*op);
    ASSERT_EQ(tin.model.triangles.size(), 2u);
    ASSERT_NE(tin.loader, nullptr);
    // The order matters: inside points follow outside ones, so a result left over from a failed
    // point would show. Edges and corners count as inside, and (500, 500) lies on the diagonal
    // whichever way the square was split, while 0.01 past the edge is outside.
    const struct {
        double x, y;
        std::uint16_t flags;
    } points[] = {{200, 300, 0x000F}, {1500, 300, 0x020F}, {700, 100, 0x000F}, {1000, 1000, 0x000F},
                  {500, 500, 0x000F}, {-0.01, 500, 0x020F}, {500, 500, 0x000F}};
    for (const auto& p : points) {
        const position_item& out = op->forward(At(p.x, p.y, 100.0));
        // Only the low twelve bits are compared; the top four are left out.
        EXPECT_EQ(out.set_mask & 0x0FFF, p.flags) << p.x << ", " << p.y;
        EXPECT_EQ(out.point.x, p.x);
        if (p.flags == 0x000F) {
            // At (200, 300) the plane is 40 + 0.2 - 0.6 = 39.6, so 100 becomes 60.4.
            EXPECT_NEAR(out.point.z, 100.0 - Plane(p.x, p.y), 1e-9);
        } else {
            EXPECT_EQ(out.point.z, 100.0) << "passed unchanged by the operation's own policy";
        }
    }
}

TEST_F(TinOperation, ThePolicyDecidesForPointsOutside) {
    auto op = Make(SquareProject("square.pro"));
    // Under this policy only the height becomes NaN; x and y come through, so the failed point can
    // still be located.
    op->failure_policy().set_mode(error_policy::policy_null);
    const position_item& out = op->forward(At(2000, 2000, 10.0));
    EXPECT_EQ(out.set_mask & 0x0FFF, 0x020F);
    EXPECT_EQ(out.point.x, 2000.0);
    EXPECT_EQ(out.point.y, 2000.0);
    EXPECT_TRUE(std::isnan(out.point.z));
    op->failure_policy().set_mode(error_policy::policy_throw);
    EXPECT_THROW(op->forward(At(3000, 2000, 10.0)), geo_error);
    // The thrown point left no result to be reused.
    op->failure_policy().set_mode(error_policy::policy_pass);
    EXPECT_EQ(op->forward(At(3000, 2000, 10.0)).set_mask & 0x0FFF, 0x020F);
    const position_item& rev = op->reverse(At(2000, -5, 10.0));
    EXPECT_EQ(rev.set_mask & 0x0FFF, 0x020F);
    EXPECT_EQ(rev.point.z, 10.0);
}

TEST_F(TinOperation, ReverseGivesTheHeightBack) {
    auto op = Make(SquareProject("square.pro"));
    for (const auto& [x, y] : {std::pair{100.0, 800.0}, {900.0, 50.0}, {500.0, 500.0}, {0.0, 0.0}}) {
        // Copied by value because forward returns a reference and the operation is used again
        // afterwards.
        const vertex<double> shifted = op->forward(At(x, y, 55.5)).point;
        // A fresh copy: no cached pair answers for it.
        std::unique_ptr<operation> fresh;
        op->clone(fresh);
        // At (100, 800) the plane is 40 + 0.1 - 1.6 = 38.5: forward gives 55.5 - 38.5 = 17, and
        // reverse has to come back to 55.5.
        const position_item& back = fresh->reverse(At(shifted.x, shifted.y, shifted.z));
        EXPECT_EQ(back.set_mask & 0x0FFF, 0x000F);
        EXPECT_NEAR(back.point.z, 55.5, 1e-9);
        EXPECT_EQ(back.point.x, x);
        // Starting from height 0, reverse returns the height of the model itself.
        EXPECT_NEAR(fresh->reverse(At(x, y, 0.0)).point.z, Plane(x, y), 1e-9);
    }
}

// A loader of the test's own, registered under a format of its own, that
// delivers a given model.
class FixedLoader : public tin_loader {
public:
    // Static, so that a test can set the model without access to the loader object the operation
    // uses. The values outlast a test, so each test has to set both members before it makes an
    // operation.
    static inline tin_mesh mesh;
    static inline tin_areas areas;
    // A second registration under the same name is ignored, so several tests can call this.
    void register_prototype() const override { register_if_absent("fixed", FixedLoader()); }
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<FixedLoader>(*this); }
    bool load(tin_mesh& m, tin_areas& a) override {
        m = mesh;
        a = areas;
        return loaded = true;
    }
};

TEST_F(TinOperation, TheModelAsTheLoaderDeliversIt) {
    FixedLoader().register_prototype();
    // The loader never opens this file. It exists so that a missing file plays no part in the
    // test.
    const std::string any = SquareProject("any.pro");
    std::vector<OrvTinTest::point3> grid;
    for (int i = 0; i < 9; ++i) {
        // Three rows of three points, 500 apart, at the plane's heights; point 5 is at (1000,
        // 500).
        grid.push_back({500.0 * (i % 3), 500.0 * (i / 3), Plane(500.0 * (i % 3), 500.0 * (i / 3))});
    }
    // Covers the left half of the grid, x from 0 to 500.
    const Orv::cg::area left{OrvTinTest::Ring({{0, 0}, {500, 0}, {500, 1000}, {0, 1000}})};
    {
        // Bare points: triangulated, the outlines dropped.
        FixedLoader::mesh = OrvTinTest::Mesh(grid);
        FixedLoader::areas = {left, {}};
        tin_height_operation op(0x1014, "fixed", {1, 1, 1}, 0.0, any);
        // Nine points form four cells of two triangles each, so a full triangulation has 8.
        EXPECT_EQ(op.model.triangles.size(), 8u);
        EXPECT_TRUE(op.model.areas.empty());
        // The plane at (821, 654) is 40 + 0.821 - 1.308 = 39.513, and the input height is 0, so
        // -39.513 is expected.
        EXPECT_NEAR(op.forward(At(821, 654, 0)).point.z, -Plane(821, 654), 1e-9);
    }
    {
        // Triangles delivered: kept with the outline; an outline without a
        // ring goes.
        FixedLoader::mesh = OrvTinTest::Mesh(grid, {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}});
        // The empty outline comes first here and last in the block above, so removing it must not
        // cost the one behind it.
        FixedLoader::areas = {{}, left};
        tin_height_operation op(0x1014, "fixed", {1, 1, 1}, 0.0, any);
        EXPECT_EQ(op.model.triangles.size(), 4u);
        EXPECT_EQ(op.model.areas.size(), 1u);
        EXPECT_EQ(op.forward(At(321, 254, 0)).set_mask & 0x0FFF, 0x000F);
        // The four triangles cover the lower half up to x = 1000, so this point does lie in a
        // triangle; the outline alone puts it outside.
        EXPECT_EQ(op.forward(At(821, 254, 0)).set_mask & 0x0FFF, 0x020F) << "outside the outline";
    }
}

TEST_F(TinOperation, CopiesLoadTheModelAgain) {
    auto op = Make(SquareProject("square.pro"));
    std::unique_ptr<operation> copy;
    // A copy reads the model again through its loader, so the project file must still be there
    // when clone is called.
    op->clone(copy);
    auto& tin = dynamic_cast<tin_height_operation&>(*copy);
    EXPECT_EQ(tin.model.triangles.size(), 2u);
    EXPECT_EQ(copy->forward(At(10, 10, 0)).set_mask & 0x0FFF, 0x000F);
    // Released: the loader goes, the model stays, and a copy is empty.
    op->release();
    EXPECT_EQ(op->forward(At(20, 10, 0)).set_mask & 0x0FFF, 0x000F);
    std::unique_ptr<operation> empty;
    // A copy made after release has no loader to read with, although the original still answers
    // from the model it kept.
    op->clone(empty);
    EXPECT_FALSE(dynamic_cast<tin_height_operation&>(*empty).model.has_triangles());
    EXPECT_EQ(empty->forward(At(10, 10, 0)).set_mask & 0x0FFF, 0x020F);
}

TEST_F(TinOperation, WithoutAModelEveryPointIsOutside) {
    // Holds for the whole test, so the bad inputs give operations without a model and no
    // exceptions.
    const QuietFail quiet(1);
    // A good project, so the cases that use it fail because of the format name alone: one has no
    // loader, the other gets a loader for another kind of file.
    const std::string square = SquareProject("square.pro");
    std::string unreadable = folder_.File("unknown.pro");
    std::ofstream(unreadable) << "x";
    struct Case {
        const char* name;
        std::unique_ptr<operation> op;
    };
    Case cases[] = {
        {"no loader for the format",
         std::make_unique<tin_height_operation>(0x1014, "lldlld", std::array<double, 3>{1, 1, 1}, 0.0, square)},
        {"a missing file", Make(folder_.File("absent.pro"))},
        {"an unreadable project", Make(unreadable)},
        {"a kgf file", std::make_unique<tin_height_operation>(0x1014, "kgf", std::array<double, 3>{1, 1, 1}, 0.0,
                                                              square)},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.op->forward(At(10, 10, 3)).set_mask & 0x0FFF, 0x020F) << c.name;
        std::unique_ptr<operation> copy;
        // Copying loads again, so the copy goes through the same failure and must end up as empty
        // as its original.
        c.op->clone(copy);
        EXPECT_EQ(copy->forward(At(10, 10, 3)).set_mask & 0x0FFF, 0x020F) << c.name;
    }
    // Overrides the quiet setting, which is still in scope, to show that the same missing file
    // throws when failures are loud.
    const QuietFail loud(0);
    EXPECT_THROW(Make(folder_.File("absent.pro")), file_not_found);
}

// Mended: triangles of a model with indices past its points, a vertical
// triangle and a non-finite vertex neither read outside the points nor
// give a height. (Engine projects deliver the engine's own triangulation.)
TEST_F(TinOperation, BadTrianglesOfAModel) {
    FixedLoader().register_prototype();
    FixedLoader::mesh = OrvTinTest::Mesh({{0, 0, Plane(0, 0)}, {1000, 0, Plane(1000, 0)},
                                          {1000, 1000, Plane(1000, 1000)}, {0, 1000, Plane(0, 1000)},
                                          {2000, 0, 0}, {2000, 0, 50}, {1500, 0, 7}, {3000, 500, std::nan("")}},
                                         {{0, 1, 2}, {0, 2, 3}});
    FixedLoader::areas = {};
    // A reference to the static mesh: what is added here reaches the operation made below. The two
    // good triangles come first and cover the square.
    auto& triangles = FixedLoader::mesh.triangles;
    // Points 4 and 5 are both at (2000, 0) with different heights, so seen from above the triangle
    // shrinks to a line.
    triangles.push_back({1, 4, 5});   // vertical over the x axis
    triangles.push_back({4, 6, 5});   // vertical too
    triangles.push_back({1, 2, 77});  // past the points
    triangles.push_back({1, 2, 7});   // a NaN height
    tin_height_operation op(0x1014, "fixed", {1, 1, 1}, 0.0, SquareProject("bad.pro"));
    // Two good and four bad triangles go in and four are left, so two are dropped while the model
    // is taken over and the rest must be handled at lookup.
    EXPECT_EQ(op.model.triangles.size(), 4u);
    // On the line y = 0 between x = 1500 and 2000, where both vertical triangles lie, so the
    // lookup does meet them.
    EXPECT_EQ(op.forward(At(1700, 0, 1)).set_mask & 0x0FFF, 0x020F) << "vertical: no plane";
    // Inside the outline of the triangle with the NaN vertex: at x = 1100 it spans y from 25 to
    // 975. If it were used, NaN would come out marked as a height.
    EXPECT_EQ(op.forward(At(1100, 300, 1)).set_mask & 0x0FFF, 0x020F);
    // The good triangles must still answer with the bad ones beside them.
    EXPECT_EQ(op.forward(At(600, 300, 1)).set_mask & 0x0FFF, 0x000F);
}

// Over an engine project, the height is the one of the engine's own surface
// of the geoid layer (linked with the loader's settings) at the point.
TEST_F(TinOperation, HeightsOfTheEngineSurface) {
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 random(142);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    OrvProTest::ProjectBuilder b(folder_.File("random.pro"));
    const int layer = b.Layer("GEOIDPOINTS");
    std::vector<Orv::Platform::CadEngine::SurfacePoint> points;
    for (int i = 0; i < 60; ++i) {
        // The declarators are evaluated from left to right, which keeps the sequence of random
        // numbers fixed. Heights run from 0 to 50.
        const double x = coordinate(random), y = coordinate(random), z = coordinate(random) / 20;
        // Uses the number the builder gave the point, so the surface and the project number their
        // points alike.
        points.push_back({b.AddPoint(layer, x, y, z).number, x, y, z});
    }
    auto op = Make(b.Write());
    // 5000 has to equal the fixture's link distance, and the angle is the setting the loader uses;
    // with other values the two triangulations could differ near the rim.
    const auto surface = Orv::Platform::CadEngine::Surface::Build(points, tin_link_angle_deg, 5000.0);
    ASSERT_TRUE(surface);
    int inside = 0;
    for (int k = 0; k < 300; ++k) {
        const double x = coordinate(random), y = coordinate(random);
        const auto hit = surface->Locate(x, y);
        const position_item& out = op->forward(At(x, y, 100.0));
        // No hit means that the engine has no surface there, and the operation has to agree that
        // the point is outside.
        if (!hit) {
            EXPECT_EQ(out.set_mask & 0x0FFF, 0x020F) << x << ", " << y;
            continue;
        }
        ++inside;
        EXPECT_EQ(out.set_mask & 0x0FFF, 0x000F) << x << ", " << y;
        EXPECT_NEAR(out.point.z, 100.0 - hit->z, 1e-9) << x << ", " << y;
    }
    // Makes sure that the heights were really compared: more than 200 of the 300 points have to
    // hit the surface.
    EXPECT_GT(inside, 200);
}

}  // namespace
