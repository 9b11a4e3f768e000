/*
 * Checks the position channel from decoder to published record, and the record helpers by
 * themselves. A fixed-value decoder is passed to Update, which fills the entry found by FindEntry;
 * UpdateIpcBlock then copies it into an output buffer, from which the test reads it back.
 * OnCmdInit has to come first, because it builds the entries and adds the block. Grid positions
 * take a detour through a datum transformation, either a double or a real CDatumTrafo. The
 * PositionRecordTest cases need no channel: they call the initialisers, the quality completion and
 * HeaveSplit on local records.
 */
#include "driver/channels/PositionChannel.h"

#include "driver/channels/MultibeamChannel.h"
#include "legacy_geodesy_base/datum/DatumTrafo.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "tests/driver/channels/ChannelTestSupport.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ChannelTest;

namespace {

// Decoder double with one valid observation. It offers either geographic or grid coordinates,
// never both, depending on `geographic`, so a test can force the conversion path by clearing one
// flag.
class TestPosDecoder : public IPosObsDecoder {
public:
    // m_time is inherited and set to the current time, so both times are valid until a test
    // changes them.
    explicit TestPosDecoder(std::string name) : name_(std::move(name)) { m_time = NowSystemTime(); }

    int GetCount() override { return 1; }
    bool IsValid(int) override { return true; }
    std::string GetName(int) override { return name_; }
    bool HasGeographic(int) override { return geographic; }
    double GetLatitude(int) override { return 53.5; }
    double GetLongitude(int) override { return 8.25; }
    double GetHeight(int) override { return 12.5; }
    bool HasGrid(int) override { return !geographic; }
    double GetEasting(int) override { return 450000.0; }
    double GetNorthing(int) override { return 5930000.0; }
    bool HasCoordinate3(int) override { return false; }
    double GetCoordinate3X(int) override { return 0; }
    double GetCoordinate3Y(int) override { return 0; }
    double GetCoordinate3Z(int) override { return 0; }
    int GetQuality(int) override { return 4; }
    // Zero stands for no 3D value, which makes the channel derive it from the three single
    // deviations below.
    double Get3dStdDev(int) override { return 0.0; }
    double GetAgeOfCorrections(int) override { return 1.5; }
    double GetLatitudeStdDev(int) override { return 0.3; }
    double GetLongitudeStdDev(int) override { return 0.4; }
    double GetHeightStdDev(int) override { return 0.5; }
    double GetSemiMajor(int) override { return 0.0; }
    double GetSemiMinor(int) override { return 0.0; }
    double GetOrientation(int) override { return 0.0; }
    // The count is zero although GetSatelliteId gives ids 1 to 7 and then 0. The channel therefore
    // has to count the ids itself to arrive at 7.
    int GetSatelliteCount(int) override { return 0; }
    int GetSatelliteId(int, int k) override { return k < 7 ? k + 1 : 0; }
    int GetDopType(int, int k) override { return k == 0 ? 2 : -1; }
    double GetDopValue(int, int k) override { return k == 0 ? 0.9 : 0.0; }
    int GetReferenceStationId(int, int k) override { return k == 0 ? 17 : 0; }
    // A zero year in the override means "not set" and falls back to m_time. To make just one of
    // the two times invalid, a test zeroes m_time and sets the override of the other.
    SYSTEMTIME GetTime(int) override { return time.wYear ? time : m_time; }
    SYSTEMTIME GetFixTime(int) override { return fixTime.wYear ? fixTime : m_time; }

    bool geographic = true;
    SYSTEMTIME time{};
    SYSTEMTIME fixTime{};
    // Returns a reference into the base class, so assigning through it changes what GetTime and
    // GetFixTime fall back to. Copy the value first if it is needed afterwards.
    SYSTEMTIME& MessageTime() { return m_time; }

private:
    std::string name_;
};

// A datum transformation double: set up as `setUp` says, answers `result`
// and, when `converts`, writes `converted` into the point.
class TestDatumTrafo : public IDatumTrafo {
public:
    bool IsSetUp() const override { return setUp; }
    double GetGridConvergence(std::int32_t, bool) const override { return 0.0; }
    // The return value and the write to the point are independent, so a test can simulate a
    // failure that has already overwritten the coordinates.
    int ConvertGridToGeographic(DatumTrafoPoint& point, int direction) override {
        ++conversions;
        lastDirection = direction;
        if (converts) point = converted;
        return result;
    }
    // Keeps a copy of the point as it was at the call, which shows whether the channel passed grid
    // coordinates or already converted ones.
    int UpdateGridConvergence(const DatumTrafoPoint& point, std::int32_t) override {
        convergencePoint = point;
        ++convergenceUpdates;
        return 1;
    }

