#include "geo2/operations/Affine.h"

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

vertex<double>& affine::apply(vertex<double>&, const vertex<double>&) const {
    throw geo_error("geo2::error: affine transform is not composed");
}

void affine::clone(std::unique_ptr<transform>& out) const { out = std::make_unique<affine>(*this); }

void affine::inverse(std::unique_ptr<transform>&) const {
    throw geo_error("geo2::error: affine transform is not composed");
}

void make_helmert_affine(affine& target, double tx, double ty, double tz, double rx, double ry, double rz,
                         double scale_difference, std::int32_t convention) {
    target.parameters_ = helmert_parameters{{tx, ty, tz}, {rx, ry, rz}, scale_difference, convention};
}

}  // namespace Orv::geo2
