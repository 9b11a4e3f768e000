#pragma once
// A datum transformation as a catalogue object that builds its operation and
// its transform, and the operation base of the datum transformations.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class transformation_item : public geodetic_method_item, public parameter_item<transformation_parameter_id_t> {
public:
    static constexpr transformation_parameter_id_t accuracy_id{22};
    static constexpr transformation_parameter_id_t variant_id{23};

    explicit transformation_item(const std::string& name = std::string())
        : geodetic_method_item(name), parameter_item(transformation_parameter_count) {}

    // Metres. Only the two ellipsoids notify, so the flag changes nothing here.
    void set_accuracy(double value, bool notify);
    double accuracy() const { return accuracy_; }
    // The formula variant (a matrix's level, a grid's or polynomial's kind);
    // an unchanged value marks nothing.
    void set_variant(std::int32_t value, bool notify);
    std::int32_t variant() const { return variant_; }

    // The parameters this item holds so far: the accuracy and the variant.
    double value(transformation_parameter_id_t id) const override;
    int set_value(transformation_parameter_id_t id, double value, int flag) override;
    int set_text(transformation_parameter_id_t id, const std::string& text, int flag) override;
    std::string text(transformation_parameter_id_t id) const override;
    std::int32_t kind(transformation_parameter_id_t id) const override { return id == accuracy_id ? 1 : 0; }
    void update() override {}
    bool is_special(transformation_parameter_id_t id) const override { return id == 6 || id == 8; }

private:
    double accuracy_ = 0.0;
    std::int32_t variant_ = 0;
};

class transformation : public operation_builder, public transformation_item {
public:
    explicit transformation(std::int32_t kind) : kind_(kind) {}
    // The whole definition; the builder's operation is not copied.
    transformation(const transformation&) = default;

    virtual void clone(std::unique_ptr<transformation>& out) const = 0;
    virtual void make_transform(std::unique_ptr<transform>& out) const = 0;
    virtual bool is_null() const = 0;
    virtual void swap_direction() = 0;
    // The method as the transformation itself knows it.
    virtual std::int32_t method_code() const { return 0; }
    virtual std::string own_method_name() const { return std::string(); }

    // The coordinate kind given to the constructor.
    std::int32_t coordinate_kind() const { return kind_; }

    // The stored method, else the transformation's own.
    std::string method_name() const override;
    geo2::authority method_authority() const override;
    // The world area "World" (EPSG 1262).
    void reset_area() override;
    // "meter", "degree" and "unity".
    void set_default_units() override;

private:
    std::int32_t kind_;
};

// The transformations whose transform and operation come with their own
// computations: asked for either before then, they throw geo_error.
[[noreturn]] void throw_not_computed(const char* what);

}  // namespace Orv::geo2
