// The KMALL demo's reading of an output buffer: records that stay in their
// blocks over several reads count once, a ring that wrapped between reads
// keeps what it still holds, and bounds come from the buffer, not the records.

#include "driver/channels/MultibeamChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "driver/channels/PositionChannel.h"
#include "driver/channels/TimeTagChannel.h"
#include "driver/ipc/IpcBuffer.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/kmall/KmallDemo.h"  // KmallDefinitions
#include "tools/host_sim/kmall/KmallOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Orv::HostSim::Kmall;

// Gives a fixed day and minute, so tests order records by second and millisecond alone. The third
// value is the weekday and the fourth the day of the month. The casts are needed because brace
// initialization refuses to narrow an int.
SYSTEMTIME At(int second, int ms = 0) {
    return SYSTEMTIME{2026, 12, 2, 15, 9, 30, static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(ms)};
}

constexpr std::uint32_t kMaxBeams = 8;
// A ping is a 128-byte header followed by 48 bytes per beam, which makes 128 + 48 * 8 = 512 bytes
// for a full record.
constexpr std::uint32_t kPingRecord = 128 + 48 * kMaxBeams;

// Plays the writing side of an output buffer. The lock is taken in the constructor and held until
// the destructor, so the helpers change blocks directly without locking again.
class KmallOutputTest : public ::testing::Test {
protected:
    KmallOutputTest() : buffer_(OrvTest::UniqueName("kmall_out"), CIpcBuffer::kWriter) {
        // EXPECT is used because the fatal ASSERT form returns from its function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(buffer_.Lock());
        // The ring has room for 25 full pings, the number the wrap test relies on. The indexes
        // returned by these calls start at 0.
        ping_ = buffer_.Buffer().AddRingBlock(55, 25 * kPingRecord, kPingRecord);
        position_ = buffer_.Buffer().AddBlock(35, 256, 256);
        motion_ = buffer_.Buffer().AddBlock(40, 120, 120);
        motionRing_ = buffer_.Buffer().AddRingBlock(49, 500 * 120, 120);
        navigation_ = buffer_.Buffer().AddBlock(11, 2 * 56, 56);
        timetag_ = buffer_.Buffer().AddBlock(115, 176, 176);
        buffer_.Buffer().AddBlock(26, 20, 20);  // the time block, not ours
    }
    ~KmallOutputTest() override { buffer_.Unlock(); }

    // Appends a ping whose header states the beam count as given, while the record itself holds at
    // most kMaxBeams; a count of 4000 thus yields a 512-byte record claiming 4000 beams. The count
    // must be at least 1, because the first beam is copied in at offset 128.
    void AppendPing(std::int32_t number, int second, std::int32_t beams) {
        std::vector<std::uint8_t> record(128 + 48 * static_cast<std::size_t>(std::min<std::int32_t>(beams, kMaxBeams)));
        MultibeamPingHeader h{};
        h.version = 1;
        h.time = At(second);
        h.obsId = 1;
        h.pingNumber = number;
        h.beamCount = beams;
        h.soundVelocity = 1500.0;
        std::memcpy(record.data(), &h, sizeof h);
        MultibeamBeam beam{};
        beam.v44 = 1;
        // The value depends on the ping number so that a test can tell whose beam it got: ping 32
        // carries 132.0, read back as firstRange.
        beam.v8 = 100.0 + number;
        beam.v24 = -60.0;
        std::memcpy(record.data() + 128, &beam, sizeof beam);
        buffer_.Buffer().AddRingRecord(ping_, record.data(), record.size());
    }
    // Overwrites the single position record, so a test must read the buffer between two calls to
    // see both positions.
    void SetPosition(int second, double latitude, double longitude) {
        PosObsRecord p{};
        p.time = At(second);
        p.latitudeId = 2;
        p.latitude = latitude;
        p.longitude = longitude;
        p.fixQuality = 1;
        // WriteRecord numbers blocks from 1, hence the + 1, while SetRecordCount takes the index
        // from 0. A failed assertion leaves this helper only, not the test that called it.
        ASSERT_EQ(buffer_.WriteRecord(position_ + 1, 1, &p, sizeof p), 1);
        buffer_.Buffer().SetRecordCount(position_, 1);
    }
    VruObsRecord Motion(int second, int ms, double roll) {
        VruObsRecord m{};
        m.time = At(second, ms);
        m.roll = roll;
        // Pitch is the opposite of roll, so a reader that swapped the two would show the wrong
        // sign.
        m.pitch = -roll;
        m.heave = 0.5;
        m.flags = kVruHasRoll | kVruHasPitch | kVruHasHeave;
        return m;
    }
    void SetNavigation(int record, std::int32_t obsId, int second, double value) {
        NavObsRecord n{};
        n.time = At(second);
        n.obsId = obsId;
        n.value = value;
        ASSERT_EQ(buffer_.WriteRecord(navigation_ + 1, record, &n, sizeof n), 1);
        // The count becomes 2 whichever record was written, so both records should be filled
        // before a read.
        buffer_.Buffer().SetRecordCount(navigation_, 2);
    }
    void SetTimetag(int second, const char* text) {
        TimetagRecord t{};
        t.messageTime = At(second);
        t.ppsTime = At(second, 5);
        // Copying one byte less than the field leaves the last zero of the cleared record as
        // terminator, even for a text that is too long.
        std::strncpy(t.text, text, sizeof t.text - 1);
        ASSERT_EQ(buffer_.WriteRecord(timetag_ + 1, 1, &t, sizeof t), 1);
        buffer_.Buffer().SetRecordCount(timetag_, 1);
    }

