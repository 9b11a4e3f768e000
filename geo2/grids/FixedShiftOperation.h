#pragma once
// The operation of a fixed height offset: a constant vector added going
// forward and taken off going back, in one CRS of any kind.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class fixed_shift_operation : public operation {
public:
    // The name and id on both sides.
    fixed_shift_operation(const vertex<double>& shift, const std::string& name, std::int32_t id);
    fixed_shift_operation(const vertex<double>& shift, const std::string& source_name, const std::string& target_name,
                          std::int32_t source_id, std::int32_t target_id);
    fixed_shift_operation(const fixed_shift_operation&) = default;

    // The vector becomes (0, 0, 0).
    void release() override { shift_vector = {0.0, 0.0, 0.0}; }
    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<fixed_shift_operation>(*this);
    }
    // By type and CRS id, the kind being any.
    operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) override;
    // This operation for type 13 and the name of either side.
    operation* find(std::int32_t type, std::uint16_t kind, const std::string& name) override;
    using operation::find;
    // This operation for type 13 and the id of either side.
    operation* find_crs(std::int32_t type, std::int32_t crs_id) override;

    // p plus the vector; an input of another CRS goes to the input policy.
    position_item& forward(const position_item& p) override;
    // p minus the vector.
    position_item& reverse(const position_item& p) override;
    // By id when both the side and p have one, else by exact name; the
    // kind is not looked at.
    bool matches_source(const position_item& p) const override { return same_side(source_, p); }
    bool matches_target(const position_item& p) const override { return same_side(target_, p); }

    vertex<double> shift_vector;

private:
    static bool same_side(const position_item& side, const position_item& p);
};

}  // namespace Orv::geo2
