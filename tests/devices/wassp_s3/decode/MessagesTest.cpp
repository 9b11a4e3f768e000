/*
 * Checks the classes that give typed access to one binary sonar message each, using messages laid
 * out by the test builder W. Constructing a class from a chunk checks the size and throws
 * ParseException if the message is too short for its own counts; the getters and setters then work
 * directly on the chunk's bytes. The size tests come first, with sizes one byte short and counts
 * chosen to overflow the arithmetic, followed by the field tests. The last tests check the builder
 * itself, because the expected values above depend on its layout and on the way it resizes
 * messages.
 */
#include "devices/wassp_s3/decode/Messages.h"
#include "devices/wassp_s3/decode/ParseException.h"

#include "tests/devices/wassp_s3/decode/WasspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace WasspTest;
using ChunkPtr = std::shared_ptr<Orv::IO::CDataChunk>;

// ---- size checks -------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    Bytes message;
    // True if the constructor must take the message, false if it must throw.
    bool accepted;
};

// Constructs M from each case's bytes. The error name is passed separately because it need not
// match the class name: GeneralMessage reports itself as "GeneralMessages".
template <class M>
void CheckSizes(const char* errorName, const std::vector<SizeCase>& cases)
{
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap block, so that a read past the end is an ASan error.
        const ChunkPtr chunk = Chunk(c.message);
        // Spare capacity would belong to the same allocation, and a read just past the end could
        // then go unnoticed.
        chunk->bytes.shrink_to_fit();
        if (c.accepted) {
            EXPECT_NO_THROW(M{chunk});
        } else {
            // Written out instead of EXPECT_THROW so that the message text can be compared as
            // well.
            try {
                M message{chunk};
                ADD_FAILURE() << "accepted " << c.message.size() << " bytes";
            } catch (const S3::ParseException& e) {
                EXPECT_EQ(e.what(), std::string("Invalid data size to parse ") + errorName);
            }
        }
    }
}

// The message cut or padded to `size` bytes, its counts left as built.
Bytes At(const Bytes& message, std::size_t size) { return W::Resize(message, size); }

TEST(WasspS3Messages, FixedSizesRefuseOneByteLess)
{
    // At goes through W::Resize, which also rewrites the stated length and the end word. A
    // shortened message is therefore consistent in itself, and only its size can be the reason for
    // refusing it.
    const auto both = [](const Bytes& m, std::size_t minimum) {
        return std::vector<SizeCase>{{"minimum", At(m, minimum), true},
                                     {"minimum - 1", At(m, minimum - 1), false},
                                     {"header only", At(m, 32), false}};
    };
    CheckSizes<S3::PingRequest>("PingRequest", both(W::Build(W::PingRequest{}), 96));
    // The builder produces 76 bytes plus 8 per id, as the subscription test shows, but the class
    // already accepts 72.
    CheckSizes<S3::MessageRequest>("MessageRequest", both(W::Build(W::MessageRequest{}), 72));
    CheckSizes<S3::PpsStatus>("PpsStatus", both(W::Build(W::PpsStatus{}), 92));
    CheckSizes<S3::SonarStatus>("SonarStatus", both(W::Build(W::SonarStatus{}), 120));
    CheckSizes<S3::SensorUpdates>("SensorUpdates", both(W::Build(W::SensorUpdates{}), 108));
    // Sizes straight from the builder.
    EXPECT_EQ(W::Build(W::PingRequest{}).size(), 96u);
    EXPECT_EQ(W::Build(W::PpsStatus{}).size(), 92u);
    EXPECT_EQ(W::Build(W::SonarStatus{}).size(), 120u);
    EXPECT_EQ(W::Build(W::SensorUpdates{}).size(), 108u);
}

// A missing chunk must give the same exception type as a short one, so callers need only one
// handler.
TEST(WasspS3Messages, NullChunkIsRefused)
{
    EXPECT_THROW(S3::PingRequest(nullptr), S3::ParseException);
    EXPECT_THROW(S3::SidescanData(nullptr), S3::ParseException);
}

