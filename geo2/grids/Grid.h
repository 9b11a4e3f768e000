#pragma once
// A regular grid of correction values, its two interpolations (bilinear
// with rules for missing corners, Catmull-Rom spline), the checks that tell
// a usable stored value from a missing one, and the transform that
// subtracts the interpolated value from a point.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geo2/operations/Transform.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

// One height offset a node.
template <class T>
struct offset_height {
    T value{};
    friend bool operator==(const offset_height&, const offset_height&) = default;
};

// ---- value checks ---------------------------------------------------------------

// Accepts every value.
class grid_data_check {
public:
    grid_data_check() = default;
    grid_data_check(const grid_data_check&) = default;
    grid_data_check& operator=(const grid_data_check&) = default;
    virtual ~grid_data_check() = default;

    virtual const grid_data_check& self(double /*unused*/) const { return *this; }
    virtual std::unique_ptr<grid_data_check> clone() const { return std::make_unique<grid_data_check>(*this); }
    virtual bool is_valid_pair(double first, double second) const { return is_valid(first) && is_valid(second); }
    virtual bool is_valid(double /*value*/) const { return true; }
};

// Rejects values within 1e-4 of the mask value (and NaN, which is within
// nothing).
class grid_mask_check : public grid_data_check {
public:
    grid_mask_check() = default;
    grid_mask_check(double factor, double mask_value) : factor_(factor), mask_value_(mask_value) {}

    std::unique_ptr<grid_data_check> clone() const override { return std::make_unique<grid_mask_check>(*this); }
    bool is_valid_pair(double first, double second) const override { return is_valid(first) && is_valid(second); }
    bool is_valid(double value) const override;
    virtual void assign(const grid_mask_check& other);
    virtual double factor() const { return factor_; }
    virtual double mask_value() const { return mask_value_; }
    // A zero factor counts as 1; the mask value is scaled by it.
    virtual void apply_factor();

private:
    double factor_ = 1.0;
    double mask_value_ = 0.0;
};

// Accepts values between a minimum and a maximum, per component.
class grid_min_max_check : public grid_data_check {
public:
    using pair = std::array<double, 2>;

    grid_min_max_check() = default;
    grid_min_max_check(const pair& minimum, const pair& maximum) : minimum_(minimum), maximum_(maximum) {}

    std::unique_ptr<grid_data_check> clone() const override { return std::make_unique<grid_min_max_check>(*this); }
    bool is_valid_pair(double first, double second) const override;
    bool is_valid(double value) const override;
    virtual void assign(const grid_min_max_check& other);
    virtual const pair& factors() const { return factors_; }
    virtual const pair& minimum() const { return minimum_; }
    virtual const pair& maximum() const { return maximum_; }
    void set_factors(const pair& factors) { factors_ = factors; }
    // Zero factors count as 1; each component's limits are scaled by its
    // factor and put back in order.
    virtual void apply_factors();

private:
    pair factors_{1.0, 1.0};
    pair minimum_{0.0, 0.0};
    pair maximum_{0.0, 0.0};
};

// ---- the grid ---------------------------------------------------------------

template <class T, class Container = std::vector<T>>
class grid {
public:
    using cell_type = T;

    grid() = default;
    grid(const grid&) = default;
    grid& operator=(const grid&) = default;
    virtual ~grid() = default;

    std::uint32_t rows() const { return columns == 0 ? 0 : static_cast<std::uint32_t>(cells.size() / columns); }
    // geo_error for a column or a row outside the grid: an index past a
    // row's end must not read the next row.
    const T& at(std::uint32_t column, std::uint32_t row) const;
    T& at(std::uint32_t column, std::uint32_t row);
    // New cells are zero; the extent reaches one spacing past the last node.
    void resize(std::uint32_t columns, std::uint32_t rows);

    Container cells = Container(1);
    std::uint32_t columns = 1;
    double x0 = 0.0;
    double y0 = 0.0;
    double dx = 1.0;
    double dy = 1.0;
    double x_min = 0.0;
    double y_min = 0.0;
    double x_max = 0.0;
    double y_max = 0.0;
};

inline constexpr std::int32_t grid_method_bilinear = 0;
inline constexpr std::int32_t grid_method_spline = 1;

// throw_exception: a point without a value raises undefined_result; when
// false it gets a cell of NaN instead.
template <class T, bool throw_exception = true, class Container = std::vector<T>>
class grid_interpolate : public grid<T, Container> {
public:
    grid_interpolate();
    grid_interpolate(const grid_interpolate& other);
    grid_interpolate& operator=(const grid_interpolate& other);
    ~grid_interpolate() override = default;

    virtual T interpolate(double x, double y) const;
    T bilinear(double x, double y) const;
    T spline(double x, double y) const;
    bool is_valid(const T& cell) const;

    // Catmull-Rom weights of the nodes -1, 0, 1 and 2 for the fraction t.
    static std::array<double, 4> spline_weights(double t);

    std::int32_t method = grid_method_bilinear;  // 1 spline, other values none
    std::int32_t fallback = -1;                  // 0 bilinear, other values none
    std::unique_ptr<grid_data_check> check;

private:
    T undefined(double x, double y) const;
};

// Subtracts the interpolated value: heights for height grids, both
// horizontal coordinates for position grids. Copies share the grid.
template <class G>
class offset_grid : public transform {
public:
    offset_grid() : grid_(std::make_shared<G>()) {}
    explicit offset_grid(std::shared_ptr<G> g) : grid_(std::move(g)) {}

    vertex<double>& apply(vertex<double>& out, const vertex<double>& in) const override;
    void clone(std::unique_ptr<transform>& out) const override { out = std::make_unique<offset_grid>(grid_); }
    // Inversion is the operation's (it iterates); geo_error here.
    void inverse(std::unique_ptr<transform>& out) const override;
    std::uint32_t tag() const override { return make_tag('c', 'g', 'r', 'd'); }

    G& values() { return *grid_; }
    const G& values() const { return *grid_; }
    const std::shared_ptr<G>& shared() const { return grid_; }
    void share(const std::shared_ptr<G>& g) { grid_ = g; }

private:
    std::shared_ptr<G> grid_;
};

using height_grid = grid_interpolate<offset_height<double>>;
using position_grid = grid_interpolate<vertex<double>>;

extern template class grid<offset_height<double>>;
extern template class grid<vertex<double>>;
extern template class grid_interpolate<offset_height<double>>;
extern template class grid_interpolate<vertex<double>>;
extern template class grid_interpolate<offset_height<double>, false>;
extern template class grid_interpolate<vertex<double>, false>;
extern template class offset_grid<height_grid>;
extern template class offset_grid<position_grid>;

}  // namespace Orv::geo2
