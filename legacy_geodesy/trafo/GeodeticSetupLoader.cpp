/*
 * Turns the header records of a survey project into a filled GeodeticSetup and installs the survey
 * ellipsoid and projection as the layer's defaults. The load first edits the project's own
 * records, completing shift codes and moving grids onto datums or the projection, and only then
 * copies datums, shifts, projection and local grid into the setup, so the order of these passes
 * matters. Those edits are not rolled back when a later step fails. A count of live transformation
 * objects, kept here, decides whether the defaults may be released again. Height model checks come
 * last, because they need the finished setup and the link to WGS 84.
 */
#include "legacy_geodesy/trafo/GeodeticSetupLoader.h"

#include "foundation/geometry/LatLonFormats.h"
#include "foundation/logging/KLog.h"
#include "foundation/records/DefinitionRecords.h"
#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/GeoPoint.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"
#include "legacy_geodesy/geoid/HeightModelChecks.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/projections/ProjectionFactory.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "legacy_geodesy/shifts/Geo2Link.h"
#include "legacy_geodesy/shifts/ShiftFiles.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/shifts/SpheroidList.h"
#include "legacy_geodesy/trafo/LayerDefaults.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Pi divided by 180; a field of 180 degrees becomes about 3.14159.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Type numbers under which the project's record list is searched and counted.
constexpr std::int32_t kDatumEllipsoid = 13;
constexpr std::int32_t kProjection = 16;
constexpr std::int32_t kTransverseMercator = 17;
constexpr std::int32_t kMercator = 18;
constexpr std::int32_t kLambert = 19;
constexpr std::int32_t kObliqueMercator = 20;
constexpr std::int32_t kTangentPlane = 21;
constexpr std::int32_t kStereographic = 22;
constexpr std::int32_t kUtcToGps = 139;
constexpr std::int32_t kSurveyUnit = 153;
constexpr std::int32_t kDatumShift = 206;
constexpr std::int32_t kChartDatum = 228;
constexpr std::int32_t kLocalGrid = 236;
constexpr std::int32_t kRectangular = 237;

// Smallest payload accepted for each record; RecordOf treats anything shorter as absent, so the
// fixed offsets used below stay inside the data.
constexpr std::size_t kDatumEllipsoidSize = 72;
constexpr std::size_t kProjectionSize = 80;
constexpr std::size_t kLocalGridSize = 176;
constexpr std::size_t kChartDatumSize = sizeof(GeoidModelPair);

// Byte positions of the records' fields.
constexpr std::size_t kEllipsoidModelCode = 44;
constexpr std::size_t kEllipsoidModelKind = 46;
// The two 16-bit codes fill bytes 76 to 79, the end of the 80-byte projection record.
constexpr std::size_t kProjectionCode1 = 76;
constexpr std::size_t kProjectionCode2 = 78;
constexpr std::size_t kNameField = 16;

// Number of live transformation objects; while it exceeds a caller's own share, the shared
// defaults must stay.
int live = 0;

