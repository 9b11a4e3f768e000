#pragma once
// The payloads of the curve parts in a kgf drawing: the 2-D arc (41 bytes),
// the 3-D arc (57 bytes), the elliptical arc (57 bytes) and the spline (a
// counted array of control points and one of knots). Numbers are
// little-endian doubles; angles are bearings in radians from north, so the
// point at bearing a and distance r from (cx, cy) is
// (cx + r sin a, cy + r cos a).

#include <cstdint>
#include <iosfwd>

#include "cad/model/GeometryParts.h"

namespace Orv::cad::geom {

inline constexpr std::uint64_t arc_record_size = 41;
inline constexpr std::uint64_t arc_3d_record_size = 57;
inline constexpr std::uint64_t elliptical_arc_record_size = 57;

// Each builds the part afresh in `out` from the stream's next bytes and
// returns it. A short stream is left failed for the caller to report.
arc& read_arc(std::istream& in, arc& out);
// The centre's height is the mean of the two end heights.
arc_3d& read_arc_3d(std::istream& in, arc_3d& out);
// The seven numbers and the flag as stored; the end points stay (0, 0).
elliptical_arc& read_elliptical_arc(std::istream& in, elliptical_arc& out);
// Reads `length` payload bytes, then checks them: a count or a control
// point beyond the payload is Orv::end_of_buffer_read_error, knots beyond it
// Orv::array_read_error; degree = knots - control points - 1 must be
// positive and below the number of control points (std::logic_error). `out`
// is left as it was on any failure.
spline& read_spline(std::istream& in, std::uint64_t length, spline& out);

}  // namespace Orv::cad::geom
