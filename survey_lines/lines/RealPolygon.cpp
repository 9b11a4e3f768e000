/*
 * Measures and reshapes an outline held as one vector of points, working mostly in plan with z
 * carried along. Area, containment and offset join the last point back to the first, while length,
 * segment tests and collinear removal stop at the ends. Hull, thinning, collinear removal, offset
 * and reading build a local vector and move it in at the end, so they read unmoved neighbours. The
 * last two functions belong to CSurveyLine and convert between its sections and a polygon.
 */
#include "survey_lines/lines/RealPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/geometry/PlaneGeometry.h"
#include "survey_lines/lines/SurveyLine.h"

namespace {

using Point = CRealPolygon::sRealPoint;

// One stored point is x, y and z at 24 bytes; with 240 bytes left, a stored count of a million
// reserves room for only 10.
constexpr std::uint64_t kStoredPointBytes = 3 * 8;

struct HullPoint {
    Point point;
    double angle = 0.0;
    double distance = 0.0;
};

// Orders directions without trigonometry: dy / (|dx| + |dy|) changes steadily through a quadrant,
// and the branches unfold it to 0..4 before scaling. (-1, 1) gives 135 and (1, -1) gives 315, but
// (3, 1) gives 22.5, not the true 18.4, so the result is for comparison only. A zero vector gives
// 0.
double PseudoAngleOf(double dx, double dy) {
    const double s = std::fabs(dx) + std::fabs(dy);
    double g = s != 0.0 ? dy / s : 0.0;
    if (dx < 0.0) {
        g = 2.0 - g;
    } else if (dy < 0.0) {
        g = 4.0 + g;
    }
    return 90.0 * g;
}

}  // namespace

void CRealPolygon::sRealPoint::serialize_to(Orv::IArchive& archive, int) const {
    archive.WriteDouble(x);
    archive.WriteDouble(y);
    archive.WriteDouble(z);
}

void CRealPolygon::sRealPoint::serialize_from(Orv::IArchive& archive) {
    archive.ReadDouble(x);
    archive.ReadDouble(y);
    archive.ReadDouble(z);
}

// Solves for the crossing's position along each segment, where 0 is the start and 1 the end;
// touching ends count. (0,0)-(2,2) against (0,2)-(2,0) has d = -8 and ua = ub = 0.5. Near-parallel
// segments return false, even when they overlap.
bool SegmentsIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    const double d = (y4 - y3) * (x2 - x1) - (x4 - x3) * (y2 - y1);
    if (std::fabs(d) < 1e-6) {
        return false;
    }
    const double ua = ((x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3)) / d;
    const double ub = ((x2 - x1) * (y1 - y3) - (y2 - y1) * (x1 - x3)) / d;
    return ua >= 0.0 && ua <= 1.0 && ub >= 0.0 && ub <= 1.0;
}

double PseudoAngle(const Point& a, const Point& b) { return PseudoAngleOf(b.x - a.x, b.y - a.y); }

bool CRealPolygon::SetPoint(std::size_t index, double x, double y, double z) {
    if (index >= points.size()) {
        return false;
    }
    points[index] = Point(x, y, z);
    return true;
}

bool CRealPolygon::Assign(const CRealPolygon& other) {
    if (&other != this) {
        points = other.points;
    }
    return !points.empty();
}

void CRealPolygon::AppendPoints(const CRealPolygon& other, bool reverse) {
    if (other.points.empty()) {
        return;
    }
    // A copy first: other may be this polygon.
    const std::vector<Point> source = other.points;
    if (reverse) {
        points.insert(points.end(), source.rbegin(), source.rend());
    } else {
        points.insert(points.end(), source.begin(), source.end());
    }
}

