/*
 * Drives CDrvInputSidescanX through its whole path and checks the bytes it leaves in a shared
 * CIpcBuffer. A test builds definitions and header records, registers them with OnCmdInit, feeds a
 * fake decoder to Update, publishes under the buffer lock with UpdateIpcBlock, then copies the
 * block out and parses it again. The order matters: registration creates the line, the sample
 * containers and the block that Update and publishing then fill. The fakes share one template that
 * answers the per-channel queries from a list of specs, and differ in the sample type they
 * deliver. The last test checks the update event from a forked child.
 */
#include "driver/channels/SidescanChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "project/header/HdrList.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <vector>

using Orv::Project::SetFieldText;

namespace {

// Used in the definitions, the header records and the expected line, so that all of them describe
// the same system.
constexpr std::int32_t kSystemId = 7;

// Not Def: in a unity batch this would hide the channel tests' shared Def.
sObsDef TaggedDef(std::int32_t id, std::int32_t type, const std::string& slot, const std::string& system,
                  std::int32_t systemId = kSystemId) {
    sObsDef d{};
    d.id = id;
    d.systemId = systemId;
    d.type = type;
    SetFieldText(d.slotId1, slot);
    SetFieldText(d.tag, system);
    return d;
}

// The mask keeps 48 bits, at most 12 hex digits, so "S" plus digits plus the terminator takes 14
// of the 16 bytes. The result becomes the definitions' tag and the tail of the update event name,
// which keeps fixtures from meeting on one event.
std::string ShortUniqueName() {
    char text[16];
    std::snprintf(text, sizeof text, "S%012zx", std::hash<std::string>{}(OrvTest::UniqueName()) & 0xFFFFFFFFFFFFu);
    return text;
}

// A 173 header with `count` channels and 174 descriptors for `descriptors`
// of them (port channel id 11, starboard channel id 12, ...).
CHdrList SidescanHeaders(std::int32_t count, int descriptors, std::int32_t fixedVelocity = 0) {
    // The channel count in the header and the number of descriptors are separate arguments so that
    // a test can make them disagree. A nonzero fixedVelocity makes the channel use the 1450 set
    // here instead of the decoder's value.
    CHdrList list;
    sSidescanHeader h;
    h.systemId = kSystemId;
    h.reference = 1000;  // not a line count
    h.fixedSoundVelocity = fixedVelocity;
    h.soundVelocity = 1450.0f;
    h.channelCount = count;
    std::array<std::uint8_t, sSidescanHeader::kSize> hb{};
    h.ToBytes(hb);
    list.AddRecord(Orv::Sidescan::kHdrSidescanHeader, static_cast<std::int32_t>(hb.size()), hb.data(), -1);
    for (int i = 0; i < descriptors; ++i) {
        sH920n c;
        c.systemId = kSystemId;
        c.channelNumber = i;
        c.channelId = 11 + i;
        // Sides alternate from 0, so id 11 is side 0 and id 12 is side 1. Decoder specs must use
        // the same pairs to reach the intended container.
        c.side = i % 2;
        c.frequency = 400.0f;
        std::array<std::uint8_t, sH920n::kSize> cb{};
        c.ToBytes(cb);
        list.AddRecord(Orv::Sidescan::kHdrSidescanChannel, static_cast<std::int32_t>(cb.size()), cb.data(), -1);
    }
    return list;
}

// What a fake decoder reports for one channel. The tests fill it by position, so reordering the
// fields silently changes their meaning. Delay is in seconds and rate in samples per second: the
// defaults give a start delay of 1,000 microseconds and a duration of 1000 / 10000 s = 100,000
// microseconds.
struct ChannelSpec {
    int side = 0;
    int channelId = 11;
    int lineNumber = 1;
    double delay = 0.001;
    double rate = 10000.0;
    int count = 1000;
};

// Offers `specs` with samples k * 0.5 + channel, in the kind the base asks.
template <typename Base>
class TestSidescanDecoder : public Base {
public:
    explicit TestSidescanDecoder(std::vector<ChannelSpec> specs, std::string name = "MBE")
        : specs_(std::move(specs)), name_(std::move(name)) {}
    std::string GetName() override { return name_; }
    int GetCount() override { return static_cast<int>(specs_.size()); }
    // The number is the line within the entry and counts from 1: with a single line registered,
    // both 0 and 2 are refused.
    int GetChannelNumber(int c) override { return specs_[c].lineNumber; }
    int GetChannelId(int c) override { return specs_[c].channelId; }
    int GetSide(int c) override { return specs_[c].side; }
    // 01:02:03.456 on 2 May. The nonzero milliseconds tell this time apart from the fixture's
    // blockTime_.
    SYSTEMTIME GetTime(int) override { return SYSTEMTIME{2024, 5, 0, 2, 1, 2, 3, 456}; }
    // Comes back as the line's pingNumber.
    int GetLineValue(int) override { return 4242; }
    double GetSampleDelay(int c) override { return specs_[c].delay; }
    double GetChannelValue1(int) override { return 1.25; }
    double GetChannelValue2(int) override { return 2.5; }
    double GetSampleRate(int c) override { return specs_[c].rate; }
    // Deliberately not a whole number: the stored velocity must be the rounded 1500.
    double GetSoundVelocity(int) override { return 1500.4; }
    int GetSampleCount(int c) override { return specs_[c].count; }

