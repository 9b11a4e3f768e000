// Naming conventions between the dataset and WKT written elsewhere: datum
// and CRS name rewriting for identification, projection names for composed
// WKT, and the name prefixes of the WKT flavours.

#include <array>
#include <locale>
#include <string_view>

#include "foundation/text/StringUtils.h"
#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2 {
namespace {

// Rewrites datum and CRS names into the wording the dataset uses and supplies projection names for
// composed WKT. Datum names go through alias maps first and then a fixed series of text
// replacements, each working on what the one before left, so the order of the steps is part of the
// result. Projection names come from a table by method code, with the cached method names as the
// default path. The name prefixes and the name case are shared state of the reader, set together
// by set_wkt_flavour.
struct text_pair {
    const char* search;
    const char* replacement;
};

// The search goes on behind the inserted text, so a replacement that contains the search text is
// not expanded again. The search text must not be empty: it would be found without end.
void replace_all(std::string& text, std::string_view search, std::string_view replacement) {
    for (std::size_t at = text.find(search); at != std::string::npos;
         at = text.find(search, at + replacement.size())) {
        text.replace(at, search.size(), replacement);
    }
}

// The search text with the year that follows it (blanks between included)
// replaced as one: the replacement already names the year.
void replace_with_year(std::string& text, std::string_view search, std::string_view replacement) {
    // The locale form of isdigit takes a plain char, so bytes above 127 need no cast.
    const std::locale& locale = std::locale();
    for (std::size_t at = text.find(search); at != std::string::npos;
         at = text.find(search, at + replacement.size())) {
        std::size_t end = at + search.size();
        std::size_t digits = end;
        while (digits < text.size() && text[digits] == ' ') ++digits;
        if (digits < text.size() && std::isdigit(text[digits], locale)) {
            while (digits < text.size() && std::isdigit(text[digits], locale)) ++digits;
            // Blanks are taken only together with digits after them. "ETRS 1989 x" loses "ETRS
            // 1989" as one piece, while in "ETRS x" the blank stays.
            end = digits;
        }
        text.replace(at, end - at, replacement);
    }
}

// Takes the name by value: the caller's text keeps its blanks until the rewriting is finished.
bool equals_collapsed(std::string name, const std::string& whole) {
    collapse_char_runs(name, ' ');
    return strings_equal(name, whole, true);
}

// Each long form ends in a blank so that a year written against the acronym comes apart. These
// three have to be expanded before the test for regional names, which looks for the long forms.
constexpr auto early_replacements = std::to_array<text_pair>({
    {"CSRS", "Canadian Spatial Reference System "},
    {"NSRS", "National Spatial Reference System "},
    {"HARN", "High Accuracy Reference Network "},
});

// Holds RGF, which must be expanded before the whole-name test for Reseau Geodesique Francais
// 1993.
constexpr auto middle_replacements = std::to_array<text_pair>({
    {"SAD", "South American Datum "},
    {"ATS", "Average Terrestrial System "},
    {"AGD", "Australian Geodetic Datum "},
    {"GDA", "Geocentric Datum of Australia "},
    {"RGF", "Reseau Geodesique Francais "},
});

constexpr auto late_replacements = std::to_array<text_pair>({
    {"NTF", "Nouvelle Triangulation Francaise "},
    {"MGI", "Militar-Geographische Institut "},
    {"NGN", "National Geodetic Network "},
    {"QND", "Qatar National Datum "},
    {"JGD", "Japanese Geodetic Datum "},
    {"CSG", "Centre Spatial Guyanais "},
    {"TWD", "Taiwan Datum "},
    {"GDM", "Geodetic Datum of Malaysia "},
    {"ITRF", "International Terrestrial Reference Frame "},
});

constexpr auto final_replacements = std::to_array<text_pair>({
    {"DHDN", "Deutsches Hauptdreiecksnetz "},
    {"RSRGD", "Ross Sea Region Geodetic Datum "},
    {"NZGD", "New Zealand Geodetic Datum "},
    {"IGM", "Istituto Geografico Militaire "},
    {"RGSPM", "Reseau Geodesique de Saint Pierre et Miquelon "},
    {"POSGAR", "Posiciones Geodesicas Argentinas "},
    {"REGVEN", "Red Geodesica Venezolana "},
    {"S-JTSK", "System Jednotne Trigonometricke Site Katastralni "},
});

template <std::size_t N>
void replace_each(std::string& name, const std::array<text_pair, N>& table) {
    // Pairs run in table order, so a later pair also sees the text an earlier one inserted. Keep
    // that in mind when a long form contains capitals in a row.
    for (const text_pair& pair : table) replace_all(name, pair.search, pair.replacement);
}

// Compared with the whole name, not searched inside it, so "RGF93 v1" is not extended a second
// time.
constexpr auto crs_name_aliases = std::to_array<text_pair>({
    {"RGF93", "RGF93 v1"},
    {"OSGB 1936", "OSGB36"},
    {"Belge 1950", "BD50"},
    {"Belge 1972", "BD72"},
});

struct projection_names {
    std::int32_t code;
    const char* underscored;  // null: the default path
    // Must be set in each row, because projection_wkt_name makes a string of it without a null
    // test.
    const char* spaced;
};

// Several codes may share a name, so a name does not lead back to one method: 1024 and 1026 are
// written alike, and the three polar variants differ only in the spaced form.
constexpr auto projection_name_table = std::to_array<projection_names>({
    {1024, "Popular_Visualisation_Pseudo_Mercator", "Popular Visualisation Pseudo Mercator"},
    {1026, "Popular_Visualisation_Pseudo_Mercator", "Popular Visualisation Pseudo Mercator"},
    {1027, "Lambert_Azimuthal_Equal_Area", "Lambert Azimuthal Equal Area"},
    {9820, "Lambert_Azimuthal_Equal_Area", "Lambert Azimuthal Equal Area"},
    {1028, "Equidistant_Cylindrical", "Equidistant Cylindrical"},
    {9842, "Equidistant_Cylindrical", "Equidistant Cylindrical"},
    {1029, "Equidistant_Cylindrical_Spherical", "Equidistant Cylindrical Spherical"},
    {9823, "Equidistant_Cylindrical_Spherical", "Equidistant Cylindrical Spherical"},
    {1044, nullptr, "Mercator Variant C"},
    // Michigan under the one name that other readers take with its scale
    // (spaced, the EPSG code beside it makes them read EPSG's parameters).
    {1051, "Lambert_Conformal_Conic", "Lambert_Conformal_Conic"},
    {9801, "Lambert_Conformal_Conic_1SP", "Lambert Conformal Conic 1SP"},
    {9802, "Lambert_Conformal_Conic_2SP", "Lambert Conformal Conic 2SP"},
    {9803, "Lambert_Conformal_Conic_2SP_Belgium", "Lambert Conformal Conic 2SP Belgium"},
    {9804, "Mercator_1SP", "Mercator 1SP"},
    {9805, "Mercator_2SP", "Mercator 2SP"},
    {9806, "Cassini_Soldner", "Cassini Soldner"},
    {9807, "Transverse_Mercator", "Transverse Mercator"},
    // Their own names: the reader refuses them instead of building the
    // plain Transverse Mercator or Hotine.
    {9824, "Transverse_Mercator_Zoned_Grid_System", "Transverse Mercator Zoned Grid System"},
    {9808, "Transverse_Mercator_South_Orientated", "Transverse Mercator South Orientated"},
    {9809, "Oblique_Stereographic", "Oblique Stereographic"},
    {9810, "Polar_Stereographic", "Polar Stereographic Variant A"},
    {9829, "Polar_Stereographic", "Polar Stereographic Variant B"},
    {9830, "Polar_Stereographic", "Polar Stereographic Variant C"},
    {9811, "New_Zealand_Map_Grid", "New Zealand Map Grid"},
    {9812, "Hotine_Oblique_Mercator", "Hotine Oblique Mercator"},
    {9813, "Laborde_Oblique_Mercator", "Laborde Oblique Mercator"},
    // Not "Oblique Mercator", which other readers do not know.
    {9815, "Hotine_Oblique_Mercator_Azimuth_Center", "Hotine Oblique Mercator Azimuth Center"},
    {9818, "Polyconic", "Polyconic"},
    {9822, "Albers_Conic_Equal_Area", "Albers Conic Equal Area"},
    {9825, "Plate_Carree", "Plate Carree"},
    {9826, "Lambert_Conformal_Conic_1SP_West", "Lambert Conformal Conic 1SP WEST"},
});

// A plain scan, since the table is not sorted: 9824 stands before 9808. Null sends the callers to
// method_names.
const projection_names* projection_entry(epsg_code method) {
    for (const projection_names& entry : projection_name_table) {
        if (entry.code == method) return &entry;
    }
    return nullptr;
}

// code_by_name recognises these prefixes by their shape, a B, one character and an underscore. A
// prefix of another shape would stay in the name and spoil the look-up.
constexpr const char* flavour1_geographic_prefix = "BG_";
constexpr const char* flavour1_projected_prefix = "BP_";
constexpr const char* flavour1_vertical_prefix = "BV_";
constexpr const char* flavour1_compound_prefix = "BC_";
constexpr const char* flavour1_datum_prefix = "BD_";

}  // namespace

