#pragma once
// The value the transform manager hands out for a coordinate reference
// system: one pointer to a CrsDefinition that the manager owns, or null for
// none. Copying a handle never copies the definition. Every query first
// tests the handle and gives a neutral answer for an empty one; none of
// them changes the definition or takes a lock.

#include <cstdint>
#include <string>

#include "geo2/items/UnitOfMeasure.h"

namespace Orv::geo2 {

class CrsDefinition;
struct wkt_epsg_codes;

class CrsHandle {
public:
    CrsHandle() = default;
    explicit CrsHandle(const CrsDefinition* definition) : definition_(definition) {}

    const CrsDefinition* definition() const { return definition_; }
    bool empty() const { return definition_ == nullptr; }
    void reset(const CrsDefinition* definition = nullptr) { definition_ = definition; }
    // The same definition.
    bool operator==(const CrsHandle&) const = default;

    // ---- WKT texts and names (single line; empty for an empty handle) ------
    std::string wkt() const;
    std::string name() const;
    std::string crs_wkt() const;
    // The first node of the keyword, depth-first over the whole list.
    std::string node_name(const std::string& keyword) const;
    std::string node_wkt(const std::string& keyword) const;
    std::string vertical_datum_name() const;
    std::string vertical_datum_wkt() const;
    std::string geographic_name() const;
    // The list's own TRANSFORM children joined by ",".
    std::string transforms_wkt() const;
    // Those of them with no VERT_CS below.
    std::string horizontal_transforms_wkt() const;
    std::string geographic_wkt() const;
    std::string crs_and_transforms_wkt() const;
    // The CRS, its VDATUM directly behind it, then "," and the transforms.
    std::string full_wkt() const;
    // The horizontal CRS as the manager writes it or the EPSG dataset
    // composes it, its projection named as WKT names the EPSG method.
    std::string horizontal_wkt() const;
    std::string vertical_wkt() const;

    // ---- units ---------------------------------------------------------------
    double horizontal_unit_factor() const;
    double vertical_unit_factor() const;
    // The vertical factor is not exactly 1 (a NaN counts as not 1).
    bool has_vertical_scale() const;
    std::string horizontal_unit_name() const;
    // "m", "ft", "USft", "fath" by the EPSG code, else the unit's alias.
    std::string vertical_unit_symbol() const;
    bool has_vertical_unit_symbol() const;
    // Copies, "metre" spelt "meter"; factor 1 and type 0 for an empty handle.
    unit_of_measure horizontal_unit() const;
    unit_of_measure vertical_unit() const;

    // ---- kinds (false for an empty handle) ------------------------------------
    bool is_valid() const;
    bool is_geographic() const;
    bool is_projected() const;
    bool is_compound() const;
    bool is_engineering() const;
    bool is_polar() const;
    bool is_plain_wgs84() const;

    // ---- codes -----------------------------------------------------------------
    // The crs id; 0 for an empty handle.
    std::int64_t id() const;
    const wkt_epsg_codes* epsg_codes() const;
    // The low 32 bits of the best code; 0 without a record.
    std::int32_t epsg_code() const;
    // From a name holding the word "zone" followed by a number and a letter:
    // hemisphere 1 for 'n', 0 for 's', -1 for another character.
    bool utm_zone(int* zone, int* hemisphere) const;

    // ---- comparisons (false when either handle is empty) ----------------------
    bool same_horizontal_crs(const CrsHandle& other) const;
    bool same_vertical_datum(const CrsHandle& other, bool strict) const;
    bool same_crs(const CrsHandle& other, bool strict_vertical) const;

    // ---- local quantities at a geographic position in degrees -----------------
    // Radians; 0 for an empty handle or one without a coordinate manager.
    double convergence(double longitude, double latitude) const;
    // 1 with both factors written; 0, nothing written, when empty.
    int scale_factors(double longitude, double latitude, double* first, double* second) const;

private:
    const CrsDefinition* definition_ = nullptr;
};

static_assert(sizeof(CrsHandle) == sizeof(void*), "a handle is one pointer");

// The UTM zone (1 to 60) of a longitude in degrees; a whole negative
// longitude counts in the zone to its west (-6 gives 29). 0 for a NaN or an
// infinite longitude, which has no zone.
int utm_zone_of_longitude(double longitude);

}  // namespace Orv::geo2
