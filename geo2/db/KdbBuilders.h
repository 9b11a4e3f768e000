#pragma once
// The record builders: they turn the records of a kdb coordinate database
// into the contents of a coordinate manager. None of them reports a fault: a
// missing or unusable record leaves its part of the manager untouched.

#include <optional>
#include <string>

#include "foundation/geometry/LatLonFormats.h"
#include "geo2/db/KdbParser.h"
#include "geo2/projections/ProjectionItem.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"
#include "geo2/wkt/ShiftModelInfo.h"

namespace Orv::geo2 {
class coordinate_manager;
class vertical_datum;
class geoid_model_registry;
class shift_model_registry;
}  // namespace Orv::geo2

namespace Orv::geo2::db {

// The model registries the builders look models up in; null ones are empty.
struct model_registries {
    const shift_model_registry* shifts = nullptr;
    const geoid_model_registry* geoids = nullptr;
};
// The process-wide registries.
model_registries process_registries();

// Runs the builders in order, then rebuilds the manager when asked. Warns
// on the standard error stream of an empty registry.
void init(const record_index& index, coordinate_manager* manager, bool rebuild);
void init(const record_index& index, coordinate_manager* manager, bool rebuild, const model_registries& registries);

void build_linear_unit(const record_index& index, coordinate_manager* manager);
void build_angular_unit(const record_index& index, coordinate_manager* manager);
void build_datums(const record_index& index, coordinate_manager* manager, const model_registries& registries);
// The map projection on the current datum, with its projected grid shift.
void build_projection(const record_index& index, coordinate_manager* manager, const model_registries& registries);
// For each datum of the HARN kind, its base datum, the NADCON-type
// definition from the base to it, and a null definition from WGS 84.
void build_harn_datums(const record_index& index, coordinate_manager* manager, const model_registries& registries);
// The file's one datum transformation between two of the manager's datums.
void build_transformation(const record_index& index, coordinate_manager* manager, const model_registries& registries);
// The vertical datum of the settings record's datum with its geoid model,
// level model and fixed offset; none when the record wants none of them or
// names no datum of the manager.
vertical_datum* build_vertical_datum(const VerticalReference& settings, coordinate_manager* manager,
                                     const model_registries& registries);
// A local engineering grid, named after the current datum and the
// projection when it is the generic "Local Construction Grid".
void build_engineering_datum(const record_index& index, coordinate_manager* manager);

// The abbreviation of the predefined length unit of that factor (metres per
// unit), or none.
std::optional<std::string> unit_by_factor(double factor);
// The authority a shift model gives: kind 0 its transformation, kind 1 its
// definition, kind 2 the EPSG code of its id; empty name and code -1 for none.
authority authority_from_shift_model(std::int32_t kind, const wkt::shift_model_info* model);
// Sets that authority on the manager's definition (kind 1) or on its
// transformation (kind 0); false when nothing was set.
bool apply_shift_model_authority(std::int32_t kind, const wkt::shift_model_info* model, coordinate_manager* manager,
                                 std::int32_t definition_index);
// {longitude, latitude} in radians.
geographic_origin read_origin(const sDmsAngle& latitude, const sDmsAngle& longitude);

}  // namespace Orv::geo2::db
