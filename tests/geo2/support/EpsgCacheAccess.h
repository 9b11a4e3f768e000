/*
 * Gives outside code copies of an EPSG reader's private-side state without letting it touch the
 * originals. A macro writes one getter per cached member, and three functions with bodies
 * elsewhere cover the writer and the name prefixes. Every getter takes the lock by itself, so two
 * calls in a row may see different states if the reader works in between.
 */
#pragma once
// Read access to the EPSG reader's caches for tests, fuzz targets and
// benchmarks. Each read holds the reader's lock while it copies.

#include "geo2/epsg/EpsgDatabase.h"

namespace Orv::geo2 {

class epsg_cache_access {
public:
    explicit epsg_cache_access(const epsg_database& reader) : reader_(reader) {}

// The plain auto return type drops references, so the caller gets a copy, made before hold
// releases the lock. The getter bears the member's own name, and a renamed member therefore fails
// to compile here.
#define ORV_EPSG_CACHE(member)                 \
    auto member() const {                        \
        auto hold = reader_.lock();              \
        return reader_.member;                   \
    }
    ORV_EPSG_CACHE(dataset_path)
    ORV_EPSG_CACHE(units)
    ORV_EPSG_CACHE(ellipsoids)
    ORV_EPSG_CACHE(prime_meridians)
    ORV_EPSG_CACHE(unsupported_methods)
    ORV_EPSG_CACHE(conversion_methods)
    ORV_EPSG_CACHE(greenwich_crs_of)
    ORV_EPSG_CACHE(rotated_crs_of)
    ORV_EPSG_CACHE(method_names)
    ORV_EPSG_CACHE(crs_names)
    ORV_EPSG_CACHE(prime_meridian_codes)
    ORV_EPSG_CACHE(ellipsoid_codes)
    ORV_EPSG_CACHE(method_codes)
    ORV_EPSG_CACHE(vertical_datum_codes)
    ORV_EPSG_CACHE(geodetic_datum_codes)
    ORV_EPSG_CACHE(unit_codes)
    ORV_EPSG_CACHE(geographic_crs_codes)
    ORV_EPSG_CACHE(geocentric_crs_codes)
    ORV_EPSG_CACHE(projected_crs_codes)
    ORV_EPSG_CACHE(compound_crs_codes)
    ORV_EPSG_CACHE(vertical_crs_codes)
    ORV_EPSG_CACHE(geographic_crs_set)
    ORV_EPSG_CACHE(geocentric_crs_set)
    ORV_EPSG_CACHE(projected_crs_set)
    ORV_EPSG_CACHE(compound_crs_set)
    ORV_EPSG_CACHE(vertical_crs_set)
    ORV_EPSG_CACHE(datum_aliases)
    ORV_EPSG_CACHE(prefixed_datum_aliases)
    ORV_EPSG_CACHE(parameter_wkt_names)
    ORV_EPSG_CACHE(parameter_names)
    ORV_EPSG_CACHE(parameter_keywords)
    ORV_EPSG_CACHE(wkt_flavour)
    ORV_EPSG_CACHE(name_case)
    ORV_EPSG_CACHE(extents_loaded)
    ORV_EPSG_CACHE(loaded)
#undef ORV_EPSG_CACHE

    std::int32_t writer_option() const;
    std::int32_t writer_precision_level() const;
    // Each of the five name prefixes empty.
    bool prefixes_empty() const;

private:
    // Held by reference: the reader must outlive this object.
    const epsg_database& reader_;
};

}  // namespace Orv::geo2