    // The pattern repeats every 1,000 samples, which keeps the values small and exact in a float.
    // Sample 39,999 of channel 1 is 999 * 0.5 + 1 = 500.5. Here c is the index into the specs, not
    // the channel id.
    static float Sample(int c, int k) { return static_cast<float>(k % 1000) * 0.5f + static_cast<float>(c); }

protected:
    std::vector<ChannelSpec> specs_;
    std::string name_;
};

class FloatDecoder : public TestSidescanDecoder<ISidescanDecoderFloat> {
public:
    using TestSidescanDecoder::TestSidescanDecoder;
    void GetSamples(std::list<float>& samples, int c) override {
        samples.clear();
        // A negative count gives an empty list instead of being passed on as a size.
        for (int k = 0; k < std::max(specs_[c].count, 0); ++k) samples.push_back(Sample(c, k));
    }
};

// Writes into an array owned by the caller and relies on the count passed in, not on its own spec.
// That lets the clamping test report 70,000 samples while the caller asks for fewer.
class WordDecoder : public TestSidescanDecoder<ISidescanDecoder> {
public:
    using TestSidescanDecoder::TestSidescanDecoder;
    void GetSamples(int c, std::uint16_t* samples, int count) override {
        for (int k = 0; k < count; ++k) samples[k] = static_cast<std::uint16_t>(k + c);
    }
};

class Int32Decoder : public TestSidescanDecoder<ISidescanDecoderInt32> {
public:
    using TestSidescanDecoder::TestSidescanDecoder;
    // Delivers 1,000 values whatever the spec says, so a skipped channel cannot be blamed on an
    // empty list.
    void GetSamples(std::list<std::int32_t>& samples, int) override { samples.assign(1000, 7); }
};

// Copies the bytes because an offset in a byte vector need not be aligned for an int32. The caller
// must make sure that four bytes exist from `at` on.
std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &b[at], sizeof v);
    return v;
}

class SidescanChannelTest : public ::testing::Test {
protected:
    SidescanChannelTest() : system_(ShortUniqueName()), output_(OrvTest::UniqueName("out"), CIpcBuffer::kWriter) {
        // Both definitions share the tag and the system id. The entry is looked up by this one's
        // slot, "MBE", while the block carries the id of the type 74 definition below; without
        // that second one, registration fails.
        defs_.AddTail(TaggedDef(3, 54, "MBE", system_));
        defs_.AddTail(TaggedDef(9, 74, "SSS", system_));
    }

