/*
 * Answers a handle's queries by reading the CrsDefinition it points to, with a null pointer tested
 * first so that an empty handle gets a neutral answer. Text queries search the parsed list and
 * print the nodes found, while unit, kind and code queries read values the definition already
 * holds. Comparisons try EPSG codes before trees or texts, and the local quantities go to the
 * definition's coordinate manager. Nothing is stored between calls, and the definition is read
 * through a const pointer because other handles may share it.
 */
#include "geo2/manager/CrsHandle.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/predefined/GeodesySingletons.h"
#include "geo2/wkt/WktServices.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {

using wkt::wkt_object;

namespace {

// Degrees are divided by this to give radians: 180 / 57.29577951308232 is about 3.14159.
constexpr double degrees_per_radian = 57.29577951308232;

// The result still belongs to the definition, and is null both for an empty handle and for a
// definition that holds no list.
const wkt_object* list_of(const CrsDefinition* d) { return d != nullptr ? d->wkt() : nullptr; }

// Accepts null so that callers can pass the result of a search straight in; a node that was not
// found becomes empty text.
std::string single_line(const wkt_object* node) { return node != nullptr ? node->to_string(false) : std::string(); }

// Direct TRANSFORM children of the list, those with a VERT_CS below them
// left out when horizontal_only.
std::string transforms_of(const wkt_object* list, bool horizontal_only) {
    std::string text;
    if (list == nullptr) return text;
    // Only the root's own children are visited, so a TRANSFORM nested deeper is not listed. The
    // search for VERT_CS, in contrast, goes down through the child.
    for (const wkt_object& c : list->children()) {
        if (c.keyword() != "TRANSFORM") continue;
        if (horizontal_only && c.find("VERT_CS") != nullptr) continue;
        if (!text.empty()) text += ",";
        text += c.to_string(false);
    }
    return text;
}

// The comma is added only when there is something to append, so a CRS without transforms keeps its
// text unchanged.
std::string with_transforms(std::string text, const std::string& transforms) {
    if (!transforms.empty()) text += "," + transforms;
    return text;
}

// The projected code when there is one, else the geographic; 0 unless the
// horizontal part is known.
epsg_code horizontal_code(const wkt_epsg_codes& codes) {
    // A record can exist without its horizontal part being known, so the flag is tested before
    // either code is used. Callers take 0 as "no code" and fall back to other means.
    if (!codes.horizontal_identified) return 0;
    return codes.projected_crs != 0 ? codes.projected_crs : codes.geographic_crs;
}

// Written from a copy: writing prepares the manager and stores generated
// names back into it, and the definition is shared.
std::string manager_text(const coordinate_manager& manager) {
    coordinate_manager copy(manager);
    wkt::wkt_writer writer(0);
    return writer.manager_wkt(copy, true);
}

// Takes the unit by value, so renaming it leaves the definition's own unit alone. The match is
// exact: "Metre" passes through as it is. horizontal_unit_name does not come through here and
// returns the definition's spelling.
unit_of_measure spelt_meter(unit_of_measure unit) {
    if (unit.name() == "metre") unit.set_name("meter");
    return unit;
}

// "%d%c" as the C locale reads it: blanks, an optional sign, decimal digits,
// then any one character. A number beyond int is refused.
bool scan_number_and_letter(const std::string& text, int& number, char& letter) {
    // For "33n" the loop below stops at 'n' with value 33, so number is 33 and letter 'n'. "33"
    // alone fails because no character follows the digits, and "n" fails because there are none.
    // The two outputs are written only on success.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Stopping here keeps value far from overflowing long long, however many digits follow.
        // One more than INT_MAX is let through because the sign is applied later and -2147483648
        // is a valid int; the range test after the sign refuses the positive case.
        if (value > static_cast<long long>(INT_MAX) + 1) return false;
        ++i;
    }
    if (i == digits) return false;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return false;
    if (i >= text.size()) return false;
    number = static_cast<int>(value);
    letter = text[i];
    return true;
}

}  // namespace

