#include "cad/areas/AreaBoolean.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <deque>
#include <new>
#include <numbers>
#include <numeric>
#include <utility>
#include <vector>

#include <boost/pool/pool.hpp>

#include "cad/areas/Areas.h"

namespace Orv::cg {
namespace {

using point = vertex2d<double>;

constexpr int kClip = 0;
constexpr int kSubject = 1;
constexpr int kAbove = 0;
constexpr int kBelow = 1;
constexpr bool kLeft = false;
constexpr bool kRight = true;

// Coincidence of edges (bundling) and the least denominator of a crossing.
constexpr double kTie = 1e-9;

[[noreturn]] void malformed() { throw std::runtime_error("malformed area given as input to area binary operation"); }

enum class bundle : unsigned char { unbundled, head, tail };
enum horizontal : unsigned char { h_none, h_bottom, h_top };

// next[state][column], column = 2 * (exists - 1) + parity.
constexpr horizontal kNextHorizontal[3][6] = {
    {h_bottom, h_top, h_top, h_bottom, h_none, h_none},
    {h_none, h_none, h_none, h_none, h_top, h_top},
    {h_none, h_none, h_none, h_none, h_bottom, h_bottom},
};

// Quadrants inside the result around a point, as a bit set.
enum quadrant : unsigned { q_al = 1, q_ar = 2, q_bl = 4, q_br = 8 };
enum vertex_class : unsigned {
    external_minimum = q_ar,
    internal_minimum = q_bl | q_br | q_al,
    external_maximum = q_bl,
    internal_maximum = q_br | q_al | q_ar,
    external_right_intermediate = q_al,
    external_left_intermediate = q_br,
    internal_left_intermediate = q_bl | q_br | q_ar,
    internal_right_intermediate = q_bl | q_al | q_ar,
    internal_maximum_and_minimum = q_br | q_al,
    external_maximum_and_minimum = q_bl | q_ar,
    left_edge = q_br | q_ar,
    right_edge = q_bl | q_al,
};

struct out_point {
    point p;
    out_point* next = nullptr;
};

// An output chain from its left end to its right end. Joined pieces point
// to the piece they went into; only pieces that point to themselves stay
// active and carry the chain.
struct piece {
    out_point* left = nullptr;
    out_point* right = nullptr;
    piece* joined = this;
    bool hole = false;
    int active = 1;
};

struct edge {
    point bottom, top;
    double xb = 0, xt = 0, dx = 0;
    int owner = kClip;
    bool bundled[2][2] = {};  // [above/below][owner]
    bundle state[2] = {bundle::unbundled, bundle::unbundled};
    bool side[2] = {};  // per owner
    piece* out[2] = {};
    edge* pred = nullptr;
    edge* succ = nullptr;
    edge* next_bound = nullptr;
    edge* prev = nullptr;  // active edge table
    edge* next = nullptr;
};

struct minimum_node {
    double y;
    edge* first_bound;
    minimum_node* next;
};

struct sorted_node {
    edge* e;
    double xb, xt, dx;
    sorted_node* prev;
};

struct crossing {
    edge* e0;
    edge* e1;
    double x, y;
};

// Memory of one operation, released whole when it returns or throws.
class workspace {
public:
    workspace() : minima_pool_(sizeof(minimum_node), 32), sorted_pool_(sizeof(sorted_node), 32) {}

    minimum_node* new_minimum(double y, edge* first, minimum_node* next) {
        void* m = minima_pool_.malloc();
        if (m == nullptr) throw std::bad_alloc();
        return new (m) minimum_node{y, first, next};
    }
    sorted_node* new_sorted(edge* e, sorted_node* prev) {
        void* m = sorted_pool_.malloc();
        if (m == nullptr) throw std::bad_alloc();
        return new (m) sorted_node{e, e->xb, e->xt, e->dx, prev};
    }
    // Back to the pool once a band's crossings are known; the pool's blocks
    // go when the operation ends.
    void free_sorted(sorted_node* n) { sorted_pool_.free(n); }

