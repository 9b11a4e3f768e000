#pragma once
// Readable, consistent names for the components of a coordinate manager
// read from WKT: the EPSG dataset's names where an EPSG authority is known,
// otherwise the written names cleaned of the 3-D product's prefixes and
// underscores. A look-up that finds nothing leaves the name as it was;
// exceptions of the dataset or the reader pass to the caller.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "geo2/items/NamedItems.h"

namespace Orv::geo2 {
class coordinate_manager;
class epsg_database;
namespace wkt {
class wkt_object;
}

// Without one of the prefixes "BG_", "BP_", "BV_", "BC_", "BD_", "B3_"
// (exact case), every "_" a blank.
std::string clean_crs_name(const std::string& name);
// Every node's name but those of PARAMETER and PARAM_MT nodes, in place.
void clean_wkt_node_names(wkt::wkt_object& node);
// Single-line text.
std::string clean_wkt_names(const std::string& text);

// A manager read from the text (whatever the reader made of it) and named.
std::unique_ptr<coordinate_manager> coordinate_manager_from_wkt(epsg_database& database, const std::string& text,
                                                                const authority& crs_authority);
void name_coordinate_manager(epsg_database& database, coordinate_manager& manager, const authority& crs_authority);
void name_datums(epsg_database& database, coordinate_manager& manager);
void name_projection_conversion(epsg_database& database, coordinate_manager& manager);
void name_projected_crs(epsg_database& database, coordinate_manager& manager, const std::string& datum_name);
void name_crs(epsg_database& database, coordinate_manager& manager);

// The map projection replaced by a renamed copy (an empty name keeps the
// old one), with the method authority when one is given; nothing without a
// map projection.
void rename_projection(coordinate_manager& manager, const std::string& name,
                       std::optional<authority> method_authority = std::nullopt);
// Named after the projection conversion of a projected CRS code; false
// when the code has none.
bool set_projection_from_crs_code(epsg_database& database, coordinate_manager& manager, std::int64_t crs_code);
// Named after the projection name of a method code; false without a map
// projection or when the name is unknown or already the method's.
bool name_projection_from_code(epsg_database& database, coordinate_manager& manager, std::int64_t code);
void clean_projection_name(coordinate_manager& manager);

}  // namespace Orv::geo2
