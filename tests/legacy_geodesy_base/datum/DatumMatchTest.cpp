/*
 * Grades how well a datum entry fits WGS 84, GRS 80 or a given ITRF realisation. The grades
 * expected here are -1 when there is nothing to compare, 1 when the geometry differs, 3 when the
 * geometry fits but the names or the mode prevent a full match, and 4 for a full match. One table
 * of entries goes through Grade, which calls the matcher chosen by the row; a second table grades
 * pairs of descriptions. The last test converts a project database record to an entry and back and
 * compares the bytes.
 */
#include "legacy_geodesy_base/datum/DatumMatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The braces zero the entry and strncpy copies at most size - 1 characters, so both names end in a
// terminator. A longer name is cut silently, which lateNumber in the grade table relies on.
DatumEntry Entry(const char* datum, const char* ellipsoid, double axis, double unit, double inverseFlattening) {
    DatumEntry e{};
    e.datumNumber = 1;
    std::strncpy(e.datumName, datum, sizeof e.datumName - 1);
    std::strncpy(e.ellipsoidName, ellipsoid, sizeof e.ellipsoidName - 1);
    e.semiMajorAxis = axis;
    e.unitFactor = unit;
    e.inverseFlattening = inverseFlattening;
    return e;
}

// The two inverse flattenings differ by only about 1.5e-6. A matcher whose tolerance reached that
// size would take GRS 80 for WGS 84, although both have the axis 6378137 m.
constexpr double kWgsF = 298.257223563;
constexpr double kGrsF = 298.257222101;

// Selects the matcher for a row, so that functions with different second arguments can share one
// table.
enum class Fn { Wgs84, Grs80Itrf, Grs80, Itrf };

struct GradeCase {
    const char* what;
    Fn fn;
    DatumEntry entry;
    int mode;                 // mode or exclude_global
    const char* realisation;  // MatchItrfRealization only
    int grade;
};

// Passes the realisation to MatchItrfRealization and the mode to the other three, so the column a
// matcher does not take has no effect. The 0 after the switch is a grade that no row expects, so
// an enum value without a case fails its row.
int Grade(const GradeCase& c) {
    switch (c.fn) {
        case Fn::Wgs84: return MatchWgs84Datum(&c.entry, c.mode);
        case Fn::Grs80Itrf: return MatchGrs80ItrfDatum(&c.entry, c.mode);
        case Fn::Grs80: return MatchGrs80Datum(&c.entry, c.mode);
        case Fn::Itrf: return MatchItrfRealization(&c.entry, c.realisation);
    }
    return 0;
}

}  // namespace

