#pragma once
// The benchmarks' survey project: ED50 in UTM zone 31 with WGS 84 linked by
// a cartesian Helmert, or NTF and RGF93 linked by an NTv2 grid shift; and
// the PROJ pipeline of the Helmert project's survey grid to WGS 84.

#include "foundation/geometry/LatLonFormats.h"
#include "project/header/HdrList.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace TrafoBench {

inline constexpr double kT[3] = {-89.5, -93.8, -123.1};
inline constexpr double kR[3] = {0.0, 0.0, -0.156};
inline constexpr double kPpm = 1.2;

inline const std::string kUtm = "+proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +a=6378388 +rf=297";
inline const std::string kPipeline = "+proj=pipeline +step +inv " + kUtm +
                                     " +step +proj=cart +a=6378388 +rf=297 +step +inv +proj=helmert +x=-89.5 +y=-93.8 "
                                     "+z=-123.1 +rz=-0.156 +s=1.2 +convention=position_vector +step +inv +proj=cart "
                                     "+ellps=WGS84";

template <std::size_t N>
inline void Put(std::array<std::uint8_t, N>& r, std::size_t at, const void* v, std::size_t size) {
    std::memcpy(r.data() + at, v, size);
}

inline void AddDatum(CHdrList& list, std::int32_t number, const char* name, double a, double inverseFlattening) {
    std::array<std::uint8_t, 72> r{};
    const double unit = 1.0;
    Put(r, 0, &number, 4);
    Put(r, 4, name, std::strlen(name));
    Put(r, 48, &a, 8);
    Put(r, 56, &unit, 8);
    Put(r, 64, &inverseFlattening, 8);
    list.AddRecord(13, 72, r.data(), -1);
}

inline constexpr std::int32_t kFranceCode = 5201;

// ED50 survey datum, WGS 84 as datum 2 with the shift from it, UTM 31; or
// NTF and RGF93 with the NTv2 shift.
inline CHdrList Project(bool ntv2) {
    CHdrList list;
    if (ntv2) {
        AddDatum(list, 1, "NTF", 6378249.2, 6378249.2 / (6378249.2 - 6356515.0));
        AddDatum(list, 2, "RGF93", 6378137.0, 298.257222101);
    } else {
        AddDatum(list, 1, "ED50", 6378388.0, 297.0);
        AddDatum(list, 2, "WGS 84", 6378137.0, 298.257223563);
    }
    std::array<std::uint8_t, 80> projection{};
    const std::int32_t tmType = 1;
    Put(projection, 0, &tmType, 4);
    list.AddRecord(16, 80, projection.data(), -1);
    std::array<std::uint8_t, 64> tm{};
    sDmsAngle lon0;
    lon0.degrees = 3;
    lon0.hemisphere = 'E';
    sDmsAngle lat0;
    const double fe = 500000.0, k = 0.9996;
    Put(tm, 4, &lat0, sizeof lat0);
    Put(tm, 20, &lon0, sizeof lon0);
    Put(tm, 48, &fe, 8);
    Put(tm, 56, &k, 8);
    list.AddRecord(17, 64, tm.data(), -1);
    std::array<std::uint8_t, 88> shift{};
    const std::int32_t from = 2, to = 1, used = 1, kind = 12;
    Put(shift, 0, &from, 4);
    Put(shift, 4, &to, 4);
    Put(shift, 24, &used, 4);
    if (ntv2) {
        Put(shift, 16, &kFranceCode, 4);
        Put(shift, 20, &kind, 4);
    } else {
        for (int i = 0; i < 3; ++i) {
            Put(shift, 32 + 8 * i, &kT[i], 8);
            Put(shift, 56 + 8 * i, &kR[i], 8);
        }
        Put(shift, 80, &kPpm, 8);
    }
    list.AddRecord(206, 88, shift.data(), -1);
    return list;
}

}  // namespace TrafoBench
