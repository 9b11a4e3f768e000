#pragma once
// The datum transformations on geographic coordinates that need no data
// file, by the item's variant: 0 geographic offsets (longitude and latitude
// in radians, height in metres, in the item's offsets), 1 Molodensky, 2
// abridged Molodensky, 3 abridged Molodensky averaged over two evaluations
// (the geocentric translations dX, dY, dZ in metres in the item's offsets,
// between the item's two ellipsoids); and the Norway offshore methods by
// their variant.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Transformation.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class transformation_geographic : public transformation {
public:
    // Variant 0.
    transformation_geographic(double dx, double dy, double dz);
    // Variant 1 unless abridged, else 3 when averaged, else 2.
    transformation_geographic(const datum_ellipsoid& source, const datum_ellipsoid& target, double dx, double dy,
                              double dz, bool abridged, bool averaged);
    transformation_geographic(const transformation_geographic&) = default;

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 7; }  // "operation_transformation_geo"
    void clone(std::unique_ptr<transformation>& out) const override;
    // An identity when null; else a geographic offset, a Molodensky or (any
    // other variant) an abridged Molodensky averaged for variant 3.
    void make_transform(std::unique_ptr<transform>& out) const override;
    // Zero offsets between equal ellipsoids.
    bool is_null() const override;
    // Exchanges the ellipsoids, the datum entries and the scale with its
    // inverse, and negates the offsets.
    void swap_direction() override;
    std::int32_t method_code() const override;
    std::string own_method_name() const override;
    void update() override {}
};

// The method in the variant: 0 "Norway Offshore Interpolation", 1 "Norway
// North Sea Polynomial", 2 "Norway Offshore Recommendation", 3 "Norway
// Offshore Approximation". The methods exist only as operations.
class norway_offshore_transformation : public transformation {
public:
    explicit norway_offshore_transformation(std::int32_t variant);
    norway_offshore_transformation(const norway_offshore_transformation&) = default;

    // The 2001 operation for a variant above 1, else the 1991 one.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 14; }  // "operation_norway_offshore"
    void clone(std::unique_ptr<transformation>& out) const override;
    // None: out becomes null.
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override { return false; }
    std::int32_t method_code() const override { return -1; }
    std::string own_method_name() const override;
    void update() override {}
};

}  // namespace Orv::geo2
