/*
 * Serves grid shifts by making sure the interpolation grid holds the nodes a point needs before
 * the shift is applied. Derived classes supply the reader; attach must run first, because it takes
 * the limits from the header and decides whether the columns close into a full turn. From then on
 * prepare wraps, snaps and range-tests a point, then loads the whole grid or a window around it.
 * Both loading paths widen periodic data across the seam, set the geometry and then copy the
 * values in. They also record the loaded node range, which window_holds compares with the nodes of
 * the next point to decide whether to read again.
 */
#include "geo2/grids/GridShift.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Orv::geo2 {

namespace {

// Steps no larger than this in magnitude count as zero, which keeps node_count from dividing by
// them.
constexpr double kEpsilon = 2.220446049250313e-16;
// Columns a periodic grid's loaded values run on across its seam: the
// spline's one to the west and two to the east, and one more each side so
// that a point on the first or last column, whose fraction the shifted
// origin may round to just below 1, keeps its 4 x 4 neighbourhood.
constexpr std::int64_t kSeamWest = 2;
constexpr std::int64_t kSeamEast = 3;

// Nodes are intervals plus one; the other half in 1.5 rounds to the nearest count. Limits 0 to 10
// with step 0.1 give 101 even when the quotient comes out slightly below 100. A NaN, negative or
// too large result gives 0.
std::uint32_t node_count(const grid_limits& l) {
    if (!(std::fabs(l.step) > kEpsilon)) return 0;
    const double n = std::trunc((l.max - l.min) / l.step + 1.5);
    return n >= 0.0 && n <= double(std::numeric_limits<std::uint32_t>::max()) ? static_cast<std::uint32_t>(n) : 0;
}

// Onto the limit when the coordinate lies outside it by at most the
// tolerance's fraction of a step.
void snap(double& v, const grid_limits& l) {
    // With step 0.5 and tolerance 0.1 the reach is 0.05: a coordinate 0.03 outside moves onto the
    // limit, one 0.06 outside stays where it is.
    const double reach = l.step * l.tolerance;
    if (v < l.min && l.min - v <= reach) v = l.min;
    else if (v > l.max && v - l.max <= reach) v = l.max;
}

// The nearest node, kept inside [0, count).
std::int64_t nearest_node(double v, const grid_limits& l, std::int64_t count) {
    // Both tests are made on the double, before the cast, so an out-of-range value never reaches
    // the integer conversion; the negated form also sends NaN to node 0. The count must be at
    // least 1, or the upper clamp would give -1.
    const double f = std::round((v - l.min) / l.step);
    if (!(f >= 0.0)) return 0;
    if (!(f < double(count))) return count - 1;
    return static_cast<std::int64_t>(f);
}

// Rows of `core` with columns of two other blocks of the same rows before
// and after them; a block that holds too few values gives missing cells.
template <class T>
struct block {
    // Borrowed, not owned: the vector must outlive the block. Null reads as missing cells.
    const std::vector<T>* values = nullptr;
    std::size_t width = 0;
    std::size_t first = 0;  // first column taken
    std::size_t count = 0;  // columns taken

    T at(std::size_t row, std::size_t k, const T& missing) const {
        // The bound check covers the whole vector, not the row, so first + k must stay below width
        // or the cell comes from the next row.
        const std::size_t i = row * width + first + k;
        return values && i < values->size() ? (*values)[i] : missing;
    }
};

// The result is built in a separate vector, so a caller may assign it to the very vector its
// blocks point to, as both loaders do.
template <class T>
std::vector<T> join_columns(const block<T>& west, const block<T>& core, const block<T>& east, std::size_t rows,
                            const T& missing) {
    std::vector<T> out;
    out.reserve((west.count + core.count + east.count) * rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (const block<T>* b : {&west, &core, &east}) {
            for (std::size_t k = 0; k < b->count; ++k) out.push_back(b->at(r, k, missing));
        }
    }
    return out;
}

}  // namespace

// The periodic flag and the loaded range are not copied. They start as false and as the empty
// range 0 to -1, for which window_holds answers false, until attach and a load set them.
template <class G, class T>
grid_shift<G, T>::grid_shift(const grid_shift& other)
    : bounded_shift(other),
      x_step(other.x_step),
      x_count(other.x_count),
      y_step(other.y_step),
      y_count(other.y_count),
      missing_value(other.missing_value),
      offsets(other.offsets) {}

