#include "geo2/operations/LocalGrid.h"

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

void local_grid_base::set_origin_scale_azimuth(const vertex<double>& local_origin, const vertex<double>& global_origin,
                                               const vertex<double>& local_scale, const vertex<double>& global_scale,
                                               double local_azimuth, double global_azimuth) {
    definition_ = local_grid_definition{};
    definition_.calculation_method = 1;
    definition_.local_origin = local_origin;
    definition_.global_origin = global_origin;
    definition_.local_scale = local_scale;
    definition_.global_scale = global_scale;
    definition_.local_azimuth = local_azimuth;
    definition_.global_azimuth = global_azimuth;
    recompute();
}

void local_grid_base::set_two_points(const vertex<double>& local_first, const vertex<double>& local_second,
                                     const vertex<double>& global_first, const vertex<double>& global_second) {
    definition_ = local_grid_definition{};
    definition_.calculation_method = 2;
    definition_.local_origin = local_first;
    definition_.local_to = local_second;
    definition_.global_origin = global_first;
    definition_.global_to = global_second;
    recompute();
}

vertex<double>& local_grid_base::apply(vertex<double>&, const vertex<double>&) const {
    throw geo_error("geo2::error: local grid is not computed");
}

void local_grid_base::set_default_units() {
    set_linear_unit(unit_of_measure::meter());
    set_angular_unit(unit_of_measure::degree());
    set_scale_unit(unit_of_measure::unity());
}

void local_grid_base::reset_area() {
    area_ = world_radian_area();
    check_area();
}

void engineering_grid::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<engineering_grid>(*this); }

void engineering_grid::inverse(std::unique_ptr<transform>&) const {
    throw geo_error("geo2::error: engineering grid has no inverse yet");
}

}  // namespace Orv::geo2
