/*
 * Pins down the byte layouts and matching rules of the definition records by passing hand-built
 * records to the conversion, initialiser and lookup functions. The small helpers read and write
 * plain values at byte offsets, so the expectations speak of offsets instead of struct fields. The
 * 568-byte echosounder layout and the 768-byte working form are tested in both directions.
 * kCarried lists the fields that are copied unchanged, while flags are checked apart, because one
 * bit of the working form is mostly a whole field in the old layout. Many output buffers are
 * filled with a nonzero pattern first, so that bytes a function leaves unwritten show up.
 */
#include "foundation/records/DefinitionRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Copies through memcpy, so the offset need not be aligned for T. There is no bounds check: offset
// plus sizeof(T) must stay within N. T cannot be deduced from the arguments, so the caller names
// it and thereby picks the width.
template <typename T, std::size_t N>
T At(const std::array<std::uint8_t, N>& bytes, std::size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Counterpart of At with the same bounds rule. Callers name T explicitly because a bare literal
// such as 1 would be deduced as int and write four bytes where a two-byte field is meant.
template <typename T, std::size_t N>
void Set(std::array<std::uint8_t, N>& bytes, std::size_t offset, T v)
{
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}

sDatumEllipsoid Ellipsoid(std::int32_t id, const char* datum, const char* name, double axis, double factor,
                          double inverseFlattening)
{
    sDatumEllipsoid e;
    // Clearing first supplies the terminators: the copies below take at most the field size minus
    // one, so a longer name is cut and the last byte stays zero.
    std::memset(&e, 0, sizeof e);
    e.id = id;
    std::memcpy(e.datumName, datum, std::min(std::strlen(datum), sizeof e.datumName - 1));
    std::memcpy(e.ellipsoidName, name, std::min(std::strlen(name), sizeof e.ellipsoidName - 1));
    e.semiMajorAxis = axis;
    e.unitFactor = factor;
    e.inverseFlattening = inverseFlattening;
    return e;
}

}  // namespace

TEST(DefinitionRecords, GeodeticHeaderTypes)
{
    for (int t : {13, 15, 71, 188, 200, 206, 246, 247}) EXPECT_EQ(IsGeodeticHeaderType(t), 1) << t;
    // Mostly direct neighbours of accepted types, such as 12 and 14 around 13, or 248 after 247,
    // so a range drawn one too wide fails here.
    for (int t : {0, 12, 14, 72, 201, 248}) EXPECT_EQ(IsGeodeticHeaderType(t), 0) << t;
}

TEST(DefinitionRecords, EllipsoidAxesAndRepair)
{
    sDatumEllipsoid e = Ellipsoid(1, "WGS 84", "WGS 84", 6378137.0, 1.0, 298.257223563);
    EXPECT_TRUE(IsEarthSizedAxis(&e, true));
    EXPECT_TRUE(IsEarthSizedAxis(&e, false));
    // The flag selects the narrower range: 6378137 passes both ways, 6390000 passes with false
    // alone.
    e.semiMajorAxis = 6390000.0;
    EXPECT_FALSE(IsEarthSizedAxis(&e, true));
    EXPECT_TRUE(IsEarthSizedAxis(&e, false));
    EXPECT_FALSE(IsEarthSizedAxis(nullptr, false));

    e.semiMajorAxis = 6378137.0;
    // The axis is already in metres, so a foot factor would shrink it to about 1944056 m. The
    // repair sets the factor to 1.
    e.unitFactor = 0.3048;
    RepairSpheroidUnitFactor(&e);
    EXPECT_EQ(e.unitFactor, 1.0);
    // Here 20925646 times 0.3048 gives about 6378137 m, an earth-sized axis, so the same factor
    // must survive.
    e.semiMajorAxis = 20925646.0;  // feet: the factor is right
    e.unitFactor = 0.3048;
    RepairSpheroidUnitFactor(&e);
    EXPECT_EQ(e.unitFactor, 0.3048);
    // Null is accepted and ignored; the check is that the call returns.
    RepairSpheroidUnitFactor(nullptr);
}