// The size needed is 46 bytes plus the text: 46 + 10 = 56. Even an empty text needs 46, so 41
// bytes can never do.
TEST(WasspS3Messages, GeneralMessageSizes)
{
    W::GeneralMessage ten;
    ten.text = "0123456789";
    W::GeneralMessage claims;
    // Only the count is raised, no text is added, so the message would need 46 + 65535 = 65581
    // bytes.
    claims.textLength = 0xFFFF;
    CheckSizes<S3::GeneralMessage>("GeneralMessages", {
                                                          {"text 10, 56 bytes", W::Build(ten), true},
                                                          {"text 10, 55 bytes", At(W::Build(ten), 55), false},
                                                          {"41 bytes", At(W::Build(ten), 41), false},
                                                          {"text 0, 46 bytes", W::Build(W::GeneralMessage{}), true},
                                                          {"text 0, 45 bytes", At(W::Build(W::GeneralMessage{}), 45), false},
                                                          {"claims 65535", W::Build(claims), false},
                                                      });
}

// The size needed is 112 bytes plus 20 per beam: 112 + 3 x 20 = 172. Without beams the 112 remain,
// so 111, 108 and 107 are all refused.
TEST(WasspS3Messages, RawBathyDataSizes)
{
    W::RawBathy three;
    three.beams = W::MakeBeams(3);
    W::RawBathy none;
    W::RawBathy claims;
    claims.beams = W::MakeBeams(3);
    // Overrides the count after three beams were supplied: the message has 172 bytes but claims
    // 192.
    claims.beamCount = 4;
    CheckSizes<S3::RawBathyData>("RawBathyData", {
                                                     {"3 beams, 172 bytes", W::Build(three), true},
                                                     {"3 beams, 171 bytes", At(W::Build(three), 171), false},
                                                     {"0 beams, 112 bytes", W::Build(none), true},
                                                     {"0 beams, 111 bytes", At(W::Build(none), 111), false},
                                                     {"0 beams, 108 bytes", At(W::Build(none), 108), false},
                                                     {"107 bytes", At(W::Build(none), 107), false},
                                                     {"claims one beam more", W::Build(claims), false},
                                                 });
}

// The size needed is 52 bytes plus the data length D, which comes from the message and may be any
// 32-bit value.
TEST(WasspS3Messages, RawSensorDataSizes)
{
    W::RawSensor empty;
    W::RawSensor ten;
    ten.data = Bytes(10, 0x41);
    // 52 + D in 32 bits: 2^32 - 52 gives 0, 2^32 - 1 gives 51.
    W::RawSensor wraps0 = empty;
    // 0xFFFFFFFF - 51 is 2^32 - 52. A 32-bit sum with 52 would be 0, and any message would look
    // long enough.
    wraps0.dataLength = 0xFFFFFFFFu - 51;
    W::RawSensor wraps51 = empty;
    // Here the 32-bit sum would be 51. The message is padded to 4096 bytes below, so a check on
    // the wrapped sum would let it through.
    wraps51.dataLength = 0xFFFFFFFFu;
    CheckSizes<S3::RawSensorData>("RawSensorData", {
                                                       {"data 0, 52 bytes", W::Build(empty), true},
                                                       {"data 0, 51 bytes", At(W::Build(empty), 51), false},
                                                       {"data 10, 62 bytes", W::Build(ten), true},
                                                       {"data 10, 61 bytes", At(W::Build(ten), 61), false},
                                                       {"47 bytes", At(W::Build(empty), 47), false},
                                                       {"wraps to 0 in 32 bits", W::Build(wraps0), false},
                                                       {"wraps to 51 in 32 bits", At(W::Build(wraps51), 4096), false},
                                                   });
    // The smallest accepted message has no data, and GetData must then give an empty vector.
    const S3::RawSensorData message(Chunk(W::Build(empty)));
    EXPECT_TRUE(message.GetData().empty());
}

