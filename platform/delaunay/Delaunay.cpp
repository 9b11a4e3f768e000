/*
 * Builds a Delaunay triangulation by growing a convex hull outward from a small seed triangle.
 * Points are taken in order of distance from the seed's circumcentre; each is joined to the hull
 * edges that see it, and edge flips then restore the Delaunay property. Triangles are stored as
 * clockwise half-edges in two parallel arrays, one with the start vertex and one with the twin
 * half-edge, while the hull is a linked list over point indices. The geometric tests decide in
 * plain doubles where the result is clear and in exact expansions where it is not, so rounding
 * does not lead the flips astray.
 */
#include "platform/delaunay/Delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace Orv::Platform {

namespace {

// Stands for "no index": a half-edge without a twin lies on the hull, and a point or hash bucket
// may have no entry.
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Points this close in both coordinates to the one before them are skipped.
constexpr double kEpsilon = 2.220446049250313e-16;

// Exact arithmetic on floating-point expansions: a sum of doubles that do
// not overlap, smallest first, so the sign is that of the last one. Only the
// predicates' rare close calls come here.
using expansion = std::vector<double>;

// Afterwards s + e equals a + b exactly, whichever is larger: a = 1 and b = 1e-20 give s = 1 and e
// = 1e-20. Compiler options that reorder floating-point sums would reduce e to zero and break the
// exact tests.
void two_sum(double a, double b, double& s, double& e) {
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    e = (a - av) + (b - bv);
}

// Carries b up through the components and keeps each rounding error. Zeros are dropped, so the
// value zero is the empty expansion, which sign relies on.
expansion grow(const expansion& e, double b) {
    expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double x : e) {
        double s, err;
        two_sum(q, x, s, err);
        if (err != 0.0) h.push_back(err);
        q = s;
    }
    if (q != 0.0) h.push_back(q);
    return h;
}

expansion add(expansion e, const expansion& f) {
    for (double x : f) e = grow(e, x);
    return e;
}

expansion scale(const expansion& e, double b) {
    expansion r;
    for (double x : e) {
        const double p = x * b;
        // The fused multiply-add yields the rounding error of x * b, so error and product together
        // are exact unless they overflow or underflow.
        r = grow(grow(r, std::fma(x, b, -p)), p);
    }
    return r;
}

expansion mul(const expansion& e, const expansion& f) {
    expansion r;
    for (double y : f) r = add(std::move(r), scale(e, y));
    return r;
}

expansion neg(expansion e) {
    for (double& x : e) x = -x;
    return e;
}

expansion diff(double a, double b) { return grow(grow({}, a), -b); }

int sign(const expansion& e) {
    // The components do not overlap, so the last and largest outweighs all the others together and
    // settles the sign.
    if (e.empty()) return 0;
    return e.back() > 0.0 ? 1 : e.back() < 0.0 ? -1 : 0;
}

// > 0 when a, b, c run counter-clockwise.
int orient(double ax, double ay, double bx, double by, double cx, double cy) {
    const double l = (ax - cx) * (by - cy);
    const double r = (ay - cy) * (bx - cx);
    const double det = l - r;
    // More than the rounding error det can carry, so a determinant beyond it has a certain sign.
    // For (0,0), (1,0), (0,1), l is 0 and r is -1, so det is 1 and the answer is counter-clockwise
    // at once.
    const double bound = 1e-15 * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (-det > bound) return -1;
    // Overflow or NaN cannot be settled by expansions either, so it counts as collinear.
    if (!std::isfinite(det)) return 0;
    return sign(add(mul(diff(ax, cx), diff(by, cy)), neg(mul(diff(ay, cy), diff(bx, cx)))));
}