    bool Publish(CDrvInputSidescanX& channel) {
        // UpdateIpcBlock refuses an unlocked buffer, so the lock has to surround the call. EXPECT
        // is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(output_.Lock());
        const bool written = channel.UpdateIpcBlock(output_, blockTime_);
        output_.Unlock();
        return written;
    }
    // The whole block `number` with its size and record size.
    std::vector<std::uint8_t> Block(int number, std::uint32_t* recordSize = nullptr) {
        EXPECT_TRUE(output_.Lock());
        const auto& b = output_.Buffer();
        // Block numbers count from 1, the buffer's indices from 0.
        const std::uint8_t* p = b.GetBlockData(number - 1);
        // Copied while the lock is held, so the caller can parse the bytes after it is released.
        std::vector<std::uint8_t> out(p, p + b.GetBlockSize(number - 1));
        if (recordSize) *recordSize = b.GetRecordSize(number - 1);
        EXPECT_EQ(b.GetBlockType(number - 1), 84);
        output_.Unlock();
        return out;
    }
    // The line of the first chunk.
    static C6041SideScanLine FirstLine(const std::vector<std::uint8_t>& block) {
        C6041SideScanLine line;
        // The 32-byte block header is followed by an 8-byte chunk head, whose second integer at
        // offset 36 is the length of the line. The line itself starts at 40.
        const auto bytes = static_cast<std::size_t>(I32(block, 36));
        EXPECT_EQ(line.ReadRecord(std::span<const std::uint8_t>(block).subspan(40, bytes)), 1);
        return line;
    }

    std::string system_;
    CObsDefList defs_;
    CIpcBuffer output_;
    // One second after the fake's 01:02:03.456 and with zero milliseconds, so a test can see which
    // of the two times reached the block.
    SYSTEMTIME blockTime_{2024, 5, 0, 2, 1, 2, 4, 0};
};

// 32 header bytes + the line: 32 + per channel 25 + 2 x 65,535.
constexpr std::size_t RegisteredLineBytes(std::size_t channels) { return 32 + channels * (25 + 2 * 65535); }

TEST_F(SidescanChannelTest, RegistrationSizesTheBlockFromTheHeaderChannelCount) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    EXPECT_EQ(channel.UpdateEventName(), "EVT_SSS_UPDATE_" + system_);
    const auto* entry = channel.FindEntry("MBE");
    ASSERT_NE(entry, nullptr);
    // One line whatever the header's reference (1000) says; two containers.
    ASSERT_EQ(entry->lines.size(), 1u);
    EXPECT_EQ(entry->lines[0].GetChannelCount(), 2u);
    EXPECT_EQ(entry->lines[0].lineNumber, 1);
    EXPECT_EQ(entry->lines[0].systemId, static_cast<std::uint32_t>(kSystemId));
    std::uint32_t recordSize = 0;
    const auto block = Block(entry->block.Number(), &recordSize);
    // Block header, line and chunk head. For two channels the line takes 32 + 2 x 131,095 =
    // 262,222 bytes, and the block 262,262.
    EXPECT_EQ(block.size(), 32 + RegisteredLineBytes(2) + 8);
    EXPECT_EQ(recordSize, block.size());

    // Nothing filled yet: nothing published, no event.
    EXPECT_FALSE(Publish(channel));
    CIpcEvent event(channel.UpdateEventName());
    // A wait of zero only polls; a nonzero result means that the event has not been signalled.
    EXPECT_NE(event.Wait(0), 0u);

    // Registering again reuses the block.
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(output_.Buffer().GetBlockCount(), 1);
    output_.Unlock();
    // Without an output buffer there is nowhere to put a block, so registration fails even for a
    // channel that was registered before.
    EXPECT_FALSE(channel.OnCmdInit(defs_, &headers, nullptr));
}

TEST_F(SidescanChannelTest, WithoutASidescanDefinitionNothingIsRegistered) {
    CObsDefList defs;
    defs.AddTail(TaggedDef(3, 54, "MBE", system_));
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    EXPECT_FALSE(channel.OnCmdInit(defs, &headers, &output_));
    EXPECT_TRUE(channel.UpdateEventName().empty());
}

