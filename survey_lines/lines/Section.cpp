/*
 * Keeps a straight or arc section as two end points plus the geometry derived from them, and
 * offers reversal, offset, splitting and distance on top. ComputeSectionGeometry is the source of
 * the derived values: setters, reversal, offset and reading first change the ends or radius, then
 * recompute through it. The shape-changing methods finish with RefreshQuery, in that order,
 * because the query is stored beside the geometry. The vertex helpers build lists whose entries
 * can each be turned into a section.
 */
#include "survey_lines/lines/Section.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/geometry/PlaneGeometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// A split into more pieces than this is refused: a hostile length or a tiny
// maximum would otherwise ask for memory without bound.
constexpr double kMaxSplitPieces = 1.0e6;

}  // namespace

// A radius of 0 means a straight section; otherwise its sign picks the side of the centre, right
// of travel when positive. length is measured in plan: a straight run of 3, 4 and 12 has length 5
// and length3D 13.
SectionGeometry ComputeSectionGeometry(const SectionPoint& start, const SectionPoint& end, double radius,
                                       double width1, double width2) {
    SectionGeometry g;
    g.radius = radius;
    g.width1 = width1;
    g.width2 = width2;
    g.dx = end.x - start.x;
    g.dy = end.y - start.y;
    g.dz = end.z - start.z;
    g.centreX = (start.x + end.x) / 2.0;
    g.centreY = (start.y + end.y) / 2.0;
    g.chord = std::sqrt(g.dx * g.dx + g.dy * g.dy);
    g.kpScale = 1.0;
    if (radius != 0.0) {
        g.startBearing = ArcTangentDirectionDeltaDeg(g.dx, g.dy, radius, true);
        g.chordBearing = Atan2Deg360(g.dx, g.dy);
        g.endBearing = ArcTangentDirectionDeltaDeg(g.dx, g.dy, radius, false);
        g.length = ArcDistanceFromDelta(g.dx, g.dy, 0.0, radius);
        g.length3D = ArcDistanceFromDelta(g.dx, g.dy, g.dz, radius);
        g.sagitta = ArcSagittaFromDelta(g.dx, g.dy, radius);
    } else {
        g.startBearing = g.chordBearing = g.endBearing = Atan2Deg360(g.dx, g.dy);
        g.length = g.chord;
        g.length3D = std::sqrt(g.dx * g.dx + g.dy * g.dy + g.dz * g.dz);
        g.sagitta = 0.0;
    }
    if (g.IsArc()) {
        double u = g.dx / g.chord;
        double v = g.dy / g.chord;
        if (radius > 0.0) {
            Rotate90Cw(u, v);
        } else {
            Rotate90Ccw(u, v);
        }
        // Moves the centre from the chord's middle along its normal. From (0,0) to (6,8) with
        // radius 13 the chord is 10, rise is sqrt(169 - 25) = 12 and the centre is (12.6, -3.2). A
        // radius below half the chord would put a negative number under the root; clamping leaves
        // the centre at the middle.
        const double rise = std::sqrt(std::max(0.0, radius * radius - g.chord * g.chord / 4.0));
        g.centreX += u * rise;
        g.centreY += v * rise;
    }
    // A section without length keeps the scale 1 instead of dividing by zero; kps 100 to 150 over
    // a length of 25 give 2.
    if (g.length > 0.0) {
        g.kpScale = (end.kp - start.kp) / g.length;
    }
    return g;
}

// Past b or before a the nearest end counts; between them the distance is the cross product's
// length over that of ab. For a (0,0,0), b (10,0,0) and p (4,3,0) that is 30 / 10 = 3. Equal ends
// take the second case, so they do not reach the division.
double SegmentDistance3D(const double p[3], const double a[3], const double b[3]) {
    double ab[3];
    double pa[3];
    double pb[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        pa[i] = p[i] - a[i];
        pb[i] = p[i] - b[i];
    }
    const double abLength = Hypot3(ab[0], ab[1], ab[2]);
    if (pb[0] * ab[0] + pb[1] * ab[1] + pb[2] * ab[2] > 0.0) {
        return Hypot3(pb[0], pb[1], pb[2]);
    }
    if (abLength == 0.0 || -(pa[0] * ab[0] + pa[1] * ab[1] + pa[2] * ab[2]) > 0.0) {
        return Hypot3(pa[0], pa[1], pa[2]);
    }
    const double cx = pa[1] * ab[2] - pa[2] * ab[1];
    const double cy = pa[2] * ab[0] - pa[0] * ab[2];
    const double cz = pa[0] * ab[1] - pa[1] * ab[0];
    return Hypot3(cx, cy, cz) / abLength;
}

