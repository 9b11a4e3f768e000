// The ".pro" TIN loader: its layer rules over trees (beside the kgf
// reader's), its registration, and engine projects made by the test read
// through the project reader.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/TinShift.h"
#include "geo2/grids/pro/ProLoader.h"
#include "tests/cad/pro/EngineProject.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/geo2/grids/TinTrees.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using Orv::cad::group;
using OrvTinTest::Layer;
using OrvTinTest::MeshOf;
using OrvTinTest::Square;
using OrvTinTest::With;
using OrvTinTest::point3;
using OrvTinTest::ScopedSetting;

// What one reader is expected to give for a tree: its return value and the sizes of both outputs.
struct Outcome {
    bool loaded;
    std::size_t mesh_points;  // 0: the mesh output left empty
    // Counted after the load, so outlines that were there before it and were kept are included.
    std::size_t outlines;
};

// The layer rules of both readers over the same trees.
TEST(TinLoaders, LayerRulesOfTheTwoReaders) {
    // One triangular outline to put in before the load. The count afterwards tells whether the
    // reader kept it, added to it or replaced it.
    const auto sentinel = [] { return tin_areas{{OrvTinTest::Ring({{0, 0}, {1, 0}, {0, 1}})}}; };
    struct Case {
        const char* name;
        std::unique_ptr<group> tree;
        tin_areas areas_before;
        Outcome pro;
        Outcome kgf;
    };
    // Filled by push_back because a Case owns its tree through a unique_ptr; an initializer list
    // would have to copy it.
    std::vector<Case> cases;
    // The project reader finds the layer below another one. The kgf reader does not and reports a
    // failure.
    cases.push_back({"geoid layer one level down",
                     With(Layer(""), With(Layer("SUB"), With(Layer("GEOIDPOINTS"), MeshOf(3)))),
                     {},
                     {true, 3, 0},
                     {false, 0, 0}});
    // The point counts tell the meshes apart: the project reader ends with the last layer's 4
    // points, the kgf reader with the first layer's 3.
    cases.push_back({"two geoid layers",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), With(Layer("GEOIDPOINTS"), MeshOf(4))),
                     {},
                     {true, 4, 0},
                     {true, 3, 0}});
    // The last mesh wins for the project reader even when it sits in a nested layer; the kgf
    // reader stays with the first.
    cases.push_back({"two meshes in the layer",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3), With(Layer("INNER"), MeshOf(5)))),
                     {},
                     {true, 5, 0},
                     {true, 3, 0}});
    // For the project reader a missing layer is no failure: it returns true with an empty mesh, so
    // callers must check the mesh as well. The kgf reader returns false.
    cases.push_back({"no geoid layer", With(Layer(""), With(Layer("OTHER"), MeshOf(3))), {}, {true, 0, 0},
                     {false, 0, 0}});
    cases.push_back({"geoid layer without a mesh",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), std::make_unique<Orv::cad::point_3d>())),
                     {},
                     {true, 0, 0},
                     {false, 0, 0}});
    // Three squares leave one outline with the project reader and three with the kgf reader. Which
    // one is left is checked after the loop.
    cases.push_back({"every outline or the last",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)),
                          With(Layer("GEOIDAREA"), Square(10), Square(20), Square(30))),
                     {},
                     {true, 3, 1},
                     {true, 3, 3}});
    // Without an area layer neither reader touches the outlines passed in, so a caller that uses
    // the vector again keeps the old ones.
    cases.push_back({"no area layer: the outlines stay", With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3))),
                     sentinel(), {true, 3, 1}, {true, 3, 1}});
    cases.push_back({"an empty area layer: the outlines stay",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), Layer("GEOIDAREA")),
                     sentinel(),
                     {true, 3, 1},
                     {true, 3, 1}});
    // Starting from one outline, the project reader adds its own to make 2, while the kgf reader
    // replaces it and ends with 1.
    cases.push_back({"an area layer replaces or adds",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), With(Layer("GEOIDAREA"), Square(10))),
                     sentinel(),
                     {true, 3, 2},
                     {true, 3, 1}});
    const OrvTest::TestFolder folder("tin_kgf_rules");
    const std::string path = folder.File("model.kgfvom");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kgf rules also through the tree written to a file and read back.
        OrvKgfTest::write_file(path, OrvKgfTest::write_tree(*c.tree));
        // Each way starts with an empty mesh and a new copy of the outlines, so nothing carries
        // over from the reader before it.
        for (const std::string way : {"pro", "kgf", "kgf file"}) {
            tin_mesh mesh;
            tin_areas areas = c.areas_before;
            bool loaded = false;
            if (way == "pro") {
                loaded = pro::pro_loader().load(*c.tree, mesh, areas);
            } else if (way == "kgf") {
                loaded = kgf::kgf_loader().load(*c.tree, mesh, areas);
            } else {
                kgf::kgf_loader reader;
                reader.set_file_name(path);
                loaded = reader.load(mesh, areas);
            }
            // The tree read back from the file is held to the same outcome as the tree in memory.
            const Outcome& want = way == "pro" ? c.pro : c.kgf;
            EXPECT_EQ(loaded, want.loaded) << way;
            EXPECT_EQ(mesh.vertices.size(), want.mesh_points) << way;
            EXPECT_EQ(areas.size(), want.outlines) << way;
        }
    }
    // The outline delivered by the project reader is the last area's.
    auto tree = With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)),
                     With(Layer("GEOIDAREA"), Square(10), Square(30)));
    tin_mesh mesh;
    tin_areas areas;
    ASSERT_TRUE(pro::pro_loader().load(*tree, mesh, areas));
    // Stops the test here if the count is wrong, because the first outline is indexed next.
    ASSERT_EQ(areas.size(), 1u);
    // The second corner of a square is (size, 0), so 30 names the last square; the first would
    // give 10.
    EXPECT_EQ(areas[0][0].points[1].x, 30.0);
}

