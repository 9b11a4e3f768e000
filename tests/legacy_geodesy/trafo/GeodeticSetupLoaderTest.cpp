/*
 * Loads geodetic setups from header lists built in memory and checks the filled GeodeticSetup
 * together with the warnings logged on the way. A test composes a CHdrList from the SetupTest
 * record helpers, calls LoadGeodeticSetup and reads the raw shift and epoch slots at byte offsets
 * through SlotInt and SlotDouble. The loader also edits the project's own records, so some tests
 * keep the pointers that AddTo returns and look at the list after the load. The last argument of
 * the loader is the message mode; 0 keeps it silent.
 */
#include "legacy_geodesy/trafo/GeodeticSetupLoader.h"

#include "legacy_geodesy/DatumShiftReversal.h"
#include "legacy_geodesy/GeodeticSetup.h"
#include "legacy_geodesy/shifts/FileLookup.h"
#include "project/definitions/SysDefList.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

using namespace SetupTest;

namespace {

// Radians per degree, for the expected angles: 10.51 degrees become about 0.18343.
constexpr double kDeg = std::numbers::pi / 180.0;

// Counts by substring and by severity, so a caller can give a fragment such as "datum number 12",
// and a line logged at another severity does not count. An empty text would match every warning.
int Warnings(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& [severity, line] : log.lines)
        if (severity == KLog::Warning && line.find(text) != std::string::npos) ++n;
    return n;
}

// One system definition is enough to make the loader treat the project as a GNSS one: it then
// insists on a usable WGS 84 datum (43028 otherwise) and sets gnssFlags to 1.
CSysDefList WithGnss() {
    CSysDefList systems;
    systems.AddTail(SystemDefinition(11, 1, 0, 0));
    return systems;
}

}  // namespace

