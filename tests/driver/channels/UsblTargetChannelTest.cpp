/*
 * Checks how the USBL target channel groups definitions into records, fills them from a decoder
 * and publishes them. OnCmdSettings builds one record per key, Update fills those whose key equals
 * the decoder's target name plus the given suffix, and UpdateIpcBlock writes the filled ones while
 * the buffer is locked. The fixture holds the channel, the output buffer and the latest time that
 * publication moves forward.
 */
#include "driver/channels/UsblTargetChannel.h"

#include "project/definitions/ObsDefList.h"
#include "tests/driver/channels/ChannelTestSupport.h"

#include <gtest/gtest.h>

using namespace ChannelTest;

namespace {

// The offsets depend on the channel index, so a record shows which decoder channel filled it. The
// length of names sets the count, which keeps GetName within the vector.
class TestUsblDecoder : public IUsblTargetDecoder {
public:
    int GetCount() override { return static_cast<int>(names.size()); }
    std::string GetName(int c) override { return names[static_cast<std::size_t>(c)]; }
    double GetDeltaX(int c) override { return 10.0 + c; }
    double GetDeltaY(int c) override { return 20.0 + c; }
    double GetDeltaZ(int c) override { return -30.0 - c; }
    double GetTargetQuality(int) override { return 0.75; }
    double GetTargetValue1(int) override { return 1.0; }
    double GetTargetValue2(int) override { return 2.0; }
    double GetTargetValue3(int) override { return 3.0; }
    SYSTEMTIME GetTime(int) override { return time; }
    double GetDeltaXStdDev(int) override { return 0.1; }
    double GetDeltaYStdDev(int) override { return 0.2; }
    double GetDeltaZStdDev(int) override { return 0.3; }
    bool IsValid(int) override { return valid; }

    std::vector<std::string> names;
    SYSTEMTIME time = NowSystemTime();
    bool valid = true;
};

class UsblTargetChannelTest : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE for the lock because the ASSERT macros return without a value and cannot be
    // used in a function that returns bool.
    bool Publish() {
        EXPECT_TRUE(out_.buffer.Lock());
        const bool ok = channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, latest_);
        out_.buffer.Unlock();
        return ok;
    }
    OutputBuffer out_;
    CDrvInputUsblTarget channel_;
    SYSTEMTIME latest_{};
};

// The definitions of types 43, 44 and 45 for TP1 with suffix _A share the key TP1_A and become one
// record, supplying its dx, dy and dz ids in that order.
TEST_F(UsblTargetChannelTest, TargetValuesArePublishedInOneRecordPerKey) {
    CObsDefList defs;
    defs.AddTail(Def(1, 43, "TP1", "_A"));
    defs.AddTail(Def(2, 44, "TP1", "_A"));
    defs.AddTail(Def(3, 45, "TP1", "_A"));
    defs.AddTail(Def(4, 43, "TP2", "_A"));
    // This channel registers on the settings command; its OnCmdInit answers false even with
    // matching definitions.
    EXPECT_FALSE(channel_.OnCmdInit(defs, &out_.buffer));
    ASSERT_TRUE(channel_.OnCmdSettings(defs, &out_.buffer));
    EXPECT_EQ(out_.RecordSize(channel_.BlockNumber()), 96u);

    TestUsblDecoder decoder;
    decoder.names = {"TP9", "TP1"};  // TP9_A matches no key and is ignored
    ASSERT_TRUE(channel_.Update(decoder, "_A"));
    ASSERT_TRUE(Publish());
    ASSERT_EQ(out_.RecordCount(channel_.BlockNumber()), 1);  // TP2 never filled
    const auto r = out_.Read<UsblObsRecord>(channel_.BlockNumber(), 0);
    EXPECT_EQ(r.dxId, 1);
    EXPECT_EQ(r.dyId, 2);
    EXPECT_EQ(r.dzId, 3);
    // TP1 is decoder channel 1, hence 10 + 1, 20 + 1 and -30 - 1.
    EXPECT_DOUBLE_EQ(r.dx, 11.0);
    EXPECT_DOUBLE_EQ(r.dy, 21.0);
    EXPECT_DOUBLE_EQ(r.dz, -31.0);
    EXPECT_FLOAT_EQ(r.dxStdDev, 0.1f);
    EXPECT_FLOAT_EQ(r.dzStdDev, 0.3f);
    EXPECT_FLOAT_EQ(r.targetValue1, 1.0f);
    EXPECT_FLOAT_EQ(r.targetValue2, 2.0f);
    EXPECT_FLOAT_EQ(r.targetValue3, 3.0f);
    EXPECT_FLOAT_EQ(r.targetQuality, 0.75f);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(r.time, decoder.time), 0);
    EXPECT_EQ(Orv::Channels::CompareSystemTime(latest_, r.time), 0);
    // The entry for TP2 exists from the settings command on; a quality of -1 marks it as not yet
    // filled.
    EXPECT_EQ(channel_.FindEntry("TP2_A")->record.targetQuality, -1.0f);

    // Without a suffix nothing matches; invalid targets are skipped.
    EXPECT_FALSE(channel_.Update(decoder));
    // The names still include TP1 and the suffix is right again, so only the validity flag can
    // make this update fail.
    decoder.valid = false;
    EXPECT_FALSE(channel_.Update(decoder, "_A"));
}

// The second command drops the TP1 entry with its data and starts TP3 and TP4 empty, with a zero
// time, while the block number and the number of blocks stay the same.
TEST_F(UsblTargetChannelTest, ASecondSettingsCommandRebuildsRecordsButKeepsTheBlock) {
    CObsDefList first;
    first.AddTail(Def(1, 43, "TP1"));
    ASSERT_TRUE(channel_.OnCmdSettings(first, &out_.buffer));
    const int block = channel_.BlockNumber();
    TestUsblDecoder decoder;
    decoder.names = {"TP1"};
    ASSERT_TRUE(channel_.Update(decoder));

    CObsDefList second;
    second.AddTail(Def(7, 44, "TP3"));
    second.AddTail(Def(8, 44, "TP4"));
    ASSERT_TRUE(channel_.OnCmdSettings(second, &out_.buffer));
    EXPECT_EQ(channel_.BlockNumber(), block);
    EXPECT_EQ(out_.Blocks(), 1);
    EXPECT_EQ(channel_.FindEntry("TP1"), nullptr);
    ASSERT_NE(channel_.FindEntry("TP3"), nullptr);
    EXPECT_EQ(channel_.FindEntry("TP3")->record.dyId, 7);
    EXPECT_EQ(channel_.FindEntry("TP3")->record.time.wYear, 0);
    // Publishing succeeds even when no record has been filled; the block then simply holds 0
    // records.
    EXPECT_TRUE(Publish());
    EXPECT_EQ(out_.RecordCount(block), 0);

    CDrvInputUsblTarget none;
    EXPECT_FALSE(none.OnCmdSettings(CObsDefList(), &out_.buffer));
}

// The previous test shows that unfilled records alone do not stop publication under the lock, so
// the false here is due to the lock not being taken.
TEST_F(UsblTargetChannelTest, PublicationNeedsTheExclusiveLock) {
    CObsDefList defs;
    defs.AddTail(Def(1, 43, "TP1"));
    ASSERT_TRUE(channel_.OnCmdSettings(defs, &out_.buffer));
    EXPECT_FALSE(channel_.UpdateIpcBlock(out_.buffer, out_.blockTime, latest_));
}

}  // namespace