    bool setUp = true;
    // Zero is taken as success by the channel; the failure tests put kGeodesyFailure here.
    int result = 0;
    bool converts = true;
    // The height 999.0 differs from the decoder's 12.5 on purpose, so a channel that took over the
    // converted height would be noticed.
    DatumTrafoPoint converted{52.0, 4.0, 999.0};
    int conversions = 0;
    int lastDirection = 0;
    int convergenceUpdates = 0;
    DatumTrafoPoint convergencePoint{};
};

// Fixture with three definitions under one name. Their types 30, 31 and 32 end up as the latitude,
// longitude and height ids of a single record: 11, 12 and 13.
class PositionChannelTest : public ::testing::Test {
protected:
    PositionChannelTest() {
        defs_.AddTail(Def(11, 30, "GPS"));
        defs_.AddTail(Def(12, 31, "GPS"));
        defs_.AddTail(Def(13, 32, "GPS"));
    }
    // The buffer is locked around UpdateIpcBlock and unlocked again before anything is read. A
    // true result does not mean that a record was written: with nothing to publish it is still
    // true and the record count is 0.
    bool Publish() {
        EXPECT_TRUE(out_.buffer.Lock());
        const bool ok = channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, latest_);
        out_.buffer.Unlock();
        return ok;
    }
    PosObsRecord Published() { return out_.Read<PosObsRecord>(channel_.BlockNumber(), 0); }

    OutputBuffer out_;
    CObsDefList defs_;
    CDrvInputPosObs channel_;
    SYSTEMTIME latest_{};
};

TEST_F(PositionChannelTest, GeographicPositionIsPublishedWithItsQuality) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    EXPECT_EQ(out_.RecordSize(channel_.BlockNumber()), 256u);
    TestPosDecoder decoder("GPS");
    ASSERT_TRUE(channel_.Update(decoder));
    ASSERT_TRUE(Publish());
    ASSERT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);

    const PosObsRecord r = Published();
    EXPECT_EQ(r.latitudeId, 11);
    EXPECT_EQ(r.longitudeId, 12);
    EXPECT_EQ(r.heightId, 13);
    EXPECT_EQ(r.coordinateKind, 0);
    EXPECT_EQ(r.heightReferenceId, 0);  // a negative id becomes 0 on update
    EXPECT_DOUBLE_EQ(r.latitude, 53.5);
    EXPECT_DOUBLE_EQ(r.longitude, 8.25);
    EXPECT_DOUBLE_EQ(r.height, 12.5);
    EXPECT_EQ(r.fixQuality, 4);
    // Standard deviations 0.3, 0.4 and 0.5 without a 3D value give sqrt(0.5);
    // the update does not fill the ellipse.
    EXPECT_NEAR(r.stdDev3d, std::sqrt(0.5), 1e-6);
    EXPECT_EQ(r.semiMajor, 0.0f);
    EXPECT_EQ(r.satelliteCount, 7);
    EXPECT_EQ(r.referenceStationIds[0], 17);
    EXPECT_EQ(r.dopKinds[0], 2);
    EXPECT_FLOAT_EQ(r.dopValues[0], 0.9f);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(r.time, decoder.MessageTime()), 0);
    // latest_ starts zeroed and is raised by UpdateIpcBlock to the time of the record it
    // published.
    EXPECT_EQ(Orv::Channels::CompareSystemTime(latest_, r.time), 0);

    std::int32_t week;
    double seconds;
    SystemTimeToGpsWeek(decoder.MessageTime(), week, seconds);
    EXPECT_EQ(r.gpsWeek, week);
    EXPECT_DOUBLE_EQ(r.gpsSeconds, seconds);
}

