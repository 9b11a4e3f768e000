#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/model/Primitives.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/TinLoader.h"
#include "geo2/grids/TinShift.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/cad/support/KgfWriter.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using Orv::cad::group;
using OrvTinTest::point3;
using OrvTinTest::ScopedProject;
using OrvTinTest::ScopedSetting;

std::unique_ptr<group> Layer(const std::string& name) {
    auto g = std::make_unique<group>();
    if (!name.empty()) g->text_attributes[Orv::cad::name_tag] = name;
    return g;
}

// A mesh of n points (told apart by their count) and one triangle.
std::unique_ptr<Orv::cad::triangle_mesh> MeshOf(std::size_t n, bool with_triangle = true) {
    auto m = std::make_unique<Orv::cad::triangle_mesh>();
    for (std::size_t i = 0; i < n; ++i) m->vertices.push_back({double(i), double(i * i), 1.0});
    if (with_triangle) m->triangles.push_back({0, 1, 2});
    return m;
}

std::unique_ptr<Orv::cad::area> Square(double size) {
    auto a = std::make_unique<Orv::cad::area>();
    Orv::cad::area_edge edge;
    edge.parts.add_line().points = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    a->edges.push_back(std::move(edge));
    return a;
}

template <class... Children>
std::unique_ptr<group> With(std::unique_ptr<group> g, Children&&... children) {
    (g->children.push_back(children.release()), ...);
    return g;
}

struct Outcome {
    bool loaded;
    std::size_t mesh_points;  // 0: the mesh output left empty
    std::size_t outlines;
};

// The layer rules of both readers over the same trees.
TEST(TinLoaders, LayerRulesOfTheTwoReaders) {
    const auto sentinel = [] { return tin_areas{{OrvTinTest::Ring({{0, 0}, {1, 0}, {0, 1}})}}; };
    struct Case {
        const char* name;
        std::unique_ptr<group> tree;
        tin_areas areas_before;
        Outcome pro;
        Outcome kgf;
    };
    std::vector<Case> cases;
    cases.push_back({"geoid layer one level down",
                     With(Layer(""), With(Layer("SUB"), With(Layer("GEOIDPOINTS"), MeshOf(3)))),
                     {},
                     {true, 3, 0},
                     {false, 0, 0}});
    cases.push_back({"two geoid layers",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), With(Layer("GEOIDPOINTS"), MeshOf(4))),
                     {},
                     {true, 4, 0},
                     {true, 3, 0}});
    cases.push_back({"two meshes in the layer",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3), With(Layer("INNER"), MeshOf(5)))),
                     {},
                     {true, 5, 0},
                     {true, 3, 0}});
    cases.push_back({"no geoid layer", With(Layer(""), With(Layer("OTHER"), MeshOf(3))), {}, {true, 0, 0},
                     {false, 0, 0}});
    cases.push_back({"geoid layer without a mesh",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), std::make_unique<Orv::cad::point_3d>())),
                     {},
                     {true, 0, 0},
                     {false, 0, 0}});
    cases.push_back({"every outline or the last",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)),
                          With(Layer("GEOIDAREA"), Square(10), Square(20), Square(30))),
                     {},
                     {true, 3, 1},
                     {true, 3, 3}});
    cases.push_back({"no area layer: the outlines stay", With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3))),
                     sentinel(), {true, 3, 1}, {true, 3, 1}});
    cases.push_back({"an empty area layer: the outlines stay",
                     With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), Layer("GEOIDAREA")),
                     sentinel(),
                     {true, 3, 1},
                     {true, 3, 1}});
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
        for (const char* way : {"pro", "kgf", "kgf file"}) {
            tin_mesh mesh;
            tin_areas areas = c.areas_before;
            bool loaded = false;
            if (way == std::string("pro")) {
                loaded = pro::pro_loader().load(*c.tree, mesh, areas);
            } else if (way == std::string("kgf")) {
                loaded = kgf::kgf_loader().load(*c.tree, mesh, areas);
            } else {
                kgf::kgf_loader reader;
                reader.set_file_name(path);
                loaded = reader.load(mesh, areas);
            }
            const Outcome& want = way == std::string("pro") ? c.pro : c.kgf;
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
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0][0].points[1].x, 30.0);
}

