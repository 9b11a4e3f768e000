/*
 * Builds a triangulated surface from numbered points and answers questions about it: heights,
 * neighbours, outline, contour lines and profiles along a segment. Build triangulates, drops
 * triangles by edge length and angle, renumbers the points that are left and then computes links
 * and boundary from the finished triangles. The queries only read that result, and lean on two
 * things Build sets up: points in ascending number and triangles with counter-clockwise corners.
 * Triangles hold indices into the points, not point numbers.
 */
#include "platform/cad_engine/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>
#include <utility>

#include "platform/cad_engine/CadEngine.h"
#include "platform/delaunay/Delaunay.h"

namespace Orv::Platform::CadEngine {

namespace {

// Barycentric weights are accepted this far below 0, so that a place on an
// edge (computed from a distance along a line) is not lost to rounding.
constexpr double kInsideTolerance = 1e-9;
constexpr double kMaxContourSteps = 1e6;

double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// In radians. The largest angle faces the longest side, so sorting the sides is enough: 3, 4, 5
// gives a cosine of (9 + 16 - 25) / 24 = 0, a right angle. A triangle with two corners in one
// place counts as pi, the widest there is.
double LargestAngle(const SurfacePoint& a, const SurfacePoint& b, const SurfacePoint& c) {
    double s[3] = {std::hypot(b.x - c.x, b.y - c.y), std::hypot(c.x - a.x, c.y - a.y),
                   std::hypot(a.x - b.x, a.y - b.y)};
    std::sort(s, s + 3);
    if (s[0] == 0 || s[1] == 0) return std::numbers::pi;
    const double cosine = (s[0] * s[0] + s[1] * s[1] - s[2] * s[2]) / (2 * s[0] * s[1]);
    // Rounding can push the cosine of a flat triangle just past -1, where acos gives NaN.
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

std::pair<int, int> Undirected(int a, int b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

}  // namespace

std::optional<Surface> Surface::Build(std::vector<SurfacePoint> points, double linkAngle, double linkDistance) {
    // The binary search in IndexOf and the choice of start in ComputeBoundary need this order.
    std::sort(points.begin(), points.end(),
              [](const SurfacePoint& a, const SurfacePoint& b) { return a.number < b.number; });
    if (points.size() < 3) return std::nullopt;
    std::vector<double> coords;
    coords.reserve(points.size() * 2);
    for (const auto& p : points) coords.push_back(p.x), coords.push_back(p.y);
    std::vector<std::size_t> indices;
    try {
        indices = Orv::Platform::triangulate_2d(coords);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    std::vector<std::array<int, 3>> triangles;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)  // the kit's are clockwise
        triangles.push_back({static_cast<int>(indices[i]), static_cast<int>(indices[i + 2]),
                             static_cast<int>(indices[i + 1])});
    auto edge = [&](int i, int j) { return std::hypot(points[i].x - points[j].x, points[i].y - points[j].y); };
    // Judged before the angles, so edges laid open here count as boundary for the peeling below.
    // Zero or less switches the test off.
    if (linkDistance > 0)
        std::erase_if(triangles, [&](const std::array<int, 3>& t) {
            return edge(t[0], t[1]) > linkDistance || edge(t[1], t[2]) > linkDistance ||
                   edge(t[2], t[0]) > linkDistance;
        });
    if (linkAngle > 0) {
        // Peeled from the boundary inwards. A triangle once on the boundary
        // stays there, so the order of peeling does not change what is left.
        std::map<std::pair<int, int>, std::vector<std::size_t>> byEdge;
        for (std::size_t t = 0; t < triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) byEdge[Undirected(triangles[t][k], triangles[t][(k + 1) % 3])].push_back(t);
        std::vector<char> alive(triangles.size(), 1), wide(triangles.size(), 0);
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const auto& tri = triangles[t];
            wide[t] = LargestAngle(points[tri[0]], points[tri[1]], points[tri[2]]) > linkAngle;
        }
        // The live triangle across edge k of t, or -1 while that edge is on the boundary.
        auto neighbour = [&](std::size_t t, int k) -> std::ptrdiff_t {
            for (const std::size_t other : byEdge[Undirected(triangles[t][k], triangles[t][(k + 1) % 3])])
                if (other != t && alive[other]) return static_cast<std::ptrdiff_t>(other);
            return -1;
        };
        std::vector<std::size_t> queue;
        // Only wide triangles with an open edge start the peeling; a wide one shut in by narrow
        // ones stays.
        for (std::size_t t = 0; t < triangles.size(); ++t)
            if (wide[t] && (neighbour(t, 0) < 0 || neighbour(t, 1) < 0 || neighbour(t, 2) < 0)) queue.push_back(t);
        while (!queue.empty()) {
            const std::size_t t = queue.back();
            queue.pop_back();
            // More than one removed neighbour can queue the same triangle, so it may already be
            // gone.
            if (!alive[t]) continue;
            alive[t] = 0;
            // Removing t has opened the edges it shared, which puts its wide neighbours on the
            // boundary.
            for (int k = 0; k < 3; ++k)
                if (const std::ptrdiff_t n = neighbour(t, k); n >= 0 && wide[static_cast<std::size_t>(n)])
                    queue.push_back(static_cast<std::size_t>(n));
        }
        std::vector<std::array<int, 3>> kept;
        for (std::size_t t = 0; t < triangles.size(); ++t)
            if (alive[t]) kept.push_back(triangles[t]);
        triangles = std::move(kept);
    }
    if (triangles.empty()) return std::nullopt;
    // -1 marks a point no triangle uses, 0 one that is used and waits for its new index. With
    // point 1 of 0 to 3 unused the result is 0, -1, 1, 2; the order by number survives, and the
    // unused point is gone from the surface.
    std::vector<int> newIndex(points.size(), -1);
    for (const auto& t : triangles)
        for (int i : t) newIndex[static_cast<std::size_t>(i)] = 0;
    Surface s;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (newIndex[i] == 0) {
            newIndex[i] = static_cast<int>(s.points_.size());
            s.points_.push_back(points[i]);
        }
    for (auto t : triangles) {
        for (int& i : t) i = newIndex[static_cast<std::size_t>(i)];
        s.triangles_.push_back(t);
    }
    for (std::size_t i = 0; i < s.points_.size(); ++i) s.links_.push_back(s.ComputeLinks(static_cast<int>(i)));
    s.boundary_ = s.ComputeBoundary();
    return s;
}

int Surface::IndexOf(std::int32_t number) const {
    auto it = std::lower_bound(points_.begin(), points_.end(), number,
                               [](const SurfacePoint& p, std::int32_t n) { return p.number < n; });
    return it != points_.end() && it->number == number ? static_cast<int>(it - points_.begin()) : -1;
}

// Weighs each corner's height by the share of the area facing it. With corners (0,0), (10,0),
// (0,10) at heights 0, 10, 20 and the place (2,3), d is 100 and the weights are 0.5, 0.2 and 0.3,
// giving 8. One corner without a height leaves the whole triangle without one.
double Surface::HeightIn(int triangle, double x, double y, bool clamp) const {
    const auto& t = triangles_[static_cast<std::size_t>(triangle)];
    const SurfacePoint& a = points_[static_cast<std::size_t>(t[0])];
    const SurfacePoint& b = points_[static_cast<std::size_t>(t[1])];
    const SurfacePoint& c = points_[static_cast<std::size_t>(t[2])];
    if (a.z == TM_NO_HEIGHT || b.z == TM_NO_HEIGHT || c.z == TM_NO_HEIGHT) return TM_NO_HEIGHT;
    const double d = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
    double wa = Cross(b.x - x, b.y - y, c.x - x, c.y - y) / d;
    double wb = Cross(c.x - x, c.y - y, a.x - x, a.y - y) / d;
    double wc = Cross(a.x - x, a.y - y, b.x - x, b.y - y) / d;
    // For a place just outside: negative weights become 0 and the rest are scaled to a sum of 1,
    // which keeps the result between the corner heights.
    if (clamp) {
        wa = std::max(wa, 0.0), wb = std::max(wb, 0.0), wc = std::max(wc, 0.0);
        const double sum = wa + wb + wc;
        if (sum > 0) wa /= sum, wb /= sum, wc /= sum;
    }
    return wa * a.z + wb * b.z + wc * c.z;
}

// Tries the triangles in turn and the first match wins, so a place on a shared edge goes to the
// earlier of the two. A triangle without heights still counts as a hit, with TM_NO_HEIGHT as its
// height.
std::optional<Surface::Hit> Surface::Locate(double x, double y) const {
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        const auto& t = triangles_[i];
        const SurfacePoint& a = points_[static_cast<std::size_t>(t[0])];
        const SurfacePoint& b = points_[static_cast<std::size_t>(t[1])];
        const SurfacePoint& c = points_[static_cast<std::size_t>(t[2])];
        const double d = Cross(b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y);
        // Skips triangles without area, which would divide by zero; written this way round it
        // skips NaN too.
        if (!(d > 0)) continue;
        const double wa = Cross(b.x - x, b.y - y, c.x - x, c.y - y) / d;
        const double wb = Cross(c.x - x, c.y - y, a.x - x, a.y - y) / d;
        const double wc = Cross(a.x - x, a.y - y, b.x - x, b.y - y) / d;
        if (wa >= -kInsideTolerance && wb >= -kInsideTolerance && wc >= -kInsideTolerance)
            return Hit{{a.number, b.number, c.number}, HeightIn(static_cast<int>(i), x, y, false)};
    }
    return std::nullopt;
}

const std::vector<std::int32_t>& Surface::Links(std::int32_t number) const {
    static const std::vector<std::int32_t> none;
    const int p = IndexOf(number);
    return p < 0 ? none : links_[static_cast<std::size_t>(p)];
}

// Gives the neighbours counter-clockwise by direction, starting just past due west, since atan2
// runs from -pi to pi: neighbours to the east, north, west and south come out south, east, north,
// west. The set is needed because an inner edge brings the same neighbour from both its triangles.
std::vector<std::int32_t> Surface::ComputeLinks(int p) const {
    std::set<int> others;
    for (const auto& t : triangles_)
        if (std::find(t.begin(), t.end(), p) != t.end())
            for (int i : t)
                if (i != p) others.insert(i);
    const SurfacePoint& from = points_[static_cast<std::size_t>(p)];
    std::vector<std::pair<double, std::int32_t>> sorted;
    for (int i : others) {
        const SurfacePoint& to = points_[static_cast<std::size_t>(i)];
        sorted.emplace_back(std::atan2(to.y - from.y, to.x - from.x), to.number);
    }
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::int32_t> numbers;
    for (const auto& [angle, n] : sorted) numbers.push_back(n);
    return numbers;
}

// An inner edge is run through once each way by its two counter-clockwise triangles, so an edge
// whose reverse is missing is boundary. Following such edges keeps the surface on the left, and
// only the loop through the lowest-numbered boundary point is returned.
std::vector<std::int32_t> Surface::ComputeBoundary() const {
    std::set<std::pair<int, int>> directed;
    for (const auto& t : triangles_)
        for (int k = 0; k < 3; ++k) directed.emplace(t[k], t[(k + 1) % 3]);
    std::multimap<int, int> out;
    int previous = -1;
    for (const auto& [a, b] : directed)
        if (!directed.count({b, a})) out.emplace(a, b);
    if (out.empty()) return {};
    const int start = out.begin()->first;  // points are in increasing number
    for (const auto& [a, b] : out)
        if (b == start) {
            previous = a;
            break;
        }
    if (previous < 0) return {};
    // Leaving v after arriving from u: the boundary edge that turns least
    // counter-clockwise from the way back to u, so that a loop through a
    // point where the surface touches itself goes on round the outside.
    auto next = [&](int v, int u) {
        const SurfacePoint& pv = points_[static_cast<std::size_t>(v)];
        const SurfacePoint& pu = points_[static_cast<std::size_t>(u)];
        const double back = std::atan2(pu.y - pv.y, pu.x - pv.x);
        int best = -1;
        double bestTurn = std::numeric_limits<double>::infinity();
        auto [first, last] = out.equal_range(v);
        for (auto it = first; it != last; ++it) {
            const SurfacePoint& pw = points_[static_cast<std::size_t>(it->second)];
            // Adding 4 pi keeps the operand of fmod positive. Coming from the west and leaving
            // north gives pi/2 - pi + 4 pi, which reduces to 3/2 pi. Turning straight back gives
            // 0, which the next step raises to 2 pi, the last choice.
            double turn = std::fmod(std::atan2(pw.y - pv.y, pw.x - pv.x) - back + 4 * std::numbers::pi,
                                    2 * std::numbers::pi);
            if (turn <= 0) turn += 2 * std::numbers::pi;
            if (turn < bestTurn) bestTurn = turn, best = it->second;
        }
        return best;
    };
    std::vector<std::int32_t> loop;
    int u = previous, v = start, w = next(v, u);
    const std::pair<int, int> first{v, w};
    // The walk ends when the first edge comes round again, not merely the first point, which a
    // surface touching itself there passes more than once. guard bounds the steps by the number of
    // boundary edges plus one.
    for (std::size_t guard = 0; guard <= out.size(); ++guard) {
        loop.push_back(points_[static_cast<std::size_t>(v)].number);
        u = v, v = w;
        if (v < 0) break;
        w = next(v, u);
        if (std::pair{v, w} == first) break;
    }
    return loop;
}

bool Surface::ContourLevelsReasonable(const Surface& s, double interval) {
    if (!(interval > 0) || !std::isfinite(interval)) return false;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& p : s.points_)
        if (p.z != TM_NO_HEIGHT && std::isfinite(p.z)) low = std::min(low, p.z), high = std::max(high, p.z);
    // Without a single usable height low stays above high; that passes, as there is nothing to
    // draw. Heights from 0 to 50 at an interval of 0.00001 would need 5 million steps and are
    // refused.
    return !(low <= high) || (high - low) / interval <= kMaxContourSteps;
}

