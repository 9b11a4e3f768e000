#pragma once

// Group trees the TIN loader tests read: named layers holding meshes and areas.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "cad/model/Primitives.h"

namespace OrvTinTest {

inline std::unique_ptr<Orv::cad::group> Layer(const std::string& name) {
    auto g = std::make_unique<Orv::cad::group>();
    if (!name.empty()) g->text_attributes[Orv::cad::name_tag] = name;
    return g;
}

// A mesh of n points (told apart by their count) and one triangle.
inline std::unique_ptr<Orv::cad::triangle_mesh> MeshOf(std::size_t n, bool with_triangle = true) {
    auto m = std::make_unique<Orv::cad::triangle_mesh>();
    for (std::size_t i = 0; i < n; ++i) m->vertices.push_back({double(i), double(i * i), 1.0});
    if (with_triangle) m->triangles.push_back({0, 1, 2});
    return m;
}

inline std::unique_ptr<Orv::cad::area> Square(double size) {
    auto a = std::make_unique<Orv::cad::area>();
    Orv::cad::area_edge edge;
    edge.parts.add_line().points = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    a->edges.push_back(std::move(edge));
    return a;
}

template <class... Children>
std::unique_ptr<Orv::cad::group> With(std::unique_ptr<Orv::cad::group> g, Children&&... children) {
    (g->children.push_back(children.release()), ...);
    return g;
}

}  // namespace OrvTinTest