    piece* new_piece(const point& p) {
        piece& q = pieces_.emplace_back();
        q.joined = &q;
        out_point& v = points_.emplace_back(out_point{p, nullptr});
        q.left = q.right = &v;
        return &q;
    }
    out_point* new_point(const point& p) { return &points_.emplace_back(out_point{p, nullptr}); }
    std::deque<piece>& pieces() { return pieces_; }

private:
    boost::pool<> minima_pool_;
    boost::pool<> sorted_pool_;
    std::deque<piece> pieces_;
    std::deque<out_point> points_;
};

piece* root(piece* p) {
    piece* r = p;
    while (r->joined != r) r = r->joined;
    while (p->joined != r) {
        piece* n = p->joined;
        p->joined = r;
        p = n;
    }
    return r;
}

void add_left(workspace& w, piece* p, const point& v) {
    if (p == nullptr) return;
    piece* r = root(p);
    out_point* n = w.new_point(v);
    n->next = r->left;
    r->left = n;
}

void add_right(workspace& w, piece* p, const point& v) {
    if (p == nullptr) return;
    piece* r = root(p);
    out_point* n = w.new_point(v);
    r->right->next = n;
    r->right = n;
}

// Joins p into q: as an outer q's chain is followed by p's, as a hole p's
// chain by q's.
void join(piece* p, piece* q, bool as_hole) {
    if (p == nullptr || q == nullptr) malformed();
    piece* rp = root(p);
    piece* rq = root(q);
    rq->hole = as_hole;
    if (rp == rq) return;
    if (as_hole) {
        rp->right->next = rq->left;
        rq->left = rp->left;
    } else {
        rq->right->next = rp->left;
        rq->right = rp->right;
    }
    rp->joined = rq;
    rp->active = 0;
}

bool combine(area_operation op, bool clip, bool subject) {
    switch (op) {
        case area_operation::intersection:
        case area_operation::difference:
            return clip && subject;
        case area_operation::exclusive_or:
            return clip != subject;
        case area_operation::union_of:
            break;
    }
    return clip || subject;
}

class sweep {
public:
    sweep(area_operation op, const area& subject, const area& clip) : op_(op) {
        build(clip, kClip, clip_edges_);
        build(subject, kSubject, subject_edges_);
        std::sort(heights_.begin(), heights_.end());
        heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
    }

    area run();

private:
    void build(const area& a, int owner, std::vector<edge>& edges);
    void insert_minimum(edge* first);
    void insert_active(edge* e);
    void remove_active(edge* e);
    void make_bundles(double yb);
    void boundary_pass(double yb);
    void ends_and_tops(double yb, double yt);
    void band_crossings(double yb, double dy);
    bool neighbours(const crossing& c) const;
    void process_crossing(const crossing& c, double yb);
    void swap_active(edge* e0, edge* e1);
    void advance(double yt);
    piece* start_piece(edge* e, const point& p);
    area output();