TEST_F(SidescanChannelTest, FloatSamplesYieldTheBlockLayoutAndReadBack) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    FloatDecoder decoder({ChannelSpec{0, 11}, ChannelSpec{1, 12}});
    ASSERT_TRUE(channel.Update(decoder, true));
    ASSERT_TRUE(Publish(channel));
    const auto* entry = channel.FindEntry("MBE");
    const auto block = Block(entry->block.Number());

    SYSTEMTIME time;
    // SYSTEMTIME takes 16 bytes, which is why the integers of the header start at offset 16.
    std::memcpy(&time, block.data(), sizeof time);
    EXPECT_EQ(time.wHour, 1);
    // 456 is the decoder's value; blockTime_ would have given 0.
    EXPECT_EQ(time.wMilliseconds, 456);
    EXPECT_EQ(I32(block, 16), 9);                                               // observation id
    EXPECT_EQ(I32(block, 20), 1);                                               // lines
    EXPECT_EQ(I32(block, 24), static_cast<std::int32_t>(RegisteredLineBytes(2) + 8));  // not grown
    // Floats take four bytes each: 32 + 2 x 4,025 = 8,082 bytes. With header and chunk head offset
    // 28 holds 8,122, well inside the space reserved at registration, so the block keeps its size.
    const std::size_t lineBytes = 32 + 2 * (25 + 4 * 1000);
    EXPECT_EQ(I32(block, 28), static_cast<std::int32_t>(32 + 8 + lineBytes));
    EXPECT_EQ(I32(block, 32), 0);  // no chunk follows
    EXPECT_EQ(I32(block, 36), static_cast<std::int32_t>(lineBytes));

    const C6041SideScanLine line = FirstLine(block);
    EXPECT_EQ(line.pingNumber, 4242u);
    // Milliseconds since midnight: 01:02:03.456 is 3,723,456.
    EXPECT_EQ(line.timeOfDay, ((1u * 60 + 2) * 60 + 3) * 1000 + 456);
    EXPECT_EQ(line.soundVelocity, 1500);  // the decoder's, rounded
    ASSERT_EQ(line.GetChannelCount(), 2u);
    for (int c = 0; c < 2; ++c) {
        const C6041SideScanChannelData* d = line.GetChannel(static_cast<std::size_t>(c));
        EXPECT_EQ(d->sampleCount, 1000);
        EXPECT_EQ(d->startDelay, 1000u);
        EXPECT_EQ(d->duration, 100000u);
        // Delay plus duration in microseconds, times the rounded velocity, halved for the way out
        // and back: 101,000 x 1500 / 2,000,000 = 75.75.
        EXPECT_FLOAT_EQ(d->slantRange, 101000.0f * 1500.0f / 2000000.0f);
        EXPECT_FLOAT_EQ(d->valueA, 1.25f);
        EXPECT_FLOAT_EQ(d->valueB, 2.5f);
        ASSERT_NE(d->container, nullptr);
        EXPECT_EQ(d->container->GetTypeCode(), Orv::Sidescan::kAmplitudeTypeFloat);
        // The first two samples and the last one catch a shifted start as well as a short copy.
        for (int k : {0, 1, 999}) EXPECT_FLOAT_EQ(d->GetSample(k), FloatDecoder::Sample(c, k));
    }
}

TEST_F(SidescanChannelTest, LongerFloatLinesGrowTheBlock) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    // Taken before the update and used again afterwards: the block must keep its number when it
    // grows.
    const int number = channel.FindEntry("MBE")->block.Number();
    // 40,000 float samples need more than the 65,535 words sized at registration.
    FloatDecoder decoder({ChannelSpec{0, 11, 1, 0.0, 20000.0, 40000}, ChannelSpec{1, 12, 1, 0.0, 20000.0, 40000}});
    ASSERT_TRUE(channel.Update(decoder, false));
    ASSERT_TRUE(Publish(channel));
    std::uint32_t recordSize = 0;
    const auto block = Block(number, &recordSize);
    // 72 + 2 x 160,025 = 320,122 bytes, against the 262,262 registered.
    const std::size_t whole = 32 + 8 + 32 + 2 * (25 + 4 * 40000);
    ASSERT_EQ(block.size(), whole);
    EXPECT_EQ(recordSize, whole);
    EXPECT_EQ(I32(block, 24), static_cast<std::int32_t>(whole));
    EXPECT_EQ(I32(block, 28), static_cast<std::int32_t>(whole));
    const C6041SideScanLine line = FirstLine(block);
    EXPECT_EQ(line.GetChannel(1)->sampleCount, 40000);
    // 40,000 samples at 20,000 per second last two seconds.
    EXPECT_EQ(line.GetChannel(1)->duration, 2000000u);
    EXPECT_FLOAT_EQ(line.GetChannel(1)->GetSample(39999), FloatDecoder::Sample(1, 39999));
}

