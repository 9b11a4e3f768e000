#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

projection::projection(const projection& other)
    : named_item(other),
      authorized_item(other),
      map_(other.map_ ? other.map_->clone() : nullptr),
      shift_(other.shift_ ? std::make_unique<shift_grid>(*other.shift_) : nullptr) {}

projection& projection::operator=(const projection& other) {
    if (this != &other) {
        projection copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void projection::reset() {
    set_name(std::string());
    authority_ = geo2::authority();
    map_.reset();
    shift_.reset();
}

}  // namespace Orv::geo2
