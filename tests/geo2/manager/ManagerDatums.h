#pragma once
// Datum entries for the coordinate manager tests: GRS 80 but for WGS names,
// since the WGS 84 search reads ellipsoid names too.

#include <string>

#include "geo2/datums/GeodeticDatum.h"

namespace OrvTest {

inline Orv::geo2::geodetic_datum Datum(const std::string& name) {
    Orv::geo2::geodetic_datum d = name.find("WGS") == std::string::npos ? Orv::geo2::geodetic_datum::grs_1980()
                                                                        : Orv::geo2::geodetic_datum();
    d.set_name(name);
    return d;
}

}  // namespace OrvTest
