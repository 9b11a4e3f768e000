/*
 * Fills, compares and converts positions, each a point with its kind, CRS and tolerance. The
 * constructors go through the set overloads, which build on one another and end in the one that
 * derives the tolerance from the kind. That tolerance then drives is_near, so code that changes
 * the unit of a position must scale it too, as convert_angle_unit does.
 */
#include "geo2/operations/PositionItem.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/StringUtils.h"

namespace Orv::geo2 {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

}  // namespace

// The first unit bit found decides, in the order metre, radians, degrees. The degree value is the
// radian one times 57.2957795, so both describe the same angle.
double position_item::default_tolerance(std::uint16_t kind) {
    if (kind & kind_bit_metre) return 1e-4;                  // 0.1 mm
    if (kind & kind_bit_radians) return 1.5696105811844188e-11;  // 0.1 mm on the Earth
    if (kind & kind_bit_degrees) return 8.993206178094346e-10;
    return 1e-4;
}

position_item::position_item(const std::string& name, std::uint16_t kind) { set(name, kind); }
position_item::position_item(const std::string& name, std::uint16_t kind, const vertex<double>& point) {
    set(name, kind, point);
}
position_item::position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind) {
    set(name, crs_id, kind);
}
position_item::position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind,
                             const vertex<double>& point) {
    set(name, crs_id, kind, point);
}
position_item::position_item(const std::string& name, std::int32_t crs_id, std::uint16_t kind,
                             const vertex<double>& point, const vertex<double>& extra) {
    set(name, crs_id, kind, point, extra);
}

// crs_id and extra are not touched here; on a reused item they keep their old values unless a
// longer overload sets them.
void position_item::set(const std::string& name, std::uint16_t new_kind) {
    point = {};
    set_mask = 0;
    crs_name = name;
    kind = new_kind;
    tolerance = default_tolerance(new_kind);
}

void position_item::set(const std::string& name, std::uint16_t new_kind, const vertex<double>& p) {
    set(name, new_kind);
    point = p;
    set_mask = mask_point;
}

void position_item::set(const std::string& name, std::int32_t id, std::uint16_t new_kind) {
    set(name, new_kind);
    crs_id = id;
}

void position_item::set(const std::string& name, std::int32_t id, std::uint16_t new_kind, const vertex<double>& p) {
    set(name, new_kind, p);
    crs_id = id;
}

void position_item::set(const std::string& name, std::int32_t id, std::uint16_t new_kind, const vertex<double>& p,
                        const vertex<double>& e) {
    set(name, id, new_kind, p);
    extra = e;
}

// crs_name is left alone, so a position keeps its own name while operations rewrite its values.
void position_item::assign_values(const position_item& other) {
    crs_id = other.crs_id;
    kind = other.kind;
    point = other.point;
    extra = other.extra;
    set_mask = other.set_mask;
    tolerance = other.tolerance;
}

void position_item::clear() {
    point = {};
    set_mask = 0;
}

// With tolerance 0 the strict comparison in is_near fails for every point, even an identical one.
void position_item::reset() {
    crs_id = -1;
    point = {};
    set_mask = 0;
    kind = 0;
    tolerance = 0.0;
}

bool position_item::is_near(const vertex<double>& p) const { return is_near(p, 1.0); }

bool position_item::is_near(const vertex<double>& p, double factor) const {
    // Factors below 1 count as 1. With tolerance 1e-4 and factor 5 the box is 5e-4, so a
    // difference of 3e-4 on an axis is near.
    const double box = tolerance * std::max(factor, 1.0);
    return std::fabs(point.x - p.x) < box && std::fabs(point.y - p.y) < box && std::fabs(point.z - p.z) < box;
}

bool position_item::matches(const position_item& other) const {
    // Ids decide only when both sides have one; otherwise the names must be equal.
    if (crs_id >= 0 && other.crs_id >= 0) return crs_id == other.crs_id && kinds_compatible(kind, other.kind);
    return kinds_compatible(kind, other.kind) && crs_name == other.crs_name;
}

bool position_item::matches(const std::string& name, std::uint16_t k) const {
    return kinds_compatible(kind, k) && crs_name == name;
}

bool position_item::matches(std::int32_t id, std::uint16_t k) const { return crs_id == id && kinds_compatible(kind, k); }

bool position_item::same_crs(const position_item& other) const {
    if (crs_id >= 0 && other.crs_id >= 0) return crs_id == other.crs_id;
    return crs_name == other.crs_name;
}

bool position_item::convert_angle_unit(std::uint16_t wanted_kind) {
    // Radians win when the wanted kind has both angle bits.
    const bool to_radians = (wanted_kind & kind_bit_radians) && (kind & kind_bit_degrees);
    const bool to_degrees = !to_radians && (wanted_kind & kind_bit_degrees) && (kind & kind_bit_radians);
    if (to_radians || to_degrees) {
        auto convert = [to_radians](double& v) { v = to_radians ? v / kDegreesPerRadian : v * kDegreesPerRadian; };
        // z is not an angle here and stays as it is, while the tolerance is scaled with x and y:
        // 180 degrees become about 3.14159.
        for (double* v : {&point.x, &point.y, &extra.x, &extra.y, &tolerance}) convert(*v);
        const std::uint16_t from = to_radians ? kind_bit_degrees : kind_bit_radians;
        const std::uint16_t to = to_radians ? kind_bit_radians : kind_bit_degrees;
        kind = static_cast<std::uint16_t>((kind & ~from) | to);
    }
    // Also true when nothing had to be converted; false when the high bytes still differ, such as
    // radians held and metres wanted.
    return (wanted_kind & 0xFF00) == (kind & 0xFF00);
}

std::string position_item::to_string() const {
    return "(" + Orv::double_to_string(point.x, 15) + "," + Orv::double_to_string(point.y, 15) + "," +
           Orv::double_to_string(point.z, 15) + ")";
}

}  // namespace Orv::geo2