TEST(DatumMatch, GradeTable) {
    // The axis is 5e-5 m too long, inside the 1e-4 m tolerance; wgsAxisOff below is 2e-4 m too
    // long and falls outside it.
    const DatumEntry wgs = Entry("WGS 84", "WGS 84", 6378137.00005, 1.0, kWgsF);
    const DatumEntry wgsItrf = Entry("ITRF2014", "WGS 84", 6378137.00005, 1.0, kWgsF);
    const DatumEntry wgsLocal = Entry("Local", "WGS 84", 6378137.0, 1.0, kWgsF);
    const DatumEntry wgsOtherName = Entry("WGS 84", "World 84", 6378137.0, 1.0, kWgsF);
    // The axis number is right, but with 0.3048 m per unit it means about 1944056 m, so the grade
    // drops to 1.
    const DatumEntry wgsFeet = Entry("WGS 84", "WGS 84", 6378137.0, 0.3048, kWgsF);
    const DatumEntry wgsAxisOff = Entry("WGS 84", "WGS 84", 6378137.0002, 1.0, kWgsF);
    const DatumEntry wgsFlatOff = Entry("WGS 84", "WGS 84", 6378137.0, 1.0, kWgsF + 2e-6);
    const DatumEntry wgsLower = Entry("wgs 84", "WGS 84", 6378137.0, 1.0, kWgsF);
    const DatumEntry etrs = Entry("ETRS89", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry itrf2008 = Entry("ITRF2008", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry itrf2020 = Entry("ITRF2020", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry itrf97 = Entry("ITRF97", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry itrfNoYear = Entry("ITRF", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry grsWgsDatum = Entry("WGS 84 (G1762)", "GRS 1980", 6378137.0, 1.0, kGrsF);
    const DatumEntry grsNo80 = Entry("ITRF2008", "GRS 67", 6378137.0, 1.0, kGrsF);
    const DatumEntry itrf2008NoEllipsoidName = Entry("ITRF2008", "", 6378137.0, 1.0, kGrsF);
    // Every field full to its last byte: the names are read inside their fields.
    DatumEntry unterminated = Entry("", "", 6378137.0, 1.0, kWgsF);
    // memcpy overwrites the terminators that Entry left. A matcher that used strlen or strstr on
    // these fields would read past their end.
    std::memcpy(unterminated.datumName, "WGS84WGS84WGS84WGS8", 19);
    std::memcpy(unterminated.ellipsoidName, "WGS84WGS84WGS84WGS84W", 21);
    // "84" only after the 20th character: the name ends with its 21-byte field,
    // whose last byte the terminator takes.
    const DatumEntry lateNumber = Entry("WGS 84", "WGS ellipsoid of 19 84", 6378137.0, 1.0, kWgsF);

    // In the WGS 84 and GRS 80/ITRF rows, mode 0 lets other datum names such as ETRS89 pass, mode
    // 1 wants the matcher's own family, mode 2 accepts both WGS and ITRF names, and mode 3 stops
    // at grade 3. For MatchGrs80Datum the number is a flag: when it is not 0, the global ITRF and
    // WGS datum names drop to 3 while ETRS89 keeps 4.
    const GradeCase cases[] = {
        {"axis within 1e-4, mode 0", Fn::Wgs84, wgs, 0, nullptr, 4},
        {"axis within 1e-4, mode 1", Fn::Wgs84, wgs, 1, nullptr, 4},
        {"axis within 1e-4, mode 2", Fn::Wgs84, wgs, 2, nullptr, 4},
        {"mode 3 never full", Fn::Wgs84, wgs, 3, nullptr, 3},
        {"ITRF datum, mode 0", Fn::Wgs84, wgsItrf, 0, nullptr, 4},
        {"ITRF datum, mode 1", Fn::Wgs84, wgsItrf, 1, nullptr, 3},
        {"ITRF datum, mode 2", Fn::Wgs84, wgsItrf, 2, nullptr, 4},
        {"local datum name, mode 2", Fn::Wgs84, wgsLocal, 2, nullptr, 3},
        {"datum prefix is case-sensitive", Fn::Wgs84, wgsLower, 1, nullptr, 3},
        {"ellipsoid name not WGS", Fn::Wgs84, wgsOtherName, 0, nullptr, 3},
        {"axis in feet", Fn::Wgs84, wgsFeet, 0, nullptr, 1},
        {"axis 2e-4 off", Fn::Wgs84, wgsAxisOff, 0, nullptr, 1},
        {"flattening 2e-6 off", Fn::Wgs84, wgsFlatOff, 0, nullptr, 1},
        {"GRS 80 is not WGS 84", Fn::Wgs84, etrs, 0, nullptr, 1},
        {"unterminated names", Fn::Wgs84, unterminated, 1, nullptr, 4},
        {"ellipsoid number past 21 characters", Fn::Wgs84, lateNumber, 1, nullptr, 3},
        {"GRS/ITRF, mode 1", Fn::Grs80Itrf, itrf2008, 1, nullptr, 4},
        {"GRS/ETRS89, mode 1", Fn::Grs80Itrf, etrs, 1, nullptr, 3},
        {"GRS/ETRS89, mode 0", Fn::Grs80Itrf, etrs, 0, nullptr, 4},
        {"GRS/WGS datum, mode 1", Fn::Grs80Itrf, grsWgsDatum, 1, nullptr, 3},
        {"GRS/WGS datum, mode 2", Fn::Grs80Itrf, grsWgsDatum, 2, nullptr, 4},
        {"GRS/ITRF, mode 3", Fn::Grs80Itrf, itrf2008, 3, nullptr, 3},
        {"GRS ellipsoid without 80", Fn::Grs80Itrf, grsNo80, 1, nullptr, 3},
        {"WGS 84 is not GRS 80", Fn::Grs80Itrf, wgs, 0, nullptr, 1},
        {"ETRS89, exclude global", Fn::Grs80, etrs, 1, nullptr, 4},
        {"ITRF2008, exclude global", Fn::Grs80, itrf2008, 1, nullptr, 3},
        {"WGS datum, exclude global", Fn::Grs80, grsWgsDatum, 3, nullptr, 3},
        {"ITRF2008, global kept", Fn::Grs80, itrf2008, 0, nullptr, 4},
        {"GRS ellipsoid without 80, flag 0", Fn::Grs80, grsNo80, 0, nullptr, 3},
        {"WGS 84 under MatchGrs80Datum", Fn::Grs80, wgs, 0, nullptr, 1},
        {"same realisation", Fn::Itrf, itrf2008, 0, "ITRF2008", 4},
        {"other realisation", Fn::Itrf, itrf2008, 0, "ITRF2014", 3},
        {"realisation by its last two characters", Fn::Itrf, itrf2008, 0, "08", 4},
        {"one-character realisation", Fn::Itrf, itrf2008, 0, "8", 4},
        {"empty realisation", Fn::Itrf, itrf2008, 0, "", 4},
        {"ITRF2020 is not ITRF2008", Fn::Itrf, itrf2008, 0, "ITRF2020", 3},
        {"ITRF2008 is not ITRF2020", Fn::Itrf, itrf2020, 0, "ITRF2008", 3},
        {"two-digit datum year", Fn::Itrf, itrf97, 0, "ITRF1997", 4},
        {"datum name without a year", Fn::Itrf, itrfNoYear, 0, "ITRF2008", 3},
        {"ellipsoid name not tested", Fn::Itrf, itrf2008NoEllipsoidName, 0, "ITRF2008", 4},
        {"GRS 80 datum ETRS89", Fn::Itrf, etrs, 0, "ITRF2008", 1},
        {"WGS 84 geometry", Fn::Itrf, wgsItrf, 0, "ITRF2014", 1},
    };
    // The realisation rows turn on its last two characters: ITRF1997 gives 97, which fits ITRF97.
    // ITRF2020 gives 20, which must not be found at the start of the year in ITRF2008, so a search
    // through the whole datum name would be wrong.
    for (const GradeCase& c : cases) EXPECT_EQ(Grade(c), c.grade) << c.what;

    // No entry: nothing to compare.
    EXPECT_EQ(MatchWgs84Datum(nullptr, 2), -1);
    EXPECT_EQ(MatchGrs80ItrfDatum(nullptr, 1), -1);
    EXPECT_EQ(MatchGrs80Datum(nullptr, 0), -1);
    EXPECT_EQ(MatchItrfRealization(nullptr, "ITRF2008"), -1);
}

TEST(DatumMatch, Descriptions) {
    const DatumDescription wgs{6378137.0, kWgsF, "WGS 84", "WGS 84"};
    struct Case {
        const char* what;
        DatumDescription first, second;
        int grade;
    };
    // The order of the arguments matters: the names of the second must occur in those of the
    // first. WGS 84 (G2139) against WGS gives 4, but WGS against WGS 84 gives 3. A zero axis or
    // zero inverse flattening counts as missing data and gives -1, even for two identical spheres.
    const Case cases[] = {
        {"same", wgs, wgs, 4},
        {"sphere by inverse flattening 0", {6371000.0, 0.0, "Sphere", "Sphere"},
         {6371000.0, 0.0, "Sphere", "Sphere"}, -1},
        {"zero axis in the second", wgs, {0.0, kWgsF, "WGS 84", "WGS 84"}, -1},
        {"axes 2e-4 apart", wgs, {6378137.0002, kWgsF, "WGS 84", "WGS 84"}, 1},
        {"GRS 80 flattening", wgs, {6378137.0, kGrsF, "WGS 84", "WGS 84"}, 1},
        {"first name begins with the second", {6378137.0, kWgsF, "WGS 84 (G2139)", "WGS 84"},
         {6378137.0, kWgsF, "WGS", "84"}, 4},
        {"first name shorter than the second", {6378137.0, kWgsF, "WGS", "WGS 84"}, wgs, 3},
        {"second name not contained", wgs, {6378137.0, kWgsF, "WGS 84", "World"}, 3},
        {"empty names", {6378137.0, kWgsF, "", ""}, {6378137.0, kWgsF, "", ""}, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchDatumDescriptions(c.first, c.second), c.grade) << c.what;
}

// The project database's record and the legacy entry are the same 72 bytes:
// the model words at 44 and 46 lie inside the former's 25-byte name field and
// are no part of the 21-byte name here.
TEST(DatumMatch, EntryIsTheDatumEllipsoidRecord) {
    sDatumEllipsoid record{};
    record.id = 2;
    std::strcpy(record.datumName, "WGS 84");
    std::memcpy(record.ellipsoidName, "WGS ellipsoid 84\0\0\0\0\0", 21);
    const std::int16_t code = 8900, kind = 3;
    // Offsets 21 and 23 in the name field are bytes 44 and 46 of the record, since the field
    // starts at byte 23. Copying bytes stores the 16-bit words in a char array without a pointer
    // cast that would break the aliasing rules.
    std::memcpy(record.ellipsoidName + 21, &code, 2);
    std::memcpy(record.ellipsoidName + 23, &kind, 2);
    record.semiMajorAxis = 6378137.0;
    record.unitFactor = 1.0;
    record.inverseFlattening = kWgsF;

    const DatumEntry entry = ToDatumEntry(record);
    EXPECT_EQ(entry.datumNumber, 2);
    EXPECT_STREQ(entry.ellipsoidName, "WGS ellipsoid 84");
    EXPECT_EQ(entry.modelCode, 8900);
    EXPECT_EQ(entry.modelKind, 3);
    EXPECT_EQ(entry.semiMajorAxis, 6378137.0);
    // The number 84 may follow other text as long as it lies inside the 21-byte name, in contrast
    // to lateNumber above.
    EXPECT_EQ(MatchWgs84Datum(&entry, 1), 4);
    const sDatumEllipsoid back = ToDatumEllipsoid(entry);
    // Comparing raw bytes requires both conversions to carry every byte, the two model words and
    // the space after the names included.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}
