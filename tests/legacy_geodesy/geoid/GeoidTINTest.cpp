// The TIN model data object over geo2's kgf and engine-project TIN readers,
// on kgf drawings written by the CAD suite's writer.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/model/Primitives.h"
#include "geo2/grids/FixedShiftOperation.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/TinShift.h"
#include "legacy_geodesy/geoid/GeoidTIN.h"
#include "tests/cad/pro/EngineProject.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/legacy_geodesy/support/TinDrawings.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/TestFolder.h"

namespace {

using Orv::cad::group;
using LegacyTest::TinDrawing;
// The reference surface for expected heights. It is also what gives the engine project's points
// their heights below, so a correct interpolation inside a triangle must land on it to within
// 1e-9.
const auto Plane = LegacyTest::TinPlane;

class GeoidTin : public ::testing::Test {
protected:
    // Registering the built-in loaders both before and after a test means no test depends on the
    // registry state that an earlier one left behind.
    void SetUp() override { Orv::geo2::grid_loader_registry::register_builtin(); }
    void TearDown() override { Orv::geo2::grid_loader_registry::register_builtin(); }

    // Returns the full path, so a call can stand directly as the constructor argument of a TIN.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_.File(name);
        OrvKgfTest::write_file(path, bytes);
        return path;
    }

    OrvTest::TestFolder folder_{"geoid_tin"};
};

// The code is set by the constructor from the path text alone; none of these files exist. Case is
// ignored, and a dot counts only in the last path component, so "dir.kgf/model" has no extension
// with either kind of slash and gives -1.
TEST_F(GeoidTin, FormatCodeFromTheExtension) {
    const struct {
        const char* path;
        int code;
    } cases[] = {{"model.tin", 40}, {"model.pro", 41}, {"MODEL.KGF", 42}, {"a/b.kgfvom", 42},
                 {"model.txt", -1}, {"model", -1},     {"dir.kgf/model", -1}, {"dir.kgf\\model", -1}};
    for (const auto& c : cases) EXPECT_EQ(CGeoidTIN(c.path).formatCode, c.code) << c.path;
}

TEST_F(GeoidTin, HeightsAndTrianglesOfAKgfModel) {
    CGeoidTIN tin(Write("model.kgf", TinDrawing(false)));
    // Construction reads nothing. Until OpenShared succeeds, queries answer with the no-value
    // results -999.0 and -1 instead of failing.
    EXPECT_EQ(tin.GetHeight(50, 20, 0), -999.0) << "nothing loaded";
    EXPECT_EQ(tin.GetTriangleIndex(50, 20), -1);
    ASSERT_TRUE(tin.OpenShared(nullptr, 0));
    EXPECT_TRUE(tin.IsOpen());
    EXPECT_EQ(tin.TriangleCount(), 2);
    // The expected height is offset + scale * plane - reference. A scale of 0 counts as 1, as the
    // fourth row shows. Outside the mesh the -999.0 must come back untouched: with scale 2, offset
    // 1 and reference 1, a transformed value would be 1 - 1998 - 1 = -1998.
    const struct {
        double x, y, scale, offset, reference;
        double want;
        int triangle;
    } cases[] = {
        {50, 20, 1, 0, 0, Plane(50, 20), 0},
        {20, 50, 1, 0, 0, Plane(20, 50), 1},
        {75, 30, 2, 1.5, 0.25, 1.5 + 2 * Plane(75, 30) - 0.25, 0},
        {75, 30, 0, 1.5, 0.25, 1.5 + Plane(75, 30) - 0.25, 0},
        {150, 50, 1, 0, 0, -999.0, -1},
        {-1, 50, 2, 1, 1, -999.0, -1},
    };
    for (const auto& c : cases) {
        // Scale and offset change on a TIN that is already open, so they have to be applied at
        // each query and not baked in when the model is read.
        tin.scale = c.scale;
        tin.offset = c.offset;
        EXPECT_NEAR(tin.GetHeight(c.x, c.y, c.reference), c.want, 1e-9) << c.x << "," << c.y;
        EXPECT_EQ(tin.GetTriangleIndex(c.x, c.y), c.triangle) << c.x << "," << c.y;
    }
}

TEST_F(GeoidTin, ClosedAndOpenedAgain) {
    const std::string path = Write("model.kgfvom", TinDrawing(false));
    CGeoidTIN tin(path);
    ASSERT_TRUE(tin.OpenShared(nullptr, 0));
    // Close drops the loaded triangles but keeps the path and its format code, which is what lets
    // OpenShared load the same file again without being given a name.
    tin.Close();
    EXPECT_FALSE(tin.IsOpen());
    EXPECT_EQ(tin.GetHeight(50, 20, 0), -999.0);
    EXPECT_EQ(tin.formatCode, 42) << "the code stays that of the path";
    ASSERT_TRUE(tin.OpenShared(nullptr, 0)) << "a closed TIN opens again";
    EXPECT_NEAR(tin.GetHeight(50, 20, 0), Plane(50, 20), 1e-9);
    tin.Abort();
    ASSERT_TRUE(tin.ReadModel());
    // The model is already loaded here. A count of 2 afterwards, and not 4, shows that the new
    // triangles were not added to the old ones.
    ASSERT_TRUE(tin.ReadKgf(path, false)) << "a second read replaces the first";
    EXPECT_EQ(tin.TriangleCount(), 2);
}

