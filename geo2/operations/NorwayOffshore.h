#pragma once
// The reverse Norway offshore transformations: each holds copies of the
// static Helmert sets it applies (1991: A, D; 2001: D, B, C). The sets are
// built on first use, so a transformation constructed during another static
// object's initialisation holds them too. Until the offshore formulas are
// built, apply and inverse give no result (geo_error).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geo2/operations/Affine.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

// Geocentric on both sides.
class norway_offshore_base : public transform {
public:
    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint16_t source_kind() const override { return kind_geocentric; }
    std::uint16_t target_kind() const override { return kind_geocentric; }

    const std::vector<affine>& sets() const { return sets_; }

protected:
    explicit norway_offshore_base(std::vector<affine> sets) : sets_(std::move(sets)) {}

private:
    std::vector<affine> sets_;
};

class reverse_norway_offshore_1991 : public norway_offshore_base {
public:
    reverse_norway_offshore_1991();
    void clone(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<reverse_norway_offshore_1991>(*this);
    }
    std::int32_t method_code() const override { return -9620; }
    std::uint32_t tag() const override { return make_tag('r', 'n', 'o', 'r'); }
};

class reverse_norway_offshore_2001 : public norway_offshore_base {
public:
    reverse_norway_offshore_2001();
    void clone(std::unique_ptr<transform>& out) const override {
        out = std::make_unique<reverse_norway_offshore_2001>(*this);
    }
    std::int32_t method_code() const override { return -9920; }
    std::uint32_t tag() const override { return make_tag('r', 'n', 'o', '1'); }
};

// The chain nodes of the offshore methods in geocentric coordinates: the
// 1991 interpolation (variants 0 and 1) and the 2001 recommendation
// (variants 2 and 3). They hold matrices by value, so they live on 16-byte
// boundaries. Until the offshore formulas are built, converting a point
// gives no result (undefined_result).
class alignas(16) norway_offshore_operation_base : public transformation_operation {
public:
    void release() override {}
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    std::int32_t variant() const { return variant_; }

protected:
    explicit norway_offshore_operation_base(std::int32_t variant);

private:
    std::int32_t variant_;
};

class alignas(16) norway_offshore_operation : public norway_offshore_operation_base {
public:
    explicit norway_offshore_operation(std::int32_t variant) : norway_offshore_operation_base(variant) {}
    void clone(std::unique_ptr<geo2::operation>& out) const override;
};

class alignas(16) norway_offshore_operation_2001 : public norway_offshore_operation_base {
public:
    explicit norway_offshore_operation_2001(std::int32_t variant) : norway_offshore_operation_base(variant) {}
    void clone(std::unique_ptr<geo2::operation>& out) const override;
};

}  // namespace Orv::geo2
