// Look-ups of the EPSG reader by code and by name: CRS codes from names,
// units, ellipsoids and prime meridians, projection method candidates, the
// codes of WKT nodes and the datum relations of a CRS.

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {
namespace {

// Turns names, codes and WKT nodes into EPSG codes or cached records. Names are cleaned with mode
// 2 before they are searched in the in-memory maps, while relations such as datum to ellipsoid go
// through the SQL helpers. A code of 0 means not found, so results can be tested or passed on
// without a separate flag. Methods that hold mutex_ call others that lock it again, so it has to
// be a mutex the same thread can re-enter.
void lower_case(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

bool equals_any(const std::string& text, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (text == name) return true;
    }
    return false;
}

bool contains_any(const std::string& text, std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        if (contains(text, part)) return true;
    }
    return false;
}

// A projection name rule: every word of `all` and, when `any` lists some,
// one of them; the first rule that applies gives its codes.
struct projection_rule {
    // Slots a rule does not fill are empty words or code 0. rule_applies skips the empty words and
    // projection_method_codes drops the zeros, so short lists need no end mark.
    std::array<std::string_view, 4> all;
    std::array<std::string_view, 3> any;
    std::array<std::int32_t, 5> codes;
};

// Order matters, special rules before general ones: transverse_mercator_south_orientated must meet
// the 9808 rule before the plain transverse one, which would answer 9807 and 9824. The bare
// lambert rule has no codes on purpose of the search order: it ends the search for Lambert names
// that no rule above it took. The array size must equal the number of rows, since a spare row
// would be an empty rule that applies to any name.
constexpr std::array<projection_rule, 23> projection_rules{{
    {{"mercator"}, {"hotine", "oblique"}, {9812, 9813, 9814, 9815}},
    {{"mercator", "transverse", "south", "orientated"}, {}, {9808}},
    {{"mercator", "transverse"}, {}, {9807, 9824}},
    {{"mercator"}, {"pseudo", "spherical", "auxiliary"}, {1024, 1026}},
    {{"mercator"}, {"1sp", "variant"}, {9804, 1024}},
    {{"mercator", "2sp"}, {}, {9805}},
    {{"mercator"}, {}, {9805, 9804, 1044}},
    {{"lambert", "azimuthal"}, {}, {9820, 1027}},
    {{"lambert", "1sp"}, {}, {9801, 9826, 9841}},
    {{"lambert", "2sp", "belgium"}, {}, {9803}},
    {{"lambert", "2sp"}, {}, {9802}},
    {{"lambert", "conformal"}, {}, {9801, 9802, 9826, 9841, 9803}},
    {{"lambert"}, {}, {}},
    {{"stereographic", "polar"}, {}, {9810, 9829, 9830}},
    {{"stereographic"}, {}, {9809}},
    {{"cassini"}, {}, {9806}},
    {{"polyconic"}, {}, {9818}},
    {{"carree"}, {}, {9825}},
    {{"tangent"}, {}, {9602, 9836, 9621}},
    {{"albers"}, {}, {9822}},
    {{"cylindrical", "spherical"}, {}, {1029, 9823}},
    {{"cylindrical"}, {}, {1028, 9842}},
    {{"gauss"}, {"kruger", "boaga"}, {9807, 9824}},
}};

// Words are found as case-sensitive substrings, so they must be written as the cleaned name has
// them. With mercator required and hotine or oblique as choices, transverse_mercator fails because
// neither choice occurs in it.
bool rule_applies(const projection_rule& rule, const std::string& name) {
    for (const std::string_view word : rule.all) {
        if (!word.empty() && !contains(name, word)) return false;
    }
    bool any_listed = false;
    for (const std::string_view word : rule.any) {
        if (word.empty()) continue;
        any_listed = true;
        if (contains(name, word)) return true;
    }
    return !any_listed;
}

// By code, or by the cleaned name when the code is 0; the record is
// assigned only when found.
template <class Item>
bool cached_item(epsg_code code, const std::string& name, const epsg_name_map& names,
                 const std::map<epsg_code, Item>& items, Item& out) {
    // A nonzero code decides alone: the name is not tried as a fallback when that code is unknown.
    if (code == 0) {
        const auto key = names.find(cleaned_epsg_name(name, 2));
        if (key == names.end()) return false;
        code = key->second;
    }
    const auto found = items.find(code);
    if (found == items.end()) return false;
    out = found->second;
    return true;
}

}  // namespace