TEST_F(PositionChannelTest, FixTimeIsGpsWeekAndSecondsFromTheGpsEpoch) {
    // The third SYSTEMTIME field is the day of the week and is left 0 in each row, so the result
    // must come from the date. 14 March 2024 is a Thursday, four days after the Sunday that starts
    // the week: 4 * 86400 + 10 * 3600 + 20 * 60 + 31 = 382831. The rows for the 16th and 17th sit
    // on either side of the week change, and an all-zero time has to give 0 and 0.
    struct Case {
        SYSTEMTIME time;
        std::int32_t week;
        double seconds;
    } cases[] = {
        {{1980, 1, 0, 6, 0, 0, 0, 0}, 0, 0.0},
        {{2024, 3, 0, 14, 10, 20, 31, 0}, 2305, 382831.0},
        {{2024, 3, 0, 16, 23, 59, 59, 500}, 2305, 6 * 86400.0 + 86399.5},
        {{2024, 3, 0, 17, 0, 0, 0, 0}, 2306, 0.0},
        {{}, 0, 0.0},
    };
    for (const Case& c : cases) {
        // Starting from -7 shows that both outputs are written even for the invalid time, where
        // the expected values are zero.
        std::int32_t week = -7;
        double seconds = -7.0;
        SystemTimeToGpsWeek(c.time, week, seconds);
        EXPECT_EQ(week, c.week) << c.time.wYear << "-" << c.time.wDay;
        EXPECT_NEAR(seconds, c.seconds, 1e-6) << c.time.wYear << "-" << c.time.wDay;
    }
}

TEST_F(PositionChannelTest, OnlyOneValidTimeDerivesTheOtherFromTheOffset) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    const double offset = 2.0;
    TestPosDecoder decoder("GPS");
    // Has to be copied before the next statement zeroes the message time it refers to.
    const SYSTEMTIME fix = decoder.MessageTime();
    decoder.MessageTime() = SYSTEMTIME{};  // GetTime invalid
    decoder.fixTime = fix;
    ASSERT_TRUE(channel_.Update(decoder, &offset));
    // This refers to the channel's own record, which the second Update below overwrites, so the
    // checks on it must stay before that call.
    const PosObsRecord& r = channel_.FindEntry("GPS")->record;
    EXPECT_NEAR(SecondsBetween(fix, r.time), 2.0, 1e-3);
    std::int32_t week;
    double seconds;
    SystemTimeToGpsWeek(fix, week, seconds);
    EXPECT_EQ(r.gpsWeek, week);
    EXPECT_NEAR(r.gpsSeconds, seconds, 1e-6);

    TestPosDecoder timeOnly("GPS");
    const SYSTEMTIME position = timeOnly.MessageTime();
    timeOnly.MessageTime() = SYSTEMTIME{};
    timeOnly.time = position;  // GetFixTime invalid
    ASSERT_TRUE(channel_.Update(timeOnly, &offset));
    SystemTimeToGpsWeek(position, week, seconds);
    const PosObsRecord& r2 = channel_.FindEntry("GPS")->record;
    EXPECT_EQ(Orv::Channels::CompareSystemTime(r2.time, position), 0);
    // The week difference is added in seconds so that the check holds across a week change. With
    // the position at 604799 s and the fix two seconds later, the fix is at 1 s of the next week:
    // 1 - 604799 + 604800 = 2.
    EXPECT_NEAR(r2.gpsSeconds - seconds + (r2.gpsWeek - week) * 604800.0, 2.0, 1e-3);
}

TEST_F(PositionChannelTest, GridOnlyDecoderIsConvertedByTheDatumTransformation) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestPosDecoder decoder("GPS");
    decoder.geographic = false;
    TestDatumTrafo trafo;
    // The second argument is the optional time offset; it is null here because both decoder times
    // are valid.
    ASSERT_TRUE(channel_.Update(decoder, nullptr, &trafo));
    ASSERT_TRUE(Publish());
    const PosObsRecord r = Published();
    EXPECT_EQ(trafo.lastDirection, kConvertToGeographic);
    EXPECT_DOUBLE_EQ(r.latitude, 52.0);
    EXPECT_DOUBLE_EQ(r.longitude, 4.0);
    EXPECT_DOUBLE_EQ(r.height, 12.5);  // the decoder's height stays
    EXPECT_EQ(r.coordinateKind, 0);
    EXPECT_EQ(trafo.convergenceUpdates, 1);
    // The convergence is requested for the original easting and northing. The conversion
    // overwrites its point, so the channel has to keep the grid values apart from the converted
    // 52.0 and 4.0.
    EXPECT_DOUBLE_EQ(trafo.convergencePoint.first, 450000.0);
    EXPECT_DOUBLE_EQ(trafo.convergencePoint.second, 5930000.0);
}

// Counts by severity and by a piece of the text, so rewording the channel's warning without "not
// published" breaks the tests that use this.
int NotPublishedWarnings(const LogCapture& log) {
    int n = 0;
    for (const auto& [severity, text] : log.lines)
        if (severity == KLog::Warning && text.find("not published") != std::string::npos) ++n;
    return n;
}