TEST(DefinitionRecords, SpheroidAndDatumMatching)
{
    const sDatumEllipsoid wgs = Ellipsoid(1, "WGS 84", "WGS 84", 6378137.0, 1.0, 298.257223563);
    // Differs from wgs by 0.00005 in the axis and 5e-10 in the inverse flattening, which the value
    // match tolerates. The names differ in case, separators and extra words.
    const sDatumEllipsoid wgsLong = Ellipsoid(2, "World WGS-84 datum", "wgs_84 ellipsoid", 6378137.00005, 1.0,
                                              298.2572235635);
    // The axis is stored in feet, so axis times factor gives 6378137 again. The match therefore
    // has to compare scaled axes, not the raw fields.
    const sDatumEllipsoid feet = Ellipsoid(3, "WGS 84", "WGS 84", 6378137.0 / 0.3048, 0.3048, 298.257223563);
    // Same axis as wgs; the inverse flattening is lower by 0.000001462, just over the tolerance.
    const sDatumEllipsoid grs = Ellipsoid(4, "ETRS89", "GRS 1980", 6378137.0, 1.0, 298.257222101);

    EXPECT_TRUE(SpheroidValuesMatch(&wgs, &feet));
    EXPECT_FALSE(SpheroidValuesMatch(&wgs, &grs));  // flattening differs by more than 1e-6
    EXPECT_FALSE(SpheroidValuesMatch(&wgs, nullptr));
    EXPECT_TRUE(SpheroidNamesMatch(&wgs, &wgsLong));
    EXPECT_TRUE(SpheroidNamesMatch(&wgsLong, &wgs));  // either way round
    EXPECT_TRUE(SpheroidsMatch(&wgs, &wgsLong));
    EXPECT_FALSE(SpheroidsMatch(&wgs, &grs));
    EXPECT_FALSE(SpheroidNamesMatch(&wgs, &grs));

    sGnssSystemRecord gnss;
    std::memset(&gnss, 0, sizeof gnss);
    std::strcpy(gnss.name, "wgs 84 gps");
    gnss.ellipsoidId = 1;
    EXPECT_TRUE(DatumRecordsMatch(&wgs, &gnss));
    EXPECT_TRUE(DatumNamesMatch(&wgs, &gnss));
    // The id now differs from the 1 of wgs, which breaks the record match. The name match holds
    // with either id.
    gnss.ellipsoidId = 2;
    EXPECT_FALSE(DatumRecordsMatch(&wgs, &gnss));
    EXPECT_TRUE(DatumNamesMatch(&wgs, &gnss));
    EXPECT_FALSE(DatumNamesMatch(&grs, &gnss));
    EXPECT_FALSE(DatumNamesMatch(nullptr, &gnss));
    // A name that fills its field without a terminator is read within the field.
    std::memset(gnss.name, 'W', sizeof gnss.name);
    // None of these four bytes is zero, so this field cannot stand in for the terminator the name
    // lacks.
    gnss.ellipsoidId = 0x4B4B4B4B;
    EXPECT_FALSE(DatumNamesMatch(&wgs, &gnss));
}

