/*
 * Interpolates correction values from a regular grid and subtracts them from points.
 * offset_grid::apply asks the grid for a value, interpolate chooses bilinear or spline by the
 * method, and both test the nodes they use with the check object and hand points without a value
 * to undefined. The cell_math specialisations let the same formulas serve single heights and
 * horizontal pairs. Origin and spacing have to be set before resize, which derives the extent from
 * them.
 */
#include "geo2/grids/Grid.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

// An absolute tolerance, not scaled along with the mask: for a mask of 9999, 9999.00005 counts as
// missing and 9999.001 as a value.
constexpr double kMaskTolerance = 1e-4;

// Cell arithmetic of the two cell kinds; a position cell keeps z at 0.
template <class T>
struct cell_math;

// The base a of lin is separate from the difference b - c, so that the slope of one edge can be
// added to a point already found on another, as the three-corner cases of bilinear do.
template <>
struct cell_math<offset_height<double>> {
    using C = offset_height<double>;
    // a + s (b - c)
    static C lin(const C& a, double s, const C& b, const C& c) { return {a.value + s * (b.value - c.value)}; }
    static void add(C& sum, double w, const C& v) { sum.value += w * v.value; }
    static bool valid(const grid_data_check& k, const C& v) { return k.is_valid(v.value); }
    static C nan() { return {std::numeric_limits<double>::quiet_NaN()}; }
};

template <>
struct cell_math<vertex<double>> {
    using C = vertex<double>;
    static C lin(const C& a, double s, const C& b, const C& c) {
        return {a.x + s * (b.x - c.x), a.y + s * (b.y - c.y), 0.0};
    }
    static void add(C& sum, double w, const C& v) {
        sum.x += w * v.x;
        sum.y += w * v.y;
    }
    // One missing component makes the whole node missing; z is not looked at.
    static bool valid(const grid_data_check& k, const C& v) { return k.is_valid_pair(v.x, v.y); }
    static C nan() {
        const double n = std::numeric_limits<double>::quiet_NaN();
        return {n, n, 0.0};
    }
};

// floor(f) as a node index; false for a fraction that has none (negative,
// too large, NaN), so that no index is formed from it.
bool node_of(double f, std::uint32_t& index) {
    // Written as a negated range test because NaN fails each comparison. The upper bound keeps the
    // index at 4294967294 or less, so the conversion cannot overflow.
    if (!(f >= 0.0 && f < 4294967295.0)) return false;
    index = static_cast<std::uint32_t>(std::floor(f));
    return true;
}

}  // namespace

// ---- checks -------------------------------------------------------------------

bool grid_mask_check::is_valid(double value) const { return std::fabs(mask_value_ - value) > kMaskTolerance; }

// Copies factor and mask as they stand; a mask already scaled stays scaled.
void grid_mask_check::assign(const grid_mask_check& other) {
    factor_ = other.factor_;
    mask_value_ = other.mask_value_;
}

// Scales in place, so a second call scales again: factor 0.001 turns a mask of -9999 into -9.999,
// and then into -0.009999.
void grid_mask_check::apply_factor() {
    if (factor_ == 0.0) factor_ = 1.0;
    mask_value_ *= factor_;
}

// A single value is held against the first component's limits, ends included; NaN fails.
bool grid_min_max_check::is_valid(double value) const { return minimum_[0] <= value && value <= maximum_[0]; }

bool grid_min_max_check::is_valid_pair(double first, double second) const {
    return is_valid(first) && minimum_[1] <= second && second <= maximum_[1];
}

void grid_min_max_check::assign(const grid_min_max_check& other) {
    factors_ = other.factors_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
}

void grid_min_max_check::apply_factors() {
    for (int i = 0; i < 2; ++i) {
        if (factors_[i] == 0.0) factors_[i] = 1.0;
        minimum_[i] *= factors_[i];
        maximum_[i] *= factors_[i];
        // A negative factor turns the limits round: 2 to 5 with factor -1 becomes -2 to -5, which
        // without the swap would accept nothing.
        if (minimum_[i] > maximum_[i]) std::swap(minimum_[i], maximum_[i]);
    }
}

