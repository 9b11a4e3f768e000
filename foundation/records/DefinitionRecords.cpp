/*
 * Reads, compares, initialises and converts fixed-layout records, mostly as raw bytes at fixed
 * offsets. The echosounder conversions run in both directions from the same tables, so a stored
 * record and its working form stay in step. The comparison functions treat names as sets of words
 * and numbers with tolerances. Apart from constant tables there is no shared state; results depend
 * on the arguments alone.
 */
#include "foundation/records/DefinitionRecords.h"

#include "foundation/text/StringUtils.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Copies through memcpy because a field may lie at an offset not aligned for T. Values are in the
// machine's own byte order, and the caller keeps offset + sizeof(T) inside the record.
template <typename T>
T Get(const std::uint8_t* p, std::size_t offset)
{
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

template <typename T>
void Put(std::uint8_t* p, std::size_t offset, T v)
{
    std::memcpy(p + offset, &v, sizeof v);
}

void Copy(std::uint8_t* to, std::size_t toOffset, const std::uint8_t* from, std::size_t fromOffset, std::size_t n)
{
    std::memcpy(to + toOffset, from + fromOffset, n);
}

// A field filled to its last byte has no NUL; the whole capacity is then taken instead of reading
// on past it.
std::string Text(const char* field, std::size_t capacity)
{
    const void* nul = std::memchr(field, 0, capacity);
    return std::string(field, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : capacity);
}

// Every word of `words` occurs in `text`, ignoring case.
bool HoldsWords(const std::string& text, const std::string& words)
{
    return Orv::string_contains_list(text, Orv::split_words(words), true, true);
}

// Offsets count from the start of the block, so the same code serves a standalone record (at 0)
// and one embedded at 24. The caller provides at + 496 bytes; only those 496 are cleared.
void InitEmbedded496(std::uint8_t* p, std::size_t at)
{
    std::memset(p + at, 0, 496);
    Put<std::int32_t>(p, at + 0, 496);
    Put<std::int32_t>(p, at + 4, 258);
    Put<std::int32_t>(p, at + 12, 2);
    Put<double>(p, at + 344, 1.0);
    Put<double>(p, at + 352, 1.0);
}

// Both ends of a range belong to it: 5 and 13 match, while 4 and 14 fall into gaps.
constexpr CodeRange kGrs80Models[] = {{2, 3},   {5, 13},  {18, 21}, {26, 35},
                                      {60, 62}, {69, 84}, {89, 95}, {1001, 1003}};

}  // namespace

int IsGeodeticHeaderType(int type)
{
    switch (type) {
    case 13: case 15: case 71: case 188: case 200: case 206: case 246: case 247: return 1;
    default: return 0;
    }
}

// Limits are inclusive and a NaN axis fails both tests. 6378137 passes either way, 6356000 only
// the loose one.
bool IsEarthSizedAxis(const sDatumEllipsoid* record, bool tight)
{
    if (!record) return false;
    const double a = record->semiMajorAxis;
    return tight ? (a >= 6370000.0 && a <= 6380000.0) : (a >= 6300000.0 && a <= 6400000.0);
}

// An axis that already has the earth's size in metres needs no scaling. With 6378137 and a factor
// of 0.3048, SpheroidValuesMatch would compare about 1944056; after the repair it compares
// 6378137. An axis in feet, about 20925646, lies outside the loose range and keeps its factor.
void RepairSpheroidUnitFactor(sDatumEllipsoid* record)
{
    if (record && record->unitFactor != 1.0 && IsEarthSizedAxis(record, false)) record->unitFactor = 1.0;
}

bool SpheroidValuesMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b)
{
    if (!a || !b) return false;
    // Axes are compared after scaling, so records in different units can match. The tolerance of
    // 1e-4 applies to the scaled axis, 1e-6 to the inverse flattening as stored.
    return std::fabs(a->unitFactor * a->semiMajorAxis - b->unitFactor * b->semiMajorAxis) <= 1e-4 &&
           std::fabs(a->inverseFlattening - b->inverseFlattening) <= 1e-6;
}