// The fields are copied bytewise because a record is a plain byte buffer: a cast pointer could be
// misaligned and would break the aliasing rules. Bytes are taken in the machine's own order, and
// the caller must have checked the size.
std::int32_t ReadInt(const std::uint8_t* p, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
std::int16_t ReadShort(const std::uint8_t* p, std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}
double ReadDouble(const std::uint8_t* p, std::size_t at) {
    double v;
    std::memcpy(&v, p + at, 8);
    return v;
}
void WriteInt(std::uint8_t* p, std::size_t at, std::int32_t v) { std::memcpy(p + at, &v, 4); }
void WriteShort(std::uint8_t* p, std::size_t at, std::int16_t v) { std::memcpy(p + at, &v, 2); }

// The n-th record of the type when it holds at least `size` bytes: a
// shorter payload is not read past its end.
std::uint8_t* RecordOf(const CHdrList& list, std::int32_t type, int n, std::size_t size) {
    // Records of one type are counted from 1. The returned pointer leads into the project's own
    // data even though the list is const, so whatever is written through it changes the project.
    const sHdrEntry* entry = list.FindEntry(type, n);
    // The negative test must precede the cast: a size of -1 would turn into a huge unsigned number
    // and pass the comparison.
    if (entry == nullptr || entry->size < 0 || static_cast<std::size_t>(entry->size) < size) return nullptr;
    return entry->data.get();
}

void Warn(int messageMode, const std::string& text) {
    // The text goes through "%s" so that a percent sign in it is not taken as a format.
    if (messageMode != 0) KLog::LogEx(1, KLog::Warning, "%s", text.c_str());
}

// Returns 0, the loader's failure result, so that a caller can log and leave in a single return
// statement.
int Fail(int messageMode, int id) {
    Warn(messageMode, GetGeodeticMessageText(id));
    return 0;
}

// A text field cut to 59 characters and a NUL.
void CopyName(char (&to)[60], const std::uint8_t* from) {
    // Clearing the whole target first supplies the NUL and leaves no old bytes behind a shorter
    // name. At most 59 bytes are read, so a name at byte 16 ends before byte 75, ahead of the
    // projection's codes at 76.
    std::memset(to, 0, sizeof to);
    std::size_t n = 0;
    while (n < sizeof to - 1 && from[n] != 0) ++n;
    std::memcpy(to, from, n);
}

// The spheroid of a "Datum Ellipsoid" record: by its ellipsoid name, else by
// its axis in metres and inverse flattening.
const CSpheroidInfo* SpheroidOf(const CSpheroidList& spheroids, const std::uint8_t* datum) {
    // One byte longer than the field, so a name that fills all 21 characters still ends in a NUL.
    char name[22] = {};
    std::memcpy(name, datum + 23, 21);
    if (const CSpheroidInfo* found = spheroids.FindByName(name)) return found;
    // Byte 48 holds the axis in the record's unit and byte 56 the factor to metres: 6378.137 with
    // a factor of 1000 gives 6378137. The result is null when neither search finds a spheroid.
    return spheroids.FindByParameters(ReadDouble(datum, 48) * ReadDouble(datum, 56), ReadDouble(datum, 64));
}

// Moves a shift's definition onto a datum. The datum keeps code and kind as 16-bit numbers, hence
// the narrowing, while the shift holds them as 32-bit ones. Clearing the shift's pair leaves the
// definition named in one place only.
void TakeShiftAsModel(std::uint8_t* shift, std::uint8_t* datum, const CShiftInfo& definition) {
    WriteShort(datum, kEllipsoidModelCode, static_cast<std::int16_t>(definition.GetCode()));
    WriteShort(datum, kEllipsoidModelKind, static_cast<std::int16_t>(definition.GetType()));
    WriteInt(shift, DatumShiftRecord::kShiftCode, 0);
    WriteInt(shift, DatumShiftRecord::kShiftType, 0);
}

// One field of the projection parameter table.
enum class Field : std::uint8_t { None, Dms, Degrees, Value };
// How one parameter is stored, and its byte position in the record.
struct Param {
    Field field;
    std::size_t at;
};
// Ties up to four projection types to the record that holds their parameters. Unused type places
// are 0, and the position in params is also the index in the setup's parameter array.
struct ProjectionRow {
    int types[4];
    std::int32_t record;
    Param params[7];
};
constexpr Param kNone{Field::None, 0};
constexpr Param Dms(std::size_t at) { return {Field::Dms, at}; }
constexpr Param Deg(std::size_t at) { return {Field::Degrees, at}; }
constexpr Param Val(std::size_t at) { return {Field::Value, at}; }

// Latitude and longitude of origin, false easting, false northing, scale,
// then the projection's own two values.
constexpr ProjectionRow kProjectionRows[] = {
    {{1, 2, 3, 4}, kTransverseMercator, {Dms(4), Dms(20), Val(48), Val(40), Val(56), kNone, kNone}},
    {{23, 0, 0, 0}, kTransverseMercator, {Dms(4), Dms(20), Val(48), Val(40), Val(56), kNone, kNone}},
    {{5, 20, 0, 0}, kLambert, {Dms(32), Dms(48), Val(72), Val(64), Val(80), Dms(0), kNone}},
    {{6, 19, 21, 22}, kLambert, {Dms(32), Dms(48), Val(72), Val(64), Val(80), Dms(0), Dms(16)}},
    {{7, 11, 17, 0}, kMercator, {Dms(0), Dms(16), Val(40), Val(32), Val(48), kNone, kNone}},
    {{8, 0, 0, 0}, kLambert, {Dms(32), Dms(48), Val(72), Val(64), Val(80), kNone, kNone}},
    {{9, 13, 0, 0}, kObliqueMercator, {Dms(0), Dms(16), Val(88), Val(80), Val(96), Deg(64), Deg(72)}},
    {{10, 14, 18, 0}, kStereographic, {Dms(0), Dms(16), Val(40), Val(32), Val(48), Dms(56), kNone}},
    {{12, 0, 0, 0}, kTangentPlane, {Dms(0), Dms(16), Val(56), Val(48), Val(64), Val(32), Deg(40)}},
    {{15, 16, 0, 0}, kRectangular, {Dms(0), Dms(16), Val(40), Val(32), Val(48), Dms(56), Val(88)}},
};

// Finds the table row of a projection type, or null outside 1 to 23. The range test is needed
// because 0 pads the type lists: type 0 would otherwise match the row of type 23.
const ProjectionRow* RowOf(int type) {
    if (type < 1 || type > 23) return nullptr;
    for (const ProjectionRow& row : kProjectionRows)
        for (int t : row.types)
            if (t == type) return &row;
    return nullptr;
}

// Fields that the record does not hold stay 0.
void ReadProjectionParameters(const CHdrList& project, const ProjectionRow& row, double (&out)[7]) {
    // The entry is looked up directly and not through RecordOf, since no single minimum size fits
    // here: each field is tested against the real size, and a short record still gives the fields
    // that it holds in full.
    const sHdrEntry* entry = project.FindEntry(row.record, 1);
    if (entry == nullptr || entry->size <= 0) return;
    const auto size = static_cast<std::size_t>(entry->size);
    const std::uint8_t* p = entry->data.get();
    for (int i = 0; i < 7; ++i) {
        // For type 9, for example, parameter 2 is the plain value at byte 88 and parameter 5 the
        // degrees at byte 64, which are converted to radians.
        const Param& param = row.params[i];
        switch (param.field) {
        case Field::None:
            break;
        case Field::Dms:
            if (param.at + sizeof(sDmsAngle) <= size) {
                sDmsAngle angle;
                std::memcpy(&angle, p + param.at, sizeof angle);
                out[i] = DmsToRadians(angle);
            }
            break;
        case Field::Degrees:
            if (param.at + 8 <= size) out[i] = ReadDouble(p, param.at) * kDegreesToRadians;
            break;
        case Field::Value:
            if (param.at + 8 <= size) out[i] = ReadDouble(p, param.at);
            break;
        }
    }
}

// Tells whether the first vertical reference of the project's chart datum needs a datum; a missing
// or short record counts as no. It reads the project because the setup's own references are filled
// only after the local grid has been read.
bool ChartDatumNeedsDatum(const CHdrList& project) {
    const std::uint8_t* record = RecordOf(project, kChartDatum, 1, kChartDatumSize);
    if (record == nullptr) return false;
    GeoidModelPair pair;
    std::memcpy(&pair, record, sizeof pair);
    return VerticalReferenceNeedsDatum(&pair);
}

// Must run after the projection record is read and before the projection is created: it replaces
// the projection's name, and the creation works from the finished setup.
void ReadLocalGrid(const CHdrList& project, GeodeticSetup& setup) {
    const std::uint8_t* record = RecordOf(project, kLocalGrid, 1, kLocalGridSize);
    if (record == nullptr) return;
    setup.localGridType = ReadInt(record, 0);
    // The name is taken over even when the grid type is outside 1001 to 1003 and no grid values
    // follow.
    CopyName(setup.projectionName, record + kNameField);
    if (setup.localGridType < 1001 || setup.localGridType > 1003) return;
    std::memcpy(setup.localGrid, record + 80, sizeof setup.localGrid);
    const bool needsDatum = ChartDatumNeedsDatum(project);
    for (double* group : setup.localGrid) {
        if (setup.localGridType == 1001) {
            // The order of these two tests matters: with both values 0, the first becomes 1 and
            // the second then copies that 1. With 0.9996 and 0, both end as 0.9996.
            if (group[4] == 0.0) group[4] = 1.0;
            if (group[5] == 0.0) group[5] = group[4];
            group[3] *= kDegreesToRadians;
            if (needsDatum) group[2] = 0.0;
        } else if (setup.localGridType == 1002 && needsDatum) {
            group[2] = 0.0;
            group[5] = 0.0;
        }
    }
}

// The WGS 84 datum is the survey datum itself or linked to it by a shift.
bool Wgs84Linked(const CHdrList& project, std::int32_t index) {
    // The index counts from 0 while datum numbers count from 1, so index 2 asks for a shift
    // between datum 3 and datum 1. A negative index is never linked.
    return index == 0 || (index > 0 && project.HasDatumShiftRecord(index + 1, 1));
}

// The slot of a shift from datum n to datum 1 is n - 2, where the sides
// look for it; -1 when the shift links no datum of the sides to datum 1.
int SlotOf(std::int32_t from, std::int32_t to) {
    // Datum 2 goes to slot 0 and datum 3 to slot 1; the upper limit keeps the slot inside the
    // setup's array.
    if (to != 1 || from < 2 || from > kSetupShiftSlots + 1) return -1;
    return from - 2;
}

// Copies each usable shift, with its companion records, into the slot of its further datum, turned
// so that it leads to datum 1. The shift codes must be complete by now, because the slot receives
// a copy that later record changes do not reach.
void StoreShifts(CHdrList& project, GeodeticSetup& setup, int messageMode) {
    const int count = project.CountRecords(kDatumShift);
    for (int k = 1; k <= count; ++k) {
        std::uint8_t* shift = RecordOf(project, kDatumShift, k, DatumShiftRecord::kSize);
        if (shift == nullptr) continue;
        const std::int32_t a = ReadInt(shift, DatumShiftRecord::kDatumA);
        const std::int32_t b = ReadInt(shift, DatumShiftRecord::kDatumB);
        // The companions are looked up with the pair as stored, before a reversal can touch the
        // records. Each of them may be null.
        std::uint8_t* origin = project.FindDatumShiftRecord188(a, b);
        std::uint8_t* rates = project.FindDatumEpochRecord(a, b);
        std::uint8_t* epoch = project.FindDatumEpochRecord247(a, b);
        // A second record of a pair already in its slot would reverse the
        // companion records that the first one shares with it once more.
        const int slot = SlotOf(a == 1 ? b : a, a == 1 ? a : b);
        // A slot counts as filled once its first datum number is not 0, which relies on the setup
        // having been zeroed. The first shift of a pair therefore wins.
        const bool taken = slot >= 0 && ReadInt(setup.shifts[slot], DatumShiftRecord::kDatumA) != 0;
        // The reversal works on the project's records themselves, not on copies. It also runs for
        // a shift from datum 1 that has no slot and is skipped just below.
        if (a == 1 && !taken) {
            // The reversal needs a rate record; a project without one gets
            // zero rates that are not kept.
            std::uint8_t noRates[DatumShiftRecord::kSize] = {};
            ReverseDatumShift(shift, origin, rates != nullptr ? rates : noRates, epoch);
        }
        if (slot < 0 || taken) {
            Warn(messageMode, "Datum shift between datum " + std::to_string(a) + " and datum " + std::to_string(b) +
                                  " ignored: it links no further datum with the survey datum.");
            continue;
        }
        std::memcpy(setup.shifts[slot], shift, DatumShiftRecord::kSize);
        // A missing companion leaves its part of the slot at zero.
        if (origin != nullptr) std::memcpy(setup.shiftOrigins[slot], origin, DatumShiftOrigin::kSize);
        if (rates != nullptr) std::memcpy(setup.epochs[slot], rates, DatumShiftRecord::kSize);
        if (epoch != nullptr) std::memcpy(setup.epochExtensions[slot], epoch, DatumEpochRecord::kSize);
    }
}

// Gathers the result bits of the file checks for the projection correction, the datum models and
// the stored shifts. The lowest four bits are dropped, because the loader later tests bit 4 for
// the vertical references alone.
std::uint32_t CheckFiles(const GeodeticSetup& setup) {
    std::uint32_t flags = 0;
    // The correction code of projection type 14 is left out of this check.
    if (setup.projectionType != 14) flags |= static_cast<std::uint32_t>(CheckShiftFiles(setup.correctionCode, nullptr, true));
    for (int i = 0; i < 5 && setup.datums[i].datumNumber != 0; ++i)
        flags |= static_cast<std::uint32_t>(CheckShiftFiles(setup.datums[i].modelCode, nullptr, true));
    // Slots are kept by datum number, so an empty one may lie between two
    // that hold shifts.
    for (int slot = 0; slot < kSetupShiftSlots; ++slot) {
        if (ReadInt(setup.shifts[slot], DatumShiftRecord::kDatumA) == 0 ||
            ReadInt(setup.shifts[slot], DatumShiftRecord::kDatumB) == 0)
            continue;
        flags |= static_cast<std::uint32_t>(
            CheckShiftFiles(ReadInt(setup.shifts[slot], DatumShiftRecord::kShiftCode), nullptr, true));
    }
    return flags & ~0xFu;
}

}  // namespace

