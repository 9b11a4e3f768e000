/*
 * Feeds the values a grid loader decodes into the shared grid shift as cells of one height each,
 * for a whole grid or for the window around a node. Each shift owns a clone of its loader, so the
 * stream, buffer and window position are not shared between shifts.
 */
#include "geo2/grids/GridHeightShift.h"

#include <algorithm>

#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

namespace {

using cells = std::vector<offset_height<double>>;

void to_cells(const std::vector<double>& values, cells& out) {
    out.resize(values.size());
    std::transform(values.begin(), values.end(), out.begin(), [](double v) { return offset_height<double>{v}; });
}

}  // namespace

// The body runs once reader_ is set and virtual calls reach the overrides of this class; neither
// holds yet while the base is being constructed.
grid_height_shift::grid_height_shift(const grid_loader& reader) : reader_(reader.clone()) {
    name = reader.grid_name;
    attach();
}

grid_height_shift::grid_height_shift(const grid_height_shift& other)
    : grid_shift(other), reader_(other.reader_ ? other.reader_->clone() : nullptr) {
    // choose_check installs nothing when a missing value is set and the loader gives no value
    // range, so the mask check has to come from here.
    if (missing_value_set()) offsets.values().check = std::make_unique<grid_mask_check>(1.0, missing_value.value);
    attach();
}

void grid_height_shift::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<grid_height_shift>(*this); }

void grid_height_shift::choose_check() {
    height_grid& g = offsets.values();
    const grid_limits& v = reader_->value_limits;
    // Limits left at their default of 0 and 0 fail this test and count as no range given.
    if (v.max > v.min) {
        g.check = std::make_unique<grid_min_max_check>(grid_min_max_check::pair{v.min, v.min},
                                                       grid_min_max_check::pair{v.max, v.max});
    } else if (!missing_value_set()) {
        g.check = std::make_unique<grid_min_max_check>(grid_min_max_check::pair{-grid_max_value_m, -grid_max_value_m},
                                                       grid_min_max_check::pair{grid_max_value_m, grid_max_value_m});
    }
}

bool grid_height_shift::is_valid_value(const std::vector<double>& values) const {
    // Only the first value is tested, and a check must be installed by then.
    return !values.empty() && offsets.values().check->is_valid(values.front());
}

void grid_height_shift::set_grid_values(const std::vector<double>& values) {
    cells c;
    to_cells(values, c);
    set_grid_data(c);
}

void grid_height_shift::window_index(std::uint32_t& column, std::uint32_t& row) const {
    if (reader_) reader_->to_loaded_index(column, row);
}

void grid_height_shift::set_window_edge(std::int32_t cells_per_side) {
    if (reader_) reader_->set_cell_edge(cells_per_side);
}

bool grid_height_shift::read_whole(cells& out) {
    std::vector<double> values;
    if (!reader_->read_all_values(values)) return false;
    to_cells(values, out);
    return true;
}

bool grid_height_shift::read_window(std::int32_t column, std::int32_t row, cells& out) {
    std::vector<double> values;
    if (!reader_->read_values_around(column, row, values)) return false;
    to_cells(values, out);
    return true;
}

}  // namespace Orv::geo2
