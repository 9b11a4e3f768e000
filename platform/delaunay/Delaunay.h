#pragma once
// Delaunay triangulation of points in the plane, by sweeping a convex hull
// outward from a seed triangle. The TIN height models triangulate their
// vertices with it.

#include <cstddef>
#include <span>
#include <vector>

namespace Orv::Platform {

// `coords` holds x0, y0, x1, y1, ... (x east, y north). Returns point
// indices, three per triangle, each triangle clockwise, together covering
// the convex hull. A point that coincides with one already placed, or that
// has a coordinate which is not finite, is in no triangle. Throws
// std::runtime_error "could not find first point" (no finite point), "could
// not find second point" (all coincide), "not triangulation" (all on one
// line) or "Cannot link edge" (the half-edge structure broke).
std::vector<std::size_t> triangulate_2d(std::span<const double> coords);

}  // namespace Orv::Platform
