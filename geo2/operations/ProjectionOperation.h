#pragma once
// The node of a map projection: geographic (0x112) to projected (0x1014)
// coordinates through its own copies of the projection and its inverse,
// with an optional grid operation that corrects the projected side.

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

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override;
    // The projection, then the grid operation.
    position_item& forward(const position_item& p) override;
    // The grid operation, then the inverse projection.
    position_item& reverse(const position_item& p) override;
    // Passed on to the grid operation.
    void set_crs_name(const std::string& name) override;

    const transform& forward_transform() const { return *forward_; }
    const transform& reverse_transform() const { return *reverse_; }
    const operation* grid_operation() const { return grid_.get(); }

private:
    std::unique_ptr<transform> forward_;
    std::unique_ptr<transform> reverse_;
    std::unique_ptr<operation> grid_;
};

}  // namespace Orv::geo2
