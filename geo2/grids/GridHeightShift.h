/*
 * Binds the generic grid shift to a single loader of heights: the base asks for header, geometry
 * and cells through the protected overrides, and these pass the questions on to the loader held
 * here. The reading overrides also convert plain doubles to height cells.
 */
#pragma once
// A grid shift of heights, read through one grid loader.

#include <memory>
#include <vector>

#include "geo2/grids/GridShift.h"

namespace Orv::geo2 {

class grid_height_shift : public grid_shift<height_grid, offset_height<double>> {
public:
    // Keeps a clone of the loader and reads its header.
    explicit grid_height_shift(const grid_loader& reader);
    // The new loader clone starts with no data loaded and its stream closed, so the copy reads its
    // own cells.
    grid_height_shift(const grid_height_shift& other);

    // A copy: the operation inverts.
    void clone(std::unique_ptr<transform>& out) const override;
    void inverse(std::unique_ptr<transform>& out) const override { clone(out); }
    std::uint32_t tag() const override { return make_tag('g', 'h', 's', 't'); }
    grid_loader* reader() override { return reader_.get(); }

    bool is_valid_value(const std::vector<double>& values) const override;
    bool has_reader() const override { return reader_ != nullptr; }
    // Takes one height per node and wraps the values as cells before storing them.
    virtual void set_grid_values(const std::vector<double>& values);
    virtual void window_index(std::uint32_t& column, std::uint32_t& row) const;
    virtual void set_window_edge(std::int32_t cells);

protected:
    // This and the overrides below dereference reader_ without a test, so has_reader must hold
    // before the base calls them.
    bool read_reader_header() override { return reader_->read_header_and_size(); }
    void choose_check() override;
    std::uint16_t reader_unit_flags() const override { return reader_->unit_flags; }
    bool reader_loaded() const override { return reader_->loaded; }
    bool reader_windowed() const override { return reader_->windowed; }
    bool reader_is_loaded_at(std::uint32_t c, std::uint32_t r) const override { return reader_->is_loaded_at(c, r); }
    const grid_limits& reader_x_limits() const override { return reader_->x_limits; }
    const grid_limits& reader_y_limits() const override { return reader_->y_limits; }
    const grid_limits& reader_loaded_x_limits() const override { return reader_->loaded_x_limits; }
    const grid_limits& reader_loaded_y_limits() const override { return reader_->loaded_y_limits; }
    std::uint32_t reader_columns() const override { return reader_->columns; }
    std::uint32_t reader_rows() const override { return reader_->rows; }
    std::int32_t reader_half_edge() const override { return reader_->half_edge; }
    bool read_whole(std::vector<offset_height<double>>& out) override;
    bool read_window(std::int32_t column, std::int32_t row, std::vector<offset_height<double>>& out) override;

private:
    // Owned by this shift alone. It is null only in a copy of a shift that had none, which is why
    // window_index and set_window_edge test it.
    std::unique_ptr<grid_loader> reader_;
};

}  // namespace Orv::geo2