namespace {

// A vertex closes the entry before it and opens its own, with the radius and widths of the section
// that leaves it. Three calls on an empty list give two complete entries and a third whose end is
// not set yet.
void AppendVertex(std::vector<SectionVertex>& vertices, double radius, double x, double y, double z, double kp,
                  double width1, double width2) {
    if (!vertices.empty()) {
        SectionVertex& open = vertices.back();
        open.endX = x;
        open.endY = y;
        open.endZ = z;
        open.endKp = kp;
    }
    SectionVertex next;
    next.startX = x;
    next.startY = y;
    next.startZ = z;
    next.startKp = kp;
    next.radius = radius;
    next.width1 = width1;
    next.width2 = width2;
    vertices.push_back(next);
}

}  // namespace

void AppendSectionVertex(std::vector<SectionVertex>& vertices, double x, double y, double z, double kp,
                         double width1, double width2) {
    AppendVertex(vertices, 0.0, x, y, z, kp, width1, width2);
}

void AppendArcVertex(std::vector<SectionVertex>& vertices, double radius, double x, double y, double z, double kp,
                     double width1, double width2) {
    AppendVertex(vertices, radius, x, y, z, kp, width1, width2);
}

CSection::CSection(double startX, double startY, double startZ, double endX, double endY, double endZ,
                   double startKp, double endKp, double radius, double width1, double width2, bool first, bool last)
    : start_{startX, startY, startZ, startKp}, end_{endX, endY, endZ, endKp} {
    geometry_ = ComputeSectionGeometry(start_, end_, radius, width1, width2);
    SetFlagUInt(flags_, kFirstSection, first);
    SetFlagUInt(flags_, kLastSection, last);
}

CSection::CSection(const SectionVertex& v, bool first, bool last)
    : CSection(v.startX, v.startY, v.startZ, v.endX, v.endY, v.endZ, v.startKp, v.endKp, v.radius, v.width1,
               v.width2, first, last) {}

void CSection::Reset() { *this = CSection(); }

void CSection::Set(double startX, double startY, double startZ, double endX, double endY, double endZ,
                   double startKp, double endKp, double radius) {
    Reset();
    start_ = {startX, startY, startZ, startKp};
    end_ = {endX, endY, endZ, endKp};
    geometry_ = ComputeSectionGeometry(start_, end_, radius, 0.0, 0.0);
}

// Carries the widths over from the old geometry and reads the ends' kps, so both ends must be set
// before the call.
void CSection::Rebuild(double radius) {
    geometry_ = ComputeSectionGeometry(start_, end_, radius, geometry_.width1, geometry_.width2);
}

void CSection::SetEnds(double startX, double startY, double startZ, double endX, double endY, double endZ) {
    SetEndsAndRadius(startX, startY, startZ, endX, endY, endZ, geometry_.radius);
}

void CSection::SetEndsAndRadius(double startX, double startY, double startZ, double endX, double endY, double endZ,
                                double radius) {
    start_.x = startX;
    start_.y = startY;
    start_.z = startZ;
    end_.x = endX;
    end_.y = endY;
    end_.z = endZ;
    Rebuild(radius);
    RefreshQuery();
}

void CSection::SetRadius(double radius) {
    Rebuild(radius);
    RefreshQuery();
}

void CSection::GetVertex(SectionVertex& v) const {
    v.startX = start_.x;
    v.startY = start_.y;
    v.startZ = start_.z;
    v.endX = end_.x;
    v.endY = end_.y;
    v.endZ = end_.z;
    v.radius = geometry_.radius;
    v.startKp = start_.kp;
    v.endKp = end_.kp;
    v.width1 = geometry_.width1;
    v.width2 = geometry_.width2;
}

void CSection::SetKps(double startKp, double endKp) {
    start_.kp = startKp;
    end_.kp = endKp;
    geometry_.kpScale = geometry_.length > 0.0 ? (endKp - startKp) / geometry_.length : 1.0;
}

void CSection::SetFlag(std::uint32_t mask, bool on) { SetFlagUInt(flags_, mask, on); }

// Swapping the ends swaps their kps too, which turns the sign of the kp scale. The radius changes
// sign because a centre to the right of the old direction lies to the left of the new one. A
// section without length stays as it is, flags included.
void CSection::Reverse() {
    if (geometry_.length == 0.0) {
        return;
    }
    std::swap(start_, end_);
    const bool first = IsFirst();
    const bool last = IsLast();
    SetFlagUInt(flags_, kFirstSection, last);
    SetFlagUInt(flags_, kLastSection, first);
    Rebuild(-geometry_.radius);
    RefreshQuery();
}

