#pragma once
// The two local height models that exist only as a model file the user
// chooses: the local geoid height model (id 900) and the local height level
// model (id 1900). Their descriptions are composed from built-in method
// templates, the file's name and the dataset's CRSs 4326 and 5714.

#include <cstdint>
#include <string>

#include "geo2/items/Uint128.h"

namespace Orv::geo2 {

class epsg_database;

inline constexpr std::int32_t local_geoid_height_model_id = 900;
inline constexpr std::int32_t local_height_level_model_id = 1900;

// The id is 900 or 1900, every higher bit 0.
bool is_local_height_model_id(const uint128& id);

// TRANSFORM["<title prefix><file>", method, horizontal CRS, (for 1900 the
// "Local Height Level" VERT_CS,) vertical CRS, AUTHORITY["ORV", id]] on one
// line; empty for any other id. A CRS the dataset gives no text for is an
// empty node.
std::string local_height_model_wkt(const std::string& file_name, std::int32_t id, epsg_database& database,
                                   std::int32_t horizontal_crs, std::int32_t vertical_crs);
// The id's PARAM_MT with "geoid_model_file" set to the file name as given;
// empty for any other id.
std::string local_height_model_param_mt(const std::string& file_name, std::int32_t id);

}  // namespace Orv::geo2