// Each failure of the loader with its message, logged as a warning only when
// the message mode asks for it; 43027 is logged and the load goes on.
TEST(LoadGeodeticSetup, FailuresAndTheirMessages) {
    struct Case {
        const char* name;
        std::function<void(CHdrList&)> build;
        bool gnss;
        int messageMode;
        int result;
        int message;  // 0: none
    };
    // Assigns a whole project rather than adding records, which works because the loop hands every
    // builder an empty list.
    auto base = [](CHdrList& p) { p = TwoDatumProject(); };
    // Loud and silent twins show that the message mode changes the log, not the result. For GNSS,
    // a WGS 84 datum 2 without a shift record still fails, while a survey datum that is WGS 84
    // itself needs no shift. A geoid model without WGS 84 ends the load with 43026; a level model
    // lets it succeed, and 43027 appears in mode 2 but not in mode 1.
    const Case cases[] = {
        {"no datum 1", [](CHdrList& p) { Wgs84(2).AddTo(p); AddUtm31(p); }, false, 1, 0, 43020},
        {"no datum 1, silent", [](CHdrList& p) { Wgs84(2).AddTo(p); AddUtm31(p); }, false, 0, 0, 0},
        {"GNSS without a linked WGS 84",
         [](CHdrList& p) { Ed50().AddTo(p); Wgs84(2).AddTo(p); AddUtm31(p); }, true, 1, 0, 43028},
        {"GNSS without a WGS 84 datum", [](CHdrList& p) { Ed50().AddTo(p); AddUtm31(p); }, true, 1, 0, 43028},
        {"GNSS on a linked WGS 84", base, true, 1, 1, 0},
        {"GNSS on a survey datum that is WGS 84", [](CHdrList& p) { Wgs84(1).AddTo(p); AddUtm31(p); }, true, 1, 1, 0},
        {"unusable datum 1",
         [](CHdrList& p) { DatumEllipsoidRecord(1, "X", "X", 0.0, 297.0).AddTo(p); AddUtm31(p); }, false, 1, 0, 43021},
        {"projection type 0", [](CHdrList& p) { Ed50().AddTo(p); ProjectionRecord(0, "none").AddTo(p); }, false, 1, 0,
         43022},
        {"no projection record", [](CHdrList& p) { Ed50().AddTo(p); }, false, 1, 0, 43022},
        {"unknown projection type", [](CHdrList& p) { Ed50().AddTo(p); ProjectionRecord(99, "?").AddTo(p); }, false,
         1, 0, 43022},
        {"unknown projection type, silent",
         [](CHdrList& p) { Ed50().AddTo(p); ProjectionRecord(99, "?").AddTo(p); }, false, 0, 0, 0},
        {"chart datum model without WGS 84",
         [](CHdrList& p) { Ed50().AddTo(p); AddUtm31(p); ChartDatum(5, 1000).AddTo(p); }, false, 1, 0, 43026},
        {"chart datum model without WGS 84, silent",
         [](CHdrList& p) { Ed50().AddTo(p); AddUtm31(p); ChartDatum(5, 1000).AddTo(p); }, false, 0, 0, 0},
        {"level model without WGS 84, mode 2",
         [](CHdrList& p) { Ed50().AddTo(p); AddUtm31(p); ChartDatum(0, 1005).AddTo(p); }, false, 2, 1, 43027},
        {"level model without WGS 84, mode 1",
         [](CHdrList& p) { Ed50().AddTo(p); AddUtm31(p); ChartDatum(0, 1005).AddTo(p); }, false, 1, 1, 0},
    };
    // All six messages are counted in every case, so an extra message fails the test as well as a
    // missing one. "unusable datum 1" must log 43021 once and the other five not at all.
    const int messages[] = {43020, 43021, 43022, 43026, 43027, 43028};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHdrList project;
        c.build(project);
        // Declared outside the call so that the pointer passed below stays valid during the load;
        // a null pointer stands for a project without GNSS.
        const CSysDefList systems = WithGnss();
        GeodeticSetup setup;
        LogCapture log;
        EXPECT_EQ(LoadGeodeticSetup(&setup, &project, c.gnss ? &systems : nullptr, c.messageMode), c.result);
        for (int id : messages)
            EXPECT_EQ(Warnings(log, GetGeodeticMessageText(id)), id == c.message ? 1 : 0) << id;
        // Silent means an empty log, whatever the severity, not just the absence of the six
        // warnings.
        if (c.messageMode == 0) { EXPECT_TRUE(log.lines.empty()); }
        // The flags are compared after a successful load alone; what a failed load leaves in them
        // is not pinned here.
        if (c.result == 1) { EXPECT_EQ(setup.gnssFlags, c.gnss ? 1 : 0); }
    }
}

// Message mode 1 is used on purpose: a missing setup or project returns 0 without a log line even
// when messages are asked for.
TEST(LoadGeodeticSetup, NullArgumentsFailWithoutAMessage) {
    CHdrList project = TwoDatumProject();
    GeodeticSetup setup;
    LogCapture log;
    EXPECT_EQ(LoadGeodeticSetup(nullptr, &project, nullptr, 1), 0);
    EXPECT_EQ(LoadGeodeticSetup(&setup, nullptr, nullptr, 1), 0);
    EXPECT_TRUE(log.lines.empty());
}

// Without the records: 18 s and 1.0; with them, their values. Message mode
// 0 leaves the height model flags 0 although the chart datum uses a model.
TEST(LoadGeodeticSetup, DefaultsRecordsAndSilentMode) {
    CHdrList project = TwoDatumProject();
    GeodeticSetup setup;
    ASSERT_EQ(LoadGeodeticSetup(&setup, &project, nullptr, 1), 1);
    EXPECT_EQ(setup.utcToGps, 18.0F);
    EXPECT_EQ(setup.surveyUnitFactor, 1.0);
    // A zero-based index into datums, not a datum number: index 1 is the entry of datum 2.
    EXPECT_EQ(setup.wgs84DatumIndex, 1);
    EXPECT_STREQ(setup.projectionName, "UTM 31");
    EXPECT_EQ(setup.datums[0].datumNumber, 1);
    EXPECT_EQ(setup.datums[1].datumNumber, 2);
    EXPECT_EQ(setup.datums[2].datumNumber, 0);

    // The second load runs on the same list and the same setup. It must therefore overwrite the
    // defaults 18 and 1.0, and it meets the shift record as the first load left it, already turned
    // to run from datum 2 to datum 1.
    HdrRecord(139).Float(0, 37.0F).AddTo(project);
    HdrRecord(153).Double(40, 0.3048).AddTo(project);
    ChartDatum(5, 1000).AddTo(project);
    ASSERT_EQ(LoadGeodeticSetup(&setup, &project, nullptr, 0), 1);
    EXPECT_EQ(setup.utcToGps, 37.0F);
    EXPECT_EQ(setup.surveyUnitFactor, 0.3048);
    EXPECT_EQ(setup.heightModelFlags, 0u);
    EXPECT_EQ(setup.verticalReference1.geoidModelCode, 5);
    EXPECT_EQ(setup.verticalReference2.levelModelCode, 1000);
}

