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

#include <string>

// The project's "Datum Ellipsoid" header record.
using DatumEntry = sDatumEllipsoid;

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