// Rebuilds the name a projected CRS would have and looks it up. For a base named WGS 84, system
// UTM and zone 33N the candidate is "WGS 84_utm_zone_33n" before cleaning. The base must be in
// crs_names, otherwise the result is 0; an empty system just leaves its part out.
epsg_code epsg_database::find_crs_code_by_names(const std::string& zone, epsg_code base, const std::string& system,
                                                const std::string& unit) {
    guard hold(mutex_);
    std::string zone_word = zone;
    std::string system_word = system;
    std::string unit_word = unit;
    lower_case(zone_word);
    lower_case(system_word);
    lower_case(unit_word);
    const auto base_name = crs_names.find(base);
    if (base_name == crs_names.end()) return 0;
    std::string candidate = base_name->second;
    if (!system_word.empty()) candidate += "_" + system_word;
    candidate += "_zone_" + zone_word;
    // Only these two spellings of feet become part of the name. With another unit the candidate is
    // the same as with none, so the caller cannot tell from the result that the unit was ignored.
    if (unit_word == "ftus" || unit_word == "ft") candidate += "_" + unit_word;
    clean_epsg_name(candidate, 2);
    const auto found = projected_crs_codes.find(candidate);
    return found == projected_crs_codes.end() ? 0 : found->second;
}

epsg_code epsg_database::find_crs_code_by_name(const std::string& name) {
    guard hold(mutex_);
    for (const epsg_name_map* map : {&geographic_crs_codes, &projected_crs_codes, &compound_crs_codes,
                                     &vertical_crs_codes, &geocentric_crs_codes}) {
        // The order of the maps settles a name that occurs in several: a geographic CRS wins over
        // a geocentric one of the same name.
        const epsg_code code = code_by_name(*map, name);
        if (code != 0) return code;
    }
    return 0;
}

std::string epsg_database::crs_kind(epsg_code crs) {
    guard hold(mutex_);
    return last_row_text("SELECT coord_ref_sys_kind FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=" +
                         std::to_string(crs) + ";");
}

bool epsg_database::is_geographic_crs(epsg_code crs) const {
    guard hold(mutex_);
    return geographic_crs_set.count(crs) != 0;
}

bool epsg_database::is_projected_crs(epsg_code crs) const {
    guard hold(mutex_);
    return projected_crs_set.count(crs) != 0;
}

// The flag becomes the axis word that vertical_crs_of_datum compares. The result is 0 unless
// exactly one CRS remains for the datum, direction and unit.
epsg_code epsg_database::vertical_crs_code(epsg_code datum, epsg_code unit, bool upward) {
    guard hold(mutex_);
    if (db == nullptr) return 0;
    return vertical_crs_of_datum(datum, upward ? "UP" : "DOWN", unit);
}

bool epsg_database::get_unit(epsg_code code, unit_of_measure& unit) const {
    guard hold(mutex_);
    const auto found = units.find(code);
    if (found == units.end()) {
        // For an unknown code the authority is reset to code 0, while the caller's name, alias,
        // factor and type stay as they were.
        unit.set_authority(authority("EPSG", 0));
        return false;
    }
    const unit_of_measure& cached = found->second;
    unit.set_name(cached.name());
    unit.set_alias(cached.alias());
    unit.set_authority(cached.item_authority());
    unit.set_factor(cached.factor());
    // A cached type of 0 must not wipe out a type the caller has already set.
    if (cached.type() != 0) unit.set_type(cached.type());
    return true;
}

bool epsg_database::get_prime_meridian(epsg_code code, const std::string& name, datum_meridian& meridian) const {
    guard hold(mutex_);
    return cached_item(code, name, prime_meridian_codes, prime_meridians, meridian);
}

bool epsg_database::get_ellipsoid(epsg_code code, const std::string& name, datum_ellipsoid& ellipsoid) const {
    guard hold(mutex_);
    return cached_item(code, name, ellipsoid_codes, ellipsoids, ellipsoid);
}

epsg_code epsg_database::prime_meridian_code(const std::string& name) const {
    guard hold(mutex_);
    const auto found = prime_meridian_codes.find(cleaned_epsg_name(name, 2));
    return found == prime_meridian_codes.end() ? 0 : found->second;
}

epsg_code epsg_database::ellipsoid_code(const std::string& name) const {
    guard hold(mutex_);
    const auto found = ellipsoid_codes.find(cleaned_epsg_name(name, 2));
    return found == ellipsoid_codes.end() ? 0 : found->second;
}

// Tries the word rules first and the exact method name only when no rule applies.
// Transverse_Mercator gives 9807 and 9824 in table order. That order counts, because
// normalize_projection_parameters decides several cases by the front of the list it receives.
std::vector<epsg_code> epsg_database::projection_method_codes(const std::string& name) const {
    guard hold(mutex_);
    const std::string key = cleaned_epsg_name(name, 2);
    for (const projection_rule& rule : projection_rules) {
        if (!rule_applies(rule, key)) continue;
        std::vector<epsg_code> codes;
        for (const std::int32_t code : rule.codes) {
            if (code != 0) codes.push_back(code);
        }
        return codes;
    }
    const auto found = method_codes.find(key);
    if (found == method_codes.end()) return {};
    return {found->second};
}

