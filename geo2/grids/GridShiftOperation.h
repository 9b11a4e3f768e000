#pragma once
// The chain nodes of grid shifts: a grid position operation (type 9)
// corrects horizontal positions through a two-file grid access, a grid
// height operation (type 10) heights through one grid loader. Each holds
// the grids of its files, sub-grids below their parents; both sides are in
// the shift's coordinate kind, degrees read as radians.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "geo2/grids/BoundedShift.h"
#include "geo2/grids/Grid2dLoader.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class datum_ellipsoid;
class ellipsoid;

inline constexpr std::int32_t grid_position_operation_type = 9;
inline constexpr std::int32_t grid_height_operation_type = 10;

// Marks of a point the operation could not shift.
inline constexpr std::uint16_t mask_position_not_shifted = 0x0100;
inline constexpr std::uint16_t mask_height_not_shifted = 0x0200;

class grid_shift_operation : public operation {
public:
    void release() override { shifts.clear(); }
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    bool differs_from_datums(const geodetic_datum& a, const geodetic_datum& b) const override {
        return !fits_datums(a, b);
    }
    // The grid runs from b to a: by the file's ellipsoids where they tell
    // the two apart, else by the system names of its header (a grid
    // between datums on one ellipsoid fits both ways by the axes alone).
    bool fits_datums(const geodetic_datum& a, const geodetic_datum& b) const override;

    // The half-edge of every grid's loading window, in nodes.
    virtual void set_window_edge(std::int32_t cells) = 0;
    // Axes of the first grid's file ellipsoids within the tolerance.
    virtual bool source_ellipsoid_fits(const ellipsoid& e, double tolerance) const = 0;
    virtual bool target_ellipsoid_fits(const ellipsoid& e, double tolerance) const = 0;
    // The first grid's file ellipsoids, named after the header's systems;
    // none without a grid.
    virtual const datum_ellipsoid* source_system() const = 0;
    virtual const datum_ellipsoid* target_system() const = 0;

    // Past the end the first grid; none for an empty list.
    bounded_shift* grid_at(std::size_t index) const;
    // The grid covering the point, also one whose file covers it outside
    // the window now loaded.
    bounded_shift* grid_for(const vertex<double>& p);
    // Prepares the covering grid for the point; false when none can.
    bool prepare_grid_for(vertex<double>& p);
    // Shifts the work position by the grid; false, with the point marked
    // and handed to the failure policy, when it cannot.
    bool apply_grids(bounded_shift* grid);

    std::string format_name;
    std::int32_t interpolation = -1;
    std::int32_t fallback = -1;
    std::uint16_t unit_word = 0;
    std::array<double, 3> unit_factors{1.0, 1.0, 1.0};
    double data_mask = 0.0;
    bounded_shift_list shifts;

protected:
    grid_shift_operation(std::uint16_t kind, std::int32_t type, std::uint16_t component, std::int32_t interpolation,
                         std::int32_t fallback, const std::string& format, const std::array<double, 3>& factors,
                         double data_mask);
    // The fields with no grids; the derived copy rebuilds them.
    grid_shift_operation(const grid_shift_operation& other);

    bool is_height() const { return type_ == grid_height_operation_type; }
    // Missing-data marker and interpolation of a new grid, then its place
    // in the list under its parent.
    template <class Reader, class Shift>
    void add_grid(const Reader& reader, Shift& grid, const std::string& parent);

private:
    // Grids are read at Greenwich longitudes, positions hold the longitudes
    // of their datum: the prime meridian (radians) of the datum of a
    // geographic side, 0 for Greenwich or without an owner that knows it.
    double meridian_of(const position_item& side) const;
    // A pair that failed is marked on one side and never answers again.
    bool cached_pair() const { return source_.holds_point() && target_.holds_point(); }
    position_item& refuse(const position_item& p, position_item& out);
};

class grid_position_operation : public grid_shift_operation {
public:
    grid_position_operation(std::uint16_t kind, std::int32_t interpolation, std::int32_t fallback,
                            const std::string& format, const std::array<double, 3>& factors, double data_mask,
                            const std::string& first_file, const std::string& second_file);
    // Rebuilt from the first grid's access: the headers are read again.
    grid_position_operation(const grid_position_operation& other);

    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<grid_position_operation>(*this);
    }
    void set_window_edge(std::int32_t cells) override;
    bool source_ellipsoid_fits(const ellipsoid& e, double tolerance) const override;
    bool target_ellipsoid_fits(const ellipsoid& e, double tolerance) const override;
    const datum_ellipsoid* source_system() const override;
    const datum_ellipsoid* target_system() const override;

    grid_position_shift* position_grid_at(std::size_t index) const;
    grid_position_shift* position_shift_at(const vertex<double>& p);

private:
    void build(const grid_2d_loader& access);
};

class grid_height_operation : public grid_shift_operation {
public:
    grid_height_operation(std::uint16_t kind, std::int32_t interpolation, std::int32_t fallback,
                          const std::string& format, const std::array<double, 3>& factors, double data_mask,
                          const std::string& third_file);
    // Rebuilt from the first grid's reader: the headers are read again.
    grid_height_operation(const grid_height_operation& other);

    void clone(std::unique_ptr<geo2::operation>& out) const override {
        out = std::make_unique<grid_height_operation>(*this);
    }
    void set_window_edge(std::int32_t cells) override;
    bool source_ellipsoid_fits(const ellipsoid& e, double tolerance) const override;
    bool target_ellipsoid_fits(const ellipsoid& e, double tolerance) const override;
    const datum_ellipsoid* source_system() const override;
    const datum_ellipsoid* target_system() const override;

    grid_height_shift* height_grid_at(std::size_t index) const;
    grid_height_shift* height_shift_at(const vertex<double>& p);

private:
    void build(const grid_loader& reader);
};

}  // namespace Orv::geo2