// > 0 when d lies strictly inside the circle through the counter-clockwise
// a, b, c.
int in_circle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    // Moving d to the origin leaves a 3 by 3 determinant of the differences and their squared
    // lengths. For (0,0), (1,0), (0,1) and d = (1,1) it is 2 * (0 - 1) + 1 * 1 + 1 * 1 = 0: d lies
    // on the circle, not inside.
    const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
    const double bc = bdx * cdy, cb = cdx * bdy, ca = cdx * ady, ac = adx * cdy, ab = adx * bdy, ba = bdx * ady;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double det = al * (bc - cb) + bl * (ca - ac) + cl * (ab - ba);
    const double permanent =
        (std::fabs(bc) + std::fabs(cb)) * al + (std::fabs(ca) + std::fabs(ac)) * bl + (std::fabs(ab) + std::fabs(ba)) * cl;
    const double bound = 1e-14 * permanent;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    if (!std::isfinite(det)) return 0;
    // Starts again from the coordinates, since adx and the other differences are already rounded.
    const expansion eadx = diff(ax, dx), eady = diff(ay, dy), ebdx = diff(bx, dx), ebdy = diff(by, dy),
                    ecdx = diff(cx, dx), ecdy = diff(cy, dy);
    const expansion elift_a = add(mul(eadx, eadx), mul(eady, eady));
    const expansion elift_b = add(mul(ebdx, ebdx), mul(ebdy, ebdy));
    const expansion elift_c = add(mul(ecdx, ecdx), mul(ecdy, ecdy));
    const expansion ebc = add(mul(ebdx, ecdy), neg(mul(ecdx, ebdy)));
    const expansion eca = add(mul(ecdx, eady), neg(mul(eadx, ecdy)));
    const expansion eab = add(mul(eadx, ebdy), neg(mul(ebdx, eady)));
    return sign(add(add(mul(elift_a, ebc), mul(elift_b, eca)), mul(elift_c, eab)));
}

// Squared radius of the circle through the three points, worked out relative to a. Nearly
// collinear points can make d infinite; the result is then infinite or NaN and loses the caller's
// r < best test.
double circumradius2(double ax, double ay, double bx, double by, double cx, double cy) {
    const double dx = bx - ax, dy = by - ay, ex = cx - ax, ey = cy - ay;
    const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
    const double d = 0.5 / (dx * ey - dy * ex);
    const double x = (ey * bl - dy * cl) * d, y = (dx * cl - ex * bl) * d;
    return x * x + y * y;
}

// Triangle t owns half-edges 3t to 3t + 2, and half-edge e runs from triangles_[e] to
// triangles_[next_edge(e)]. So next_edge(5) is 3 and prev_edge(3) is 5.
std::size_t next_edge(std::size_t e) { return e % 3 == 2 ? e - 2 : e + 1; }
std::size_t prev_edge(std::size_t e) { return e % 3 == 0 ? e + 2 : e - 1; }

// Holds the state of one triangulation and serves for a single run, which moves the triangles out.
// The coordinates are only viewed, so they must outlive it.
class sweep {
public:
    explicit sweep(std::span<const double> c) : coords_(c), n_(c.size() / 2) {}

    std::vector<std::size_t> run();

private:
    double x(std::size_t i) const { return coords_[2 * i]; }
    double y(std::size_t i) const { return coords_[2 * i + 1]; }
    int orient_points(std::size_t a, std::size_t b, std::size_t c) const {
        return orient(x(a), y(a), x(b), y(b), x(c), y(c));
    }

    std::size_t hash_key(double px, double py) const {
        const double dx = px - cx_, dy = py - cy_;
        const double p = dx / (std::fabs(dx) + std::fabs(dy));
        const double a = (dy > 0.0 ? 3.0 - p : 1.0 + p) / 4.0;  // pseudo-angle in [0, 1)
        // Grows counter-clockwise from west: west 0, south 0.25, east 0.5, north 0.75. With 8
        // buckets, east falls in bucket 4.
        const double k = std::floor(a * static_cast<double>(hash_.size()));
        // Written as a negation to catch NaN too, which arises for a point exactly at the centre
        // (0 / 0).
        if (!(k >= 0.0)) return 0;
        // A point barely north of due west can round to a = 1, one past the last bucket.
        return std::min(static_cast<std::size_t>(k), hash_.size() - 1);
    }

    void link(std::size_t a, std::size_t b) {
        // kNone is the largest index, so it has to be let through before the range test on b.
        if (a >= opposite_.size() || (b != kNone && b >= opposite_.size())) throw std::runtime_error("Cannot link edge");
        opposite_[a] = b;
        if (b != kNone) opposite_[b] = a;
    }