std::vector<Surface::Contour> Surface::Contours(double interval, double base) const {
    std::vector<Contour> contours;
    if (!ContourLevelsReasonable(*this, interval) || !std::isfinite(base)) return contours;
    // A crossing is named by the edge it lies on (lower index first), or by
    // the corner it meets (both the same), so that neighbouring triangles
    // name and place it alike.
    using Key = std::pair<int, int>;
    struct End {
        Key key;
        std::array<double, 2> xy;
    };
    struct Piece {
        End a, b;
    };
    std::map<long long, std::vector<Piece>> levels;
    for (const auto& t : triangles_) {
        const SurfacePoint* p[3] = {&points_[static_cast<std::size_t>(t[0])],
                                    &points_[static_cast<std::size_t>(t[1])],
                                    &points_[static_cast<std::size_t>(t[2])]};
        bool usable = true;
        for (const auto* q : p) usable = usable && q->z != TM_NO_HEIGHT && std::isfinite(q->z);
        if (!usable) continue;
        const double low = std::min({p[0]->z, p[1]->z, p[2]->z});
        const double high = std::max({p[0]->z, p[1]->z, p[2]->z});
        if (low == high) continue;
        // The levels within the triangle: heights 12 to 27 with base 0 and interval 5 give k from
        // 3 to 5, levels 15, 20 and 25.
        const double k0 = std::ceil((low - base) / interval), k1 = std::floor((high - base) / interval);
        // Below 2^53, so that k is exact as a double and fits a long long.
        if (!(std::fabs(k0) < 9e15 && std::fabs(k1) < 9e15)) continue;
        for (auto k = static_cast<long long>(k0); k <= static_cast<long long>(k1); ++k) {
            const double level = base + static_cast<double>(k) * interval;
            End ends[2];
            int found = 0;
            for (int e = 0; e < 3 && found < 2; ++e) {
                int i = t[e], j = t[(e + 1) % 3];
                const SurfacePoint& pi = points_[static_cast<std::size_t>(i)];
                const SurfacePoint& pj = points_[static_cast<std::size_t>(j)];
                // A corner exactly on the level counts as above it, so a level crosses two edges
                // or none. An edge lying on the level is therefore drawn by a triangle below it
                // and not by one above.
                if ((pi.z < level) == (pj.z < level)) continue;
                // Both triangles at an edge now interpolate from the same end and place the
                // crossing alike. lo and hi go by index, not height: from 20 to 10, level 12 gives
                // f = (12 - 20) / (10 - 20) = 0.8.
                if (j < i) std::swap(i, j);
                const SurfacePoint& lo = points_[static_cast<std::size_t>(i)];
                const SurfacePoint& hi = points_[static_cast<std::size_t>(j)];
                if (lo.z == level)
                    ends[found++] = {{i, i}, {lo.x, lo.y}};
                else if (hi.z == level)
                    ends[found++] = {{j, j}, {hi.x, hi.y}};
                else {
                    const double f = (level - lo.z) / (hi.z - lo.z);
                    ends[found++] = {{i, j}, {lo.x + f * (hi.x - lo.x), lo.y + f * (hi.y - lo.y)}};
                }
            }
            // Equal keys mean the level only touches the triangle at its top corner, a piece
            // without length.
            if (found == 2 && ends[0].key != ends[1].key) levels[k].push_back({ends[0], ends[1]});
        }
    }
    for (auto& entry : levels) {
        const long long k = entry.first;
        std::vector<Piece>& pieces = entry.second;  // named, not bound: lambdas below take it
        const double level = base + static_cast<double>(k) * interval;
        std::multimap<Key, std::size_t> at;
        for (std::size_t i = 0; i < pieces.size(); ++i) at.emplace(pieces[i].a.key, i), at.emplace(pieces[i].b.key, i);
        std::vector<char> used(pieces.size(), 0);
        // Takes an unused piece that ends at key and hands back its far end. The pointer stays
        // good because pieces is not changed while chains are built.
        auto take = [&](const Key& key) -> const End* {
            auto [first, last] = at.equal_range(key);
            for (auto it = first; it != last; ++it)
                if (!used[it->second]) {
                    used[it->second] = 1;
                    const Piece& piece = pieces[it->second];
                    return piece.a.key == key ? &piece.b : &piece.a;
                }
            return nullptr;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (used[i]) continue;
            used[i] = 1;
            // Grown at the back until no piece is left there, then at the front. A closed contour
            // is completed at the back and ends with the point it began with.
            std::deque<End> chain{pieces[i].a, pieces[i].b};
            while (const End* e = take(chain.back().key)) chain.push_back(*e);
            while (const End* e = take(chain.front().key)) chain.push_front(*e);
            Contour c;
            c.level = level;
            for (const End& e : chain) c.points.push_back(e.xy);
            contours.push_back(std::move(c));
        }
    }
    return contours;
}