// A grid position that the transformation does not convert is never
// published, even when the point came back changed (easting and northing
// would pass for degrees); one warning however often it happens, and a
// geographic position of the decoder is published as before.
TEST_F(PositionChannelTest, GridPositionNotConvertedPublishesNothingAndWarnsOnce) {
    // The four rows combine whether the object is set up with whether a failing conversion writes
    // its point. In the two rows that are not set up, `writesPoint` would matter only if the
    // channel called the conversion regardless.
    struct Case {
        const char* name;
        bool setUp;
        bool writesPoint;
    };
    const Case cases[] = {
        {"not set up, point untouched", false, false},
        {"not set up, point written", false, true},
        {"set up, conversion fails", true, false},
        {"set up, conversion fails after writing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new channel for each row, because the warning is given once per channel and a shared
        // one would stay silent after the first row.
        CDrvInputPosObs channel;
        OutputBuffer out;
        ASSERT_TRUE(channel.OnCmdInit(defs_, &out.buffer));
        TestPosDecoder decoder("GPS");
        decoder.geographic = false;
        TestDatumTrafo trafo;
        trafo.setUp = c.setUp;
        trafo.result = kGeodesyFailure;
        trafo.converts = c.writesPoint;
        LogCapture log;
        EXPECT_FALSE(channel.Update(decoder, nullptr, &trafo));
        EXPECT_FALSE(channel.Update(decoder, nullptr, &trafo));
        EXPECT_EQ(NotPublishedWarnings(log), 1);
        EXPECT_EQ(trafo.conversions, c.setUp ? 2 : 0);  // not set up: not even asked
        EXPECT_EQ(trafo.convergenceUpdates, 0);
        // A year of 0 shows that the rejected position left the record's time unset.
        EXPECT_EQ(channel.FindEntry("GPS")->record.time.wYear, 0);

        TestPosDecoder geographic("GPS");
        ASSERT_TRUE(channel.Update(geographic, nullptr, &trafo));
        ASSERT_TRUE(out.buffer.Lock());
        SYSTEMTIME latest{};
        ASSERT_TRUE(channel.UpdateIpcBlock(out.buffer, out.blockTime, latest));
        out.buffer.Unlock();
        EXPECT_EQ(out.RecordCount(channel.BlockNumber()), 1);
        // The same channel must still accept a geographic position after the rejections; the
        // transformation that fails is passed along and must not get in the way.
        EXPECT_DOUBLE_EQ(channel.FindEntry("GPS")->record.latitude, geographic.GetLatitude(0));
    }
}

// A transformation object set up from a project whose projection could not
// be built: its conversion answers -999, nothing is published, and one
// warning says that the position was not converted.
TEST_F(PositionChannelTest, GridPositionThatASetUpTransformationDoesNotConvertIsNotPublished) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestPosDecoder decoder("GPS");
    decoder.geographic = false;
    CHdrList project = SetupTest::TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    // Starts from a setup that loaded properly and changes just the projection type. The two
    // assertions below confirm the state wanted: IsSetUp is true, yet there is no survey
    // projection. Checking IsSetUp is therefore not enough, and the channel has to look at the
    // conversion result as well.
    GeodeticSetup unknownProjection = trafo.LoadedSetup();
    unknownProjection.projectionType = 7777;
    trafo.SetSetup(&unknownProjection, 0, 1);
    ASSERT_TRUE(trafo.IsSetUp());
    ASSERT_EQ(trafo.SurveyProjection(), nullptr);
    LogCapture log;
    EXPECT_FALSE(channel_.Update(decoder, nullptr, &trafo));
    EXPECT_FALSE(channel_.Update(decoder, nullptr, &trafo));
    EXPECT_EQ(NotPublishedWarnings(log), 1);
    // Stricter than the count above: two rejected updates may leave one log line in total, of
    // whatever severity.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].second.find("could not be converted"), std::string::npos);
    ASSERT_TRUE(Publish());
    EXPECT_EQ(out_.RecordCount(channel_.BlockNumber()), 0);
    TestPosDecoder geographic("GPS");
    ASSERT_TRUE(channel_.Update(geographic, nullptr, &trafo));
    ASSERT_TRUE(Publish());
    ASSERT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);
    EXPECT_DOUBLE_EQ(Published().latitude, 53.5);
}