int LiveDatumTrafoObjects() { return live; }
void AddLiveDatumTrafo() { ++live; }
void RemoveLiveDatumTrafo() {
    // The count stops at 0, so a surplus removal cannot make it negative and hide a later live
    // object.
    if (live > 0) --live;
}

// Releases the shared defaults unless more objects are alive than the caller answers for. With one
// live object, own = 0 keeps the defaults and returns false, while own = 1 releases them.
bool ReleaseLayerDefaults(int own) {
    if (live > own) return false;
    ReleaseDefaultEllipsoid();
    ReleaseDefaultProjection();
    ReleaseGeo2();
    return true;
}

void CompleteShiftRecord(std::uint8_t* shift) { CompleteShiftRecord(shift, nullptr); }

void CompleteShiftRecord(std::uint8_t* shift, std::uint8_t* epoch) {
    if (shift == nullptr) return;
    const std::int32_t code = ReadInt(shift, DatumShiftRecord::kShiftCode);
    // A record that already has a kind is left as it is, so a repeated call changes nothing here.
    if (code > 0 && ReadInt(shift, DatumShiftRecord::kShiftType) == 0) {
        const CShiftInfo* definition = GetShiftList().Find(code);
        if (definition == nullptr) return;
        WriteInt(shift, DatumShiftRecord::kShiftCode, definition->GetCode());
        WriteInt(shift, DatumShiftRecord::kShiftType, definition->GetType());
    }
    // Copies 16 bytes, that is code, kind and the two words behind them, to the same position in
    // the epoch record. This also happens when the shift was complete from the start.
    if (epoch != nullptr) std::memcpy(epoch + DatumShiftRecord::kShiftCode, shift + DatumShiftRecord::kShiftCode, 16);
}