// ---- texts ---------------------------------------------------------------------

std::string CrsHandle::wkt() const { return definition_ != nullptr ? definition_->wkt_text() : std::string(); }

std::string CrsHandle::name() const { return definition_ != nullptr ? definition_->name() : std::string(); }

std::string CrsHandle::crs_wkt() const {
    return definition_ != nullptr ? single_line(definition_->crs_node()) : std::string();
}

std::string CrsHandle::node_name(const std::string& keyword) const {
    const wkt_object* list = list_of(definition_);
    const wkt_object* node = list != nullptr ? list->find(keyword) : nullptr;
    return node != nullptr ? node->name() : std::string();
}

std::string CrsHandle::node_wkt(const std::string& keyword) const {
    const wkt_object* list = list_of(definition_);
    return list != nullptr ? single_line(list->find(keyword)) : std::string();
}

std::string CrsHandle::vertical_datum_name() const { return node_name("VDATUM"); }

std::string CrsHandle::vertical_datum_wkt() const { return node_wkt("VDATUM"); }

std::string CrsHandle::geographic_name() const { return node_name("GEOGCS"); }

std::string CrsHandle::transforms_wkt() const { return transforms_of(list_of(definition_), false); }

std::string CrsHandle::horizontal_transforms_wkt() const { return transforms_of(list_of(definition_), true); }

// In a projected CRS the GEOGCS sits inside the PROJCS and the depth-first search finds it there,
// so the result is the base geographic CRS. Transforms that involve a VERT_CS are left out.
std::string CrsHandle::geographic_wkt() const { return with_transforms(node_wkt("GEOGCS"), horizontal_transforms_wkt()); }

std::string CrsHandle::crs_and_transforms_wkt() const { return with_transforms(crs_wkt(), transforms_wkt()); }

std::string CrsHandle::full_wkt() const { return with_transforms(crs_wkt() + vertical_datum_wkt(), transforms_wkt()); }

std::string CrsHandle::horizontal_wkt() const {
    if (definition_ == nullptr) return {};
    const coordinate_manager* manager = definition_->manager();
    const wkt_epsg_codes* codes = definition_->codes();
    std::string text;
    // A definition with transformations is written from its manager, even when its EPSG code is
    // known. Otherwise the code record decides, and the manager is used again only when there is
    // no record at all.
    if (definition_->has_transformations() && manager != nullptr) {
        text = manager_text(*manager);
    } else if (codes != nullptr) {
        if (const std::int64_t code = horizontal_code(*codes); codes->horizontal_identified) {
            std::string note;
            text = epsg_database_instance()->crs_wkt(code, true, 1, note);
        }
    } else if (manager != nullptr) {
        text = manager_text(*manager);
    }
    return wkt::repair_projection_name(text);
}

std::string CrsHandle::vertical_wkt() const {
    const wkt_epsg_codes* codes = definition_ != nullptr ? definition_->codes() : nullptr;
    if (codes == nullptr) return {};
    // A known vertical code takes precedence over the list: the text is composed from the dataset,
    // and the definition's own VERT_CS node is used only when the code is 0.
    if (codes->vertical_crs != 0) {
        std::string note;
        return epsg_database_instance()->crs_wkt(codes->vertical_crs, true, 1, note);
    }
    return node_wkt("VERT_CS");
}

// ---- units -----------------------------------------------------------------------

double CrsHandle::horizontal_unit_factor() const {
    return definition_ != nullptr ? definition_->horizontal_unit_factor() : 1.0;
}

double CrsHandle::vertical_unit_factor() const {
    return definition_ != nullptr ? definition_->vertical_unit_factor() : 1.0;
}

bool CrsHandle::has_vertical_scale() const {
    return definition_ != nullptr && !(definition_->vertical_unit_factor() == 1.0);
}

std::string CrsHandle::horizontal_unit_name() const {
    return definition_ != nullptr ? definition_->horizontal_unit().name() : std::string();
}