// Every row of the projection parameter table: degree-minute-second fields
// to radians, degrees times pi/180, values copied.
TEST(LoadGeodeticSetup, ProjectionParametersOfEveryKind) {
    // Says how a parameter is stored. The kind decides whether an offset is read at all: 0 in the
    // offset column is a real position for some parameters and a mere filler where the kind is N.
    enum Kind { N, D, G, V };  // none, DMS, degrees, value
    struct Row {
        std::vector<int> types;
        std::int32_t record;
        Kind kinds[7];
        std::size_t at[7];
    };
    // The types in a row share one method record. kinds[i] and at[i] belong together: for type 6
    // parameter 5 is a degree-minute-second field at byte 0 and parameter 6 one at byte 16, while
    // type 5 has no parameter 6 and expects 0 there.
    const Row rows[] = {
        {{1, 2, 3, 4, 23}, 17, {D, D, V, V, V, N, N}, {4, 20, 48, 40, 56, 0, 0}},
        {{5, 20}, 19, {D, D, V, V, V, D, N}, {32, 48, 72, 64, 80, 0, 0}},
        {{6, 19, 21, 22}, 19, {D, D, V, V, V, D, D}, {32, 48, 72, 64, 80, 0, 16}},
        {{7, 11, 17}, 18, {D, D, V, V, V, N, N}, {0, 16, 40, 32, 48, 0, 0}},
        {{8}, 19, {D, D, V, V, V, N, N}, {32, 48, 72, 64, 80, 0, 0}},
        {{9, 13}, 20, {D, D, V, V, V, G, G}, {0, 16, 88, 80, 96, 64, 72}},
        {{10, 14, 18}, 22, {D, D, V, V, V, D, N}, {0, 16, 40, 32, 48, 56, 0}},
        {{12}, 21, {D, D, V, V, V, V, G}, {0, 16, 56, 48, 64, 32, 40}},
        {{15, 16}, 237, {D, D, V, V, V, D, V}, {0, 16, 40, 32, 48, 56, 88}},
    };
    for (const Row& row : rows) {
        for (int type : row.types) {
            SCOPED_TRACE(type);
            CHdrList project;
            Ed50().AddTo(project);
            ProjectionRecord(type, "P").AddTo(project);
            HdrRecord method(row.record);
            // Starts at zero because a parameter of kind N must come out as 0.
            double want[7] = {};
            for (int i = 0; i < 7; ++i) {
                // A different value for each parameter, so that two swapped offsets cannot cancel
                // out.
                const double value = 10.0 + i;
                switch (row.kinds[i]) {
                case N: break;
                case D:
                    // 30 minutes and 36 seconds are 0.5 + 0.01 = 0.51 degrees. Parameter 1 is
                    // written as west and must turn negative: 11 degrees 30' 36" W becomes -11.51
                    // degrees, about -0.20089 radians.
                    DmsAt(method, row.at[i], 10 + i, 30, 36.0F, i == 1 ? 'W' : 'N');
                    want[i] = (i == 1 ? -1.0 : 1.0) * (10.0 + i + 0.51) * kDeg;
                    break;
                case G:
                    // Stored as a plain double in degrees, so the loader has to convert it:
                    // parameter 5 holds 15.0 and must read about 0.2618.
                    method.Double(row.at[i], value);
                    want[i] = value * kDeg;
                    break;
                case V:
                    method.Double(row.at[i], value);
                    want[i] = value;
                    break;
                }
            }
            method.AddTo(project);
            GeodeticSetup setup;
            LoadGeodeticSetup(&setup, &project, nullptr, 0);  // a projection refused keeps its parameters
            EXPECT_EQ(setup.projectionType, type);
            for (int i = 0; i < 7; ++i) EXPECT_NEAR(setup.projection[i], want[i], 1e-12) << "parameter " << i;
        }
    }
}

