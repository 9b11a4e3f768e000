#include "geo2/projections/Sphere.h"

#include <cmath>

#include "foundation/text/StringUtils.h"
#include "geo2/items/AreaItem.h"

namespace Orv::geo2 {

bool sphere::operator==(const sphere& other) const { return std::fabs(radius_ - other.radius_) < 1e-4; }

datum_sphere::datum_sphere(const std::string& name, double radius) : sphere(radius), geodetic_item(name) {
    reset_unit();
}

datum_sphere::datum_sphere(const std::string& name, const sphere& s) : datum_sphere(name, s.radius()) {}

void datum_sphere::reset_unit() {
    unit_ = unit_of_measure::meter();
    check_unit();
}

void datum_sphere::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

std::string datum_sphere::parameter_text(std::int32_t id) const {
    switch (id) {
    case 2: return authority_name();
    case 3: return int_to_string(authority_code());
    case 4: return name();
    case 6:
    case 7: return double_to_string(radius(), 4);
    case 8:
    case 9:
    case 10:
    case 11: return "0.0";
    case 14: return unit().name();
    case 15: return double_to_string(unit().factor(), 15);
    default: return "unknown parameter";
    }
}

namespace {

datum_sphere entry(const char* name, double radius, const char* authority_name, std::int32_t code) {
    datum_sphere s(name, radius);
    s.set_authority(authority(authority_name, code));
    return s;
}

}  // namespace

std::vector<datum_sphere> datum_sphere::predefined() {
    std::vector<datum_sphere> list{entry("Earth", 6371000.0, "EPSG", 7035), entry("GRS 1980", 6371007.0, "EPSG", 7048),
                                   entry("WGS 1984", 6378137.0, "EPSG", 7059),
                                   entry("Nautical", 6366707.0, "ORV", 9999)};
    list.back().set_unit(unit_of_measure::nautical_mile());
    return list;
}

datum_sphere datum_sphere::from_code(std::int32_t code) {
    if (code > 0) {
        for (const datum_sphere& s : predefined())
            if (s.authority_code() == code) return s;
    }
    return undefined(std::string());
}

datum_sphere datum_sphere::from_name(const std::string& name) {
    if (name.empty()) return undefined(name);
    const std::vector<datum_sphere> list = predefined();
    const auto named = [&list](const char* wanted) {
        for (const datum_sphere& s : list)
            if (s.name() == wanted) return s;
        return list.front();
    };
    if (string_contains_list(name, StringList{"WGS", "84"}, true, true)) return named("WGS 1984");
    if (string_contains_list(name, StringList{"GRS", "80"}, true, true)) return named("GRS 1980");
    if (string_contains(name, "ITRF", true)) return named("GRS 1980");
    for (const datum_sphere& s : list)
        if (string_contains(name, s.name(), true)) return s;
    return undefined(name);
}

datum_sphere datum_sphere::undefined(const std::string& name) { return datum_sphere(name, -1.0); }

}  // namespace Orv::geo2