// Many values repeat their working offset, such as 1212 at 12 or 2.88 at 288, so a failed
// expectation tells which source field was read instead.
TEST(DefinitionRecords, EchosounderRecordToTheOldLayout)
{
    std::array<std::uint8_t, 768> w{};
    Set<std::int32_t>(w, 0, 768);
    // The word at 4 must be 1 for the conversion to go ahead; the end of the test sets it to 3 and
    // gets refused.
    Set<std::uint16_t>(w, 4, 1);
    Set<std::int32_t>(w, 8, 17);       // id
    Set<std::int32_t>(w, 12, 1212);
    Set<std::int32_t>(w, 16, 1616);
    std::memcpy(w.data() + 20, "sounder text", 12);
    Set<std::int32_t>(w, 256, 256);
    Set<double>(w, 288, 2.88);         // fourth double -> old 344
    std::memcpy(w.data() + 320, "label", 5);
    Set<std::int32_t>(w, 352, 352);
    Set<double>(w, 376, 3.76);
    Set<std::int32_t>(w, 384, 0x3);    // flagsB
    Set<std::int32_t>(w, 412, 12);     // component 2
    Set<double>(w, 424, 250.0);        // range1
    Set<double>(w, 432, 0.5);          // range2
    Set<std::int32_t>(w, 452, 452);    // fourth int -> old 540
    w[464] = 0xA1;
    w[467] = 0xA4;
    Set<std::int32_t>(w, 488, 488);
    Set<double>(w, 496, 4.96);
    std::memcpy(w.data() + 504, "CODE", 4);
    // Bits 0 and 16 stay in the old shared word at 12. Bit 3 goes to the field at 328, bit 8 to
    // 532, bit 12 to 8, bit 15 to 460 and bit 18 to the byte at 332.
    const std::uint32_t flags = 0x1U | 0x10000U | (1U << 3) | (1U << 8) | (1U << 12) | (1U << 15) | (1U << 18);
    Set<std::uint32_t>(w, 760, flags);

    std::array<std::uint8_t, 568> o;
    // A zero found later, as at 512, must have been written by the conversion.
    o.fill(0xEE);
    ASSERT_EQ(DefWorkingFormToStored(w, o), 0);
    // The size is that of the target layout, not the 768 found in the source.
    EXPECT_EQ(At<std::int32_t>(o, 0), 568);
    EXPECT_EQ(At<std::int32_t>(o, 4), 17);
    EXPECT_EQ(At<std::int32_t>(o, 304), 1212);
    EXPECT_EQ(At<std::int32_t>(o, 20), 1616);
    EXPECT_EQ(std::memcmp(o.data() + 61, "sounder text", 12), 0);
    EXPECT_EQ(At<std::int32_t>(o, 296), 256);  // third of the four ints
    EXPECT_EQ(At<double>(o, 344), 2.88);
    EXPECT_EQ(std::memcmp(o.data() + 396, "label", 5), 0);
    EXPECT_EQ(At<std::int32_t>(o, 428), 352);
    EXPECT_EQ(At<double>(o, 448), 3.76);
    EXPECT_EQ(At<std::int32_t>(o, 456), 3);
    EXPECT_EQ(At<std::int32_t>(o, 492), 12);
    EXPECT_EQ(At<double>(o, 24), 250.0);
    EXPECT_EQ(At<double>(o, 32), 0.5);
    EXPECT_EQ(At<std::int32_t>(o, 540), 452);
    EXPECT_EQ(o[427], 0xA1);
    EXPECT_EQ(o[335], 0xA4);
    EXPECT_EQ(At<std::int32_t>(o, 544), 488);
    EXPECT_EQ(At<double>(o, 552), 4.96);
    EXPECT_EQ(std::memcmp(o.data() + 44, "CODE", 4), 0);
    // Flag word: bits 0, 1, 16, 17 together, the others one field each.
    EXPECT_EQ(At<std::uint32_t>(o, 12), 0x10001U);
    struct Flag { std::size_t offset; std::int32_t value; };
    // The four ones belong to the bits set above; the zeros prove that clear bits are written too,
    // over the 0xEE fill.
    const Flag fields[] = {{308, 0}, {328, 1}, {352, 0}, {376, 0}, {392, 0}, {500, 0}, {532, 1},
                           {8, 1},   {16, 0},  {40, 0},  {460, 1}};
    for (const auto& f : fields) EXPECT_EQ(At<std::int32_t>(o, f.offset), f.value) << f.offset;
    EXPECT_EQ(o[332], 1);
    EXPECT_EQ(At<std::int32_t>(o, 512), 0);  // not carried: zero

    Set<std::uint16_t>(w, 4, 3);
    o.fill(0xEE);
    // An unsupported version gives 2, and the output keeps its fill.
    EXPECT_EQ(DefWorkingFormToStored(w, o), 2);
    EXPECT_EQ(o[0], 0xEE);  // nothing written
}

// The old fields the mapping carries: old offset, working offset, bytes.
struct CarriedField { std::size_t old; std::size_t working; std::size_t size; };
// Used in both directions. The text fields meet their neighbours exactly: 44 + 17 = 61 and 61 +
// 227 = 288 in the old layout, so a size that is one too large would run into the next field.
constexpr CarriedField kCarried[] = {
    {4, 8, 4},     {304, 12, 4},  {20, 16, 4},   {61, 20, 227}, {288, 248, 4}, {292, 252, 4},
    {296, 256, 4}, {300, 260, 4}, {312, 264, 8}, {320, 272, 8}, {336, 280, 8}, {344, 288, 8},
    {360, 296, 8}, {368, 304, 8}, {384, 312, 8}, {396, 320, 31}, {428, 352, 4}, {432, 360, 8},
    {440, 368, 8}, {448, 376, 8}, {456, 384, 4}, {464, 388, 4}, {472, 392, 8}, {480, 400, 8},
    {488, 408, 4}, {492, 412, 4}, {496, 416, 4}, {24, 424, 8},  {32, 432, 8},  {504, 440, 4},
    {508, 444, 4}, {536, 448, 4}, {540, 452, 4}, {560, 456, 4}, {564, 460, 4}, {427, 464, 1},
    {333, 465, 1}, {334, 466, 1}, {335, 467, 1}, {544, 488, 4}, {552, 496, 8}, {44, 504, 17}};

