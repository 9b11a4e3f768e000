/*
 * Holds Helmert-type datum shifts as numbers in their own units and multiplies them by the unit
 * factors when a transform or an operation is built. Unit changes pass through one helper that
 * rescales the stored numbers, and a direction swap inverts the parameters in place. The
 * time-dependent class keeps reference values and yearly rates beside the base's parameters in
 * use, and overwrites the latter when its evaluation epoch moves, so building a transform needs no
 * knowledge of time. Virtual rescale, invert and reset hooks keep both sets in step; a new stored
 * value has to be handled in them too. The free functions at the end apply or read an epoch over a
 * list of definitions.
 */
#include "geo2/operations/TransformationMatrix.h"

#include <cmath>
#include <utility>

#include "foundation/time/OrvTime.h"
#include "geo2/datums/GeodeticDatum.h"
#include "geo2/operations/AffineCompositions.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

namespace {
constexpr std::int32_t matrix_class = 1;
constexpr std::int32_t matrix_class_kind = 0x1011;  // geocentric, metres
// Serves two purposes: the tolerance when an old and a new unit are compared, and the magnitude a
// factor must exceed before rename or check_angular_unit stores it.
constexpr double unit_tolerance = 1.5696105811844188e-11;
constexpr double null_epsilon = 2.220446049250313e-16;

vertex<double> scaled(const vertex<double>& v, double f) { return {v.x * f, v.y * f, v.z * f}; }
}  // namespace

transformation_matrix::transformation_matrix() : transformation(matrix_class, matrix_class_kind, 0.0, 0.0, 0.0, 1.0) {
    take_units(unit_of_measure::meter(), unit_of_measure::arcsecond(), unit_of_measure::part_per_million());
}

transformation_matrix::transformation_matrix(double dx, double dy, double dz, const unit_of_measure& linear)
    : transformation(matrix_class, matrix_class_kind, 0.0, 0.0, 0.0, 1.0), translations_{dx, dy, dz} {
    take_units(linear, unit_of_measure::arcsecond(), unit_of_measure::part_per_million());
    set_variant(1, false);
}

// The convention is set in the initialiser list, before take_units runs the unit checks, because
// check_angular_unit may overwrite it with 1 when the angular factor is negative.
transformation_matrix::transformation_matrix(double dx, double dy, double dz, double ex, double ey, double ez,
                                             double ppm, const unit_of_measure& linear,
                                             const unit_of_measure& angular, const unit_of_measure& scale,
                                             std::int32_t position_vector, std::int32_t convention)
    : transformation(matrix_class, matrix_class_kind, 0.0, 0.0, 0.0, 1.0),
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
    : transformation(matrix_class, matrix_class_kind, 0.0, 0.0, 0.0, 1.0),
      translations_{dx, dy, dz},
      rotations_{ex, ey, ez},
      evaluation_point_{cx, cy, cz},
      scale_difference_(ppm),
      rotation_convention_(position_vector),
      matrix_form_(convention) {
    take_units(linear, angular, scale);
    set_variant(3, false);
}

// All three units are stored before check_units runs, so the check sees the complete new set and
// not a mix of new and default units.
void transformation_matrix::take_units(const unit_of_measure& linear, const unit_of_measure& angular,
                                       const unit_of_measure& scale) {
    linear_ = linear;
    angular_ = angular;
    scale_ = scale;
    check_units();
}

// The values are taken as already being in linear_. The call to update is virtual: here it checks
// the units, while in the time-dependent class it brings the parameters to the evaluation epoch.
void transformation_matrix::set_heights(double source, double target) {
    src_height_ = source;
    tgt_height_ = target;
    heights_set_ = true;
    update();
}

void transformation_matrix::set_heights(double source, double target, const unit_of_measure& unit) {
    // Goes through the unit's factor and back out through that of linear_: 43 m with a linear unit
    // of factor 0.3048 is stored as 43 * 1 / 0.3048, about 141.08.
    set_heights(source * unit.factor() / linear_.factor(), target * unit.factor() / linear_.factor());
}

