#include "geo2/operations/TransformationGeoOperation.h"

#include <string>
#include <utility>

#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

namespace {
constexpr std::int32_t geo_operation_type = 7;  // "operation_transformation_geo"
}

transformation_geo_operation::transformation_geo_operation(std::unique_ptr<transform> t)
    : transformation_operation(geo_operation_type, kind_geographic, std::string(), std::string()),
      forward_(std::move(t)),
      reverse_(inverse_or_none(forward_.get())) {}

transformation_geo_operation::transformation_geo_operation(const transformation_geo_operation& other)
    : transformation_operation(other) {
    if (other.forward_) other.forward_->clone(forward_);
    if (other.reverse_) other.reverse_->clone(reverse_);
}

void transformation_geo_operation::release() {
    forward_.reset();
    reverse_.reset();
}

void transformation_geo_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_geo_operation>(*this);
}

position_item& transformation_geo_operation::run(const position_item& p, bool forward) {
    const transform* t = forward ? forward_.get() : reverse_.get();
    if (!t) throw invalid_transformation(p.point);
    return step(p, forward, [t](vertex<double>& out, const vertex<double>& in) { t->apply(out, in); });
}

position_item& transformation_geo_operation::forward(const position_item& p) { return run(p, true); }
position_item& transformation_geo_operation::reverse(const position_item& p) { return run(p, false); }

}  // namespace Orv::geo2
