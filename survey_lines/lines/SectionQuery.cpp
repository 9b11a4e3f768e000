// Position queries against one section: along, across, KP at the foot,
// distances and bearings to the ends; and the point at a KP and offset.

#include <algorithm>
#include <cmath>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "survey_lines/lines/Section.h"

namespace {

// Places a position relative to one section, and in the other direction turns a KP and offset into
// a point. The free functions hold the geometry and depend only on their arguments; the CSection
// methods add a one-entry cache in front of them. Each getter first goes through Query, which
// recomputes only when the key differs, and then reads a member of the stored answer. Bearings run
// clockwise from north, so x pairs with the sine and y with the cosine throughout. Queries work in
// degrees, while the KP-to-point functions return directions in radians.
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
// Positions closer than this to an end are at that end.
constexpr double kAtPoint = 1e-5;

// Turns a direction in radians by half a turn, staying in [0, 2 pi) for
// directions inside it.
double TurnHalf(double direction) { return direction >= kPi ? direction - kPi : direction + kPi; }

}  // namespace

// Works in polar form about the arc centre: the angle gives along and the distance from the centre
// gives across. The caller must have set the query position and both end distances and bearings
// first, because the end tests below read them.
void ComputeArcQuery(SectionQuery& q, const SectionPoint& start, const SectionPoint& end,
                     const SectionGeometry& g) {
    if (q.distanceToStart < kAtPoint) {
        q.along = 0.0;
        q.across = 0.0;
        q.sectionBearing = g.startBearing;
        return;
    }
    if (q.distanceToEnd < kAtPoint) {
        q.along = g.length;
        q.across = 0.0;
        q.sectionBearing = g.endBearing;
        return;
    }
    // The centre lies 90 degrees right of travel on a clockwise arc and 90 left on a
    // counter-clockwise one, so b0 and b1 are the bearings from the centre to the two ends. With
    // start bearing 0, end bearing 90 and radius 100, b0 is 270, b1 is 0 and sweep is 90.
    const double s = g.radius >= 0.0 ? 90.0 : -90.0;
    const double b0 = NormalizeDeg360(g.startBearing - s);
    const double b1 = NormalizeDeg360(g.endBearing - s);
    const double sweep = NormalizeDeg360(b1 - b0);
    const double cx = q.queryX - g.centreX;
    const double cy = q.queryY - g.centreY;
    const double bq = Atan2Deg360(cx, cy);
    const double dist = std::sqrt(cx * cx + cy * cy);
    double t = 0.0;
    double tangent = 0.0;
    // A section is a minor arc, so a clockwise turn gives a sweep of at most 180 and a
    // counter-clockwise one the complement to 360. For radius 100, b0 270 and sweep 90, a position
    // at bearing 315 and distance 98 from the centre gets t 0.5, across 2 and tangent 45.
    if (sweep <= 180.0) {
        q.across = g.radius - dist;
        t = NormalizeDeg180(bq - b0) / sweep;
        tangent = bq + 90.0;
    } else {
        // The radius is negative here, so this is the distance outside the circle, which is the
        // right-hand side of a counter-clockwise arc.
        q.across = g.radius + dist;
        t = NormalizeDeg180(b0 - bq) / (360.0 - sweep);
        tangent = bq - 90.0;
    }
    q.along = t * g.length;
    q.sectionBearing = NormalizeDeg360(tangent);
    if (!(q.along > g.length)) {
        return;
    }
    // Past the arc: measure against the tangent line at the nearer end.
    const bool atEnd = q.distanceToEnd < q.distanceToStart;
    const SectionPoint& p = atEnd ? end : start;
    const double u = atEnd ? q.distanceToEnd : q.distanceToStart;
    double w = atEnd ? g.endBearing : NormalizeDeg360(g.startBearing + 180.0);
    const double px = q.queryX - p.x;
    const double py = q.queryY - p.y;
    if (u == 0.0 || (px == 0.0 && py == 0.0)) {
        return;
    }
    const double d = std::sqrt(px * px + py * py);
    // Cosine of the angle between the position and bearing w, from the dot product with the unit
    // vector (sin w, cos w).
    const double c = (px * std::sin(w * kDegToRad) + py * std::cos(w * kDegToRad)) / d;
    const double alongFromEnd = c * d;
    // Rounding can carry c slightly beyond 1, so the clamp keeps the square root from giving NaN.
    // The root has no sign; the side is settled by the angle test below.
    q.across = d * std::sqrt(std::max(0.0, 1.0 - c * c));
    if (atEnd) {
        q.along = g.length + alongFromEnd;
    } else {
        q.along = -alongFromEnd;
        w = g.startBearing;
    }
    if (DeltaAngleDeg(Atan2Deg360(px, py), w) < 0.0) {
        q.across = -q.across;
    }
}