// Places this section beside source, across to the right of travel and along forwards; reversed
// turns that frame but not the order of the ends. Only the ends' x and y and the radius come from
// source, while kps, widths and flags stay this section's own. Both heights become 0.
void CSection::OffsetFrom(const CSection& source, double across, double along, bool reversed) {
    const SectionGeometry& sg = source.geometry_;
    double radius = 0.0;
    if (!sg.IsArc()) {
        // A point section has no direction to offset along: it stays in place.
        double ux = 0.0;
        double uy = 0.0;
        if (sg.length > 0.0) {
            ux = (source.end_.x - source.start_.x) / sg.length;
            uy = (source.end_.y - source.start_.y) / sg.length;
        }
        if (reversed) {
            ux = -ux;
            uy = -uy;
        }
        double px = ux;
        double py = uy;
        Rotate90Cw(px, py);
        const double ox = px * across + ux * along;
        const double oy = py * across + uy * along;
        start_.x = source.start_.x + ox;
        start_.y = source.start_.y + oy;
        end_.x = source.end_.x + ox;
        end_.y = source.end_.y + oy;
    } else {
        const double r = std::fabs(sg.radius);
        // True when "right" of the travel direction points away from the centre.
        const bool outward = (reversed && sg.radius > 0.0) || (!reversed && sg.radius <= 0.0);
        const double acrossOut = outward ? across : -across;
        // Both ends move by the same radial and tangential amounts, so one new radius fits both:
        // radius 10 with across 2 towards the centre gives 8, and with along 6 as well sqrt(36 +
        // 64) = 10.
        radius = std::sqrt(along * along + (acrossOut + r) * (acrossOut + r));
        if (sg.radius < 0.0) {
            radius = -radius;
        }
        const SectionPoint* ends[2] = {&source.start_, &source.end_};
        SectionPoint* targets[2] = {&start_, &end_};
        for (int i = 0; i < 2; ++i) {
            double vx = (ends[i]->x - sg.centreX) / r;
            double vy = (ends[i]->y - sg.centreY) / r;
            // v starts as the outward unit vector and is turned, where needed, to point right of
            // travel; w, a quarter turn counter-clockwise from it, then points forwards.
            if (!outward) {
                Rotate180(vx, vy);
            }
            double wx = vx;
            double wy = vy;
            Rotate90Ccw(wx, wy);
            targets[i]->x = ends[i]->x + vx * across + wx * along;
            targets[i]->y = ends[i]->y + vy * across + wy * along;
        }
    }
    start_.z = 0.0;
    end_.z = 0.0;
    Rebuild(radius);
    RefreshQuery();
}

// Fails on a length that is zero, infinite or not a number, and on too many pieces, leaving pieces
// as it was. This section must not be an element of pieces, which is cleared while the ends are
// still needed.
bool CSection::Split(std::vector<CSection>& pieces, double maxLength) const {
    if (!(geometry_.length > 0.0) || !std::isfinite(geometry_.length)) {
        return false;
    }
    double d = geometry_.length;
    const double whole = std::round(d);
    // Snapping to a near whole number avoids an extra piece: 100.000004 with a maximum of 25 would
    // round up to five pieces instead of four.
    if (std::fabs(d - whole) < 1e-5) {
        d = whole;
    }
    // Arcs, and sections whose maximum is over 0.8 of the length, come back as one copy with flags
    // and kps. Length 100 with 85 stays whole, although longer than the maximum; with 80 it
    // becomes two pieces of 50.
    if (maxLength < 0.1 || maxLength / d > 0.8 || geometry_.IsArc()) {
        pieces.assign(1, *this);
        return true;
    }
    const double count = std::ceil(d / maxLength);
    if (!(count <= kMaxSplitPieces)) {
        return false;
    }
    const int n = static_cast<int>(count);
    const double step = d / n;
    const double theta = geometry_.chordBearing * kDegToRad;
    const double sx = std::sin(theta) * step;
    const double sy = std::cos(theta) * step;
    const double sz = (end_.z - start_.z) / n;
    pieces.clear();
    pieces.reserve(static_cast<std::size_t>(n));
    // Multiplying from the start avoids summed rounding and makes neighbouring pieces meet
    // exactly. The pieces get zero kps and widths and neither end flag.
    for (int i = 0; i < n; ++i) {
        pieces.emplace_back(start_.x + i * sx, start_.y + i * sy, start_.z + i * sz, start_.x + (i + 1) * sx,
                            start_.y + (i + 1) * sy, start_.z + (i + 1) * sz, 0.0, 0.0, 0.0, 0.0, 0.0, false,
                            false);
    }
    return true;
}

// Halves the angle between the way back along this section and the way on along the next, then
// picks the direction on the right of travel. End 0 and start 90 give a = 180 and m = 135, which
// is kept; end and start 270 give a = 90 and m = 180, which is turned to 0.
double CSection::JoinBearing(const CSection& next) const {
    const double b = next.geometry_.startBearing;
    const double a = NormalizeDeg360(geometry_.endBearing + 180.0);
    const double m = (a + b) / 2.0;
    return NormalizeDeg360(m - b) < 180.0 ? m : NormalizeDeg360(m + 180.0);
}