TEST_F(SidescanChannelTest, BadChannelsAreSkippedAndTheOthersStored) {
    struct Case {
        const char* what;
        ChannelSpec bad;
    };
    // Each bad spec differs from a good starboard channel in one field. For the duration case,
    // 1000 samples at 0.001 per second last 1,000,000 s, or 10^12 microseconds, where 32 bits end
    // near 4.29 x 10^9.
    const Case cases[] = {
        {"rate 0", {1, 12, 1, 0.001, 0.0, 1000}},
        {"negative rate", {1, 12, 1, 0.001, -5.0, 1000}},
        {"NaN rate", {1, 12, 1, 0.001, std::nan(""), 1000}},
        {"negative delay", {1, 12, 1, -0.001, 10000.0, 1000}},
        {"huge delay", {1, 12, 1, 1e7, 10000.0, 1000}},
        {"duration past 32 bits", {1, 12, 1, 0.0, 1e-3, 1000}},
        {"line 2 of 1", {1, 12, 2, 0.001, 10000.0, 1000}},
        {"line 0", {1, 12, 0, 0.001, 10000.0, 1000}},
        {"no such side", {3, 12, 1, 0.001, 10000.0, 1000}},
    };
    const CHdrList headers = SidescanHeaders(2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new channel for each case, so that nothing stored by the previous one can hide a
        // failure.
        CDrvInputSidescanX channel;
        ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
        FloatDecoder decoder({ChannelSpec{0, 11}, c.bad});
        // Update still reports success because the port channel was stored; one good channel is
        // enough.
        EXPECT_TRUE(channel.Update(decoder, true));
        const C6041SideScanLine& line = channel.FindEntry("MBE")->lines[0];
        EXPECT_EQ(line.GetChannel(0)->sampleCount, 1000);
        // The skipped channel keeps what registration gave it.
        EXPECT_EQ(line.GetChannel(1)->container, nullptr);
        EXPECT_EQ(line.GetChannel(1)->duration, 0u);
    }
}

TEST_F(SidescanChannelTest, ADescriptorBeyondTheContainersIsSkipped) {
    // The header says one channel, the descriptors two: starboard (index 1)
    // has no container.
    const CHdrList headers = SidescanHeaders(1, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    FloatDecoder starboard({ChannelSpec{1, 12}});
    // With its only channel skipped, Update has stored nothing and returns false.
    EXPECT_FALSE(channel.Update(starboard, true));
    // The channel without a container comes first, which proves that skipping it does not end the
    // loop.
    FloatDecoder both({ChannelSpec{1, 12}, ChannelSpec{0, 11}});
    EXPECT_TRUE(channel.Update(both, true));
    ASSERT_TRUE(Publish(channel));
    const auto block = Block(channel.FindEntry("MBE")->block.Number());
    const C6041SideScanLine line = FirstLine(block);
    ASSERT_EQ(line.GetChannelCount(), 1u);
    EXPECT_EQ(line.GetChannel(0)->sampleCount, 1000);
}

TEST_F(SidescanChannelTest, SampleCountIsClampedWithTheArrays) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    // One count above the 16-bit limit and one below zero, covering both ends of the clamp.
    WordDecoder decoder({ChannelSpec{0, 11, 1, 0.0, 100000.0, 70000}, ChannelSpec{1, 12, 1, 0.0, 100000.0, -4}});
    ASSERT_TRUE(channel.Update(decoder, false));
    const C6041SideScanLine& line = channel.FindEntry("MBE")->lines[0];
    const C6041SideScanChannelData* d = line.GetChannel(0);
    EXPECT_EQ(d->sampleCount, 65535);
    EXPECT_EQ(d->samples.size(), 65535u);
    EXPECT_EQ(d->secondarySamples.size(), 65535u);
    EXPECT_EQ(d->samples[65534], static_cast<std::uint16_t>(65534));
    // Computed from the clamped count: 65,535 / 100,000 s. The reported 70,000 would give 700,000.
    EXPECT_EQ(d->duration, 655350u);
    EXPECT_EQ(line.GetChannel(1)->sampleCount, 0);
    EXPECT_TRUE(line.GetChannel(1)->samples.empty());
    ASSERT_TRUE(Publish(channel));
    const C6041SideScanLine read = FirstLine(Block(channel.FindEntry("MBE")->block.Number()));
    EXPECT_EQ(read.GetChannel(0)->sampleCount, 65535);
    EXPECT_EQ(read.GetChannel(0)->samples[100], 100);
}