bool SpheroidsMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b)
{
    return SpheroidValuesMatch(a, b) && SpheroidNamesMatch(a, b);
}

// Both names must be contained in the same direction: one record may carry extra words in its
// ellipsoid and datum names, but a longer ellipsoid name on one side and a longer datum name on
// the other do not match.
bool SpheroidNamesMatch(const sDatumEllipsoid* a, const sDatumEllipsoid* b)
{
    if (!a || !b) return false;
    const std::string aDatum = Text(a->datumName, sizeof a->datumName);
    const std::string bDatum = Text(b->datumName, sizeof b->datumName);
    const std::string aEllipsoid = Text(a->ellipsoidName, sizeof a->ellipsoidName);
    const std::string bEllipsoid = Text(b->ellipsoidName, sizeof b->ellipsoidName);
    return (HoldsWords(bEllipsoid, aEllipsoid) && HoldsWords(bDatum, aDatum)) ||
           (HoldsWords(aEllipsoid, bEllipsoid) && HoldsWords(aDatum, bDatum));
}

// Stricter than DatumNamesMatch: the ids must agree as well, and differing ids end the test before
// any name is read.
bool DatumRecordsMatch(const sDatumEllipsoid* ellipsoid, const sGnssSystemRecord* system)
{
    if (!ellipsoid || !system || ellipsoid->id != system->ellipsoidId) return false;
    return DatumNamesMatch(ellipsoid, system);
}

bool DatumNamesMatch(const sDatumEllipsoid* ellipsoid, const sGnssSystemRecord* system)
{
    if (!ellipsoid || !system) return false;
    const std::string e = Text(ellipsoid->datumName, sizeof ellipsoid->datumName);
    const std::string s = Text(system->name, sizeof system->name);
    return HoldsWords(s, e) || HoldsWords(e, s);
}

namespace {

// The fields both layouts carry: working offset, old offset, bytes.
struct EchosounderField {
    std::size_t working;
    std::size_t old;
    std::size_t size;
};
// One table drives writing and reading, so a changed row alters both directions and the stored
// format with them. Working bytes outside it, such as 468 to 487, are not stored and come back as
// 0. The flags at working offset 760 are handled apart.
constexpr EchosounderField kEchosounderFields[] = {
    {8, 4, 4},       // id
    {12, 304, 4},   {16, 20, 4},
    {20, 61, 227},   // text
    {248, 288, 4},  {252, 292, 4},  {256, 296, 4},  {260, 300, 4},
    {264, 312, 8},  {272, 320, 8},  {280, 336, 8},  {288, 344, 8},
    {296, 360, 8},  {304, 368, 8},  {312, 384, 8},
    {320, 396, 31},  // label
    {352, 428, 4},
    {360, 432, 8},  {368, 440, 8},  {376, 448, 8},
    {384, 456, 4},   // flagsB
    {388, 464, 4},
    {392, 472, 8},  {400, 480, 8},
    {408, 488, 4},  {412, 492, 4},  {416, 496, 4},  // components
    {424, 24, 8},    // range1
    {432, 32, 8},    // range2
    {440, 504, 4},  {444, 508, 4},  {448, 536, 4},  {452, 540, 4},  {456, 560, 4},  {460, 564, 4},
    {464, 427, 1},  {465, 333, 1},  {466, 334, 1},  {467, 335, 1},
    {488, 544, 4},
    {496, 552, 8},
    {504, 44, 17},   // code
};

// Flag bits 0, 1, 16 and 17 travel in the old int32 at 12.
constexpr std::uint32_t kEchosounderSharedFlags = 0x30003U;
// Each of these flag bits is an old int32 of 0 or 1 (set when 1 or more).
constexpr struct {
    int bit;
    std::size_t old;
} kEchosounderFlagFields[] = {{2, 308}, {3, 328}, {4, 352}, {5, 376},  {6, 392}, {7, 500},
                              {8, 532}, {12, 8},  {13, 16}, {14, 40},  {15, 460}};
// Bit 18 is the old byte at 332.
constexpr int kEchosounderByteFlagBit = 18;
constexpr std::size_t kEchosounderByteFlagOld = 332;

}  // namespace

