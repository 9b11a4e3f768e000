#include "geo2/grids/GeoidGrids.h"

#include <cmath>
#include <limits>

#include "geo2/grids/GridShiftOperation.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/TinShift.h"

namespace Orv::geo2 {

namespace {

constexpr std::uint16_t kHeightComponent = 0xF0;

}  // namespace

std::unique_ptr<shift> geoid_grid::make_shift() const { return std::make_unique<shift_grid>(); }

void geoid_grid::configure(geo2::shift& s) const {
    geoid::configure(s);
    s.component_mask = kHeightComponent;
    s.file_format = file_format();
    if (auto* grid = dynamic_cast<shift_grid*>(&s)) grid->third_file = file_path();
    // The model's own no-data marker: the library-wide grid_mask_value would
    // never match the nodes of a file that declares another one. A mask
    // given as 0 already became that setting in the definition.
    s.data_mask = std::fabs(data_mask()) < std::numeric_limits<double>::epsilon() ? 0.0 : data_mask();
}

void geoid_grid::set_cell_edge(std::int32_t cells) {
    if (auto* op = dynamic_cast<grid_shift_operation*>(operation())) op->set_window_edge(cells);
}

void geoid_grid_bilinear::configure(geo2::shift& s) const {
    geoid_grid::configure(s);
    s.interpolation = 0;
}

void geoid_grid_spline::configure(geo2::shift& s) const {
    geoid_grid::configure(s);
    s.interpolation = 1;
}

std::unique_ptr<shift> geoid_tin::make_shift() const { return std::make_unique<shift_tin>(); }

void geoid_tin::configure(geo2::shift& s) const {
    geoid::configure(s);
    s.component_mask = kHeightComponent;
    s.file_format = file_format();
    s.set_file_name(file_path());
}

}  // namespace Orv::geo2