    // a, b and c are the twins of the edges i0-i1, i1-i2 and i2-i0. The arrays grow before
    // linking, because link rejects half-edges outside them. Returns the first half-edge of the
    // new triangle.
    std::size_t add_triangle(std::size_t i0, std::size_t i1, std::size_t i2, std::size_t a, std::size_t b,
                             std::size_t c) {
        const std::size_t t = triangles_.size();
        triangles_.insert(triangles_.end(), {i0, i1, i2});
        opposite_.resize(t + 3, kNone);
        link(t, a);
        link(t + 1, b);
        link(t + 2, c);
        return t;
    }

    void legalize(std::size_t edge);
    std::size_t locate(std::size_t from, std::size_t p) const;
    void insert_inside(std::size_t p, std::size_t start);

    std::span<const double> coords_;
    std::size_t n_;
    double cx_ = 0, cy_ = 0;
    // Both are indexed by half-edge: the vertex it starts from, and its twin in the neighbouring
    // triangle or kNone on the hull.
    std::vector<std::size_t> triangles_, opposite_;
    // The hull_ arrays are indexed by point and follow the hull clockwise; hull_edge_[v] is the
    // half-edge from v to hull_next_[v]. hash_ maps a direction bucket to a point that was on the
    // hull when stored, so readers check on_hull_ first.
    std::vector<std::size_t> hull_next_, hull_prev_, hull_edge_, hash_, stack_;
    std::vector<char> on_hull_;
};

// Flips edges around the point just placed (the third vertex of every
// triangle on the stack) until each is locally Delaunay.
void sweep::legalize(std::size_t edge) {
    stack_.push_back(edge);
    while (!stack_.empty()) {
        const std::size_t a = stack_.back();
        stack_.pop_back();
        const std::size_t b = opposite_[a];
        if (b == kNone) continue;
        const std::size_t an = next_edge(a), ap = prev_edge(a), bn = next_edge(b), bp = prev_edge(b);
        const std::size_t p0 = triangles_[a], p1 = triangles_[an], pa = triangles_[ap], pb = triangles_[bp];
        // (p0, p1, pa) is clockwise, so (p0, pa, p1) runs counter-clockwise.
        if (in_circle(x(p0), y(p0), x(pa), y(pa), x(p1), y(p1), x(pb), y(pb)) <= 0) continue;

        // Saved before any link call, since the calls overwrite these entries while later ones
        // still need the old twins.
        const std::size_t o_an = opposite_[an], o_ap = opposite_[ap], o_bn = opposite_[bn], o_bp = opposite_[bp];
        // The diagonal p0-p1 becomes pa-pb: slot a now holds (pb, pa, p0) and slot b holds (pa,
        // pb, p1), both still clockwise.
        triangles_[a] = pb;
        triangles_[an] = pa;
        triangles_[ap] = p0;
        triangles_[b] = pa;
        triangles_[bn] = pb;
        triangles_[bp] = p1;
        link(a, b);
        link(an, o_ap);
        link(ap, o_bn);
        link(bn, o_bp);
        link(bp, o_an);
        // A hull edge may have moved to another slot.
        for (std::size_t h : {an, ap, bn, bp}) {
            if (opposite_[h] == kNone) hull_edge_[triangles_[h]] = h;
        }
        // These are the two edges now facing the placed point pa, p0-pb and pb-p1; the flip may
        // have spoiled them.
        stack_.push_back(ap);
        stack_.push_back(bn);
    }
}

// The triangle holding point p, by walking from the triangle of edge
// `from` towards p (a walk that always ends on a Delaunay triangulation),
// else by looking at every triangle; kNone when no triangle holds it.
std::size_t sweep::locate(std::size_t from, std::size_t p) const {
    const std::size_t count = triangles_.size() / 3;
    std::size_t t = from - from % 3;
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t out = kNone;
        for (std::size_t k = 0; k < 3 && out == kNone; ++k) {
            const std::size_t e = t + k;
            // Triangles run clockwise, so a point left of an edge is outside the triangle beyond
            // that edge, and the walk crosses there.
            if (orient_points(triangles_[e], triangles_[next_edge(e)], p) > 0) out = e;
        }
        if (out == kNone) return t;
        if (opposite_[out] == kNone) break;
        t = opposite_[out] - opposite_[out] % 3;
    }
    for (t = 0; t < triangles_.size(); t += 3) {
        if (orient_points(triangles_[t], triangles_[t + 1], p) <= 0 &&
            orient_points(triangles_[t + 1], triangles_[t + 2], p) <= 0 &&
            orient_points(triangles_[t + 2], triangles_[t], p) <= 0)
            return t;
    }
    return kNone;
}