TEST(DefinitionRecords, OldEchosounderRecordToTheWorkingForm)
{
    // Every carried old byte distinct, so a wrong offset shows.
    std::array<std::uint8_t, 568> o{};
    Set<std::int32_t>(o, 0, 568);
    // One byte wide, so it wraps after 255 and a value comes back 256 carried bytes later. The
    // longest field has 227 bytes and so holds no value twice.
    std::uint8_t next = 1;
    for (const auto& f : kCarried)
        for (std::size_t i = 0; i < f.size; ++i) o[f.old + i] = next++;

    auto w = StoredDefToWorkingForm(o);
    // The working form takes over the stored size 568 here, not its own 768.
    EXPECT_EQ(At<std::int32_t>(w, 0), 568);
    EXPECT_EQ(At<std::uint16_t>(w, 4), 1);
    std::array<bool, 768> carried{};
    for (const auto& f : kCarried) {
        EXPECT_EQ(std::memcmp(w.data() + f.working, o.data() + f.old, f.size), 0) << "old " << f.old;
        for (std::size_t i = 0; i < f.size; ++i) carried[f.working + i] = true;
    }
    // Bytes 0 to 5 were checked above and the flag word at 760 follows below. What lies between is
    // either carried or must be zero.
    for (std::size_t i = 6; i < 760; ++i)
        if (!carried[i]) {
            EXPECT_EQ(w[i], 0) << "byte " << i;  // links and linkMode included
        }
    EXPECT_EQ(At<std::uint32_t>(w, 760), 0U);  // every flag field 0 (or the byte at 332 0)

    // Flag fields: words of 0, 1 and 5 (5 counts as set); the shared word's
    // bits 0, 1, 16 and 17 only.
    struct Flag { int bit; std::size_t old; };
    const Flag fields[] = {{2, 308}, {3, 328}, {4, 352}, {5, 376}, {6, 392}, {7, 500},
                           {8, 532}, {12, 8},  {13, 16}, {14, 40}, {15, 460}};
    // -3 separates two rules: the int fields count as set from 1 upwards, but the byte at 332
    // counts when it is nonzero, and -3 becomes 0xFD there.
    for (std::int32_t value : {0, 1, 5, -3}) {
        std::array<std::uint8_t, 568> f{};
        for (const auto& fl : fields) Set<std::int32_t>(f, fl.old, value);
        f[332] = static_cast<std::uint8_t>(value);
        Set<std::uint32_t>(f, 12, 0xFFFFFFFFU);
        // What is left of the all-ones shared word. With 5 the expected result grows to 0x7F1FF,
        // with -3 to 0x70003.
        std::uint32_t want = 0x30003U;
        if (value >= 1) {
            for (const auto& fl : fields) want |= 1U << fl.bit;
        }
        if (value != 0) want |= 1U << 18;
        EXPECT_EQ(At<std::uint32_t>(StoredDefToWorkingForm(f), 760), want) << value;
    }

    std::array<std::uint8_t, 768> into;
    // The variant that writes into a caller's buffer must overwrite all 768 bytes to equal the
    // returned form.
    into.fill(0xEE);
    DefWorkingFormFromStored(o, into);
    EXPECT_EQ(into, w);
}

