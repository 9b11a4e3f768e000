/*
 * Keeps a named datum together with at most one site grid, and builds the datum's operation from
 * that grid. Copies clone the grid through set_local_grid, while moves hand the pointer over, so
 * two datums do not own the same grid. Both define functions go through prepare_definition, which
 * settles the grid and the unit before any point is converted.
 */
#include "geo2/datums/EngineeringDatum.h"

#include <utility>

#include "geo2/items/AreaItem.h"
#include "geo2/operations/DatumOperations.h"

namespace Orv::geo2 {

// A virtual call made in a constructor runs this class's own reset_unit, not an override in a
// derived class.
engineering_datum::engineering_datum() : geodetic_item(std::string()) { reset_unit(); }

engineering_datum::engineering_datum(const std::string& name) : geodetic_item(name), datum_item(name) {
    reset_unit();
}

engineering_datum::engineering_datum(const std::string& name, const transform* grid) : engineering_datum(name) {
    set_local_grid(grid);
}

engineering_datum::engineering_datum(const local_grid_base& grid) : engineering_datum(grid.name()) {
    set_local_grid(&grid);
}

engineering_datum::engineering_datum(const engineering_datum& other)
    : operation_builder(other), geodetic_item(other), datum_item(other), flag_(other.flag_) {
    set_local_grid(other.grid_.get());
}

// The name starts out empty and is filled by move_parts_from, which needs a constructed object to
// assign to. The source is left without a grid.
engineering_datum::engineering_datum(engineering_datum&& other) noexcept
    : operation_builder(std::move(other)),
      geodetic_item(std::string()),
      flag_(other.flag_),
      grid_(std::move(other.grid_)) {
    move_parts_from(other);
}

engineering_datum& engineering_datum::operator=(const engineering_datum& other) {
    // More than a shortcut: set_local_grid drops the current grid before cloning its argument, so
    // on self-assignment the grid to clone would already be gone.
    if (this == &other) return *this;
    operation_builder::operator=(other);
    geodetic_item::operator=(other);
    datum_item::operator=(other);
    flag_ = other.flag_;
    set_local_grid(other.grid_.get());
    return *this;
}

engineering_datum& engineering_datum::operator=(engineering_datum&& other) noexcept {
    if (this == &other) return *this;
    swap_cached_operation(other);
    // The source receives this datum's former grid, which lives on until the source is destroyed
    // or changed.
    grid_.swap(other.grid_);
    std::swap(flag_, other.flag_);
    move_parts_from(other);
    return *this;
}

void engineering_datum::move_parts_from(engineering_datum& other) {
    // Strings pass over and are left empty; numbers are copied.
    name_ = std::exchange(other.name_, std::string());
    authority_ = other.authority_;
    other.authority_.set_name(std::string());
    geodetic_item::set_status(other.status());
    unit_ = std::move(other.unit_);
    area_ = std::move(other.area_);
    datum() = std::move(other.datum());
    // Unlike copying, a move does carry the datums entries over.
    for (int i = 0; i < entry_count; ++i) entry(i) = std::move(other.entry(i));
}

void engineering_datum::new_operation(std::unique_ptr<geo2::operation>& out) const {
    out = std::make_unique<engineering_datum_operation>(grid_.get());
}

void engineering_datum::reset_unit() {
    unit_ = unit_of_measure::meter();
    check_unit();
}

void engineering_datum::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

void engineering_datum::set_local_grid(const transform* grid) {
    grid_.reset();
    if (grid == nullptr) return;
    std::unique_ptr<transform> copy;
    grid->clone(copy);
    // A clone of another kind is destroyed on return, and the datum stays without a grid because
    // the old one was released above.
    if (dynamic_cast<engineering_grid*>(copy.get()) == nullptr) return;
    // Ownership leaves the temporary only after the cast has been proved to succeed, so the early
    // return cannot leak the clone.
    grid_.reset(static_cast<local_grid_base*>(static_cast<engineering_grid*>(copy.release())));
}

void engineering_datum::set_local_grid(std::unique_ptr<local_grid_base> grid) {
    // The argument may already be the pointer held here. Releasing it keeps its destructor from
    // deleting the grid that the datum still uses; two null pointers also end here harmlessly.
    if (grid.get() == grid_.get()) {
        (void)grid.release();
        return;
    }
    grid_ = std::move(grid);
}

// An existing grid is reused and redefined in place; only a missing one is created. The returned
// reference is valid as long as the datum keeps that grid.
local_grid_base& engineering_datum::prepare_definition(const unit_of_measure& unit) {
    if (!grid_) grid_ = std::make_unique<engineering_grid>();
    unit_ = unit;
    check_unit();
    return *grid_;
}

vertex<double> engineering_datum::to_metres(const vertex<double>& p) const {
    // Height is scaled like the plane coordinates: with a factor of 0.3048, the point (100, 200,
    // 10) becomes (30.48, 60.96, 3.048).
    const double f = unit_.factor();
    return vertex<double>{p.x * f, p.y * f, p.z * f};
}

void engineering_datum::define_by_origin(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                         const vertex<double>& local_scale, const vertex<double>& global_scale,
                                         double local_azimuth, double global_azimuth, const unit_of_measure& unit) {
    // Must come before the conversions, since to_metres reads the unit stored by this call and
    // would otherwise apply the previous one.
    local_grid_base& grid = prepare_definition(unit);
    grid.set_origin_scale_azimuth(to_metres(local_origin), to_metres(global_origin), local_scale, global_scale,
                                  local_azimuth, global_azimuth);
}

void engineering_datum::define_by_two_points(const vertex<double>& local_first, const vertex<double>& local_second,
                                             const vertex<double>& global_first, const vertex<double>& global_second,
                                             const unit_of_measure& unit) {
    // The unit set here applies to the global points as well as the local ones, so both pairs must
    // be given in it.
    local_grid_base& grid = prepare_definition(unit);
    grid.set_two_points(to_metres(local_first), to_metres(local_second), to_metres(global_first),
                        to_metres(global_second));
}

}  // namespace Orv::geo2
