/*
 * Checks the sidescan line and its channels: their binary records, their sample storage, how a
 * device shapes them, and the import of the big-endian 'H' record. Most tests build a line with
 * MakeLine, turn it into bytes with Serialise, read it back and compare with ExpectSameChannels. A
 * channel holds its amplitudes either in a 16-bit array or in a container, and the tests cover
 * both forms. Refused input must leave the line as it was, so those tests start from a line whose
 * shape differs from that of the record.
 */
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanLine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using namespace Orv::Sidescan;

namespace {

// Sizes the buffer from GetRecordSize and expects WriteRecord to fill it completely, so each use
// also checks that the two agree.
std::vector<std::uint8_t> Serialise(C6041SideScanLine& line) {
    std::vector<std::uint8_t> bytes(line.GetRecordSize());
    EXPECT_EQ(line.WriteRecord(bytes), bytes.size());
    return bytes;
}

// A line of `channels` 16-bit channels of `n` samples with distinct values.
C6041SideScanLine MakeLine(std::uint16_t channels, std::uint16_t n, bool secondary) {
    C6041SideScanLine line;
    line.timeOfDay = 12345678;
    line.systemId = 1000;
    line.pingNumber = 42;
    line.lineNumber = 3;
    line.soundVelocity = 1501;
    line.flags = secondary ? kLineFlagSecondary | kLineFlag0 : kLineFlag0;
    // Must come before the loop, because it creates the channels and sizes both sample arrays that
    // the loop indexes.
    line.SetChannelCount(channels, n);
    for (std::uint16_t c = 0; c < channels; ++c) {
        C6041SideScanChannelData& ch = *line.GetChannel(c);
        ch.startDelay = 100u + c;
        ch.duration = 20000u + c;
        ch.valueA = 1.25f;
        ch.slantRange = 75.5f;
        ch.valueB = -3.0f;
        for (std::uint16_t i = 0; i < n; ++i) {
            // The value tells both channel and position: sample 3 of channel 1 is 3 * 7 + 1000 =
            // 1021, and its secondary value is -4. Secondary samples are filled even if the flag
            // is off, so a test can see that they stay out of the record.
            ch.samples[i] = static_cast<std::uint16_t>(i * 7 + c * 1000);
            ch.secondarySamples[i] = static_cast<std::int16_t>(-i - c);
        }
    }
    return line;
}

// Compares through GetSample, so it works for either kind of storage. Channel ids, the reversed
// mark and secondary samples are not compared here; tests that care about them check them
// separately. The ASSERT in the sample loop stops at the first difference instead of reporting
// thousands.
void ExpectSameChannels(const C6041SideScanLine& a, const C6041SideScanLine& b) {
    ASSERT_EQ(a.GetChannelCount(), b.GetChannelCount());
    for (std::size_t c = 0; c < a.GetChannelCount(); ++c) {
        const auto& x = *a.GetChannel(c);
        const auto& y = *b.GetChannel(c);
        EXPECT_EQ(x.channelNumber, y.channelNumber);
        EXPECT_EQ(x.sampleCount, y.sampleCount);
        EXPECT_EQ(x.startDelay, y.startDelay);
        EXPECT_EQ(x.duration, y.duration);
        EXPECT_EQ(x.valueA, y.valueA);
        EXPECT_EQ(x.slantRange, y.slantRange);
        EXPECT_EQ(x.valueB, y.valueB);
        for (int i = 0; i < x.sampleCount; ++i) ASSERT_EQ(x.GetSample(i), y.GetSample(i)) << "channel " << c << " sample " << i;
    }
}

TEST(SidescanLine, NewLineIsAHeaderOnly) {
    C6041SideScanLine line;
    const auto bytes = Serialise(line);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 4);  // record type
    EXPECT_EQ(bytes[2], 2);  // version
    EXPECT_EQ(bytes[30] | bytes[31], 0);  // channel count
    EXPECT_EQ(GetLineRecordVersion(bytes), 2);
    // An empty span has no version to read, and 0xFFFF is returned in its place.
    EXPECT_EQ(GetLineRecordVersion({}), 0xFFFF);
}