// ---- grid ---------------------------------------------------------------------

template <class T, class C>
const T& grid<T, C>::at(std::uint32_t column, std::uint32_t row) const {
    if (column >= columns || row >= rows()) throw geo_error("geo2::grid has invalid index");
    // Widened before the multiplication, so that a large grid's cell number does not wrap at 32
    // bits.
    return cells[std::size_t(row) * columns + column];
}

template <class T, class C>
T& grid<T, C>::at(std::uint32_t column, std::uint32_t row) {
    // Shares the const version's index check; the cast is sound because this object is not const.
    return const_cast<T&>(static_cast<const grid&>(*this).at(column, row));
}

template <class T, class C>
void grid<T, C>::resize(std::uint32_t new_columns, std::uint32_t new_rows) {
    // Cells keep their place in the row-by-row sequence, not their node. Going from 2 to 3
    // columns, the third cell moves from column 0 of row 1 to column 2 of row 0, so values must be
    // refilled when the column count changes.
    cells.resize(std::size_t(new_columns) * new_rows, T{});
    columns = new_columns;
    x_min = x0;
    y_min = y0;
    // With x0 = 10, dx = 0.5 and 3 columns the last node lies at 11 and x_max is 11.5. The new
    // column count has to be stored before this point, since rows() divides by it.
    x_max = x0 + dx * columns;
    y_max = y0 + dy * rows();
}

// ---- interpolation ------------------------------------------------------------------

template <class T, bool E, class C>
grid_interpolate<T, E, C>::grid_interpolate() : check(std::make_unique<grid_data_check>()) {}

// The check is cloned, so copies can change theirs independently; the source's check must not be
// null.
template <class T, bool E, class C>
grid_interpolate<T, E, C>::grid_interpolate(const grid_interpolate& other)
    : grid<T, C>(other), method(other.method), fallback(other.fallback), check(other.check->clone()) {}

template <class T, bool E, class C>
grid_interpolate<T, E, C>& grid_interpolate<T, E, C>::operator=(const grid_interpolate& other) {
    if (this == &other) return *this;
    grid<T, C>::operator=(other);
    method = other.method;
    fallback = other.fallback;
    check = other.check->clone();
    return *this;
}

template <class T, bool E, class C>
T grid_interpolate<T, E, C>::undefined(double x, double y) const {
    // Decided at compile time: the throwing kind never returns from here, so callers may use the
    // call as a plain return value in both kinds.
    if constexpr (E) {
        throw undefined_result(vertex<double>{x, y, 0.0});
    } else {
        return cell_math<T>::nan();
    }
}

template <class T, bool E, class C>
bool grid_interpolate<T, E, C>::is_valid(const T& cell) const {
    return cell_math<T>::valid(*check, cell);
}

template <class T, bool E, class C>
std::array<double, 4> grid_interpolate<T, E, C>::spline_weights(double t) {
    const double t2 = t * t, t3 = t2 * t;
    return {t2 - t / 2 - t3 / 2, 1 - 2.5 * t2 + 1.5 * t3, 2 * t2 + t / 2 - 1.5 * t3, t3 / 2 - t2 / 2};
}

template <class T, bool E, class C>
T grid_interpolate<T, E, C>::interpolate(double x, double y) const {
    if (method == grid_method_spline) return spline(x, y);
    if (method == grid_method_bilinear) return bilinear(x, y);
    return undefined(x, y);
}