// Needs the shift's kind, so CompleteShiftRecord has to come first. Both spheroids must be found,
// or nothing moves, even if one of them alone would match.
void MoveShiftToEllipsoids(std::uint8_t* shift, std::uint8_t* datumA, std::uint8_t* datumB) {
    if (shift == nullptr || datumA == nullptr || datumB == nullptr) return;
    if (!IsHarnOrMeridianType(ReadInt(shift, DatumShiftRecord::kShiftType))) return;
    const CShiftInfo* definition = GetShiftList().Find(ReadInt(shift, DatumShiftRecord::kShiftCode));
    if (definition == nullptr) return;
    CSpheroidList spheroids;
    spheroids.Load();
    const CSpheroidInfo* a = SpheroidOf(spheroids, datumA);
    if (a == nullptr) return;
    const CSpheroidInfo* b = SpheroidOf(spheroids, datumB);
    if (b == nullptr) return;
    // Datum A is tried first, so when both datums use the definition's spheroid, the grid goes to
    // A.
    if (definition->GetLocalSpheroid() == a->GetNumber()) TakeShiftAsModel(shift, datumA, *definition);
    else if (definition->GetLocalSpheroid() == b->GetNumber()) TakeShiftAsModel(shift, datumB, *definition);
}

// The same move for a single datum: the shift stays untouched unless its definition belongs to
// this datum's spheroid.
void MoveShiftToEllipsoid(std::uint8_t* shift, std::uint8_t* datum) {
    if (shift == nullptr || datum == nullptr) return;
    if (!IsHarnOrMeridianType(ReadInt(shift, DatumShiftRecord::kShiftType))) return;
    const CShiftInfo* definition = GetShiftList().Find(ReadInt(shift, DatumShiftRecord::kShiftCode));
    if (definition == nullptr) return;
    CSpheroidList spheroids;
    spheroids.Load();
    const CSpheroidInfo* spheroid = SpheroidOf(spheroids, datum);
    if (spheroid != nullptr && definition->GetLocalSpheroid() == spheroid->GetNumber())
        TakeShiftAsModel(shift, datum, *definition);
}