TEST(DefinitionRecords, EchosounderWorkingFormSurvivesTheOldLayout)
{
    std::array<std::uint8_t, 768> w{};
    // 568 and not 768, because the way back stores that size and the whole arrays are compared.
    Set<std::int32_t>(w, 0, 568);
    Set<std::uint16_t>(w, 4, 1);
    std::uint8_t next = 1;
    for (const auto& f : kCarried)
        for (std::size_t i = 0; i < f.size; ++i) w[f.working + i] = next++;
    Set<std::uint32_t>(w, 760, 0x7F1FFU);  // bits 0-8 and 12-18: all the mapping carries
    std::array<std::uint8_t, 568> o{};
    ASSERT_EQ(DefWorkingFormToStored(w, o), 0);
    EXPECT_EQ(StoredDefToWorkingForm(o), w);

    // Bits 0, 2, 8, 13, 15 and 20. Reusing o also shows that fields set to 1 by the previous
    // conversion are cleared again.
    Set<std::uint32_t>(w, 760, 0x10A105U);  // a mixed subset, bit 20 not carried
    ASSERT_EQ(DefWorkingFormToStored(w, o), 0);
    EXPECT_EQ(At<std::uint32_t>(StoredDefToWorkingForm(o), 760), 0x0A105U);
}

TEST(DefinitionRecords, ShortPingHeaderExpanded)
{
    std::array<std::uint8_t, 80> s{};
    // No source byte is zero, so zeros in the result come from the expansion and not from the
    // input.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i + 1);
    std::array<std::uint8_t, 128> p;
    p.fill(0xCC);
    ExpandShortPingHeader(s, p);
    EXPECT_EQ(p[0], 1);
    // The second source byte is 2, yet the result holds 0: this byte is cleared, not copied.
    EXPECT_EQ(p[1], 0);
    for (std::size_t i = 2; i < 18; ++i) EXPECT_EQ(p[i], s[i]) << i;
    for (std::size_t i = 20; i < 28; ++i) EXPECT_EQ(p[i], s[i]) << i;
    for (std::size_t i = 32; i < 56; ++i) EXPECT_EQ(p[i], s[i]) << i;
    for (std::size_t i = 56; i < 96; ++i) EXPECT_EQ(p[i], 0) << i;
    // The source is split here: bytes 56 to 63 move to 96, and 64 to 79 move to 112, with zeros
    // before each part.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(p[96 + i], s[56 + i]);
    for (std::size_t i = 104; i < 112; ++i) EXPECT_EQ(p[i], 0) << i;
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(p[112 + i], s[64 + i]);
}

TEST(DefinitionRecords, RecordInitialisers)
{
    std::array<std::uint8_t, 496> r496;
    r496.fill(0xFF);
    InitRecord496(r496);
    EXPECT_EQ(At<std::int32_t>(r496, 0), 496);
    EXPECT_EQ(At<std::int32_t>(r496, 4), 258);
    EXPECT_EQ(At<std::int32_t>(r496, 12), 2);
    EXPECT_EQ(At<double>(r496, 344), 1.0);
    EXPECT_EQ(At<double>(r496, 352), 1.0);
    EXPECT_EQ(At<std::int32_t>(r496, 8), 0);
    Set<std::int32_t>(r496, 12, 0);
    SetKind2(r496);
    EXPECT_EQ(At<std::int32_t>(r496, 12), 2);

    std::array<std::uint8_t, 568> r568;
    r568.fill(0xFF);
    InitRecord568(r568);
    EXPECT_EQ(At<std::int32_t>(r568, 0), 0);
    // A 496-byte record sits at offset 24: its size is here, the 2 from its offset 12 is at 36,
    // and its doubles from 344 and 352 are at 368 and 376. It ends at 520, where the zero tail
    // starts.
    EXPECT_EQ(At<std::int32_t>(r568, 24), 496);
    EXPECT_EQ(At<std::int32_t>(r568, 36), 2);
    EXPECT_EQ(At<double>(r568, 368), 1.0);
    EXPECT_EQ(At<double>(r568, 376), 1.0);
    for (std::size_t i = 520; i < 568; ++i) EXPECT_EQ(r568[i], 0) << i;

    std::array<std::uint8_t, 552> r552;
    r552.fill(0xFF);
    InitRecord552(r552);
    EXPECT_EQ(At<std::int32_t>(r552, 28), 258);
    EXPECT_EQ(r552[551], 0);

    std::array<std::uint8_t, 232> r232;
    r232.fill(0xFF);
    InitRecord232(r232);
    EXPECT_EQ(At<std::int32_t>(r232, 0), 232);
    EXPECT_EQ(At<std::int32_t>(r232, 4), 2);
    EXPECT_EQ(At<std::int32_t>(r232, 32), 2);
    EXPECT_EQ(At<double>(r232, 48), -1.0);
    EXPECT_EQ(At<std::int32_t>(r232, 196), -1);
    EXPECT_EQ(At<std::int32_t>(r232, 204), 0);
    // A fill other than zero tells the fields this reset rewrites from those it must keep.
    r232.fill(0x11);
    ResetRecord232Keep(r232);
    EXPECT_EQ(At<std::int32_t>(r232, 32), 2);
    EXPECT_EQ(r232[7], 0);
    EXPECT_EQ(At<double>(r232, 48), -1.0);
    EXPECT_EQ(r232[6], 0x11);  // everything else kept

    std::array<std::uint8_t, 40> r40;
    r40.fill(1);
    ClearRecord40(r40);
    EXPECT_EQ(r40, (std::array<std::uint8_t, 40>{}));
    std::array<std::uint8_t, 24> r24;
    r24.fill(1);
    ClearRecord24(r24);
    EXPECT_EQ(r24, (std::array<std::uint8_t, 24>{}));
}

