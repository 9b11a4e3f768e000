#include "geo2/operations/DatumOperations.h"

#include <algorithm>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

[[noreturn]] void no_result() { throw geo_error("geo2::error: result not defined"); }

}  // namespace

geodetic_datum_operation::geodetic_datum_operation(const std::string& name, const ellipsoid& e,
                                                   double meridian_longitude)
    : operation(kind_geographic, kind_geocentric, name, name, 1),
      forward_conversion_(e),
      reverse_conversion_(e),
      from_greenwich_(-meridian_longitude),
      to_greenwich_(meridian_longitude),
      rotate_(meridian_longitude != 0.0) {}

geodetic_datum_operation::geodetic_datum_operation(const datum_ellipsoid& e, const prime_meridian& meridian)
    : geodetic_datum_operation(e.name(), e, meridian.longitude()) {}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum& datum)
    : geodetic_datum_operation(datum.name(), datum.ellipsoid(), datum.meridian().longitude()) {}

geodetic_datum_operation::geodetic_datum_operation(const std::string& datum_name, double semi_major_axis, double e2,
                                                   double meridian_longitude)
    : geodetic_datum_operation(datum_name, ellipsoid::from_eccentricity_squared(semi_major_axis, e2),
                               meridian_longitude) {}

geodetic_datum_operation::geodetic_datum_operation(const geodetic_datum_operation& other)
    : operation(other),
      forward_conversion_(other.forward_conversion_),
      reverse_conversion_(other.reverse_conversion_),
      from_greenwich_(other.from_greenwich_),
      to_greenwich_(other.to_greenwich_),
      rotate_(other.to_greenwich_.rotates()) {}

void geodetic_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<geodetic_datum_operation>(*this);
}

position_item& geodetic_datum_operation::forward(const position_item& p) {
    return step(p, true, [this](vertex<double>& out, const vertex<double>& in) {
        vertex<double> point = in;
        if (rotate_) to_greenwich_.apply(point, point);
        forward_conversion_.apply(out, point);
    });
}

position_item& geodetic_datum_operation::reverse(const position_item& p) {
    return step(p, false, [this](vertex<double>& out, const vertex<double>& in) {
        reverse_conversion_.apply(out, in);
        if (rotate_) from_greenwich_.apply(out, out);
    });
}

vertical_datum_operation::vertical_datum_operation(const std::vector<operation_builder*>& models)
    : operation(kind_projected, kind_height, std::string(), std::string(), 2) {
    for (operation_builder* model : models) {
        if (model != nullptr) operations_.push_back(model->operation());
    }
}

void vertical_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<vertical_datum_operation>(*this);
}

position_item& vertical_datum_operation::forward(const position_item&) { no_result(); }
position_item& vertical_datum_operation::reverse(const position_item&) { no_result(); }

void vertical_datum_operation::add_operation(geo2::operation* op) {
    if (op == nullptr) return;
    operations_.push_back(op);
    op->set_owner(owner_);
}

void vertical_datum_operation::remove_operation(geo2::operation* op) {
    if (op == nullptr) return;
    std::erase(operations_, op);
    operations_.shrink_to_fit();
}

engineering_datum_operation::engineering_datum_operation(const transform* grid)
    : operation(kind_projected, kind_local_grid, std::string(), std::string(), 3) {
    set_grid(grid);
}

engineering_datum_operation::engineering_datum_operation(const engineering_datum_operation& other)
    : operation(other) {
    set_grid(other.grid_.get());
}

void engineering_datum_operation::clone(std::unique_ptr<operation>& out) const {
    out = std::make_unique<engineering_datum_operation>(*this);
}

position_item& engineering_datum_operation::forward(const position_item&) { no_result(); }
position_item& engineering_datum_operation::reverse(const position_item&) { no_result(); }

void engineering_datum_operation::release() {
    grid_.reset();
    inverse_.reset();
}

void engineering_datum_operation::set_grid(const transform* grid) {
    std::unique_ptr<transform> copy;
    std::unique_ptr<transform> inverse;
    if (grid != nullptr) {
        grid->clone(copy);
        grid->inverse(inverse);
    }
    grid_ = std::move(copy);
    inverse_ = std::move(inverse);
}

void engineering_datum_operation::set_height_bits(std::uint16_t height) {
    for (position_item* side : {&source_, &target_}) {
        side->kind = static_cast<std::uint16_t>((side->kind & ~0xF0u) | (height & 0xF0u));
        side->tolerance = position_item::default_tolerance(side->kind);
    }
}

}  // namespace Orv::geo2
