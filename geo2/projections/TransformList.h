#pragma once
// A list of transforms applied one after the other, itself a transform: a
// datum shift chain (meridian rotation, to geocentric, Helmert, back to
// geographic, meridian rotation) is copied, inverted and applied as one.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class combine : public transform {
public:
    combine() = default;
    // Clones every transform of the list.
    explicit combine(const std::vector<std::unique_ptr<transform>>& list) { assign(list); }
    // One to five members, taken over in the order given.
    template <class... T>
        requires(sizeof...(T) >= 1 && sizeof...(T) <= 5 && (std::is_base_of_v<transform, T> && ...))
    explicit combine(std::unique_ptr<T>... members) {
        (push_back(std::unique_ptr<transform>(std::move(members))), ...);
    }
    // One to five members, each cloned; the given transforms stay untouched.
    template <class... T>
        requires(sizeof...(T) >= 1 && sizeof...(T) <= 5 && (std::is_base_of_v<transform, T> && ...))
    explicit combine(const T&... members) {
        (push_back(static_cast<const transform&>(members)), ...);
    }
    combine(const combine& other);
    combine& operator=(const combine& other);
    combine(combine&&) noexcept = default;
    combine& operator=(combine&&) noexcept = default;

    static std::unique_ptr<combine> make() { return std::make_unique<combine>(); }

    // Drops the members, then appends a clone of each transform of the list.
    void assign(const std::vector<std::unique_ptr<transform>>& list);
    // A null pointer is not added.
    void push_back(std::unique_ptr<transform> member);
    void push_back(const transform& member);
    // Each member replaced by its inverse, then the order reversed.
    void invert();

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    const transform& operator[](std::size_t i) const { return *members_[i]; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    // The members' inverses, last member first.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return members_.empty() ? 0 : members_.front()->source_kind(); }
    std::uint16_t target_kind() const override { return members_.empty() ? 0 : members_.back()->target_kind(); }
    std::uint32_t tag() const override { return make_tag('c', 'o', 'm', 'b'); }

private:
    std::vector<std::unique_ptr<transform>> members_;
};

}  // namespace Orv::geo2