TEST(TinLoaders, AMeshOfBarePointsIsDeliveredAsItCame) {
    for (const bool pro : {true, false}) {
        // Four points and no triangle: the readers do not triangulate, which leaves that to
        // whoever takes the mesh.
        auto tree = With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(4, false)));
        tin_mesh mesh;
        tin_areas areas;
        EXPECT_TRUE(pro ? pro::pro_loader().load(*tree, mesh, areas) : kgf::kgf_loader().load(*tree, mesh, areas));
        EXPECT_EQ(mesh.vertices.size(), 4u);
        EXPECT_TRUE(mesh.triangles.empty());
    }
}

TEST(TinLoaders, RegisteringANameTwiceKeepsTheFirst) {
    // The registry is shared by the whole test program. It is emptied here so that the order of
    // registration is known, and the built-in loaders are registered again at the end.
    grid_loader_registry::clear();
    kgf::kgf_loader().register_prototype();
    // Offers the project loader under a name already taken. The lookup must still give the kgf
    // loader, and "pro" must stay unknown.
    tin_loader::register_if_absent("kgf", pro::pro_loader());
    kgf::kgf_loader().register_prototype();
    EXPECT_NE(dynamic_cast<const kgf::kgf_loader*>(grid_loader_registry::find_model_loader("kgf")), nullptr);
    EXPECT_EQ(grid_loader_registry::find_model_loader("pro"), nullptr);
    pro::pro_loader().register_prototype();
    EXPECT_NE(dynamic_cast<const pro::pro_loader*>(grid_loader_registry::find_model_loader("pro")), nullptr);
    // Model loaders and grid loaders are looked up apart, so a name known to one is not found by
    // the other.
    EXPECT_EQ(grid_loader_registry::find_grid_loader("kgf"), nullptr);
    grid_loader_registry::register_builtin();
}

// Writes projects with the builder and reads them back with a new reader for each load. The folder
// is declared before the engine scope because the scope is built from it.
class ProProjects : public ::testing::Test {
protected:
    // A layer of n points on a grid 10 apart, 7 to a row.
    void AddLayer(OrvProTest::ProjectBuilder& b, const std::string& name, std::size_t points) {
        const int layer = b.Layer(name);
        // Point 8 lands at (10, 10). Up to 7 points stay in the first row, which gives a layer
        // with all its points on one line.
        for (std::size_t i = 0; i < points; ++i) b.AddPoint(layer, double(i % 7) * 10, double(i / 7) * 10, 1.0);
    }
    // Leaves the return value in loaded_ and the printed text in log_, both of the latest load
    // only, so they must be checked before the next call.
    tin_mesh Load(const std::string& path, tin_areas* outlines = nullptr) {
        pro::pro_loader reader;
        reader.set_file_name(path);
        tin_mesh mesh;
        tin_areas areas;
        testing::internal::CaptureStdout();
        loaded_ = reader.load(mesh, areas);
        log_ = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStderr();
        testing::internal::GetCapturedStderr();
        if (outlines) *outlines = areas;
        return mesh;
    }
    OrvTest::TestFolder folder_{"tin_pro"};
    OrvProTest::EngineScope engine_{folder_};
    bool loaded_ = false;
    std::string log_;
};

