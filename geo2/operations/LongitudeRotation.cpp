#include "geo2/operations/LongitudeRotation.h"

namespace Orv::geo2 {

vertex<double>& longitude_rotation::apply(vertex<double>& out, const vertex<double>& in) const {
    out = {in.x + d_.x, in.y + d_.y, in.z + d_.z};
    return out;
}

void longitude_rotation::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<longitude_rotation>(*this);
}

void longitude_rotation::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<longitude_rotation>(-d_.x);
}

}  // namespace Orv::geo2
