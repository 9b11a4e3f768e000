#pragma once
// The operations the datums make: geographic to geocentric on a geodetic
// datum, projected to height through the models of a vertical datum, and
// projected to local grid on an engineering datum. They hold what they are
// made of; the vertical and engineering operations give no result
// (geo_error) until their conversions are built.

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

class vertical_datum_operation : public operation {
public:
    // The operation of each non-null model, in order (not owned).
    explicit vertical_datum_operation(const std::vector<operation_builder*>& models);

    // The models' operations belong to the models.
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    // Ignores null; the added operation gets this operation's owner.
    void add_operation(geo2::operation* op);
    // Ignores null; removes every entry equal to op.
    void remove_operation(geo2::operation* op);
    const std::vector<geo2::operation*>& operations() const { return operations_; }

private:
    std::vector<geo2::operation*> operations_;
};

class engineering_datum_operation : public operation {
public:
    // A clone of the grid and its inverse; none for a null grid.
    explicit engineering_datum_operation(const transform* grid);
    engineering_datum_operation(const engineering_datum_operation& other);

    // Drops the grid and its inverse.
    void release() override;
    void clone(std::unique_ptr<operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    // Replaces and deletes the earlier grid and inverse.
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