TEST_F(GeoidTin, FilesThatOpenNothing) {
    LogCapture log;
    const std::string drawing = TinDrawing(false);
    // The first two rows hold a good drawing under an extension that is not opened, so the
    // extension decides before the content is looked at. The others have an extension with a
    // reader, but the file is missing, malformed or without usable data.
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"tin extension", Write("model.tin", drawing)},
        {"unknown extension", Write("model.xyz", drawing)},
        {"missing kgf", folder_.File("missing.kgf")},
        {"not a drawing", Write("junk.kgf", "not a kgf stream at all")},
        {"no geoid layer", Write("empty.kgf", OrvKgfTest::write_tree(group{}))},
        {"missing project", folder_.File("missing.pro")},
        {"not a project", Write("junk.pro", "not a project")},
    };
    for (const auto& c : cases) {
        CGeoidTIN tin(c.path);
        EXPECT_FALSE(tin.OpenShared(nullptr, 0)) << c.what;
        EXPECT_FALSE(tin.IsOpen()) << c.what;
        // A failed open must leave no half-built operation behind, because the queries rely on its
        // absence to answer -999.0.
        EXPECT_EQ(tin.Operation(), nullptr) << c.what;
        EXPECT_EQ(tin.GetHeight(50, 20, 0), -999.0) << c.what;
    }
    EXPECT_TRUE(log.lines.empty()) << "ReadModel does not report";
    CGeoidTIN tin("x.kgf");
    // With reporting on, an empty path fails silently and a missing file logs one error. The count
    // of exactly one line below covers both calls.
    EXPECT_FALSE(tin.ReadKgf("", true));
    EXPECT_FALSE(tin.ReadKgf(folder_.File("missing.kgf"), true));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);
    EXPECT_EQ(log.lines[0].second, "Could not read file " + folder_.File("missing.kgf"));
}

// A definition whose operation is of another kind, or whose maker throws.
class OtherOperationTin : public CGeoidTIN {
public:
    using CGeoidTIN::CGeoidTIN;
    bool throwing = false;

protected:
    // The fixed shift is a valid operation but not a triangulated one, so the caller has to check
    // the kind of what it receives. In the throwing case the output is never assigned, and the
    // exception must not leave OpenShared.
    void MakeOperation(const Orv::geo2::shift_tin&, std::unique_ptr<Orv::geo2::operation>& out) override {
        if (throwing) throw std::runtime_error("reader failed");
        out = std::make_unique<Orv::geo2::fixed_shift_operation>(Orv::vertex<double>{0, 0, 1}, "fixed", 1);
    }
};

TEST_F(GeoidTin, OperationsOfAnotherKindOrAThrowingReaderLeaveItEmpty) {
    for (const bool throwing : {false, true}) {
        OtherOperationTin tin(Write("model.kgf", TinDrawing(false)));
        // Has to be set before OpenShared, since that is the call that reaches MakeOperation.
        tin.throwing = throwing;
        EXPECT_FALSE(tin.OpenShared(nullptr, 0)) << throwing;
        EXPECT_FALSE(tin.IsOpen());
        EXPECT_EQ(tin.Operation(), nullptr);
        EXPECT_EQ(tin.GetHeight(50, 20, 0), -999.0);
        EXPECT_EQ(tin.GetTriangleIndex(50, 20), -1);
    }
}

TEST_F(GeoidTin, ATriangleWithoutAHeightGivesNoValue) {
    CGeoidTIN tin(Write("model.kgf", TinDrawing(true)));
    ASSERT_TRUE(tin.OpenShared(nullptr, 0));
    EXPECT_EQ(tin.TriangleCount(), 3);
    // The vertical triangle holds the point; its plane throws.
    EXPECT_EQ(tin.GetHeight(250, 0, 0), -999.0);
    // The search for the triangle succeeds even though its height cannot be computed, so an index
    // of 0 or more does not promise a height.
    EXPECT_EQ(tin.GetTriangleIndex(250, 0), 2);
    EXPECT_NEAR(tin.GetHeight(50, 20, 0), Plane(50, 20), 1e-9) << "the others still answer";
}

TEST_F(GeoidTin, AnEngineProjectModel) {
    OrvProTest::EngineScope engine(folder_);
    // The reader links the corners into two triangles; the diagonal is longer
    // than the default link distance.
    OrvTinTest::ScopedSetting link("tin_link_distance_m", "5000");
    // Declared outside the block so that the builder is destroyed before the TIN opens the file it
    // wrote.
    std::string path;
    {
        OrvProTest::ProjectBuilder b(folder_.File("model.pro"));
        const int layer = b.Layer("GEOIDPOINTS");
        // The corners of a 100 by 100 square, whose diagonal is about 141.4, well inside the link
        // distance set above.
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
            b.AddPoint(layer, x, y, Plane(x, y));
        path = b.Write();
    }
    CGeoidTIN tin(path);
    EXPECT_EQ(tin.formatCode, 41);
    ASSERT_TRUE(tin.OpenShared(nullptr, 0));
    EXPECT_EQ(tin.TriangleCount(), 2);
    EXPECT_NEAR(tin.GetHeight(50, 20, 1.0), Plane(50, 20) - 1.0, 1e-9);
    // Which of the two triangles holds the point depends on how the reader links the corners, so
    // only a hit is required, not a particular index.
    EXPECT_GE(tin.GetTriangleIndex(50, 20), 0);
    EXPECT_EQ(tin.GetHeight(500, 20, 0), -999.0);
    tin.Close();
    ASSERT_TRUE(tin.OpenShared(nullptr, 0)) << "opened again";
}

}  // namespace
