// The kgf TIN loader over drawings written by the test.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "geo2/grids/TinLoader.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/geo2/grids/TinTrees.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using Orv::cad::group;
using OrvTinTest::Layer;
using OrvTinTest::MeshOf;
using OrvTinTest::Square;
using OrvTinTest::With;
using OrvTinTest::ScopedSetting;

class KgfFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const group& tree, bool contained) {
        const std::string path = folder_.File(name);
        const std::string stream = OrvKgfTest::write_tree(tree);
        OrvKgfTest::write_file(path, contained ? OrvKgfTest::container(stream) : stream);
        return path;
    }
    // Uses a fresh reader for each call, so its loaded flag cannot carry over from an earlier
    // drawing; the flag must agree with the result.
    bool Load(const std::string& path, tin_mesh& mesh, tin_areas& areas) {
        kgf::kgf_loader reader;
        reader.set_file_name(path);
        const bool loaded = reader.load(mesh, areas);
        EXPECT_EQ(loaded, reader.loaded);
        return loaded;
    }
    OrvTest::TestFolder folder_{"tin_kgf"};
};

TEST_F(KgfFiles, LayersOfADrawing) {
    // The layers are told apart by their vertex counts: 3 for GEOIDPOINTS, 5 for B. Layer C holds
    // only outlines and serves as the area layer further down.
    const auto tree = With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), With(Layer("B"), MeshOf(5)),
                           With(Layer("C"), Square(10), Square(20)));
    for (const bool contained : {false, true}) {
        SCOPED_TRACE(contained ? "in a container" : "a bare stream");
        const std::string path = Write("model.kgfvom", *tree, contained);
        // A recognisable outline put in beforehand shows whether load writes to the areas when no
        // area layer is found.
        const tin_areas before{{OrvTinTest::Ring({{0, 0}, {1, 0}, {0, 1}})}};
        tin_mesh mesh;
        tin_areas areas = before;
        EXPECT_TRUE(Load(path, mesh, areas)) << "no area layer";
        EXPECT_EQ(mesh.vertices.size(), 3u);
        EXPECT_EQ(mesh.vertices[2].y, 4.0);
        EXPECT_EQ(mesh.triangles, (std::vector<Orv::cg::triangle>{{0, 1, 2}}));
        EXPECT_EQ(areas, before) << "the areas unchanged";
        {
            // Both settings last only to the end of this block; their destructors bring back the
            // earlier layer names for the first load of the next pass.
            const ScopedSetting geoid("geoid_layer_name", "B");
            const ScopedSetting area("area_layer_name", "C");
            EXPECT_TRUE(Load(path, mesh, areas));
            EXPECT_EQ(mesh.vertices.size(), 5u);
            ASSERT_EQ(areas.size(), 2u);
            // Taken from the second square, so the outlines keep the order in which the layer
            // lists them.
            EXPECT_EQ(areas[1][0].points[2].x, 20.0);
        }
        const ScopedSetting missing("geoid_layer_name", "MISSING");
        EXPECT_FALSE(Load(path, mesh, areas)) << "no geoid layer";
    }
}

TEST_F(KgfFiles, UnreadableDrawingsGiveFalse) {
    // Makes failures come back as false; with the switch at 0 a missing file throws instead.
    const QuietFail quiet(1);
    tin_mesh mesh;
    tin_areas areas;
    EXPECT_FALSE(Load(folder_.File("absent.kgfvom"), mesh, areas));
    const std::string cut = folder_.File("cut.kgfvom");
    const std::string stream = OrvKgfTest::write_tree(*With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3))));
    // Two ways to break a stream: three bytes alone, and a valid drawing that lacks its last 5
    // bytes.
    for (const std::string& bytes : {std::string("kgf"), stream.substr(0, stream.size() - 5)}) {
        OrvKgfTest::write_file(cut, bytes);
        EXPECT_FALSE(Load(cut, mesh, areas));
        // Vertices read before the break must not reach the caller's mesh.
        EXPECT_TRUE(mesh.vertices.empty());
    }
}

}  // namespace
