/*
 * Presents one or two grid loaders as a single source of two-component values: x_ alone reads both
 * components of each node, or x_ and y_ read one each from their own files. The order is create,
 * then initialize, which sets units and reads the headers, then the read calls. Shape, names and
 * ellipsoids are answered from x_, which holds for a pair because differing geometry makes the
 * header calls return false. Without a loader the simple queries give zero, false or empty, while
 * initialize, the limits, the ellipsoid accessors and the data reads throw geo_error.
 */
#include "geo2/grids/Grid2dLoader.h"

#include <cmath>

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;

std::unique_ptr<grid_loader> clone_of(const std::unique_ptr<grid_loader>& g) { return g ? g->clone() : nullptr; }

[[noreturn]] void no_loader(const char* operation) {
    throw geo_error(std::string("grid_2d_loader::") + operation + " - No loader exists for grid file!");
}

// Exact comparison without a tolerance: limits that differ only by rounding count as different.
bool same_limits(const grid_limits& a, const grid_limits& b) {
    return a.min == b.min && a.max == b.max && a.step == b.step;
}

}  // namespace

// Each loader is cloned, so the copy owns its own; an absent one stays absent.
grid_2d_loader::grid_2d_loader(const grid_2d_loader& other) : x_(clone_of(other.x_)), y_(clone_of(other.y_)) {}

grid_2d_loader& grid_2d_loader::operator=(const grid_2d_loader& other) {
    // Needed because the resets below would otherwise destroy the very loaders about to be cloned.
    if (this == &other) return *this;
    x_.reset();
    y_.reset();
    x_ = clone_of(other.x_);
    y_ = clone_of(other.y_);
    return *this;
}

grid_2d_loader::~grid_2d_loader() = default;

// ---- set-up ------------------------------------------------------------------

void grid_2d_loader::create(const std::string& format, const std::string& file) {
    // Old loaders go first, so an empty file name or an unknown format leaves the object without a
    // loader, not with the previous one.
    x_.reset();
    y_.reset();
    if (file.empty()) return;
    x_ = grid_loader_registry::make_grid_loader(format);
    if (x_ == nullptr) throw geo_error("grid_2d_loader::create - Could not create loader for format: '" + format + "'");
    x_->set_file_name(file);
}

void grid_2d_loader::create(const std::string& format, const std::string& x_file, const std::string& y_file) {
    x_.reset();
    y_.reset();
    // Without a first file the second is ignored and no loader is made.
    if (x_file.empty()) return;
    // No second file means that one file carries both components.
    if (y_file.empty()) return create(format, x_file);
    x_ = grid_loader_registry::make_grid_loader(format);
    y_ = grid_loader_registry::make_grid_loader(format);
    if (x_ == nullptr || y_ == nullptr) {
        // Both are dropped before the throw, so that a lone x_ is not later taken for a one-file
        // grid.
        x_.reset();
        y_.reset();
        throw geo_error("grid_2d_loader::create - Could not create loader for format: '" + format + "'");
    }
    x_->set_file_name(x_file);
    y_->set_file_name(y_file);
}

// Both loaders must exist; the callers have handled the one-file case before.
bool grid_2d_loader::same_geometry() const {
    return x_->columns == y_->columns && x_->rows == y_->rows && same_limits(x_->x_limits, y_->x_limits) &&
           same_limits(x_->y_limits, y_->y_limits);
}

bool grid_2d_loader::initialize(std::uint16_t flags, const double factors[3], const double& null) {
    if (!x_) no_loader("initialize");
    // The first loader's value size serves both files, which create opened with the same format.
    const std::int32_t b = x_->value_size();
    if (!y_) {
        x_->set_units(flags, factors, null);
        // Two values a node in one file: a value size of 4 asks for 8. With two files each is
        // asked for b alone.
        return x_->read_header_and_size(2 * b);
    }
    x_->set_unit_factor(flags, factors[0], null);
    const bool x_ok = x_->read_header_and_size(b);
    y_->set_unit_factor(flags, factors[1], null);
    // Read into a variable of its own, not inside the && below, so that the second header is read
    // even when the first fails.
    const bool y_ok = y_->read_header_and_size(b);
    // Two files of different geometry would pair the components of
    // different nodes.
    return x_ok && y_ok && same_geometry();
}

// Reads the headers again without touching the units, and answers a missing loader with false
// where initialize throws.
bool grid_2d_loader::read_header() {
    if (!x_) return false;
    const std::int32_t b = x_->value_size();
    if (!y_) return x_->read_header_and_size(2 * b);
    const bool x_ok = x_->read_header_and_size(b);
    const bool y_ok = y_->read_header_and_size(b);
    return x_ok && y_ok && same_geometry();
}

void grid_2d_loader::reset() {
    if (x_) x_->reset();
    if (y_) y_->reset();
}

// ---- forwarding ----------------------------------------------------------------

void grid_2d_loader::select_grid(std::uint32_t index) {
    // The same index goes to both loaders, so a pair of files has to list its grids in the same
    // order.
    if (x_) x_->select_grid(index);
    if (y_) y_->select_grid(index);
}

void grid_2d_loader::set_cell_edge(std::int32_t half_edge) {
    if (x_) x_->set_cell_edge(half_edge);
    if (y_) y_->set_cell_edge(half_edge);
}

void grid_2d_loader::to_loaded_index(std::uint32_t& column, std::uint32_t& row) const {
    // Only the first loader converts, as a pair shares its geometry; without a loader the indices
    // stay as they came.
    if (x_) x_->to_loaded_index(column, row);
}