// A set-up transformation converts the grid position: the published
// latitude and longitude are the survey grid's, the height the decoder's,
// and the convergence there is kept for the navigation channel.
TEST_F(PositionChannelTest, GridPositionIsPublishedConverted) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestPosDecoder decoder("GPS");
    decoder.geographic = false;
    CHdrList project = SetupTest::TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_TRUE(channel_.Update(decoder, nullptr, &trafo));
    ASSERT_TRUE(Publish());
    ASSERT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);
    // Convert works in place, so after the call `want` holds latitude and longitude instead of
    // easting and northing.
    double want[3] = {decoder.GetEasting(0), decoder.GetNorthing(0), decoder.GetHeight(0)};
    trafo.Convert(want, 1, 0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(Published().latitude, want[0]);
    EXPECT_DOUBLE_EQ(Published().longitude, want[1]);
    EXPECT_EQ(Published().height, decoder.GetHeight(0));
    // A coarse check against a fixed latitude, since the comparisons above use the same
    // transformation object on both sides and would agree even on a wrong result.
    EXPECT_NEAR(Published().latitude, 53.5, 0.5);
    // A fresh array is needed because `want` no longer holds grid coordinates.
    const double at[3] = {decoder.GetEasting(0), decoder.GetNorthing(0), 0.0};
    const double gamma = trafo.GetGridConvergence(0, false);
    // Without this, a convergence that was never stored could pass as equal to another zero.
    EXPECT_NE(gamma, 0.0);
    EXPECT_DOUBLE_EQ(gamma, trafo.GetConvergence(at, 1, 0, 0));
}

// The transformation object itself, before it is set up, is asked and
// answers as not set up.
TEST_F(PositionChannelTest, GridPositionWithATransformationNotSetUpIsNotPublished) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestPosDecoder decoder("GPS");
    decoder.geographic = false;
    CDatumTrafo trafo;
    LogCapture log;
    EXPECT_FALSE(channel_.Update(decoder, nullptr, &trafo));
    EXPECT_EQ(NotPublishedWarnings(log), 1);
    ASSERT_TRUE(Publish());
    EXPECT_EQ(out_.RecordCount(channel_.BlockNumber()), 0);
    TestPosDecoder geographic("GPS");
    ASSERT_TRUE(channel_.Update(geographic, nullptr, &trafo));
    ASSERT_TRUE(Publish());
    EXPECT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);
}

// With no transformation object at all, Update succeeds and leaves the earlier latitude in place.
// That differs from an object that is present but not set up, where Update returns false.
TEST_F(PositionChannelTest, GridOnlyWithoutTransformationKeepsTheCoordinates) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestPosDecoder geo("GPS");
    ASSERT_TRUE(channel_.Update(geo));
    TestPosDecoder grid("GPS");
    grid.geographic = false;
    ASSERT_TRUE(channel_.Update(grid));
    EXPECT_DOUBLE_EQ(channel_.FindEntry("GPS")->record.latitude, 53.5);
}

TEST_F(PositionChannelTest, RegistrationKeysAndSharing) {
    // System 6 has useSlotIds 0, so names A and B fall together into one entry and neither gets
    // its own. System 5 has it set to 1, so its entry is found under the name RTK. Types 69 and 68
    // mark that entry as a grid position, with coordinateKind 1.
    CObsDefList defs;
    defs.AddTail(Def(21, 69, "RTK", "", 5));
    defs.AddTail(Def(22, 68, "RTK", "", 5));
    defs.AddTail(Def(23, 30, "A", "", 6));
    defs.AddTail(Def(24, 31, "B", "", 6));
    defs.AddTail(Def(25, 46, "A", "", 6));  // not a position type
    CSysDefList systems;
    sSysDef shared{};
    shared.systemId = 6;
    shared.useSlotIds = 0;
    systems.AddTail(shared);
    sSysDef separate{};
    separate.systemId = 5;
    separate.useSlotIds = 1;
    systems.AddTail(separate);

    ASSERT_TRUE(channel_.OnCmdInit(defs, &out_.buffer, &systems));
    const auto* rtk = channel_.FindEntry("RTK");
    ASSERT_NE(rtk, nullptr);
    EXPECT_EQ(rtk->record.latitudeId, 21);   // northing
    EXPECT_EQ(rtk->record.longitudeId, 22);  // easting
    EXPECT_EQ(rtk->record.coordinateKind, 1);
    const auto* sharedEntry = channel_.FindEntry("");
    ASSERT_NE(sharedEntry, nullptr);
    EXPECT_EQ(sharedEntry->record.latitudeId, 23);
    EXPECT_EQ(sharedEntry->record.longitudeId, 24);
    // No definition of type 32 was given for this system, so the height id keeps its initial -1.
    EXPECT_EQ(sharedEntry->record.heightId, -1);
    EXPECT_EQ(channel_.FindEntry("A"), nullptr);
    EXPECT_EQ(out_.Blocks(), 1);

    // Registered again: the block is not added twice.
    ASSERT_TRUE(channel_.OnCmdInit(defs, &out_.buffer, &systems));
    EXPECT_EQ(out_.Blocks(), 1);

    // A list without a position type makes OnCmdInit return false.
    CDrvInputPosObs none;
    CObsDefList other;
    other.AddTail(Def(1, 46, "VRU"));
    EXPECT_FALSE(none.OnCmdInit(other, &out_.buffer));
}

