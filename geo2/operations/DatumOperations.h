#pragma once
// The operations the datums make: geographic to geocentric on a geodetic
// datum, projected to height through the models of a vertical datum, and
// projected to local grid on an engineering datum.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/items/PrimeMeridian.h"
#include "geo2/operations/LongitudeRotation.h"
#include "geo2/operations/Operation.h"
#include "geo2/projections/Geocentric.h"

namespace Orv::geo2 {

class geodetic_datum;
class vertical_datum;

// Geographic coordinates of the datum (longitude from its prime meridian)
// to geocentric ones on its ellipsoid and back; the longitude is turned to
// Greenwich on the way in and back on the way out.
class geodetic_datum_operation : public operation {
public:
    // Named after the ellipsoid.
    geodetic_datum_operation(const datum_ellipsoid& e, const prime_meridian& meridian);
    // The datum's name, ellipsoid and meridian (the datum's operation).
    explicit geodetic_datum_operation(const geodetic_datum& datum);
    // The datum's ellipsoid by its semi-major axis and e², and the prime
    // meridian's longitude in radians.
    geodetic_datum_operation(const std::string& datum_name, double semi_major_axis, double e2,
                             double meridian_longitude);
    geodetic_datum_operation(const geodetic_datum_operation& other);

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    double semi_major_axis() const { return forward_conversion_.ellipsoid().a(); }
    double e2() const { return forward_conversion_.e2(); }
    // The meridian's longitude; no rotation when it is 0.
    bool rotates() const { return rotate_; }
    double rotation() const { return to_greenwich_.increments().x; }
    const geographic_to_geocentric& forward_conversion() const { return forward_conversion_; }
    const geocentric_to_geographic& reverse_conversion() const { return reverse_conversion_; }

private:
    geodetic_datum_operation(const std::string& name, const ellipsoid& e, double meridian_longitude);

    geographic_to_geocentric forward_conversion_;
    geocentric_to_geographic reverse_conversion_;
    longitude_rotation from_greenwich_;
    longitude_rotation to_greenwich_;
    bool rotate_;
};

// Ellipsoidal heights (0x10) of the reference CRS to heights above the
// vertical datum (0x20) and back, by summing the height differences of the
// datum's models, each evaluated at the input point. The list refers to the
// models' operations without owning them: each belongs to its model.
class vertical_datum_operation : public operation {
public:
    // The fresh operation of each model present, in order.
    explicit vertical_datum_operation(const vertical_datum& datum);
    // The operation of each non-null builder, in order (not owned).
    explicit vertical_datum_operation(const std::vector<operation_builder*>& models);
    vertical_datum_operation(const vertical_datum_operation&) = default;

    // Empties the list; the operations stay with their models.
    void release() override { clear_operations(); }
    // The clone shares the sub-operations.
    void clone(std::unique_ptr<operation>& out) const override;
    // The sub-operations follow the owner.
    void set_owner(operation_owner* owner) override;
    // Itself for its type code and the source's CRS; the kind is not looked at.
    operation* find(std::int32_t type, std::uint16_t kind, std::int32_t crs_id) override;
    operation* find(std::int32_t type, std::uint16_t kind, const std::string& name) override;
    using operation::find;
    operation* find_crs(std::int32_t type, std::int32_t crs_id) override;
    // Source n, the sub-operations from n + 1 on, the target after them.
    std::int32_t assign_nodes(std::int32_t first) override;
    // By the sides as matches_source and matches_target see them.
    const position_item& convert(const position_item& p) override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    void clear_points() override;
    // Any kind without (with) 0x20 in the side's CRS.
    bool matches_source(const position_item& p) const override;
    bool matches_target(const position_item& p) const override;

    // Ignores null; the added operation gets this operation's owner.
    void add_operation(geo2::operation* op);
    // Ignores null; removes every entry equal to op, then fits the storage.
    void remove_operation(geo2::operation* op);
    void clear_operations();
    const std::vector<geo2::operation*>& operations() const { return operations_; }

    // A copy of p whose height is p's plus (add) or minus the difference
    // each model makes at p; the first model without a valid result stops
    // the sum, and the copy keeps p's height with that model's flags.
    position_item sum_model_heights(const position_item& p, bool add);
    // The model's forward result for p, brought first through the owner
    // into the model's CRS and kind when p does not match it; an exception
    // only marks the result 0x0200.
    position_item run_model(const position_item& p, geo2::operation& model);

private:
    std::vector<geo2::operation*> operations_;
};

// Projected coordinates (0x04) to the local grid (0x08) of an engineering
// datum and back, through a copy of its grid and that copy's inverse.
// Without a grid every point is its own result, the kind switched.
class engineering_datum_operation : public operation {
public:
    // A clone of the grid and its inverse; none for a null grid.
    explicit engineering_datum_operation(const transform* grid);
    engineering_datum_operation(const engineering_datum_operation& other);

    // Drops the grid and its inverse.
    void release() override;
    void clone(std::unique_ptr<operation>& out) const override;
    // By the sides as matches_source and matches_target see them.
    const position_item& convert(const position_item& p) override;
    // The result's kind is p's with 0x08 added; the reverse's p's without it.
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    // 0x04 without 0x08 (0x08) in the side's CRS, whatever the height bits.
    bool matches_source(const position_item& p) const override;
    bool matches_target(const position_item& p) const override;

    // Nothing for the grid already held; else replaces and deletes the
    // earlier grid and inverse.
    void set_grid(const transform* grid);
    // The height bits (0xF0) of both kinds, and tolerances to match.
    void set_height_bits(std::uint16_t height);
    const transform* grid() const { return grid_.get(); }
    const transform* inverse_grid() const { return inverse_.get(); }

private:
    std::unique_ptr<transform> grid_;
    std::unique_ptr<transform> inverse_;
};

}  // namespace Orv::geo2