template <class G, class T>
bool grid_shift<G, T>::missing_value_set() const {
    // Zero stands for "not set"; for a position grid one non-zero component is enough.
    if constexpr (std::is_same_v<T, offset_height<double>>) {
        return missing_value.value != 0.0;
    } else {
        return missing_value.x != 0.0 || missing_value.y != 0.0;
    }
}

template <class G, class T>
void grid_shift<G, T>::attach() {
    if (!has_reader()) return;
    read_reader_header();
    const grid_limits& x = reader_x_limits();
    const grid_limits& y = reader_y_limits();
    const std::uint16_t flags = reader_unit_flags();
    // Columns times step, not max minus min: with a turn of 360, 360 columns of step 1 span 360
    // although first and last node lie 359 apart. A grid that repeats its first column at the end
    // has 361 columns, spans 361 and is not periodic.
    const double span = double(reader_columns()) * x.step;
    periodic_ = is_angular_kind(flags) && reader_columns() > 1 && std::isfinite(span) &&
                std::fabs(span - full_turn) <= 1e-9 * full_turn;
    set_area(x.min, x.max, x.step, y.min, y.max, y.step);
    set_kinds(flags, flags);
    choose_check();
    if (periodic_) set_periodic_area();
}

template <class G, class T>
shift_area grid_shift<G, T>::coverage() const {
    if (!is_dynamic()) return area;
    const grid_limits& x = reader_x_limits();
    const grid_limits& y = reader_y_limits();
    // Ordered by min and max, so limits that run downwards still give a proper rectangle. A
    // periodic grid then gets a full turn, one step more than its last node reaches.
    shift_area whole{std::min(x.min, x.max), std::min(y.min, y.max), std::max(x.min, x.max), std::max(y.min, y.max)};
    if (periodic_) {
        whole.x_min = x.min;
        whole.x_max = x.min + full_turn;
    }
    return whole;
}

template <class G, class T>
void grid_shift<G, T>::set_periodic_area() {
    area.x_min = reader_x_limits().min;
    area.x_max = area.x_min + full_turn;
}

template <class G, class T>
void grid_shift<G, T>::set_area(double x1, double x2, double xs, double y1, double y2, double ys) {
    bounded_shift::set_area(x1, x2, xs, y1, y2, ys);
    G& g = offsets.values();
    if (is_dynamic()) {
        // Values come window by window.
        g.x0 = g.y0 = g.dx = g.dy = 0.0;
        g.x_min = g.y_min = g.x_max = g.y_max = 0.0;
        g.cells.clear();
        g.columns = 0;
        return;
    }
    g.x0 = x1;
    g.y0 = y1;
    g.dx = xs;
    g.dy = ys;
    // Uses the counts as they stand; set_geometry derives new ones from its limits afterwards and
    // resizes again.
    g.resize(x_count, y_count);
}

template <class G, class T>
void grid_shift<G, T>::set_geometry(const grid_limits& x, const grid_limits& y) {
    set_area(x.min, x.max, x.step, y.min, y.max, y.step);
    G& g = offsets.values();
    // Set again after set_area, which zeroes origin and spacing and drops the cells when the grid
    // is read through a window.
    g.x0 = x.min;
    g.y0 = y.min;
    g.dx = x.step;
    g.dy = y.step;
    x_step = x.step;
    y_step = y.step;
    x_count = node_count(x);
    y_count = node_count(y);
    g.resize(x_count, y_count);
}

template <class G, class T>
void grid_shift<G, T>::assign_grid(const grid_shift& other) {
    bounded_shift::assign(other);
    x_step = other.x_step;
    x_count = other.x_count;
    y_step = other.y_step;
    y_count = other.y_count;
    missing_value = other.missing_value;
    // The cells are shared, so the loaded range below must come along: it tells window_holds which
    // nodes those cells cover.
    offsets.share(other.offsets.shared());
    periodic_ = other.periodic_;
    first_column_ = other.first_column_;
    last_column_ = other.last_column_;
    first_row_ = other.first_row_;
    last_row_ = other.last_row_;
}

template <class G, class T>
void grid_shift<G, T>::set_grid_data(const T* values, std::size_t count) {
    G& g = offsets.values();
    for (std::uint32_t r = 0; r < y_count; ++r) {
        for (std::uint32_t c = 0; c < x_count; ++c) {
            // x_count is the row stride, so set_geometry has to run before the values are copied.
            // The cast comes before the product, which could exceed 32 bits on a large grid.
            const std::size_t i = std::size_t(r) * x_count + c;
            g.at(c, r) = i < count ? values[i] : missing_value;
        }
    }
}

