#pragma once
// A datum transformation through a grid shift: the shift, for shifts in
// projected coordinates the map projections of both datums, and an
// optional Helmert part applied together with the shift, all owned and
// copied deeply. The variant tells the grid kind (1 NADCON, 2 its
// high-precision grids, 3 NTv2, 7952/7953 OSTN02/OSTN15, 9282 an NTv2 grid
// with a fixed-height Helmert). Without a shift it is the null
// transformation.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Transformation.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

class geodetic_datum;
class projection_operation;

class transformation_grid : public transformation {
public:
    // The objects of one record, handed over as they are.
    struct parts {
        std::int32_t variant = 0;
        std::unique_ptr<map_projection> source_projection;
        std::unique_ptr<shift_grid> shift;
        std::unique_ptr<map_projection> target_projection;
        std::unique_ptr<transformation_matrix> matrix;
    };

    // Coordinate kind 0, no shift, projections or matrix.
    explicit transformation_grid(std::int32_t variant);
    // Kind 0x0212, then set_shift(s) and set_matrix(m) (copies).
    transformation_grid(std::int32_t variant, const shift* s, const transformation* m);
    // Takes the record's objects; the kind becomes the shift's when there
    // is one, else stays 0x0212.
    explicit transformation_grid(parts record);
    transformation_grid(const transformation_grid& other);
    ~transformation_grid() override;

    // Each replaces and deletes the object held; the one held already does
    // nothing. A shift is kept as a shift_grid (a copy of any shift) and
    // gives the transformation its coordinate kind.
    void set_shift(const shift* s);
    void set_shift(std::unique_ptr<shift_grid> s);
    void set_source_projection(const transform* p);
    void set_target_projection(const transform* p);
    // Null or unusable removes the matrix; a transformation that is not a
    // Helmert matrix is not kept.
    void set_matrix(const transformation* m);
    void set_matrix(std::unique_ptr<transformation> m);

    const shift_grid* grid_shift() const { return shift_.get(); }
    const map_projection* source_projection() const { return source_projection_.get(); }
    const map_projection* target_projection() const { return target_projection_.get(); }
    const transformation_matrix* matrix() const { return matrix_.get(); }

    // Null without a shift, or for a projected shift without both projections.
    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    // 6 ("operation_transformation_grid") with a shift, else 0.
    std::int32_t operation_type() const override { return shift_ ? 6 : 0; }
    void clone(std::unique_ptr<transformation>& out) const override;
    // Null with a shift (the grid works only through its operation), the
    // identity without one.
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override { return !shift_; }
    std::int32_t method_code() const override;
    std::string own_method_name() const override;

private:
    // Destroyed in reverse: matrix, target, source, shift.
    std::unique_ptr<shift_grid> shift_;
    std::unique_ptr<map_projection> source_projection_;
    std::unique_ptr<map_projection> target_projection_;
    std::unique_ptr<transformation_matrix> matrix_;
};

// The clone of t when it is a Helmert matrix, else null.
std::unique_ptr<transformation_matrix> clone_matrix(const transformation& t);
// The node of the projection (taken over; null gives null).
std::unique_ptr<projection_operation> make_projection_operation(std::unique_ptr<map_projection> projection);

// The factories; null for an empty name or a null projection. The file
// tests ignore case and look for the extension anywhere in the name.
std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& base);
std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& name);
// The projection of the national grid, on GRS 1980 and on Airy 1830.
std::unique_ptr<transformation_grid> make_ostn02_transformation(const map_projection* projection);
std::unique_ptr<transformation_grid> make_ostn15_transformation(const map_projection* projection);
// An NTv2 grid ("rdtrans2018" when the name is empty) with the fixed-height
// Helmert between the two datums, when one can be made.
std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& name,
                                                                   const transformation_matrix* helmert,
                                                                   const geodetic_datum* source,
                                                                   const geodetic_datum* target);

}  // namespace Orv::geo2
