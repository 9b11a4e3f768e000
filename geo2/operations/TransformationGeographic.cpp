#include "geo2/operations/TransformationGeographic.h"

#include <utility>

namespace Orv::geo2 {

namespace {
constexpr std::int32_t geographic_class_kind = 0x0112;  // geographic, radians
}

transformation_geographic::transformation_geographic(double first_offset, double second_offset, double height_offset)
    : transformation(geographic_class_kind), offsets_{first_offset, second_offset, height_offset} {
    set_variant(0, false);
}

transformation_geographic::transformation_geographic(const datum_ellipsoid& source, const datum_ellipsoid& target,
                                                     double dx, double dy, double dz, bool abridged, bool iterative)
    : transformation(geographic_class_kind),
      translations_{dx, dy, dz},
      source_ellipsoid_(source),
      target_ellipsoid_(target) {
    set_variant(!abridged ? 1 : (iterative ? 3 : 2), false);
}

void transformation_geographic::new_operation(std::unique_ptr<geo2::operation>&) const {
    throw_not_computed("geographic transformation");
}

void transformation_geographic::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<transformation_geographic>(*this);
}

void transformation_geographic::make_transform(std::unique_ptr<transform>&) const {
    throw_not_computed("geographic transformation");
}

bool transformation_geographic::is_null() const {
    const vertex<double> zero{};
    return offsets_ == zero && translations_ == zero && variant() == 0;
}

void transformation_geographic::swap_direction() { std::swap(source_ellipsoid_, target_ellipsoid_); }

norway_offshore_transformation::norway_offshore_transformation(std::int32_t variant) : transformation(0) {
    set_variant(variant, false);
}

void norway_offshore_transformation::new_operation(std::unique_ptr<geo2::operation>&) const {
    throw_not_computed("Norway offshore transformation");
}

void norway_offshore_transformation::clone(std::unique_ptr<transformation>& out) const {
    out = std::make_unique<norway_offshore_transformation>(*this);
}

void norway_offshore_transformation::make_transform(std::unique_ptr<transform>&) const {
    throw_not_computed("Norway offshore transformation");
}

void norway_offshore_transformation::swap_direction() { throw_not_computed("Norway offshore reversal"); }

}  // namespace Orv::geo2
