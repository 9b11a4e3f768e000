#include "geo2/operations/TransformationMatrix.h"

#include <utility>

namespace Orv::geo2 {

namespace {
constexpr std::int32_t matrix_class_kind = 0x1011;  // geocentric, metres
}

transformation_matrix::transformation_matrix() : transformation(matrix_class_kind) {
    take_units(unit_of_measure::meter(), unit_of_measure::arcsecond(), unit_of_measure::part_per_million());
}

transformation_matrix::transformation_matrix(double dx, double dy, double dz, const unit_of_measure& linear)
    : transformation(matrix_class_kind), translations_{dx, dy, dz} {
    take_units(linear, unit_of_measure::arcsecond(), unit_of_measure::part_per_million());
    set_variant(1, false);
}

transformation_matrix::transformation_matrix(double dx, double dy, double dz, double ex, double ey, double ez,
                                             double ppm, const unit_of_measure& linear,
                                             const unit_of_measure& angular, const unit_of_measure& scale,
                                             std::int32_t position_vector, std::int32_t convention)
    : transformation(matrix_class_kind),
      translations_{dx, dy, dz},
      rotations_{ex, ey, ez},
      scale_difference_(ppm),
      rotation_convention_(position_vector),
      matrix_form_(convention) {
    take_units(linear, angular, scale);
    set_variant(2, false);
}

transformation_matrix::transformation_matrix(double dx, double dy, double dz, double ex, double ey, double ez,
                                             double cx, double cy, double cz, double ppm,
                                             const unit_of_measure& linear, const unit_of_measure& angular,
                                             const unit_of_measure& scale, std::int32_t position_vector,
                                             std::int32_t convention)
    : transformation(matrix_class_kind),
      translations_{dx, dy, dz},
      rotations_{ex, ey, ez},
      evaluation_point_{cx, cy, cz},
      scale_difference_(ppm),
      rotation_convention_(position_vector),
      matrix_form_(convention) {
    take_units(linear, angular, scale);
    set_variant(3, false);
}

void transformation_matrix::take_units(const unit_of_measure& linear, const unit_of_measure& angular,
                                       const unit_of_measure& scale) {
    // As given: the values are in these units, whatever the checks would make of them.
    linear_ = linear;
    angular_ = angular;
    scale_ = scale;
}

void transformation_matrix::set_heights(double source, double target) {
    src_height_ = source;
    tgt_height_ = target;
    heights_set_ = true;
}

bool transformation_matrix::heights(double& source, double& target) const {
    source = src_height_;
    target = tgt_height_;
    return heights_set_;
}

void transformation_matrix::new_operation(std::unique_ptr<geo2::operation>&) const {
    throw_not_computed("Helmert transformation");
}

void transformation_matrix::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_matrix>(*this);
}

void transformation_matrix::make_transform(std::unique_ptr<transform>&) const {
    throw_not_computed("Helmert transformation");
}

bool transformation_matrix::is_null() const {
    const vertex<double> zero{};
    return translations_ == zero && rotations_ == zero && scale_difference_ == 0.0;
}

void transformation_matrix::swap_direction() { throw_not_computed("Helmert reversal"); }

void transformation_matrix::set_default_units() {
    take_units(unit_of_measure::meter(), unit_of_measure::arcsecond(), unit_of_measure::part_per_million());
}

transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double t_0, double t_trans, const vertex<double>& translations,
    const vertex<double>& rotations, const vertex<double>& rotation_point, double ppm,
    const vertex<double>& rate_translations, const vertex<double>& rate_rotations, double rate_ppm,
    const unit_of_measure& linear, const unit_of_measure& angular, const unit_of_measure& scale,
    std::int32_t position_vector, std::int32_t convention)
    : transformation_matrix(translations.x, translations.y, translations.z, rotations.x, rotations.y, rotations.z,
                            rotation_point.x, rotation_point.y, rotation_point.z, ppm, linear, angular, scale,
                            position_vector, convention),
      epoch_mode_(mode),
      reference_epoch_(t_0),
      coordinate_epoch_(t_trans),
      translation_rate_(rate_translations),
      rotation_rate_(rate_rotations),
      scale_rate_(rate_ppm) {}

transformation_matrix_epoch::transformation_matrix_epoch(std::int32_t mode, double t_trans,
                                                         const vertex<double>& translations,
                                                         const vertex<double>& rotations,
                                                         const vertex<double>& rotation_point, double ppm,
                                                         const unit_of_measure& linear,
                                                         const unit_of_measure& angular,
                                                         const unit_of_measure& scale,
                                                         std::int32_t position_vector, std::int32_t convention)
    : transformation_matrix(translations.x, translations.y, translations.z, rotations.x, rotations.y, rotations.z,
                            rotation_point.x, rotation_point.y, rotation_point.z, ppm, linear, angular, scale,
                            position_vector, convention),
      epoch_mode_(mode),
      reference_epoch_(t_trans) {}

void transformation_matrix_epoch::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_matrix_epoch>(*this);
}

}  // namespace Orv::geo2