// Distances and bearings are filled in first because each branch builds on them. The two allow
// flags affect only the KP: along and across still run beyond the ends when the KP is held.
SectionQuery ComputeSectionQuery(double x, double y, double z, double referenceBearing, const SectionPoint& start,
                                 const SectionPoint& end, const SectionGeometry& g, bool allowBeforeStart,
                                 bool allowPastEnd) {
    SectionQuery q;
    q.queryX = x;
    q.queryY = y;
    q.queryZ = z;
    q.referenceBearing = referenceBearing;
    q.dxStart = x - start.x;
    q.dyStart = y - start.y;
    q.dxEnd = x - end.x;
    q.dyEnd = y - end.y;
    q.distanceToStart = std::sqrt(q.dxStart * q.dxStart + q.dyStart * q.dyStart);
    q.distanceToEnd = std::sqrt(q.dxEnd * q.dxEnd + q.dyEnd * q.dyEnd);
    // The differences run from the end to the position, so they are negated to get the bearing
    // from the position to the end.
    q.bearingToStart = Atan2Deg360(-q.dxStart, -q.dyStart);
    q.bearingToEnd = Atan2Deg360(-q.dxEnd, -q.dyEnd);
    q.sectionBearing = g.startBearing;

    const bool point = g.length == 0.0;
    if (point) {
        if (q.distanceToStart >= kAtPoint) {
            // A point section has no direction of its own, so the reference bearing stands in.
            // With reference 0 and a position 10 south of the point, the bearing to the start is 0
            // and along is 10.
            const double c = std::cos(NormalizeDeg360(q.bearingToStart - referenceBearing) * kDegToRad);
            q.along = q.distanceToStart * c;
            q.across = q.distanceToStart * std::sqrt(std::max(0.0, 1.0 - c * c));
            if (DeltaAngleDeg(referenceBearing, q.bearingToStart) < 0.0) {
                q.across = -q.across;
            }
        }
    } else if (g.IsArc()) {
        ComputeArcQuery(q, start, end, g);
    } else if (q.distanceToEnd < kAtPoint && q.distanceToStart >= kAtPoint) {
        q.along = g.length;
    } else if (q.distanceToStart >= kAtPoint) {
        // Projects onto the section by cosine. For a section from (0, 0) to (0, 100) and a
        // position at (3, 4), the distance is 5, c is 0.8, along 4 and across 3. Positions at the
        // start skip this branch, which avoids dividing by a zero distance, and keep along and
        // across at 0.
        const double c = (g.dy * q.dyStart + g.dx * q.dxStart) / (q.distanceToStart * g.length);
        q.along = q.distanceToStart * c;
        q.across = q.distanceToStart * std::sqrt(std::max(0.0, 1.0 - c * c));
        if (DeltaAngleDeg(q.bearingToStart, g.startBearing) > 0.0) {
            q.across = -q.across;
        }
    }

    if (point) {
        q.kp = start.kp + q.along;
    } else {
        q.kp = g.kpScale * q.along + start.kp;
        // The comparisons swap when KP falls along the section. From KP 1000 to 900 at scale -1,
        // along 120 gives 880, which is held at 900 unless running past the end is allowed.
        const bool decreasing = end.kp < start.kp;
        if (!allowPastEnd && (decreasing ? q.kp < end.kp : q.kp > end.kp)) {
            q.kp = end.kp;
        }
        if (!allowBeforeStart && (decreasing ? q.kp > start.kp : q.kp < start.kp)) {
            q.kp = start.kp;
        }
    }

    // Height is interpolated by along and held at the end heights outside the section. Level and
    // point sections use the start height.
    double height = start.z;
    if (g.dz != 0.0 && g.length > 0.0) {
        if (q.along >= g.length) {
            height = end.z;
        } else if (q.along > 0.0) {
            height = start.z + g.dz * q.along / g.length;
        }
    }
    q.heightDifference = z - height;
    return q;
}

