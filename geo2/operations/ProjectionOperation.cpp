#include "geo2/operations/ProjectionOperation.h"

#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

namespace {

constexpr std::int32_t projection_operation_type = 8;  // "operation_map_projection"

// By id when both have one, else by name.
bool same_system(const position_item& side, const position_item& p) {
    if (side.crs_id >= 0 && p.crs_id >= 0) return side.crs_id == p.crs_id;
    return side.crs_name == p.crs_name;
}

}  // namespace

projection_operation::projection_operation(const map_projection& projection, std::unique_ptr<operation> grid)
    : operation(kind_geographic, kind_projected, std::string(), std::string(), projection_operation_type),
      grid_(std::move(grid)) {
    set_map_projection(&projection);
}

projection_operation::projection_operation(const projection_operation& other) : operation(other) {
    if (other.forward_) other.forward_->clone(forward_);
    if (other.reverse_) other.reverse_->clone(reverse_);
    if (other.grid_) other.grid_->clone(grid_);
}

projection_operation::~projection_operation() = default;

void projection_operation::set_map_projection(const map_projection* projection) {
    if (projection != nullptr && projection == forward_.get()) return;
    forward_.reset();
    reverse_.reset();
    if (projection == nullptr) return;
    projection->clone(forward_);
    projection->inverse(reverse_);
}

void projection_operation::release() {
    forward_.reset();
    reverse_.reset();
    grid_.reset();
}

void projection_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<projection_operation>(*this);
}

position_item& projection_operation::forward(const position_item& p) {
    if (!forward_) throw invalid_transformation(p.point);
    if (!matches_source(p)) return refuse_input(p, target_);
    if (!forward_needed(p.point)) return target_;
    vertex<double> projected;
    forward_->apply(projected, p.point);
    store_point(source_, p.point);
    store_point(target_, projected);
    // The whole side: the marks of a point outside the grid come with it.
    if (grid_) target_ = grid_->forward(target_);
    return target_;
}

position_item& projection_operation::reverse(const position_item& p) {
    if (!reverse_) throw invalid_transformation(p.point);
    if (!matches_target(p)) return refuse_input(p, source_);
    if (!reverse_needed(p.point)) return source_;
    store_point(target_, p.point);
    vertex<double> grid_point = p.point;
    if (grid_) grid_point = grid_->reverse(target_).point;
    vertex<double> geographic;
    reverse_->apply(geographic, grid_point);
    store_point(source_, geographic);
    return source_;
}

void projection_operation::set_owner(operation_owner* owner) {
    operation::set_owner(owner);
    if (grid_) grid_->set_owner(owner);
}

std::int32_t projection_operation::assign_nodes(std::int32_t first) {
    source_node_ = first;
    const std::int32_t next = grid_ ? grid_->assign_nodes(first + 1) : first + 1;
    target_node_ = next;
    return next + 1;
}

void projection_operation::clear_points() {
    operation::clear_points();
    if (grid_) grid_->clear_points();
}

void projection_operation::set_crs_name(const std::string& name) {
    operation::set_crs_name(name);
    if (grid_) grid_->set_crs_name(name);
}

void projection_operation::set_crs_id(std::int32_t id) {
    operation::set_crs_id(id);
    if (grid_) grid_->set_crs_id(id);
}

bool projection_operation::matches_source(const position_item& p) const {
    return (p.kind & kind_bit_geographic) != 0 && same_system(source_, p);
}

bool projection_operation::matches_target(const position_item& p) const {
    return (p.kind & kind_bit_projected) != 0 && same_system(target_, p);
}

}  // namespace Orv::geo2