bool transformation_matrix::heights(double& source, double& target) const {
    source = src_height_;
    target = tgt_height_;
    return heights_set_;
}

// Applies the inverse conversion of the setter. The outputs are written even when the result is
// false, so a caller has to test the result before using them.
bool transformation_matrix::heights(double& source, double& target, const unit_of_measure& unit) const {
    source = src_height_ * linear_.factor() / unit.factor();
    target = tgt_height_ * linear_.factor() / unit.factor();
    return heights_set_;
}

// Shared path of the six unit setters. It copies the old unit, lets set modify the member,
// normalises it, and then rescales the values by old factor / new factor: 100 in metres becomes
// 100 * (1 / 1000) = 0.1 in kilometres. Because rescale points to a virtual method, the call
// reaches the override in the time-dependent class, so its reference values and rates change along
// with the parameters in use.
template <class Set>
void transformation_matrix::change_unit(unit_of_measure& unit, Set&& set, void (transformation_matrix::*rescale)(double)) {
    // Must be a copy, since set overwrites the member and the old factor is still needed for the
    // ratio.
    const unit_of_measure old = unit;
    set(unit);
    // The unit is recognised by its address, so the argument has to be one of the three members;
    // whatever is neither linear_ nor angular_ is handled as the scale unit. The check comes
    // before the ratio is formed, so that a negative angular factor is already positive: going
    // from factor f to -f gives the ratio 1 and not -1, and the sign lives on in the convention
    // alone.
    if (&unit == &linear_) check_linear_unit();
    else if (&unit == &angular_) check_angular_unit();
    else check_scale_unit();
    // Units equal within the tolerance leave the values untouched, which avoids needless rounding,
    // and a zero factor is kept out of the division.
    if (!unit.equals(old, unit_tolerance) && unit.factor() != 0.0) (this->*rescale)(old.factor() / unit.factor());
}

namespace {
// The returned lambda holds a reference to from, so it must run while the caller's argument is
// alive; change_unit calls it at once. The address test skips the assignment when a setter is
// given this object's own unit.
auto assign(const unit_of_measure& from) {
    return [&from](unit_of_measure& u) {
        if (&u != &from) u = from;
    };
}
auto rename(const std::string& name, double factor, std::int32_t type) {
    return [&name, factor, type](unit_of_measure& u) {
        u.set_name(name);
        // A factor of zero, or one within the tolerance of it, means that none is given: the name
        // and type change and the present factor stays, so the values are not rescaled on its
        // account. The test uses the magnitude so that a negative angular factor still gets
        // through to check_angular_unit.
        if (std::fabs(factor) > unit_tolerance) u.set_factor(factor);
        u.set_type(type);
    };
}
}  // namespace

void transformation_matrix::set_linear_unit(const std::string& name, double factor) {
    change_unit(linear_, rename(name, factor, 1), &transformation_matrix::rescale_length);
}
void transformation_matrix::set_linear_unit(const unit_of_measure& unit) {
    change_unit(linear_, assign(unit), &transformation_matrix::rescale_length);
}
void transformation_matrix::set_angular_unit(const std::string& name, double factor) {
    change_unit(angular_, rename(name, factor, 2), &transformation_matrix::rescale_angle);
}
void transformation_matrix::set_angular_unit(const unit_of_measure& unit) {
    change_unit(angular_, assign(unit), &transformation_matrix::rescale_angle);
}
void transformation_matrix::set_scale_unit(const std::string& name, double factor) {
    change_unit(scale_, rename(name, factor, 3), &transformation_matrix::rescale_scale);
}
void transformation_matrix::set_scale_unit(const unit_of_measure& unit) {
    change_unit(scale_, assign(unit), &transformation_matrix::rescale_scale);
}