// The size needed is 112 bytes plus 2 for each sample of each channel: 112 + 2 x 2 x 3 = 124. Both
// counts come from the message, so their product can exceed 32 and even 64 bits.
TEST(WasspS3Messages, SidescanDataSizes)
{
    W::Sidescan zero;
    zero.channels = W::MakeChannels(2, 0);
    W::Sidescan twoByThree;
    twoByThree.channels = W::MakeChannels(2, 3);
    // 2 x C x S is 2^32 (0 in 32 bits) and 2^33; the last is 4 in 64 bits.
    W::Sidescan wraps32;
    wraps32.channelCount = 0x80000000u;
    wraps32.samplesPerChannel = 1;
    W::Sidescan wraps32b;
    wraps32b.channelCount = 0x10000;
    wraps32b.samplesPerChannel = 0x10000;
    W::Sidescan wraps64;
    // C x S is 2^63 + 2 for these two counts, so doubling it leaves 4 in 64 bits. A wrapped check
    // would ask for 112 + 4 = 116 bytes, exactly the size this case is given below.
    wraps64.channelCount = 4294836226u;
    wraps64.samplesPerChannel = 2147549185u;
    W::Sidescan most;
    // In 32 bits the product of these counts is 1, and doubled 2, so a wrapped check would ask for
    // just 114 of the 4096 bytes.
    most.channelCount = 0xFFFFFFFFu;
    most.samplesPerChannel = 0xFFFFFFFFu;
    CheckSizes<S3::SidescanData>("SidescanData", {
                                                     {"2 x 0, 112 bytes", W::Build(zero), true},
                                                     {"2 x 0, 111 bytes", At(W::Build(zero), 111), false},
                                                     {"2 x 3, 124 bytes", W::Build(twoByThree), true},
                                                     {"2 x 3, 123 bytes", At(W::Build(twoByThree), 123), false},
                                                     {"107 bytes", At(W::Build(zero), 107), false},
                                                     {"2CS = 2^32", At(W::Build(wraps32), 4096), false},
                                                     {"2CS = 2^33", At(W::Build(wraps32b), 4096), false},
                                                     {"2CS = 2^65 + 4", At(W::Build(wraps64), 116), false},
                                                     {"largest counts", At(W::Build(most), 4096), false},
                                                 });
}

// ---- field getters against the builder's bytes -------------------------------------------------

TEST(WasspS3Messages, PingRequestGetters)
{
    // Every field gets a different value, so a getter reading at a wrong offset shows up. The
    // negative power level checks the sign, and the unequal bytes of 0x0102 check the byte order.
    W::PingRequest built;
    built.statusWord = 0x3780 | 129;
    built.pingState = 3;
    built.range = 37.25f;
    built.rangeMode = 2;
    built.powerMode = 0x0102;
    built.powerLevel = -7;
    const S3::PingRequest m(Chunk(W::Build(built)));
    EXPECT_EQ(m.GetId(), "PING_REQ");
    EXPECT_EQ(m.GetTotalLength(), 96u);
    EXPECT_EQ(m.GetStatusWord(), 0x3780u | 129);
    // The role is taken from the low end of the status word and the flags above it must not leak
    // in: 0x3780 | 129 is 0x3781, whose low byte is 129.
    EXPECT_EQ(m.GetRole(), 129);
    EXPECT_EQ(m.GetPingState(), 3);
    EXPECT_EQ(m.GetRange(), 37.25f);
    EXPECT_EQ(m.GetRangeMode(), 2);
    EXPECT_EQ(m.GetPowerMode(), 0x0102);
    EXPECT_EQ(m.GetPowerLevel(), -7);
}

TEST(WasspS3Messages, PingRequestSettersWriteTheLayout)
{
    W::PingRequest status;
    status.statusWord = 128 | W::kAllPingRequestFlags;
    const ChunkPtr chunk = Chunk(W::Build(status));
    S3::PingRequest m(chunk);
    // Starts from a status with role 128 and all flags set. Clearing the whole word first matters,
    // because the flag setters below change one bit each and would leave the old role and flags in
    // place.
    m.SetStatusWord(0);
    m.SetPingState(3);
    m.SetRange(12.5f);
    m.SetRangeMode(2);
    m.SetPowerMode(0);
    m.SetPowerLevel(42);
    m.SetRangeFlag(true);
    m.SetPowerLevelFlag(true);
    // The role has no setter used here; it is merged into the word, keeping the two flags just
    // set.
    m.SetStatusWord(m.GetStatusWord() | 1);

    W::PingRequest command;
    command.statusWord = 1 | W::kRangeFlag | W::kPowerLevelFlag;
    command.pingState = 3;
    command.range = 12.5f;
    command.rangeMode = 2;
    command.powerMode = 0;
    command.powerLevel = 42;
    // Compares the whole message, so a setter that wrote outside its field, or touched header or
    // end word, would fail here.
    EXPECT_EQ(chunk->bytes, W::Build(command));

    // A copy shares the chunk.
    S3::PingRequest copy = m;
    // Writing through the copy changes the original too. Code that needs an independent message
    // must copy the chunk, not the PingRequest.
    copy.SetPowerLevel(5);
    EXPECT_EQ(m.GetPowerLevel(), 5);
    EXPECT_EQ(copy.GetChunk(), chunk);
}

