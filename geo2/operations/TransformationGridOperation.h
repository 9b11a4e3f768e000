#pragma once
// The chain node of a grid transformation, geocentric on both sides: the
// grid shift operation and, for shifts in projected coordinates, the
// projection operations of both datums around it, with an optional Helmert
// operation; all owned. Their composition comes with the grid
// computations: asked to convert, it throws undefined_result until then.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/operations/Operation.h"
#include "geo2/operations/ProjectionOperation.h"
#include "geo2/operations/TransformationMatrixOperation.h"

namespace Orv::geo2 {

class transformation_grid_operation : public transformation_operation {
public:
    // A shift in geographic coordinates.
    transformation_grid_operation(std::unique_ptr<geo2::operation> shift,
                                  std::unique_ptr<transformation_matrix_operation> matrix);
    // A shift in projected coordinates between the two projections.
    transformation_grid_operation(std::unique_ptr<projection_operation> first, std::unique_ptr<geo2::operation> shift,
                                  std::unique_ptr<projection_operation> second,
                                  std::unique_ptr<transformation_matrix_operation> matrix);
    transformation_grid_operation(const transformation_grid_operation& other);
    ~transformation_grid_operation() override;

    void release() override;
    void clone(std::unique_ptr<geo2::operation>& out) const override;
    position_item& forward(const position_item& p) override;
    position_item& reverse(const position_item& p) override;
    void set_owner(operation_owner* owner) override;
    // Own (with swap); the first projection both sides the resulting
    // source, the shift the resulting pair, the second projection the
    // resulting target; the Helmert operation as passed in.
    void set_crs_names(const std::string& source, const std::string& target, bool swap) override;
    void set_crs_ids(std::int32_t source, std::int32_t target, bool swap) override;
    // The shift operation's answers; without one true and false.
    bool differs_from_datums(const geodetic_datum& source, const geodetic_datum& target) const override;
    bool fits_datums(const geodetic_datum& source, const geodetic_datum& target) const override;

    const projection_operation* first_projection_operation() const { return first_.get(); }
    const geo2::operation* shift_operation() const { return shift_.get(); }
    const projection_operation* second_projection_operation() const { return second_.get(); }
    const transformation_matrix_operation* matrix_operation() const { return matrix_.get(); }

private:
    std::unique_ptr<projection_operation> first_;
    std::unique_ptr<geo2::operation> shift_;
    std::unique_ptr<projection_operation> second_;
    std::unique_ptr<transformation_matrix_operation> matrix_;
};

}  // namespace Orv::geo2