template <class T, bool E, class C>
T grid_interpolate<T, E, C>::bilinear(double x, double y) const {
    using M = cell_math<T>;
    // Non-finite points are refused before any comparison could let them by.
    if (!std::isfinite(x) || !std::isfinite(y)) return undefined(x, y);
    if (x < this->x_min || y < this->y_min || x > this->x_max || y > this->y_max) return undefined(x, y);
    // Position in units of nodes: with x0 = 10 and dx = 0.5, x = 10.75 gives fx = 1.5, hence
    // column 1 and tx = 0.5.
    const double fx = (x - this->x0) / this->dx, fy = (y - this->y0) / this->dy;
    std::uint32_t ix = 0, iy = 0;
    if (!node_of(fx, ix) || !node_of(fy, iy)) return undefined(x, y);
    const double tx = fx - ix, ty = fy - iy;
    // On a node its own value decides, even when neighbours are missing or lie outside the grid.
    if (tx == 0.0 && ty == 0.0) {
        const T& node = this->at(ix, iy);
        return is_valid(node) ? node : undefined(x, y);
    }
    const T& a = this->at(ix, iy);
    // Past the last column or row there is no neighbour, though the extent set by resize still
    // admits such points; the missing corner is treated like a masked one.
    const bool east = std::uint64_t(ix) + 1 < this->columns;
    const bool north = std::uint64_t(iy) + 1 < this->rows();
    static const T none{};
    const T& b = east ? this->at(ix + 1, iy) : none;
    const T& c = north ? this->at(ix, iy + 1) : none;
    const T& d = east && north ? this->at(ix + 1, iy + 1) : none;
    // One bit a usable corner: 1 for a (the cell's own node), 2 for b (next column), 4 for c (next
    // row), 8 for d (both). An absent corner's placeholder never sets its bit, so no case below
    // reads it.
    const int mask = (is_valid(a) ? 1 : 0) | (east && is_valid(b) ? 2 : 0) | (north && is_valid(c) ? 4 : 0) |
                     (east && north && is_valid(d) ? 8 : 0);
    // Along a diagonal, within half a cell of it.
    const auto diagonal_ad = [&]() -> T {
        // The root mean square of tx and ty is the fraction from a to d: tx = 0.6 and ty = 0.2
        // give about 0.447, and the far corner gives 1.
        if (std::fabs(tx - ty) > 0.5) return undefined(x, y);
        return M::lin(a, std::sqrt((tx * tx + ty * ty) / 2), d, a);
    };
    const auto diagonal_cb = [&]() -> T {
        // The same measure started at c, from where the fractions are tx and 1 - ty: tx = 0.2 and
        // ty = 0.6 give about 0.316 of the way to b.
        if (std::fabs(tx - (1 - ty)) > 0.5) return undefined(x, y);
        return M::lin(c, std::sqrt((tx * tx + (1 - ty) * (1 - ty)) / 2), b, c);
    };
    switch (mask) {
        // With a = 10, b = 14, c = 20, d = 24, tx = 0.25 and ty = 0.5, lower is 11, upper is 21
        // and the result 16.
        case 15: {
            const T lower = M::lin(a, tx, b, a);
            const T upper = M::lin(c, tx, d, c);
            return M::lin(lower, ty, upper, lower);
        }
        // A single usable corner gives its value to the whole cell, without a distance limit.
        case 1: return a;
        case 2: return b;
        case 4: return c;
        case 8: return d;
        // Two corners on one edge: interpolated along that edge, and only in the half of the cell
        // next to it, the middle line included.
        case 3: return ty > 0.5 ? undefined(x, y) : M::lin(a, tx, b, a);
        case 5: return tx > 0.5 ? undefined(x, y) : M::lin(a, ty, c, a);
        case 10: return tx < 0.5 ? undefined(x, y) : M::lin(b, ty, d, b);
        case 12: return ty < 0.5 ? undefined(x, y) : M::lin(c, tx, d, c);
        case 9: return diagonal_ad();
        case 6: return diagonal_cb();
        // Three corners: inside their triangle the plane through them, beyond it the diagonal
        // opposite the missing corner with its own limit. With a = 10, b = 14, c = 20, tx = 0.25
        // and ty = 0.5 the plane gives 10 + 1 + 5 = 16.
        case 7: return tx + ty < 1 ? M::lin(M::lin(a, tx, b, a), ty, c, a) : diagonal_cb();
        case 11: return tx > ty ? M::lin(M::lin(b, ty, d, b), 1 - tx, a, b) : diagonal_ad();
        case 13: return ty > tx ? M::lin(M::lin(c, 1 - ty, a, c), tx, d, c) : diagonal_ad();
        case 14: return tx + ty > 1 ? M::lin(M::lin(d, 1 - tx, c, d), 1 - ty, b, d) : diagonal_cb();
        default: return undefined(x, y);
    }
}