// The local grid rows: scales that are 0 become 1, the angle becomes
// radians, and a chart datum that needs a datum clears the height values.
TEST(LoadGeodeticSetup, LocalGridRows) {
    struct Case {
        std::int32_t type;
        bool chartDatum;
        double want[6];  // of each group, from the record's 1..6 (scales 0)
    };
    // Type 1001 turns its fourth value into radians and replaces the two zero scales by 1; types
    // 1002 and 1003 copy the four values and leave the last two at 0. The chart datum clears the
    // third value to 0 for 1001 and 1002, but 1003 keeps its 3.
    const Case cases[] = {
        {1001, false, {1, 2, 3, 4 * kDeg, 1.0, 1.0}},
        {1001, true, {1, 2, 0, 4 * kDeg, 1.0, 1.0}},
        {1002, false, {1, 2, 3, 4, 0, 0}},
        {1002, true, {1, 2, 0, 4, 0, 0}},
        {1003, true, {1, 2, 3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        // Packs both inputs into one number for the failure output: type 1001 with a chart datum
        // prints 10011.
        SCOPED_TRACE(c.type * 10 + c.chartDatum);
        CHdrList project;
        Ed50().AddTo(project);
        Wgs84(2).AddTo(project);
        // Datum 2 and this shift are here for the chart datum rows, since a chart datum model in a
        // project without WGS 84 makes the load fail with 43026.
        DatumShiftParameters(206, 2, 1, kHelmertT, kHelmertR, kHelmertPpm).AddTo(project);
        AddUtm31(project);
        HdrRecord grid(236, 176);
        grid.Int(0, c.type).FieldText(16, 60, "Site grid");
        // Two groups of six doubles, 48 bytes apart from byte 80 on: the second starts at 128 and
        // ends at 176, the size of the record. Writing four of the six leaves both scales at 0,
        // which is the input for the scale rule.
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 4; ++i) grid.Double(80 + 48 * g + 8 * i, i + 1.0);
        grid.AddTo(project);
        if (c.chartDatum) ChartDatum(5, 1000).AddTo(project);
        GeodeticSetup setup;
        LoadGeodeticSetup(&setup, &project, nullptr, 0);
        EXPECT_EQ(setup.localGridType, c.type);
        // The local grid's own name wins over "UTM 31" from the projection record.
        EXPECT_STREQ(setup.projectionName, "Site grid");
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < 6; ++i) EXPECT_NEAR(setup.localGrid[g][i], c.want[i], 1e-15) << g << "," << i;
    }
}

