/*
 * Measures, tests and reshapes the contours of plain 2-D areas without clipping them. The signed
 * ring area underlies the measure, the orientation and the order in which outers are split. Point
 * tests look at one ring at a time and combine by parity, and a negative measure stands for
 * everything outside the contours. Offsetting follows the direction of travel and ignores the hole
 * flag, so area_orient has to come first if a positive distance is to grow the area. No state is
 * kept between calls.
 */
#include "cad/areas/Areas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace Orv::cg {

namespace {

using point = vertex2d<double>;

// Edge-wise walk over a contour, the closing edge last.
template <class F>
void for_each_edge(const contour& c, F&& f) {
    const auto& v = c.points;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A callback returning false ends the walk, which lets the ring tests stop at the first
        // boundary hit.
        if (!f(v[i], v[i + 1 == n ? 0 : i + 1])) return;
    }
}

// The parity of both point tests; `sign_rule` inverts it for a negative
// measure.
bool parity_contains(const point& p, const area& a, bool exclude_outer_boundary, bool include_hole_boundary) {
    bool inside = false;
    for (const contour& c : a) {
        // For a hole the sense is reversed: a boundary point that counts as in the hole toggles
        // the parity and so drops out of the area. Including the hole boundary therefore means not
        // counting it here.
        const bool boundary_counts = c.hole ? !include_hole_boundary : !exclude_outer_boundary;
        if ((boundary_counts && ring_on_boundary(p, c)) || ring_contains(p, c)) inside = !inside;
    }
    return inside;
}

// Brings an angle into [-pi, pi).
double wrap_angle(double a) {
    constexpr double two_pi = 2.0 * std::numbers::pi;
    // Subtracts the whole turns, e.g. 3pi/2 gives floor(1.25) = 1 turn and so -pi/2; pi itself
    // becomes -pi.
    return a - two_pi * std::floor((a + std::numbers::pi) / two_pi);
}

}  // namespace

double signed_ring_area(const contour& c) {
    const auto& v = c.points;
    const std::size_t n = v.size();
    if (n < 3) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const point& prev = v[i == 0 ? n - 1 : i - 1];
        const point& next = v[i + 1 == n ? 0 : i + 1];
        // The unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2, halved to an area of
        // 1.
        sum += v[i].x * (next.y - prev.y);
    }
    return sum / 2.0;
}

double area_measure(const area& a) {
    double sum = 0.0;
    for (const contour& c : a) {
        // The absolute value makes the hole flag alone decide the sign, whichever way the points
        // run. An outer of 16 with a hole of 1 measures 15, its complement -15.
        const double s = std::fabs(signed_ring_area(c));
        sum += c.hole ? -s : s;
    }
    return sum;
}

// Zero counts as positive, so an empty area does too.
bool area_is_positive(const area& a) { return area_measure(a) >= 0.0; }

bool is_outer(const contour& c) { return !c.hole; }

bool ring_on_boundary(const point& p, const contour& c) {
    bool on = false;
    for_each_edge(c, [&](const point& a, const point& b) {
        // Testing only the start is enough: the closing edge is walked as well, so each vertex is
        // the start of one edge.
        if (a == p) {
            on = true;
        } else if (a.y == p.y && b.y == p.y) {
            on = std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x);
        } else if (a.y != b.y && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y)) {
            // The comparison is exact, without a tolerance; the branch condition rules out a zero
            // divisor.
            on = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y) == p.x;
        }
        return !on;
    });
    return on;
}