// A point that no hull edge sees lies in the hull: the distances that order
// the sweep were rounded, which clusters far from the origin bring about.
// It splits the triangle, or the two triangles at the edge, that hold it;
// on a vertex it coincides and stays out.
void sweep::insert_inside(std::size_t p, std::size_t start) {
    const std::size_t t = locate(hull_edge_[start], p);
    if (t == kNone) return;
    std::size_t on = kNone;
    int zeros = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // A zero means p is on the line of that edge. As p is in this triangle, one zero puts it
        // on the edge and two put it on a vertex.
        if (orient_points(triangles_[t + k], triangles_[next_edge(t + k)], p) == 0) on = t + k, ++zeros;
    }
    if (zeros > 1) return;
    if (zeros == 0) {
        const std::size_t a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // The outer twins are read first, because add_triangle relinks these slots. Edge a-b keeps
        // its slot t and so its twin.
        const std::size_t o1 = opposite_[t + 1], o2 = opposite_[t + 2];
        triangles_[t + 2] = p;  // (a, b, p)
        const std::size_t t1 = add_triangle(b, c, p, o1, kNone, t + 1);
        const std::size_t t2 = add_triangle(c, a, p, o2, t + 2, t1 + 1);
        // Outer edges b-c and c-a moved to new slots. If they are hull edges, hull_edge_ must
        // follow, or later points would attach to an inner edge.
        if (o1 == kNone) hull_edge_[b] = t1;
        if (o2 == kNone) hull_edge_[c] = t2;
        legalize(t);
        legalize(t1);
        legalize(t2);
        return;
    }
    // On the edge h from a to b of the triangle (a, b, c).
    const std::size_t h = on, hn = next_edge(h), hp = prev_edge(h);
    const std::size_t a = triangles_[h], b = triangles_[hn], c = triangles_[hp];
    const std::size_t g = opposite_[h], o_hp = opposite_[hp];
    triangles_[h] = p;  // (p, b, c)
    // The triangle is cut into (p, b, c) and (a, p, c). When there is a neighbour, its half-edge g
    // starts at p from line to line below, making it the twin of a-p.
    const std::size_t a2 = add_triangle(a, p, c, g, hp, o_hp);
    if (o_hp == kNone) hull_edge_[c] = a2 + 2;
    // The edge was on the hull, so p is spliced in between a and b and becomes a hull point
    // itself.
    if (g == kNone) {
        hull_edge_[a] = a2;
        hull_edge_[p] = h;
        hull_next_[a] = p;
        hull_prev_[p] = a;
        hull_next_[p] = b;
        hull_prev_[b] = p;
        on_hull_[p] = 1;
        hash_[hash_key(x(p), y(p))] = p;
        legalize(hn);
        legalize(a2 + 2);
        return;
    }
    // And the edge g from b to a of the triangle (b, a, d).
    const std::size_t gn = next_edge(g), gp = prev_edge(g);
    const std::size_t d = triangles_[gp], o_gp = opposite_[gp];
    triangles_[g] = p;  // (p, a, d)
    const std::size_t b2 = add_triangle(b, p, d, h, gp, o_gp);
    if (o_gp == kNone) hull_edge_[d] = b2 + 2;
    legalize(hn);
    legalize(a2 + 2);
    legalize(gn);
    legalize(b2 + 2);
}