SectionPointAndDirection SectionPointAtKp(double kp, const SectionPoint& start, const SectionPoint& end,
                                          const SectionGeometry& g) {
    SectionPointAndDirection r;
    if (g.length == 0.0) {
        r.x = start.x;
        r.y = start.y;
        r.z = start.z;
        return r;
    }
    // Works from the lower KP to the higher. Walking the section backwards turns both end bearings
    // by half a turn and changes the sign of the radius, since a clockwise arc becomes
    // counter-clockwise.
    const bool backwards = end.kp <= start.kp;
    const SectionPoint& p0 = backwards ? end : start;
    const SectionPoint& p1 = backwards ? start : end;
    const double theta0 = (backwards ? NormalizeDeg360(g.endBearing + 180.0) : g.startBearing) * kDegToRad;
    const double theta1 = (backwards ? NormalizeDeg360(g.startBearing + 180.0) : g.endBearing) * kDegToRad;
    const double radius = backwards ? -g.radius : g.radius;
    const double span = p1.kp - p0.kp;
    // Both ends at one KP: every KP maps to the first end.
    const double t = span != 0.0 ? (kp - p0.kp) / span : 0.0;

    // Straight sections take this branch for every KP and extrapolate with t outside 0 to 1. An
    // arc comes here only below its lower KP and continues along the tangent: with KPs 100 to 200
    // and length 100, KP 90 gives t -0.1, 10 units back from p0.
    if (!g.IsArc() || kp < p0.kp) {
        r.x = p0.x + t * g.length * std::sin(theta0);
        r.y = p0.y + t * g.length * std::cos(theta0);
        r.z = p0.z + t * (p1.z - p0.z);
        if (!g.IsArc()) {
            r.direction = g.startBearing * kDegToRad;
        } else {
            r.direction = backwards ? TurnHalf(theta0) : theta0;
        }
        return r;
    }
    if (kp > p1.kp) {
        const double t1 = span != 0.0 ? (kp - p1.kp) / span : 0.0;
        r.x = p1.x + t1 * g.length * std::sin(theta1);
        r.y = p1.y + t1 * g.length * std::cos(theta1);
        r.z = p1.z + t1 * (p1.z - p0.z);
        r.direction = backwards ? TurnHalf(theta1) : theta1;
        return r;
    }
    const double alpha = std::atan2(p1.x - p0.x, p1.y - p0.y);
    const double c = std::hypot(p1.x - p0.x, p1.y - p0.y);
    const double absR = std::fabs(radius);
    // The half turn is asin(c / 2R), so the chord from p0 to the wanted point is 2R sin(t * half
    // turn); the sign of the radius cancels. For radius 100 and a quarter turn, t 0.5 gives 76.54.
    const double d = 2.0 * radius * std::sin(t * std::asin(std::clamp(c / (2.0 * radius), -1.0, 1.0)));
    // Angle between the full chord and the shorter one, each measured against the radius at p0. In
    // the same quarter turn it is 45 - 67.5 degrees; the sign change for clockwise arcs then
    // swings the short chord left, from bearing 45 to 22.5.
    double gamma = std::acos(std::clamp(c / (2.0 * absR), -1.0, 1.0)) - std::acos(std::clamp(d / (2.0 * absR), -1.0, 1.0));
    if (radius > 0.0) {
        gamma = -gamma;
    }
    r.x = p0.x + d * std::sin(alpha - gamma);
    r.y = p0.y + d * std::cos(alpha - gamma);
    r.z = p0.z + t * (p1.z - p0.z);
    const double alpha2 = std::atan2(p1.x - r.x, p1.y - r.y);
    const double delta = std::acos(std::clamp(std::hypot(p1.x - r.x, p1.y - r.y) / (2.0 * absR), -1.0, 1.0));
    // Adding or subtracting delta points from the arc towards its centre, and a quarter turn back
    // gives the tangent. The result is not brought into [0, 2 pi) and can be negative, so use it
    // through sine and cosine or normalise it first.
    r.direction = radius > 0.0 ? alpha2 + delta - kPi / 2.0 : alpha2 - delta + kPi / 2.0;
    if (backwards) {
        r.direction = TurnHalf(r.direction);
    }
    return r;
}

SectionPointAndDirection SectionPointAtKpOffset(double kp, double offset, const SectionPoint& start,
                                                const SectionPoint& end, const SectionGeometry& g) {
    SectionPointAndDirection r;
    const double scale = g.kpScale != 0.0 ? g.kpScale : 1.0;
    if (g.length == 0.0 || ((kp - start.kp) / scale == 0.0 && offset == 0.0)) {
        r.x = start.x;
        r.y = start.y;
        r.z = start.z;
        return r;
    }
    r = SectionPointAtKp(kp, start, end, g);
    if (offset != 0.0) {
        // The direction is the section's own forward one, but the offset is right of increasing
        // KP, so it flips when KP falls. Heading north with falling KPs, offset 5 moves the point
        // 5 west.
        const double o = start.kp >= end.kp ? -offset : offset;
        r.x += o * std::sin(r.direction + kPi / 2.0);
        r.y += o * std::cos(r.direction + kPi / 2.0);
    }
    return r;
}

