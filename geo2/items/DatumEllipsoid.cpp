/*
 * Builds the catalogue ellipsoids and finds them by EPSG code or by name, and compares an
 * ellipsoid with another by name, geometry or both. Each named factory goes through entry, which
 * adds unit and authority to the geometry; predefined collects them, and both look-ups walk that
 * list. A failed look-up returns the placeholder with negative axes instead of throwing, so
 * callers have to test for it.
 */
#include "geo2/items/DatumEllipsoid.h"

namespace Orv::geo2 {

datum_ellipsoid::datum_ellipsoid() : ellipsoid(6378137.0, 298.257223563), geodetic_item("WGS 84") {
    reset_unit();
    set_authority(authority("EPSG", 7030));
}

datum_ellipsoid::datum_ellipsoid(const std::string& name, double a, double inverse_flattening)
    : datum_ellipsoid(name, ellipsoid(a, inverse_flattening)) {}

// The virtual reset_unit called in a constructor runs this class's version, even when a derived
// object is being built.
datum_ellipsoid::datum_ellipsoid(const std::string& name, const ellipsoid& geometry)
    : ellipsoid(geometry), geodetic_item(name) {
    reset_unit();
}

// Starts as the placeholder, so a code that is not positive or not in the list simply leaves it in
// place. Only the code is compared, not the authority name.
datum_ellipsoid::datum_ellipsoid(std::int32_t epsg_code) : datum_ellipsoid(placeholder(std::string())) {
    if (epsg_code <= 0) return;
    for (const datum_ellipsoid& e : predefined()) {
        if (e.authority_code() == epsg_code) {
            *this = e;
            return;
        }
    }
}

void datum_ellipsoid::reset_unit() {
    unit_ = unit_of_measure::meter();
    check_unit();
}

// area_item::check_area calls reset_area for a bad box; the world box passes its test, so the two
// do not call each other endlessly.
void datum_ellipsoid::reset_area() {
    area_ = epsg_world_radian_area();
    check_area();
}

// The text becomes a single list entry; it is not split into words here.
bool datum_ellipsoid::matches(const std::string& text, const ellipsoid& other, std::int32_t mode,
                              double tolerance) const {
    return matches(StringList{text}, other, mode, tolerance);
}

// Mode 0 ignores the tolerance argument and uses the fixed 1e-4 of ellipsoid::operator==. That is
// just tight enough to part WGS 84 from GRS 1980, whose minor axes differ by about 0.000105 m; in
// mode 3 a tolerance of 0.001 makes them equal. Mode 2 never looks at the geometry.
bool datum_ellipsoid::matches(const StringList& words, const ellipsoid& other, std::int32_t mode,
                              double tolerance) const {
    if (mode == 0) return ellipsoid::operator==(other);
    if (mode == 3) return equals(other, tolerance);
    if (!string_contains_list(name(), words, true, true)) return false;
    if (mode == 2) return true;
    return equals(other, tolerance);
}

bool datum_ellipsoid::is_wgs84(std::int32_t mode, double tolerance) const {
    return matches(StringList{"WGS", "84"}, wgs_84(), mode, tolerance);
}

bool datum_ellipsoid::is_grs80(std::int32_t mode, double tolerance) const {
    return matches(StringList{"GRS", "80"}, grs_1980(), mode, tolerance);
}

// The axes are written as held, in metres: the unit's factor is reported under 15 but not applied
// to 6 and 7.
std::string datum_ellipsoid::parameter_text(std::int32_t id) const {
    switch (id) {
    case 2: return authority_name();
    case 3: return int_to_string(authority_code());
    case 4: return name();
    case 6: return double_to_string(a(), 4);
    case 7: return double_to_string(b(), 4);
    case 8: return double_to_string(f(), 10);
    case 9: return double_to_string(inverse_flattening(), 10);
    case 10: return double_to_string(e(), 10);
    case 11: return double_to_string(e_prime(), 10);
    case 14: return unit().name();
    case 15: return double_to_string(unit().factor(), 15);
    default: return "unknown parameter";
    }
}

// An ellipsoid has to be listed here to be found by code or by name; a factory alone is not
// enough.
std::vector<datum_ellipsoid> datum_ellipsoid::predefined() {
    return {wgs_84(),          grs_1980(),        airy_1830(),         airy_modified_1849(),
            bessel_1841(),     clarke_1866(),     clarke_1880_ign(),   clarke_1880_rgs(),
            clarke_1880_arc(), everest_1830_1967(), international_1924(), krassowsky_1940()};
}

// The text must contain the whole catalogue name, not the reverse: "Bessel 1841 (modified)" finds
// Bessel 1841, "Bessel" alone does not. The word tests come first because short forms such as
// "GRS80" do not contain "GRS 1980". "NAD27" passes none of the tests and returns a placeholder of
// that name.
datum_ellipsoid datum_ellipsoid::from_name(const std::string& text) {
    if (text.empty()) return placeholder(text);
    const auto holds = [&text](const char* word) { return string_contains(text, word, true); };
    if (holds("WGS") && holds("84")) return wgs_84();
    // The realisations of ITRS, ETRS89 and NAD83 all use GRS 1980.
    if ((holds("GRS") && holds("80")) || holds("ITRF") || holds("ETRS") || holds("ETRF") ||
        (holds("NAD") && holds("83")))
        return grs_1980();
    for (const datum_ellipsoid& e : predefined()) {
        if (holds(e.name().c_str())) return e;
    }
    return placeholder(text);
}

datum_ellipsoid datum_ellipsoid::entry(const char* name, const ellipsoid& geometry, std::int32_t code) {
    datum_ellipsoid e(name, geometry);
    e.unit_ = unit_of_measure::meter();
    e.check_unit();
    e.set_authority(authority("EPSG", code));
    return e;
}

// Equal axes make from_axes build a sphere of radius -1, so a negative a() marks a look-up that
// found nothing.
datum_ellipsoid datum_ellipsoid::placeholder(const std::string& name) {
    return datum_ellipsoid(name, ellipsoid::from_axes(-1.0, -1.0));
}

datum_ellipsoid datum_ellipsoid::wgs_84() { return entry("WGS 84", ellipsoid(6378137.0, 298.257223563), 7030); }
datum_ellipsoid datum_ellipsoid::grs_1980() {
    return entry("GRS 1980", ellipsoid(6378137.0, 298.257222101), 7019);
}
datum_ellipsoid datum_ellipsoid::airy_1830() {
    return entry("Airy 1830", ellipsoid(6377563.396, 299.3249646), 7001);
}
datum_ellipsoid datum_ellipsoid::airy_modified_1849() {
    return entry("Airy Modified 1849", ellipsoid(6377340.189, 299.3249646), 7002);
}
datum_ellipsoid datum_ellipsoid::bessel_1841() {
    return entry("Bessel 1841", ellipsoid(6377397.155, 299.1528128), 7004);
}
// Given by its two axes, so the inverse flattening is derived: 6378206.4 / 21622.6, about
// 294.9787.
datum_ellipsoid datum_ellipsoid::clarke_1866() {
    return entry("Clarke 1866", ellipsoid::from_axes(6378206.4, 6356583.8), 7008);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_ign() {
    return entry("Clarke 1880 (IGN)", ellipsoid::from_axes(6378249.2, 6356515.0), 7011);
}
datum_ellipsoid datum_ellipsoid::clarke_1880_rgs() {
    return entry("Clarke 1880 (RGS)", ellipsoid(6378249.145, 293.465), 7012);
}
// Shares its major axis with the RGS entry; the minor axes differ by only about 0.097 m, so a
// larger tolerance cannot tell them apart.
datum_ellipsoid datum_ellipsoid::clarke_1880_arc() {
    return entry("Clarke 1880 (Arc)", ellipsoid(6378249.145, 293.4663077), 7013);
}
datum_ellipsoid datum_ellipsoid::everest_1830_1967() {
    return entry("Everest 1830 (1967 Definition)", ellipsoid(6377298.556, 300.8017), 7016);
}
datum_ellipsoid datum_ellipsoid::international_1924() {
    return entry("International 1924", ellipsoid(6378388.0, 297.0), 7022);
}
datum_ellipsoid datum_ellipsoid::krassowsky_1940() {
    return entry("Krassowsky 1940", ellipsoid(6378245.0, 298.3), 7024);
}

}  // namespace Orv::geo2
