#include "geo2/operations/TransformationGeographic.h"

#include <cmath>
#include <utility>

#include "geo2/operations/GeographicOffset.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/Molodensky.h"
#include "geo2/operations/NorwayOffshore.h"
#include "geo2/operations/TransformationGeoOperation.h"

namespace Orv::geo2 {

namespace {
constexpr std::int32_t geographic_class = 4;
constexpr std::int32_t offshore_class = -1;
constexpr double null_epsilon = 2.220446049250313e-16;

bool negligible(double v) { return std::fabs(v) <= null_epsilon; }
}  // namespace

transformation_geographic::transformation_geographic(double dx, double dy, double dz)
    : transformation(geographic_class, kind_geographic, dx, dy, dz, 1.0) {
    set_variant(0, false);
}

transformation_geographic::transformation_geographic(const datum_ellipsoid& source, const datum_ellipsoid& target,
                                                     double dx, double dy, double dz, bool abridged, bool averaged)
    : transformation(geographic_class, kind_geographic, source, target, dx, dy, dz, 1.0) {
    set_variant(!abridged ? 1 : (averaged ? 3 : 2), false);
}

void transformation_geographic::new_operation(std::unique_ptr<geo2::operation>& out) const {
    std::unique_ptr<transform> t;
    make_transform(t);
    out = std::make_unique<transformation_geo_operation>(std::move(t));
}

void transformation_geographic::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_geographic>(*this);
}

void transformation_geographic::make_transform(std::unique_ptr<transform>& out) const {
    if (is_null()) {
        out = std::make_unique<identity>();
        return;
    }
    switch (variant()) {
        case 0: out = std::make_unique<geographic_offset>(offsets()); break;
        case 1: out = std::make_unique<molodensky>(source_ellipsoid(), target_ellipsoid(), offsets()); break;
        default:
            out = std::make_unique<molodensky_abridged>(source_ellipsoid(), target_ellipsoid(), offsets(),
                                                        variant() == 3);
            break;
    }
}

bool transformation_geographic::is_null() const {
    const vertex<double> d = offsets();
    return negligible(d.x) && negligible(d.y) && negligible(d.z) && source_ellipsoid() == target_ellipsoid();
}

void transformation_geographic::swap_direction() {
    transformation::swap_direction();
    swap_scale_factors();
    const vertex<double> d = offsets();
    set_offsets(-d.x, -d.y, -d.z, false);
    update();
}

std::int32_t transformation_geographic::method_code() const {
    switch (variant()) {
        case 0: return negligible(offsets().z) ? 9619 : 9660;
        case 1: return 9604;
        case 2:
        case 3: return 9605;
        default: return -1;
    }
}

std::string transformation_geographic::own_method_name() const {
    switch (variant()) {
        case 0: return negligible(offsets().z) ? "Geographic2D Offsets" : "Geographic3D Offsets";
        case 1: return "Molodensky";
        case 2:
        case 3: return "Abridged Molodensky";
        default: return "unknown transformation";
    }
}

norway_offshore_transformation::norway_offshore_transformation(std::int32_t variant)
    : transformation(offshore_class, 0, 0.0, 0.0, 0.0, 1.0) {
    set_variant(variant, false);
}

void norway_offshore_transformation::new_operation(std::unique_ptr<geo2::operation>& out) const {
    if (variant() > 1)
        out = std::make_unique<norway_offshore_operation_2001>(variant());
    else
        out = std::make_unique<norway_offshore_operation>(variant());
}

void norway_offshore_transformation::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<norway_offshore_transformation>(*this);
}

void norway_offshore_transformation::make_transform(std::unique_ptr<transform>& out) const { out.reset(); }

std::string norway_offshore_transformation::own_method_name() const {
    switch (variant()) {
        case 0: return "Norway Offshore Interpolation";
        case 1: return "Norway North Sea Polynomial";
        case 2: return "Norway Offshore Recommendation";
        case 3: return "Norway Offshore Approximation";
        default: return "unknown transformation";
    }
}

}  // namespace Orv::geo2
