#include "geo2/grids/FixedShiftOperation.h"

#include "geo2/grids/OperationType.h"

namespace Orv::geo2 {

fixed_shift_operation::fixed_shift_operation(const vertex<double>& shift, const std::string& name, std::int32_t id)
    : fixed_shift_operation(shift, name, name, id, id) {}

fixed_shift_operation::fixed_shift_operation(const vertex<double>& shift, const std::string& source_name,
                                             const std::string& target_name, std::int32_t source_id,
                                             std::int32_t target_id)
    : operation(kind_any, kind_any, source_name, target_name, operation_fixed_shift), shift_vector(shift) {
    set_crs_ids(source_id, target_id, false);
}

operation* fixed_shift_operation::find(std::int32_t type, std::uint16_t, std::int32_t crs_id) {
    return find_crs(type, crs_id);
}

operation* fixed_shift_operation::find(std::int32_t type, std::uint16_t, const std::string& name) {
    return type == operation_fixed_shift && (name == source_.crs_name || name == target_.crs_name) ? this : nullptr;
}

operation* fixed_shift_operation::find_crs(std::int32_t type, std::int32_t crs_id) {
    return type == operation_fixed_shift && (crs_id == source_.crs_id || crs_id == target_.crs_id) ? this : nullptr;
}

bool fixed_shift_operation::same_side(const position_item& side, const position_item& p) {
    if (side.crs_id >= 0 && p.crs_id >= 0) return side.crs_id == p.crs_id;
    return side.crs_name == p.crs_name;
}

position_item& fixed_shift_operation::forward(const position_item& p) {
    // A refused input is stored marked doubtful, never as a result.
    if (!matches_source(p)) return refuse_input(p, target_);
    const vertex<double>& d = shift_vector;
    store_point(source_, p.point);
    store_point(target_, {p.point.x + d.x, p.point.y + d.y, p.point.z + d.z});
    return target_;
}

position_item& fixed_shift_operation::reverse(const position_item& p) {
    if (!matches_target(p)) return refuse_input(p, source_);
    const vertex<double>& d = shift_vector;
    store_point(target_, p.point);
    store_point(source_, {p.point.x - d.x, p.point.y - d.y, p.point.z - d.z});
    return source_;
}

}  // namespace Orv::geo2
