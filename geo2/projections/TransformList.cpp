#include "geo2/projections/TransformList.h"

#include <algorithm>

namespace Orv::geo2 {

combine::combine(const combine& other) : transform(other) {
    members_.reserve(other.members_.size());
    for (const auto& m : other.members_) push_back(*m);
}

combine& combine::operator=(const combine& other) {
    if (this != &other) {
        combine copy(other);
        members_ = std::move(copy.members_);
    }
    return *this;
}

void combine::assign(const std::vector<std::unique_ptr<transform>>& list) {
    // Clone first, so that a failing clone leaves the list as it was.
    std::vector<std::unique_ptr<transform>> copies;
    copies.reserve(list.size());
    for (const auto& t : list) {
        if (!t) continue;
        std::unique_ptr<transform> c;
        t->clone(c);
        copies.push_back(std::move(c));
    }
    members_ = std::move(copies);
}

void combine::push_back(std::unique_ptr<transform> member) {
    if (member) members_.push_back(std::move(member));
}

void combine::push_back(const transform& member) {
    std::unique_ptr<transform> c;
    member.clone(c);
    push_back(std::move(c));
}

void combine::invert() {
    std::vector<std::unique_ptr<transform>> inverses;
    inverses.reserve(members_.size());
    for (const auto& m : members_) {
        std::unique_ptr<transform> inv;
        m->inverse(inv);
        inverses.push_back(std::move(inv));
    }
    std::reverse(inverses.begin(), inverses.end());
    members_ = std::move(inverses);
}

vertex<double>& combine::apply(vertex<double>& out, const vertex<double>& in) const {
    vertex<double> point = in;
    for (const auto& m : members_) {
        vertex<double> next;
        m->apply(next, point);
        point = next;
    }
    out = point;
    return out;
}

void combine::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<combine>(*this); }

void combine::inverse(std::unique_ptr<transform>& out) const {
    auto result = std::make_unique<combine>(*this);
    result->invert();
    out = std::move(result);
}

}  // namespace Orv::geo2