// Covers each value held in linear_, the fixed heights and the evaluation point included. One left
// out would silently change its physical size at the next unit change.
void transformation_matrix::rescale_length(double ratio) {
    translations_ = scaled(translations_, ratio);
    evaluation_point_ = scaled(evaluation_point_, ratio);
    src_height_ *= ratio;
    tgt_height_ *= ratio;
}
void transformation_matrix::rescale_angle(double ratio) { rotations_ = scaled(rotations_, ratio); }
void transformation_matrix::rescale_scale(double ratio) { scale_difference_ *= ratio; }

// Moves the sign of the factor into the convention: a factor of -0.5 becomes 0.5 with
// rotation_convention_ 1, and the stored angles keep their numbers. A positive factor leaves the
// convention as it is, so this never switches back to 0. The base check runs last and therefore
// sees the corrected factor.
void transformation_matrix::check_angular_unit() {
    if (angular_.factor() < 0.0) {
        const double f = std::fabs(angular_.factor());
        if (f > unit_tolerance) angular_.set_factor(f);
        rotation_convention_ = 1;
    }
    transformation::check_angular_unit();
}

// The code follows from the variant and, for levels 2 and 3, the convention: level 2 with
// convention 1 gives 1033, with convention 0 it gives 1032. Variant 9281 is the one
// make_fixed_height_helmert sets. Keep the cases parallel to those of own_method_name.
std::int32_t transformation_matrix::method_code() const {
    switch (variant()) {
        case 0: return 0;
        case 1: return 1031;
        case 2: return rotation_convention_ != 0 ? 1033 : 1032;
        case 3: return rotation_convention_ != 0 ? 1061 : 1034;
        case 9281: return 1032;
        default: return -1;
    }
}

std::string transformation_matrix::own_method_name() const {
    switch (variant()) {
        case 0: return "Identity";
        case 1: return "Geocentric Translations";
        case 2: return rotation_convention_ != 0 ? "Position Vector" : "Coordinate Frame";
        case 3:
            return rotation_convention_ != 0 ? "Molodensky-Badekas Position Vector"
                                             : "Molodensky-Badekas Coordinate Frame";
        case 9281: return "Coordinate Frame";
        default: return "unknown transformation";
    }
}

// The heights are multiplied by the linear factor just as make_transform does with the
// translations, so transform and heights reach the operation on the same scale. Without fixed
// heights the shorter constructor is used, which keeps unset heights distinct from heights of 0.
void transformation_matrix::new_operation(std::unique_ptr<geo2::operation>& out) const {
    std::unique_ptr<transform> t;
    make_transform(t);
    if (heights_set_) {
        const double f = linear_.factor();
        out = std::make_unique<transformation_matrix_operation>(std::move(t), src_height_ * f, tgt_height_ * f);
    } else {
        out = std::make_unique<transformation_matrix_operation>(std::move(t));
    }
}

void transformation_matrix::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_matrix>(*this);
}

void transformation_matrix::make_transform(std::unique_ptr<transform>& out) const {
    // With no shift, rotation or scale the evaluation point has no effect, so the identity
    // replaces a matrix product.
    if (is_null()) {
        out = std::make_unique<identity>();
        return;
    }
    // From here on the local values are free of their units. A scale difference of 2 parts per
    // million gives ds = 2e-6, and the matrix scales by 1.000002.
    const double lf = linear_.factor();
    const vertex<double> t = scaled(translations_, lf);
    // For levels 1 and 2, where no evaluation point is given, p is expected to be zero and the two
    // translations by p drop out of the product below.
    const vertex<double> p = scaled(evaluation_point_, lf);
    const double ds = scale_difference_ * scale_.factor();
    vertex<double> r = scaled(rotations_, angular_.factor());
    if (rotation_convention_ == 1) {
        if (matrix_form_ == 0) {
            // The exact Position Vector rotation is the transpose of the exact
            // Coordinate Frame one of the same angles; the exact rotation of
            // the negated angles composes the axes in the wrong order.
            const matrix4 m = matrix4::translation(scaled(p, -1.0)) * matrix4::rotation_zyx(-r.x, -r.y, -r.z) *
                              matrix4::scale(1.0 + ds) * matrix4::translation(t) * matrix4::translation(p);
            out = std::make_unique<affine>(m);
            return;
        }
        // The other matrix forms take the angles in the coordinate frame sense, so for a position
        // vector the sign is turned here and the shared builder below serves both conventions.
        r = scaled(r, -1.0);
    }
    out = std::make_unique<affine>(molodensky_badekas_affine(p, t, r, ds, matrix_form_));
}

