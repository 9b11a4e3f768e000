#pragma once
// A layer's surface: the triangulated plan positions of its points, trimmed
// by the link distance and the link angle, with the queries the engine's
// surface operations answer (heights, edges, boundary, contours, profiles).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Orv::Platform::CadEngine {

struct SurfacePoint {
    std::int32_t number = 0;  // point number
    double x = 0, y = 0, z = 0;
};

class Surface {
public:
    // Delaunay triangulation of the points (Orv::Platform::triangulate_2d);
    // then every triangle with an edge longer than linkDistance (when above
    // 0) goes, then, round after round, every triangle on the boundary whose
    // largest angle exceeds linkAngle (radians, when above 0). None when no
    // triangle is left (fewer than three points, all on one line, or all
    // trimmed away). The surface's points are the corners of what is left,
    // in increasing point number.
    static std::optional<Surface> Build(std::vector<SurfacePoint> points, double linkAngle, double linkDistance);

    const std::vector<SurfacePoint>& Points() const { return points_; }
    // Indices into Points(), each triangle counter-clockwise.
    const std::vector<std::array<int, 3>>& Triangles() const { return triangles_; }
    // Index of a point number in Points(), -1 when it is no surface point.
    int IndexOf(std::int32_t number) const;

    struct Hit {
        std::array<std::int32_t, 3> corners{};  // point numbers, counter-clockwise
        double z = 0;
    };
    // The first triangle holding (x, y) (its edges included) and the height
    // there, linear in the corners' heights; the no-value height when a corner
    // has it.
    std::optional<Hit> Locate(double x, double y) const;

    // The point numbers joined to the point by a surface edge, each once, by
    // increasing direction angle counter-clockwise from east (none for a
    // number that is no surface point).
    const std::vector<std::int32_t>& Links(std::int32_t number) const;

    // The boundary loop through the lowest-numbered boundary point, from it,
    // with the surface on the left (counter-clockwise round the outside). A
    // point where the surface only touches itself is passed once for each
    // time the loop reaches it.
    const std::vector<std::int32_t>& Boundary() const { return boundary_; }

    struct Contour {
        double level = 0;
        std::vector<std::array<double, 2>> points;  // a closed contour ends on its first point
    };
    // Levels base + k * interval within the heights; triangles with a no-value
    // corner have none. Empty for an interval not above 0 or a height range
    // of more than a million intervals (the caller refuses those first).
    std::vector<Contour> Contours(double interval, double base) const;
    static bool ContourLevelsReasonable(const Surface& s, double interval);

    // (plan distance from the start, height) where the segment enters and
    // leaves triangles and crosses their edges, in order along it. Empty when
    // the segment misses the surface.
    std::vector<std::array<double, 2>> Profile(double x1, double y1, double x2, double y2) const;

private:
    double HeightIn(int triangle, double x, double y, bool clamp) const;
    std::vector<std::int32_t> ComputeLinks(int index) const;
    std::vector<std::int32_t> ComputeBoundary() const;

    std::vector<SurfacePoint> points_;
    std::vector<std::array<int, 3>> triangles_;
    std::vector<std::vector<std::int32_t>> links_;  // by index of Points()
    std::vector<std::int32_t> boundary_;
};

}  // namespace Orv::Platform::CadEngine