// Arcs are measured by their chord. A section with no plan length, a vertical one included, is
// measured from its start.
double CSection::DistanceTo3D(double x, double y, double z) const {
    const double p[3] = {x, y, z};
    const double a[3] = {start_.x, start_.y, start_.z};
    if (geometry_.length == 0.0) {
        return Hypot3(x - a[0], y - a[1], z - a[2]);
    }
    const double b[3] = {end_.x, end_.y, end_.z};
    return SegmentDistance3D(p, a, b);
}

void CSection::NearestPoint3D(double x, double y, double z, double& nx, double& ny, double& nz) const {
    const double ex = end_.x - start_.x;
    const double ey = end_.y - start_.y;
    const double ez = end_.z - start_.z;
    const double squared = ex * ex + ey * ey + ez * ez;
    if (geometry_.length == 0.0 || squared == 0.0) {
        nx = start_.x;
        ny = start_.y;
        nz = start_.z;
        return;
    }
    // t is the share of the way from start to end, clamped so that the result stays on the chord:
    // (4,3,0) against (0,0,0)-(10,0,0) gives 0.4 and the point (4,0,0).
    double t = ((x - start_.x) * ex + (y - start_.y) * ey + (z - start_.z) * ez) / squared;
    t = std::clamp(t, 0.0, 1.0);
    nx = start_.x + t * ex;
    ny = start_.y + t * ey;
    nz = start_.z + t * ez;
}

// Compares doubles exactly and includes the stored query, so equal shapes with different queries
// differ. Chord, sagitta and kpScale are left out because they follow from compared values.
bool CSection::operator==(const CSection& o) const {
    const SectionGeometry& g = geometry_;
    const SectionGeometry& h = o.geometry_;
    const SectionQuery& q = query_;
    const SectionQuery& r = o.query_;
    return version_ == o.version_ && start_.x == o.start_.x && start_.y == o.start_.y && start_.z == o.start_.z &&
           end_.x == o.end_.x && end_.y == o.end_.y && end_.z == o.end_.z && g.radius == h.radius &&
           start_.kp == o.start_.kp && end_.kp == o.end_.kp && g.width1 == h.width1 && g.width2 == h.width2 &&
           g.centreX == h.centreX && g.centreY == h.centreY && g.length == h.length && g.length3D == h.length3D &&
           g.startBearing == h.startBearing && g.endBearing == h.endBearing && flags_ == o.flags_ &&
           q.queryX == r.queryX && q.queryY == r.queryY && q.queryZ == r.queryZ &&
           q.referenceBearing == r.referenceBearing && q.along == r.along && q.across == r.across &&
           q.distanceToStart == r.distanceToStart && q.distanceToEnd == r.distanceToEnd &&
           q.bearingToStart == r.bearingToStart && q.bearingToEnd == r.bearingToEnd &&
           q.sectionBearing == r.sectionBearing && q.heightDifference == r.heightDifference && q.kp == r.kp;
}

// Stores only the inputs and the flags; serialize_from works the geometry out again and must read
// the same order, radius before kps.
void CSection::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteInt32(kVersion);
    archive.WriteDouble(start_.x);
    archive.WriteDouble(start_.y);
    archive.WriteDouble(start_.z);
    archive.WriteDouble(end_.x);
    archive.WriteDouble(end_.y);
    archive.WriteDouble(end_.z);
    archive.WriteDouble(geometry_.radius);
    archive.WriteDouble(start_.kp);
    archive.WriteDouble(end_.kp);
    archive.WriteDouble(geometry_.width1);
    archive.WriteDouble(geometry_.width2);
    archive.WriteInt32(static_cast<std::int32_t>(flags_));
}

void CSection::serialize_from(Orv::IArchive& archive) {
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kVersion) {
        archive.Error(7, "Section");
    }
    // Read into a scratch record first: a short archive leaves this section
    // as it was.
    SectionVertex v;
    double* values[] = {&v.startX, &v.startY, &v.startZ, &v.endX,   &v.endY,  &v.endZ,
                        &v.radius, &v.startKp, &v.endKp, &v.width1, &v.width2};
    for (double* value : values) {
        archive.ReadDouble(*value);
    }
    std::int32_t flags = 0;
    archive.ReadInt32(flags);
    version_ = kVersion;
    start_ = {v.startX, v.startY, v.startZ, v.startKp};
    end_ = {v.endX, v.endY, v.endZ, v.endKp};
    geometry_ = ComputeSectionGeometry(start_, end_, v.radius, v.width1, v.width2);
    flags_ = static_cast<std::uint32_t>(flags);
    // The old query belonged to the geometry just replaced.
    EmptyQuery();
}