    area_operation op_;
    workspace w_;
    std::vector<edge> clip_edges_, subject_edges_;
    std::vector<double> heights_;
    minimum_node* minima_ = nullptr;
    edge* active_ = nullptr;
    bool parity_[2] = {};
    piece* cf_ = nullptr;
    double px_ = -DBL_MAX;
    std::vector<crossing> crossings_;
};

void sweep::build(const area& a, int owner, std::vector<edge>& edges) {
    std::size_t total = 0;
    for (const contour& c : a) total += c.points.size();
    edges.reserve(total);  // edges are linked by address: no reallocation

    const bool clip_side = op_ == area_operation::difference ? kRight : kLeft;
    std::vector<point> kept;
    for (const contour& c : a) {
        const std::size_t n = c.points.size();
        kept.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const double y = c.points[i].y;
            if (y != c.points[(i + n - 1) % n].y || y != c.points[(i + 1) % n].y) {
                kept.push_back(c.points[i]);
                heights_.push_back(y);
            }
        }
        const std::size_t k = kept.size();
        if (k == 0) continue;
        const auto at = [&](std::size_t i) -> const point& { return kept[i % k]; };
        const auto make_bound = [&](std::size_t start, bool forward) {
            // Edges while the next vertex (forward or backward) is higher.
            const auto step = [&](std::size_t i) { return forward ? (i + 1) % k : (i + k - 1) % k; };
            std::size_t count = 1;
            for (std::size_t i = step(start); at(step(i)).y > at(i).y; i = step(i)) ++count;
            const std::size_t first = edges.size();
            std::size_t v = start;
            for (std::size_t j = 0; j < count; ++j) {
                edge& e = edges.emplace_back();
                e.bottom = at(v);
                e.top = at(step(v));
                e.xb = e.bottom.x;
                e.dx = (e.top.x - e.bottom.x) / (e.top.y - e.bottom.y);
                e.owner = owner;
                e.side[kClip] = clip_side;
                e.side[kSubject] = kLeft;
                v = step(v);
            }
            for (std::size_t j = 0; j < count; ++j) {
                edge& e = edges[first + j];
                e.pred = j == 0 ? nullptr : &edges[first + j - 1];
                e.succ = j + 1 == count ? nullptr : &edges[first + j + 1];
            }
            insert_minimum(&edges[first]);
        };
        for (std::size_t i = 0; i < k; ++i) {
            if (at(i + k - 1).y >= at(i).y && at(i + 1).y > at(i).y) make_bound(i, true);
        }
        for (std::size_t i = 0; i < k; ++i) {
            if (at(i + k - 1).y > at(i).y && at(i + 1).y >= at(i).y) make_bound(i, false);
        }
    }
}

// Under the y of the bound's bottom, ordered by bottom x then slope, after
// the equal ones.
void sweep::insert_minimum(edge* first) {
    const double y = first->bottom.y;
    minimum_node** slot = &minima_;
    while (*slot != nullptr && (*slot)->y < y) slot = &(*slot)->next;
    if (*slot == nullptr || (*slot)->y != y) *slot = w_.new_minimum(y, nullptr, *slot);
    edge** b = &(*slot)->first_bound;
    while (*b != nullptr &&
           (first->bottom.x > (*b)->bottom.x || (first->bottom.x == (*b)->bottom.x && !(first->dx < (*b)->dx))))
        b = &(*b)->next_bound;
    first->next_bound = *b;
    *b = first;
}

// Ordered by xb then slope, after the equal ones.
void sweep::insert_active(edge* e) {
    edge* before = nullptr;
    edge* at = active_;
    while (at != nullptr && (e->xb > at->xb || (e->xb == at->xb && !(e->dx < at->dx)))) {
        before = at;
        at = at->next;
    }
    e->prev = before;
    e->next = at;
    if (at != nullptr) at->prev = e;
    if (before != nullptr) before->next = e;
    else active_ = e;
}

void sweep::remove_active(edge* e) {
    if (e->prev != nullptr) e->prev->next = e->next;
    else active_ = e->next;
    if (e->next != nullptr) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

void sweep::make_bundles(double yb) {
    edge* e0 = active_;
    for (edge* e = active_; e != nullptr; e = e->next) {
        e->bundled[kAbove][e->owner] = e->top.y != yb;
        e->bundled[kAbove][1 - e->owner] = false;
        e->state[kAbove] = bundle::unbundled;
        if (e == active_ || !e->bundled[kAbove][e->owner]) continue;
        if (std::fabs(e->xb - e0->xb) <= kTie && std::fabs(e->dx - e0->dx) <= kTie && e0->top.y != yb) {
            e->bundled[kAbove][e->owner] ^= e0->bundled[kAbove][e->owner];
            e->bundled[kAbove][1 - e->owner] = e0->bundled[kAbove][1 - e->owner];
            e->state[kAbove] = bundle::head;
            e0->bundled[kAbove][kClip] = false;
            e0->bundled[kAbove][kSubject] = false;
            e0->state[kAbove] = bundle::tail;
        }
        e0 = e;
    }
}

piece* sweep::start_piece(edge* e, const point& p) {
    piece* q = w_.new_piece(p);
    e->out[kAbove] = q;
    return q;
}

void sweep::boundary_pass(double yb) {
    horizontal h[2] = {h_none, h_none};
    const bool meets = op_ == area_operation::intersection || op_ == area_operation::difference;
    for (edge* e = active_; e != nullptr; e = e->next) {
        int exists[2];
        for (int x = 0; x < 2; ++x) exists[x] = int(e->bundled[kAbove][x]) + 2 * int(e->bundled[kBelow][x]);
        if (exists[kClip] == 0 && exists[kSubject] == 0) continue;

        e->side[kClip] = parity_[kClip];
        e->side[kSubject] = parity_[kSubject];
        const bool pc = parity_[kClip], ps = parity_[kSubject];
        const bool hc = h[kClip] != h_none, hs = h[kSubject] != h_none;
        const bool ac = e->bundled[kAbove][kClip], as = e->bundled[kAbove][kSubject];
        const bool bc = e->bundled[kBelow][kClip], bs = e->bundled[kBelow][kSubject];

        bool contributing;
        if (meets) {
            contributing = (exists[kClip] != 0 && (ps || hs)) || (exists[kSubject] != 0 && (pc || hc)) ||
                           (exists[kClip] != 0 && exists[kSubject] != 0 && pc == ps);
        } else if (op_ == area_operation::exclusive_or) {
            contributing = true;
        } else {
            contributing = (exists[kClip] != 0 && (!ps || hs)) || (exists[kSubject] != 0 && (!pc || hc)) ||
                           (exists[kClip] != 0 && exists[kSubject] != 0 && pc == ps);
        }
        unsigned cls = 0;
        if (combine(op_, pc, ps)) cls |= q_al;
        if (combine(op_, pc != ac, ps != as)) cls |= q_ar;
        if (combine(op_, pc != hc, ps != hs)) cls |= q_bl;
        if (combine(op_, (pc != hc) != bc, (ps != hs) != bs)) cls |= q_br;

        parity_[kClip] = pc != ac;
        parity_[kSubject] = ps != as;
        for (int x = 0; x < 2; ++x) {
            if (exists[x] != 0) h[x] = kNextHorizontal[h[x]][2 * (exists[x] - 1) + int(parity_[x])];
        }
        if (!contributing) continue;

        const double xb = e->xb;
        const point at{xb, yb};
        const bool fresh = xb != px_;
        piece*& below = e->out[kBelow];
        switch (cls) {
            case external_minimum:
            case internal_minimum:
                cf_ = start_piece(e, at);
                px_ = xb;
                break;
            case external_maximum:
                if (fresh) {
                    add_left(w_, cf_, at);
                    px_ = xb;
                }
                join(cf_, below, false);
                cf_ = nullptr;
                break;
            case internal_maximum:
                if (fresh) {
                    add_right(w_, cf_, at);
                    px_ = xb;
                }
                join(cf_, below, true);
                cf_ = nullptr;
                below = nullptr;
                break;
            case external_right_intermediate:
                if (fresh) {
                    add_right(w_, cf_, at);
                    px_ = xb;
                }
                e->out[kAbove] = cf_;
                cf_ = nullptr;
                break;
            case external_left_intermediate:
                if (below == nullptr) malformed();
                add_left(w_, below, at);
                px_ = xb;
                cf_ = below;
                break;
            case internal_left_intermediate:
                if (fresh) {
                    add_left(w_, cf_, at);
                    px_ = xb;
                }
                e->out[kAbove] = cf_;
                cf_ = nullptr;
                break;
            case internal_right_intermediate:
                if (below == nullptr) malformed();
                add_right(w_, below, at);
                px_ = xb;
                cf_ = below;
                below = nullptr;
                break;
            case internal_maximum_and_minimum:
                if (fresh) {
                    add_right(w_, cf_, at);
                    px_ = xb;
                }
                join(cf_, below, true);
                below = nullptr;
                cf_ = start_piece(e, at);
                break;
            case external_maximum_and_minimum:
                if (fresh) {
                    add_left(w_, cf_, at);
                    px_ = xb;
                }
                join(cf_, below, false);
                below = nullptr;
                cf_ = start_piece(e, at);
                break;
            case left_edge:
                if (below == nullptr) malformed();
                if (e->bottom.y == yb) add_left(w_, below, at);
                e->out[kAbove] = below;
                px_ = xb;
                break;
            case right_edge:
                if (below == nullptr) malformed();
                if (e->bottom.y == yb) add_right(w_, below, at);
                e->out[kAbove] = below;
                px_ = xb;
                break;
            default:
                break;
        }
    }
}

void sweep::ends_and_tops(double yb, double yt) {
    for (edge* e = active_; e != nullptr;) {
        edge* next = e->next;
        if (e->top.y == yb) {
            edge* prev = e->prev;
            remove_active(e);
            if (e->state[kBelow] == bundle::head && prev != nullptr && prev->state[kBelow] == bundle::tail) {
                prev->out[kBelow] = e->out[kBelow];
                prev->state[kBelow] = bundle::unbundled;
                if (prev->prev != nullptr && prev->prev->state[kBelow] == bundle::tail)
                    prev->state[kBelow] = bundle::head;
            }
        } else {
            e->xt = e->top.y == yt ? e->top.x : e->bottom.x + e->dx * (yt - e->bottom.y);
        }
        e = next;
    }
}

void sweep::band_crossings(double yb, double dy) {
    crossings_.clear();
    sorted_node* last = nullptr;
    for (edge* e = active_; e != nullptr; e = e->next) {
        if (e->state[kAbove] != bundle::head && !e->bundled[kAbove][kClip] && !e->bundled[kAbove][kSubject])
            continue;
        // Walk back over the entries the new edge crosses; it goes after the
        // first one it does not.
        sorted_node* after = nullptr;  // the entry walked past last
        sorted_node* s = last;
        while (s != nullptr) {
            const double den = (s->xt - s->xb) - (e->xt - e->xb);
            if (!(e->xt < s->xt) || e->dx == s->dx || !(std::fabs(den) > kTie)) break;
            const double r = (e->xb - s->xb) / den;
            crossings_.push_back({s->e, e, s->xb + r * (s->xt - s->xb), r * dy});
            after = s;
            s = s->prev;
        }
        sorted_node* n = w_.new_sorted(e, s);
        if (after != nullptr) after->prev = n;
        else last = n;
    }
    while (last != nullptr) {
        sorted_node* p = last->prev;
        w_.free_sorted(last);
        last = p;
    }

    // By height, the equal ones in the order found. NaN heights (from
    // overflowing coordinates) go last so that the order stays strict.
    const auto key = [](double y) { return std::isnan(y) ? HUGE_VAL : y; };
    std::stable_sort(crossings_.begin(), crossings_.end(),
                     [&](const crossing& a, const crossing& b) { return key(a.y) < key(b.y); });
    // Where three or more edges meet at one point their crossings' heights
    // tie up to rounding, and taken by height alone a crossing may come up
    // while another edge still lies between its two: that would hand
    // pieces across the wrong edges. Such a crossing waits for the next one
    // whose edges are neighbours.
    for (std::size_t i = 0; i < crossings_.size(); ++i) {
        if (!neighbours(crossings_[i])) {
            for (std::size_t j = i + 1; j < crossings_.size(); ++j) {
                if (neighbours(crossings_[j])) {
                    std::swap(crossings_[i], crossings_[j]);
                    break;
                }
            }
        }
        process_crossing(crossings_[i], yb);
    }
}

// Next to each other in the table, the bundle tails of e1 aside.
bool sweep::neighbours(const crossing& c) const {
    const edge* n = c.e0->next;
    while (n != nullptr && n != c.e1 && n->state[kAbove] == bundle::tail) n = n->next;
    return n == c.e1;
}

void sweep::process_crossing(const crossing& c, double yb) {
    edge* e0 = c.e0;
    edge* e1 = c.e1;
    const bool up0[2] = {e0->bundled[kAbove][kClip], e0->bundled[kAbove][kSubject]};
    const bool up1[2] = {e1->bundled[kAbove][kClip], e1->bundled[kAbove][kSubject]};

    if ((up0[kClip] || up0[kSubject]) && (up1[kClip] || up1[kSubject])) {
        piece* p = e0->out[kAbove];
        piece* q = e1->out[kAbove];
        const point at{c.x, yb + c.y};
        bool in[2];
        for (int x = 0; x < 2; ++x) {
            in[x] = (up0[x] && !e0->side[x]) || (up1[x] && e1->side[x]) ||
                    (!up0[x] && !up1[x] && e0->side[x] && e1->side[x]);
        }
        unsigned cls = 0;
        if (combine(op_, in[kClip], in[kSubject])) cls |= q_bl;
        if (combine(op_, in[kClip] != up1[kClip], in[kSubject] != up1[kSubject])) cls |= q_br;
        if (combine(op_, in[kClip] != up0[kClip], in[kSubject] != up0[kSubject])) cls |= q_al;
        if (combine(op_, (in[kClip] != up0[kClip]) != up1[kClip], (in[kSubject] != up0[kSubject]) != up1[kSubject]))
            cls |= q_ar;

        switch (cls) {
            case external_minimum:
            case internal_minimum:
                e1->out[kAbove] = start_piece(e0, at);
                break;
            case external_right_intermediate:
                if (p != nullptr) {
                    add_right(w_, p, at);
                    e1->out[kAbove] = p;
                    e0->out[kAbove] = nullptr;
                }
                break;
            case external_left_intermediate:
                if (q != nullptr) {
                    add_left(w_, q, at);
                    e0->out[kAbove] = q;
                    e1->out[kAbove] = nullptr;
                }
                break;
            case external_maximum:
                if (p != nullptr && q != nullptr) {
                    add_left(w_, p, at);
                    join(p, q, false);
                    e0->out[kAbove] = e1->out[kAbove] = nullptr;
                }
                break;
            case internal_left_intermediate:
                if (p != nullptr) {
                    add_left(w_, p, at);
                    e1->out[kAbove] = p;
                    e0->out[kAbove] = nullptr;
                }
                break;
            case internal_right_intermediate:
                if (q != nullptr) {
                    add_right(w_, q, at);
                    e0->out[kAbove] = q;
                    e1->out[kAbove] = nullptr;
                }
                break;
            case internal_maximum:
                if (p != nullptr && q != nullptr) {
                    add_right(w_, p, at);
                    join(p, q, true);
                    e0->out[kAbove] = e1->out[kAbove] = nullptr;
                }
                break;
            case internal_maximum_and_minimum:
                if (p != nullptr && q != nullptr) {
                    add_right(w_, p, at);
                    join(p, q, true);
                    e1->out[kAbove] = start_piece(e0, at);
                }
                break;
            case external_maximum_and_minimum:
                if (p != nullptr && q != nullptr) {
                    add_left(w_, p, at);
                    join(p, q, false);
                    e1->out[kAbove] = start_piece(e0, at);
                }
                break;
            default:
                break;
        }
    }

    for (int x = 0; x < 2; ++x) {
        if (up0[x]) e1->side[x] = !e1->side[x];
        if (up1[x]) e0->side[x] = !e0->side[x];
    }
    swap_active(e0, e1);
}

// e0, with the bundle tails before it when it heads a bundle, moves to just
// after e1.
void sweep::swap_active(edge* e0, edge* e1) {
    edge* first = e0;
    if (e0->state[kAbove] == bundle::head) {
        while (first->prev != nullptr && first->prev->state[kAbove] == bundle::tail) first = first->prev;
    }
    for (edge* t = first; t != e0; t = t->next) {
        if (t == e1) return;  // cannot happen in a consistent table; leave it be
    }
    if (e1 == e0) return;
    edge* before = first->prev;
    edge* after = e0->next;
    if (before != nullptr) before->next = after;
    else active_ = after;
    if (after != nullptr) after->prev = before;

    edge* beyond = e1->next;
    e1->next = first;
    first->prev = e1;
    e0->next = beyond;
    if (beyond != nullptr) beyond->prev = e0;
}

void sweep::advance(double yt) {
    for (edge* e = active_; e != nullptr;) {
        edge* next = e->next;
        edge* s = e->succ;
        if (e->top.y == yt && s != nullptr) {
            s->out[kBelow] = e->out[kAbove];
            s->state[kBelow] = e->state[kAbove];
            s->bundled[kBelow][kClip] = e->bundled[kAbove][kClip];
            s->bundled[kBelow][kSubject] = e->bundled[kAbove][kSubject];
            s->prev = e->prev;
            s->next = e->next;
            if (s->prev != nullptr) s->prev->next = s;
            else active_ = s;
            if (s->next != nullptr) s->next->prev = s;
            e->prev = e->next = nullptr;
        } else {
            e->out[kBelow] = e->out[kAbove];
            e->state[kBelow] = e->state[kAbove];
            e->bundled[kBelow][kClip] = e->bundled[kAbove][kClip];
            e->bundled[kBelow][kSubject] = e->bundled[kAbove][kSubject];
            e->xb = e->xt;
        }
        e->out[kAbove] = nullptr;
        e = next;
    }
}

area sweep::run() {
    parity_[kClip] = op_ == area_operation::difference;
    parity_[kSubject] = false;
    for (std::size_t i = 0; i < heights_.size(); ++i) {
        const double yb = heights_[i];
        const bool last = i + 1 == heights_.size();
        const double yt = last ? yb : heights_[i + 1];
        if (minima_ != nullptr && minima_->y == yb) {
            for (edge* b = minima_->first_bound; b != nullptr; b = b->next_bound) insert_active(b);
            minima_ = minima_->next;
        }
        px_ = -DBL_MAX;
        make_bundles(yb);
        boundary_pass(yb);
        ends_and_tops(yb, yt);
        if (last) break;
        band_crossings(yb, yt - yb);
        advance(yt);
    }
    return output();
}

// Moves each loop between two visits of one point into a contour of its
// own, appended and scanned in turn.
void split_repeated(area& result) {
    std::vector<std::size_t> order, next;
    // NaN (from overflowing coordinates) never equals itself: it sorts last
    // and never repeats.
    const auto less = [](double a, double b) { return std::isnan(a) ? false : (std::isnan(b) || a < b); };
    for (std::size_t c = 0; c < result.size(); ++c) {
        const std::vector<point>& pts = result[c].points;
        const std::size_t n = pts.size();
        order.resize(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (less(pts[a].x, pts[b].x)) return true;
            if (less(pts[b].x, pts[a].x)) return false;
            if (less(pts[a].y, pts[b].y)) return true;
            if (less(pts[b].y, pts[a].y)) return false;
            return a < b;
        });
        next.assign(n, n);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            if (pts[order[k]] == pts[order[k + 1]]) next[order[k]] = order[k + 1];
        }
        std::vector<point> kept;
        std::vector<contour> loops;
        for (std::size_t k = 0; k < n;) {
            if (next[k] == n) {
                kept.push_back(pts[k]);
                ++k;
                continue;
            }
            contour loop;
            loop.points.assign(pts.begin() + static_cast<std::ptrdiff_t>(k),
                               pts.begin() + static_cast<std::ptrdiff_t>(next[k]));
            loop.hole = loop.points.size() < 3 || signed_ring_area(loop) >= 0;
            loops.push_back(std::move(loop));
            k = next[k];
        }
        if (loops.empty()) continue;
        // What remains is judged like the loops: a loop bigger than the
        // rest (only from degenerate input) would leave it turned the
        // wrong way for its flag.
        result[c].points = std::move(kept);
        result[c].hole = result[c].points.size() < 3 || signed_ring_area(result[c]) >= 0;
        for (contour& l : loops) result.push_back(std::move(l));
    }
}