TEST(PositionRecordTest, InitialiserAndQualitySource) {
    PosObsRecord r;
    // Fills the record with a non-zero pattern first, so a field the initialiser forgets shows up
    // instead of happening to be zero.
    std::memset(static_cast<void*>(&r), 0x5A, sizeof r);
    EXPECT_TRUE(InitPosObsRecord(r));
    EXPECT_EQ(r.time.wYear, 0);
    EXPECT_EQ(r.latitudeId, -1);
    EXPECT_EQ(r.heightModelKind, -1);
    EXPECT_EQ(r.dopKinds[5], -1);
    EXPECT_EQ(r.satelliteIds[11], 0);

    // A level model or the level flag gives kind 2 and wins over a geoid, as {2, 1001, 0} and {5,
    // 0, 1} show. Otherwise a geoid gives kind 1. The rows test the upper limits: geoid 998 counts
    // and 999 does not, level 1998 counts and 1999 does not.
    struct Case {
        std::int32_t geoid, level, levelFlag, expectedKind;
    } cases[] = {{0, 0, 0, 0}, {2, 0, 0, 1}, {998, 0, 0, 1}, {999, 0, 0, 0}, {2, 1001, 0, 2},
                 {0, 1998, 0, 2}, {0, 1999, 0, 0}, {5, 0, 1, 2}};
    for (const Case& c : cases) {
        PosQualitySource s;
        s.id = 1;
        s.heightReferenceId = 4;
        s.coordinateKind = 1;
        s.horizontalReferenceId = 9;
        s.geoidModel = c.geoid;
        s.levelModel = c.level;
        s.levelFlag = c.levelFlag;
        EXPECT_TRUE(InitPosObsRecord(r, &s));
        EXPECT_EQ(r.heightModelKind, c.expectedKind) << c.geoid << " " << c.level << " " << c.levelFlag;
        EXPECT_EQ(r.coordinateKind, 1);
        EXPECT_EQ(r.heightReferenceId, 4);
        EXPECT_EQ(r.horizontalReferenceId, 9);
    }
    // A source with id 0 is refused, unlike a missing source, which is accepted.
    PosQualitySource invalid;
    invalid.id = 0;
    EXPECT_FALSE(InitPosObsRecord(r, &invalid));

    // The id is read at offset 12 and the level model at offset 312, low byte first: 0xE9 + 0x03 *
    // 256 = 233 + 768 = 1001. A buffer one byte short yields no source.
    std::vector<std::uint8_t> bytes(kPosQualitySourceSize, 0);
    bytes[12] = 3;
    bytes[312] = 0xE9;  // 1001
    bytes[313] = 0x03;
    const auto read = ReadPosQualitySource(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->id, 3);
    EXPECT_EQ(read->levelModel, 1001);
    EXPECT_FALSE(ReadPosQualitySource(std::span(bytes).first(kPosQualitySourceSize - 1)));
}

