#pragma once
// A datum transformation through a grid shift: a copy of the shift's
// definition and, optionally, the Helmert part built from the same
// parameters. The variant tells the grid kind (1 NADCON, 2 HPGN, 3 NTv2,
// 9282 the NTv2 variant, 7952/7953 the OSTN grids). The grid operation comes
// with the grid computations.

#include <cstdint>
#include <memory>
#include <string>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Transformation.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/MapProjection.h"

namespace Orv::geo2 {

class transformation_grid : public transformation {
public:
    // The shift is copied; the Helmert part is owned and may be null.
    transformation_grid(std::int32_t variant, const shift_grid& shift, std::unique_ptr<transformation_matrix> matrix);
    // A grid shift applied between a map projection and its inverse (the
    // OSTN grids): the projections are owned, the shift copied.
    transformation_grid(std::int32_t variant, std::unique_ptr<map_projection> first, const shift_grid& shift,
                        std::unique_ptr<map_projection> second, std::unique_ptr<transformation_matrix> matrix);
    transformation_grid(const transformation_grid& other);

    const shift_grid& grid_shift() const { return shift_; }
    const transformation_matrix* helmert() const { return helmert_.get(); }
    const map_projection* first_projection() const { return first_.get(); }
    const map_projection* second_projection() const { return second_.get(); }

    void new_operation(std::unique_ptr<geo2::operation>& out) const override;
    std::int32_t operation_type() const override { return 6; }  // "operation_transformation_grid"
    void clone(std::unique_ptr<transformation>& out) const override;
    void make_transform(std::unique_ptr<transform>& out) const override;
    bool is_null() const override { return false; }
    void swap_direction() override;

private:
    shift_grid shift_;
    std::unique_ptr<transformation_matrix> helmert_;
    std::unique_ptr<map_projection> first_;
    std::unique_ptr<map_projection> second_;
};

}  // namespace Orv::geo2