bool ring_contains(const point& p, const contour& c) {
    bool inside = false;
    bool boundary = false;
    for_each_edge(c, [&](const point& a, const point& b) {
        if (a.y == p.y && b.y == p.y) {
            if (std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)) {
                boundary = true;
                return false;
            }
            // A horizontal edge at the point's height never toggles; its neighbours account for
            // the crossing.
            return true;
        }
        // Written so that a NaN end counts as out of range.
        if (!(p.y <= std::max(a.y, b.y) && p.y >= std::min(a.y, b.y))) return true;
        if (a.y == b.y) return true;
        const double xe = a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        if (xe == p.x) {
            boundary = true;
            return false;
        }
        // Counts crossings to the left of the point. An edge's lower end is left out so that a
        // shared vertex is not counted twice: at y = 1, edges spanning 0 to 1 and 1 to 2 toggle
        // once, while a peak toggles twice and a valley not at all.
        if (p.x > xe && p.y != std::min(a.y, b.y)) inside = !inside;
        return true;
    });
    return inside && !boundary;
}

bool area_contains(const point& p, const area& a, bool exclude_outer_boundary, bool include_hole_boundary) {
    if (a.empty()) return false;
    const bool inside = parity_contains(p, a, exclude_outer_boundary, include_hole_boundary);
    // The complement of a lone outer is a lone hole with negative measure: a far point has even
    // parity, which is inverted to true.
    return area_measure(a) >= 0.0 ? inside : !inside;
}

bool area_parity_contains(const point& p, const area& a, bool exclude_outer_boundary, bool include_hole_boundary) {
    return parity_contains(p, a, exclude_outer_boundary, include_hole_boundary);
}

void area_orient(area& a) {
    for (contour& c : a) {
        const double s = signed_ring_area(c);
        // A ring with zero area has no direction and stays as it is.
        if (c.hole ? s > 0.0 : s < 0.0) std::reverse(c.points.begin(), c.points.end());
    }
}

void area_complement_in_place(area& a) {
    for (contour& c : a) {
        // Flag and direction change together, so an oriented area stays oriented, and applying
        // this twice restores the original.
        c.hole = !c.hole;
        std::reverse(c.points.begin(), c.points.end());
    }
}

area area_complement(const area& a) {
    area result = a;
    area_complement_in_place(result);
    return result;
}

std::list<area> area_split(const area& a) {
    std::vector<std::pair<double, area>> elements;
    for (const contour& c : a) {
        if (is_outer(c)) elements.emplace_back(signed_ring_area(c), area{c});
    }
    // Without an outer there is nothing to attach holes to, so they are dropped.
    if (elements.empty()) return {};
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& l, const auto& r) { return l.first > r.first; });
    for (const contour& hole : a) {
        if (is_outer(hole)) continue;
        // The last element is the fallback, which is why the search below stops short of it.
        std::size_t target = elements.size() - 1;
        if (!hole.points.empty()) {
            const point& first = hole.points.front();
            for (std::size_t i = 0; i + 1 < elements.size(); ++i) {
                const area& e = elements[i].second;
                bool inside = false;
                // The element already carries the holes given to it earlier, so a point within one
                // of those is not inside. The order of the holes can thus affect the outcome.
                for (const contour& c : e) {
                    if (ring_contains(first, c) || ring_on_boundary(first, c)) inside = !inside;
                }
                if (area_measure(e) < 0.0) inside = !inside;
                if (inside) {
                    target = i;
                    break;
                }
            }
        }
        elements[target].second.push_back(hole);
    }
    std::list<area> result;
    for (auto& e : elements) result.push_back(std::move(e.second));
    return result;
}

void ring_offset(contour& c, double distance) {
    const std::size_t n = c.points.size();
    if (n < 3) return;
    // Each vertex needs its neighbours' unmoved positions, hence the copy.
    const std::vector<point> old = c.points;
    for (std::size_t i = 0; i < n; ++i) {
        const point& prev = old[i == 0 ? n - 1 : i - 1];
        const point& cur = old[i];
        const point& next = old[i + 1 == n ? 0 : i + 1];
        const double in = std::atan2(cur.y - prev.y, cur.x - prev.x);
        const double out = std::atan2(next.y - cur.y, next.x - cur.x);
        // Half the turning angle, between -pi/2 and pi/2; the ends of that range are the spike
        // case.
        const double m = wrap_angle(wrap_angle(out - in) / 2.0);
        const double cos_m = std::cos(m);
        point& v = c.points[i];
        if (std::fabs(cos_m) < 1e-12) {
            // A spike turns back on itself: the mitre would lie at infinity,
            // so the vertex moves off its incoming edge instead.
            v = {cur.x + distance * std::sin(in), cur.y - distance * std::cos(in)};
        } else {
            // Moves along the normal of the mean direction, lengthened by 1/cos(m) to keep both
            // edges at the full distance. At corner (1,0) between (0,0) and (1,1), in = 0 and m =
            // pi/4, so distance 1 gives (2,-1).
            const double beta = in + m;
            v = {cur.x + distance * std::sin(beta) / cos_m, cur.y - distance * std::cos(beta) / cos_m};
        }
    }
}

