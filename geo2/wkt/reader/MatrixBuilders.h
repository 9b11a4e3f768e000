#pragma once
// What the Helmert builders of the WKT reader gather from PARAMETER nodes,
// and the makers of the three Helmert levels. Values stay in the units they
// were written in; the builders only record which unit applies.

#include <cstdint>
#include <memory>

#include "geo2/items/UnitOfMeasure.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2::wkt {

struct matrix_parameters {
    vertex<double> translations;    // dx, dy, dz
    vertex<double> rotations;       // ex, ey, ez
    vertex<double> rotation_point;  // cx, cy, cz
    double scale = 0.0;             // ppm
    unit_of_measure linear_unit = unit_of_measure::meter();
    unit_of_measure angular_unit = unit_of_measure::arcsecond();
    unit_of_measure scale_unit = unit_of_measure::part_per_million();
    // 1 a translation read, 2 a rotation or the scale, 3 a rotation point
    // coordinate: the highest reached.
    std::int32_t parameter_level = 0;
    // "matrix": 0 "affine_zyx", 1 "helmert_ra", 2 "variant_rc".
    std::int32_t matrix_convention = 0;
    std::int32_t position_vector = 0;
    double source_height = 0.0;
    double target_height = 0.0;
    bool has_source_height = false;
    bool has_target_height = false;
    vertex<double> rate_translations;
    vertex<double> rate_rotations;
    double rate_scale = 0.0;
    double reference_epoch = 0.0;       // "t_0"
    double transformation_epoch = 0.0;  // "t_trans"
};

// Levels 1, 2 and 3.
std::unique_ptr<transformation_matrix> make_translation_matrix(const vertex<double>& translations,
                                                               const unit_of_measure& linear);
std::unique_ptr<transformation_matrix> make_helmert_matrix(const vertex<double>& translations,
                                                           const vertex<double>& rotations, double scale,
                                                           const unit_of_measure& linear,
                                                           const unit_of_measure& angular,
                                                           const unit_of_measure& scale_unit,
                                                           std::int32_t position_vector, std::int32_t convention);
std::unique_ptr<transformation_matrix> make_molodensky_badekas_matrix(
    const vertex<double>& translations, const vertex<double>& rotations, const vertex<double>& rotation_point,
    double scale, const unit_of_measure& linear, const unit_of_measure& angular, const unit_of_measure& scale_unit,
    std::int32_t position_vector, std::int32_t convention);

}  // namespace Orv::geo2::wkt
