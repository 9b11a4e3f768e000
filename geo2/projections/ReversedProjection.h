#pragma once
// The reverse twin of a forward map projection class: the same data and
// constructors, projected (0x1014) to geographic (0x112), the method code
// negated and the tag's first letter 'r', the method name the forward's
// unless the forward names its reverse (reverse_method_name). The forward
// class supplies its computation in reverse_point, which this class runs as
// apply.

#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

template <class Forward>
class reversed_projection : public Forward {
public:
    using Forward::Forward;
    reversed_projection() = default;
    reversed_projection(const reversed_projection&) = default;
    // Takes the forward object's values as they are; nothing is recomputed.
    explicit reversed_projection(const Forward& forward) : Forward(forward) {}

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return this->reverse_point(out, in);
    }
    void clone(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<reversed_projection>(*this);
    }
    void inverse(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<Forward>(static_cast<const Forward&>(*this));
    }
    std::uint16_t source_kind() const override { return kind_projected; }
    std::uint16_t target_kind() const override { return kind_geographic; }
    const std::type_info& type_info() const override { return typeid(*this); }
    std::int32_t method_code() const override { return -Forward::method_code(); }
    // The forward's, unless the forward names its reverse otherwise.
    std::string method_name() const override {
        if constexpr (requires { Forward::reverse_method_name(); }) return Forward::reverse_method_name();
        else return Forward::method_name();
    }
    std::uint32_t tag() const override {
        return (Forward::tag() & 0x00FFFFFFu) | (std::uint32_t(std::uint8_t('r')) << 24);
    }
};

}  // namespace Orv::geo2
