#pragma once
// Access to a position grid of two values a node, held in one file (NTv2,
// or any format read for positions) or in two, one a component (NADCON
// .los and .las). The geometry, units and window are those of the first
// reader; two readers must describe the same grid.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/GridLoader.h"

namespace Orv::geo2 {

class grid_2d_loader {
public:
    using pairs = grid_loader::pairs;

    grid_2d_loader() = default;
    // Clones each reader.
    grid_2d_loader(const grid_2d_loader& other);
    grid_2d_loader& operator=(const grid_2d_loader& other);
    grid_2d_loader(grid_2d_loader&&) noexcept = default;
    grid_2d_loader& operator=(grid_2d_loader&&) noexcept = default;
    ~grid_2d_loader();

    // One reader of the format for the file; none for an empty name. A
    // format without a grid loader throws geo_error and leaves no reader.
    void create(const std::string& format, const std::string& file);
    // Two readers, of the x and the y file; one when the y name is empty,
    // none when the x name is.
    void create(const std::string& format, const std::string& x_file, const std::string& y_file);
    // Units and null value, then each header and size. Two readers take
    // factors[0] and factors[1] and must give the same columns, rows and
    // limits. Throws geo_error without a reader.
    bool initialize(std::uint16_t flags, const double factors[3], const double& null);
    // Sizes the grid selected last; false when a reader refuses it (or the
    // two no longer agree), and without a reader.
    bool read_header();
    void reset();

    // Forwarded to the readers (both when there are two); without a reader
    // nothing happens and the answers are false, 0 or empty.
    void select_grid(std::uint32_t index);
    void set_cell_edge(std::int32_t half_edge);
    void to_loaded_index(std::uint32_t& column, std::uint32_t& row) const;
    bool is_loaded_at(std::uint32_t column, std::uint32_t row) const;
    // Both readers delivered data.
    bool is_loaded() const;
    bool has_loader() const { return x_ != nullptr; }
    // The readers themselves; the second only when the components are apart.
    grid_loader* first_loader() const { return x_.get(); }
    grid_loader* second_loader() const { return y_.get(); }
    std::int32_t grid_count() const;
    std::uint16_t unit_flags() const;
    double x_value_min() const;
    double x_value_max() const;
    double y_value_min() const;
    double y_value_max() const;
    bool has_value_limits() const;
    double null_value() const;
    double y_null_value() const;
    bool null_active() const;
    bool is_windowed() const;
    std::string grid_name() const;
    std::string parent_name() const;
    std::uint32_t columns() const;
    std::uint32_t rows() const;
    // Both semi-axes within the tolerance (strict).
    bool source_ellipsoid_matches(const ellipsoid& e, double tolerance) const;
    bool target_ellipsoid_matches(const ellipsoid& e, double tolerance) const;

    // Of the first reader; geo_error without a reader.
    const grid_limits& x_limits() const;
    const grid_limits& y_limits() const;
    const grid_limits& x_limits_loaded() const;
    const grid_limits& y_limits_loaded() const;
    const datum_ellipsoid& source_ellipsoid() const;
    const datum_ellipsoid& target_ellipsoid() const;

    // The whole grid, ascending x within ascending y; with two readers the
    // y file is read only after the x file was. geo_error without a reader.
    bool read_data(std::vector<double>& xs, std::vector<double>& ys);
    // Emptied first; with two readers false unless both give as many values.
    bool read_data(pairs& out);
    // The window around the node nearest to the point, or around a node.
    bool read_data_around(const double point[2], std::vector<double>& xs, std::vector<double>& ys);
    bool read_data(std::int32_t column, std::int32_t row, std::vector<double>& xs, std::vector<double>& ys);

private:
    const grid_loader& first(const char* operation) const;
    bool same_geometry() const;

    std::unique_ptr<grid_loader> x_;
    std::unique_ptr<grid_loader> y_;  // only beside x_
};

}  // namespace Orv::geo2