bool grid_2d_loader::is_loaded_at(std::uint32_t column, std::uint32_t row) const {
    return x_ && x_->is_loaded_at(column, row);
}

// A pair counts as loaded only when both halves are.
bool grid_2d_loader::is_loaded() const { return x_ && x_->loaded && (!y_ || y_->loaded); }

std::int32_t grid_2d_loader::grid_count() const { return x_ ? x_->grid_count : 0; }
std::uint16_t grid_2d_loader::unit_flags() const { return x_ ? x_->unit_flags : 0; }
double grid_2d_loader::x_value_min() const { return x_ ? x_->value_limits.min : 0.0; }
double grid_2d_loader::x_value_max() const { return x_ ? x_->value_limits.max : 0.0; }
// Zero in the one-file case too, where there is no second loader to ask.
double grid_2d_loader::y_value_min() const { return y_ ? y_->value_limits.min : 0.0; }
double grid_2d_loader::y_value_max() const { return y_ ? y_->value_limits.max : 0.0; }
// Judged by the first loader alone; equal limits, such as 0 and 0, count as none.
bool grid_2d_loader::has_value_limits() const { return x_ && x_->value_limits.max > x_->value_limits.min; }
double grid_2d_loader::null_value() const { return x_ ? x_->null_value : 0.0; }
double grid_2d_loader::y_null_value() const { return y_ ? y_->null_value : 0.0; }
// A null value of 0 means that none is in use, so a grid's real zeros are not taken for missing.
bool grid_2d_loader::null_active() const { return x_ && std::fabs(x_->null_value) > kEpsilon; }
bool grid_2d_loader::is_windowed() const { return x_ && x_->windowed; }
std::string grid_2d_loader::grid_name() const { return x_ ? x_->grid_name : std::string(); }
std::string grid_2d_loader::parent_name() const { return x_ ? x_->parent_name : std::string(); }
std::uint32_t grid_2d_loader::columns() const { return x_ ? x_->columns : 0; }
std::uint32_t grid_2d_loader::rows() const { return x_ ? x_->rows : 0; }

bool grid_2d_loader::source_ellipsoid_matches(const ellipsoid& e, double tolerance) const {
    return x_ && x_->source_ellipsoid.equals(e, tolerance);
}

bool grid_2d_loader::target_ellipsoid_matches(const ellipsoid& e, double tolerance) const {
    return x_ && x_->target_ellipsoid.equals(e, tolerance);
}

// ---- accessors -------------------------------------------------------------------

const grid_loader& grid_2d_loader::first(const char* operation) const {
    // The operation's name only serves the error text. The accessors below return references into
    // this loader, which end when create or an assignment replaces it.
    if (!x_) no_loader(operation);
    return *x_;
}

const grid_limits& grid_2d_loader::x_limits() const { return first("x_limits").x_limits; }
const grid_limits& grid_2d_loader::y_limits() const { return first("y_limits").y_limits; }
const grid_limits& grid_2d_loader::x_limits_loaded() const { return first("x_limits_loaded").loaded_x_limits; }
const grid_limits& grid_2d_loader::y_limits_loaded() const { return first("y_limits_loaded").loaded_y_limits; }
const datum_ellipsoid& grid_2d_loader::source_ellipsoid() const { return first("source_ellipsoid").source_ellipsoid; }
const datum_ellipsoid& grid_2d_loader::target_ellipsoid() const { return first("target_ellipsoid").target_ellipsoid; }

// ---- data ------------------------------------------------------------------------

bool grid_2d_loader::read_data(std::vector<double>& xs, std::vector<double>& ys) {
    if (!x_) no_loader("read_data");
    if (!y_) return x_->read_all_split(xs, ys);
    // When the first read fails the second is not tried, so after false xs and ys need not match.
    return x_->read_all_values(xs) && y_->read_all_values(ys);
}

bool grid_2d_loader::read_data(pairs& out) {
    if (!x_) no_loader("read_data");
    out.clear();
    if (!y_) return x_->read_all_pairs(out);
    std::vector<double> xs, ys;
    // Unequal lengths would pair values of different nodes; on any failure here out stays empty.
    if (!x_->read_all_values(xs) || !y_->read_all_values(ys) || xs.size() != ys.size()) return false;
    out.reserve(xs.size());
    // Paired by position: xs of 1, 2 and ys of 5, 6 give (1, 5), (2, 6).
    for (std::size_t i = 0; i < xs.size(); ++i) out.emplace_back(xs[i], ys[i]);
    return true;
}

bool grid_2d_loader::read_data_around(const double point[2], std::vector<double>& xs, std::vector<double>& ys) {
    if (!x_) no_loader("read_data_around");
    if (!y_) return x_->read_split_around(point, xs, ys);
    // Both loaders get the whole point, not one coordinate each, since each has to find the place
    // in its own file.
    return x_->read_values_around(point, xs) && y_->read_values_around(point, ys);
}

bool grid_2d_loader::read_data(std::int32_t column, std::int32_t row, std::vector<double>& xs,
                               std::vector<double>& ys) {
    if (!x_) no_loader("read_data");
    if (!y_) return x_->read_split_around(column, row, xs, ys);
    // The window is chosen by node here instead of by point; both files get the same column and
    // row, so that their values match by position.
    return x_->read_values_around(column, row, xs) && y_->read_values_around(column, row, ys);
}

}  // namespace Orv::geo2