TEST(TinLoaders, AMeshOfBarePointsIsDeliveredAsItCame) {
    for (const bool pro : {true, false}) {
        auto tree = With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(4, false)));
        tin_mesh mesh;
        tin_areas areas;
        EXPECT_TRUE(pro ? pro::pro_loader().load(*tree, mesh, areas) : kgf::kgf_loader().load(*tree, mesh, areas));
        EXPECT_EQ(mesh.vertices.size(), 4u);
        EXPECT_TRUE(mesh.triangles.empty());
    }
}

class KgfFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const group& tree, bool contained) {
        const std::string path = folder_.File(name);
        const std::string stream = OrvKgfTest::write_tree(tree);
        OrvKgfTest::write_file(path, contained ? OrvKgfTest::container(stream) : stream);
        return path;
    }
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
    const auto tree = With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3)), With(Layer("B"), MeshOf(5)),
                           With(Layer("C"), Square(10), Square(20)));
    for (const bool contained : {false, true}) {
        SCOPED_TRACE(contained ? "in a container" : "a bare stream");
        const std::string path = Write("model.kgfvom", *tree, contained);
        const tin_areas before{{OrvTinTest::Ring({{0, 0}, {1, 0}, {0, 1}})}};
        tin_mesh mesh;
        tin_areas areas = before;
        EXPECT_TRUE(Load(path, mesh, areas)) << "no area layer";
        EXPECT_EQ(mesh.vertices.size(), 3u);
        EXPECT_EQ(mesh.vertices[2].y, 4.0);
        EXPECT_EQ(mesh.triangles, (std::vector<Orv::cg::triangle>{{0, 1, 2}}));
        EXPECT_EQ(areas, before) << "the areas unchanged";
        {
            const ScopedSetting geoid("geoid_layer_name", "B");
            const ScopedSetting area("area_layer_name", "C");
            EXPECT_TRUE(Load(path, mesh, areas));
            EXPECT_EQ(mesh.vertices.size(), 5u);
            ASSERT_EQ(areas.size(), 2u);
            EXPECT_EQ(areas[1][0].points[2].x, 20.0);
        }
        const ScopedSetting missing("geoid_layer_name", "MISSING");
        EXPECT_FALSE(Load(path, mesh, areas)) << "no geoid layer";
    }
}

TEST_F(KgfFiles, UnreadableDrawingsGiveFalse) {
    const QuietFail quiet(1);
    tin_mesh mesh;
    tin_areas areas;
    EXPECT_FALSE(Load(folder_.File("absent.kgfvom"), mesh, areas));
    const std::string cut = folder_.File("cut.kgfvom");
    const std::string stream = OrvKgfTest::write_tree(*With(Layer(""), With(Layer("GEOIDPOINTS"), MeshOf(3))));
    for (const std::string& bytes : {std::string("kgf"), stream.substr(0, stream.size() - 5)}) {
        OrvKgfTest::write_file(cut, bytes);
        EXPECT_FALSE(Load(cut, mesh, areas));
        EXPECT_TRUE(mesh.vertices.empty());
    }
}

TEST(TinLoaders, RegisteringANameTwiceKeepsTheFirst) {
    grid_loader_registry::clear();
    kgf::kgf_loader().register_prototype();
    tin_loader::register_if_absent("kgf", pro::pro_loader());
    kgf::kgf_loader().register_prototype();
    EXPECT_NE(dynamic_cast<const kgf::kgf_loader*>(grid_loader_registry::find_model_loader("kgf")), nullptr);
    EXPECT_EQ(grid_loader_registry::find_model_loader("pro"), nullptr);
    pro::pro_loader().register_prototype();
    EXPECT_NE(dynamic_cast<const pro::pro_loader*>(grid_loader_registry::find_model_loader("pro")), nullptr);
    EXPECT_EQ(grid_loader_registry::find_grid_loader("kgf"), nullptr);
    grid_loader_registry::register_builtin();
}

