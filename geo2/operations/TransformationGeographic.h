#pragma once
// The datum transformations on geographic coordinates that need no data
// file: geographic offsets (variant 0) and Molodensky (variant 1 standard,
// 2 abridged, 3 abridged and iterative); and the Norway offshore
// interpolation by its variant. Their formulas come with the geographic
// computations.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Transformation.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class transformation_geographic : public transformation {
public:
    // Offsets in the angular unit (longitude, latitude) and the linear unit (height).
    transformation_geographic(double first_offset, double second_offset, double height_offset);
    // Translations in the linear unit between the two ellipsoids.
    transformation_geographic(const datum_ellipsoid& source, const datum_ellipsoid& target, double dx, double dy,
                              double dz, bool abridged, bool iterative);
    transformation_geographic(const transformation_geographic&) = default;

    const vertex<double>& offsets() const { return offsets_; }
    const vertex<double>& translations() const { return translations_; }
    const datum_ellipsoid& source_ellipsoid() const { return source_ellipsoid_; }
    const datum_ellipsoid& target_ellipsoid() const { return target_ellipsoid_; }

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 7; }  // "operation_transformation_geo"
    void clone(std::unique_ptr<transformation>& out) const override;
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override;
    void swap_direction() override;

private:
    vertex<double> offsets_;
    vertex<double> translations_;
    datum_ellipsoid source_ellipsoid_;
    datum_ellipsoid target_ellipsoid_;
};

class norway_offshore_transformation : public transformation {
public:
    explicit norway_offshore_transformation(std::int32_t variant);
    norway_offshore_transformation(const norway_offshore_transformation&) = default;

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 14; }  // "norway_offshore"
    void clone(std::unique_ptr<transformation>& out) const override;
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override { return false; }
    void swap_direction() override;
};

}  // namespace Orv::geo2