// Clips the segment to each triangle in turn: f runs from 0 to 1, entering edges raise t0, leaving
// edges lower t1, and t0 < t1 means that a stretch lies inside. From (0,0) to (10,0), the edge
// (4,5) to (4,-5) gives num -40 and den 100, so entry at f = 0.4, distance 4.
std::vector<std::array<double, 2>> Surface::Profile(double x1, double y1, double x2, double y2) const {
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy);
    std::vector<std::array<double, 2>> profile;
    if (!(length > 0) || !std::isfinite(length)) return profile;
    std::vector<std::pair<double, int>> marks;  // (fraction along the segment, triangle)
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        const auto& t = triangles_[i];
        double t0 = 0, t1 = 1;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            const SurfacePoint& a = points_[static_cast<std::size_t>(t[e])];
            const SurfacePoint& b = points_[static_cast<std::size_t>(t[(e + 1) % 3])];
            // Left of a -> b is inside: num + f * den >= 0.
            const double num = Cross(b.x - a.x, b.y - a.y, x1 - a.x, y1 - a.y);
            const double den = Cross(b.x - a.x, b.y - a.y, dx, dy);
            if (den == 0)
                inside = num >= 0;
            else if (den > 0)
                t0 = std::max(t0, -num / den);
            else
                t1 = std::min(t1, -num / den);
        }
        // Strict, so a triangle touched at one point only adds no marks.
        if (inside && t0 < t1) marks.emplace_back(t0, static_cast<int>(i)), marks.emplace_back(t1, static_cast<int>(i));
    }
    std::sort(marks.begin(), marks.end());
    double last = -1;
    for (const auto& [f, triangle] : marks) {
        // Neighbouring triangles mark the same crossing twice; marks this close merge into the
        // first.
        if (!profile.empty() && f - last <= 1e-12) continue;
        last = f;
        // Clamped, since rounding may set a crossing a hair outside its triangle.
        profile.push_back({f * length, HeightIn(triangle, x1 + f * dx, y1 + f * dy, true)});
    }
    return profile;
}

}  // namespace Orv::Platform::CadEngine
