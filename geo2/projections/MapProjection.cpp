#include "geo2/projections/MapProjection.h"

#include "geo2/items/AreaItem.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/ProjectionSupport.h"

namespace Orv::geo2 {

authority map_projection::method_authority() const { return stored_method_authority_or_epsg(method_code()); }

const transform* map_projection::forward_object(std::unique_ptr<transform>& made) const {
    const std::uint16_t source = source_kind(), target = target_kind();
    if (source == kind_geographic && target == kind_projected) return this;
    if (source == kind_projected && target == kind_geographic) {
        inverse(made);
        return made.get();
    }
    return nullptr;
}

double map_projection::line_convergence(const vertex<double>& p1, const vertex<double>& p2) const {
    std::unique_ptr<transform> made;
    const transform* f = forward_object(made);
    return f ? numeric_convergence(*f, p1, p2, ellipsoid()) : 0.0;
}

double map_projection::convergence(const vertex<double>& p) const {
    std::unique_ptr<transform> made;
    const transform* f = forward_object(made);
    return f ? point_convergence(*f, p) : 0.0;
}

std::pair<double, double> map_projection::scale_factors(const vertex<double>& p) const {
    std::unique_ptr<transform> made;
    const transform* f = forward_object(made);
    if (f == nullptr) return {1.0, 1.0};
    if (is_conformal()) return point_scale_factors(*f, p, ellipsoid(), true);
    // The reverse is this object itself, or the inverse of the forward one.
    std::unique_ptr<transform> reverse;
    if (f == this) inverse(reverse);
    const transform& r = reverse ? *reverse : static_cast<const transform&>(*this);
    return numeric_scale_factors(*f, r, p, ellipsoid(), false);
}

double map_projection::line_scale(const vertex<double>& p1, const vertex<double>& p2) const {
    std::unique_ptr<transform> made;
    const transform* f = forward_object(made);
    return f ? line_scale_factor(*f, p1, p2, ellipsoid()) : 1.0;
}

std::unique_ptr<map_projection> map_projection::clone_projection(const transform& t) {
    std::unique_ptr<transform> made;
    t.clone(made);
    if (auto* p = dynamic_cast<map_projection*>(made.get())) {
        made.release();
        return std::unique_ptr<map_projection>(p);
    }
    return nullptr;
}

projection::projection() : geodetic_item(std::string()) {
    reset_unit();
    reset_area();
}

projection::projection(const std::string& name) : geodetic_item(name) {
    reset_unit();
    reset_area();
}

projection::projection(const projection& other)
    : operation_builder(other),
      geodetic_item(other),
      map_(other.map_ ? map_projection::clone_projection(*other.map_) : nullptr),
      shift_(other.shift_ ? std::make_unique<shift_grid>(*other.shift_) : nullptr) {}

projection::projection(projection&& other)
    : operation_builder(std::move(other)),
      geodetic_item(other),
      map_(std::move(other.map_)),
      shift_(std::move(other.shift_)) {}

projection& projection::operator=(const projection& other) {
    if (this == &other) return *this;
    geodetic_item::operator=(other);
    set_map_projection(other.map_.get());
    set_grid_shift(other.shift_.get());
    return *this;
}

projection::~projection() = default;

void projection::swap(projection& other) {
    operation_builder::swap(other);
    projection values;
    static_cast<geodetic_item&>(values) = *this;
    static_cast<geodetic_item&>(*this) = other;
    static_cast<geodetic_item&>(other) = values;
    map_.swap(other.map_);
    shift_.swap(other.shift_);
}

void projection::reset_unit() {
    unit_ = unit_of_measure::meter();
    check_unit();
}

void projection::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

// The clone is made before the held one goes, so p may be the held one.
void projection::set_map_projection(const map_projection* p) {
    map_ = p ? map_projection::clone_projection(*p) : nullptr;
}

void projection::set_grid_shift(const shift* s) { shift_ = s ? std::make_unique<shift_grid>(*s) : nullptr; }

void projection::reset() {
    map_.reset();
    shift_.reset();
}

void projection::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out.reset();
    if (!map_) return;
    const std::string name = map_->ellipsoid().name();
    std::unique_ptr<geo2::operation> grid;
    if (shift_) {
        // The projection operation passes its CRS name on to the grid.
        shift_->new_operation(grid);
    }
    auto made = std::make_unique<projection_operation>(*map_, std::move(grid));
    made->set_crs_name(name);
    out = std::move(made);
}

}  // namespace Orv::geo2