// The bound is absolute and applies to the stored numbers in their own units, before any factor.
// The evaluation point and the heights are not looked at, so an item with fixed heights can still
// be null; new_operation then pairs the identity with those heights. A NaN fails the comparison
// and makes the item not null.
bool transformation_matrix::is_null() const {
    auto small = [](double v) { return std::fabs(v) <= null_epsilon; };
    return small(translations_.x) && small(translations_.y) && small(translations_.z) && small(rotations_.x) &&
           small(rotations_.y) && small(rotations_.z) && small(scale_difference_);
}

// The unit factors are passed along because translation, rotation and scale interact in the
// inverse, which needs their physical sizes, while the members stay in their own units.
void transformation_matrix::invert_parameters() {
    reverse_helmert_in_units(evaluation_point_, translations_, rotations_, scale_difference_, rotation_convention_,
                             matrix_form_, linear_.factor(), angular_.factor(), scale_.factor());
}

// The call to invert_parameters is virtual, so a time-dependent item also turns its reference
// values and rates. The heights belong to the two sides and change places: 0 and 43 become 43 and
// 0.
void transformation_matrix::swap_direction() {
    transformation::swap_direction();
    invert_parameters();
    std::swap(src_height_, tgt_height_);
}

void transformation_matrix::reset() {
    set_variant(0, false);
    translations_ = {};
    rotations_ = {};
    scale_difference_ = 0.0;
    src_height_ = 0.0;
    tgt_height_ = 0.0;
    heights_set_ = false;
}

std::unique_ptr<transformation_matrix> transformation_matrix::make_fixed_height_helmert(
    const transformation_matrix* helmert, const geodetic_datum* source, const geodetic_datum* target) {
    if (!helmert || !source || !target) return nullptr;
    // Copies the base part alone. If helmert is time-dependent, the result is a plain item frozen
    // at the parameters in use at that moment, without rates or epochs.
    auto copy = std::make_unique<transformation_matrix>(*helmert);
    copy->set_variant(9281, false);
    // The datums' ellipsoids replace those copied from helmert, and they must be in place before
    // the comparisons below, which decide the side that gets 43 m.
    copy->set_source_ellipsoid(source->ellipsoid(), false);
    copy->set_target_ellipsoid(target->ellipsoid(), false);
    // The source side is tested first, so with Bessel on both sides the heights are 0 and 43. With
    // Bessel on neither, the copy keeps whatever heights helmert had.
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    // Stored through the metre so that another length unit keeps 0 and 43 m.
    if (copy->source_ellipsoid() == bessel)
        copy->set_heights(0.0, 43.0, unit_of_measure::meter());
    else if (copy->target_ellipsoid() == bessel)
        copy->set_heights(43.0, 0.0, unit_of_measure::meter());
    return copy;
}

std::unique_ptr<transformation_matrix> make_pseudo_rd_transformation(const transformation_matrix* matrix,
                                                                     const geodetic_datum* source,
                                                                     const geodetic_datum* target) {
    return transformation_matrix::make_fixed_height_helmert(matrix, source, target);
}

// The values must already be in the item's units, as nothing is converted or checked. The
// evaluation point is not replaced, because it has no rate.
void transformation_matrix::set_parameters_in_use(const vertex<double>& translations, const vertex<double>& rotations,
                                                  double scale_difference) {
    translations_ = translations;
    rotations_ = rotations;
    scale_difference_ = scale_difference;
}

