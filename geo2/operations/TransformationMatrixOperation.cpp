#include "geo2/operations/TransformationMatrixOperation.h"

#include <utility>

#include "geo2/items/UnitOfMeasure.h"
#include "geo2/operations/TransformationMatrix.h"

namespace Orv::geo2 {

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

transformation_matrix_operation::transformation_matrix_operation(std::int32_t type, const std::string& source_name,
                                                                 const std::string& target_name)
    : datum_cached_operation(type, kind_geocentric, source_name, target_name) {}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t)
    : transformation_matrix_operation(operation_transformation_matrix, std::string(), std::string()) {
    set_transform(std::move(t));
}

transformation_matrix_operation::transformation_matrix_operation(std::unique_ptr<transform> t,
                                                                 double source_height, double target_height)
    : transformation_matrix_operation(std::move(t)) {
    set_fixed_heights(source_height, target_height);
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix& definition)
    : transformation_matrix_operation(operation_transformation_matrix, std::string(), std::string()) {
    std::unique_ptr<transform> t;
    definition.make_transform(t);
    set_transform(std::move(t));
    double source = 0.0, target = 0.0;
    if (definition.heights(source, target, unit_of_measure::meter())) set_fixed_heights(source, target);
}

transformation_matrix_operation::transformation_matrix_operation(const transformation_matrix_operation& other)
    : datum_cached_operation(other),
      source_height_(other.source_height_),
      target_height_(other.target_height_),
      heights_set_(other.heights_set_) {
    if (other.forward_) other.forward_->clone(forward_);
    if (other.reverse_) other.reverse_->clone(reverse_);
}

transformation_matrix_operation& transformation_matrix_operation::operator=(
    const transformation_matrix_operation& other) {
    if (this == &other) return *this;
    transformation_matrix_operation copy(other);
    swap(copy);
    // What was loaded belongs to the systems this operation had.
    release_datum_operations();
    return *this;
}

transformation_matrix_operation::~transformation_matrix_operation() = default;

void transformation_matrix_operation::swap(transformation_matrix_operation& other) noexcept {
    using std::swap;
    datum_cached_operation::swap(other);
    swap(forward_, other.forward_);
    swap(reverse_, other.reverse_);
    swap(source_height_, other.source_height_);
    swap(target_height_, other.target_height_);
    swap(heights_set_, other.heights_set_);
}

void transformation_matrix_operation::set_transform(std::unique_ptr<transform> t) {
    forward_ = std::move(t);
    reverse_ = inverse_or_none(forward_.get());
}

void transformation_matrix_operation::set_fixed_heights(double source_height, double target_height) {
    source_height_ = source_height;
    target_height_ = target_height;
    heights_set_ = true;
}

void transformation_matrix_operation::clear_fixed_heights() {
    source_height_ = target_height_ = 0.0;
    heights_set_ = false;
}

void transformation_matrix_operation::release() {
    forward_.reset();
    reverse_.reset();
    release_datum_operations();
    clear_fixed_heights();
}

void transformation_matrix_operation::clone(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<transformation_matrix_operation>(*this);
}

position_item& transformation_matrix_operation::run(const position_item& p, bool forward) {
    if (heights_set_) return run_fixed_height(p, forward);
    const transform* t = forward ? forward_.get() : reverse_.get();
    return step(
        p, forward, [t] { return t != nullptr; },
        [t](vertex<double>& out, const vertex<double>& in) { t->apply(out, in); });
}

position_item& transformation_matrix_operation::run_fixed_height(const position_item& p, bool forward) {
    const transform* t = forward ? forward_.get() : reverse_.get();
    if (!t) throw invalid_transformation(p.point);
    position_item& from = forward ? source_ : target_;
    position_item& to = forward ? target_ : source_;
    if (!from.matches(p)) return refuse_input(p, to);
    if (!(forward ? forward_needed(p.point) : reverse_needed(p.point))) return to;

    // Each completion must reach the other kind with a valid point: without
    // the datum operations the work position would stay geocentric, and the
    // height arithmetic act on Z.
    position_item& work = work_b_;
    auto complete = [&](bool ok) {
        if (!ok || !work.holds_point()) throw invalid_transformation(p.point);
    };
    work = p;
    work.crs_name = from.crs_name;
    work.crs_id = from.crs_id;
    complete(to_geographic(work, position_item(from.crs_name, from.crs_id, kind_geographic)));
    const double fixed = forward ? source_height_ : target_height_;
    const double above = work.point.z - fixed;
    work.point.z = fixed;
    complete(to_geocentric(work, from));
    const vertex<double> at_fixed = work.point;
    t->apply(work.point, at_fixed);
    work.set_mask |= mask_point;
    work.crs_name = to.crs_name;
    work.crs_id = to.crs_id;
    complete(to_geographic(work, position_item(to.crs_name, to.crs_id, kind_geographic)));
    work.point.z += above;
    complete(to_geocentric(work, to));

    store_point(from, p.point);
    to.point = work.point;
    to.set_mask = work.set_mask;
    return to;
}

position_item& transformation_matrix_operation::forward(const position_item& p) { return run(p, true); }
position_item& transformation_matrix_operation::reverse(const position_item& p) { return run(p, false); }

}  // namespace Orv::geo2
