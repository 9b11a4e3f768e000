#pragma once
// One grid of a grid shift operation: an area-bounded shift over a grid
// file's reader and an interpolation grid filled from it, whole or window
// by window. A global angular grid whose columns span a full turn is
// periodic: longitudes are taken modulo the turn and the loaded values run
// on across the seam, so that the last column interpolates towards the
// first.

#include <cstdint>
#include <vector>

#include "geo2/grids/BoundedShift.h"
#include "geo2/grids/Grid.h"
#include "geo2/grids/GridLoader.h"

namespace Orv::geo2 {

template <class G, class T>
class grid_shift : public bounded_shift {
public:
    ~grid_shift() override = default;

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override {
        return offsets.apply(out, in);
    }
    std::uint32_t tag() const override { return make_tag('g', 'd', 'c', 'r'); }
    // Wrap, edge snapping and range test, then the values the point needs.
    // False for a point outside the grid, a non-finite one, and when the
    // values cannot be read.
    bool prepare(vertex<double>& p) override;
    void set_area(double x1, double x2, double x_step, double y1, double y2, double y_step) override;
    // Read through a window, the grid still answers for its whole file:
    // the area is the window loaded, the coverage the file's extent, so
    // that the lookup finds a child sub-grid whose window is elsewhere.
    shift_area coverage() const override;

    virtual void assign_grid(const grid_shift& other);
    // Row by row; cells past the values given take the missing value.
    virtual void set_grid_data(const T* values, std::size_t count);
    virtual void set_grid_data(const std::vector<T>& values) { set_grid_data(values.data(), values.size()); }
    virtual bool is_valid_value(const std::vector<double>& values) const = 0;
    // Makes the node's values loaded; false for a node outside the grid.
    virtual bool ensure_cell(std::uint32_t column, std::uint32_t row);
    virtual void load_all();
    virtual void load_around_cell(std::uint32_t column, std::uint32_t row);
    virtual void load_around_point(const vertex<double>& p);
    // Read through a moving window.
    virtual bool is_dynamic() const { return has_reader() && reader_windowed(); }
    virtual bool has_reader() const { return false; }

    // Limits of what was loaded: area, grid origin and spacing, counts.
    void set_geometry(const grid_limits& x, const grid_limits& y);
    bool is_periodic() const { return periodic_; }

    double x_step = 0.0;
    std::uint32_t x_count = 0;
    double y_step = 0.0;
    std::uint32_t y_count = 0;
    T missing_value{};
    offset_grid<G> offsets;

protected:
    grid_shift() = default;
    // Shares the other's interpolation grid; the reader is the derived
    // class's to copy.
    grid_shift(const grid_shift& other);

    // Header, area, kinds and value check of the reader; at the end of each
    // constructor of a derived class.
    void attach();
    bool missing_value_set() const;

    // What a reader answers; without one, nothing is read.
    virtual bool read_reader_header() { return false; }
    virtual void choose_check() {}
    virtual std::uint16_t reader_unit_flags() const { return 0; }
    virtual bool reader_loaded() const { return false; }
    virtual bool reader_windowed() const { return false; }
    virtual bool reader_is_loaded_at(std::uint32_t /*column*/, std::uint32_t /*row*/) const { return false; }
    virtual const grid_limits& reader_x_limits() const { return no_limits_; }
    virtual const grid_limits& reader_y_limits() const { return no_limits_; }
    virtual const grid_limits& reader_loaded_x_limits() const { return no_limits_; }
    virtual const grid_limits& reader_loaded_y_limits() const { return no_limits_; }
    virtual std::uint32_t reader_columns() const { return 0; }
    virtual std::uint32_t reader_rows() const { return 0; }
    virtual std::int32_t reader_half_edge() const { return 0; }
    // Row by row, ascending x within ascending y.
    virtual bool read_whole(std::vector<T>& /*out*/) { return false; }
    virtual bool read_window(std::int32_t /*column*/, std::int32_t /*row*/, std::vector<T>& /*out*/) { return false; }

private:
    // The nodes the interpolation of (x, y) reads lie in what is loaded.
    bool window_holds(double x, double y) const;
    void set_periodic_area();

    bool periodic_ = false;
    // Node indices of the loaded cells in the reader's grid, the columns
    // across a periodic seam included (below 0 or from the column count on).
    std::int64_t first_column_ = 0;
    std::int64_t last_column_ = -1;
    std::int64_t first_row_ = 0;
    std::int64_t last_row_ = -1;
    static inline const grid_limits no_limits_{};
};

extern template class grid_shift<height_grid, offset_height<double>>;
extern template class grid_shift<position_grid, vertex<double>>;

}  // namespace Orv::geo2
