#pragma once
// A TIN model as a kgf drawing written by the CAD suite's writer: the plane
// z = 10 + 0.01 x + 0.02 y over the square 0..100 x 0..100 in two triangles
// on the "GEOIDPOINTS" layer, with a vertical triangle (no height) beside it
// when asked.

#include "cad/model/Primitives.h"
#include "tests/cad/support/KgfWriter.h"

#include <memory>
#include <string>
#include <utility>

namespace LegacyTest {

inline double TinPlane(double x, double y) { return 10.0 + 0.01 * x + 0.02 * y; }

inline std::string TinDrawing(bool withVerticalTriangle = false) {
    auto mesh = std::make_unique<Orv::cad::triangle_mesh>();
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        mesh->vertices.push_back({x, y, TinPlane(x, y)});
    mesh->triangles.push_back({0, 1, 2});
    mesh->triangles.push_back({0, 2, 3});
    if (withVerticalTriangle) {
        mesh->vertices.push_back({200.0, 0.0, 0.0});
        mesh->vertices.push_back({300.0, 0.0, 0.0});
        mesh->vertices.push_back({250.0, 0.0, 50.0});
        mesh->triangles.push_back({4, 5, 6});
    }
    auto layer = std::make_unique<Orv::cad::group>();
    layer->text_attributes[Orv::cad::name_tag] = "GEOIDPOINTS";
    layer->children.push_back(mesh.release());
    Orv::cad::group root;
    root.children.push_back(layer.release());
    return OrvKgfTest::write_tree(root);
}

}  // namespace LegacyTest