TEST(PositionRecordTest, CompletionOfQuality) {
    // Missing deviations are derived from those present. All three singles give 3D: sqrt(0.09 +
    // 0.16 + 0.25) = sqrt(0.5). A 3D value above the height is split evenly after removing the
    // height: (0.25 - 0.09) / 2 = 0.08 is the square of each horizontal one.
    struct Case {
        const char* name;
        float lat, lon, h, s3, semiMajor;
        bool fill;
        // When 3D is not above the height, it is treated as purely horizontal: 0.09 / 2 = 0.045
        // each, and 3D is recomputed as sqrt(0.045 + 0.045 + 0.25) = sqrt(0.34). A semi-major axis
        // alone serves for both directions, giving sqrt(0.04 + 2 * 0.36). A height deviation alone
        // yields nothing.
        float expLat, expLon, expS3, expMajor, expMinor, expOrientation;
    } cases[] = {
        {"horizontal deviations give 3D", 0.3f, 0.4f, 0.5f, 0.0f, 0.0f, false, 0.3f, 0.4f, std::sqrt(0.5f), 0, 0, 0},
        {"and the ellipse when asked", 0.3f, 0.4f, 0.5f, 0.0f, 0.0f, true, 0.3f, 0.4f, std::sqrt(0.5f), 0.4f, 0.3f,
         90.0f},
        {"latitude larger", 0.4f, 0.3f, 0.0f, 1.0f, 0.0f, true, 0.4f, 0.3f, 1.0f, 0.4f, 0.3f, 0.0f},
        {"3D above height", 0.0f, 0.0f, 0.3f, 0.5f, 0.0f, false, std::sqrt(0.08f), std::sqrt(0.08f), 0.5f, 0, 0, 0},
        {"3D at most height", 0.0f, 0.0f, 0.5f, 0.3f, 0.0f, true, std::sqrt(0.045f), std::sqrt(0.045f),
         std::sqrt(0.34f), std::sqrt(0.045f), std::sqrt(0.045f), 0.0f},
        {"ellipse alone", 0.0f, 0.0f, 0.2f, 0.0f, 0.6f, false, 0.6f, 0.6f, std::sqrt(0.04f + 0.72f), 0.6f, 0, 0},
        {"nothing", 0.0f, 0.0f, 0.2f, 0.0f, 0.0f, true, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosObsRecord r;
        InitPosObsRecord(r);
        r.latitudeStdDev = c.lat;
        r.longitudeStdDev = c.lon;
        r.heightStdDev = c.h;
        r.stdDev3d = c.s3;
        r.semiMajor = c.semiMajor;
        // With the flag set, the larger horizontal deviation becomes the semi-major axis. The
        // orientation is 90 when that is the longitude and 0 when it is the latitude or both are
        // equal.
        CompletePosQuality(r, c.fill);
        EXPECT_NEAR(r.latitudeStdDev, c.expLat, 1e-6);
        EXPECT_NEAR(r.longitudeStdDev, c.expLon, 1e-6);
        EXPECT_NEAR(r.stdDev3d, c.expS3, 1e-6);
        EXPECT_NEAR(r.semiMajor, c.expMajor, 1e-6);
        EXPECT_NEAR(r.semiMinor, c.expMinor, 1e-6);
        EXPECT_NEAR(r.orientation, c.expOrientation, 1e-6);
    }
}

TEST(PositionRecordTest, SatellitesDilutionsAndClearing) {
    PosObsRecord r;
    InitPosObsRecord(r);
    for (int k = 0; k < 12; ++k) r.satelliteIds[k] = k + 3;
    EXPECT_EQ(GetPosSatelliteCount(r), 12);
    CompletePosQuality(r, false);
    EXPECT_EQ(r.satelliteCount, 12);
    r.satelliteCount = 0;
    // A gap ends the count: ids 3, 4, 5 and 6 stand before it, and the valid ids behind it are
    // ignored.
    r.satelliteIds[4] = 0;
    EXPECT_EQ(GetPosSatelliteCount(r), 4);  // leading valid ids

    // An empty GDOP in the first slot drops the table.
    r.dopKinds[0] = kDopGdop;
    r.dopKinds[1] = 2;
    r.dopValues[1] = 1.1f;
    CompletePosQuality(r, false);
    EXPECT_EQ(r.dopKinds[1], -1);
    EXPECT_EQ(r.dopValues[1], 0.0f);

    r.ageOfCorrections = 3.0f;
    EXPECT_DOUBLE_EQ(GetPosAgeOfCorrections(r), 3.0);
    // An RTCM entry in the dilution table takes precedence over the ageOfCorrections field, so the
    // age changes from 3 to 7 although the field is untouched.
    r.dopKinds[2] = kDopRtcm;
    r.dopValues[2] = 7.0f;
    EXPECT_DOUBLE_EQ(GetPosAgeOfCorrections(r), 7.0);
    EXPECT_DOUBLE_EQ(GetPosDopValue(r, kDopRtcm), 7.0);
    // A kind that is not in the table reads as 0.
    EXPECT_DOUBLE_EQ(GetPosDopValue(r, 4), 0.0);

    r.fixQuality = 5;
    r.latitudeStdDev = 1.0f;
    ClearPosQuality(r);
    EXPECT_EQ(r.fixQuality, 0);
    EXPECT_EQ(r.latitudeStdDev, 0.0f);
    EXPECT_EQ(r.satelliteIds[0], 0);
    // Cleared table slots get kind -1 rather than 0, the same marker as after initialisation.
    EXPECT_EQ(r.dopKinds[2], -1);
    EXPECT_EQ(r.dopValues[2], 0.0f);
}

TEST(PositionRecordTest, OtherRecordInitialisers) {
    NavObsRecord nav;
    InitNavObsRecord(nav, 7, 8);
    nav.value = 3.0;
    // Reset keeps both ids and clears the measurement, with -1 as the initial standard deviation.
    ResetNavObsRecord(nav);
    EXPECT_EQ(nav.obsId, 7);
    EXPECT_EQ(nav.secondId, 8);
    EXPECT_EQ(nav.value, 0.0);
    EXPECT_EQ(nav.stdDev, -1.0f);

    MultibeamPingHeader h;
    InitPingHeader(h);
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.obsId, -1);
    EXPECT_EQ(h.valueShort1, 2);
    EXPECT_EQ(h.beamDataKind, kBeamKindSectors);
    EXPECT_EQ(h.soundVelocity, 1485.0);
    EXPECT_EQ(h.valueInt1, 1);
    // The header is initialised a second time without clearing it, so valueShort1 must be
    // rewritten from 2 to 0 for this beam kind.
    InitPingHeader(h, kBeamKindBeams3);
    EXPECT_EQ(h.valueShort1, 0);
    EXPECT_EQ(h.beamDataKind, kBeamKindBeams3);
}