void CompleteProjectionCorrection(const std::uint8_t* shift, std::uint8_t* projection) {
    if (shift == nullptr || projection == nullptr) return;
    // Either code being set blocks the change. During a load the first shift with a definition
    // thus settles the correction, and later shifts find the codes filled.
    if (ReadInt(projection, 0) != 14 || ReadShort(projection, kProjectionCode1) != 0 ||
        ReadShort(projection, kProjectionCode2) != 0)
        return;
    const std::int32_t code = ReadInt(shift, DatumShiftRecord::kShiftCode);
    const CShiftInfo* definition = GetShiftList().Find(code);
    if (definition == nullptr) return;
    const int type = definition->GetType();
    // A shift with code 50 and kind 4 gives correction 150; with kind 3 it gives 158 whatever its
    // code.
    const int correction = (type == 4 || type == 5 || type == 8 || type == 9) ? code + 100 : 158;
    WriteShort(projection, kProjectionCode1, static_cast<std::int16_t>(correction));
    // The second code is the kind of the correction's own definition; if the list has none, it
    // stays 0 while the first code remains written.
    if (const CShiftInfo* second = GetShiftList().Find(correction))
        WriteShort(projection, kProjectionCode2, static_cast<std::int16_t>(second->GetType()));
}

bool VerticalReferenceNeedsDatum(const VerticalReference& reference) {
    // The ends of the ranges count: geoid code 2 needs a datum, 1 and 999 do not. The offset is
    // compared by magnitude, so -0.5 counts, and exactly 0.001 does not.
    return (reference.geoidModelCode >= 2 && reference.geoidModelCode <= 998) ||
           (reference.levelModelCode >= 1001 && reference.levelModelCode <= 1998) ||
           std::fabs(reference.verticalOffset) > 0.001;
}