std::string CrsHandle::vertical_unit_symbol() const {
    if (definition_ == nullptr) return {};
    const unit_of_measure unit = definition_->vertical_unit();
    // The code decides, not the name, so a unit coded 9003 gives "USft" however its name is spelt.
    // Other units give their alias, and has_vertical_unit_symbol reports whether that left
    // anything to show.
    switch (unit.authority_code()) {
    case 9001:
        return "m";
    case 9002:
        return "ft";
    case 9003:
        return "USft";
    case 9014:
        return "fath";
    default:
        return unit.alias();
    }
}

bool CrsHandle::has_vertical_unit_symbol() const { return !vertical_unit_symbol().empty(); }

unit_of_measure CrsHandle::horizontal_unit() const {
    return definition_ != nullptr ? spelt_meter(definition_->horizontal_unit()) : unit_of_measure(1.0, 0);
}

unit_of_measure CrsHandle::vertical_unit() const {
    return definition_ != nullptr ? spelt_meter(definition_->vertical_unit()) : unit_of_measure(1.0, 0);
}

// ---- kinds -----------------------------------------------------------------------

bool CrsHandle::is_valid() const { return definition_ != nullptr && definition_->id() != 1 && definition_->valid(); }

// True for whatever is not flagged as projected, which does not rule out an engineering or invalid
// definition. Callers that need a real geographic CRS test those first, as utm_crs_code does.
bool CrsHandle::is_geographic() const { return definition_ != nullptr && !definition_->projected(); }

bool CrsHandle::is_projected() const { return definition_ != nullptr && definition_->projected(); }

bool CrsHandle::is_compound() const { return definition_ != nullptr && definition_->compound(); }

bool CrsHandle::is_engineering() const { return definition_ != nullptr && definition_->engineering(); }

bool CrsHandle::is_polar() const { return definition_ != nullptr && definition_->is_polar(); }

// An equivalent CRS that carries transformations is not plain, since its definition says more than
// the code alone.
bool CrsHandle::is_plain_wgs84() const {
    return definition_ != nullptr && definition_->is_wgs84_equivalent() && !definition_->has_transformations();
}

// ---- codes -----------------------------------------------------------------------

std::int64_t CrsHandle::id() const { return definition_ != nullptr ? definition_->id() : 0; }

// The record belongs to the definition and is freed with it or by its release_parts, so the
// pointer must not be kept longer than that.
const wkt_epsg_codes* CrsHandle::epsg_codes() const {
    return definition_ != nullptr ? definition_->codes() : nullptr;
}

std::int32_t CrsHandle::epsg_code() const {
    const wkt_epsg_codes* codes = epsg_codes();
    return codes != nullptr ? static_cast<std::int32_t>(static_cast<std::uint32_t>(codes->best_code() & 0xFFFFFFFF))
                            : 0;
}

bool CrsHandle::utm_zone(int* zone, int* hemisphere) const {
    if (definition_ == nullptr || zone == nullptr || hemisphere == nullptr) return false;
    // Lowered so that "Zone" and "ZONE" are found too, and so that the hemisphere test needs only
    // 'n' and 's'. "WGS 84 / UTM zone 33N" leaves "33n" after the word and its separator, giving
    // zone 33 and hemisphere 1. Both outputs stay untouched when false is returned.
    std::string lowered = definition_->name();
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::size_t at = lowered.find("zone");
    if (at == std::string::npos) return false;
    // The word and one separator after it.
    const std::string rest = at + 5 < lowered.size() ? lowered.substr(at + 5) : std::string();
    int number = 0;
    char letter = 0;
    if (!scan_number_and_letter(rest, number, letter)) return false;
    *zone = number;
    *hemisphere = letter == 'n' ? 1 : letter == 's' ? 0 : -1;
    return true;
}

// ---- comparisons ------------------------------------------------------------------