// A name found in either alias map is final and skips the rewriting. Otherwise the name is changed
// in place, for example from "ETRS89" over "ETRS1989" to "European Terrestrial Reference System
// 1989 ensemble".
void epsg_database::normalize_datum_name(std::string& name) const {
    guard hold(mutex_);
    for (const auto* aliases : {&datum_aliases, &prefixed_datum_aliases}) {
        const auto found = aliases->find(name);
        if (found != aliases->end()) {
            name = found->second;
            return;
        }
    }
    // A two-digit year is widened; a longer number is left alone.
    const std::locale& locale = std::locale();
    // Only the first run of two or more digits is looked at: "WGS 84" becomes "WGS 1984", while
    // "JGD2000" stays because a third digit follows. The bound i + 1 also covers an empty name.
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (!std::isdigit(name[i], locale) || !std::isdigit(name[i + 1], locale)) continue;
        if (i + 2 >= name.size() || !std::isdigit(name[i + 2], locale)) name.insert(i, "19");
        break;
    }
    // The prefixes go before the underscores do, as they could not be recognised afterwards.
    if (name.size() > 2 && name.compare(0, 2, "D_") == 0) name.erase(0, 2);
    if (name.size() > 3 && name.compare(0, 3, "BD_") == 0) name.erase(0, 3);

    // From here on names with underscores and names with blanks take the same path.
    replace_all(name, "_", " ");
    replace_all(name, "ED", "European Datum ");
    replace_all(name, "WGS", "World Geodetic System ");
    // The whole-name tests see the blanks the expansions left collapsed, or
    // the commonest spelling "WGS 84" would miss.
    if (equals_collapsed(name, "World Geodetic System 1984")) name = "World Geodetic System 1984 ensemble";
    replace_each(name, early_replacements);
    // Names of these realizations keep the short NAD, all others get the long form. The test reads
    // the long forms, so it cannot move above the early table.
    const bool regional = text_contains(name, "Canadian Spatial Reference System") ||
                          text_contains(name, "National Spatial Reference System") ||
                          text_contains(name, "High Accuracy Reference Network") || text_contains(name, "Michigan");
    if (!regional) {
        // "NAD27", widened to "NAD1927", becomes "North American Datum 1927".
        replace_all(name, "NAD", "North American Datum ");
    } else if (name.size() > 3 && name.compare(0, 3, "NAD") == 0 && name[3] == ' ') {
        // Closes the gap after NAD: "NAD_1983_HARN" has become "NAD 1983 High Accuracy Reference
        // Network" and now starts with "NAD1983".
        name.erase(3, 1);
    }
    replace_each(name, middle_replacements);
    if (equals_collapsed(name, "Reseau Geodesique Francais 1993")) name = "Reseau Geodesique Francais 1993 v1";
    replace_each(name, late_replacements);
    // The year goes with the acronym, or "ETRS1989" would end up with 1989 twice.
    replace_with_year(name, "ETRS", "European Terrestrial Reference System 1989 ensemble");
    replace_with_year(name, "ETRF", "European Terrestrial Reference System 1989 ensemble");
    replace_each(name, final_replacements);
    collapse_char_runs(name, ' ');
}