bool VerticalReferenceNeedsDatum(const GeoidModelPair* chartDatum) {
    return chartDatum != nullptr && VerticalReferenceNeedsDatum(chartDatum->reference1);
}

bool VerticalReferenceNeedsDatum(const GeodeticSetup* setup) {
    return setup != nullptr && VerticalReferenceNeedsDatum(setup->verticalReference1);
}

int LoadGeodeticSetup(GeodeticSetup* setup, CHdrList* project, const CSysDefList* systems, int messageMode) {
    // With an own share of 0, any live transformation object keeps the defaults in place when the
    // load fails.
    return LoadGeodeticSetupFor(setup, project, systems, messageMode, 0);
}

int LoadGeodeticSetupFor(GeodeticSetup* setup, CHdrList* project, const CSysDefList* systems, int messageMode,
                         int own) {
    if (setup == nullptr || project == nullptr) return 0;
    EnsureGeo2Initialized();
    // Later steps rely on this: absent records and fields are simply left at 0, and 0 marks an
    // empty datum or shift slot.
    ZeroGeodeticSetup(*setup);

    if (const std::uint8_t* utc = RecordOf(*project, kUtcToGps, 1, 4)) std::memcpy(&setup->utcToGps, utc, 4);
    else setup->utcToGps = 18.0F;
    if (const std::uint8_t* unit = RecordOf(*project, kSurveyUnit, 1, 48)) setup->surveyUnitFactor = ReadDouble(unit, 40);
    else setup->surveyUnitFactor = 1.0;

    if (!project->HasEllipsoidOne()) return Fail(messageMode, 43020);

    // Stored before the satellite check, which needs it, and used again for the vertical
    // references at the end.
    setup->wgs84DatumIndex = project->GetWgs84EllipsoidIndex(true);
    setup->gnssFlags = 0;
    if (systems != nullptr && systems->HasSatelliteNavigation()) {
        if (!Wgs84Linked(*project, setup->wgs84DatumIndex)) return Fail(messageMode, 43028);
        setup->gnssFlags |= 1;
    }

    // This pass must precede the copying of datums, shifts and projection below, since it writes
    // codes into all three kinds of record and the setup takes them from there.
    const int shiftCount = project->CountRecords(kDatumShift);
    for (int k = 1; k <= shiftCount; ++k) {
        std::uint8_t* shift = RecordOf(*project, kDatumShift, k, DatumShiftRecord::kSize);
        if (shift == nullptr) continue;
        const std::int32_t a = ReadInt(shift, DatumShiftRecord::kDatumA);
        const std::int32_t b = ReadInt(shift, DatumShiftRecord::kDatumB);
        // Completed first, because the two steps that follow read the code and kind from the shift
        // record.
        CompleteShiftRecord(shift, project->FindDatumEpochRecord(a, b));
        std::uint8_t* datumA = project->FindDatumEllipsoidRecord(a);
        std::uint8_t* datumB = project->FindDatumEllipsoidRecord(b);
        // Runs before the projection correction, which therefore sees a code of 0 for a shift
        // whose grid has moved to a datum.
        if (datumA != nullptr && datumB != nullptr) MoveShiftToEllipsoids(shift, datumA, datumB);
        if (std::uint8_t* projection = RecordOf(*project, kProjection, 1, kProjectionSize))
            CompleteProjectionCorrection(shift, projection);
    }

    std::unique_ptr<CEllipsoid> survey;
    const int ellipsoidCount = project->CountRecords(kDatumEllipsoid);
    for (int k = 1; k <= ellipsoidCount; ++k) {
        std::uint8_t* record = RecordOf(*project, kDatumEllipsoid, k, kDatumEllipsoidSize);
        if (record == nullptr) continue;
        sDatumEllipsoid ellipsoid;
        std::memcpy(&ellipsoid, record, sizeof ellipsoid);
        // The corrected unit factor is written back, so the project's record and the setup entry
        // copied from it agree.
        RepairSpheroidUnitFactor(&ellipsoid);
        std::memcpy(record, &ellipsoid, sizeof ellipsoid);
        DatumEntry entry;
        std::memcpy(&entry, record, sizeof entry);
        if (entry.datumNumber < 1 || entry.datumNumber > kSetupDatumEntries) {
            Warn(messageMode, "Datum ellipsoid with datum number " + std::to_string(entry.datumNumber) +
                                  " ignored: datum numbers are 1 to 9.");
            continue;
        }
        // Datum n is kept at index n - 1, so datum 9 lands at index 8. When a number occurs twice,
        // the later record replaces the earlier one.
        setup->datums[entry.datumNumber - 1] = entry;
        // Axis and inverse flattening must both be plausible; a datum 1 record failing this is
        // still stored, but builds no ellipsoid.
        if (entry.datumNumber == 1 && entry.semiMajorAxis > 1.0 && entry.inverseFlattening > 0.0) {
            // One byte more than the field, so that a name without a NUL is still terminated.
            char name[sizeof entry.datumName + 1] = {};
            std::memcpy(name, entry.datumName, sizeof entry.datumName);
            // The last record of datum 1 builds the survey ellipsoid.
            survey = std::make_unique<CEllipsoid>(name, entry.semiMajorAxis, 0.0, entry.inverseFlattening,
                                                  entry.unitFactor, setup->surveyUnitFactor);
        }
    }
    if (!survey) return Fail(messageMode, 43021);

    // The raw pointer stays usable in both cases below: after the release the default keeps the
    // object alive, otherwise the local owner does until the end of the load.
    CEllipsoid* surveyEllipsoid = survey.get();
    const bool installed = InitDefaultEllipsoid(surveyEllipsoid);
    if (installed) survey.release();  // the default owns it now

    StoreShifts(*project, *setup, messageMode);

    if (const std::uint8_t* projection = RecordOf(*project, kProjection, 1, kProjectionSize)) {
        setup->projectionType = ReadInt(projection, 0);
        setup->correctionCode = ReadShort(projection, kProjectionCode1);
        setup->correctionCode2 = ReadShort(projection, kProjectionCode2);
        CopyName(setup->projectionName, projection + kNameField);
        if (const ProjectionRow* row = RowOf(setup->projectionType))
            ReadProjectionParameters(*project, *row, setup->projection);
    }
    // Placed after the projection record because the local grid's name has priority over the
    // projection's.
    ReadLocalGrid(*project, *setup);

    std::unique_ptr<CProjection> made;
    // Type 0, which is also what a missing projection record leaves, creates nothing and ends in
    // failure 43022.
    if (setup->projectionType != 0) made = CreateProjectionFromSetup(*setup, surveyEllipsoid);
    if (!made) {
        // An installed ellipsoid is released with the defaults unless other
        // objects still use them.
        if (installed) ReleaseLayerDefaults(own);
        return Fail(messageMode, 43022);
    }
    // The projection becomes the default only together with the ellipsoid from this load; if the
    // ellipsoid was not taken, the projection merely proves that the setup can be used and is then
    // dropped.
    if (installed) {
        if (InitDefaultProjection(made.get())) made.release();
        else {
            // The projection was built on the default ellipsoid, so it goes before that ellipsoid
            // can be released. The load itself carries on.
            made.reset();
            ReleaseLayerDefaults(own);
        }
    }
    // Same order here: the projection goes before the ellipsoid it was made with. After a release
    // these resets do nothing.
    made.reset();
    survey.reset();

    setup->heightModelFlags = 0;
    // Silent mode skips the file checks, so the flags then hold only what the chart datum adds.
    if (messageMode != 0) setup->heightModelFlags = CheckFiles(*setup);

    if (const std::uint8_t* record = RecordOf(*project, kChartDatum, 1, kChartDatumSize)) {
        GeoidModelPair pair;
        std::memcpy(&pair, record, sizeof pair);
        // Both references are stored before they are tested, so they remain in the setup when the
        // test fails.
        setup->verticalReference1 = pair.reference1;
        setup->verticalReference2 = pair.reference2;
        const bool linked = Wgs84Linked(*project, setup->wgs84DatumIndex);
        setup->heightModelFlags |=
            static_cast<std::uint32_t>(GetHeightModelUse(setup->verticalReference1, nullptr, messageMode != 0 ? 1 : 0));
        // Bit 4 set for the first reference without a link to WGS 84 ends the load, in silent mode
        // too; only the message depends on the mode.
        if ((setup->heightModelFlags & 4u) != 0 && !linked) return Fail(messageMode, 43026);
        // Clears the working bits, so that bit 4 of the first reference cannot be mistaken for one
        // of the second.
        setup->heightModelFlags &= ~0xFu;
        if (messageMode >= 2) {
            // The second test reports its findings only if none of the masked bits has been set by
            // the checks so far.
            const int report = (setup->heightModelFlags & 0xCCC0u) == 0 ? 1 : 0;
            setup->heightModelFlags |=
                static_cast<std::uint32_t>(GetHeightModelUse(setup->verticalReference2, nullptr, report));
            // For the second reference a missing link is only a warning, and the load still
            // succeeds.
            if ((setup->heightModelFlags & 4u) != 0 && !linked) Warn(messageMode, GetGeodeticMessageText(43027));
            setup->heightModelFlags &= ~0xFu;
        }
    }
    return 1;
}
