// The tide handler's stations on plain lists and a navigation channel
// without an output buffer.

#include "devices/tide_admiralty/TideStationSet.h"

#include "driver/channels/InputChannel.h"
#include "platform/SystemTime.h"
#include "project/common/FixedText.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDefList.h"
#include "project/header/HdrList.h"
#include "tests/devices/tide_admiralty/TideTestRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Orv::TideAdmiralty;
using namespace Orv::Tides;
using Orv::Project::FieldText;
using TideTest::NodeDef;
using TideTest::ObsDef;
using TideTest::FullHeight;
using TideTest::SimplifiedHeight;
using TideTest::StationSpec;

namespace {

constexpr std::int32_t kTide = kObsTypeTide;
// The fraction .375 is nine hours of a day, so the predictions are taken at 09:00 and not at a day
// boundary.
constexpr double kMjd = 60500.375;  // 2024-07-04 09:00 UTC

// Everything not given here keeps the defaults of StationSpec: key 1, suffix '-', metres, no mean
// level and zone 0. The header key is what a node's number must equal for the station to be found.
StationSpec Station(std::int32_t headerKey, const std::string& name) {
    StationSpec s;
    s.headerKey = headerKey;
    s.name = name;
    return s;
}

// Lists as the driver holds them after CMD_INIT.
struct Project {
    // The three lists form one chain: a definition names a node by id, the node's number picks the
    // header record by its header key, and the record supplies the station. A test breaks the
    // chain at one link to see what falls out.
    CObsDefList definitions;
    CNodeDefList nodes;
    CHdrList headers;

    void AddNode(std::int32_t id, std::int32_t number) { nodes.AddTail(NodeDef(id, number)); }
    // The record type passed to AddRecord decides which station kind is built, so payload and type
    // must come from the same pair. AddFull does the same with the full harmonics payload and
    // type.
    void AddSimplified(const StationSpec& s) {
        const auto p = TideTest::SimplifiedPayload(s);
        headers.AddRecord(SimplifiedAttRecord::kType, static_cast<std::int32_t>(p.size()), p.data(), -1);
    }
    void AddFull(const StationSpec& s) {
        const auto p = TideTest::FullHarmonicsPayload(s);
        headers.AddRecord(FullHarmonicsAttRecord::kType, static_cast<std::int32_t>(p.size()), p.data(), -1);
    }
};

// The handler's settings step: slot texts, navigation records, stations.
struct Registered {
    CDrvInputNavObs channel;
    CTideStationSet stations;
    std::vector<std::string> log;