void epsg_database::apply_crs_name_alias(std::string& name) {
    for (const text_pair& alias : crs_name_aliases) {
        if (strings_equal(name, alias.search, true)) {
            name = alias.replacement;
            return;
        }
    }
}

// A row without an underscored name, as 1044, falls through to the cached method name cleaned with
// mode 4. The result is empty for a method that neither source knows.
std::string epsg_database::projection_wkt_name_underscored(epsg_code method) const {
    guard hold(mutex_);
    const projection_names* entry = projection_entry(method);
    if (entry != nullptr && entry->underscored != nullptr) return entry->underscored;
    const auto found = method_names.find(method);
    return found == method_names.end() ? std::string() : cleaned_epsg_name(found->second, 4);
}

std::string epsg_database::projection_wkt_name(epsg_code method) const {
    guard hold(mutex_);
    const projection_names* entry = projection_entry(method);
    // Table texts are returned as they stand, so 1051 keeps its underscores. Only the default path
    // below turns them into blanks.
    if (entry != nullptr) return entry->spaced;
    const auto found = method_names.find(method);
    if (found == method_names.end()) return std::string();
    std::string name = cleaned_epsg_name(found->second, 4);
    for (char& c : name) {
        if (c == '_') c = ' ';
    }
    return name;
}

// Sets the prefixes and the name case as one group, so a change of flavour leaves nothing of the
// previous one behind. A value other than 0, 1 or 2 is stored, but the prefixes and the case stay
// as they were.
void epsg_database::set_wkt_flavour(int flavour) {
    guard hold(mutex_);
    wkt_flavour = flavour;
    switch (flavour) {
        case 0:
            geographic_name_prefix.clear();
            projected_name_prefix.clear();
            vertical_name_prefix.clear();
            compound_name_prefix.clear();
            datum_name_prefix.clear();
            name_case = 0;
            break;
        case 1:
            geographic_name_prefix = flavour1_geographic_prefix;
            projected_name_prefix = flavour1_projected_prefix;
            vertical_name_prefix = flavour1_vertical_prefix;
            compound_name_prefix = flavour1_compound_prefix;
            datum_name_prefix = flavour1_datum_prefix;
            name_case = 0;
            break;
        case 2:
            // GCS_ and D_ are removed again by code_by_name, so names written in this flavour can
            // be looked up.
            geographic_name_prefix = "GCS_";
            projected_name_prefix.clear();
            vertical_name_prefix.clear();
            compound_name_prefix.clear();
            datum_name_prefix = "D_";
            name_case = 4;
            break;
        default: break;
    }
}

}  // namespace Orv::geo2
