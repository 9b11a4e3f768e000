#include "geo2/operations/TransformationGridOperation.h"

#include <utility>

namespace Orv::geo2 {

namespace {
constexpr std::int32_t grid_operation_type = 6;  // "operation_transformation_grid"

template <class Op>
std::unique_ptr<Op> cloned(const std::unique_ptr<Op>& op) {
    if (!op) return nullptr;
    std::unique_ptr<geo2::operation> copy;
    op->clone(copy);
    return std::unique_ptr<Op>(static_cast<Op*>(copy.release()));
}
}  // namespace

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<geo2::operation> shift,
                                                             std::unique_ptr<transformation_matrix_operation> matrix)
    : transformation_operation(grid_operation_type, kind_geocentric, std::string(), std::string()),
      shift_(std::move(shift)),
      matrix_(std::move(matrix)) {}

transformation_grid_operation::transformation_grid_operation(std::unique_ptr<projection_operation> first,
                                                             std::unique_ptr<geo2::operation> shift,
                                                             std::unique_ptr<projection_operation> second,
                                                             std::unique_ptr<transformation_matrix_operation> matrix)
    : transformation_grid_operation(std::move(shift), std::move(matrix)) {
    // The two come together or not at all.
    if (first && second) {
        first_ = std::move(first);
        second_ = std::move(second);
    }
}

transformation_grid_operation::transformation_grid_operation(const transformation_grid_operation& other)
    : transformation_operation(other),
      first_(cloned(other.first_)),
      shift_(cloned(other.shift_)),
      second_(cloned(other.second_)),
      matrix_(cloned(other.matrix_)) {}

transformation_grid_operation::~transformation_grid_operation() = default;

void transformation_grid_operation::release() {
    shift_.reset();
    first_.reset();
    second_.reset();
    matrix_.reset();
}

void transformation_grid_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_grid_operation>(*this);
}

position_item& transformation_grid_operation::forward(const position_item& p) {
    if (!shift_) throw invalid_transformation(p.point);
    throw undefined_result(p.point);
}

position_item& transformation_grid_operation::reverse(const position_item& p) {
    if (!shift_) throw invalid_transformation(p.point);
    throw undefined_result(p.point);
}

void transformation_grid_operation::set_owner(operation_owner* owner) {
    operation::set_owner(owner);
    if (first_) first_->set_owner(owner);
    if (shift_) shift_->set_owner(owner);
    if (second_) second_->set_owner(owner);
    if (matrix_) matrix_->set_owner(owner);
}

void transformation_grid_operation::set_crs_names(const std::string& source, const std::string& target, bool swap) {
    operation::set_crs_names(source, target, swap);
    if (first_) first_->set_crs_name(source_.crs_name);
    if (shift_) shift_->set_crs_names(source_.crs_name, target_.crs_name, false);
    if (second_) second_->set_crs_name(target_.crs_name);
    if (matrix_) matrix_->set_crs_names(source, target, false);
}

void transformation_grid_operation::set_crs_ids(std::int32_t source, std::int32_t target, bool swap) {
    operation::set_crs_ids(source, target, swap);
    if (first_) first_->set_crs_id(source_.crs_id);
    if (shift_) shift_->set_crs_ids(source_.crs_id, target_.crs_id, false);
    if (second_) second_->set_crs_id(target_.crs_id);
    if (matrix_) matrix_->set_crs_ids(source, target, false);
}

bool transformation_grid_operation::differs_from_datums(const geodetic_datum& source,
                                                        const geodetic_datum& target) const {
    return shift_ == nullptr || shift_->differs_from_datums(source, target);
}

bool transformation_grid_operation::fits_datums(const geodetic_datum& source, const geodetic_datum& target) const {
    return shift_ != nullptr && shift_->fits_datums(source, target);
}

}  // namespace Orv::geo2
