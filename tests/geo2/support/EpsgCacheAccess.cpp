/*
 * Reads state of the EPSG reader that is reached through its writer or spread over several
 * members. The lock object lives until the function returns, so the five prefixes are compared as
 * one consistent state.
 */
#include "tests/geo2/support/EpsgCacheAccess.h"

#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2 {

std::int32_t epsg_cache_access::writer_option() const {
    auto hold = reader_.lock();
    return reader_.writer->option();
}

std::int32_t epsg_cache_access::writer_precision_level() const {
    auto hold = reader_.lock();
    return reader_.writer->precision_level();
}

bool epsg_cache_access::prefixes_empty() const {
    auto hold = reader_.lock();
    return reader_.geographic_name_prefix.empty() && reader_.projected_name_prefix.empty() &&
           reader_.vertical_name_prefix.empty() && reader_.compound_name_prefix.empty() &&
           reader_.datum_name_prefix.empty();
}

}  // namespace Orv::geo2
