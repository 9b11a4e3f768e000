#include "geo2/operations/GeographicOffset.h"

namespace Orv::geo2 {

vertex<double>& geographic_offset::apply(vertex<double>& out, const vertex<double>& in) const {
    out = {in.x + offset_.x, in.y + offset_.y, in.z + offset_.z};
    return out;
}

void geographic_offset::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geographic_offset>(offset_);
}

void geographic_offset::inverse(std::unique_ptr<transform>& out) const {
    out = std::make_unique<geographic_offset>(vertex<double>{-offset_.x, -offset_.y, -offset_.z});
}

std::string geographic_offset::method_name() const {
    return offset_.z == 0.0 ? "Geographic2D Offsets" : "Geographic3D Offsets";
}

}  // namespace Orv::geo2
