#pragma once
// The entries of the geoid model list file "GEOIDMODELS.xml" as WKT model
// descriptions: one TRANSFORM per entry holding the model's PARAM_MT, the
// geographic CRS of its datum family, for height level models the local
// height level VERT_CS, and the vertical CRS EPSG 5714. The geoid model
// registry parses these texts as it parses its ".wkt" files.

#include <functional>
#include <string>
#include <vector>

#include "geo2/wkt/WktObject.h"

namespace Orv::geo2 {
class epsg_database;
class geoid_model_properties;
}  // namespace Orv::geo2

namespace Orv::geo2::wkt {

// True for a model id whose entry is to be left out.
using geoid_id_predicate = std::function<bool(int)>;

// The list file found among the geoid data folders; empty when none holds it.
std::vector<std::string> read_geoid_models_file(epsg_database& database, const geoid_id_predicate& skip);
// One one-line text per entry that skip does not reject, in file order; an
// entry for which no geoid can be made gives no text. Empty for an empty
// path. skip must be set.
std::vector<std::string> geoid_models_wkt(epsg_database& database, const std::string& path,
                                          const geoid_id_predicate& skip);
// The entry's TRANSFORM; an empty node when no geoid can be made for it.
wkt_object geoid_model_transform_wkt(epsg_database& database, const geoid_model_properties& entry);
// The CRS of the code as the parent's next child; an empty node when the
// dataset gives no text for it.
void add_crs_node(epsg_database& database, wkt_object& parent, int code);
// The geographic CRS of a datum family name (any case); 4326 for any other.
int datum_family_crs_code(const std::string& datum);
// VERT_CS["Local Height Level", ...], parsed once.
const wkt_object& local_height_level_vert_cs();

}  // namespace Orv::geo2::wkt