// Shifts land in the slot of their datum (datum n in slot n - 2), reversed
// when stored from datum 1, with their companion records; the order of the
// records and a datum without a shift do not matter.
TEST(LoadGeodeticSetup, ShiftsLandInTheSlotsOfTheirDatums) {
    struct Case {
        const char* name;
        bool withTwoToOne;
        bool oneToThreeFirst;
    };
    // The last case shows that slots are not closed up: with no shift for datum 2, the one for
    // datum 3 still goes to slot 1 and slot 0 stays empty.
    const Case cases[] = {{"1-3 then 2-1", true, true}, {"2-1 then 1-3", true, false}, {"1-3 alone", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CHdrList project;
        Ed50().AddTo(project);
        Wgs84(2).AddTo(project);
        Etrs89(3).AddTo(project);
        AddUtm31(project);
        const double t13[3] = {10.0, 20.0, 30.0};
        // Four records of one pair, all stored from datum 1 to datum 3. They have to be turned
        // round together, or a slot would hold a shift in one direction with rates or epochs in
        // the other.
        auto oneToThree = [&] {
            DatumShiftParameters(206, 1, 3, t13, kR, 0.5).AddTo(project);
            DatumShiftParameters(246, 1, 3, t13, kR, 0.0).AddTo(project);
            DatumShortRecord(188, 1, 3, 0, {0.0, 0.0, 0.0}).AddTo(project);
            DatumShortRecord(247, 1, 3, 1, {2000.0, 2010.0, 0.0}).AddTo(project);
        };
        auto twoToOne = [&] { DatumShiftParameters(206, 2, 1, kHelmertT, kHelmertR, kHelmertPpm).AddTo(project); };
        if (c.oneToThreeFirst) oneToThree();
        if (c.withTwoToOne) twoToOne();
        if (!c.oneToThreeFirst) oneToThree();
        GeodeticSetup setup;
        ASSERT_EQ(LoadGeodeticSetup(&setup, &project, nullptr, 0), 1);

        const std::uint8_t* slot0 = setup.shifts[0];
        if (c.withTwoToOne) {
            EXPECT_EQ(SlotInt(slot0, 0), 2);
            EXPECT_EQ(SlotInt(slot0, 4), 1);
            EXPECT_EQ(SlotDouble(slot0, 32), kHelmertT[0]);
        } else {
            // Checks every byte, so that a stray write into the unused slot is noticed too.
            for (std::size_t i = 0; i < DatumShiftRecord::kSize; ++i) ASSERT_EQ(slot0[i], 0) << i;
        }
        EXPECT_EQ(SlotInt(setup.epochs[0], 0), 0);

        const std::uint8_t* slot1 = setup.shifts[1];
        EXPECT_EQ(SlotInt(slot1, 0), 3);  // reversed: from datum 3 to datum 1
        EXPECT_EQ(SlotInt(slot1, 4), 1);
        // The reversal expected here is plain negation. An exact inverse with 0.5 ppm would give
        // about -9.999995, which the tolerance of 1e-9 would reject.
        EXPECT_NEAR(SlotDouble(slot1, 32), -10.0, 1e-9);
        EXPECT_NEAR(SlotDouble(slot1, 80), -0.5, 1e-9);
        EXPECT_EQ(SlotInt(setup.epochs[1], 0), 3);
        EXPECT_EQ(SlotInt(setup.shiftOrigins[1], 0), 3);
        EXPECT_EQ(SlotInt(setup.epochExtensions[1], 0), 3);
        // Turning the record round swaps the datum numbers but leaves the epochs alone: the second
        // one is still 2010.
        EXPECT_EQ(SlotDouble(setup.epochExtensions[1], 24), 2010.0);
        EXPECT_EQ(SlotInt(setup.shifts[2], 0), 0);
    }
}

// A fifth shift, a shift between two further datums and a datum number
// outside 1..9 are ignored with a warning; the tables are left as they are.
TEST(LoadGeodeticSetup, RecordsWithoutAPlaceAreIgnored) {
    CHdrList project;
    Ed50().AddTo(project);
    for (int n = 2; n <= 6; ++n) Wgs84(n).AddTo(project);
    Wgs84(12).AddTo(project);
    AddUtm31(project);
    for (int n = 2; n <= 6; ++n) {
        // The x translation carries the datum number, so the checks below can tell which record
        // reached a slot: slot 0 must hold 2.0 and slot 3 must hold 5.0. Datum 6 would need a
        // fifth slot.
        const double t[3] = {double(n), 0.0, 0.0};
        DatumShiftParameters(206, n, 1, t, kR, 0.0).AddTo(project);
    }
    DatumShiftParameters(206, 2, 3, kT, kR, 0.0).AddTo(project);
    GeodeticSetup setup;
    LogCapture log;
    ASSERT_EQ(LoadGeodeticSetup(&setup, &project, nullptr, 1), 1);
    for (int slot = 0; slot < kSetupShiftSlots; ++slot) {
        EXPECT_EQ(SlotInt(setup.shifts[slot], 0), slot + 2);
        EXPECT_EQ(SlotDouble(setup.shifts[slot], 32), slot + 2.0);
        EXPECT_EQ(SlotInt(setup.epochs[slot], 0), 0);
    }
    // Datums 1 to 6 fill entries 0 to 5. Datum 12 must not slip into one of the free entries
    // behind them.
    for (int i = 6; i < kSetupDatumEntries; ++i) EXPECT_EQ(setup.datums[i].datumNumber, 0);
    EXPECT_EQ(Warnings(log, "datum number 12"), 1);
    EXPECT_EQ(Warnings(log, "between datum 6 and datum 1"), 1);
    EXPECT_EQ(Warnings(log, "between datum 2 and datum 3"), 1);
}

TEST(VerticalReferenceNeedsDatum, ModelsAndOffset) {
    struct Case {
        std::int32_t geoid, level;
        double offset;
        bool needs;
    };
    // The rows sit on the edges of the rule. Geoid codes 2 and 998 need a datum, 0, 1 and 999 do
    // not; level codes 1001 and 1998 do, 1000 and 1999 do not. An offset counts by its size: 0.001
    // is still tolerated, -0.0011 is not.
    const Case cases[] = {{0, 1000, 0.0, false}, {1, 1000, 0.0, false}, {2, 1000, 0.0, true},  {998, 1000, 0.0, true},
                          {999, 1000, 0.0, false}, {0, 1001, 0.0, true}, {0, 1998, 0.0, true}, {0, 1999, 0.0, false},
                          {0, 1000, 0.001, false}, {0, 1000, -0.0011, true}};
    for (const Case& c : cases) {
        GeoidModelPair pair;
        InitGeoidModelPair(pair, 0);
        pair.reference1.geoidModelCode = c.geoid;
        pair.reference1.levelModelCode = c.level;
        pair.reference1.verticalOffset = c.offset;
        GeodeticSetup setup;
        ZeroGeodeticSetup(setup);
        setup.verticalReference1 = pair.reference1;
        // The three overloads must agree, whether they get the reference itself, the pair or the
        // whole setup.
        EXPECT_EQ(VerticalReferenceNeedsDatum(pair.reference1), c.needs) << c.geoid << " " << c.level;
        EXPECT_EQ(VerticalReferenceNeedsDatum(&pair), c.needs);
        EXPECT_EQ(VerticalReferenceNeedsDatum(&setup), c.needs);
    }
    // The casts pick the overload; a bare nullptr would fit both pointer versions and not compile.
    EXPECT_FALSE(VerticalReferenceNeedsDatum(static_cast<const GeoidModelPair*>(nullptr)));
    EXPECT_FALSE(VerticalReferenceNeedsDatum(static_cast<const GeodeticSetup*>(nullptr)));
}

// The loader completes the project's own records: a shift code of kind 0
// takes its definition's type (and the epoch record the shift's code and
// kind), the RD projection takes its correction grid, and a shift stored
// from datum 1 is left reversed in the list.
TEST(LoadGeodeticSetup, CompletesTheProjectRecordsInPlace) {
    CHdrList project;
    Ed50().AddTo(project);
    Wgs84(2).AddTo(project);
    Etrs89(3).AddTo(project);
    ProjectionRecord(14, "RD").AddTo(project);
    // The last two arguments are shift code 1 and kind 0, the state the loader has to complete.
    // The returned pointers are read again after the load, so they must stay valid while further
    // records are added.
    std::uint8_t* shift = DatumShiftParameters(206, 2, 1, kHelmertT, kHelmertR, kHelmertPpm, 1, 0).AddTo(project);
    // Stored in the opposite direction to its shift, and still expected to be found as the
    // companion of that pair.
    std::uint8_t* epoch = DatumShiftParameters(246, 1, 2, kR, kR, 0.0).AddTo(project);
    std::uint8_t* fromOne = DatumShiftParameters(206, 1, 3, kT, kR, 0.0).AddTo(project);
    GeodeticSetup setup;
    LoadGeodeticSetup(&setup, &project, nullptr, 0);
    EXPECT_EQ(SlotInt(shift, 16), 1);
    EXPECT_EQ(SlotInt(shift, 20), 1);  // the type of shift definition 1
    EXPECT_EQ(SlotInt(epoch, 16), 1);
    EXPECT_EQ(SlotInt(epoch, 20), 1);
    EXPECT_EQ(SlotInt(epoch, 24), 1);  // the word after the kind comes along
    const std::uint8_t* projection = project.FindRecord(16, 1);
    std::int16_t codes[2];
    std::memcpy(codes, projection + 76, 4);
    EXPECT_EQ(codes[0], 158);  // a Helmert: the RD correction grid
    EXPECT_EQ(codes[1], 15);   // that grid's type
    EXPECT_EQ(SlotInt(fromOne, 0), 3);
    EXPECT_EQ(SlotInt(fromOne, 4), 1);
    EXPECT_DOUBLE_EQ(SlotDouble(fromOne, 32), -kT[0]);
}

TEST(CompleteShiftRecord, UnknownCodesAndCodesWithAKindStay) {
    struct Case {
        std::int32_t code, kind, wantKind;
    };
    // A kind of 0 is filled in from the definition, as 51 gets 4, but a kind already set stays, as
    // 7 does. Codes 0 and -5 reach the epoch record although they bring no kind; the unknown
    // 987654 does not.
    const Case cases[] = {{1, 0, 1}, {51, 0, 4}, {51, 7, 7}, {0, 0, 0}, {-5, 0, 0}, {987654, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        HdrRecord shift = DatumShiftParameters(206, 2, 1, kT, kR, 0.0, c.code, c.kind);
        HdrRecord epoch(246, 88);
        CHdrList list;
        std::uint8_t* s = shift.AddTo(list);
        std::uint8_t* e = epoch.AddTo(list);
        CompleteShiftRecord(s, e);
        EXPECT_EQ(SlotInt(s, 20), c.wantKind);
        // An unknown code leaves the epoch record alone.
        EXPECT_EQ(SlotInt(e, 16), c.code == 987654 ? 0 : c.code);
    }
}

// A second record of a pair that is already in its slot is ignored, and the
// companion records that both share are reversed once, not twice.
TEST(LoadGeodeticSetup, SecondShiftOfAPairIsIgnored) {
    CHdrList project;
    Ed50().AddTo(project);
    Etrs89(2).AddTo(project);
    AddUtm31(project);
    const double first[3] = {1.0, 2.0, 3.0}, second[3] = {7.0, 8.0, 9.0};
    DatumShiftParameters(206, 1, 2, first, kR, 0.0).AddTo(project);
    // Same pair as the record before it but other numbers, so the slot shows which one was taken:
    // x must be -1.0 from the first, not -7.0.
    DatumShiftParameters(206, 1, 2, second, kR, 0.0).AddTo(project);
    // Both shift records would claim this companion. A second reversal would turn it back to run
    // from datum 1 with +1.0, which the checks on rates would catch.
    const std::uint8_t* rates = DatumShiftParameters(246, 1, 2, first, kR, 0.0).AddTo(project);
    GeodeticSetup setup;
    LogCapture log;
    ASSERT_EQ(LoadGeodeticSetup(&setup, &project, nullptr, 1), 1);
    EXPECT_DOUBLE_EQ(SlotDouble(setup.shifts[0], 32), -1.0);
    EXPECT_EQ(SlotInt(setup.epochs[0], 0), 2);
    EXPECT_EQ(SlotInt(rates, 0), 2);  // reversed once in the project too
    EXPECT_DOUBLE_EQ(SlotDouble(rates, 32), -1.0);
    EXPECT_EQ(Warnings(log, "between datum 1 and datum 2"), 1);
}
