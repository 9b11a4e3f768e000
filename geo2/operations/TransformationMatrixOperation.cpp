#include "geo2/operations/TransformationMatrixOperation.h"

#include <string>
#include <utility>

#include "geo2/operations/TransformationMatrix.h"

namespace Orv::geo2 {

namespace {
constexpr std::int32_t matrix_operation_type = 4;  // "operation_transformation_matrix"
constexpr std::uint16_t geocentric_kind = 0x1011;
}  // namespace

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t)
    : transformation_operation(matrix_operation_type, geocentric_kind, std::string(), std::string()),
      forward_(std::move(t)) {
    make_inverse();
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t,
                                                                 double source_height, double target_height)
    : transformation_matrix_operation(std::move(t)) {
    source_height_ = source_height;
    target_height_ = target_height;
    heights_set_ = true;
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix& definition)
    : transformation_operation(matrix_operation_type, geocentric_kind, std::string(), std::string()) {
    std::unique_ptr<geo2::operation> built;
    definition.new_operation(built);
    auto& made = static_cast<transformation_matrix_operation&>(*built);
    forward_ = std::move(made.forward_);
    reverse_ = std::move(made.reverse_);
    source_height_ = made.source_height_;
    target_height_ = made.target_height_;
    heights_set_ = made.heights_set_;
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix_operation& other)
    : transformation_operation(other),
      source_height_(other.source_height_),
      target_height_(other.target_height_),
      heights_set_(other.heights_set_) {
    if (other.forward_) other.forward_->clone(forward_);
    if (other.reverse_) other.reverse_->clone(reverse_);
}

std::unique_ptr<transform> inverse_or_none(const transform* t) {
    std::unique_ptr<transform> inverse;
    if (!t) return inverse;
    try {
        t->inverse(inverse);
    } catch (const geo_error&) {
        inverse.reset();
    }
    return inverse;
}

void transformation_matrix_operation::make_inverse() { reverse_ = inverse_or_none(forward_.get()); }

void transformation_matrix_operation::release() {
    forward_.reset();
    reverse_.reset();
}

void transformation_matrix_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_matrix_operation>(*this);
}

position_item& transformation_matrix_operation::run(const position_item& p, bool forward) {
    const transform* t = forward ? forward_.get() : reverse_.get();
    if (!t) throw invalid_transformation(p.point);
    if (heights_set_) throw undefined_result(p.point);
    return step(p, forward, [t](vertex<double>& out, const vertex<double>& in) { t->apply(out, in); });
}

position_item& transformation_matrix_operation::forward(const position_item& p) { return run(p, true); }
position_item& transformation_matrix_operation::reverse(const position_item& p) { return run(p, false); }

}  // namespace Orv::geo2
