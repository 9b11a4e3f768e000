#pragma once
// The operations the datums make: geographic to geocentric on a geodetic
// datum, projected to height through the models of a vertical datum, and
// projected to local grid on an engineering datum. They hold what they are
// made of; until their conversions are built, forward and reverse give no
// result (geo_error).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/operations/Operation.h"

namespace Orv::geo2 {

class geodetic_datum_operation : public operation {
public:
    // The datum's ellipsoid by its semi-major axis and e², and the prime
    // meridian's longitude in radians.
    geodetic_datum_operation(const std::string& datum_name, double semi_major_axis, double e2,
                             double meridian_longitude);

    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;

    double semi_major_axis() const { return a_; }
    double e2() const { return e2_; }
    // The meridian's longitude; no rotation when it is 0.
    bool rotates() const { return rotation_ != 0.0; }
    double rotation() const { return rotation_; }

private:
    double a_;
    double e2_;
    double rotation_;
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
    const transform* grid() const { return grid_.get(); }
    const transform* inverse_grid() const { return inverse_.get(); }

private:
    std::unique_ptr<transform> grid_;
    std::unique_ptr<transform> inverse_;
};

}  // namespace Orv::geo2
