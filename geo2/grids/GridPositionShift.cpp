/*
 * Turns the two lists of numbers that a grid access delivers into cells of offset pairs, and picks
 * the check that tells valid pairs from invalid ones. Reading the whole grid and reading a window
 * both go through to_cells, as do values handed in directly. Both constructors finish with
 * attach(), once access_ is in place.
 */
#include "geo2/grids/GridPositionShift.h"

#include <algorithm>

#include "geo2/grids/GridSettings.h"

namespace Orv::geo2 {

namespace {

using cells = std::vector<vertex<double>>;

// The shorter list sets the count, so lists of 5 and 3 values give 3 cells. Whatever out held
// before is replaced.
void to_cells(const std::vector<double>& first, const std::vector<double>& second, cells& out) {
    const std::size_t n = std::min(first.size(), second.size());
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = {first[i], second[i], 0.0};
}

grid_min_max_check::pair ascending(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

}  // namespace

grid_position_shift::grid_position_shift(const grid_2d_loader& access) : access_(access) {
    if (access_.has_loader()) name = access_.grid_name();
    // Virtual calls made from here reach this class's overrides but not those of a class derived
    // from it, whose part is not yet built.
    attach();
}

grid_position_shift::grid_position_shift(const grid_position_shift& other) : grid_shift(other), access_(other.access_) {
    // The copy builds its own mask check before attach(). choose_check leaves that check alone
    // unless the access has value limits.
    if (missing_value_set()) offsets.values().check = std::make_unique<grid_mask_check>(1.0, missing_value.x);
    attach();
}

void grid_position_shift::clone(std::unique_ptr<transform>& out) const {
    out = std::make_unique<grid_position_shift>(*this);
}

void grid_position_shift::choose_check() {
    position_grid& g = offsets.values();
    if (access_.has_value_limits()) {
        // Component by component, each pair in ascending order.
        const auto first = ascending(access_.x_value_min(), access_.x_value_max());
        // One file holds both components under the one reader's limits.
        const auto second = access_.second_loader() ? ascending(access_.y_value_min(), access_.y_value_max()) : first;
        // With two loaders, x limits 7 and -5 and y limits 2 and 9 give the lower pair {-5, 2} and
        // the upper pair {7, 9}.
        g.check = std::make_unique<grid_min_max_check>(grid_min_max_check::pair{first[0], second[0]},
                                                       grid_min_max_check::pair{first[1], second[1]});
    } else if (!missing_value_set()) {
        // Without limits or a missing value, only the size of an offset can rule it out. The bound
        // is read at this moment, so read_grid_settings has to run earlier to have an effect here.
        g.check = std::make_unique<grid_min_max_check>(grid_min_max_check::pair{-grid_max_value_m, -grid_max_value_m},
                                                       grid_min_max_check::pair{grid_max_value_m, grid_max_value_m});
    }
}

bool grid_position_shift::is_valid_value(const std::vector<double>& values) const {
    // The count is tested first, so a short list is rejected before its elements are touched. The
    // check must exist by then.
    return values.size() >= 2 && offsets.values().check->is_valid_pair(values[0], values[1]);
}

void grid_position_shift::set_grid_values(const std::vector<double>& first, const std::vector<double>& second) {
    cells c;
    to_cells(first, second, c);
    set_grid_data(c);
}

void grid_position_shift::window_index(std::uint32_t& column, std::uint32_t& row) const {
    access_.to_loaded_index(column, row);
}

void grid_position_shift::set_window_edge(std::int32_t cells_per_side) { access_.set_cell_edge(cells_per_side); }

bool grid_position_shift::read_whole(cells& out) {
    std::vector<double> xs, ys;
    // A failed read leaves out as it was.
    if (!access_.read_data(xs, ys)) return false;
    to_cells(xs, ys, out);
    return true;
}

bool grid_position_shift::read_window(std::int32_t column, std::int32_t row, cells& out) {
    std::vector<double> xs, ys;
    if (!access_.read_data(column, row, xs, ys)) return false;
    to_cells(xs, ys, out);
    return true;
}

}  // namespace Orv::geo2