std::vector<std::size_t> sweep::run() {
    std::vector<std::size_t> ids;
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x, max_x = -min_x, max_y = -min_x;
    for (std::size_t i = 0; i < n_; ++i) {
        if (!std::isfinite(x(i)) || !std::isfinite(y(i))) continue;
        ids.push_back(i);
        min_x = std::min(min_x, x(i));
        min_y = std::min(min_y, y(i));
        max_x = std::max(max_x, x(i));
        max_y = std::max(max_y, y(i));
    }
    if (ids.empty()) throw std::runtime_error("could not find first point");
    // Halved before adding, so that two huge coordinates cannot overflow.
    const double mid_x = min_x / 2 + max_x / 2, mid_y = min_y / 2 + max_y / 2;

    const auto dist2 = [](double ax, double ay, double bx, double by) {
        const double dx = ax - bx, dy = ay - by;
        return dx * dx + dy * dy;
    };
    std::size_t i0 = kNone, i1 = kNone, i2 = kNone;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i : ids) {
        const double d = dist2(mid_x, mid_y, x(i), y(i));
        // The kNone test accepts the first point even if its distance overflowed. The strict
        // comparison keeps the lowest index among equal points, here and in the two searches
        // below.
        if (i0 == kNone || d < best) i0 = i, best = d;
    }
    best = std::numeric_limits<double>::infinity();
    for (std::size_t i : ids) {
        const double d = dist2(x(i0), y(i0), x(i), y(i));
        // A zero distance marks a copy of the first seed point, which cannot span an edge.
        if (d > 0.0 && (i1 == kNone || d < best)) i1 = i, best = d;
    }
    if (i1 == kNone) throw std::runtime_error("could not find second point");
    best = std::numeric_limits<double>::infinity();
    std::size_t off_line = kNone;
    for (std::size_t i : ids) {
        if (i == i0 || i == i1 || orient_points(i0, i1, i) == 0) continue;
        if (off_line == kNone) off_line = i;
        const double r = circumradius2(x(i0), y(i0), x(i1), y(i1), x(i), y(i));
        if (r < best) i2 = i, best = r;
    }
    if (i2 == kNone) i2 = off_line;  // every circumradius overflowed
    if (i2 == kNone) throw std::runtime_error("not triangulation");
    // Fixes the clockwise order that the rest of the class relies on.
    if (orient_points(i0, i1, i2) > 0) std::swap(i1, i2);

    {
        const double dx = x(i1) - x(i0), dy = y(i1) - y(i0), ex = x(i2) - x(i0), ey = y(i2) - y(i0);
        const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
        const double d = 0.5 / (dx * ey - dy * ex);
        cx_ = x(i0) + (ey * bl - dy * cl) * d;
        cy_ = y(i0) + (dx * cl - ex * bl) * d;
    }

    // Outward from the seed circle's centre; equal points sort together.
    std::vector<std::pair<double, std::size_t>> order;
    order.reserve(ids.size());
    for (std::size_t i : ids) {
        const double d = dist2(cx_, cy_, x(i), y(i));
        // NaN would break the strict ordering std::sort requires, so such points go last with
        // infinity.
        order.emplace_back(std::isnan(d) ? std::numeric_limits<double>::infinity() : d, i);
    }
    std::sort(order.begin(), order.end(), [&](const auto& l, const auto& r) {
        // Ties fall back on the coordinates, so copies of a point become neighbours and the loop
        // below can drop them by comparing with the previous point. The index makes the order
        // fully determined.
        return std::tie(l.first, coords_[2 * l.second], coords_[2 * l.second + 1], l.second) <
               std::tie(r.first, coords_[2 * r.second], coords_[2 * r.second + 1], r.second);
    });

    // Sized by all input points, not just the finite ones, because the entries are addressed by
    // original index.
    hull_next_.assign(n_, kNone);
    hull_prev_.assign(n_, kNone);
    hull_edge_.assign(n_, kNone);
    on_hull_.assign(n_, 0);
    hash_.assign(static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(ids.size())))), kNone);
    // n points with at least three on the hull give at most 2n - 5 triangles: four points with one
    // inside the other three give 3.
    const std::size_t max_triangles = ids.size() < 3 ? 1 : 2 * ids.size() - 5;
    triangles_.reserve(max_triangles * 3);
    opposite_.reserve(max_triangles * 3);

    add_triangle(i0, i1, i2, kNone, kNone, kNone);
    const std::size_t seed[3] = {i0, i1, i2};
    for (int k = 0; k < 3; ++k) {
        const std::size_t v = seed[k], w = seed[(k + 1) % 3];
        hull_next_[v] = w;
        hull_prev_[w] = v;
        hull_edge_[v] = static_cast<std::size_t>(k);
        on_hull_[v] = 1;
        hash_[hash_key(x(v), y(v))] = v;
    }
    std::size_t hull_start = i0;

    double xp = 0, yp = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k].second;
        const double px = x(i), py = y(i);
        if (k > 0 && std::fabs(px - xp) <= kEpsilon && std::fabs(py - yp) <= kEpsilon) continue;
        // Recorded before seed points are skipped, so that a copy sorted right after a seed point
        // is dropped as well.
        xp = px;
        yp = py;
        if (i == i0 || i == i1 || i == i2) continue;

        std::size_t start = kNone;
        const std::size_t key = hash_key(px, py);
        for (std::size_t j = 0; j < hash_.size(); ++j) {
            // Probes onward from the point's own direction, wrapping round, and passes over points
            // that have since left the hull.
            const std::size_t s = hash_[(key + j) % hash_.size()];
            if (s != kNone && on_hull_[s]) {
                start = s;
                break;
            }
        }
        if (start == kNone) start = hull_start;
        // One step back, so that the edge ending at the found point is tested first.
        start = hull_prev_[start];
        // The first hull edge that sees the point.
        std::size_t e = start;
        // The hull runs clockwise, so its outside is on the left and a positive orientation means
        // the edge sees the point.
        while (orient_points(e, hull_next_[e], i) <= 0) {
            e = hull_next_[e];
            if (e == start) {
                e = kNone;
                break;
            }
        }
        if (e == kNone) {
            insert_inside(i, start);
            continue;
        }

        std::size_t v = e, w = hull_next_[e];
        // Edges v-i and i-w are the new hull edges; w-v becomes the twin of the old hull edge,
        // which is now inside.
        std::size_t t = add_triangle(v, i, w, kNone, kNone, hull_edge_[v]);
        hull_edge_[v] = t;
        hull_edge_[i] = t + 1;
        hull_next_[v] = i;
        hull_prev_[i] = v;
        hull_next_[i] = w;
        hull_prev_[w] = i;
        on_hull_[i] = 1;
        // Comes after the hull_edge_ updates, because a flip can move those edges to other slots
        // and corrects the entries itself. The loops below therefore read hull_edge_ afresh each
        // time.
        legalize(t + 2);

        // The edge found may lie in the middle of the visible stretch, so it is extended forward
        // here and backward below. Each step covers one more edge and takes the point between off
        // the hull.
        for (std::size_t q = hull_next_[w]; orient_points(w, q, i) > 0; q = hull_next_[w]) {
            t = add_triangle(w, i, q, hull_edge_[i], kNone, hull_edge_[w]);
            hull_edge_[i] = t + 1;
            on_hull_[w] = 0;
            hull_next_[i] = q;
            hull_prev_[q] = i;
            legalize(t + 2);
            w = q;
        }
        for (std::size_t u = hull_prev_[v]; orient_points(u, v, i) > 0; u = hull_prev_[v]) {
            t = add_triangle(u, i, v, kNone, hull_edge_[v], hull_edge_[u]);
            hull_edge_[u] = t;
            on_hull_[v] = 0;
            hull_next_[u] = i;
            hull_prev_[i] = u;
            legalize(t + 2);
            v = u;
        }
        hash_[hash_key(px, py)] = i;
        // v's outgoing edge has changed, so it is stored again as a fresh starting point near the
        // new one.
        hash_[hash_key(x(v), y(v))] = v;
        hull_start = v;
    }
    return std::move(triangles_);
}

}  // namespace

// Returns three point indices per triangle, clockwise. The square (0,0), (1,0), (1,1), (0,1) gives
// 0, 2, 1, 0, 3, 2. Skipped points, such as copies and non-finite ones, do not appear. Throws
// std::runtime_error when no three points span a triangle.
std::vector<std::size_t> triangulate_2d(std::span<const double> coords) { return sweep(coords).run(); }

}  // namespace Orv::Platform