area sweep::output() {
    area result;
    std::deque<piece>& pieces = w_.pieces();
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        piece& p = *it;
        if (p.active == 0 || p.joined != &p) continue;
        std::size_t n = 0;
        for (const out_point* v = p.left; v != nullptr && n < 3; v = v->next) ++n;
        if (n < 3) continue;
        contour c;
        c.hole = p.hole;
        for (const out_point* v = p.left; v != nullptr; v = v->next) c.points.push_back(v->p);
        result.push_back(std::move(c));
    }
    for (contour& c : result) {
        const double s = signed_ring_area(c);
        if (c.hole ? s < 0 : s >= 0) std::reverse(c.points.begin(), c.points.end());
    }
    split_repeated(result);
    std::erase_if(result, [](const contour& c) { return c.points.size() < 3; });
    return result;
}

bool finite(const area& a) {
    for (const contour& c : a) {
        for (const point& p : c.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
        }
    }
    return true;
}

}  // namespace

void area_binary_operation(area_operation op, const area& subject, const area& clip, area& result) {
    switch (op) {
        case area_operation::intersection:
        case area_operation::difference:
        case area_operation::exclusive_or:
        case area_operation::union_of:
            break;
        default:
            throw std::invalid_argument("unknown area operation code");
    }
    if ((subject.empty() && clip.empty()) ||
        (subject.empty() && (op == area_operation::intersection || op == area_operation::difference)) ||
        (clip.empty() && op == area_operation::intersection)) {
        result.clear();
        return;
    }
    // Non-finite values would make the sweep's orderings inconsistent.
    if (!finite(subject) || !finite(clip)) malformed();
    area out = sweep(op, subject, clip).run();
    result = std::move(out);
}