TEST(SidescanLine, TwoSixteenBitChannelsRoundTrip) {
    for (const bool secondary : {false, true}) {
        SCOPED_TRACE(secondary ? "with secondary samples" : "without");
        C6041SideScanLine line = MakeLine(2, 1000, secondary);
        const auto bytes = Serialise(line);
        // The header takes 32 bytes and each channel 25 plus two bytes per sample: 32 + 2 * (25 +
        // 2000) = 4082. Secondary samples add another 2000 bytes per channel, which makes 8082.
        EXPECT_EQ(bytes.size(), secondary ? 8082u : 4082u);
        EXPECT_TRUE(GetLineRecordFlag0(bytes));
        // The first channel record right after the header, little endian.
        EXPECT_EQ(bytes[32 + 2] | (bytes[32 + 3] << 8), 1000);
        EXPECT_EQ(bytes[32 + 24], 0);  // amplitude type: 16-bit

        C6041SideScanLine back;
        ASSERT_EQ(back.ReadRecord(bytes), 1);
        EXPECT_EQ(back.recordType, 4);
        EXPECT_EQ(back.version, 2);
        EXPECT_EQ(back.timeOfDay, 12345678u);
        EXPECT_EQ(back.systemId, 1000u);
        EXPECT_EQ(back.pingNumber, 42u);
        EXPECT_EQ(back.lineNumber, 3);
        EXPECT_EQ(back.soundVelocity, 1501);
        EXPECT_EQ(back.flags, line.flags);
        ExpectSameChannels(line, back);
        if (secondary) {
            EXPECT_EQ(back.GetChannel(1)->secondarySamples, line.GetChannel(1)->secondarySamples);
        } else {
            EXPECT_TRUE(back.GetChannel(1)->secondarySamples.empty());
        }
        // Writing the line that was read must give identical bytes, which also covers fields that
        // the checks above do not name.
        EXPECT_EQ(Serialise(back), bytes);
    }
}

TEST(SidescanLine, SizeFollowsTheLineFlagBeforeAnyWrite) {
    // The channels' own flags are stale until a write; the size already
    // counts what the write will put out.
    C6041SideScanLine line = MakeLine(2, 10, false);
    // Set after the channels were built without it, so the size has to follow the line's flag: 10
    // samples take 20 bytes and their secondary values another 20, giving 162 bytes in all.
    line.flags |= kLineFlagSecondary;
    EXPECT_EQ(line.GetRecordSize(), 32u + 2 * (25 + 20 + 20));
    std::vector<std::uint8_t> bytes(line.GetRecordSize());
    EXPECT_EQ(line.WriteRecord(bytes), bytes.size());
    std::vector<std::uint8_t> tooSmall(bytes.size() - 1);
    // One byte too few makes the write return 0, so callers must size the buffer with
    // GetRecordSize first.
    EXPECT_EQ(line.WriteRecord(tooSmall), 0u);
    EXPECT_EQ(line.WriteRecord({}), 0u);
}

TEST(SidescanLine, FloatChannelRoundTrip) {
    C6041SideScanLine line = MakeLine(2, 1000, false);
    std::vector<float> values(1000);
    // Multiples of one half are exact in a float, so the values can be compared with EXPECT_EQ
    // after the round trip.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5f * static_cast<float>(i);
    line.GetChannel(1)->SetAmplitudesFloat(values);
    EXPECT_EQ(line.GetChannel(1)->GetRecordSize(2), 25u + 4000u);
    const auto bytes = Serialise(line);
    EXPECT_EQ(bytes.size(), 32u + (25 + 2000) + (25 + 4000));
    // The first channel takes 25 + 2000 bytes, so the second starts at 32 + 2025, and its
    // amplitude type is at offset 24 of that record. Type 2 marks float samples; a single line can
    // mix both types.
    EXPECT_EQ(bytes[32 + 2025 + 24], 2);

    C6041SideScanLine back;
    ASSERT_EQ(back.ReadRecord(bytes), 1);
    ASSERT_NE(back.GetChannel(1)->container, nullptr);
    EXPECT_EQ(back.GetChannel(0)->container, nullptr);
    EXPECT_EQ(back.GetChannel(1)->GetSample(999), 499.5);
    ExpectSameChannels(line, back);
}