TEST(WasspS3Messages, PingRequestFlagsTouchOnlyTheirBit)
{
    using Setter = void (S3::PingRequest::*)(bool);
    // Bit 0x800 lies between these flags but belongs to none of the setters.
    const std::pair<Setter, std::uint32_t> flags[] = {
        {&S3::PingRequest::SetPingStateFlag, 0x100},  {&S3::PingRequest::SetRangeFlag, 0x200},
        {&S3::PingRequest::SetRangeModeFlag, 0x400},  {&S3::PingRequest::SetPowerModeFlag, 0x1000},
        {&S3::PingRequest::SetPowerLevelFlag, 0x2000},
    };
    for (const auto& [set, bit] : flags) {
        SCOPED_TRACE(bit);
        W::PingRequest built;
        // Starting from all ones shows a setter that clears too much; starting from zero, further
        // down, shows one that sets too much.
        built.statusWord = 0xFFFFFFFFu;
        S3::PingRequest all(Chunk(W::Build(built)));
        (all.*set)(false);
        EXPECT_EQ(all.GetStatusWord(), 0xFFFFFFFFu & ~bit);
        (all.*set)(true);
        EXPECT_EQ(all.GetStatusWord(), 0xFFFFFFFFu);

        built.statusWord = 0;
        S3::PingRequest none(Chunk(W::Build(built)));
        (none.*set)(true);
        EXPECT_EQ(none.GetStatusWord(), bit);
        (none.*set)(false);
        EXPECT_EQ(none.GetStatusWord(), 0u);
    }

    // The range flag off clears bit 9 and leaves 8, 10, 12 and 13.
    W::PingRequest built;
    built.statusWord = 128 | W::kAllPingRequestFlags;
    S3::PingRequest m(Chunk(W::Build(built)));
    m.SetRangeFlag(false);
    // In numbers, 0x3780 without 0x200 is 0x3580; the role 128 in the low byte stays.
    EXPECT_EQ(m.GetStatusWord(), 128u | 0x100 | 0x400 | 0x1000 | 0x2000);
}

TEST(WasspS3Messages, StatusGetters)
{
    W::PpsStatus pps;
    // Eight different bytes, so swapped halves or a wrong byte order cannot give the same value.
    pps.ppsTimeStamp = 0x0102030405060708ull;
    pps.messageTimeStamp = 86'400'000'000'123ull;
    pps.ppsStatus = 6;
    pps.ppsJitter = 0.125f;
    pps.ppsFrequency = 1.5f;
    const S3::PpsStatus p(Chunk(W::Build(pps)));
    EXPECT_EQ(p.GetPpsTimeStamp(), pps.ppsTimeStamp);
    EXPECT_EQ(p.GetMessageTimeStamp(), pps.messageTimeStamp);
    EXPECT_EQ(p.GetPpsStatus(), 6u);
    EXPECT_EQ(p.GetPpsJitter(), 0.125f);
    EXPECT_EQ(p.GetPpsFrequency(), 1.5f);

    // Aggregate initialisation: the values follow the declaration order of the struct, which the
    // getters below are checked against.
    W::SonarStatus sonar{21.5f, 14.25f, 8.0f, 400000.0f, 50000.0f, 0x01020304u, 1497.5f, -0.75f, 1000000000u};
    const S3::SonarStatus s(Chunk(W::Build(sonar)));
    EXPECT_EQ(s.GetSystemTemperature(), 21.5f);
    EXPECT_EQ(s.GetTransducerTemperature(), 14.25f);
    EXPECT_EQ(s.GetPingRate(), 8.0f);
    EXPECT_EQ(s.GetCentreFrequency(), 400000.0f);
    EXPECT_EQ(s.GetBandwidth(), 50000.0f);
    EXPECT_EQ(s.GetPingState(), 0x01020304u);
    EXPECT_EQ(s.GetSoundVelocity(), 1497.5f);
    EXPECT_EQ(s.GetTide(), -0.75f);
    EXPECT_EQ(s.GetLinkSpeed(), 1000000000u);

    W::GeneralMessage general;
    general.text = "sonar says hello";
    const S3::GeneralMessage g(Chunk(W::Build(general)));
    EXPECT_EQ(g.GetTextLength(), 16);
    EXPECT_EQ(g.GetText(), "");

    W::MessageRequest request;
    request.ids = {"BATHYRAW", "SIDEDATA"};
    const Bytes bytes = W::Build(request);
    // Two ids of 8 bytes each follow the fixed part: 76 + 16 = 92.
    EXPECT_EQ(bytes.size(), 76u + 16);
    const S3::MessageRequest r(Chunk(bytes));
    EXPECT_EQ(r.GetStatusWord(), 0xA001u);
    EXPECT_EQ(r.GetId(), "MSG_REQ_");
}