template <class T, bool E, class C>
T grid_interpolate<T, E, C>::spline(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return undefined(x, y);
    const double fx = (x - this->x0) / this->dx, fy = (y - this->y0) / this->dy;
    std::uint32_t ix = 0, iy = 0;
    const bool indexed = node_of(fx, ix) && node_of(fy, iy);
    if (indexed && fx == ix && fy == iy) {
        const T& node = this->at(ix, iy);
        return is_valid(node) ? node : undefined(x, y);
    }
    // Held as doubles so that subtracting 2 below cannot wrap round in a grid of fewer than two
    // columns or rows.
    const double columns = this->columns, rows = this->rows();
    // The sixteen nodes run from one before to two after the cell's own. With 5 columns fx must be
    // in 1 to below 3, so columns 0 to 4 are reached; this also covers the unchecked cell access
    // below.
    if (indexed && fx >= 1 && fx < columns - 2 && fy >= 1 && fy < rows - 2) {
        const std::array<double, 4> wx = spline_weights(fx - ix), wy = spline_weights(fy - iy);
        T sum{};
        bool complete = true;
        for (std::uint32_t i = 0; i < 4 && complete; ++i) {
            for (std::uint32_t j = 0; j < 4; ++j) {
                const T& v = this->cells[std::size_t(iy + i - 1) * this->columns + (ix + j - 1)];
                if (!is_valid(v)) {
                    // The break leaves only the inner loop; the flag stops the outer one.
                    complete = false;
                    break;
                }
                cell_math<T>::add(sum, wy[i] * wx[j], v);
            }
        }
        // A partial sum is dropped, because the weights add up to 1 only over all sixteen nodes.
        if (complete) return sum;
    }
    // Near the border or a missing node the fallback decides; its default of -1 means no value.
    // The bilinear path makes its own extent and corner tests.
    return fallback == grid_method_bilinear ? bilinear(x, y) : undefined(x, y);
}

// ---- the offset transform ----------------------------------------------------------

template <class G>
vertex<double>& offset_grid<G>::apply(vertex<double>& out, const vertex<double>& in) const {
    // Fetched before out is written, so out may be the same object as in, and an exception leaves
    // out unchanged.
    const auto d = grid_->interpolate(in.x, in.y);
    if constexpr (std::is_same_v<typename G::cell_type, offset_height<double>>) {
        out = {in.x, in.y, in.z - d.value};
    } else {
        out = {in.x - d.x, in.y - d.y, in.z};
    }
    return out;
}

template <class G>
void offset_grid<G>::inverse(std::unique_ptr<transform>& /*out*/) const {
    throw geo_error("geo2::error: offset grid has no inverse");
}

// The member templates are defined in this file alone, so a further cell type needs its
// instantiation here and the matching extern line in the header.
template class grid<offset_height<double>>;
template class grid<vertex<double>>;
template class grid_interpolate<offset_height<double>>;
template class grid_interpolate<vertex<double>>;
template class grid_interpolate<offset_height<double>, false>;
template class grid_interpolate<vertex<double>, false>;
template class offset_grid<height_grid>;
template class offset_grid<position_grid>;

}  // namespace Orv::geo2