void CRealPolygon::SetRectangle(double x1, double y1, double x2, double y2) {
    points.resize(4);
    const double xy[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (int i = 0; i < 4; ++i) {
        points[i].x = xy[i][0];
        points[i].y = xy[i][1];
    }
}

bool CRealPolygon::GetExtent(double& minX, double& minY, double& maxX, double& maxY) const {
    if (points.empty()) {
        return false;
    }
    minX = maxX = points.front().x;
    minY = maxY = points.front().y;
    for (const Point& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return true;
}

double CRealPolygon::GetZRange(double& minZ, double& maxZ) const {
    minZ = std::numeric_limits<double>::max();
    maxZ = std::numeric_limits<double>::lowest();
    for (const Point& p : points) {
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    return maxZ - minZ;
}

// This is the mean of the vertices, not the centre of area: a 4 by 4 square from the origin gives
// (2, 2), but repeating its first point at the end pulls that to (1.6, 1.6).
void CRealPolygon::GetCentroid(double& x, double& y, double& z) const {
    x = y = z = 0.0;
    if (points.empty()) {
        return;
    }
    for (const Point& p : points) {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = static_cast<double>(points.size());
    x /= n;
    y /= n;
    z /= n;
}

double CRealPolygon::SignedArea() const {
    const std::size_t n = points.size();
    if (n < 3) {
        return 0.0;
    }
    double twice = 0.0;
    // j trails i and starts at the last point, so the closing edge is included. A 2 by 1 rectangle
    // run counter-clockwise sums to 4 and gives 2.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        twice += points[j].x * points[i].y - points[i].x * points[j].y;
    }
    return twice / 2.0;
}

double CRealPolygon::Length() const {
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    }
    return total;
}

// Tests vertices only, so an overlap where edges cross but no vertex of other lies inside returns
// false.
bool CRealPolygon::ContainsAnyPointOf(const CRealPolygon& other) const {
    const std::size_t n = points.size();
    if (&other == this || n < 3) {
        return false;
    }
    for (const Point& q : other.points) {
        bool inside = false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            // The half-open y ranges keep a ray through a shared vertex from being miscounted and
            // skip horizontal edges, so b.y - a.y is not zero in the division.
            if (((a.y <= q.y && q.y < b.y) || (b.y <= q.y && q.y < a.y)) &&
                q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

bool CRealPolygon::IntersectsSegment(double x1, double y1, double x2, double y2) const {
    // Each point is paired with the one before it, so the edge from the last point back to the
    // first is not tested.
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (SegmentsIntersect(x1, y1, x2, y2, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y)) {
            return true;
        }
    }
    return false;
}

// A Graham scan: the other points are sorted by direction around an extreme pivot, then walked,
// dropping each point the outline must cut past. Fewer than four points are copied as they are, in
// their given order. The output may be this polygon.
void CRealPolygon::ConvexHull(CRealPolygon& out) const {
    if (points.size() < 4) {
        if (&out != this) {
            out.points = points;
        }
        return;
    }
    std::vector<HullPoint> work;
    work.reserve(points.size());
    std::size_t pivotIndex = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& p = points[i];
        const Point& best = points[pivotIndex];
        // With the lowest y, and the highest x among ties, as pivot, the other directions fall
        // within 0 to 180, so the sort has no wrap-around.
        if (p.y < best.y || (p.y == best.y && p.x > best.x)) {
            pivotIndex = i;
        }
    }
    const Point pivot = points[pivotIndex];
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == pivotIndex) {
            continue;
        }
        HullPoint h;
        h.point = points[i];
        const double dx = h.point.x - pivot.x;
        const double dy = h.point.y - pivot.y;
        h.angle = PseudoAngleOf(dx, dy);
        h.distance = std::sqrt(dx * dx + dy * dy);
        work.push_back(h);
    }
    std::stable_sort(work.begin(), work.end(), [](const HullPoint& a, const HullPoint& b) {
        return a.angle < b.angle || (a.angle == b.angle && a.distance < b.distance);
    });
    // Only the farthest point of each direction stays.
    std::vector<HullPoint> kept;
    kept.reserve(work.size() + 1);
    for (std::size_t i = 0; i < work.size(); ++i) {
        // Equal directions are sorted nearest first, so an entry gives way to its successor; a
        // successor with a NaN distance may not displace it.
        if (i + 1 < work.size() && work[i + 1].angle == work[i].angle && !std::isnan(work[i + 1].distance)) {
            continue;
        }
        kept.push_back(work[i]);
    }
    // Ending the scan on the pivot tests the last edge like the others; that copy is popped again
    // afterwards.
    HullPoint closing;
    closing.point = pivot;
    kept.push_back(closing);

    std::vector<Point> hull;
    hull.reserve(kept.size() + 1);
    hull.push_back(pivot);
    hull.push_back(kept.front().point);
    for (std::size_t k = 1; k < kept.size(); ++k) {
        const Point& p = kept[k].point;
        while (hull.size() >= 2) {
            const Point& a = hull[hull.size() - 2];
            const Point& b = hull.back();
            // Only side 1 removes the last hull point, so a collinear one, side 0, stays.
            if (PointSideOfLine(a.x, a.y, b.x, b.y, p.x, p.y) != 1) {
                break;
            }
            hull.pop_back();
        }
        if (!(p == hull.back())) {
            hull.push_back(p);
        }
    }
    hull.pop_back();
    out.points = std::move(hull);
}

// Each inner point is judged against its original neighbours, not those kept so far, and the two
// end points stay. (0,0), (1,0), (2,0), (2,1) loses (1,0) and returns 1.
int CRealPolygon::RemoveCollinear() {
    const std::size_t n = points.size();
    if (n < 3) {
        return 0;
    }
    std::vector<Point> kept;
    kept.reserve(n);
    kept.push_back(points.front());
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const Point& a = points[i - 1];
        const Point& b = points[i];
        const Point& c = points[i + 1];
        if (PointSideOfLine(a.x, a.y, b.x, b.y, c.x, c.y) != 0) {
            kept.push_back(b);
        }
    }
    kept.push_back(points.back());
    const int removed = static_cast<int>(n - kept.size());
    points = std::move(kept);
    return removed;
}

