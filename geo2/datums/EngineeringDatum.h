#pragma once
// The local (engineering) reference of a coordinate system: a named datum
// whose coordinates come from projected ones through a site grid that
// shifts, rotates and scales the projected plane. The datum owns the grid;
// its operation keeps its own copy of it.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/DatumItems.h"
#include "geo2/items/GeodeticItems.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class engineering_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item {
public:
    engineering_datum();
    explicit engineering_datum(const std::string& name);
    // A null grid leaves the datum without one.
    engineering_datum(const std::string& name, const transform* grid);
    // Named after the grid.
    explicit engineering_datum(const local_grid_base& grid);
    // The datums entries are not copied; nor is the cached operation.
    engineering_datum(const engineering_datum& other);
    engineering_datum(engineering_datum&& other) noexcept;
    // The target keeps its datums entries.
    engineering_datum& operator=(const engineering_datum& other);
    // Exchanges the cached operations, grids and flags; moves the names.
    engineering_datum& operator=(engineering_datum&& other) noexcept;

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 3; }
    // "meter".
    void reset_unit() override;
    // "World", EPSG 1262.
    void reset_area() override;

    bool flag() const { return flag_; }
    void set_flag(bool flag) { flag_ = flag; }

    const local_grid_base* local_grid() const { return grid_.get(); }
    // Holds a clone of the grid when it is an engineering grid, else none.
    void set_local_grid(const transform* grid);
    // Takes the grid over.
    void set_local_grid(std::unique_ptr<local_grid_base> grid);
    void clear_local_grid() { grid_.reset(); }

    // Points in the given unit, which becomes the datum's; azimuths and
    // scales as given. A grid is created when there is none.
    void define_by_origin(const vertex<double>& local_origin, const vertex<double>& global_origin,
                          const vertex<double>& local_scale, const vertex<double>& global_scale, double local_azimuth,
                          double global_azimuth, const unit_of_measure& unit);
    void define_by_two_points(const vertex<double>& local_first, const vertex<double>& local_second,
                              const vertex<double>& global_first, const vertex<double>& global_second,
                              const unit_of_measure& unit);

private:
    // The grid to define, in metres of the datum's new unit.
    local_grid_base& prepare_definition(const unit_of_measure& unit);
    vertex<double> to_metres(const vertex<double>& p) const;
    void move_parts_from(engineering_datum& other);

    bool flag_ = true;
    std::unique_ptr<local_grid_base> grid_;
};

}  // namespace Orv::geo2