void CSection::EmptyQuery() {
    query_ = SectionQuery();
    queryValid_ = false;
}

// KPs, geometry and flags are not part of the key, so a change to any of them needs EmptyQuery or
// RefreshQuery, or a repeated position returns the old answer. Only the first section lets KP run
// before its start, and only the last past its end.
void CSection::Query(double x, double y, double z, double referenceBearing) {
    if (queryValid_ && query_.queryX == x && query_.queryY == y && query_.queryZ == z &&
        query_.referenceBearing == referenceBearing) {
        return;
    }
    query_ = ComputeSectionQuery(x, y, z, referenceBearing, start_, end_, geometry_, IsFirst(), IsLast());
    queryValid_ = true;
}

// Stores 0 as the reference bearing in the key too, so a later query with another reference is
// computed afresh.
void CSection::RefreshQuery() {
    query_ = ComputeSectionQuery(query_.queryX, query_.queryY, query_.queryZ, 0.0, start_, end_, geometry_,
                                 IsFirst(), IsLast());
    queryValid_ = true;
}

double CSection::GetTangentBearing(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.sectionBearing;
}

double CSection::GetOffset(double x, double y, double referenceBearing) {
    Query(x, y, 0.0, referenceBearing);
    return query_.across;
}

double CSection::GetAlong(double x, double y, double referenceBearing) {
    Query(x, y, 0.0, referenceBearing);
    return query_.along;
}

// Negative once the position is past the end.
double CSection::GetAlongToEnd(double x, double y, double referenceBearing) {
    Query(x, y, 0.0, referenceBearing);
    return geometry_.length - query_.along;
}

double CSection::GetDistanceToStart(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.distanceToStart;
}

double CSection::GetDistanceToEnd(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.distanceToEnd;
}

double CSection::GetBearingToStart(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.bearingToStart;
}

double CSection::GetBearingToEnd(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.bearingToEnd;
}

double CSection::GetBearingToGo(double x, double y) {
    Query(x, y, 0.0, 0.0);
    if (geometry_.length == 0.0 || query_.along < 0.0 || query_.along >= geometry_.length) {
        return query_.bearingToStart;
    }
    return query_.bearingToEnd;
}

double CSection::GetKp(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return query_.kp;
}

double CSection::GetKpOffset(double x, double y) {
    Query(x, y, 0.0, 0.0);
    return end_.kp < start_.kp ? -query_.across : query_.across;
}

// The height is part of the key, so alternating this with the other getters, which pass 0,
// recomputes each time unless z is 0.
double CSection::GetHeightDifference(double x, double y, double z) {
    Query(x, y, z, 0.0);
    return query_.heightDifference;
}

// Sorts the section bearing into four quadrants and turns right or left into a compass side.
// Bearings 45 and 315 count as north, 135 and 225 as south. Heading east at 90 with across 2, the
// position is to the south, so the answer is 4.
int CSection::GetSide(double x, double y) {
    Query(x, y, 0.0, 0.0);
    if (geometry_.length != 0.0) {
        const double across = query_.across;
        if (std::fabs(across) < 0.01) {
            return 0;
        }
        const double t = query_.sectionBearing;
        if (t >= 315.0 || t <= 45.0) {
            return across > 0.0 ? 1 : 2;
        }
        if (t < 135.0) {
            return across >= 0.0 ? 4 : 3;
        }
        if (t <= 225.0) {
            return across >= 0.0 ? 2 : 1;
        }
        return across >= 0.0 ? 3 : 4;
    }
    if (query_.distanceToStart < 0.01) {
        return 0;
    }
    // For a point section the bearing is reversed to run from the point to the position, and its
    // quadrant is the answer.
    const double b = NormalizeDeg360(query_.bearingToStart + 180.0);
    if (b >= 315.0 || b <= 45.0) {
        return 3;
    }
    if (b < 135.0) {
        return 1;
    }
    if (b <= 225.0) {
        return 4;
    }
    return 2;
}

// Leaves the query cache alone, and z may be null when the height is not wanted.
void CSection::PointAtKp(double kp, double offset, double& x, double& y, double* z) const {
    const SectionPointAndDirection p = SectionPointAtKpOffset(kp, offset, start_, end_, geometry_);
    x = p.x;
    y = p.y;
    if (z != nullptr) {
        *z = p.z;
    }
}