    CIpcBuffer buffer_;
    int ping_ = 0, position_ = 0, motion_ = 0, motionRing_ = 0, navigation_ = 0, timetag_ = 0;
};

TEST_F(KmallOutputTest, PingsCountOnceAcrossReadsAndAWrappedRingKeepsWhatItHolds) {
    KmallOutput output;
    for (int n = 0; n < 3; ++n) AppendPing(n, n, 5);
    EXPECT_EQ(output.Read(buffer_), 3u);
    EXPECT_EQ(output.Read(buffer_), 0u);  // the same three
    // 30 more before the next read: the ring holds the last 25 of them.
    for (int n = 3; n < 33; ++n) AppendPing(n, n, 5);
    // Pings 3 to 32 were appended, and 25 slots keep 8 to 32. With the three read before, that
    // makes 28.
    EXPECT_EQ(output.Read(buffer_), 25u);
    // This reference stays tied to the reader's own summary, so the checks further down see the
    // pings that later reads add.
    const KmallSummary& s = output.Summary();
    ASSERT_EQ(s.pings.size(), 28u);
    EXPECT_EQ(s.pings.front().pingNumber, 0);
    EXPECT_EQ(s.pings[3].pingNumber, 8);  // 3..7 were overwritten before they were read
    EXPECT_EQ(s.pings.back().pingNumber, 32);
    EXPECT_EQ(s.BeamCounts(), std::set<std::int32_t>{5});
    EXPECT_EQ(s.pings.back().firstRange, 132.0);
    EXPECT_EQ(s.pings.back().firstAngle, -60.0);
    // A ping number that comes again with a later time is another ping.
    AppendPing(0, 40, 5);
    EXPECT_EQ(output.Read(buffer_), 1u);
    EXPECT_EQ(output.Summary().pings.size(), 29u);
    // Late arrivals take their place by time, then ping number.
    AppendPing(50, 35, 5);
    // Ping 50 goes in before 49 with the same time, so the order expected below can come only from
    // sorting, not from arrival.
    AppendPing(49, 35, 5);
    EXPECT_EQ(output.Read(buffer_), 2u);
    std::vector<std::int32_t> tail;
    // There are 31 pings now, and the last four are 32 at second 32, 49 and 50 at second 35, and
    // the repeated 0 at second 40.
    for (std::size_t i = s.pings.size() - 4; i < s.pings.size(); ++i) tail.push_back(s.pings[i].pingNumber);
    EXPECT_EQ(tail, (std::vector<std::int32_t>{32, 49, 50, 0}));
}

TEST_F(KmallOutputTest, ABeamCountBeyondTheRecordIsCutToTheRecord) {
    KmallOutput output;
    // 4000 beams would need 192128 bytes, but the record has 512: (512 - 128) / 48 leaves 8 beams.
    AppendPing(7, 1, 4000);
    output.Read(buffer_);
    ASSERT_EQ(output.Summary().pings.size(), 1u);
    EXPECT_EQ(output.Summary().pings[0].beams, static_cast<std::int32_t>(kMaxBeams));
}

