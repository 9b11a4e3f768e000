#include "geo2/operations/Operation.h"

#include <cmath>

namespace Orv::geo2 {

bool position_item::is_near(const vertex<double>& p) const {
    return std::fabs(point.x - p.x) < tolerance && std::fabs(point.y - p.y) < tolerance &&
           std::fabs(point.z - p.z) < tolerance;
}

operation::operation(std::uint16_t source_kind, std::uint16_t target_kind, const std::string& source_name,
                     const std::string& target_name, std::int32_t type)
    : type_(type), source_(source_name, source_kind), target_(target_name, target_kind) {}

namespace {

bool identified(const position_item& p) { return p.crs_id >= 0 && !p.crs_name.empty(); }

}  // namespace

bool operation::forward_needed(const vertex<double>& p) const {
    return !(target_.holds_point() && source_.is_near(p));
}

bool operation::reverse_needed(const vertex<double>& p) const {
    return !(source_.holds_point() && target_.is_near(p));
}

bool operation::has_source_crs() const { return identified(source_); }
bool operation::has_target_crs() const { return identified(target_); }

operation_builder& operation_builder::operator=(const operation_builder& other) {
    if (this == &other) return *this;
    cached_.reset();
    if (other.cached_) other.cached_->clone(cached_);
    return *this;
}

geo2::operation* operation_builder::operation() {
    std::unique_ptr<geo2::operation> made;
    new_operation(made);
    cached_ = std::move(made);
    return cached_.get();
}

}  // namespace Orv::geo2