// The other constructors end here. They first build a plain item, which settles the variant and
// the units, so the reference values read from the record are already in their final units.
// start_epochs has to come last, since it may compute parameters from the reference values and
// rates.
transformation_matrix_epoch::transformation_matrix_epoch(const transformation_matrix& record, std::int32_t mode,
                                                         double reference_epoch, double coordinate_epoch,
                                                         const vertex<double>& rate_translations,
                                                         const vertex<double>& rate_rotations, double rate_ppm)
    : transformation_matrix(record),
      epoch_mode_(mode),
      reference_epoch_(reference_epoch),
      translation_at_reference_(record.translations()),
      translation_rate_(rate_translations),
      rotation_at_reference_(record.rotations()),
      rotation_rate_(rate_rotations),
      scale_at_reference_(record.scale_difference()),
      scale_rate_(rate_ppm) {
    start_epochs(coordinate_epoch);
}

// Passes a coordinate epoch of 0 and zero rates. In mode 1 or 2 the evaluation epoch may then be
// the current date, but the parameters still equal the reference values.
transformation_matrix_epoch::transformation_matrix_epoch(std::int32_t mode, double reference_epoch,
                                                         const vertex<double>& translations,
                                                         const vertex<double>& rotations, double ppm,
                                                         const unit_of_measure& linear,
                                                         const unit_of_measure& angular,
                                                         const unit_of_measure& scale,
                                                         std::int32_t position_vector, std::int32_t convention)
    : transformation_matrix_epoch(transformation_matrix(translations.x, translations.y, translations.z, rotations.x,
                                                        rotations.y, rotations.z, ppm, linear, angular, scale,
                                                        position_vector, convention),
                                  mode, reference_epoch, 0.0, {}, {}, 0.0) {}

transformation_matrix_epoch::transformation_matrix_epoch(std::int32_t mode, double reference_epoch,
                                                         const vertex<double>& translations,
                                                         const vertex<double>& rotations,
                                                         const vertex<double>& rotation_point, double ppm,
                                                         const unit_of_measure& linear,
                                                         const unit_of_measure& angular,
                                                         const unit_of_measure& scale,
                                                         std::int32_t position_vector, std::int32_t convention)
    : transformation_matrix_epoch(transformation_matrix(translations.x, translations.y, translations.z, rotations.x,
                                                        rotations.y, rotations.z, rotation_point.x, rotation_point.y,
                                                        rotation_point.z, ppm, linear, angular, scale,
                                                        position_vector, convention),
                                  mode, reference_epoch, 0.0, {}, {}, 0.0) {}

transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double reference_epoch, double coordinate_epoch, const vertex<double>& translations,
    const vertex<double>& rotations, double ppm, const vertex<double>& rate_translations,
    const vertex<double>& rate_rotations, double rate_ppm, const unit_of_measure& linear,
    const unit_of_measure& angular, const unit_of_measure& scale, std::int32_t position_vector,
    std::int32_t convention)
    : transformation_matrix_epoch(transformation_matrix(translations.x, translations.y, translations.z, rotations.x,
                                                        rotations.y, rotations.z, ppm, linear, angular, scale,
                                                        position_vector, convention),
                                  mode, reference_epoch, coordinate_epoch, rate_translations, rate_rotations,
                                  rate_ppm) {}

transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double reference_epoch, double coordinate_epoch, const vertex<double>& translations,
    const vertex<double>& rotations, const vertex<double>& rotation_point, double ppm,
    const vertex<double>& rate_translations, const vertex<double>& rate_rotations, double rate_ppm,
    const unit_of_measure& linear, const unit_of_measure& angular, const unit_of_measure& scale,
    std::int32_t position_vector, std::int32_t convention)
    : transformation_matrix_epoch(transformation_matrix(translations.x, translations.y, translations.z, rotations.x,
                                                        rotations.y, rotations.z, rotation_point.x, rotation_point.y,
                                                        rotation_point.z, ppm, linear, angular, scale,
                                                        position_vector, convention),
                                  mode, reference_epoch, coordinate_epoch, rate_translations, rate_rotations,
                                  rate_ppm) {}

