#pragma once
// Recognises the global datums among a project's freely named datum entries:
// by the ellipsoid geometry and by the words of the datum and ellipsoid names.
//
// Grades: -1 nothing to compare (no entry, or a zero value in a
// description); 1 another ellipsoid; 3 the same ellipsoid but the names do
// not qualify; 4 a full match.
//
// Modes of MatchWgs84Datum and MatchGrs80ItrfDatum: 0 the ellipsoid alone
// decides; 1 the datum name must name the family ("WGS" for WGS 84, "ITRF"
// for GRS 80); 2 either datum name is accepted; 3 never a full match.

#include "foundation/records/DefinitionRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The project's "Datum Ellipsoid" header record as the legacy layer reads it:
// the 21-byte ellipsoid name and the two model words that the project
// database's 25-byte name field covers.
struct DatumEntry {
    std::int32_t datumNumber;        //  0: 1-based; 0 marks an empty entry
    char datumName[19];              //  4
    char ellipsoidName[21];          // 23: trailing blanks not significant
    std::int16_t modelCode;          // 44
    std::int16_t modelKind;          // 46: 3 NADCON datum grid, 8900 prime meridian
    double semiMajorAxis;            // 48: in the record's unit
    double unitFactor;               // 56: metres per unit of the axis
    double inverseFlattening;        // 64: 0 for a sphere
};
static_assert(sizeof(DatumEntry) == 72, "datum entry is the 72-byte datum ellipsoid record");
static_assert(sizeof(DatumEntry) == sizeof(sDatumEllipsoid));
static_assert(offsetof(DatumEntry, ellipsoidName) == offsetof(sDatumEllipsoid, ellipsoidName));
static_assert(offsetof(DatumEntry, modelCode) == 44 && offsetof(DatumEntry, modelKind) == 46);
static_assert(offsetof(DatumEntry, semiMajorAxis) == offsetof(sDatumEllipsoid, semiMajorAxis));
static_assert(offsetof(DatumEntry, inverseFlattening) == 64);

// Byte-for-byte copies between the two readings of the record.
inline DatumEntry ToDatumEntry(const sDatumEllipsoid& record) {
    DatumEntry entry;
    std::memcpy(&entry, &record, sizeof entry);
    return entry;
}
inline sDatumEllipsoid ToDatumEllipsoid(const DatumEntry& entry) {
    sDatumEllipsoid record;
    std::memcpy(&record, &entry, sizeof record);
    return record;
}

inline constexpr int kDatumMatchNone = -1;
inline constexpr int kDatumMatchOtherEllipsoid = 1;
inline constexpr int kDatumMatchSameEllipsoid = 3;
inline constexpr int kDatumMatchFull = 4;

int MatchWgs84Datum(const DatumEntry* entry, int mode);
int MatchGrs80ItrfDatum(const DatumEntry* entry, int mode);
// A GRS 80 datum; with exclude_global a datum named "ITRF..." or "WGS..."
// is only the same ellipsoid.
int MatchGrs80Datum(const DatumEntry* entry, int excludeGlobal);
// A GRS 80 datum named "ITRF..." whose name holds the last two characters
// of the realisation text; the ellipsoid name is not tested.
int MatchItrfRealization(const DatumEntry* entry, const std::string& realisation);

struct DatumDescription {
    double semiMajorAxis = 0.0;  // metres
    double inverseFlattening = 0.0;
    std::string name;
    std::string secondName;
};

// 4 when the geometry agrees, the first name begins with the second's name
// and the first's second name contains the second's second name.
int MatchDatumDescriptions(DatumDescription first, DatumDescription second);