// Returns 0 when the record was written. Any version other than 1 gives version - 1 (0 gives -1, 3
// gives 2), which is never 0, and leaves the stored bytes untouched.
int DefWorkingFormToStored(std::span<const std::uint8_t, kEchosounderRecordSize> working,
                           std::span<std::uint8_t, kEchosounderOldRecordSize> stored)
{
    const std::uint8_t* w = working.data();
    const int version = Get<std::uint16_t>(w, 4);
    if (version != 1) return version - 1;

    std::uint8_t* o = stored.data();
    // Cleared first, so old bytes that no field covers hold 0 and not what the buffer held before.
    std::memset(o, 0, stored.size());
    Put<std::int32_t>(o, 0, static_cast<std::int32_t>(kEchosounderOldRecordSize));
    for (const auto& f : kEchosounderFields) Copy(o, f.old, w, f.working, f.size);

    const std::uint32_t flags = Get<std::uint32_t>(w, 760);
    auto bit = [&](int n) { return static_cast<std::int32_t>((flags >> n) & 1U); };
    // Flags 0x40005 have bits 0, 2 and 18 set: the int32 at 12 becomes 1, bit 2 makes the int32 at
    // 308 a 1, and bit 18 makes the byte at 332 a 1. Flag bits without a place in the old layout
    // are dropped.
    Put<std::uint32_t>(o, 12, flags & kEchosounderSharedFlags);
    for (const auto& f : kEchosounderFlagFields) Put<std::int32_t>(o, f.old, bit(f.bit));
    o[kEchosounderByteFlagOld] = static_cast<std::uint8_t>(bit(kEchosounderByteFlagBit));
    return 0;
}

std::array<std::uint8_t, kEchosounderRecordSize>
StoredDefToWorkingForm(std::span<const std::uint8_t, kEchosounderOldRecordSize> stored)
{
    const std::uint8_t* o = stored.data();
    std::array<std::uint8_t, kEchosounderRecordSize> working{};
    std::uint8_t* w = working.data();
    Copy(w, 0, o, 0, 4);  // record size as stored; the writer sets its own
    // The old layout has no version here; 1 is the value DefWorkingFormToStored accepts, so the
    // result can be written back.
    Put<std::uint16_t>(w, 4, 1);
    for (const auto& f : kEchosounderFields) Copy(w, f.working, o, f.old, f.size);

    std::uint32_t flags = Get<std::uint32_t>(o, 12) & kEchosounderSharedFlags;
    for (const auto& f : kEchosounderFlagFields)
        if (Get<std::int32_t>(o, f.old) >= 1) flags |= 1U << f.bit;
    if (o[kEchosounderByteFlagOld] != 0) flags |= 1U << kEchosounderByteFlagBit;
    Put<std::uint32_t>(w, 760, flags);
    return working;
}

void DefWorkingFormFromStored(std::span<const std::uint8_t, kEchosounderOldRecordSize> stored,
                              std::span<std::uint8_t, kEchosounderRecordSize> working)
{
    // The result is built in a local array first, so stored has been read completely before
    // working is written.
    const auto built = StoredDefToWorkingForm(stored);
    std::memcpy(working.data(), built.data(), built.size());
}

