#pragma once
// A survey project's geodetic header records for the set-up tests: ED50 as
// survey datum, WGS 84 and ETRS89 as further datums, UTM zone 31.

#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"
#include "project/header/HdrList.h"
#include "tests/project/header/HdrRecordBuilder.h"

#include <cstring>

namespace SetupTest {

inline HdrRecord Ed50(std::int32_t number = 1) {
    return DatumEllipsoidRecord(number, "ED50", "International 1924", 6378388.0, 297.0);
}
inline HdrRecord Wgs84(std::int32_t number) {
    return DatumEllipsoidRecord(number, "WGS 84", "WGS 84", 6378137.0, 298.257223563);
}
inline HdrRecord Etrs89(std::int32_t number) {
    return DatumEllipsoidRecord(number, "ETRS89", "GRS 1980", 6378137.0, 298.257222101);
}

// UTM zone 31 on the Transverse Mercator record.
inline void AddUtm31(CHdrList& project) {
    ProjectionRecord(1, "UTM 31").AddTo(project);
    HdrRecord tm(17);
    DmsAt(tm, 4, 0, 0, 0.0F, 'N');
    DmsAt(tm, 20, 3, 0, 0.0F, 'E');
    tm.Double(48, 500000.0).Double(40, 0.0).Double(56, 0.9996).AddTo(project);
}

// ED50 to WGS 84 translations (EPSG 1133).
inline constexpr double kT[3] = {-87.0, -98.0, -121.0};
inline constexpr double kR[3] = {0.0, 0.0, 0.0};
// ED50 to WGS 84 (EPSG 1311, position vector; arc-seconds and ppm).
inline constexpr double kHelmertT[3] = {-89.5, -93.8, -123.1};
inline constexpr double kHelmertR[3] = {0.0, 0.0, -0.156};
inline constexpr double kHelmertPpm = 1.2;

// Datum 1 ED50, datum 2 WGS 84, and EPSG 1311 in a record from datum 1 to
// datum 2, as EPSG gives it. Its convention is the rigorous one (full
// rotation matrices), whose reversal into the loader's slot, from datum 2
// to datum 1, is exact: the small-angle convention's is the negated
// parameters, 0.2 mm off here.
inline CHdrList TwoDatumProject() {
    CHdrList project;
    Ed50().AddTo(project);
    Wgs84(2).AddTo(project);
    AddUtm31(project);
    DatumShiftParameters(206, 1, 2, kHelmertT, kHelmertR, kHelmertPpm).Int(24, 0).AddTo(project);
    return project;
}

// A "Chart Datum" record whose first half names a geoid model and whose
// second half names a level model, as asked.
inline HdrRecord ChartDatum(std::int32_t geoid1, std::int32_t level2) {
    GeoidModelPair pair;
    InitGeoidModelPair(pair, 0);
    pair.reference1.geoidModelCode = geoid1;
    pair.reference2.levelModelCode = level2;
    HdrRecord r(228, sizeof pair);
    return r.Raw(0, &pair, sizeof pair);
}

inline std::int32_t SlotInt(const std::uint8_t* record, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, record + at, 4);
    return v;
}
inline double SlotDouble(const std::uint8_t* record, std::size_t at) {
    double v;
    std::memcpy(&v, record + at, 8);
    return v;
}

}  // namespace SetupTest