class ProProjects : public ::testing::Test {
protected:
    Orv::cad::pro::project_layer Layer(const std::string& name, std::size_t points, bool triangles = true) {
        Orv::cad::pro::project_layer l;
        l.name = name;
        for (std::size_t i = 0; i < points; ++i) l.points.push_back({double(i % 7) * 10, double(i / 7) * 10, 1.0});
        if (triangles) l.triangles.push_back({0, 1, 7});
        return l;
    }
    tin_mesh Load(const std::string& path, tin_areas* outlines = nullptr) {
        pro::pro_loader reader;
        reader.set_file_name(path);
        tin_mesh mesh;
        tin_areas areas;
        loaded_ = reader.load(mesh, areas);
        if (outlines) *outlines = areas;
        return mesh;
    }
    OrvTest::TestFolder folder_{"tin_pro"};
    bool loaded_ = false;
};

TEST_F(ProProjects, LayersOfTheProject) {
    const ScopedProject project(folder_.File("model.pro"),
                                {{Layer("0", 9), Layer("GEOIDPOINTS", 10), Layer("B", 12), Layer("GEOIDPOINTS", 14)}});
    EXPECT_EQ(Load(project.Path()).vertices.size(), 14u) << "the later of two layers of the name";
    EXPECT_TRUE(loaded_);
    {
        const ScopedSetting name("geoid_layer_name", "B");
        EXPECT_EQ(Load(project.Path()).vertices.size(), 12u) << "the setting read again";
    }
    EXPECT_EQ(Load(project.Path()).vertices.size(), 14u);
    {
        const ScopedSetting name("geoid_layer_name", "MISSING");
        EXPECT_TRUE(Load(project.Path()).vertices.empty());
        EXPECT_TRUE(loaded_) << "a missing geoid layer: an empty mesh";
    }
    const std::string log = Orv::cad::pro::stand_in::last_log();
    for (const char* text : {"Converting PRO file to cad::group ", "Reading layer (4/4)",
                             "Read trianglemesh. Triangles: 1", "Conversion finished"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
}

TEST_F(ProProjects, TheLinkSettingsGoToTheReader) {
    const ScopedProject project(folder_.File("bare.pro"), {{Layer("GEOIDPOINTS", 21, false)}});
    {
        const ScopedSetting distance("tin_link_distance_m", "15");
        const ScopedSetting angle("tin_link_angle_deg", "150");
        const tin_mesh mesh = Load(project.Path());
        EXPECT_EQ(Orv::cad::pro::stand_in::last_link_distance(), 15.0);
        EXPECT_EQ(Orv::cad::pro::stand_in::last_link_angle(), 150.0);
        EXPECT_NE(Orv::cad::pro::stand_in::last_log().find("Linking layer using distance 15.000000 angle 150.000000"),
                  std::string::npos);
        ASSERT_FALSE(mesh.triangles.empty());
        for (const auto& t : mesh.triangles) {
            for (int k = 0; k < 3; ++k) {
                const point3& a = mesh.vertices[t[k]];
                const point3& b = mesh.vertices[t[(k + 1) % 3]];
                EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y), 15.0);
            }
        }
    }
    const ScopedSetting off("tin_link_distance_m", "0");
    EXPECT_TRUE(Load(project.Path()).vertices.empty()) << "an unlinked layer has no mesh";
    EXPECT_TRUE(loaded_);
}

TEST_F(ProProjects, AnUnreadableProjectDeliversAnEmptyMesh) {
    const std::string path = folder_.File("unknown.pro");
    std::ofstream(path) << "x";
    EXPECT_TRUE(Load(path).vertices.empty());
    const std::string log = Orv::cad::pro::stand_in::last_log();
    EXPECT_NE(log.find("CTMProjectFile " + path + " cannot be read"), std::string::npos);
    EXPECT_NE(log.find("Error reading file " + path + " error " + path + " cannot be read"), std::string::npos);
    EXPECT_NE(log.find("Conversion finished"), std::string::npos);
}

TEST_F(ProProjects, AMissingFileIsReportedBySetFileName) {
    {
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