// Mode 3 ties all epochs to the reference epoch and ignores the argument. Otherwise a given
// coordinate epoch is also the evaluation epoch. With none given, the current date is used,
// provided the mode is not 0 and there is a reference epoch; coordinate_epoch_ stays 0 to record
// that none was given.
void transformation_matrix_epoch::start_epochs(double coordinate_epoch) {
    if (epoch_mode_ == 3) {
        coordinate_epoch_ = evaluation_epoch_ = reference_epoch_;
    } else if (coordinate_epoch != 0.0) {
        coordinate_epoch_ = evaluation_epoch_ = coordinate_epoch;
    } else {
        coordinate_epoch_ = 0.0;
        evaluation_epoch_ = (epoch_mode_ != 0 && reference_epoch_ != 0.0) ? CurrentDecimalYear() : 0.0;
    }
    // The record holds the reference values.
    computed_epoch_ = reference_epoch_;
    update_parameters();
}

// Starts from the reference values each time, not from the parameters in use, so repeated changes
// of epoch do not add up errors. With reference epoch 2010.0, evaluation epoch 2020.5, a
// translation of 50 and a rate of 0.1 a year, dt is 10.5 and the result is 51.05. An evaluation
// epoch before the reference gives a negative dt and works the same way.
void transformation_matrix_epoch::update_parameters() {
    if (epoch_mode_ == 0 || epoch_mode_ == 3 || reference_epoch_ == 0.0) return;
    if (evaluation_epoch_ == computed_epoch_) return;
    const double dt = evaluation_epoch_ - reference_epoch_;
    auto at = [dt](const vertex<double>& value, const vertex<double>& rate) {
        return vertex<double>{value.x + rate.x * dt, value.y + rate.y * dt, value.z + rate.z * dt};
    };
    set_parameters_in_use(at(translation_at_reference_, translation_rate_),
                          at(rotation_at_reference_, rotation_rate_), scale_at_reference_ + scale_rate_ * dt);
    computed_epoch_ = evaluation_epoch_;
}

// The argument also picks the mode: 0 switches to mode 2 and the current date, any other value to
// mode 1, so an item in mode 2 given 2015.5 is in mode 1 afterwards. In mode 3 the reference epoch
// itself takes the new value and the parameters keep their numbers, as update_parameters returns
// early.
bool transformation_matrix_epoch::set_coordinate_epoch(double epoch) {
    if (epoch_mode_ == 0 || reference_epoch_ == 0.0) return false;
    if (epoch_mode_ == 3) {
        reference_epoch_ = coordinate_epoch_ = evaluation_epoch_ = epoch;
    } else if (epoch == 0.0) {
        epoch_mode_ = 2;
        coordinate_epoch_ = 0.0;
        evaluation_epoch_ = CurrentDecimalYear();
    } else {
        epoch_mode_ = 1;
        coordinate_epoch_ = evaluation_epoch_ = epoch;
    }
    update_parameters();
    return true;
}

// Mode 1 without a coordinate epoch counts as 0, so such an item reports the base's method code
// and name even though its parameters may have been moved to the current date.
int transformation_matrix_epoch::epoch_kind() const {
    if (reference_epoch_ == 0.0) return 0;
    if (epoch_mode_ == 2 || (epoch_mode_ == 1 && coordinate_epoch_ != 0.0)) return 1;
    return epoch_mode_ == 3 ? 3 : 0;
}

// Level 2 alone has codes of its own here: a position vector item gives 1053 when time-dependent
// and 1065 when time-specific. The other levels give 0, and any further variant, 9281 included,
// gives -1.
std::int32_t transformation_matrix_epoch::method_code() const {
    const int kind = epoch_kind();
    if (kind == 0) return transformation_matrix::method_code();
    const bool position_vector = rotation_convention() != 0;
    switch (variant()) {
        case 0:
        case 1:
        case 3: return 0;
        case 2:
            if (kind == 1) return position_vector ? 1053 : 1056;
            return position_vector ? 1065 : 1066;
        default: return -1;
    }
}

