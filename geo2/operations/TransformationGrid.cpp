#include "geo2/operations/TransformationGrid.h"

#include <utility>

namespace Orv::geo2 {

transformation_grid::transformation_grid(std::int32_t variant, const shift_grid& shift,
                                         std::unique_ptr<transformation_matrix> matrix)
    : transformation(0x0212), shift_(shift), helmert_(std::move(matrix)) {
    set_variant(variant, false);
}

transformation_grid::transformation_grid(std::int32_t variant, std::unique_ptr<map_projection> first,
                                         const shift_grid& shift, std::unique_ptr<map_projection> second,
                                         std::unique_ptr<transformation_matrix> matrix)
    : transformation_grid(variant, shift, std::move(matrix)) {
    first_ = std::move(first);
    second_ = std::move(second);
}

transformation_grid::transformation_grid(const transformation_grid& other)
    : transformation(other), shift_(other.shift_) {
    if (other.helmert_) helmert_ = std::make_unique<transformation_matrix>(*other.helmert_);
    if (other.first_) first_ = map_projection::clone_projection(*other.first_);
    if (other.second_) second_ = map_projection::clone_projection(*other.second_);
}

void transformation_grid::new_operation(std::unique_ptr<geo2::operation>&) const {
    throw_not_computed("grid transformation");
}

void transformation_grid::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_grid>(*this);
}

void transformation_grid::make_transform(std::unique_ptr<transform>&) const {
    throw_not_computed("grid transformation");
}

void transformation_grid::swap_direction() { throw_not_computed("grid transformation reversal"); }

}  // namespace Orv::geo2
