#pragma once
// Read access to the EPSG reader's caches for tests, fuzz targets and
// benchmarks. Each read holds the reader's lock while it copies.

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2 {

class epsg_database_inspector {
public:
    explicit epsg_database_inspector(const epsg_database& reader) : reader_(reader) {}

#define ORV_EPSG_INSPECT(member)                 \
    auto member() const {                        \
        auto hold = reader_.lock();              \
        return reader_.member;                   \
    }
    ORV_EPSG_INSPECT(dataset_path)
    ORV_EPSG_INSPECT(units)
    ORV_EPSG_INSPECT(ellipsoids)
    ORV_EPSG_INSPECT(prime_meridians)
    ORV_EPSG_INSPECT(unsupported_methods)
    ORV_EPSG_INSPECT(conversion_methods)
    ORV_EPSG_INSPECT(greenwich_crs_of)
    ORV_EPSG_INSPECT(rotated_crs_of)
    ORV_EPSG_INSPECT(method_names)
    ORV_EPSG_INSPECT(crs_names)
    ORV_EPSG_INSPECT(prime_meridian_codes)
    ORV_EPSG_INSPECT(ellipsoid_codes)
    ORV_EPSG_INSPECT(method_codes)
    ORV_EPSG_INSPECT(vertical_datum_codes)
    ORV_EPSG_INSPECT(geodetic_datum_codes)
    ORV_EPSG_INSPECT(unit_codes)
    ORV_EPSG_INSPECT(geographic_crs_codes)
    ORV_EPSG_INSPECT(geocentric_crs_codes)
    ORV_EPSG_INSPECT(projected_crs_codes)
    ORV_EPSG_INSPECT(compound_crs_codes)
    ORV_EPSG_INSPECT(vertical_crs_codes)
    ORV_EPSG_INSPECT(geographic_crs_set)
    ORV_EPSG_INSPECT(geocentric_crs_set)
    ORV_EPSG_INSPECT(projected_crs_set)
    ORV_EPSG_INSPECT(compound_crs_set)
    ORV_EPSG_INSPECT(vertical_crs_set)
    ORV_EPSG_INSPECT(datum_aliases)
    ORV_EPSG_INSPECT(prefixed_datum_aliases)
    ORV_EPSG_INSPECT(parameter_wkt_names)
    ORV_EPSG_INSPECT(parameter_names)
    ORV_EPSG_INSPECT(parameter_keywords)
    ORV_EPSG_INSPECT(wkt_flavour)
    ORV_EPSG_INSPECT(name_case)
    ORV_EPSG_INSPECT(extents_loaded)
    ORV_EPSG_INSPECT(loaded)
#undef ORV_EPSG_INSPECT

    std::int32_t writer_option() const;
    std::int32_t writer_precision_level() const;
    // Each of the five name prefixes empty.
    bool prefixes_empty() const;

private:
    const epsg_database& reader_;
};

}  // namespace Orv::geo2