area area_intersection(const area& a, const area& b) {
    area r;
    area_binary_operation(area_operation::intersection, a, b, r);
    return r;
}

area area_difference(const area& a, const area& b) {
    area r;
    area_binary_operation(area_operation::difference, a, b, r);
    return r;
}

area area_xor(const area& a, const area& b) {
    area r;
    area_binary_operation(area_operation::exclusive_or, a, b, r);
    return r;
}

area area_union(const area& a, const area& b) {
    area r;
    area_binary_operation(area_operation::union_of, a, b, r);
    return r;
}

bool area_intersects(const area& a, const area& b) {
    if (a.empty() || b.empty()) return false;
    return !area_intersection(a, b).empty();
}

namespace {

// The pieces the area gains (or loses) along its boundary: a rectangle of
// the width beside every edge, and at every corner where those rectangles
// open a gap the mitre quadrilateral filling it. Every contour of a
// normalised area has the area on its right; side is +1 for the pieces to
// the left (outside), -1 for those to the right (inside).
void boundary_pieces(const area& a, double width, double side, std::vector<area>& pieces) {
    struct directed {
        point from, to;
        point normal;  // unit, towards the side of the pieces
    };
    std::vector<directed> edges;
    for (const contour& c : a) {
        std::vector<point> v;
        v.reserve(c.points.size());
        for (const point& p : c.points) {
            if (v.empty() || p.x != v.back().x || p.y != v.back().y) v.push_back(p);
        }
        while (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y) v.pop_back();
        if (v.size() < 3) continue;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const point& p = v[i];
            const point& q = v[(i + 1) % v.size()];
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            edges.push_back({p, q, {-side * (q.y - p.y) / len, side * (q.x - p.x) / len}});
        }
    }
    // Where contours touch in a point, several edges leave one vertex: each
    // arriving edge turns into the first leaving one counter-clockwise from
    // its own way back, which is the edge bounding the same corner.
    std::vector<std::size_t> leaving(edges.size());
    std::iota(leaving.begin(), leaving.end(), std::size_t{0});
    std::sort(leaving.begin(), leaving.end(), [&](std::size_t l, std::size_t r) {
        const point& p = edges[l].from;
        const point& q = edges[r].from;
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    const auto direction = [](const point& from, const point& to) { return std::atan2(to.y - from.y, to.x - from.x); };
    for (const directed& e : edges) {
        const point& p = e.from;
        const point& q = e.to;
        const point& m = e.normal;
        const point qw{q.x + width * m.x, q.y + width * m.y};
        pieces.push_back(area{contour{{p, q, qw, {p.x + width * m.x, p.y + width * m.y}}, false}});

        // The corner at q, with the edge that leaves it.
        const auto first = std::lower_bound(leaving.begin(), leaving.end(), e.to, [&](std::size_t i, const point& p) {
            const point& f = edges[i].from;
            return f.x < p.x || (f.x == p.x && f.y < p.y);
        });
        auto last = first;
        while (last != leaving.end() && edges[*last].from.x == e.to.x && edges[*last].from.y == e.to.y) ++last;
        if (first == last) continue;
        const directed* next = &edges[*first];
        if (last - first > 1) {
            const double back = direction(e.to, e.from);
            double best = HUGE_VAL;
            for (auto it = first; it != last; ++it) {
                double turn = direction(edges[*it].from, edges[*it].to) - back;
                while (turn <= 0) turn += 2 * std::numbers::pi;
                while (turn > 2 * std::numbers::pi) turn -= 2 * std::numbers::pi;
                if (turn < best) {
                    best = turn;
                    next = &edges[*it];
                }
            }
        }
        const point& r = next->to;
        const point& m2 = next->normal;
        const double turn = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
        if (turn * side >= 0) continue;  // the rectangles overlap or meet
        const double cos1 = 1.0 + m.x * m2.x + m.y * m2.y;
        // A spike turning back on itself has its mitre at infinity; its
        // rectangles already meet on the line through the tip.
        if (cos1 < 2e-24) continue;
        const point mitre{q.x + width * (m.x + m2.x) / cos1, q.y + width * (m.y + m2.y) / cos1};
        pieces.push_back(area{contour{{q, qw, mitre, {q.x + width * m2.x, q.y + width * m2.y}}, false}});
    }
}

// A contour that closes whole, grown (a hole) or shrunk (an outer), by the
// distance: narrower than twice the distance, or for a triangle, its
// incircle smaller than the distance.
bool closes_whole(const contour& c, double distance) {
    const std::size_t n = c.points.size();
    if (n < 3) return true;
    if (n == 3) {
        double perimeter = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const point& p = c.points[i];
            const point& q = c.points[(i + 1) % 3];
            perimeter += std::hypot(q.x - p.x, q.y - p.y);
        }
        return 2 * std::fabs(signed_ring_area(c)) / perimeter < distance;
    }
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const point& p : c.points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return 2 * distance > std::min(x1 - x0, y1 - y0);
}

// Takes out of a normalised area the contours that touch no other and close
// whole: a hole that closes is filled, an outer that goes goes with
// everything inside it. Their boundary pieces would otherwise reach past
// them: a mitre from the far side of a closing hole can stand out of the
// area's outer edge. Contours touching others in a point bound parts of
// their own, which keep their corners.
void drop_closing(area& a, double distance, bool grow) {
    std::vector<std::pair<point, std::size_t>> corners;
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (const point& p : a[i].points) corners.emplace_back(p, i);
    }
    const auto before = [](const std::pair<point, std::size_t>& l, const std::pair<point, std::size_t>& r) {
        return l.first.x < r.first.x || (l.first.x == r.first.x && l.first.y < r.first.y);
    };
    std::sort(corners.begin(), corners.end(), before);
    std::vector<bool> touching(a.size(), false);
    for (std::size_t k = 0; k < corners.size();) {
        std::size_t j = k + 1;
        while (j < corners.size() && !before(corners[k], corners[j])) ++j;
        for (std::size_t m = k + 1; m < j; ++m) {
            if (corners[m].second != corners[k].second) touching[corners[m].second] = touching[corners[k].second] = true;
        }
        k = j;
    }
    std::vector<bool> drop(a.size(), false);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].hole != grow || touching[i] || !closes_whole(a[i], std::fabs(distance))) continue;
        drop[i] = true;
        if (grow) continue;
        for (std::size_t j = 0; j < a.size(); ++j) {
            if (j == i || drop[j]) continue;
            for (const point& p : a[j].points) {
                if (ring_contains(p, a[i])) {
                    drop[j] = true;
                    break;
                }
            }
        }
    }
    std::size_t i = 0;
    std::erase_if(a, [&](const contour&) { return drop[i++]; });
}