// The first 56 bytes keep their offsets and the last 24 move: 56 to 96, and 64 to 112. Short bytes
// 0, 1, 18, 19 and 28 to 31 are not carried over. The output is cleared before the copying, so the
// two spans must not overlap.
void ExpandShortPingHeader(std::span<const std::uint8_t, 80> shortHeader, std::span<std::uint8_t, 128> pingHeader)
{
    const std::uint8_t* s = shortHeader.data();
    std::uint8_t* p = pingHeader.data();
    std::memset(p, 0, pingHeader.size());
    p[0] = 1;
    Copy(p, 2, s, 2, 16);   // time
    Copy(p, 20, s, 20, 4);  // observation id
    Copy(p, 24, s, 24, 4);  // two 16-bit values
    Copy(p, 32, s, 32, 8);
    Copy(p, 40, s, 40, 16);
    Copy(p, 96, s, 56, 8);
    Copy(p, 112, s, 64, 16);
}

void InitRecord496(std::span<std::uint8_t, 496> record) { InitEmbedded496(record.data(), 0); }

// The embedded block takes 24 to 519; the 24 bytes before it and the 48 after it stay 0.
void InitRecord568(std::span<std::uint8_t, 568> record)
{
    std::memset(record.data(), 0, record.size());
    InitEmbedded496(record.data(), 24);
}

// Same block position as in the 568-byte record, but with only 32 zero bytes behind it.
void InitRecord552(std::span<std::uint8_t, 552> record)
{
    std::memset(record.data(), 0, record.size());
    InitEmbedded496(record.data(), 24);
}

void InitRecord232(std::span<std::uint8_t, 232> record)
{
    std::uint8_t* p = record.data();
    std::memset(p, 0, record.size());
    Put<std::int32_t>(p, 0, 232);
    Put<std::int32_t>(p, 4, 2);
    Put<std::int32_t>(p, 32, 2);
    Put<double>(p, 48, -1.0);
    Put<std::int32_t>(p, 192, -1);
    Put<std::int32_t>(p, 196, -1);
    Put<std::int32_t>(p, 200, -1);
}

// Touches only the int32 at 32, the byte at 7 and the double at 48. Everything else keeps its
// value, including the three int32 from 192 on, so the record must have been initialised before.
void ResetRecord232Keep(std::span<std::uint8_t, 232> record)
{
    std::uint8_t* p = record.data();
    Put<std::int32_t>(p, 32, 2);
    p[7] = 0;
    Put<double>(p, 48, -1.0);
}

void SetKind2(std::span<std::uint8_t, 496> record) { Put<std::int32_t>(record.data(), 12, 2); }
void ClearRecord40(std::span<std::uint8_t, 40> record) { std::memset(record.data(), 0, record.size()); }
void ClearRecord24(std::span<std::uint8_t, 24> record) { std::memset(record.data(), 0, record.size()); }

// end is one past the last range, while low and high both count as inside. A null ranges pointer
// gives false.
bool CodeInRanges(const CodeRange* ranges, const CodeRange* end, int code)
{
    for (const CodeRange* r = ranges; r && r < end; ++r)
        if (code >= r->low && code <= r->high) return true;
    return false;
}

// Only status -2 can change: with code 20 it becomes -3, with code 25, between two ranges, it
// stays -2. Any other status passes through whatever the code.
int MapPendingModelStatus(int status, int code)
{
    if (status == -2 && CodeInRanges(std::begin(kGrs80Models), std::end(kGrs80Models), code)) return -3;
    return status;
}

double DmsToAngle(const sDmsAngle& angle) { return DmsToDegrees(angle); }

void DegreesToDmsRecord(sDmsAngle& record, double degrees, bool longitude)
{
    // Emptied first, so nothing of an earlier angle remains in a field the conversion might leave
    // alone.
    record = sDmsAngle{};
    // The flag is passed on inverted: longitude true arrives as false.
    DegreesToDms(degrees, !longitude, record, kDmsRecordCarryLimit);
}

// Needs two readable bytes at p, with no alignment. They are read as unsigned, so 0x12 0xF4 gives
// 0x12F4 and the second byte is not sign-extended over the first.
std::uint16_t ReadUInt16BE(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t ReadUInt32BE(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would be
    // shifted into the sign bit. 80 00 00 01 gives 0x80000001.
    return (static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16) |
           (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
}