    // The order matters. The slot texts are rewritten inside the definitions first, then the
    // channel makes its entries from those definitions, and only then can Create look for the
    // entry that belongs to each station.
    explicit Registered(Project& project) {
        SetStationSlotTexts(project.definitions, project.nodes, project.headers);
        channel.OnCmdInit(project.definitions, nullptr);
        // Messages from Create land in this object's own log, so a test can check both that a
        // skipped definition is reported and that ordinary absences stay silent.
        stations.Create(project.definitions, project.nodes, project.headers, channel,
                        [this](const std::string& text) { log.push_back(text); });
    }
    // Searches by definition id and gives nullptr when the channel has no entry for it. The
    // pointer refers to the entry itself, not a copy, so a test may hold it across a later Update
    // and see the new value.
    const NavObsRecord* RecordOf(std::int32_t id) const {
        for (const auto& e : channel.Entries())
            if (e->definition.id == id) return &e->record;
        return nullptr;
    }
};

// With number 12 and suffix 'B', a simplified record shows the suffix from key 1 upwards, while a
// full one already shows it at key 0. Below zero neither does. A suffix of '-' or '\0' counts as
// none, and a negative number keeps its sign, as in "-3A".
TEST(TideSlotCodes, KeyAndSuffixChooseTheCode) {
    struct Case {
        std::int32_t key;
        char suffix;
        std::int32_t number;
        const char* simplified;
        const char* full;
    } cases[] = {
        {0, 'B', 12, "12", "12B"},  // the two record types draw the line at different keys
        {1, 'B', 12, "12B", "12B"},
        {-1, 'B', 7, "7", "7"},
        {5, '-', 12, "12", "12"},
        {5, '\0', 5, "5", "5"},
        {3, 'A', -3, "-3A", "-3A"},
    };
    for (const Case& c : cases) {
        TideHeaderCommon r;
        r.key = c.key;
        r.suffix = c.suffix;
        r.stationNumber = c.number;
        EXPECT_EQ(SimplifiedSlotCode(r), c.simplified) << c.key << " " << c.suffix;
        EXPECT_EQ(FullHarmonicsSlotCode(r), c.full) << c.key << " " << c.suffix;
    }
}

// A definition takes over a station's texts when its type is a navigation type, its node exists,
// and its name equals the name in the header record of that node. Slot 1 then gets the station
// name and slot 2 the station code; otherwise both keep what they had.
TEST(TideSlotTexts, DefinitionsNamedLikeTheirStationTakeNameAndCode) {
    Project p;
    p.AddNode(1, 11);
    p.AddNode(2, 12);
    p.AddNode(3, 13);
    // The key stays at its default of 1, so the suffix is shown and 89 with 'A' becomes "89A".
    StationSpec dover = Station(11, "DOVER");
    dover.number = 89;
    dover.suffix = 'A';
    p.AddSimplified(dover);
    StationSpec simplified = Station(12, "KEY ZERO");
    // Key 0 in a simplified record drops the suffix: the code is "12", not "12B".
    simplified.key = 0;
    simplified.number = 12;
    simplified.suffix = 'B';
    p.AddSimplified(simplified);
    // Sixteen characters is the most that PutCommon copies into the name. The definition has to
    // match the whole name, although the slot text keeps only the first ten characters.
    StationSpec full = Station(13, "ABCDEFGHIJKLMNOP");  // 16 characters
    // For a full record key 0 still shows the suffix, so the code is "1234567890Q". Its eleven
    // characters are cut to ten, and the 'Q' is what gets lost.
    full.key = 0;
    full.number = 1234567890;
    full.suffix = 'Q';
    p.AddFull(full);

    struct Case {
        sObsDef definition;
        const char* slot1;
        const char* slot2;
    } cases[] = {
        {ObsDef(1, kTide, 1, "DOVER", "OLD", "X"), "DOVER", "89A"},
        {ObsDef(2, kTide, 1, "Dover", "OLD", "X"), "OLD", "X"},        // letter case matters
        {ObsDef(3, 54, 1, "DOVER", "OLD", "X"), "OLD", "X"},           // not a navigation type
        {ObsDef(4, 11, 1, "DOVER", "OLD", "X"), "DOVER", "89A"},       // any navigation type
        {ObsDef(5, kTide, 9, "DOVER", "OLD", "X"), "OLD", "X"},        // no such node
        {ObsDef(6, kTide, 2, "KEY ZERO", "OLD", "X"), "KEY ZERO", "12"},
        {ObsDef(7, kTide, 3, "ABCDEFGHIJKLMNOP"), "ABCDEFGHIJ", "1234567890"},  // cut to 10
    };
    for (const Case& c : cases) p.definitions.AddTail(c.definition);
    SetStationSlotTexts(p.definitions, p.nodes, p.headers);
    for (const Case& c : cases) {
        // The rewrite happens in the list's definitions, not in the constant cases, so the result
        // has to be fetched back by id.
        const sObsDef* d = p.definitions.FindById(c.definition.id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(FieldText(d->slotId1), c.slot1) << c.definition.id;
        EXPECT_EQ(FieldText(d->slotId2), c.slot2) << c.definition.id;
    }
}

TEST(TideStations, APredictionIsTheCalculatorsAtThatTimeInTheRecordOfItsDefinition) {
    Project p;
    p.AddNode(1, 21);
    p.AddNode(2, 22);
    const StationSpec a = Station(21, "ALPHA");
    StationSpec b = Station(22, "BETA");
    // A zone other than 0 makes this check also cover the zone's way from the header record to the
    // calculator. With 0, a lost zone would go unnoticed.
    b.zoneHours = -5;
    p.AddSimplified(a);
    p.AddFull(b);
    p.definitions.AddTail(ObsDef(7, kTide, 1, "ALPHA"));
    p.definitions.AddTail(ObsDef(8, kTide, 2, "BETA"));
    Registered r(p);
    ASSERT_EQ(r.stations.Stations().size(), 2u);
    EXPECT_TRUE(r.log.empty());

    // The two times passed to Update are independent: the MJD decides the height, while this one
    // is only stamped into the record. They need not name the same moment.
    const SYSTEMTIME now = Orv::Platform::GetSystemTime();
    ASSERT_TRUE(r.stations.Update(r.channel, kMjd, now));
    const NavObsRecord* ra = r.RecordOf(7);
    const NavObsRecord* rb = r.RecordOf(8);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_DOUBLE_EQ(ra->value, SimplifiedHeight(a, kMjd, 1));
    EXPECT_DOUBLE_EQ(rb->value, FullHeight(b, kMjd, 1));
    // The calculators give 0 for a time they don't accept, so two zeros could agree by accident.
    // This line rules that out.
    EXPECT_NE(ra->value, 0.0);
    EXPECT_EQ(ra->obsId, 7);
    EXPECT_EQ(rb->obsId, 8);
    EXPECT_EQ(ra->stdDev, 0.0F);
    // Comparing the raw bytes checks all fields of the time at once, so the record must carry
    // exactly the time handed in.
    EXPECT_EQ(std::memcmp(&ra->time, &now, sizeof now), 0);

    // A later prediction replaces the value.
    ASSERT_TRUE(r.stations.Update(r.channel, kMjd + 0.1, now));
    EXPECT_DOUBLE_EQ(ra->value, SimplifiedHeight(a, kMjd + 0.1, 1));
}

// One definition whose node has both record types yields two stations, and both belong to the same
// channel record. The simplified one is placed first whatever the order in the header list, so the
// full harmonic height is the one left standing after Update.
TEST(TideStations, ANodeWithBothRecordsPublishesTheFullHarmonicPrediction) {
    Project p;
    p.AddNode(1, 31);
    const StationSpec s = Station(31, "BOTH");
    p.AddFull(s);        // listed first, still the later station
    p.AddSimplified(s);
    p.definitions.AddTail(ObsDef(3, kTide, 1, "BOTH"));
    Registered r(p);
    ASSERT_EQ(r.stations.Stations().size(), 2u);
    EXPECT_EQ(r.stations.Stations()[0].station.GetEntryType(), CTideStation::kEntryAdmiralty);
    EXPECT_EQ(r.stations.Stations()[1].station.GetEntryType(), CTideStation::kEntryFullHarmonics);

    ASSERT_TRUE(r.stations.Update(r.channel, kMjd, Orv::Platform::GetSystemTime()));
    const double full = FullHeight(s, kMjd, 1);
    // Without a clear gap between the two heights the last check would pass whichever station had
    // written the record.
    ASSERT_GT(std::fabs(full - SimplifiedHeight(s, kMjd, 1)), 1e-3);  // the two tell apart
    EXPECT_DOUBLE_EQ(r.RecordOf(3)->value, full);
}

// Heights come in the station's own unit, converted once: a feet station
// publishes its own figures in feet, and the mean level is added in that unit.
TEST(TideStations, UnitsAndMeanLevelFollowTheHeaderRecord) {
    struct Case {
        std::int32_t unitFlag;
        std::int32_t meanLevelOption;
        bool full;
    } cases[] = {{0, 0, false}, {1, 0, false}, {1, 1, false}, {0, 1, true}, {1, 0, true}, {1, 1, true}};
    // The mean level is far larger than the tolerance of 1e-9, so leaving it out, adding it twice
    // or converting it would show.
    const double z0 = 2.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feet " << c.unitFlag << " mean " << c.meanLevelOption << " full " << c.full);
        Project p;
        p.AddNode(1, 41);
        StationSpec s = Station(41, "UNITS");
        s.unitFlag = c.unitFlag;
        s.meanLevelOption = c.meanLevelOption;
        s.meanLevel = z0;
        c.full ? p.AddFull(s) : p.AddSimplified(s);
        p.definitions.AddTail(ObsDef(1, kTide, 1, "UNITS"));
        Registered r(p);
        ASSERT_TRUE(r.stations.Update(r.channel, kMjd, Orv::Platform::GetSystemTime()));

        // The expected height comes from the same constants with the feet flag and the mean level
        // switched off, which gives the station's bare figure. A feet station must publish that
        // very number. With flag 1 and option 1 the result is that figure plus 2.5, neither of
        // them multiplied by a metres-to-feet factor.
        StationSpec metres = s;
        metres.unitFlag = 0;
        metres.meanLevelOption = 0;
        const double own = c.full ? FullHeight(metres, kMjd, 1) : SimplifiedHeight(metres, kMjd, 1);
        // A tolerance is used because the mean level is added here after the calculation, and a
        // different order of additions may round differently.
        EXPECT_NEAR(r.RecordOf(1)->value, own + (c.meanLevelOption ? z0 : 0.0), 1e-9);
    }
}

TEST(TideStations, ADefinitionWithoutARecordOfItsOwnIsSkippedAndTheLaterOnesStillCount) {
    Project p;
    for (std::int32_t k = 1; k <= 3; ++k) {
        p.AddNode(k, 50 + k);
        // The stations are called S1 to S3 while the definitions are called "first" to "third". No
        // name matches, so the slot texts stay as given and the clash between the first two
        // survives until the channel is set up.
        p.AddSimplified(Station(50 + k, "S" + std::to_string(k)));
    }
    // The second shares the first's slot ids, so the channel has no record for it.
    p.definitions.AddTail(ObsDef(1, kTide, 1, "first", "TIDE"));
    p.definitions.AddTail(ObsDef(2, kTide, 2, "second", "TIDE"));
    p.definitions.AddTail(ObsDef(3, kTide, 3, "third", "TIDE3"));
    Registered r(p);
    // The stations close up over the skipped definition: index 1 holds definition 3. An index into
    // Stations is therefore not an index into the definitions.
    ASSERT_EQ(r.stations.Stations().size(), 2u);
    EXPECT_EQ(r.stations.Stations()[0].definition.id, 1);
    EXPECT_EQ(r.stations.Stations()[1].definition.id, 3);
    ASSERT_EQ(r.log.size(), 1u);
    EXPECT_NE(r.log[0].find("'second' (id 2)"), std::string::npos) << r.log[0];

    ASSERT_TRUE(r.stations.Update(r.channel, kMjd, Orv::Platform::GetSystemTime()));
    // Building the same spec again is enough for the expected value, since Station with the same
    // arguments gives the same constants.
    StationSpec third = Station(53, "S3");
    EXPECT_DOUBLE_EQ(r.RecordOf(3)->value, SimplifiedHeight(third, kMjd, 1));
}

// Each definition lacks one link: the first has a navigation type that is not tide, the second and
// fourth name nodes that don't exist, and the third has a node without a header record.
TEST(TideStations, NoStationWithoutATideDefinitionANodeOrAHeaderRecord) {
    Project p;
    p.AddNode(1, 61);
    p.AddNode(2, 62);  // no header record
    p.AddSimplified(Station(61, "S"));
    p.AddSimplified(Station(63, "S"));  // no node has this key
    p.definitions.AddTail(ObsDef(1, 11, 1, "bearing"));
    // The differing slot ids B, C and D keep the definitions from clashing in the channel, so a
    // missing station can't be put down to a missing channel record.
    p.definitions.AddTail(ObsDef(2, kTide, 9, "no node", "B"));
    p.definitions.AddTail(ObsDef(3, kTide, 2, "no record", "C"));
    p.definitions.AddTail(ObsDef(4, kTide, 0, "node 0", "D"));
    Registered r(p);
    EXPECT_TRUE(r.stations.IsEmpty());
    // Absent nodes and header records are not reported. Only a station without a channel record
    // is, as the test before this one shows.
    EXPECT_TRUE(r.log.empty());
    EXPECT_FALSE(r.stations.Update(r.channel, kMjd, Orv::Platform::GetSystemTime()));
    // A year of 0 marks a record that no update has written.
    for (const auto& e : r.channel.Entries()) EXPECT_EQ(e->record.time.wYear, 0) << e->definition.id;
}

// An MJD of 0.0 counts as no time. The height is then 0 even with a mean level of 3.0 switched on,
// yet Update still returns true, so its result alone doesn't tell a caller that the value is a
// real prediction.
TEST(TideStations, WithoutAValidTimeTheCalculatorsGiveZero) {
    Project p;
    p.AddNode(1, 71);
    StationSpec s = Station(71, "S");
    s.meanLevelOption = 1;
    s.meanLevel = 3.0;
    p.AddSimplified(s);
    p.definitions.AddTail(ObsDef(1, kTide, 1, "S"));
    Registered r(p);
    ASSERT_TRUE(r.stations.Update(r.channel, 0.0, Orv::Platform::GetSystemTime()));
    EXPECT_EQ(r.RecordOf(1)->value, 0.0);
}

// The interval gets its time points from the caller, so the test moves through whole intervals
// without waiting.
TEST(TideUpdateInterval, ZeroAndNonsenseMeanOneSecondAndEveryIntervalIsCountedOnTheSteadyClock) {
    using Clock = CUpdateInterval::Clock;
    using std::chrono::milliseconds;
    struct Case {
        double given;
        double seconds;
    } cases[] = {{0.0, 1.0},
                 {-2.0, 1.0},
                 {std::numeric_limits<double>::quiet_NaN(), 1.0},
                 {std::numeric_limits<double>::infinity(), 1.0},
                 {0.25, 0.25},
                 {2.5, 2.5}};
    const Clock::time_point start{};
    for (const Case& c : cases) {
        CUpdateInterval interval(start);
        interval.SetSeconds(c.given);
        EXPECT_DOUBLE_EQ(interval.Seconds(), c.seconds) << c.given;
        // The seconds are converted to ticks of the clock, so 0.25 becomes 250 ms. The interval is
        // due from exactly that point on, and not one millisecond sooner.
        const auto span = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
        EXPECT_FALSE(interval.Due(start));
        EXPECT_FALSE(interval.Due(start + span - milliseconds(1))) << c.given;
        EXPECT_TRUE(interval.Due(start + span)) << c.given;
        // After an update the next is one interval later.
        const Clock::time_point update = start + span + milliseconds(3);
        // The update runs 3 ms late on purpose. For 0.25 s it falls at 253 ms, so the next is due
        // at 503 ms and not yet at 502; counting from the planned 250 ms would have made it due at
        // 500.
        interval.Restart(update);
        EXPECT_FALSE(interval.Due(update + span - milliseconds(1))) << c.given;
        EXPECT_TRUE(interval.Due(update + span)) << c.given;
    }
}

}  // namespace
