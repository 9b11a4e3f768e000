#include "geo2/operations/ProjectionOperation.h"

#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

projection_operation::projection_operation(const map_projection& projection, std::unique_ptr<operation> grid)
    : operation(kind_geographic, kind_projected, std::string(), std::string(), 8), grid_(std::move(grid)) {
    projection.clone(forward_);
    projection.inverse(reverse_);
}

projection_operation::projection_operation(const projection_operation& other) : operation(other) {
    other.forward_->clone(forward_);
    other.reverse_->clone(reverse_);
    if (other.grid_) other.grid_->clone(grid_);
}

projection_operation::~projection_operation() = default;

void projection_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<projection_operation>(*this);
}

position_item& projection_operation::forward(const position_item& p) {
    return step(p, true, [this](vertex<double>& out, const vertex<double>& in) {
        forward_->apply(out, in);
        if (grid_) {
            // Into a kept work item: a copy per point would allocate its name.
            work_a_ = grid_->source();
            work_a_.point = out;
            out = grid_->forward(work_a_).point;
        }
    });
}

position_item& projection_operation::reverse(const position_item& p) {
    return step(p, false, [this](vertex<double>& out, const vertex<double>& in) {
        vertex<double> grid_point = in;
        if (grid_) {
            work_a_ = grid_->target();
            work_a_.point = in;
            grid_point = grid_->reverse(work_a_).point;
        }
        reverse_->apply(out, grid_point);
    });
}

void projection_operation::set_crs_name(const std::string& name) {
    operation::set_crs_name(name);
    if (grid_) grid_->set_crs_name(name);
}

}  // namespace Orv::geo2
