/*
 * Keeps rectangular areas in trees and finds, for a point, the deepest shift whose area holds it.
 * The list picks a top-level entry, then innermost walks down through the children. Adding stores
 * a clone owned by its parent or by the list, so the pointers that lookups return last only as
 * long as that tree. Looking up a point among several entries fills a member buffer, so such calls
 * on one list must not overlap.
 */
#include "geo2/grids/BoundedShift.h"

#include <algorithm>
#include <utility>

namespace Orv::geo2 {

namespace {

std::unique_ptr<bounded_shift> clone_shift(const bounded_shift& s) {
    std::unique_ptr<transform> t;
    s.clone(t);
    if (auto* b = dynamic_cast<bounded_shift*>(t.get())) {
        // Ownership moves only once the cast has succeeded; on failure `t` still deletes the clone
        // and the callers skip the null result.
        t.release();
        return std::unique_ptr<bounded_shift>(b);
    }
    return nullptr;
}

}  // namespace

// For an area from 3.0 to 3.5 rad, x = -3.0 lies below 3.5 - 6.283 = -2.783 and becomes 3.283,
// inside the area.
double wrap_by_turn(double x, double x_min, double x_max) {
    if (x < x_max - full_turn) return x + full_turn;
    if (x > x_min + full_turn) return x - full_turn;
    return x;
}

bounded_shift::bounded_shift(const bounded_shift& other)
    : transform(other),
      area(other.area),
      name(other.name),
      source_kind_(other.source_kind_),
      target_kind_(other.target_kind_) {
    // The name must be set by now, since add_child compares each child's name with it.
    add_children(other.children);
}

bounded_shift::~bounded_shift() = default;

void bounded_shift::assign(const bounded_shift& other) {
    source_kind_ = other.source_kind_;
    target_kind_ = other.target_kind_;
    area = other.area;
    name = other.name;
    add_children(other.children);
}

double bounded_shift::wrapped_x(double x) const {
    if (!is_angular_kind(source_kind_)) return x;
    const shift_area a = coverage();
    return wrap_by_turn(x, a.x_min, a.x_max);
}

bool bounded_shift::contains(const vertex<double>& p) const {
    const double x = wrapped_x(p.x);
    const shift_area a = coverage();
    return a.x_min <= x && x <= a.x_max && a.y_min <= p.y && p.y <= a.y_max;
}

bool bounded_shift::strictly_inside(const vertex<double>& p) const {
    const double x = wrapped_x(p.x);
    const shift_area a = coverage();
    return a.x_min < x && x < a.x_max && a.y_min < p.y && p.y < a.y_max;
}

void bounded_shift::set_area(double x1, double x2, double /*x_step*/, double y1, double y2, double /*y_step*/) {
    // shift_area lists both minima before both maxima, so the x and y pairs interleave here.
    area = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

bounded_shift* bounded_shift::find_by_name(const std::string& wanted) {
    if (name == wanted) return this;
    for (const auto& child : children) {
        if (bounded_shift* hit = child->find_by_name(wanted)) return hit;
    }
    return nullptr;
}

void bounded_shift::add_child(const bounded_shift& s) {
    if (find_by_name(s.name) != nullptr) return;
    if (auto copy = clone_shift(s)) children.push_back(std::move(copy));
}

void bounded_shift::add_children(const std::vector<std::unique_ptr<bounded_shift>>& shifts) {
    for (const auto& s : shifts) {
        if (s) add_child(*s);
    }
}

bounded_shift* bounded_shift::innermost(const vertex<double>& p) {
    if (!contains(p)) return nullptr;
    bounded_shift* current = this;
    for (;;) {
        // Children are tested without their border, the root with it: for a child from x 2 to 4, x
        // = 2 stays with the parent and x = 3 can descend.
        const auto it = std::find_if(current->children.begin(), current->children.end(),
                                     [&](const auto& c) { return c->strictly_inside(p); });
        if (it == current->children.end()) return current;
        if (!(*it)->contains(p)) return nullptr;
        current = it->get();
    }
}

// ---- the list of top-level shifts ----------------------------------------------------

void bounded_shift_list::add(const bounded_shift& s, const std::string& parent) {
    // A parent has to be added before its children; a name not found here leaves the new shift at
    // the top level.
    if (!parent.empty()) {
        for (const auto& e : entries) {
            if (bounded_shift* p = e->find_by_name(parent)) {
                p->add_child(s);
                return;
            }
        }
    }
    append(s);
}

void bounded_shift_list::append(const bounded_shift& s) {
    if (auto copy = clone_shift(s)) entries.push_back(std::move(copy));
}

bounded_shift* bounded_shift_list::find_by_name(const std::string& name) {
    if (name.empty()) return nullptr;
    for (const auto& e : entries) {
        if (bounded_shift* hit = e->find_by_name(name)) return hit;
    }
    return nullptr;
}

bounded_shift* bounded_shift_list::find(const vertex<double>& p) {
    if (entries.empty()) return nullptr;
    if (entries.size() == 1) {
        bounded_shift& only = *entries.front();
        if (bounded_shift* hit = only.innermost(p)) return hit;
        // prepare may move its argument, so it gets a copy and the caller's point keeps its
        // position.
        vertex<double> flat{p.x, p.y, 0.0};
        return only.prepare(flat) ? &only : nullptr;
    }
    candidates_.clear();
    for (const auto& e : entries) {
        if (e->contains(p)) candidates_.push_back(e.get());
    }
    if (candidates_.empty()) return nullptr;
    bounded_shift* chosen = candidates_.front();
    // An entry holding the point strictly wins: with x from 0 to 5 and from 4 to 10, x = 5 goes to
    // the second. If none does, the first in list order stays.
    if (candidates_.size() > 1) {
        const auto it = std::find_if(candidates_.begin(), candidates_.end(),
                                     [&](const bounded_shift* c) { return c->strictly_inside(p); });
        if (it != candidates_.end()) chosen = *it;
    }
    return chosen->innermost(p);
}

}  // namespace Orv::geo2
