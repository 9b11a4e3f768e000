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
    explicit transformation_item(const std::string& name = std::string())
        : geodetic_method_item(name), parameter_item(transformation_parameter_count) {}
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

private:
    std::int32_t kind_;
};

}  // namespace Orv::geo2