void area_snap_vertices(area& a, double tolerance) {
    // The distinct vertices; the order only has to be strict and weak, so a
    // NaN sorts after every number.
    const auto less = [](double l, double r) { return std::isnan(r) ? !std::isnan(l) : l < r; };
    const auto same = [](double l, double r) { return l == r || (std::isnan(l) && std::isnan(r)); };
    std::vector<point> set;
    for (const contour& c : a) set.insert(set.end(), c.points.begin(), c.points.end());
    std::sort(set.begin(), set.end(), [&](const point& l, const point& r) {
        return less(l.x, r.x) || (same(l.x, r.x) && less(l.y, r.y));
    });
    set.erase(std::unique(set.begin(), set.end(),
                          [&](const point& l, const point& r) { return same(l.x, r.x) && same(l.y, r.y); }),
              set.end());

    const double t2 = tolerance * tolerance;
    const auto sq = [](double x, double y) { return x * x + y * y; };
    std::vector<std::pair<double, point>> kept;
    const auto snapped_into = [&](const point& p, const point& q) {
        kept.clear();
        for (const point& g : set) {
            // The negated form also skips vertices with NaN coordinates.
            if (!(sq(g.x - p.x, g.y - p.y) > t2 && sq(g.x - q.x, g.y - q.y) > t2)) continue;
            double d;
            if ((q.x - p.x) * (g.x - q.x) + (q.y - p.y) * (g.y - q.y) > 0.0) {
                d = std::sqrt(sq(g.x - q.x, g.y - q.y));
            } else if ((p.x - q.x) * (g.x - p.x) + (p.y - q.y) * (g.y - p.y) > 0.0) {
                d = std::sqrt(sq(g.x - p.x, g.y - p.y));
            } else {
                // Distance to the line through p and q. For the edge (0,0) to (10,0) and g =
                // (4,0.05) it is 0.5 / 10 = 0.05, within a tolerance of 0.1.
                d = std::fabs((q.x - p.x) * (g.y - p.y) - (q.y - p.y) * (g.x - p.x)) /
                    std::sqrt(sq(q.x - p.x, q.y - p.y));
            }
            // When p equals q the division gives NaN, the comparison fails and nothing is
            // inserted. The key, squared distance from p, puts insertions in order of travel.
            if (tolerance > d) kept.emplace_back(sq(g.x - p.x, g.y - p.y), g);
        }
        std::stable_sort(kept.begin(), kept.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    };

    for (contour& c : a) {
        const std::size_t n = c.points.size();
        if (n == 0) continue;
        std::vector<point> out;
        out.reserve(n);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            out.push_back(c.points[i]);
            snapped_into(c.points[i], c.points[i + 1]);
            for (const auto& k : kept) out.push_back(k.second);
        }
        out.push_back(c.points[n - 1]);
        snapped_into(c.points[n - 1], c.points[0]);
        std::vector<point> closing;
        for (const auto& k : kept) closing.push_back(k.second);
        // Vertices of the closing edge go in front of the first point, which is the same place in
        // the cycle; the contour may therefore start at a different point afterwards.
        out.insert(out.begin(), closing.begin(), closing.end());
        c.points = std::move(out);
    }
}

}  // namespace Orv::cg
