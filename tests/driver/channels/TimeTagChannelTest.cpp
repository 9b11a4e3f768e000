/*
 * Exercises the time-tag channel by feeding it a decoder with settable fields and reading the
 * result back, either from the channel's own record or from the output buffer. The fixture pins
 * the PPS clock to a fixed time one second after the decoder's message time, so the two times in a
 * published record can be told apart. A tag passes through OnCmdInit, which registers the
 * definition, then Update, which fills the record, and then UpdateIpcBlock, which is called with
 * the buffer locked.
 */
#include "driver/channels/TimeTagChannel.h"

#include "platform/Pps.h"
#include "project/definitions/ObsDefList.h"
#include "tests/driver/channels/ChannelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ChannelTest;

namespace {

class TestTimetagDecoder : public ITimetagDecoder {
public:
    virtual ~TestTimetagDecoder() = default;
    int GetCount() override { return 1; }
    std::string GetName(int) override { return "ZDA"; }
    bool IsValid(int) override { return valid; }
    SYSTEMTIME GetTime() override { return time; }
    std::string GetText() override { return text; }

    // The third member of SYSTEMTIME is the day of the week, left at 0 here, so this is 14 March
    // 2024, 10:20:30.000.
    SYSTEMTIME time{2024, 3, 0, 14, 10, 20, 30, 0};
    std::string text = "$GPZDA";
    bool valid = true;
};

SYSTEMTIME Plus(const SYSTEMTIME& t, double seconds) {
    return CORVTimeToSystemTime(CORVTime(SystemTimeToMjdTime(t)) + seconds);
}

class TimeTagChannelTest : public ::testing::Test {
protected:
    // The variable has to hold this fixture's PPS name before the environment is read again,
    // otherwise the re-read would not find it. ppsTime_ is declared after pps_, but both are
    // initialised by the time the body runs.
    TimeTagChannelTest() : pps_(OrvTest::UniqueName("pps")) {
        setenv(Orv::Platform::PpsControl::kEnvironmentVariable, pps_.Name().c_str(), 1);
        Orv::Platform::ReadPpsEnvironmentAgain();
        pps_.SetFixedTime(ppsTime_);
        // The 31 and the 9 come back as obsId and systemId of the published record.
        defs_.AddTail(Def(31, 110, "ZDA", "", 9));
    }
    // The body runs before the members are destroyed, so the environment is re-read without the
    // name while pps_ still exists.
    ~TimeTagChannelTest() override {
        unsetenv(Orv::Platform::PpsControl::kEnvironmentVariable);
        Orv::Platform::ReadPpsEnvironmentAgain();
    }

    Orv::Platform::PpsControl pps_;
    SYSTEMTIME ppsTime_{2024, 3, 0, 14, 10, 20, 31, 0};
    OutputBuffer out_;
    CObsDefList defs_;
    CDrvInputTimetag channel_;
};

// With the PPS time at 10:20:31.000 and a latency of 0.25 s, the record must carry 10:20:30.750.
// The message time stays as decoded, and latest moves from zero to the record's PPS time.
TEST_F(TimeTagChannelTest, TagIsPublishedWithThePpsTimeLessTheLatency) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    EXPECT_EQ(out_.RecordSize(channel_.BlockNumber()), 176u);
    TestTimetagDecoder decoder;
    ASSERT_TRUE(channel_.Update(decoder, 0.25));

    SYSTEMTIME latest{};
    ASSERT_TRUE(out_.buffer.Lock());
    EXPECT_TRUE(channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, latest));
    out_.buffer.Unlock();
    EXPECT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);
    const auto r = out_.Read<TimetagRecord>(channel_.BlockNumber(), 0);
    EXPECT_EQ(r.systemId, 9);
    EXPECT_EQ(r.obsId, 31);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(r.messageTime, decoder.time), 0);
    EXPECT_NEAR(SecondsBetween(ppsTime_, r.ppsTime), 0.25, 1e-3);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(latest, r.ppsTime), 0);
    EXPECT_GT(r.frequency, 0);
    EXPECT_STREQ(r.text, "$GPZDA");
}

// Each delta counts from the last accepted time. From 10:20:30.0 the tags at 30.2 and 27.0 are
// refused, 30.5 is accepted because exactly the minimum interval is enough, then the jump back to
// 10.5 and the step on to 21.0 are accepted too.
TEST_F(TimeTagChannelTest, MinimumIntervalRejectsCloseTagsButNotJumps) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    channel_.SetMinimumInterval(0.5);
    TestTimetagDecoder decoder;
    const SYSTEMTIME first = decoder.time;
    ASSERT_TRUE(channel_.Update(decoder, 0.0));

    struct Case {
        double delta;
        bool accepted;
    } cases[] = {{0.2, false}, {-3.0, false}, {0.5, true}, {-20.0, true}, {10.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // Read anew for each case, because an accepted tag moves the base and a refused one must
        // leave it alone.
        const SYSTEMTIME stored = channel_.Record().messageTime;
        decoder.time = Plus(stored, c.delta);
        EXPECT_EQ(channel_.Update(decoder, 0.0), c.accepted);
        EXPECT_EQ(Orv::Channels::CompareSystemTime(channel_.Record().messageTime, c.accepted ? decoder.time : stored),
                  0);
    }
    (void)first;
}

TEST_F(TimeTagChannelTest, TextOfUpTo99CharactersIsKept) {
    ASSERT_TRUE(channel_.OnCmdInit(defs_, &out_.buffer));
    TestTimetagDecoder decoder;
    decoder.text = std::string(99, 'x');
    ASSERT_TRUE(channel_.Update(decoder, 0.0));
    EXPECT_EQ(std::string(channel_.Record().text), std::string(99, 'x'));
    // One character over the limit leaves the text empty rather than cut to 99, and the update
    // still succeeds. The decoder time is the same in all three updates, which passes because no
    // minimum interval is set here.
    decoder.text = std::string(100, 'y');
    ASSERT_TRUE(channel_.Update(decoder, 0.0));
    EXPECT_EQ(std::string(channel_.Record().text), "");
    decoder.text.clear();
    ASSERT_TRUE(channel_.Update(decoder, 0.0));
    EXPECT_EQ(std::string(channel_.Record().text), "");
}

TEST_F(TimeTagChannelTest, WithoutDefinitionOrValidTagNothingHappens) {
    CObsDefList none;
    none.AddTail(Def(1, 63, "RAW"));
    EXPECT_FALSE(channel_.OnCmdInit(none, &out_.buffer));
    EXPECT_EQ(out_.Blocks(), 0);
    TestTimetagDecoder decoder;
    decoder.valid = false;
    EXPECT_FALSE(channel_.Update(decoder, 0.0));
    SYSTEMTIME latest{};
    // The lock is held, so the refusal to publish comes from the absent registration and tag, not
    // from the locking.
    ASSERT_TRUE(out_.buffer.Lock());
    EXPECT_FALSE(channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, latest));
    out_.buffer.Unlock();
}

}  // namespace