// Layer names are unique in a project and its layers are not nested: the
// rules for several layers of one name and for nested layers are those of
// the trees above.
TEST_F(ProProjects, LayersOfTheProject) {
    // Each layer has its own number of points, so the vertex count alone tells which layer was
    // read.
    OrvProTest::ProjectBuilder b(folder_.File("model.pro"));
    AddLayer(b, "A", 9);
    AddLayer(b, "GEOIDPOINTS", 10);
    AddLayer(b, "B", 12);
    AddLayer(b, "LINE", 5);
    const std::string path = b.Write();
    EXPECT_EQ(Load(path).vertices.size(), 10u);
    EXPECT_TRUE(loaded_);
    {
        const ScopedSetting name("geoid_layer_name", "B");
        EXPECT_EQ(Load(path).vertices.size(), 12u) << "the setting read again";
    }
    // Back to 10 once the block has ended and the setting is restored.
    EXPECT_EQ(Load(path).vertices.size(), 10u);
    {
        const ScopedSetting name("geoid_layer_name", "MISSING");
        EXPECT_TRUE(Load(path).vertices.empty());
        EXPECT_TRUE(loaded_) << "a missing geoid layer: an empty mesh";
    }
    {
        // The 5 points of this layer all have y = 0, so no triangle can be formed.
        const ScopedSetting name("geoid_layer_name", "LINE");
        EXPECT_TRUE(Load(path).vertices.empty());
        EXPECT_TRUE(loaded_) << "points on one line: no mesh, loaded all the same";
    }
    // log_ is now the output of the load of "LINE": the steps are reported even though no mesh
    // came out.
    for (const char* text : {"Converting PRO file to cad::group ", "Reading layer (5/5)",
                             "Read trianglemesh. Triangles: ", "Conversion finished"}) {
        EXPECT_NE(log_.find(text), std::string::npos) << text;
    }
}

TEST_F(ProProjects, TheLinkSettingsGoToTheReader) {
    OrvProTest::ProjectBuilder b(folder_.File("bare.pro"));
    AddLayer(b, "GEOIDPOINTS", 21);
    const std::string path = b.Write();
    {
        // Neighbours are 10 apart and the diagonal of a cell is about 14.14, so 15 lets the cells
        // be linked but no edge that spans two steps (20).
        const ScopedSetting distance("tin_link_distance_m", "15");
        const ScopedSetting angle("tin_link_angle_deg", "150");
        const tin_mesh mesh = Load(path);
        EXPECT_NE(log_.find("Linking layer using distance 15.000000 angle 150.000000"), std::string::npos);
        // Without a triangle the loop below would pass without checking anything.
        ASSERT_FALSE(mesh.triangles.empty());
        for (const auto& t : mesh.triangles) {
            for (int k = 0; k < 3; ++k) {
                const point3& a = mesh.vertices[t[k]];
                // The modulo closes the triangle: edges 0-1, 1-2 and 2-0.
                const point3& c = mesh.vertices[t[(k + 1) % 3]];
                EXPECT_LE(std::hypot(a.x - c.x, a.y - c.y), 15.0);
            }
        }
    }
    // A distance of 0 turns the linking off. The load still succeeds, only without a mesh.
    const ScopedSetting off("tin_link_distance_m", "0");
    EXPECT_TRUE(Load(path).vertices.empty()) << "an unlinked layer has no mesh";
    EXPECT_TRUE(loaded_);
}

TEST_F(ProProjects, AnUnreadableProjectDeliversAnEmptyMesh) {
    const std::string path = folder_.File("unknown.pro");
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the reader opens the file.
    std::ofstream(path) << "x";
    EXPECT_TRUE(Load(path).vertices.empty());
    EXPECT_NE(log_.find("CTMProjectFile " + path + " cannot be read"), std::string::npos);
    // The path appears twice because the reader's own message is wrapped in a second one. The
    // error goes to the log and is not thrown.
    EXPECT_NE(log_.find("Error reading file " + path + " error " + path + " cannot be read"), std::string::npos);
    EXPECT_NE(log_.find("Conversion finished"), std::string::npos);
}

TEST_F(ProProjects, AMissingFileIsReportedBySetFileName) {
    {
        // With 0 a missing file throws; with 1, further down, the reader only records that the
        // file is not there.
        const QuietFail loud(0);
        pro::pro_loader reader;
        EXPECT_THROW(reader.set_file_name(folder_.File("absent.pro")), file_not_found);
    }
    const QuietFail quiet(1);
    pro::pro_loader reader;
    reader.set_file_name(folder_.File("absent.pro"));
    EXPECT_FALSE(reader.file_present);
}

}  // namespace
