#pragma once
// One end of a CrsTransform: a private copy of the transform manager's
// definition, and the datum (the hub) through which the coordinate managers
// of the two ends meet. For the coordinate-manager path an end that carries
// no datum transformation of its own is completed from the EPSG dataset:
// transformations to WGS 84 and, for a vertical CRS, a geoid model are
// appended to its WKT list. Also the fixed tables of preferred
// transformations and geoid models of vertical CRS codes.

#include <cstdint>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"

namespace Orv::geo2 {

class geoid_model_registry;

// The extent code of the dataset's stored box: no extent of its own.
inline constexpr epsg_code no_extent_area = 100000;
// Geographic kind in internal units, as the hub side is read.
inline constexpr std::uint16_t hub_geographic_kind = 274;

class TransformEndpoint : public CrsDefinition {
public:
    explicit TransformEndpoint(epsg_database* database);
    // A copy of the definition (null: not valid) with the manager's datum
    // names and kind flags.
    TransformEndpoint(epsg_database* database, const CrsDefinition* definition, bool is_source);
    // The definition part comes from other's `from`, not from other: what
    // complete_to_wgs84 appended is not copied.
    TransformEndpoint(const TransformEndpoint& other);
    TransformEndpoint& operator=(const TransformEndpoint& other);
    ~TransformEndpoint();
    void assign(const TransformEndpoint& other);

    // Appends the dataset's transformations to WGS 84 (and a geoid model for
    // a vertical CRS) and rebuilds the manager; false when nothing could be
    // added or the rebuilt manager is incomplete.
    bool complete_to_wgs84(const geoid_model_registry* registry);

    // "WGS_84", else "BG_WGS_84", else the reference datum's name; empty for null.
    static std::string hub_datum_name_of(const coordinate_manager* manager);
    // The fixed choices for a few datums towards a WGS 84 equivalent; 0 for
    // the others. second is set whenever a first code is returned.
    static epsg_code preferred_transformation(epsg_database& database, epsg_code source, epsg_code target,
                                              epsg_code area, epsg_code& second);
    // The geoid model registry's id for a vertical CRS towards a WGS 84 equivalent; 0 when none.
    static std::int32_t geoid_model_id(epsg_database& database, epsg_code vertical, epsg_code target, epsg_code area);
    // The box (west, east, south, north) stored as the dataset's own area,
    // then the search over it; 0 for a null box.
    static epsg_code find_transformation_in_box(epsg_database& database, const double* box, epsg_code source,
                                                epsg_code target);
    static bool is_harn_code(epsg_code code) { return code == 4152; }
    static bool is_british_grid_code(epsg_code code) { return code == 27700 || code == 7405; }
    static std::uint16_t widen_kind_flags(std::uint8_t flags);

    // The projected code, else the geographic one; 0 unless known.
    epsg_code horizontal_code() const;
    // The coordinate manager the transform converts through.
    coordinate_manager* working_manager() { return manager_.get(); }
    // The stored list, for the epoch edit.
    wkt::wkt_object* working_wkt() { return wkt_.get(); }

    const CrsDefinition* from = nullptr;
    std::string datum_name;
    std::string hub_datum_name;
    std::uint16_t kind_flags = 0;
    std::uint16_t hub_kind_flags = 0;
    bool is_hub = true;
    bool is_source = false;

private:
    void copy_definition(const CrsDefinition* definition);
};

}  // namespace Orv::geo2
