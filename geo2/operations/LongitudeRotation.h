#pragma once
// Moves longitudes between a prime meridian and Greenwich (EPSG method
// 9601): adds its increments to the point without bringing the longitude
// back into any range. The library only ever sets the first increment.

#include <memory>
#include <string>

#include "geo2/operations/Transform.h"

namespace Orv::geo2 {

class longitude_rotation : public transform {
public:
    explicit longitude_rotation(double dx, double dy = 0.0, double dz = 0.0) : d_{dx, dy, dz} {}

    const vertex<double>& increments() const { return d_; }
    bool rotates() const { return d_.x != 0.0 || d_.y != 0.0 || d_.z != 0.0; }

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    // The negated longitude increment alone.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geographic; }
    std::uint16_t target_kind() const override { return kind_geographic; }
    std::int32_t method_code() const override { return 9601; }
    std::string method_name() const override { return "Longitude Rotation"; }
    std::uint32_t tag() const override { return make_tag('l', 'o', 'n', 'g'); }

private:
    vertex<double> d_;
};

}  // namespace Orv::geo2