template <class G, class T>
bool grid_shift<G, T>::window_holds(double x, double y) const {
    const grid_limits& xl = reader_x_limits();
    const grid_limits& yl = reader_y_limits();
    const double gx = (x - xl.min) / xl.step, gy = (y - yl.min) / yl.step;
    // Keeps the casts below in range and rejects NaN, which fails every comparison.
    if (!(gx >= -1.0 && gx < 4294967296.0 && gy >= -1.0 && gy < 4294967296.0)) return false;
    // Bilinear reads nodes ix and ix + 1; one more to the west keeps a point
    // on the window's first column from a fraction rounded below 0.
    const bool spline = offsets.values().method == grid_method_spline;
    // For a point between columns 10 and 11 bilinear asks for columns 9 to 11, spline for 9 to 12.
    const std::int64_t before = 1, after = spline ? 2 : 1;
    const auto ix = static_cast<std::int64_t>(std::floor(gx)), iy = static_cast<std::int64_t>(std::floor(gy));
    const std::int64_t columns = reader_columns(), rows = reader_rows();
    std::int64_t c0 = ix - before, c1 = ix + after;
    // A window at the grid's edge has all there is on that side; a
    // periodic grid's columns go on across the seam.
    if (!periodic_) {
        c0 = std::max<std::int64_t>(c0, 0);
        c1 = std::min(c1, columns - 1);
    }
    const std::int64_t r0 = std::max<std::int64_t>(iy - before, 0), r1 = std::min(iy + after, rows - 1);
    return first_column_ <= c0 && c1 <= last_column_ && first_row_ <= r0 && r1 <= last_row_;
}

template <class G, class T>
bool grid_shift<G, T>::prepare(vertex<double>& p) {
    if (!has_reader()) return false;
    // A null point (NaN) or an infinite one reaches no index.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const grid_limits& xl = reader_x_limits();
    const grid_limits& yl = reader_y_limits();
    if (is_angular_kind(source_kind())) {
        if (periodic_) {
            // fmod keeps the sign of its dividend, hence the added turn. With x.min -180 and a
            // turn of 360, 190 gives remainder 10 and becomes -170; -190 gives -10, then 350, and
            // becomes 170.
            double r = std::fmod(p.x - xl.min, full_turn);
            if (r < 0.0) r += full_turn;
            p.x = xl.min + r;
        } else {
            p.x = wrap_by_turn(p.x, xl.min, xl.max);
        }
    }
    if (xl.tolerance > 0.0 && yl.tolerance > 0.0) {
        // A periodic grid has no edge in x: a point just past the last column belongs to the cell
        // across the seam and must not be pulled back.
        if (!periodic_) snap(p.x, xl);
        snap(p.y, yl);
    }
    // The end is included because adding a turn to a tiny negative remainder can round to exactly
    // a full turn.
    const double x_end = periodic_ ? xl.min + full_turn : xl.max;
    if (!(p.x >= xl.min && p.x <= x_end && p.y >= yl.min && p.y <= yl.max)) return false;
    if (reader_windowed()) {
        if (!reader_loaded() || !window_holds(p.x, p.y)) load_around_point(p);
    } else {
        load_all();
    }
    return reader_loaded();
}

template <class G, class T>
bool grid_shift<G, T>::ensure_cell(std::uint32_t column, std::uint32_t row) {
    if (!has_reader() || column >= reader_columns() || row >= reader_rows()) return false;
    if (!reader_windowed()) {
        load_all();
    } else if (!(reader_loaded() && reader_is_loaded_at(column, row))) {
        load_around_cell(column, row);
    }
    return true;
}

template <class G, class T>
void grid_shift<G, T>::load_all() {
    if (!has_reader() || reader_loaded()) return;
    std::vector<T> values;
    if (!read_whole(values)) return;
    grid_limits x = reader_x_limits();
    const grid_limits& y = reader_y_limits();
    const std::size_t columns = reader_columns(), rows = reader_rows();
    first_row_ = 0;
    last_row_ = std::int64_t(rows) - 1;
    if (periodic_) {
        values.resize(columns * rows, missing_value);
        // attach calls a grid periodic only with more than one column, so this subtraction cannot
        // wrap below zero.
        const block<T> west{&values, columns, columns - kSeamWest, kSeamWest};
        const block<T> core{&values, columns, 0, columns};
        const block<T> east{&values, columns, 0, kSeamEast};
        values = join_columns(west, core, east, rows, missing_value);
        // The limits must grow with the columns, since set_geometry derives the counts from them:
        // 0 to 359 with step 1 becomes -2 to 362, which is 365 nodes, or 2 + 360 + 3.
        x.min -= kSeamWest * x.step;
        x.max += kSeamEast * x.step;
        first_column_ = -kSeamWest;
        last_column_ = std::int64_t(columns) - 1 + kSeamEast;
    } else {
        first_column_ = 0;
        last_column_ = std::int64_t(columns) - 1;
    }
    set_geometry(x, y);
    set_grid_data(values);
    // set_geometry has just set the area from the widened limits; this brings it back to one turn.
    if (periodic_) set_periodic_area();
}

