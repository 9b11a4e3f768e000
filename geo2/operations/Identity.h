#pragma once
// The links of a chain that change nothing: between datums whose
// definitions coincide, at the end of a chain without a transformation, or
// for a transformation that has no data.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Transform.h"
#include "geo2/operations/Transformation.h"

namespace Orv::geo2 {

// Returns its input, not-a-number coordinates included.
class identity : public transform {
public:
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint32_t tag() const override { return make_tag('i', 'd', 'e', 'n'); }
};

// Copies the input position to both sides and marks both valid.
class null_transformation_operation : public transformation_operation {
public:
    explicit null_transformation_operation(std::uint16_t kind);
    null_transformation_operation(const null_transformation_operation&) = default;

    // Holds nothing to release.
    void release() override {}
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
};

// The transformation that has no data; the coordinate manager makes them
// with the geocentric kind and status 11 to link two datums.
class null_transformation : public transformation {
public:
    explicit null_transformation(std::int32_t kind);
    null_transformation(const null_transformation&) = default;

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 0; }  // "operation_null"
    void clone(std::unique_ptr<transformation>& out) const override;
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override { return true; }

    // Whatever its status says.
    bool is_status_11() const override { return true; }

    void set_default_units() override;
};

}  // namespace Orv::geo2