// Replaces each run of n points by its mean, a short last run dividing by its own count: x values
// 0, 2, 4, 6, 9 with n = 2 become 1, 5, 9.
void CRealPolygon::Thin(int n) {
    if (n < 2) {
        return;
    }
    std::vector<Point> groups;
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t start = 0; start < points.size(); start += size) {
        const std::size_t end = std::min(points.size(), start + size);
        Point mean;
        for (std::size_t i = start; i < end; ++i) {
            mean.x += points[i].x;
            mean.y += points[i].y;
            mean.z += points[i].z;
        }
        const double count = static_cast<double>(end - start);
        mean.x /= count;
        mean.y /= count;
        mean.z /= count;
        groups.push_back(mean);
    }
    points = std::move(groups);
}

void CRealPolygon::Offset(double distance) {
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    // The winding decides which side is outside; two points enclose no area and take the
    // counter-clockwise branch.
    const bool cw = n > 2 && SignedArea() < 0.0;
    std::vector<Point> moved(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        const Point& prev = points[i == 0 ? n - 1 : i - 1];
        const Point& next = points[i + 1 == n ? 0 : i + 1];
        const double bPrev = Atan2Deg360(prev.x - p.x, prev.y - p.y);
        const double bNext = Atan2Deg360(next.x - p.x, next.y - p.y);
        // Each adjoining edge is shifted along its normal, and the new vertex is where the shifted
        // lines meet. On a counter-clockwise square from (0,0) to (4,4) with distance 1, the
        // corner (4,0) has bearings 270 and 0 to its neighbours, normals 180 and 90, and moves to
        // (5,-1).
        const double nPrev = NormalizeDeg360(cw ? bPrev + 90.0 : bPrev - 90.0);
        const double nNext = NormalizeDeg360(cw ? bNext - 90.0 : bNext + 90.0);
        double ax, ay, bx, by, cx, cy, dx, dy;
        PointFromBearingDistance(p.x, p.y, distance, nPrev, ax, ay);
        PointFromBearingDistance(prev.x, prev.y, distance, nPrev, bx, by);
        PointFromBearingDistance(p.x, p.y, distance, nNext, cx, cy);
        PointFromBearingDistance(next.x, next.y, distance, nNext, dx, dy);
        double x = 0.0;
        double y = 0.0;
        if (!LineIntersectionByBearings(ax, ay, bx, by, cx, cy, dx, dy, x, y)) {
            // Parallel offset lines (collinear neighbours, or a two-point
            // list): the point moves straight out along nPrev.
            x = ax;
            y = ay;
        }
        moved[i] = Point(x, y, p.z);
    }
    points = std::move(moved);
}

void CRealPolygon::serialize_to(Orv::IArchive& archive, int flags) const {
    archive.WriteInt32(kVersion);
    Orv::WriteArchiveCount(archive, static_cast<std::uint32_t>(points.size()));
    for (const Point& p : points) {
        p.serialize_to(archive, flags);
    }
}

void CRealPolygon::serialize_from(Orv::IArchive& archive) {
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kVersion) {
        archive.Error(7, "Real Polygon");
    }
    const std::uint32_t count = Orv::ReadArchiveCount(archive);
    // The count comes from outside: reserve no more than the archive holds,
    // and keep the old points until every new one is read.
    std::vector<Point> read;
    const std::uint64_t remaining = archive.BytesRemaining();
    if (remaining != Orv::IArchive::kUnknownBytesRemaining) {
        read.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, remaining / kStoredPointBytes)));
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        Point p;
        p.serialize_from(archive);
        read.push_back(p);
    }
    points = std::move(read);
}

void CSurveyLine::ToPolygon(CRealPolygon& polygon, bool close) const {
    polygon.Clear();
    if (sections_.empty()) {
        return;
    }
    polygon.points.reserve(sections_.size() + 1);
    const SectionPoint& first = sections_.front().Start();
    polygon.AddPoint(first.x, first.y, first.z);
    // After the first start only section ends are added, so three sections give four points; kind
    // 0 skips them.
    if (kind != 0) {
        for (const CSection& s : sections_) {
            polygon.AddPoint(s.End().x, s.End().y, s.End().z);
        }
    }
    const SectionPoint& last = sections_.back().End();
    // A line that already ends on its start in x, y and z gets no second copy of that point.
    if (close && (first.x != last.x || first.y != last.y || first.z != last.z)) {
        polygon.AddPoint(first.x, first.y, first.z);
    }
}

void CSurveyLine::AddPoints(const CRealPolygon& polygon, bool keepExisting) {
    if (!keepExisting) {
        sections_.clear();
    }
    for (const CRealPolygon::sRealPoint& p : polygon.points) {
        AddPoint(p.x, p.y, p.z, 0.0, 0.0, 0.0);
    }
}