TEST(PositionRecordTest, HeaveSplit) {
    std::vector<std::uint8_t> record(kHeaveSplitRecordSize, 0);
    // Values are copied bytewise at fixed offsets because the record is a raw byte buffer, not a
    // struct.
    const auto put = [&](std::size_t offset, double v) { std::memcpy(record.data() + offset, &v, sizeof v); };
    const auto flags = [&](std::int32_t f) { std::memcpy(record.data() + 68, &f, sizeof f); };
    put(32, 2.0);   // e
    put(40, 1.0);   // c
    put(56, 0.25);  // d
    // The third coordinate is the one averaged in mode 2: (3 + 5) / 2 = 4.
    const std::vector<std::array<double, 8>> points = {{0, 0, 3.0}, {0, 0, 5.0}};

    // The scaled result is c * x / e, and d is then added. With c = 1 and e = 2, the fixed value 6
    // gives 3, the point mean 4 * 2 gives 4, and the given 8 * 2 gives 8. Mode 0 leaves c as it
    // is. Flag bit 1 takes c and d from the record, otherwise defaultOffset serves for both: 0.5
    // and 0.5 + 0.5. Flag bit 0 takes e from the record, otherwise defaultReference is used.
    struct Case {
        const char* name;
        std::int32_t flags;
        int mode;
        double given;
        bool ok;
        double c, dc, rc, rcd;
    } cases[] = {
        {"ratio one", 3, 0, 0, true, 1.0, 1.25, 1.0, 1.25},
        {"fixed value", 3, 1, 0, true, 1.0, 1.25, 3.0, 3.25},
        {"point mean x factor", 3, 2, 0, true, 1.0, 1.25, 4.0, 4.25},
        {"given x factor", 3, 3, 8.0, true, 1.0, 1.25, 8.0, 8.25},
        {"defaults", 0, 0, 0, true, 0.5, 1.0, 0.5, 1.0},
        {"no reference", 2, 0, 0, false, 1.0, 1.25, 0.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flags(c.flags);
        HeaveSplitSettings s;
        s.defaultOffset = 0.5;
        // Only the row with flags 2 gets a zero reference. Division is then impossible, so
        // HeaveSplit returns false, yet it still fills the result: scaled is 0 and
        // scaledWithOffset is d alone, 0.25.
        s.defaultReference = c.flags == 2 ? 0.0 : 4.0;
        s.mode = c.mode;
        s.fixedValue = 6.0;
        s.factor = 2.0;
        s.points = &points;
        HeaveSplitResult r;
        EXPECT_EQ(HeaveSplit(record, s, c.given, r), c.ok);
        EXPECT_DOUBLE_EQ(r.value, c.c);
        EXPECT_DOUBLE_EQ(r.withOffset, c.dc);
        EXPECT_DOUBLE_EQ(r.scaled, c.rc);
        EXPECT_DOUBLE_EQ(r.scaledWithOffset, c.rcd);
    }
    HeaveSplitResult r;
    // The flags occupy bytes 68 to 71, so 71 bytes cut off their last byte and the record is
    // refused.
    EXPECT_FALSE(HeaveSplit(std::span(record).first(71), HeaveSplitSettings{}, 0, r));
}

}  // namespace
