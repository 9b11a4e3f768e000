/*
 * Builds meridians that hold their longitude in radians and finds them by code or by name in a
 * table of fixed entries. A new object starts in degrees, and entry then swaps in the unit of a
 * table meridian without touching the longitude. Both look-ups walk a freshly built vector and
 * hand back a copy, so changing a result leaves later look-ups unaffected. A look-up that finds
 * nothing still yields an object, with the undefined longitude of 2π, so callers must test for
 * that value.
 */
#include "geo2/items/PrimeMeridian.h"

#include <cmath>

#include "foundation/text/StringUtils.h"
#include "geo2/items/AngleText.h"

namespace Orv::geo2 {

bool prime_meridian::operator==(const prime_meridian& other) const { return equals(other, factor_tolerance); }

bool prime_meridian::equals(const prime_meridian& other, double tolerance) const {
    // The comparison is strict, so a tolerance of 0 makes even identical longitudes unequal.
    // Nothing is wrapped by a full turn: an undefined meridian at 2π differs from Greenwich at 0,
    // while two undefined ones are equal.
    return tolerance > std::fabs(longitude_ - other.longitude_);
}

datum_meridian::datum_meridian() : prime_meridian(0.0), geodetic_item("Greenwich") {
    reset_unit();
    set_authority(authority("EPSG", 8901));
}

datum_meridian::datum_meridian(const std::string& name, double longitude)
    : prime_meridian(longitude), geodetic_item(name) {
    reset_unit();
}

datum_meridian::datum_meridian(const std::string& name, const prime_meridian& meridian)
    : prime_meridian(meridian), geodetic_item(name) {
    reset_unit();
}

datum_meridian::datum_meridian(const std::string& name) : datum_meridian(name, undefined_meridian_longitude) {}

datum_meridian::datum_meridian(std::int32_t epsg_code) : datum_meridian(std::string()) {
    // Other codes return before the table is built. Codes 8915 to 8919 pass this test but match no
    // entry, so the object stays unnamed and undefined.
    if (!((epsg_code > 8900 && epsg_code < 8921) || epsg_code == 1026)) return;
    for (const datum_meridian& m : predefined()) {
        if (m.authority_code() == epsg_code) {
            *this = m;
            return;
        }
    }
}

void datum_meridian::reset_unit() {
    unit_ = unit_of_measure::degree();
    check_unit();
}

void datum_meridian::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

std::string datum_meridian::parameter_text(std::int32_t id) const {
    switch (id) {
    case 2: return authority_name();
    case 3: return int_to_string(authority_code());
    case 12: return name();
    // Written in radians, whatever unit ids 14 and 15 report.
    case 13: return double_to_string(longitude(), 10);
    case 14: return unit().name();
    case 15: return double_to_string(unit().factor(), 15);
    default: return "unknown parameter";
    }
}

std::vector<datum_meridian> datum_meridian::predefined() {
    return {greenwich(), lisbon(),    paris(),  bogota(), madrid(),    rome(),      bern(),       jakarta(),
            ferro(),     brussels(),  stockholm(), athens(), oslo(),   paris_rgs(), copenhagen(), amsterdam()};
}

datum_meridian datum_meridian::from_name(const std::string& text) {
    if (text.empty()) return datum_meridian(text);
    // The longest name the text holds, so that "Paris RGS" is not taken
    // for "Paris"; the first in table order among equals.
    const datum_meridian* best = nullptr;
    // Kept in a local because best points into it until the return copies the entry.
    const auto catalogue = predefined();
    for (const datum_meridian& m : catalogue) {
        if (string_contains(text, m.name(), true) && (best == nullptr || m.name().size() > best->name().size()))
            best = &m;
    }
    return best != nullptr ? *best : datum_meridian(text);
}

// The unit only records how the longitude is defined; radians is stored unconverted. It is
// assigned after construction because the constructor resets the unit to degree.
datum_meridian datum_meridian::entry(const char* name, double radians, const unit_of_measure& unit,
                                     const char* authority_name, std::int32_t code) {
    datum_meridian m(name, radians);
    m.unit_ = unit;
    m.check_unit();
    m.set_authority(authority(authority_name, code));
    return m;
}

datum_meridian datum_meridian::sexagesimal_entry(const char* name, double packed, const char* authority_name,
                                                 std::int32_t code) {
    // For Rome, 12.27084 reads as 12° 27' 08.4", which is 12.4523333 degrees; dividing by the
    // degrees in a radian gives about 0.2173342.
    return entry(name, sexagesimal_dms_to_degrees(packed) / 57.29577951308232, unit_of_measure::sexagesimal_dms(),
                 authority_name, code);
}

datum_meridian datum_meridian::greenwich() { return entry("Greenwich", 0.0, unit_of_measure::degree(), "EPSG", 8901); }
datum_meridian datum_meridian::lisbon() { return sexagesimal_entry("Lisbon", -9.0754862, "EPSG", 8902); }
// 2.5969213 grad, stored as radians directly.
datum_meridian datum_meridian::paris() {
    // Defined in grads, so it bypasses the packed degree form and goes to entry directly.
    return entry("Paris", 0.04079234439015428, unit_of_measure::grad(), "EPSG", 8903);
}
datum_meridian datum_meridian::bogota() { return sexagesimal_entry("Bogota", -74.04513, "EPSG", 8904); }
datum_meridian datum_meridian::madrid() { return sexagesimal_entry("Madrid", -3.411658, "EPSG", 8905); }
datum_meridian datum_meridian::rome() { return sexagesimal_entry("Rome", 12.27084, "EPSG", 8906); }
datum_meridian datum_meridian::bern() { return sexagesimal_entry("Bern", 7.26225, "EPSG", 8907); }
datum_meridian datum_meridian::jakarta() { return sexagesimal_entry("Jakarta", 106.482779, "EPSG", 8908); }
// Minutes take two digits, so -17.4 means 17° 40' west, not 17.4 degrees.
datum_meridian datum_meridian::ferro() { return sexagesimal_entry("Ferro", -17.4, "EPSG", 8909); }
datum_meridian datum_meridian::brussels() { return sexagesimal_entry("Brussels", 4.220471, "EPSG", 8910); }
datum_meridian datum_meridian::stockholm() { return sexagesimal_entry("Stockholm", 18.03298, "EPSG", 8911); }
datum_meridian datum_meridian::athens() { return sexagesimal_entry("Athens", 23.4258815, "EPSG", 8912); }
datum_meridian datum_meridian::oslo() { return sexagesimal_entry("Oslo", 10.43225, "EPSG", 8913); }
datum_meridian datum_meridian::paris_rgs() { return sexagesimal_entry("Paris RGS", 2.201395, "EPSG", 8914); }
datum_meridian datum_meridian::copenhagen() { return sexagesimal_entry("Copenhagen", 12.34399, "EPSG", 1026); }
// The library's own entry.
datum_meridian datum_meridian::amsterdam() { return sexagesimal_entry("Amsterdam", 4.530195, "ORV", 8920); }

}  // namespace Orv::geo2
