#pragma once
// A survey project's geodetic set-up as the legacy layer holds it: the map
// projection and its parameters, the local grid, the datums with their
// shifts and epochs, and the two vertical references.
//
// A plain record of fixed-width fields without padding: it is zeroed, copied
// and compared whole, byte for byte, so every byte must belong to a field.

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy_base/datum/DatumMatch.h"
#include "legacy_geodesy_base/geoid/GeoidModelCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

inline constexpr int kSetupDatumEntries = 9;
inline constexpr int kSetupShiftSlots = 4;

struct GeodeticSetup {
    std::int32_t projectionType;       // 0 none, 1000 no map projection, else a factory code
    std::int32_t localGridType;        // 0 none, 1001..1003
    // Latitude and longitude of origin (radians), false easting, false
    // northing, scale factor, then two values of the projection's own.
    double projection[7];
    // Two point groups; in each the fourth value is an angle in radians and
    // the fifth and sixth are scale values.
    double localGrid[2][6];
    char projectionName[60];           // at most 59 characters, zero-terminated
    std::int16_t correctionCode;       // shift code of an optional correction grid
    std::int16_t correctionCode2;
    DatumEntry datums[kSetupDatumEntries];  // entry k: datum number k+1
    // Slot k: the shift between datum 1 and datum k+2, stored as leading to
    // datum 1, with its rates, origin and epochs (zero when absent).
    std::uint8_t shifts[kSetupShiftSlots][DatumShiftRecord::kSize];
    std::uint8_t epochs[kSetupShiftSlots][DatumShiftRecord::kSize];
    std::uint8_t shiftOrigins[kSetupShiftSlots][DatumShiftOrigin::kSize];
    std::uint8_t epochExtensions[kSetupShiftSlots][DatumEpochRecord::kSize];
    VerticalReference verticalReference1;
    VerticalReference verticalReference2;
    std::int32_t wgs84DatumIndex;      // datum number - 1; -1 when none
    std::int32_t gnssFlags;            // bit 0: GNSS system on a datum tied to the survey datum
    std::uint32_t heightModelFlags;    // file and model check flags; low four bits clear
    float utcToGps;                    // seconds; 18 when the project does not say
    double surveyUnitFactor;           // metres per survey unit; 1 when the project does not say
};
static_assert(std::is_trivially_copyable_v<GeodeticSetup> && std::is_standard_layout_v<GeodeticSetup>);
static_assert(sizeof(DatumEntry) == 72 && sizeof(VerticalReference) == 576);
static_assert(DatumShiftRecord::kSize == 88 && DatumShiftOrigin::kSize == 40 && DatumEpochRecord::kSize == 40);
static_assert(offsetof(GeodeticSetup, projectionName) == 160);
static_assert(offsetof(GeodeticSetup, datums) == 224);
static_assert(offsetof(GeodeticSetup, shifts) == 872);
static_assert(offsetof(GeodeticSetup, verticalReference1) == 1896);
static_assert(offsetof(GeodeticSetup, verticalReference2) == 2472);
static_assert(offsetof(GeodeticSetup, surveyUnitFactor) == 3064);
static_assert(sizeof(GeodeticSetup) == 3072, "geodetic set-up is 3072 bytes without padding");

inline void ZeroGeodeticSetup(GeodeticSetup& setup) { std::memset(&setup, 0, sizeof setup); }

inline void CopyGeodeticSetup(GeodeticSetup& to, const GeodeticSetup& from) {
    std::memcpy(&to, &from, sizeof to);
}

inline bool SameGeodeticSetup(const GeodeticSetup& a, const GeodeticSetup& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
