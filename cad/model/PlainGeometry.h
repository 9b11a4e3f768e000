#pragma once
// The plain geometric containers of the area operations and the height
// models: areas of contours and triangle meshes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/geometry/DrawingValues.h"

namespace Orv::cad {
class area;
}

namespace Orv::cg {

// Closed implicitly from the last point back to the first; a repeated
// closing point adds a zero-length edge.
struct contour {
    std::vector<vertex2d<double>> points;
    bool hole = false;

    friend bool operator==(const contour&, const contour&) = default;
};

// Outer contours and holes; no contours is the empty area.
using area = std::vector<contour>;

// Three indices into the mesh's vertices.
using triangle = std::array<std::uint32_t, 3>;

struct triangle_mesh {
    std::vector<vertex3d<double, double>> vertices;
    std::vector<triangle> triangles;

    // Appends the triangle of three vertex indices; its index.
    std::size_t add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        triangles.push_back({a, b, c});
        return triangles.size() - 1;
    }
};

// One contour per edge, the points of its parts concatenated. Only 2-D
// polylines are taken: any other part anywhere gives the empty area.
area area_from_cad(const cad::area& a);

}  // namespace Orv::cg