TEST(WasspS3Messages, RawBathyDataGetters)
{
    W::RawBathy built;
    built.timeStamp = 1'700'000'000'123'456'789ull;
    // The ping number of this message is signed, whereas the sidescan message returns its own as
    // unsigned.
    built.pingNumber = -3;
    built.firstPingValue = 7.0f;
    built.secondPingValue = 0.5f;
    built.pingFlags = 0x80000001u;
    // 512 does not fit in one byte, so a count read too narrowly would come out as 0.
    built.beams = W::MakeBeams(512);
    const S3::RawBathyData m(Chunk(W::Build(built)));
    EXPECT_EQ(m.GetTimeStamp(), built.timeStamp);
    EXPECT_EQ(m.GetBeamCount(), 512);
    EXPECT_EQ(m.GetPingNumber(), -3);
    EXPECT_EQ(m.GetFirstPingValue(), 7.0f);
    EXPECT_EQ(m.GetSecondPingValue(), 0.5f);
    EXPECT_EQ(m.GetPingFlags(), 0x80000001u);
    for (std::size_t i = 0; i < 512; ++i) {
        const auto beam = m.GetBeam(i);
        // Stops the test at the first missing beam, since the checks below dereference the
        // optional.
        ASSERT_TRUE(beam.has_value());
        const W::BathyBeam& e = built.beams[i];
        EXPECT_EQ(beam->GetBeamIndex(), e.beamIndex);
        EXPECT_EQ(beam->GetTwoWayValue(), e.twoWayValue);
        EXPECT_EQ(beam->GetValueU(), e.valueU);
        EXPECT_EQ(beam->GetBeamByte(), e.beamByte);
        EXPECT_EQ(beam->GetValueV(), e.valueV);
    }
    // Valid indices run from 0 to 511. The count itself is the first index outside and gives an
    // empty optional, not an exception.
    EXPECT_FALSE(m.GetBeam(512).has_value());
}

TEST(WasspS3Messages, RawSensorDataGetters)
{
    W::RawSensor built;
    built.timeStamp = 42;
    built.sensorCode = 33;
    built.dataFormat = 0xAB64;  // both bytes differ, across the unaligned offset 41
    built.data = W::ToBytes("$HEHDT,123.4,T*2B\r\n");
    const S3::RawSensorData m(Chunk(W::Build(built)));
    EXPECT_EQ(m.GetTimeStamp(), 42u);
    EXPECT_EQ(m.GetSensorCode(), 33);
    EXPECT_EQ(m.GetDataFormat(), 0xAB64);
    EXPECT_EQ(m.GetDataLength(), built.data.size());
    const std::vector<std::uint8_t>& data = m.GetData();
    EXPECT_EQ(data, built.data);
    EXPECT_EQ(&m.GetData(), &data);  // built once and kept
}