bool CrsHandle::same_horizontal_crs(const CrsHandle& other) const {
    if (definition_ == nullptr || other.definition_ == nullptr) return false;
    const wkt_epsg_codes* a = definition_->codes();
    const wkt_epsg_codes* b = other.definition_->codes();
    if (a != nullptr && b != nullptr) {
        // Two known codes settle the matter without looking at the trees: 32633 against 32633 is
        // true, 32633 against 4326 false. If either is 0, the horizontal nodes are compared
        // instead.
        const std::int64_t ca = horizontal_code(*a), cb = horizontal_code(*b);
        if (ca != 0 && cb != 0) return ca == cb;
    }
    return definition_->same_horizontal(other.definition_);
}

bool CrsHandle::same_vertical_datum(const CrsHandle& other, bool strict) const {
    if (definition_ == nullptr || other.definition_ == nullptr) return false;
    const wkt_epsg_codes* a = definition_->codes();
    const wkt_epsg_codes* b = other.definition_->codes();
    const std::int64_t va = a != nullptr ? a->vertical_crs : 0;
    const std::int64_t vb = b != nullptr ? b->vertical_crs : 0;
    const std::string ta = vertical_datum_wkt(), tb = other.vertical_datum_wkt();
    // Strict wants equal codes and equal VDATUM texts, so two CRSs that both lack a vertical part
    // match, but one with and one without do not.
    if (strict) return va == vb && ta == tb;
    // Otherwise missing information counts as agreement, and only two known, different codes or
    // two different texts separate the CRSs. This is not transitive: a CRS without a vertical part
    // matches two others that differ from each other, so the result cannot serve to group CRSs.
    if (va != 0 && vb != 0 && va != vb) return false;
    if (ta.empty() || tb.empty()) return true;
    return ta == tb;
}

bool CrsHandle::same_crs(const CrsHandle& other, bool strict_vertical) const {
    return same_horizontal_crs(other) && same_vertical_datum(other, strict_vertical);
}

// ---- local quantities -----------------------------------------------------------
// The manager's geometry at a geographic point, without its cache of the last
// point: the definition is shared and these queries leave it as it is.

double CrsHandle::convergence(double longitude, double latitude) const {
    const coordinate_manager* manager = definition_ != nullptr ? definition_->manager() : nullptr;
    // This 0 looks the same as a true convergence of 0, for instance on a central meridian;
    // scale_factors reports the missing manager through its return value.
    if (manager == nullptr) return 0.0;
    return manager->grid_convergence(vertex<double>{longitude / degrees_per_radian, latitude / degrees_per_radian, 0.0});
}

int CrsHandle::scale_factors(double longitude, double latitude, double* first, double* second) const {
    const coordinate_manager* manager = definition_ != nullptr ? definition_->manager() : nullptr;
    if (manager == nullptr) return 0;
    const auto [k, h] =
        manager->scale_pair(vertex<double>{longitude / degrees_per_radian, latitude / degrees_per_radian, 0.0});
    // Either pointer may be null when the caller wants just one factor; the result is still 1.
    if (first != nullptr) *first = k;
    if (second != nullptr) *second = h;
    return 1;
}

// ---- zones -----------------------------------------------------------------------

int utm_zone_of_longitude(double longitude) {
    if (!std::isfinite(longitude)) return 0;
    // Brings the longitude into -180 up to but not including 180: 190 becomes -170, and 180
    // becomes -180, which ends in zone 1.
    double a = std::fmod(longitude, 360.0);
    if (a >= 180.0) a -= 360.0;
    if (a < -180.0) a += 360.0;
    // The cast below cuts toward zero, which would put -0.5 at 0 and so in zone 31. Shifted to
    // -1.5 it becomes -1, and (179) / 6 + 1 gives 30. At -180 the shift gives -181, and -1 / 6 is
    // 0 in integer division, so the zone is still 1.
    if (a < 0.0) a -= 1.0;
    const int i = static_cast<int>(a);
    return (i + 180) / 6 + 1;
}

}  // namespace Orv::geo2