TEST(SidescanLine, RecordCarriesTheSampleCountWhateverTheStorageHolds) {
    C6041SideScanLine line;
    line.SetChannelCount(2, 0);
    // Channel 0: a float container longer than its sample count.
    const std::vector<float> values = {1, 2, 3, 4, 5};
    line.GetChannel(0)->SetAmplitudesFloat(values);
    line.GetChannel(0)->sampleCount = 3;
    // Channel 1: a sample count beyond its array.
    line.GetChannel(1)->samples = {7, 8};
    line.GetChannel(1)->sampleCount = 4;
    const auto bytes = Serialise(line);
    // The sample count decides the size, not the storage. Channel 0 writes 3 of its 5 floats, 12
    // bytes, and channel 1 writes 4 values of 2 bytes although it holds just 2, with zeros for the
    // rest.
    EXPECT_EQ(bytes.size(), 32u + (25 + 12) + (25 + 8));
    C6041SideScanLine back;
    ASSERT_EQ(back.ReadRecord(bytes), 1);
    EXPECT_EQ(back.GetChannel(0)->container->GetSize(), 3u);
    EXPECT_EQ(back.GetChannel(0)->GetSample(2), 3.0);
    EXPECT_EQ(back.GetChannel(1)->samples, (std::vector<std::uint16_t>{7, 8, 0, 0}));
}

TEST(SidescanLine, VersionOneRecordsReadAndWriteBack) {
    // Version 1: no amplitude type byte.
    std::vector<std::uint8_t> v1(32 + 24 + 6 + 6, 0);
    v1[0] = 4;
    v1[2] = 1;
    v1[16] = 9;                 // ping number
    v1[24] = kLineFlagSecondary;
    v1[30] = 1;                 // one channel
    v1[32 + 2] = 3;             // three samples
    for (int i = 0; i < 3; ++i) {
        v1[32 + 24 + 2 * i] = static_cast<std::uint8_t>(10 + i);
        v1[32 + 30 + 2 * i] = 0xFF;  // secondary -1 (low byte)
        v1[32 + 31 + 2 * i] = 0xFF;
    }
    C6041SideScanLine line;
    ASSERT_EQ(line.ReadRecord(v1), 1);
    EXPECT_EQ(line.version, 1);
    EXPECT_EQ(line.pingNumber, 9u);
    ASSERT_EQ(line.GetChannelCount(), 1u);
    EXPECT_EQ(line.GetChannel(0)->samples, (std::vector<std::uint16_t>{10, 11, 12}));
    EXPECT_EQ(line.GetChannel(0)->secondarySamples, (std::vector<std::int16_t>{-1, -1, -1}));
    // Written again as the version-1 record it came from.
    EXPECT_EQ(line.GetRecordSize(), v1.size());
    // The line keeps version 1 after reading. Writing it as version 2 would add the amplitude type
    // byte and no longer match the input.
    EXPECT_EQ(Serialise(line), v1);
}

