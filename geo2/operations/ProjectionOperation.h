#pragma once
// The node of a map projection: geographic (0x112) to projected (0x1014)
// coordinates through its own copies of the projection and its inverse,
// with an optional grid operation that corrects the projected side.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class map_projection;

class projection_operation : public operation {
public:
    // Clones the projection and makes its inverse; takes the grid operation.
    explicit projection_operation(const map_projection& projection, std::unique_ptr<operation> grid = nullptr);
    projection_operation(const projection_operation& other);
    ~projection_operation() override;

    // Nothing for the projection held already; else both transforms go and,
    // for a given projection, its clone and inverse take their place.
    void set_map_projection(const map_projection* projection);

    // Drops both transforms and the grid operation.
    void release() override;
    void clone(std::unique_ptr<operation>& out) const override;
    // The projection, then the grid operation on the whole projected side.
    // Without the transform of the direction: invalid_transformation.
    position_item& forward(const position_item& p) override;
    // The grid operation, then the inverse projection.
    position_item& reverse(const position_item& p) override;
    // The operation, then the grid operation.
    void set_owner(operation_owner* owner) override;
    std::int32_t assign_nodes(std::int32_t first) override;
    void clear_points() override;
    void set_crs_name(const std::string& name) override;
    void set_crs_id(std::int32_t id) override;
    // Geographic (projected) by the kind's bit on the same system; units and
    // the other bits are not compared.
    bool matches_source(const position_item& p) const override;
    bool matches_target(const position_item& p) const override;

    // Null once released.
    const transform* forward_transform() const { return forward_.get(); }
    const transform* reverse_transform() const { return reverse_.get(); }
    const operation* grid_operation() const { return grid_.get(); }

private:
    std::unique_ptr<transform> forward_;
    std::unique_ptr<transform> reverse_;
    std::unique_ptr<operation> grid_;
};

}  // namespace Orv::geo2