TEST(DefinitionRecords, PendingModelStatus)
{
    struct Case { int status; int code; int expected; };
    // Only status -2 is remapped, to -3, and only for certain codes; 0 and -1 pass through. Pairs
    // such as 3 and 4, 35 and 36, or 1003 and 1004 mark where a group of codes ends.
    const Case cases[] = {
        {-2, 61, -3}, {-2, 14, -2}, {-1, 5, -1}, {-2, 2, -3}, {-2, 3, -3}, {-2, 4, -2},
        {-2, 13, -3}, {-2, 18, -3}, {-2, 35, -3}, {-2, 36, -2}, {-2, 69, -3}, {-2, 84, -3},
        {-2, 89, -3}, {-2, 95, -3}, {-2, 96, -2}, {-2, 1001, -3}, {-2, 1003, -3}, {-2, 1004, -2},
        {0, 61, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MapPendingModelStatus(c.status, c.code), c.expected) << c.code;

    // Both ends of a range belong to it, so {10, 10} holds exactly 10.
    const CodeRange ranges[] = {{1, 2}, {10, 10}};
    EXPECT_TRUE(CodeInRanges(std::begin(ranges), std::end(ranges), 10));
    EXPECT_FALSE(CodeInRanges(std::begin(ranges), std::end(ranges), 3));
    // An empty list contains nothing, although 1 lies in the first range.
    EXPECT_FALSE(CodeInRanges(std::begin(ranges), std::begin(ranges), 1));
}

TEST(DefinitionRecords, DmsRecordsAndBigEndianReaders)
{
    sDmsAngle r;
    std::memset(static_cast<void*>(&r), 0x7F, sizeof r);
    // The fraction comes to 59 minutes and 59.99999964 seconds, which must carry up to 13 degrees
    // and not appear as 60 seconds. The sign moves into the letter, so degrees stays positive.
    DegreesToDmsRecord(r, -12.9999999999, true);
    EXPECT_EQ(r.degrees, 13);
    EXPECT_EQ(r.minutes, 0);
    EXPECT_EQ(r.seconds, 0.0F);
    EXPECT_EQ(r.hemisphere, 'W');
    EXPECT_EQ(r.reserved[0], 0);
    EXPECT_EQ(r.reserved[2], 0);
    EXPECT_NEAR(DmsToAngle(r), -13.0, 1e-12);
    DegreesToDmsRecord(r, 45.5, false);
    EXPECT_EQ(r.hemisphere, 'N');
    // A lower-case letter counts as well: 45 degrees 30 minutes south is -45.5.
    EXPECT_NEAR(DmsToAngle(sDmsAngle{45, 30, 0.0F, 's', {}}), -45.5, 1e-12);

    const char bytes[] = {0x01, 0x02, 0x03, 0x04, static_cast<char>(0xFF)};
    EXPECT_EQ(ReadUInt32BE(bytes), 0x01020304u);
    EXPECT_EQ(ReadUInt16BE(bytes), 0x0102u);
    // With a signed char, 0xFF would extend to -1 and flood the upper byte, so the reader has to
    // go through unsigned bytes.
    EXPECT_EQ(ReadUInt16BE(bytes + 3), 0x04FFu);
}