template <class G, class T>
void grid_shift<G, T>::load_around_point(const vertex<double>& p) {
    if (!has_reader() || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
    const std::int64_t columns = reader_columns(), rows = reader_rows();
    // Needed before nearest_node, which would return -1 for an empty axis.
    if (columns == 0 || rows == 0) return;
    load_around_cell(static_cast<std::uint32_t>(nearest_node(p.x, reader_x_limits(), columns)),
                     static_cast<std::uint32_t>(nearest_node(p.y, reader_y_limits(), rows)));
}

template <class G, class T>
void grid_shift<G, T>::load_around_cell(std::uint32_t column, std::uint32_t row) {
    if (!has_reader()) return;
    const std::int64_t columns = reader_columns(), rows = reader_rows();
    if (columns == 0 || rows == 0) return;
    const std::int64_t c = std::min<std::int64_t>(column, columns - 1), r = std::min<std::int64_t>(row, rows - 1);
    // The window the reader will take (its side, kept inside the grid), so
    // that a periodic grid's missing columns are read from the other end
    // first and the reader ends on the window itself.
    const std::int64_t n = std::min({2 * std::int64_t(std::max(reader_half_edge(), 0)) + 1, columns, rows});
    const std::int64_t c0 = std::clamp<std::int64_t>(c - n / 2, 0, columns - n);
    bool west = periodic_ && c0 == 0;
    bool east = periodic_ && c0 + n == columns;
    std::vector<T> from_east_end, from_west_end, core;
    // A failed read returns before the geometry, the cells or the loaded range of this object
    // change.
    if (west && !read_window(static_cast<std::int32_t>(columns - 1), static_cast<std::int32_t>(r), from_east_end))
        return;
    if (east && !read_window(0, static_cast<std::int32_t>(r), from_west_end)) return;
    if (!read_window(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), core)) return;
    grid_limits x = reader_loaded_x_limits();
    const grid_limits& y = reader_loaded_y_limits();
    const std::int64_t width = node_count(x), height = node_count(y);
    // The position comes from what the reader reports as loaded, rounded to whole nodes because
    // the division may be slightly off.
    const std::int64_t got_c0 = std::llround((x.min - reader_x_limits().min) / x.step);
    const std::int64_t got_r0 = std::llround((y.min - reader_y_limits().min) / y.step);
    // The seam blocks were chosen for the predicted window; if the reader took another one, their
    // columns would not continue it, so they are dropped.
    if (width != n || got_c0 != c0) west = east = false;
    first_column_ = got_c0;
    last_column_ = got_c0 + width - 1;
    first_row_ = got_r0;
    last_row_ = got_r0 + height - 1;
    if (west || east) {
        const std::size_t w = std::size_t(n);
        const std::size_t west_count = west ? std::size_t(std::min<std::int64_t>(kSeamWest, n)) : 0;
        // The block read at the east end finishes on the grid's last column, so its last columns
        // are the ones just west of column 0.
        const block<T> w_block{&from_east_end, w, w - west_count, west_count};
        const block<T> core_block{&core, w, 0, w};
        const block<T> e_block{&from_west_end, w, 0, east ? std::size_t(std::min<std::int64_t>(kSeamEast, n)) : 0};
        core = join_columns(w_block, core_block, e_block, std::size_t(height), missing_value);
        x.min -= double(w_block.count) * x.step;
        x.max += double(e_block.count) * x.step;
        // Seam columns keep running indices: a window 0 to 32 joined on the west becomes -2 to 32,
        // which is how window_holds numbers the nodes of a periodic grid.
        first_column_ -= std::int64_t(w_block.count);
        last_column_ += std::int64_t(e_block.count);
    }
    set_geometry(x, y);
    set_grid_data(core);
}

// The member bodies are in this source file, so a further grid type needs its own instantiation
// here, or its users fail to link.
template class grid_shift<height_grid, offset_height<double>>;
template class grid_shift<position_grid, vertex<double>>;

}  // namespace Orv::geo2
