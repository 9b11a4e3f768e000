#include "geo2/operations/Identity.h"

namespace Orv::geo2 {

vertex<double>& identity::apply(vertex<double>& out, const vertex<double>& in) const {
    out = in;
    return out;
}

void identity::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<identity>(); }
void identity::inverse(std::unique_ptr<transform>& out) const { out = std::make_unique<identity>(); }

null_transformation_operation::null_transformation_operation(std::uint16_t kind)
    : transformation_operation(0, kind, std::string(), std::string()) {}

void null_transformation_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<null_transformation_operation>(*this);
}

namespace {

// The point of p on both sides, the four low validity bits set.
void pass_through(const position_item& p, position_item& source, position_item& target) {
    const vertex<double> point = p.point;
    for (position_item* side : {&source, &target}) {
        side->point = point;
        side->set_mask |= 0x0F;
    }
}

}  // namespace

position_item& null_transformation_operation::forward(const position_item& p) {
    pass_through(p, source_, target_);
    return target_;
}

position_item& null_transformation_operation::reverse(const position_item& p) {
    pass_through(p, source_, target_);
    return source_;
}

null_transformation::null_transformation(std::int32_t kind) : transformation(kind) {}

void null_transformation::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<null_transformation_operation>(static_cast<std::uint16_t>(coordinate_kind()));
}

void null_transformation::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<null_transformation>(*this);
}

void null_transformation::make_transform(std::unique_ptr<transform>& out) const { out = std::make_unique<identity>(); }

void null_transformation::set_default_units() {
    reset_linear_unit();
    reset_angular_unit();
    reset_scale_unit();
}

}  // namespace Orv::geo2
