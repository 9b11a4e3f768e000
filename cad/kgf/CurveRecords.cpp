/*
 * Decodes curve payloads from fixed byte offsets into the geometry parts. The two circular arcs
 * share their first 41 bytes and one decoder, and their end points are computed from centre,
 * radius and angles because they are not stored. The spline is read whole into memory and checked
 * there before the part is replaced. A short stream is reported through the stream's state, while
 * bad spline contents throw.
 */
#include "cad/kgf/CurveRecords.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <istream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/bytes/CheckedBuffer.h"

namespace Orv::cad::geom {

static_assert(std::endian::native == std::endian::little, "payload numbers are read as they are stored");
// read_spline copies the stored points straight over the vector's elements, so padding in the type
// would shift every point after the first.
static_assert(sizeof(vertex3d<double, double>) == 24, "a control point is stored as three doubles");

namespace {

// The fields shared by both arcs, as stored.
struct arc_record {
    // arc_fields fills these members by position, so their order must stay that of the payload:
    // five doubles at bytes 0, 8, 16, 24 and 32, then the flag at byte 40.
    double start_angle;
    double end_angle;
    double centre_x;
    double centre_y;
    double radius;
    bool counter_clockwise;
};

template <std::size_t N>
bool read_bytes(std::istream& in, unsigned char (&bytes)[N]) {
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes), N));
}

// Copies because offsets such as 41 and 49 are not aligned for a double.
double double_at(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

arc_record arc_fields(const unsigned char* p) {
    return {double_at(p), double_at(p + 8), double_at(p + 16), double_at(p + 24), double_at(p + 32), p[40] != 0};
}

// Sine goes with x and cosine with y because angles run from north. With centre (10, 20) and
// radius 5, bearing 0 gives (10, 25) and bearing pi/2 gives (15, 20).
vertex2d<double> at_bearing(const arc_record& r, double angle) {
    return {r.centre_x + r.radius * std::sin(angle), r.centre_y + r.radius * std::cos(angle)};
}

}  // namespace

arc& read_arc(std::istream& in, arc& out) {
    out = arc();
    unsigned char bytes[arc_record_size] = {};
    // On a short stream the part stays at its defaults, so the caller has to test the stream
    // before using it.
    if (!read_bytes(in, bytes)) return out;
    const arc_record r = arc_fields(bytes);
    out.start_angle = r.start_angle;
    out.end_angle = r.end_angle;
    out.radius = r.radius;
    out.centre = {r.centre_x, r.centre_y};
    out.counter_clockwise = r.counter_clockwise;
    out.start_point = at_bearing(r, r.start_angle);
    out.end_point = at_bearing(r, r.end_angle);
    return out;
}

arc_3d& read_arc_3d(std::istream& in, arc_3d& out) {
    out = arc_3d();
    unsigned char bytes[arc_3d_record_size] = {};
    if (!read_bytes(in, bytes)) return out;
    const arc_record r = arc_fields(bytes);
    const double start_z = double_at(bytes + 41);
    const double end_z = double_at(bytes + 49);
    out.start_angle = r.start_angle;
    out.end_angle = r.end_angle;
    // End heights 10 and 14 put the centre at 12.
    out.centre = {r.centre_x, r.centre_y, (start_z + end_z) * 0.5};
    out.radius = r.radius;
    out.counter_clockwise = r.counter_clockwise;
    const vertex2d<double> s = at_bearing(r, r.start_angle);
    const vertex2d<double> e = at_bearing(r, r.end_angle);
    out.start_point = {s.x, s.y, start_z};
    out.end_point = {e.x, e.y, end_z};
    return out;
}

elliptical_arc& read_elliptical_arc(std::istream& in, elliptical_arc& out) {
    out = elliptical_arc();
    unsigned char bytes[elliptical_arc_record_size] = {};
    if (!read_bytes(in, bytes)) return out;
    // The doubles fill bytes 0 to 55, which puts the flag at byte 56.
    for (std::size_t i = 0; i < out.values.size(); ++i) out.values[i] = double_at(bytes + 8 * i);
    out.counter_clockwise = bytes[56] != 0;
    return out;
}

// The payload is a 32-bit point count, the points at 24 bytes each, then the knots. Four points
// and eight knots give degree 8 - 4 - 1 = 3, which is accepted because 4 is above 3.
spline& read_spline(std::istream& in, std::uint64_t length, spline& out) {
    // The caller has checked the length against the stream's range.
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(length));
    if (length != 0 && !in.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(length))) {
        return out;
    }
    read_checked_buffer buffer(payload.data(), payload.size());
    const std::uint32_t n = buffer.read_u32();
    // Every control point must fit before any is stored.
    const std::span<const std::uint8_t> points = buffer.read_bytes(std::uint64_t(n) * 24);
    std::vector<double> knots = binary_read<double>(buffer);
    // Signed 64-bit arithmetic lets too few knots come out negative instead of wrapping to a huge
    // degree.
    const std::int64_t degree = std::int64_t(knots.size()) - std::int64_t(n) - 1;
    if (degree < 1) throw std::logic_error("spline degree must be positive");
    if (n <= static_cast<std::uint64_t>(degree)) {
        throw std::logic_error("spline does not have enough control points for the given polynomial degree");
    }
    // Assembled apart and moved at the end, so that an exception leaves the caller's part
    // unchanged.
    spline built;
    built.control_points.resize(n);
    if (n != 0) std::memcpy(static_cast<void*>(built.control_points.data()), points.data(), points.size());
    built.knots = std::move(knots);
    built.degree = static_cast<std::int32_t>(degree);
    out = std::move(built);
    return out;
}

}  // namespace Orv::cad::geom
