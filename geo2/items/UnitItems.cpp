#include "geo2/items/UnitItems.h"

namespace Orv::geo2 {

namespace {

bool usable(const unit_of_measure& u) { return u.factor() > factor_tolerance; }

// The name-and-factor setters. A new name or factor makes another unit, so
// the old alias and authority are dropped rather than printed with it later;
// the factor is stored as given, so that an unusable one falls back to the
// default unit in the check (as a copied unit of factor 0 does).
void rename(unit_of_measure& u, const std::string& name, double factor) {
    if (name != u.name() || factor != u.factor()) {
        u.set_alias(std::string());
        u.set_authority(authority());
    }
    u.set_name(name);
    u.set_factor(factor);
}

// Named: unchanged; unnamed: the predefined unit of the kind.
void check_named_or_predefined(unit_of_measure& u, std::int32_t kind) {
    if (u.name().empty()) u = unit_of_measure::find_predefined(u, kind);
}

}  // namespace

void unit_item::check_unit() {
    if (!usable(unit_)) {
        reset_unit();
        return;
    }
    check_named_or_predefined(unit_, unit_.type());
}

void method_units_item::set_linear_unit(const std::string& name, double factor) {
    rename(linear_, name, factor);
    linear_.set_type(1);
    check_linear_unit();
}

void method_units_item::set_angular_unit(const std::string& name, double factor) {
    rename(angular_, name, factor);
    angular_.set_type(2);
    check_angular_unit();
}

void method_units_item::set_scale_unit(const std::string& name, double factor) {
    rename(scale_, name, factor);
    scale_.set_type(3);
    check_scale_unit();
}

void method_units_item::set_linear_unit(const unit_of_measure& unit) {
    if (&unit != &linear_) linear_ = unit;
    check_linear_unit();
}

void method_units_item::set_angular_unit(const unit_of_measure& unit) {
    if (&unit != &angular_) angular_ = unit;
    check_angular_unit();
}

void method_units_item::set_scale_unit(const unit_of_measure& unit) {
    if (&unit != &scale_) scale_ = unit;
    check_scale_unit();
}

void method_units_item::check_units() {
    check_linear_unit();
    check_angular_unit();
    check_scale_unit();
}

void method_units_item::check_linear_unit() {
    if (usable(linear_)) check_named_or_predefined(linear_, 1);
    else reset_linear_unit();
}

void method_units_item::check_angular_unit() {
    if (usable(angular_)) check_named_or_predefined(angular_, 2);
    else reset_angular_unit();
}

void method_units_item::check_scale_unit() {
    if (usable(scale_)) check_named_or_predefined(scale_, 3);
    else reset_scale_unit();
}

void method_units_item::reset_linear_unit() { linear_ = unit_of_measure::meter(); }
void method_units_item::reset_angular_unit() { angular_ = unit_of_measure::degree(); }
void method_units_item::reset_scale_unit() { scale_ = unit_of_measure::unity(); }

namespace {

// Kind 0 keeps a named unit and takes an unnamed one's own type; a non-zero
// kind always replaces the unit by its predefined equivalent.
void check_model_unit(unit_of_measure& u, std::int32_t kind) {
    if (kind == 0) {
        if (!u.name().empty()) return;
        kind = u.type();
    }
    u = unit_of_measure::find_predefined(u, kind);
}

}  // namespace

void model_units_item::set_angular_unit(const std::string& name, double factor) {
    rename(angular_, name, factor);
    check_angular_unit(0);
}

void model_units_item::set_linear_unit(const std::string& name, double factor) {
    rename(linear_, name, factor);
    check_linear_unit(0);
}

void model_units_item::set_angular_unit(const unit_of_measure& unit) {
    if (&unit != &angular_) angular_ = unit;
    check_angular_unit(0);
}

void model_units_item::set_linear_unit(const unit_of_measure& unit) {
    if (&unit != &linear_) linear_ = unit;
    check_linear_unit(0);
}

void model_units_item::check_units() {
    check_angular_unit(0);
    check_linear_unit(0);
}

void model_units_item::check_angular_unit(std::int32_t kind) {
    if (usable(angular_)) check_model_unit(angular_, kind);
    else reset_angular_unit();
}

void model_units_item::check_linear_unit(std::int32_t kind) {
    if (usable(linear_)) check_model_unit(linear_, kind);
    else reset_linear_unit();
}

void model_units_item::reset_angular_unit() { angular_ = unit_of_measure::degree(); }
void model_units_item::reset_linear_unit() { linear_ = unit_of_measure::meter(); }

}  // namespace Orv::geo2