// The union of many simple areas, pairwise so that each sweep stays small.
area union_all(std::vector<area> parts) {
    if (parts.empty()) return {};
    while (parts.size() > 1) {
        std::vector<area> next;
        next.reserve(parts.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) next.push_back(area_union(parts[i], parts[i + 1]));
        if (parts.size() % 2 == 1) next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    return std::move(parts.front());
}

}  // namespace

void area_buffer(area& a, double distance) {
    if (!std::isfinite(distance)) malformed();
    // The area as the sweep sees it: no crossings, outers clockwise and
    // holes counter-clockwise, so that the area lies right of every edge.
    area whole;
    area_binary_operation(area_operation::union_of, a, a, whole);
    if (distance == 0 || whole.empty()) {
        a = std::move(whole);
        return;
    }
    // Offsetting each contour alone and keeping parity would let offset
    // rings that overlap (a closing gap, a closing hole) or turn inside out
    // (a shrunk contour narrower than twice the distance) cancel out. The
    // area gains, or loses, the union of its boundary pieces instead.
    drop_closing(whole, distance, distance > 0);
    std::vector<area> pieces;
    boundary_pieces(whole, std::fabs(distance), distance > 0 ? 1.0 : -1.0, pieces);
    const area band = union_all(std::move(pieces));
    area result;
    area_binary_operation(distance > 0 ? area_operation::union_of : area_operation::difference, whole, band, result);
    // Pieces meeting in a point can leave contours of no extent but
    // rounding: slivers thinner than a few units in the last place of their
    // coordinates.
    std::erase_if(result, [](const contour& c) {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL, magnitude = 0;
        for (const point& p : c.points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
            magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
        }
        return std::fabs(signed_ring_area(c)) <= 64 * DBL_EPSILON * magnitude * std::max(x1 - x0, y1 - y0);
    });
    a = std::move(result);
}

void area_clean(area& a, double tolerance) {
    area_snap_vertices(a, tolerance);
    for (contour& c : a) {
        std::vector<point>& v = c.points;
        std::size_t i = 0;
        while (v.size() >= 4 && i < v.size()) {
            const std::size_t n = v.size();
            const point& p = v[(i + n - 1) % n];
            const point& q = v[(i + 1) % n];
            const double twice = (q.x - p.x) * (v[i].y - p.y) - (q.y - p.y) * (v[i].x - p.x);
            if (std::fabs(twice) / 2 < 1e-15) {
                v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
                // Only the neighbours' triangles changed; the first vertex's
                // when the last one went.
                i = (i == 0 || i == n - 1) ? 0 : i - 1;
            } else {
                ++i;
            }
        }
    }
    area_binary_operation(area_operation::union_of, a, a, a);
}

}  // namespace Orv::cg
