#include "platform/cad_pro/ProReader.h"

#include <gtest/gtest.h>

#include <string>

#include "cad/model/Visitors.h"

namespace {

using namespace Orv::cad;

// The points form a row-major grid 10 apart with z = r + c, so row r, column c has index r *
// columns + c. With 3 columns the one triangle is {0, 1, 3}: two points of row 0 and the first of
// row 1. It therefore needs two columns and two rows.
pro::project_layer Layer(const std::string& name, int columns, int rows, bool triangles) {
    pro::project_layer l;
    l.name = name;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) l.points.push_back({c * 10.0, r * 10.0, double(r + c)});
    }
    if (triangles) l.triangles.push_back({0, 1, std::uint32_t(columns)});
    return l;
}

class ProReader : public ::testing::Test {
protected:
    void TearDown() override { pro::stand_in::clear(); }
};

TEST_F(ProReader, LayersBecomeGroupsWithTheirSurfaces) {
    pro::stand_in::add_project("/data/model.pro", {{Layer("0", 2, 2, false), Layer("GEOIDPOINTS", 3, 2, true)}});
    pro::reader r;
    group out;
    // The "./" is missing from the registered path, so the lookup has to normalise it, while the
    // log below still shows the path as given.
    r.read("/data/./model.pro", out);
    ASSERT_EQ(out.children.size(), 2u);
    const auto& first = dynamic_cast<const group&>(out.children[0]);
    const auto& second = dynamic_cast<const group&>(out.children[1]);
    EXPECT_EQ(first.int_attributes.at(make_tag("idnr")), 0);
    EXPECT_EQ(second.int_attributes.at(make_tag("idnr")), 1);
    EXPECT_TRUE(second.has_text_attribute(name_tag, "GEOIDPOINTS"));
    EXPECT_TRUE(first.children.empty()) << "not linked, no link distance: no surface";
    ASSERT_EQ(second.children.size(), 1u);
    const auto& mesh = dynamic_cast<const triangle_mesh&>(second.children[0]);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.triangles.size(), 1u);
    EXPECT_TRUE(mesh.has_text_attribute(name_tag, "GEOIDPOINTS"));
    // Ids numbered in walk order from 1.
    EXPECT_EQ(out.id, 1u);
    EXPECT_EQ(first.id, 2u);
    // A parent is numbered before its children: root 1, first layer 2, second layer 3, its mesh 4.
    EXPECT_EQ(mesh.id, 4u);
    for (const char* text : {"Converting PRO file to cad::group /data/./model.pro", "Reading layer (1/2)",
                             "Reading layer (2/2)", "Read trianglemesh. Triangles: 1", "Conversion finished"}) {
        EXPECT_NE(r.log_text.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(r.log_text.find("Linking layer"), std::string::npos);
    EXPECT_EQ(pro::stand_in::last_log(), r.log_text);
}

TEST_F(ProReader, UnlinkedLayersAreLinkedWithinTheDistance) {
    pro::stand_in::add_project("/p.pro", {{Layer("A", 4, 3, false), Layer("LINE", 5, 1, false)}});
    const struct {
        double distance;
        std::size_t triangles;  // of layer A; the collinear layer never links
    } cases[] = {{100.0, 12}, {14.2, 12}, {14.1, 0}, {0.0, 0}, {-5.0, 0}};
    // A has 3 * 2 = 6 cells of two triangles, hence 12. Each triangle needs a cell diagonal, 10 *
    // sqrt(2) = 14.14 in plan, so 14.2 links them and 14.1 links none although the sides are only
    // 10.
    for (const auto& c : cases) {
        pro::reader r;
        r.link_distance = c.distance;
        r.link_angle = 160.0;
        group out;
        r.read("/p.pro", out);
        ASSERT_EQ(out.children.size(), 2u);
        const auto& a = dynamic_cast<const group&>(out.children[0]);
        mesh_visitor meshes;
        a.accept(meshes);
        EXPECT_EQ(meshes.found ? meshes.triangles.size() : 0u, c.triangles) << c.distance;
        EXPECT_TRUE(dynamic_cast<const group&>(out.children[1]).children.empty()) << c.distance;
        EXPECT_EQ(r.log_text.find("Linking layer using distance ") != std::string::npos, c.distance > 0.0);
        EXPECT_EQ(pro::stand_in::last_link_distance(), c.distance);
        EXPECT_EQ(pro::stand_in::last_link_angle(), 160.0);
    }
}

TEST_F(ProReader, AProjectThatCannotBeReadIsLogged) {
    pro::reader r;
    group out;
    out.children.push_back(new group());
    // With numbering off the group's id stays 0 even though the read runs to its end.
    r.fill_ids = false;
    r.read("/nowhere.pro", out);
    EXPECT_EQ(out.children.size(), 1u) << "what was there stays";
    EXPECT_EQ(r.log_text,
              "Converting PRO file to cad::group /nowhere.pro\n"
              "CTMProjectFile /nowhere.pro cannot be read\n"
              "Error reading file /nowhere.pro error /nowhere.pro cannot be read\n"
              "Conversion finished\n");
    EXPECT_EQ(out.id, 0u);
    // The buffer keeps the lines of every read of the reader.
    r.read("/nowhere.pro", out);
    // A first match at 0 and a last match elsewhere mean that the line is there at least twice.
    EXPECT_EQ(r.log_text.find("Converting PRO file"), 0u);
    EXPECT_NE(r.log_text.rfind("Converting PRO file"), 0u);
}

}  // namespace
