#pragma once
// Mix-ins that hold the units of a catalogue item and keep them usable:
// whenever a unit is set it is checked, a bare factor takes its catalogue
// identity, and an unusable factor (zero, negative, tiny) falls back to the
// item's default unit.

#include <string>

#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {

// One unit; the concrete item supplies its default through reset_unit.
class unit_item {
public:
    unit_item() = default;
    unit_item(const unit_item&) = default;
    unit_item& operator=(const unit_item&) = default;
    virtual ~unit_item() = default;

    const unit_of_measure& unit() const { return unit_; }
    // Takes the unit (copy assignment), then checks it.
    void set_unit(const unit_of_measure& unit) {
        unit_ = unit;
        check_unit();
    }

    // A named unit of usable factor stays; an unnamed one becomes the
    // predefined unit of its factor and type; else reset_unit.
    virtual void check_unit();
    // Sets the default unit (copy assignment) and checks it.
    virtual void reset_unit() = 0;

protected:
    unit_of_measure unit_;
};

// The units of a method's parameters: length, angle and scale.
class method_units_item {
public:
    method_units_item() = default;
    method_units_item(const method_units_item&) = default;
    method_units_item& operator=(const method_units_item&) = default;
    virtual ~method_units_item() = default;

    const unit_of_measure& linear_unit() const { return linear_; }
    const unit_of_measure& angular_unit() const { return angular_; }
    const unit_of_measure& scale_unit() const { return scale_; }
    // Copies of the three units, for writers that keep them.
    unit_of_measure length_unit() const { return linear_; }
    unit_of_measure angle_unit() const { return angular_; }

    // A new name or factor is a new unit: the old alias and authority go
    // with the old one. The type becomes the setter's kind, then the check
    // runs (an unusable factor falls back to the default unit).
    virtual void set_linear_unit(const std::string& name, double factor);
    // Copy assignment (the type only when the given one is not 0), then the check.
    virtual void set_linear_unit(const unit_of_measure& unit);
    virtual void set_angular_unit(const std::string& name, double factor);
    virtual void set_angular_unit(const unit_of_measure& unit);
    virtual void set_scale_unit(const std::string& name, double factor);
    virtual void set_scale_unit(const unit_of_measure& unit);
    virtual void check_units();
    virtual void check_linear_unit();
    virtual void check_angular_unit();
    virtual void check_scale_unit();
    virtual void set_default_units() = 0;
    // "meter", "degree" and "unity"; no further check.
    virtual void reset_linear_unit();
    virtual void reset_angular_unit();
    virtual void reset_scale_unit();

protected:
    unit_of_measure linear_;
    unit_of_measure angular_;
    unit_of_measure scale_;
};

// The units of a model's grid: horizontal (angular) and vertical (linear).
// Their checks take a kind: 0 keeps a named unit, any other kind replaces
// the unit by its predefined equivalent.
class model_units_item {
public:
    model_units_item() = default;
    model_units_item(const model_units_item&) = default;
    model_units_item& operator=(const model_units_item&) = default;
    virtual ~model_units_item() = default;

    const unit_of_measure& angular_unit() const { return angular_; }
    const unit_of_measure& linear_unit() const { return linear_; }

    // As the method units' setters, but the type is left as it was.
    virtual void set_angular_unit(const std::string& name, double factor);
    virtual void set_angular_unit(const unit_of_measure& unit);
    virtual void set_linear_unit(const std::string& name, double factor);
    virtual void set_linear_unit(const unit_of_measure& unit);
    virtual void check_units();
    virtual void check_angular_unit(std::int32_t kind);
    virtual void check_linear_unit(std::int32_t kind);
    virtual void set_default_units() = 0;
    // "degree" and "meter"; no further check.
    virtual void reset_angular_unit();
    virtual void reset_linear_unit();

protected:
    unit_of_measure angular_;
    unit_of_measure linear_;
};

}  // namespace Orv::geo2