TEST(WasspS3Messages, SidescanDataGetters)
{
    W::Sidescan built;
    built.timeStamp = 99;
    built.pingNumber = 123456;
    built.sampleRate = 25000.0f;
    built.soundVelocity = 1502.5f;
    // Channel and sample counts differ, so exchanging the two fields or the order of the loops
    // would be noticed.
    built.channels = W::MakeChannels(3, 5);
    const S3::SidescanData m(Chunk(W::Build(built)));
    EXPECT_EQ(m.GetTimeStamp(), 99u);
    EXPECT_EQ(m.GetPingNumber(), 123456u);
    EXPECT_EQ(m.GetSampleRate(), 25000.0f);
    EXPECT_EQ(m.GetSoundVelocity(), 1502.5f);
    EXPECT_EQ(m.GetChannelCount(), 3u);
    EXPECT_EQ(m.GetSamplesPerChannel(), 5u);
    for (std::size_t c = 0; c < 3; ++c) {
        const auto channel = m.GetChannel(c);
        ASSERT_TRUE(channel.has_value());
        ASSERT_EQ(channel->GetSampleCount(), 5u);
        for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(channel->GetSample(k), built.channels[c][k]);
        // Reading one sample past the end returns 0 instead of touching the next channel's data.
        EXPECT_EQ(channel->GetSample(5), 0);
        std::uint16_t out[8] = {};
        // CopyTo returns the number of samples copied, here 5, not the room offered, 8. The buffer
        // starts zeroed, so out[5] would reveal a sample of the following channel.
        EXPECT_EQ(channel->CopyTo(out, 8), 5u);
        EXPECT_EQ(out[4], built.channels[c][4]);
        EXPECT_EQ(out[5], 0);
    }
    // As with beams, an index equal to the count gives an empty optional.
    EXPECT_FALSE(m.GetChannel(3).has_value());
}

// The subscription the system sends, as the remote control will compare it.
TEST(WasspS3Builder, SubscriptionLayout)
{
    W::MessageRequest request;
    request.ids = {"BATHYRAW", "RAW_SENS", "PING"};
    const Bytes m = W::Build(request);
    // Must hold before the fixed offsets below are read: 76 + 24 = 100 bytes, with the end word in
    // the last four, at 96.
    ASSERT_EQ(m.size(), 76u + 8 * 3);
    // Written as a number and not as W::kStartWord, so that changing the builder's constant fails
    // here.
    EXPECT_EQ(W::ReadU32(m, 0), 0xD4C3B2A1u);
    EXPECT_EQ(W::ReadU32(m, 4), m.size());
    EXPECT_EQ(std::string(m.begin() + 8, m.begin() + 16), "MSG_REQ_");
    EXPECT_EQ(W::ReadU32(m, 20), 0x0000A001u);
    EXPECT_TRUE(std::all_of(m.begin() + 24, m.begin() + 66, [](std::uint8_t b) { return b == 0; }));
    // The 3 at offset 70 is the number of ids, low byte first; the ids themselves begin at 72.
    EXPECT_EQ(Bytes(m.begin() + 66, m.begin() + 72), (Bytes{1, 0, 0, 0, 3, 0}));
    // Each id fills eight bytes, so "PING" is padded with four zeros. The length 24 is given
    // explicitly because the string would otherwise end at the first zero.
    EXPECT_EQ(std::string(m.begin() + 72, m.begin() + 96), std::string("BATHYRAWRAW_SENSPING\0\0\0\0", 24));
    EXPECT_EQ(W::ReadU32(m, 96), 0x2B3C4D5Eu);
}

// ---- the builder's damage ---------------------------------------------------------------------

TEST(WasspS3Builder, DamagedForms)
{
    const Bytes m = W::Build(W::SonarStatus{});
    EXPECT_EQ(W::ReadU32(m, 0), W::kStartWord);
    EXPECT_EQ(W::ReadU32(m, 116), W::kEndWord);

    // Resizing moves the end word to the new last four bytes, 100 - 4 = 96, and states the new
    // length at offset 4. The size tests above rely on this.
    const Bytes shortOne = W::Resize(m, 100);
    EXPECT_EQ(shortOne.size(), 100u);
    EXPECT_EQ(W::ReadU32(shortOne, 4), 100u);
    EXPECT_EQ(W::ReadU32(shortOne, 96), W::kEndWord);
    const Bytes big = W::Resize(m, 200);
    EXPECT_EQ(W::ReadU32(big, 4), 200u);
    EXPECT_EQ(W::ReadU32(big, 196), W::kEndWord);
    EXPECT_TRUE(std::equal(m.begin() + 8, m.end() - 4, big.begin() + 8));  // all but length and end word

    // Here the stated length alone becomes wrong: 20 for a message that is still built with 120
    // bytes.
    EXPECT_EQ(W::ReadU32(W::WithStatedLength(m, 20), 4), 20u);
    EXPECT_EQ(W::ReadU32(W::WithEndWord(m, 0x12345678), 116), 0x12345678u);
}

}  // namespace
