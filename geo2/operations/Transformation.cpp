#include "geo2/operations/Transformation.h"

namespace Orv::geo2 {

std::string transformation::method_name() const {
    std::string stored = method_item::method_name();
    return stored.empty() ? own_method_name() : stored;
}

authority transformation::method_authority() const {
    authority stored = method_item::method_authority();
    if (stored.code() >= 0 && !stored.name().empty()) return stored;
    return authority("EPSG", method_code());
}

void transformation::reset_area() {
    area_ = world_radian_area();
    area_.set_name("World");
    area_.set_authority(geo2::authority("EPSG", 1262));
    check_area();
}

}  // namespace Orv::geo2