epsg_code epsg_database::authority_code(const wkt::wkt_object* node) {
    if (node == nullptr) return 0;
    const wkt::wkt_object* authority_node = node->child("AUTHORITY", "EPSG");
    // Value 1 is the code, as 9001 in AUTHORITY["EPSG","9001"].
    return authority_node == nullptr ? 0 : authority_node->value_int(1);
}

// Goes from the most explicit evidence to the weakest: the authority code, common spellings, the
// cached unit names and last the conversion factor. The name is lowered first because
// unit_code_by_name compares with lower-case words.
epsg_code epsg_database::unit_code_of(const wkt::wkt_object* node) {
    guard hold(mutex_);
    if (node == nullptr) return 0;
    const wkt::wkt_object* unit = node->find("UNIT");
    if (unit == nullptr) return 0;
    if (const epsg_code code = authority_code(unit); code != 0) return code;
    std::string name = unit->name();
    lower_case(name);
    if (const epsg_code code = unit_code_by_name(name); code != 0) return code;
    if (const epsg_code code = code_by_name(unit_codes, name); code != 0) return code;
    // The enclosing node is passed, not the unit, since its keyword tells angles from lengths.
    return unit_code_by_factor(unit->value_double(1), node);
}

// The exact spellings are tested before the substrings, so "ft" is 9002 while "ftus" and "us
// survey foot" reach 9003. A name not covered here, such as "metre", returns 0 and is left to the
// later steps of unit_code_of.
epsg_code epsg_database::unit_code_by_name(const std::string& name) {
    if (equals_any(name, {"meter", "m", "meters", "metres"})) return 9001;
    if (equals_any(name, {"feet", "ft", "foot"})) return 9002;
    if (contains_any(name, {"feet", "ft", "foot"}) && contains(name, "us")) return 9003;
    if (equals_any(name, {"degrees", "degs", "deg"})) return 9102;
    if (contains(name, "grad")) return 9105;
    return 0;
}

epsg_code epsg_database::unit_code_by_factor(double factor, const wkt::wkt_object* node) const {
    guard hold(mutex_);
    const bool angle = node != nullptr && node->keyword_is("GEOGCS");
    const epsg_code low = angle ? 9101 : 9001;
    const epsg_code high = angle ? 9199 : 9099;
    // Walks the code range upwards, so the lowest code with a fitting factor wins. The tolerance
    // keeps near units apart: 0.3048 and 0.3048006096 differ by about 6e-7, far more than 1e-9.
    // Without the range a length of factor 1 could match an angle.
    for (auto at = units.lower_bound(low); at != units.end() && at->first <= high; ++at) {
        const double difference = at->second.factor() - factor;
        if (difference < 1e-9 && difference > -1e-9) return at->first;
    }
    return 0;
}

std::string epsg_database::first_axis_direction(const wkt::wkt_object* node) {
    if (node == nullptr) return std::string();
    const wkt::wkt_object* axis = node->find("AXIS");
    if (axis == nullptr) return std::string();
    std::string direction = axis->value_string(1);
    for (char& c : direction) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return direction;
}

// When a datum has several geographic 2D CRSs, select_unique_code picks one that another of them
// is based on, or returns 0.
epsg_code epsg_database::geographic_crs_of_datum(epsg_code datum) {
    return select_unique_code("datum_code", datum, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                              "COORD_REF_SYS_KIND='geographic 2D'");
}

epsg_code epsg_database::ellipsoid_code_of_datum(epsg_code datum) {
    guard hold(mutex_);
    sqlite3_stmt* statement = select_datum_row(datum);
    if (statement == nullptr) return 0;
    // select_datum_row hands over a statement already standing on its row, and this method has to
    // finalize it. Column 1 is the ellipsoid, for an ensemble possibly that of its first member.
    const epsg_code code = sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    return code;
}

epsg_code epsg_database::datum_code_of_crs(epsg_code crs) {
    guard hold(mutex_);
    // select_unique_code answers 0 for code 0, so a missing link runs through the nested calls
    // below without a check at each step.
    const auto column_of = [this](sql_token column, epsg_code code) {
        return select_unique_code("coord_ref_sys_code", code, column, "epsg_coordinatereferencesystem");
    };
    if (const epsg_code datum = column_of("datum_code", crs); datum != 0) return datum;
    // If 32633 has no datum of its own and 4326 as its base, the datum of 4326 is the answer. A
    // CRS with a base is settled here, even with 0, and is not tried as a compound one.
    if (const epsg_code base = column_of("base_crs_code", crs); base != 0) return column_of("datum_code", base);
    // A geographic horizontal part carries its datum itself; a projected one
    // through its base.
    const epsg_code horizontal = column_of("cmpd_horizcrs_code", crs);
    if (const epsg_code datum = column_of("datum_code", horizontal); datum != 0) return datum;
    return column_of("datum_code", column_of("base_crs_code", horizontal));
}

}  // namespace Orv::geo2