TEST_F(KmallOutputTest, PositionsMotionHeadingAndTimeTagsAreGatheredOnce) {
    std::vector<sObsDef> definitions = KmallDefinitions("EMTEST");
    KmallOutput output(definitions);
    // Nothing written yet: the zero records are not data.
    EXPECT_EQ(output.Read(buffer_), 0u);

    SetPosition(1, 59.9, 10.7);
    // The samples differ by 100 ms within one second, so telling them apart needs the
    // milliseconds.
    const VruObsRecord m1 = Motion(1, 0, 1.0), m2 = Motion(1, 100, 2.0);
    buffer_.Buffer().AddRingRecord(motionRing_, &m1, sizeof m1);
    buffer_.Buffer().AddRingRecord(motionRing_, &m2, sizeof m2);
    ASSERT_EQ(buffer_.WriteRecord(motion_ + 1, 1, &m2, sizeof m2), 1);  // the newest, also in the ring
    buffer_.Buffer().SetRecordCount(motion_, 1);
    SetNavigation(1, 8, 1, 90.5);   // heading (type 11)
    SetNavigation(2, 14, 1, -0.1);  // vertical speed
    SetTimetag(1, "clock one");
    output.Read(buffer_);

    SetPosition(2, 59.91, 10.71);
    // Replaces the heading in record 1 and leaves the vertical speed in record 2 as it was.
    SetNavigation(1, 8, 2, 91.0);
    SetTimetag(1, "clock one");  // unchanged: the same tag
    output.Read(buffer_);
    output.Read(buffer_);

    const KmallSummary& s = output.Summary();
    ASSERT_EQ(s.positions.size(), 2u);
    EXPECT_EQ(s.positions.back().latitude, 59.91);
    ASSERT_EQ(s.motion.size(), 2u);
    EXPECT_EQ(s.motion.back().roll, 2.0);
    ASSERT_TRUE(s.Heading().has_value());
    EXPECT_EQ(s.Heading()->value, 91.0);
    // Navigation keeps the latest value of each observation rather than a history: the heading
    // went from 90.5 to 91.0, and there are still two entries.
    EXPECT_EQ(s.navigation.size(), 2u);
    ASSERT_EQ(s.timetags.size(), 1u);
    EXPECT_EQ(s.timetags[0].text, "clock one");
    // Reads that find nothing new count too, such as the first one and the last.
    EXPECT_EQ(s.reads, 4u);

    const std::vector<std::string> lines = FormatSummary(s);
    // Looks for a fragment in any line, so the checks hold whatever the order of the lines or the
    // words around the fragment.
    const auto has = [&](const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("pings: none reached block 55"));
    EXPECT_TRUE(has("positions: 2 in block 35"));
    EXPECT_TRUE(has("59.910000 N 10.710000 E"));
    EXPECT_TRUE(has("attitude: 2 samples"));
    EXPECT_TRUE(has("roll 2.000 deg, pitch -2.000 deg, heave 0.500 m"));
    EXPECT_TRUE(has("heading 91.00 deg"));
    EXPECT_TRUE(has("time tags: 1 in block 115"));
    EXPECT_TRUE(has("\"clock one\""));
}

}  // namespace

namespace {

// The sonars' range value is a one-way travel time in seconds, not samples.
TEST(KmallSummaryText, TheBeamRangeInItsUnit) {
    // The summary is filled by hand, without a buffer, so only the formatting is under test.
    KmallSummary s;
    PingSeen p;
    p.pingNumber = 7;
    p.time = At(1);
    p.beams = 64;
    p.firstBeamNumber = 1;
    // Small enough to show the difference between the units: one decimal as samples gives 0.0, six
    // decimals as seconds gives 0.012346.
    p.firstRange = 0.0123456;
    p.firstAngle = -60.0;
    s.pings.push_back(p);
    const struct {
        BeamRange range;
        const char* text;
    } cases[] = {{BeamRange::Samples, "beam 1 range 0.0 samples angle -60.00 deg"},
                 {BeamRange::Seconds, "beam 1 travel time 0.012346 s angle -60.00 deg"}};
    for (const auto& c : cases) {
        const std::vector<std::string> lines = FormatSummary(s, c.range);
        // Stops before lines[1] is touched if the text came out shorter than two lines.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[1].find(c.text), std::string::npos) << lines[1];
    }
}

}  // namespace