TEST(SidescanLine, ChannelCountZeroAndOtherVersions) {
    // Starts with two channels, so a count of zero in the record must actively remove them.
    C6041SideScanLine line = MakeLine(2, 4, false);
    std::vector<std::uint8_t> empty(32, 0);
    empty[0] = 4;
    empty[2] = 2;
    empty[12] = 77;
    ASSERT_EQ(line.ReadRecord(empty), 1);
    EXPECT_EQ(line.GetChannelCount(), 0u);
    EXPECT_EQ(line.systemId, 77u);

    line = MakeLine(2, 4, false);
    // Four bytes are enough for a version that is not known: the read succeeds, stores the version
    // and drops the channels. Such a line has record size 0.
    std::vector<std::uint8_t> v7 = {4, 0, 7, 0};
    ASSERT_EQ(line.ReadRecord(v7), 1);
    EXPECT_EQ(line.version, 7);
    EXPECT_EQ(line.GetChannelCount(), 0u);
    EXPECT_EQ(line.systemId, 1000u);  // header fields of unknown versions are not read
    EXPECT_EQ(line.GetRecordSize(), 0u);
}

TEST(SidescanLine, MalformedRecordsLeaveTheLineUnchanged) {
    C6041SideScanLine source = MakeLine(2, 50, true);
    const auto good = Serialise(source);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"short header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)});
    cases.push_back({"last byte missing", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    auto badType = good;
    badType[32 + 24] = 3;
    cases.push_back({"unknown amplitude type", badType});
    // The record ends right after its second channel, so the third one would start at the end of
    // the data.
    auto moreChannels = good;
    moreChannels[30] = 3;
    cases.push_back({"more channels than present", moreChannels});
    auto bigCount = good;
    // Claims 65535 samples, which would need 131070 bytes for the amplitudes alone, in a record of
    // 482 bytes.
    bigCount[32 + 2] = 0xFF;
    bigCount[32 + 3] = 0xFF;
    cases.push_back({"sample count past the end", bigCount});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Three channels of five samples cannot be confused with the record's two channels of
        // fifty, so even a partial read would show in the checks below.
        C6041SideScanLine line = MakeLine(3, 5, false);
        line.GetChannel(0)->channelId = 9;
        EXPECT_EQ(line.ReadRecord(k.bytes), 0);
        EXPECT_EQ(line.GetChannelCount(), 3u);
        EXPECT_EQ(line.pingNumber, 42u);
        EXPECT_EQ(line.GetChannel(0)->channelId, 9);
        EXPECT_EQ(line.GetChannel(0)->samples.size(), 5u);
    }

    // Every cut of a good record is refused, whichever field it falls in.
    for (std::size_t cut = 4; cut < good.size(); ++cut) {
        C6041SideScanLine line;
        ASSERT_EQ(line.ReadRecord(std::span(good).first(cut)), 0) << cut;
    }

    auto unsignedType = good;
    // Amplitude type 1 differs from unknown types: it throws std::logic_error instead of returning
    // 0. The line must still keep its three channels, so nothing may be stored before the type has
    // been examined.
    unsignedType[32 + 24] = 1;
    C6041SideScanLine line = MakeLine(3, 5, false);
    EXPECT_THROW(line.ReadRecord(unsignedType), std::logic_error);
    EXPECT_EQ(line.GetChannelCount(), 3u);
}

TEST(SidescanLine, ReadingKeepsChannelIdsAndDropsStaleContainers) {
    C6041SideScanLine source = MakeLine(2, 8, false);
    const auto bytes = Serialise(source);
    C6041SideScanLine line;
    line.SetChannelCount(2, 0);
    line.GetChannel(0)->channelId = 5;
    const std::vector<float> old = {100, 200};
    line.GetChannel(0)->SetAmplitudesFloat(old);
    ASSERT_EQ(line.ReadRecord(bytes), 1);
    EXPECT_EQ(line.GetChannel(0)->channelId, 5);  // not in the record: kept
    // Had the old container survived, GetSample would go on reading from it and return 200 for
    // sample 1 instead of the 7 from the record.
    EXPECT_EQ(line.GetChannel(0)->container, nullptr);
    EXPECT_EQ(line.GetChannel(0)->GetSample(1), 7.0);
}

TEST(SidescanLine, ChannelSampleOperations) {
    C6041SideScanChannelData ch;
    ch.SetSampleCount(4);
    EXPECT_EQ(ch.samples.size(), 4u);
    EXPECT_EQ(ch.secondarySamples.size(), 4u);
    // The fraction goes first, giving 65537, and the low 16 bits of that are 1. The value wraps
    // and is not limited to 65535.
    ch.SetSample(1, 65537.9);  // truncated, kept in 16 bits
    EXPECT_EQ(ch.GetSample(1), 1.0);
    // With array storage, reading past the end gives 0 but a negative index throws. Writing is
    // stricter and throws at both ends.
    EXPECT_EQ(ch.GetSample(10), 0.0);
    EXPECT_THROW(ch.GetSample(-1), std::invalid_argument);
    EXPECT_THROW(ch.SetSample(4, 1.0), std::invalid_argument);
    EXPECT_THROW(ch.SetSample(-1, 1.0), std::invalid_argument);
    // Inserting grows the storage but leaves sampleCount at 4. The array is then 5, 5, 0, 1, 0, 0,
    // and TrimToSampleCount cuts it from the back, so the two oldest trailing samples are lost.
    ch.InsertSamplesAtFront(5.0, 2);
    EXPECT_EQ(ch.GetStoredSampleCount(), 6u);
    EXPECT_EQ(ch.sampleCount, 4);
    ch.TrimToSampleCount();
    EXPECT_EQ(ch.samples, (std::vector<std::uint16_t>{5, 5, 0, 1}));

    const std::uint32_t wide[] = {1, 2, 3};
    // Without a container there is nowhere to put 32-bit amplitudes, so the call throws and does
    // not create one.
    EXPECT_THROW(ch.SetAmplitudesUInt32(wide), std::logic_error);
    EXPECT_EQ(ch.container, nullptr);

    const std::vector<float> f = {1.5f, 2.5f};
    ch.SetAmplitudesFloat(f);
    ASSERT_NE(ch.container, nullptr);
    ch.SetAmplitudesUInt32(wide);  // into the float container, grown to 3
    EXPECT_EQ(ch.container->GetSize(), 3u);
    EXPECT_EQ(ch.GetSample(2), 3.0);
    // Once a container exists, a negative index reads as 0 instead of throwing as it does for the
    // array.
    EXPECT_EQ(ch.GetSample(-1), 0.0);
    ch.SetSample(0, 9.25);
    EXPECT_EQ(ch.GetSample(0), 9.25);
    ch.SetSampleCount(2);
    EXPECT_EQ(ch.container->GetSize(), 2u);
    // Refills the container with two samples, so inserting one makes three stored, and trimming
    // goes back to the sample count of 2.
    ch.SetAmplitudesFloat(f);
    ch.InsertSamplesAtFront(0.0, 1);
    EXPECT_EQ(ch.GetStoredSampleCount(), 3u);
    ch.TrimToSampleCount();
    EXPECT_EQ(ch.GetStoredSampleCount(), 2u);
}

TEST(SidescanLine, DeviceShapesTheLine) {
    C6041SideScanDevice device;
    device.InitDefault(1, 0);
    device.GetHeader().systemId = 1000;
    struct Case {
        float velocity;
        std::uint16_t expected;
    };
    // The line stores the velocity as a 16-bit whole number: 1500.6 rounds to 1501, negative
    // values become 0 and values that are too large stop at 65535.
    for (const Case k : {Case{1465.0f, 1465}, Case{1500.6f, 1501}, Case{-20.0f, 0}, Case{1e9f, 65535}}) {
        device.GetHeader().soundVelocity = k.velocity;
        C6041SideScanLine line;
        line.InitChannelsFromDevice(&device, 16);
        ASSERT_EQ(line.GetChannelCount(), 2u);
        EXPECT_EQ(line.GetChannel(1)->samples.size(), 16u);
        EXPECT_EQ(line.ApplyDevice(&device, 2), 1);
        EXPECT_EQ(line.soundVelocity, k.expected);
    }

    C6041SideScanLine three;
    three.SetChannelCount(3, 0);
    // The result 0 reports that the channel counts differ, but the line number and system id are
    // still taken over. A null device or a negative line number, by contrast, changes nothing.
    EXPECT_EQ(three.ApplyDevice(&device, 5), 0);
    EXPECT_EQ(three.lineNumber, 5);
    EXPECT_EQ(three.systemId, 1000u);
    EXPECT_EQ(three.ApplyDevice(nullptr, 1), 0);
    EXPECT_EQ(three.ApplyDevice(&device, -1), 0);
    EXPECT_EQ(three.lineNumber, 5);

    // A header that promises more channels than the device describes.
    C6041SideScanDevice odd;
    sSidescanHeader h;
    h.channelCount = 3;
    odd.SetHeader(&h, 1);
    sH920n c;
    c.channelNumber = 7;
    c.channelId = 21;
    odd.AddChannel(&c);
    C6041SideScanLine line;
    // The header's count of 3 decides how many channels are created. The single descriptor
    // supplies the id of channel 0, and the other two keep id 0.
    line.InitChannelsFromDevice(&odd, 0);
    ASSERT_EQ(line.GetChannelCount(), 3u);
    EXPECT_EQ(line.GetChannel(0)->channelId, 21);
    EXPECT_EQ(line.GetChannel(2)->channelId, 0);
    EXPECT_EQ(line.ApplyDevice(&odd, 1), 0);
    // The descriptor's number 7 is not taken over. The channels stay numbered by position, which
    // is why looking up number 2 finds the third one and number 3 finds none.
    EXPECT_EQ(line.GetChannel(0)->channelNumber, 0);
    EXPECT_EQ(line.FindChannelById(21), line.GetChannel(0));
    EXPECT_EQ(line.FindChannelByNumber(2), line.GetChannel(2));
    EXPECT_EQ(line.FindChannelByNumber(3), nullptr);
}

TEST(SidescanLine, CopyKeepsNumbersAndSamplesButNotIds) {
    C6041SideScanLine source = MakeLine(2, 30, true);
    source.GetChannel(0)->channelId = 4;
    source.GetChannel(1)->channelNumber = 9;
    const std::vector<float> f(30, 2.0f);
    source.GetChannel(1)->SetAmplitudesFloat(f);
    source.GetChannel(0)->reversed = 1;
    C6041SideScanLine copy(source);
    EXPECT_EQ(copy.pingNumber, source.pingNumber);
    EXPECT_EQ(copy.flags, source.flags);
    EXPECT_EQ(copy.GetChannel(0)->channelId, 0);
    EXPECT_EQ(copy.GetChannel(1)->channelNumber, 9);
    EXPECT_EQ(copy.GetChannel(0)->reversed, 1);
    ASSERT_NE(copy.GetChannel(1)->container, nullptr);
    // The copy must own a container of its own; with a shared one, changing samples in one line
    // would alter the other.
    EXPECT_NE(copy.GetChannel(1)->container.get(), source.GetChannel(1)->container.get());
    EXPECT_EQ(copy.GetChannel(0)->secondarySamples, source.GetChannel(0)->secondarySamples);
    ExpectSameChannels(source, copy);
    C6041SideScanLine assigned;
    // Assignment must give the same result as the copy constructor. Comparing the serialised bytes
    // covers header, channels and both kinds of samples at once.
    assigned = source;
    EXPECT_EQ(Serialise(assigned), Serialise(copy));
}

TEST(SidescanLine, RecordHelpers) {
    C6041SideScanLine line = MakeLine(1, 2, false);
    auto bytes = Serialise(line);
    // Patches the four ping number bytes at offset 16 of a finished record, low byte first,
    // without writing the whole line again.
    EXPECT_EQ(line.SetRecordPingNumber(bytes, 0x01020304), 1);
    EXPECT_EQ(bytes[16], 0x04);
    EXPECT_EQ(bytes[19], 0x01);
    std::vector<std::uint8_t> shortRecord(10);
    EXPECT_EQ(line.SetRecordPingNumber(shortRecord, 1), 0);
    // The bytes still hold a version 2 record, so the refusal follows from the version of the line
    // object and not from the record.
    line.version = 3;
    EXPECT_EQ(line.SetRecordPingNumber(bytes, 1), 0);
    EXPECT_FALSE(GetLineRecordFlag0(shortRecord));
}

// ---- the legacy 'H' record ----

void PutBE16(std::vector<std::uint8_t>& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<std::uint8_t>(v >> 8);
    r[at + 1] = static_cast<std::uint8_t>(v);
}

// Defaults for a small valid record. The total counts the samples of both sides together, so 8
// means 4 per side. The velocity is signed so that a test can pass a negative one.
struct HFields {
    std::uint32_t ping = 0x00ABCDEF;
    std::uint16_t total = 8;
    std::int16_t velocity = 1500;
    std::uint16_t rate = 4000;
    std::uint16_t valueA = 1250;
    std::uint16_t range = 50;
    std::uint16_t valueB = 0xFFC5;
};

std::vector<std::uint8_t> MakeHRecord(const HFields& f) {
    const std::size_t n = f.total / 2u;
    // Has 44 header bytes and then two sides of n samples at two bytes each, 60 bytes for the
    // default fields. The 0xEE fill makes header bytes that are not set below non-zero, so an
    // accidental read of them is likely to show.
    std::vector<std::uint8_t> r(44 + 4 * n, 0xEE);
    r[0] = 0x02;
    r[1] = 0x48;
    r[4] = static_cast<std::uint8_t>(f.ping >> 24);
    r[5] = static_cast<std::uint8_t>(f.ping >> 16);
    r[6] = static_cast<std::uint8_t>(f.ping >> 8);
    r[7] = static_cast<std::uint8_t>(f.ping);
    PutBE16(r, 16, f.total);
    PutBE16(r, 20, static_cast<std::uint16_t>(f.velocity));
    PutBE16(r, 22, f.rate);
    PutBE16(r, 24, f.valueA);
    PutBE16(r, 26, f.range);
    PutBE16(r, 30, f.valueB);
    for (std::size_t i = 0; i < n; ++i) {
        PutBE16(r, 44 + 2 * i, static_cast<std::uint16_t>(0x0100 + i));          // port, farthest first
        PutBE16(r, 44 + 2 * n + 2 * i, static_cast<std::uint16_t>(0x0200 + i));  // starboard, nearest first
    }
    return r;
}

TEST(SidescanHRecord, BigEndianFieldsAndSides) {
    const auto r = MakeHRecord({});
    C6041SideScanLine line;
    ASSERT_EQ(line.ImportHRecord(r), 1);
    EXPECT_EQ(line.pingNumber, 0x00ABCDEFu);
    EXPECT_EQ(line.soundVelocity, 1500);
    EXPECT_EQ(line.lineNumber, 1);
    ASSERT_EQ(line.GetChannelCount(), 2u);
    const auto& port = *line.GetChannel(0);
    const auto& stb = *line.GetChannel(1);
    EXPECT_EQ(port.channelNumber, 0);
    EXPECT_EQ(stb.channelNumber, 1);
    EXPECT_EQ(port.sampleCount, 4);
    // The record stores port from the farthest sample inwards, and the import turns it round so
    // that both channels start with the nearest sample.
    EXPECT_EQ(port.samples, (std::vector<std::uint16_t>{0x0103, 0x0102, 0x0101, 0x0100}));  // reversed
    EXPECT_EQ(stb.samples, (std::vector<std::uint16_t>{0x0200, 0x0201, 0x0202, 0x0203}));
    EXPECT_FLOAT_EQ(port.valueA, 1.25f);
    EXPECT_EQ(port.valueB, 5.0f);
    EXPECT_EQ(port.slantRange, 50.0f);
    // The rate decides here, although the range would give 2 * 50 / 1500 s, about 66667 us.
    // Records with 1024 samples per side behave differently, as the next test shows.
    EXPECT_EQ(port.duration, 1000u);  // 4 samples at 4000 Hz
    EXPECT_EQ(GetHRecordDuration(r), 1000u);

    // Consumed: each side up to the end of its own samples.
    C6041SideScanChannelData ch;
    // Port ends at 44 + 4 * 2 = 52 and starboard at 60, the end of the record. Side 2 does not
    // exist and a last argument of 3 is not accepted, so both give 0.
    EXPECT_EQ(ch.ImportHRecord(0, r, 2), 44u + 8);
    EXPECT_EQ(ch.ImportHRecord(1, r, 2), 44u + 16);
    EXPECT_EQ(ch.ImportHRecord(2, r, 2), 0u);
    EXPECT_EQ(ch.ImportHRecord(0, r, 3), 0u);
}

TEST(SidescanHRecord, DurationOf1024Samples) {
    struct Case {
        std::uint16_t rate;
        std::uint16_t range;
        std::int16_t velocity;
        std::uint32_t expected;
    };
    // The two candidates are samples divided by rate, 1024 / 10240 s = 100000 us, and the two-way
    // travel time, 2 * 75 / 1500 s = 100000 us. If they differ clearly, the range wins, as with 76
    // m; a gap of 67 us is tolerated and the rate's value stays. If one cannot be computed the
    // other is used, and without either the duration is 0.
    const Case cases[] = {
        {10240, 75, 1500, 100000},   // range gives exactly the rate's value: kept
        {10240, 76, 1500, 101333},   // 1333 us apart: the range's duration
        {10000, 77, 1540, 100000},   // rate: 102400 us, range: 100000 us; the range's
        {10240, 75, 1499, 100000},   // 67 us apart: the rate's duration stays
        {0, 75, 1500, 100000},       // no rate: the range's duration
        {10240, 75, 0, 100000},      // no sound velocity: the rate's duration
        {0, 75, -1500, 0},           // neither
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.range << " m, " << k.velocity << " m/s");
        HFields f;
        // Gives 1024 samples per side, the count for which the range is weighed against the rate.
        f.total = 2048;
        f.rate = k.rate;
        f.range = k.range;
        f.velocity = k.velocity;
        const auto r = MakeHRecord(f);
        C6041SideScanLine line;
        ASSERT_EQ(line.ImportHRecord(r), 1);
        EXPECT_EQ(line.GetChannel(0)->sampleCount, 1024);
        EXPECT_EQ(line.GetChannel(1)->duration, k.expected);
        EXPECT_EQ(GetHRecordDuration(r), k.expected);
    }
}

TEST(SidescanHRecord, RefusedRecordsChangeNothing) {
    C6041SideScanLine line = MakeLine(3, 2, false);
    auto r = MakeHRecord({});
    std::vector<std::uint8_t> cut(r.begin(), r.end() - 1);
    EXPECT_EQ(line.ImportHRecord(cut), 0);
    std::vector<std::uint8_t> headerOnly(r.begin(), r.begin() + 40);
    EXPECT_EQ(line.ImportHRecord(headerOnly), 0);
    r[1] = 'G';
    EXPECT_EQ(line.ImportHRecord(r), 0);
    EXPECT_EQ(line.ImportHRecord({}), 0);
    EXPECT_EQ(GetHRecordDuration(r), 0u);
    // Restores the type byte, so that in the following loop the missing length is the one reason
    // for refusal.
    r[1] = 'H';
    for (std::size_t cut = 0; cut < r.size(); ++cut) ASSERT_EQ(line.ImportHRecord(std::span(r).first(cut)), 0) << cut;
    EXPECT_EQ(line.GetChannelCount(), 3u);
    EXPECT_EQ(line.pingNumber, 42u);
}

}  // namespace
