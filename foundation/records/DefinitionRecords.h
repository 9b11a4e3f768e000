#pragma once
// Helpers of the older fixed-size definition records of the project database:
// header-type tests, the echosounder record's old layout, the short ping
// header, record initialisers, ellipsoid and datum matching, the upgrade of a
// pending height model datum, degree-minute-second records and big-endian
// readers. Byte positions inside the records are part of their formats.

#include "foundation/geometry/LatLonFormats.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// ---- header records --------------------------------------------------------------
// 1 for the geodetic header types 13, 15, 71, 188, 200, 206, 246 and 247.
int IsGeodeticHeaderType(int type);

// "Datum Ellipsoid" header record (type 13, 72 bytes).
struct sDatumEllipsoid {
    std::int32_t id;                 //  0: ellipsoid id, 1 and up
    char datumName[19];              //  4
    char ellipsoidName[25];          // 23
    double semiMajorAxis;            // 48: in the record's unit
    double unitFactor;               // 56: to metres
    double inverseFlattening;        // 64
};
static_assert(sizeof(sDatumEllipsoid) == 72, "datum ellipsoid record is 72 bytes");
static_assert(offsetof(sDatumEllipsoid, ellipsoidName) == 23);
static_assert(offsetof(sDatumEllipsoid, semiMajorAxis) == 48);

// "GNSS System" header record (type 71, 84 bytes).
struct sGnssSystemRecord {
    std::int32_t systemId;           //  0
    char name[12];                   //  4
    std::int32_t ellipsoidId;        // 16
    std::uint8_t rest[64];           // 20
};
static_assert(sizeof(sGnssSystemRecord) == 84, "GNSS system record is 84 bytes");
static_assert(offsetof(sGnssSystemRecord, ellipsoidId) == 16);

// False for null; the stored axis within [6370000, 6380000] when tight, else
// [6300000, 6400000] (metres; the unit factor is not applied, so that a
// factor set wrongly on a metre axis does not hide it).
bool IsEarthSizedAxis(const sDatumEllipsoid* record, bool tight);
// A unit factor other than 1 on an axis that already lies in
// [6300000, 6400000] becomes 1. Null is ignored.
void RepairSpheroidUnitFactor(sDatumEllipsoid* record);
// Both present, axes in metres within 1e-4 and inverse flattenings within 1e-6.
bool SpheroidValuesMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b);
// SpheroidValuesMatch and SpheroidNamesMatch.
bool SpheroidsMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b);
// Both present, and b's ellipsoid name holds every word of a's and b's datum
// name every word of a's, ignoring case, or the same with a and b exchanged.
bool SpheroidNamesMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b);
// Both present, the ellipsoid's id is the system's ellipsoid id, and
// DatumNamesMatch.
bool DatumRecordsMatch(const sDatumEllipsoid* ellipsoid, const sGnssSystemRecord* system);
// The system name holds every word of the ellipsoid's datum name, or the
// other way round, ignoring case; false when either is absent.
bool DatumNamesMatch(const sDatumEllipsoid* ellipsoid, const sGnssSystemRecord* system);

// ---- echosounder definitions ---------------------------------------------------------
inline constexpr std::size_t kEchosounderRecordSize = 768;
inline constexpr std::size_t kEchosounderOldRecordSize = 568;
// Writes the 568-byte old layout (size 568) of a 768-byte record of 16-bit
// version 1 and returns 0; for another version writes nothing and returns
// version - 1. The flag word's bits 0, 1, 16 and 17 travel together; each of
// bits 2 to 8 and 12 to 15 becomes an int32 of 0 or 1, bit 18 a byte.
int DefWorkingFormToStored(std::span<const std::uint8_t, kEchosounderRecordSize> working,
                           std::span<std::uint8_t, kEchosounderOldRecordSize> stored);
// The inverse: the 768-byte version-1 record of a 568-byte old one, every
// byte the old layout does not carry 0. Each old flag int32 of 1 or more sets
// its bit, bit 18 a non-zero byte; the size field is copied as stored.
std::array<std::uint8_t, kEchosounderRecordSize>
StoredDefToWorkingForm(std::span<const std::uint8_t, kEchosounderOldRecordSize> stored);
// StoredDefToWorkingForm into the caller's 768 bytes.
void DefWorkingFormFromStored(std::span<const std::uint8_t, kEchosounderOldRecordSize> stored,
                              std::span<std::uint8_t, kEchosounderRecordSize> working);

// ---- ping headers ---------------------------------------------------------------------
// The 128-byte multibeam ping header from the 80-byte short header.
void ExpandShortPingHeader(std::span<const std::uint8_t, 80> shortHeader, std::span<std::uint8_t, 128> pingHeader);

// ---- record initialisers ----------------------------------------------------------------
// Zero; size 496, version 258, int32 at 12 = 2, doubles at 344 and 352 = 1.0.
void InitRecord496(std::span<std::uint8_t, 496> record);
// A zero 24-byte head, the 496-byte record at 24 and a zero tail from 520;
// the 568-byte form also zeroes its last 16 bytes.
void InitRecord568(std::span<std::uint8_t, 568> record);
void InitRecord552(std::span<std::uint8_t, 552> record);
// Zero; size 232, version 2, int32 at 32 = 2, double at 48 = -1.0, int32 at
// 192, 196 and 200 = -1.
void InitRecord232(std::span<std::uint8_t, 232> record);
// Only int32 at 32 = 2, byte 7 = 0, double at 48 = -1.0.
void ResetRecord232Keep(std::span<std::uint8_t, 232> record);
// int32 at 12 = 2.
void SetKind2(std::span<std::uint8_t, 496> record);
void ClearRecord40(std::span<std::uint8_t, 40> record);
void ClearRecord24(std::span<std::uint8_t, 24> record);

// ---- height models ------------------------------------------------------------------------
struct CodeRange {
    std::int32_t low;
    std::int32_t high;
};
// True when some [low, high] of [ranges, end) holds the code.
bool CodeInRanges(const CodeRange* ranges, const CodeRange* end, int code);
// A height model datum of -2 (WGS 84) becomes -3 (GRS 80) for the catalogue
// models whose positions are GRS 80: codes 2-3, 5-13, 18-21, 26-35, 60-62,
// 69-84, 89-95 and 1001-1003. Any other status is returned unchanged.
int MapPendingModelStatus(int status, int code);

// ---- readers ----------------------------------------------------------------------------------
// DmsToDegrees of the record.
double DmsToAngle(const sDmsAngle& angle);
// The record of `degrees` with the carry limit 59.999996 and the three
// bytes after the hemisphere zero; 'E'/'W' for a longitude, else 'N'/'S'.
void DegreesToDmsRecord(sDmsAngle& record, double degrees, bool longitude);
std::uint16_t ReadUInt16BE(const char* p);
std::uint32_t ReadUInt32BE(const char* p);