TEST_F(SidescanChannelTest, UnavailableIntegerSamplesSkipTheChannel) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    // The spec itself is good, so the integer sample kind is what makes the channel unusable.
    Int32Decoder decoder({ChannelSpec{0, 11}});
    EXPECT_FALSE(channel.Update(decoder, true));
    EXPECT_EQ(channel.FindEntry("MBE")->lines[0].GetChannel(0)->duration, 0u);
    EXPECT_FALSE(Publish(channel));
}

TEST_F(SidescanChannelTest, DefaultDeviceStandsForTheDefinitionsSystem) {
    CHdrList headers;
    const std::int32_t id = kSystemId;
    // An id record alone, with neither a sidescan header nor channel descriptors. Registration
    // must fall back to a default device with one line and two channels.
    headers.AddRecord(Orv::Sidescan::kHdrSidescanId, 4, &id, -1);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    const auto* entry = channel.FindEntry("MBE");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->lines.size(), 1u);  // the reference -1 asks for none
    EXPECT_EQ(entry->lines[0].GetChannelCount(), 2u);
    EXPECT_EQ(entry->lines[0].systemId, static_cast<std::uint32_t>(kSystemId));
    // The default device is addressed with channel id 0, and the side alone selects the container:
    // side 1 fills index 1 and leaves index 0 untouched.
    WordDecoder decoder({ChannelSpec{1, 0}}, "MBE");
    EXPECT_TRUE(channel.Update(decoder, true));
    EXPECT_EQ(entry->lines[0].GetChannel(1)->sampleCount, 1000);
    EXPECT_EQ(entry->lines[0].GetChannel(0)->duration, 0u);
}

TEST_F(SidescanChannelTest, FixedSoundVelocityOfTheDeviceWins) {
    const CHdrList headers = SidescanHeaders(2, 2, 1);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    FloatDecoder decoder({ChannelSpec{0, 11}});
    ASSERT_TRUE(channel.Update(decoder, true));
    const C6041SideScanLine& line = channel.FindEntry("MBE")->lines[0];
    EXPECT_EQ(line.soundVelocity, 1450);
    // The fixed velocity has to reach the range as well as the line: 101,000 x 1450 / 2,000,000 =
    // 73.225, where the decoder's would give 75.75.
    EXPECT_FLOAT_EQ(line.GetChannel(0)->slantRange, 101000.0f * 1450.0f / 2000000.0f);
}

TEST_F(SidescanChannelTest, AnUnknownNameOrUnlockedBufferPublishesNothing) {
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    FloatDecoder other({ChannelSpec{0, 11}}, "OTHER");
    // No entry has this name, so nothing is stored and the Publish that follows has nothing to
    // write.
    EXPECT_FALSE(channel.Update(other, true));
    EXPECT_FALSE(Publish(channel));
    FloatDecoder decoder({ChannelSpec{0, 11}});
    ASSERT_TRUE(channel.Update(decoder, true));
    // The refusal must not use up the pending line: the locked call below still publishes it.
    EXPECT_FALSE(channel.UpdateIpcBlock(output_, blockTime_));  // not locked
    EXPECT_TRUE(Publish(channel));
}

TEST_F(SidescanChannelTest, AnotherProcessSeesTheUpdateEvent) {
    OrvTest::Watchdog watchdog;
    const CHdrList headers = SidescanHeaders(2, 2);
    CDrvInputSidescanX channel;
    ASSERT_TRUE(channel.OnCmdInit(defs_, &headers, &output_));
    const std::string name = "EVT_SSS_UPDATE_" + system_;
    ASSERT_EQ(channel.UpdateEventName(), name);
    OrvTest::Scratch<int> ready;
    const pid_t child = OrvTest::ForkChild([&] {
        // The child has its event before it raises the flag, and the parent publishes only after
        // seeing the flag, so the update cannot come too early.
        CIpcEvent event(name);
        *ready = 1;
        // The exit code carries the result to the parent: 0 when the event was signalled within 30
        // seconds, otherwise 1.
        return event.Wait(30000) == 0 ? 0 : 1;
    });
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return *ready == 1; }));
    FloatDecoder decoder({ChannelSpec{0, 11}, ChannelSpec{1, 12}});
    ASSERT_TRUE(channel.Update(decoder, true));
    ASSERT_TRUE(Publish(channel));
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
}

}  // namespace
