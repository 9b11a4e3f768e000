/*
 * Joins the general grid shift to a grid_2d_loader: the base asks its questions through the
 * protected reader_ and read_ overrides, and most of them are passed straight to the access. The
 * overrides with code of their own choose the validity check and merge the two components into
 * cells.
 */
#pragma once
// A grid shift of horizontal positions, read through a two-file grid
// access (both components from one file, or one from each of two).

#include <memory>
#include <vector>

#include "geo2/grids/Grid2dLoader.h"
#include "geo2/grids/GridShift.h"

namespace Orv::geo2 {

// Each object holds its own access_, so the references and reader pointers it hands out should not
// be kept beyond its lifetime.
class grid_position_shift : public grid_shift<position_grid, vertex<double>> {
public:
    // Keeps a copy of the access (its loaders cloned) and reads the header.
    explicit grid_position_shift(const grid_2d_loader& access);
    // Written out because the validity check has to be built anew for the copy.
    grid_position_shift(const grid_position_shift& other);

    void clone(std::unique_ptr<transform>& out) const override;
    // The result is a plain copy; no offset is negated here.
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
    std::uint32_t tag() const override { return make_tag('g', 'p', 's', 't'); }

    bool is_valid_value(const std::vector<double>& values) const override;
    bool has_reader() const override { return access_.has_loader(); }
    // first[i] and second[i] become the pairs of the grid.
    virtual void set_grid_values(const std::vector<double>& first, const std::vector<double>& second);
    // Non-const access from a const method: changes made through the pointer affect the reader
    // this shift uses.
    virtual grid_loader* first_reader() const { return access_.first_loader(); }
    // May be null, which choose_check takes to mean that one file holds both components.
    virtual grid_loader* second_reader() const { return access_.second_loader(); }
    virtual void window_index(std::uint32_t& column, std::uint32_t& row) const;
    virtual void set_window_edge(std::int32_t cells);
    const grid_2d_loader& access() const { return access_; }

protected:
    bool read_reader_header() override { return access_.read_header(); }
    void choose_check() override;
    std::uint16_t reader_unit_flags() const override { return access_.unit_flags(); }
    bool reader_loaded() const override { return access_.is_loaded(); }
    bool reader_windowed() const override { return access_.is_windowed(); }
    bool reader_is_loaded_at(std::uint32_t c, std::uint32_t r) const override { return access_.is_loaded_at(c, r); }
    const grid_limits& reader_x_limits() const override { return access_.x_limits(); }
    const grid_limits& reader_y_limits() const override { return access_.y_limits(); }
    const grid_limits& reader_loaded_x_limits() const override { return access_.x_limits_loaded(); }
    const grid_limits& reader_loaded_y_limits() const override { return access_.y_limits_loaded(); }
    std::uint32_t reader_columns() const override { return access_.columns(); }
    std::uint32_t reader_rows() const override { return access_.rows(); }
    // Needs a first loader, since the pointer is followed untested; has_reader() tells whether the
    // access has a loader.
    std::int32_t reader_half_edge() const override { return access_.first_loader()->half_edge; }
    bool read_whole(std::vector<vertex<double>>& out) override;
    bool read_window(std::int32_t column, std::int32_t row, std::vector<vertex<double>>& out) override;

private:
    // Built after the base class, so the base constructor cannot use it. The reader is therefore
    // attached in the constructor bodies.
    grid_2d_loader access_;
};

}  // namespace Orv::geo2
