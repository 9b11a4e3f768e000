#pragma once
// A double tagged with its unit and its domain, so that an angle in degrees
// and one in radians are different types. Only what the areas of use need:
// construction from and reading as a double, and conversion between two
// units of one domain.

#include <compare>

namespace Orv::unit {

struct angle_domain {};

// A unit's size in the base unit of its domain.
struct radian_trait {
    static constexpr double to_base = 1.0;
};
struct degree_trait {
    static constexpr double to_base = 0.017453292519943295;  // pi/180
};

template <class Trait, class Domain>
class base {
public:
    using trait_type = Trait;
    using domain_type = Domain;

    constexpr base() = default;
    constexpr base(double value) : value_(value) {}  // NOLINT: a bare number is in this unit

    // The same quantity in another unit of the domain.
    template <class OtherTrait>
    constexpr explicit base(const base<OtherTrait, Domain>& other)
        : value_(other.value() * OtherTrait::to_base / Trait::to_base) {}

    constexpr double value() const { return value_; }
    constexpr explicit operator double() const { return value_; }

    friend constexpr auto operator<=>(const base&, const base&) = default;

private:
    double value_ = 0.0;
};

using radians = base<radian_trait, angle_domain>;
using degrees = base<degree_trait, angle_domain>;

}  // namespace Orv::unit
