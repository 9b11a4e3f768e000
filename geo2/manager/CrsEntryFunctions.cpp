// The flat outer interface of the transform manager: handles from WKT, EPSG
// codes and authorities, and the UTM CRS that suits a geographic CRS at a
// position. They keep no state of their own.

#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/NamedItems.h"
#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsTransformManager.h"
#include "geo2/predefined/GeodesySingletons.h"

namespace Orv::geo2 {

CrsHandle crs_from_wkt(const std::string& text) {
    CrsHandle handle;
    TransformManager::instance()->find_or_create_handle(handle, text);
    return handle;
}

CrsHandle crs_from_epsg_code(int code) {
    // The manager first, so that the catalogue exists.
    TransformManager* manager = TransformManager::instance();
    CrsHandle handle;
    manager->find_or_create_handle(handle, CrsCatalogue::instance().wkt_by_code(code));
    return handle;
}

CrsHandle crs_from_authority(const authority& crs_authority) { return crs_from_epsg_code(crs_authority.code()); }

std::int64_t utm_crs_code(const CrsHandle* handle, double longitude, double latitude) {
    if (handle == nullptr || !handle->is_valid() || handle->is_engineering() || handle->is_compound()) return 0;
    const wkt_epsg_codes* codes = handle->epsg_codes();
    if (codes == nullptr) return 0;
    if (!handle->is_geographic()) return codes->geographic_crs;
    const int zone = utm_zone_of_longitude(longitude);
    if (zone == 0) return 0;
    const std::string zone_text = std::to_string(zone) + (latitude > 0.0 ? "N" : "S");
    epsg_database* database = epsg_database_instance();
    const epsg_code code = database->find_crs_code_by_names(zone_text, codes->geographic_crs, "UTM", "");
    if (code != 0) return code;
    return database->find_crs_code_by_names(zone_text, 4326, "UTM", "");
}

}  // namespace Orv::geo2