std::string transformation_matrix_epoch::own_method_name() const {
    if (epoch_kind() == 0) return transformation_matrix::own_method_name();
    switch (variant()) {
        case 0: return "Identity";
        case 1: return "Geocentric Translations";
        case 2:
        case 3: return rotation_convention() != 0 ? "Position Vector" : "Coordinate Frame";
        default: return "unknown transformation";
    }
}

// The base call inverts the parameters in use; the sign changes prepare later epochs. If the
// forward translation at some new epoch is 50 + 0.1 * 10.5 = 51.05, the next update there gives
// -51.05 and replaces the base's inverse.
void transformation_matrix_epoch::invert_parameters() {
    transformation_matrix::invert_parameters();
    for (vertex<double>* v : {&translation_at_reference_, &translation_rate_, &rotation_at_reference_, &rotation_rate_})
        *v = scaled(*v, -1.0);
    scale_at_reference_ = -scale_at_reference_;
    scale_rate_ = -scale_rate_;
}

// Clearing the base alone would not last: the next change of epoch would compute the old
// parameters again from the reference values and rates.
void transformation_matrix_epoch::reset() {
    transformation_matrix::reset();
    translation_at_reference_ = translation_rate_ = rotation_at_reference_ = rotation_rate_ = {};
    scale_at_reference_ = scale_rate_ = 0.0;
}

// A rate is in the linear unit per year, so it takes the same ratio as the value it belongs to. If
// the reference values kept the old unit, the next update would write wrongly scaled numbers into
// the base. The angle and scale versions follow the same rule.
void transformation_matrix_epoch::rescale_length(double ratio) {
    transformation_matrix::rescale_length(ratio);
    translation_at_reference_ = scaled(translation_at_reference_, ratio);
    translation_rate_ = scaled(translation_rate_, ratio);
}

void transformation_matrix_epoch::rescale_angle(double ratio) {
    transformation_matrix::rescale_angle(ratio);
    rotation_at_reference_ = scaled(rotation_at_reference_, ratio);
    rotation_rate_ = scaled(rotation_rate_, ratio);
}

void transformation_matrix_epoch::rescale_scale(double ratio) {
    transformation_matrix::rescale_scale(ratio);
    scale_at_reference_ *= ratio;
    scale_rate_ *= ratio;
}

// Needed although the base has a clone: that one would copy the base part alone and lose the
// rates, the epochs and the dynamic type by which time-dependent items are found.
void transformation_matrix_epoch::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_matrix_epoch>(*this);
}

namespace {
// Gives null for another kind of transformation and also when the definition holds none, since a
// dynamic_cast of a null pointer is null. The pointer is not owned.
transformation_matrix_epoch* time_dependent(transformation_definition& d) {
    return dynamic_cast<transformation_matrix_epoch*>(d.transformation());
}
}  // namespace

// Items are changed in place through their definitions. The count is of items that accepted the
// epoch, so one that already had this epoch is counted again, while those in mode 0 or without a
// reference epoch are not.
std::int32_t set_coordinate_epoch(std::vector<transformation_definition>& definitions, double epoch) {
    std::int32_t changed = 0;
    for (transformation_definition& d : definitions)
        if (transformation_matrix_epoch* m = time_dependent(d); m && m->set_coordinate_epoch(epoch)) ++changed;
    return changed;
}

double coordinate_epoch(const std::vector<transformation_definition>& definitions, std::size_t index) {
    if (index >= definitions.size()) return 0.0;
    const auto* m = dynamic_cast<const transformation_matrix_epoch*>(definitions[index].transformation());
    // Modes 2 and 3 give 0 as well, although a mode 3 item does store a coordinate epoch; a caller
    // cannot tell from the 0 which condition failed.
    if (!m || m->epoch_mode() != 1 || m->reference_epoch() == 0.0) return 0.0;
    return m->coordinate_epoch();
}

}  // namespace Orv::geo2
