/*
 * Feeds the KMALL parser datagrams from the builder, whole, altered or cut, and compares what
 * reaches the listener with what the log says. An accepted datagram gives one listener call and
 * one trace line; a refused one gives a single error line and no call. Contents are checked inside
 * the listener's hooks, because the views point into the datagram and end with the call. The log
 * is process-wide, so a test with two Parsing objects checks the first before it uses the second:
 * both record the later lines.
 */
#include "devices/kmall/decode/Parser.h"

#include "tests/devices/kmall/decode/KmallTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace KmallTest;
using namespace Orv::Decode::Kongsberg::KMALL;

constexpr std::uint32_t kSeconds = 1700000000;  // 2023-Nov-14 22:13:20

// Copies what a test looks at; the views die with the call.
struct Listener : ParserListener {
    // Each callback notes its type here before it runs the hook, so a call is recorded even when
    // the hook throws.
    std::vector<std::string> calls;
    std::function<void(const MRZDatagram&)> onMrz;
    std::function<void(const MWCDatagram&)> onMwc;
    std::function<void(const SPODatagram&)> onSpo;
    std::function<void(const SKMDatagram&)> onSkm;
    std::function<void(const SCLDatagram&)> onScl;

    void OnMRZ(const MRZDatagram& d) override
    {
        calls.push_back("MRZ");
        if (onMrz) onMrz(d);
    }
    void OnMWC(const MWCDatagram& d) override
    {
        calls.push_back("MWC");
        if (onMwc) onMwc(d);
    }
    void OnSPO(const SPODatagram& d) override
    {
        calls.push_back("SPO");
        if (onSpo) onSpo(d);
    }
    void OnSKM(const SKMDatagram& d) override
    {
        calls.push_back("SKM");
        if (onSkm) onSkm(d);
    }
    void OnSCL(const SCLDatagram& d) override
    {
        calls.push_back("SCL");
        if (onScl) onScl(d);
    }
};

// The order of members matters: the capture starts before the parser exists and ends after it, and
// the listener has to exist when the parser is given its address.
struct Parsing {
    KLogCapture log;
    Listener listener;
    Parser parser{&listener};

    void Parse(const Bytes& bytes) { parser.Parse(Chunk(bytes)); }
    // The parser's trace lines have severity Info and its refusals Error, which is how the tests
    // tell the two apart.
    std::vector<std::string> Errors() const { return log.Texts(KLog::Error); }
    std::vector<std::string> Traces() const { return log.Texts(KLog::Info); }
};

const std::string kParse = "Orv::Decode::Kongsberg::KMALL::Parser::Parse";
const std::string kErrorPrefix = kParse + " An error occurred while parsing this packet: ";

B::Mrz TypicalMrz()
{
    B::Mrz mrz;
    mrz.header.seconds = kSeconds;
    mrz.common.pingCounter = 321;
    mrz.common.rxFansPerPing = 2;
    mrz.common.rxFanIndex = 1;
    mrz.common.swathsPerPing = 2;
    mrz.common.swathAlongPosition = 1;
    mrz.common.txTransducerIndex = 0;
    mrz.common.rxTransducerIndex = 1;
    mrz.pingInfoLength = 144;
    mrz.soundSpeedAtTxDepth = 1498.5f;
    mrz.sectors = {{0, 0, 1, 0.001f, -2.5f}, {1, 0, 2, 0.002f, 0.0f}, {2, 0, 3, 0.003f, 2.5f}};
    mrz.seabedImageSampleRate = 12345.9f;
    mrz.numExtraDetectionClasses = 11;
    // 400 main soundings and 10 extra detections; the datagram states the two numbers separately,
    // and the parser has to add them to find all 410.
    mrz.soundings = B::MakeSoundings(410, 10, 3);
    mrz.numExtraDetections = 10;
    mrz.seabedImage.assign(500, 0xAB);
    return mrz;
}

TEST(KmallParser, MrzViewsPlaceEveryElement)
{
    const B::Mrz built = TypicalMrz();
    const Bytes bytes = B::Build(built);
    Parsing p;
    // The expectations sit in a hook, which would pass unnoticed if it never ran; the flag proves
    // that it did.
    bool seen = false;
    p.listener.onMrz = [&](const MRZDatagram& d) {
        seen = true;
        EXPECT_EQ(d.GetHeader().GetType(), "#MRZ");
        EXPECT_EQ(d.GetHeader().GetEchoSounderId(), 2040);
        EXPECT_EQ(d.GetPartition().GetNumberOfPartitions(), 1);
        EXPECT_EQ(d.GetCommon().GetPingCounter(), 321);
        EXPECT_EQ(d.GetCommon().GetRxTransducerIndex(), 1);
        EXPECT_FLOAT_EQ(d.GetPingInfo().GetSoundSpeedAtTxDepth(), 1498.5f);
        // An ASSERT in a lambda leaves only the lambda, not the test; it is used where the
        // indexing below needs the size to be right.
        ASSERT_EQ(d.GetSectors().size(), 3u);
        EXPECT_EQ(d.GetSectors()[2].GetTxSubArray(), 3);
        EXPECT_FLOAT_EQ(d.GetSectors()[1].GetSectorTransmitDelay(), 0.002f);
        EXPECT_FLOAT_EQ(d.GetSectors()[0].GetTiltAngleReTx(), -2.5f);
        EXPECT_FLOAT_EQ(d.GetRxInfo().GetSeabedImageSampleRate(), 12345.9f);
        EXPECT_EQ(d.GetRxInfo().GetMaxNumMainSoundings(), 400);
        EXPECT_EQ(d.GetRxInfo().GetNumExtraDetections(), 10);
        EXPECT_EQ(d.GetExtraDetectionClasses().size(), 11u);
        ASSERT_EQ(d.GetSoundings().size(), 410u);
        std::size_t i = 0;
        for (const SoundingDefinition s : d.GetSoundings()) {
            const B::MrzSounding& e = built.soundings[i++];
            EXPECT_EQ(s.GetSoundingIndex(), e.soundingIndex);
            EXPECT_EQ(s.GetTxSectorNumber(), e.txSectorNumber);
            EXPECT_EQ(s.GetDetectionType(), e.detectionType);
            EXPECT_EQ(s.GetDetectionClass(), e.detectionClass);
            EXPECT_EQ(s.GetQualityFactor(), e.qualityFactor);
            EXPECT_EQ(s.GetReflectivity1(), e.reflectivity1);
            EXPECT_EQ(s.GetBeamAngleReRx(), e.beamAngleReRx);
            EXPECT_EQ(s.GetTwoWayTravelTime(), e.twoWayTravelTime);
        }
        // The seabed image follows the last sounding and is not read.
        EXPECT_EQ(d.GetSeabedImageOffset(), d.GetLength() - 4 - built.seabedImage.size());
        EXPECT_EQ(d.GetLength(), bytes.size());
    };
    p.Parse(bytes);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(p.Errors().empty());
    ASSERT_EQ(p.Traces().size(), 1u);
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#MRZ' Ping 321 FanIndex 1 SwathPos 1 RX 1 TX 0 Time 2023-Nov-14 "
                                      "22:13:20 Soundings 410 FanCnt 2 SwathCnt 2");
}

// Every element of #MRZ, ping and receiver information and the extra
// detection classes included, is checked against the datagram's end.
TEST(KmallParser, MrzElementsThatDoNotFitThrowTheirParseError)
{
    // "change" alters the description before the datagram is built and "damage" the finished bytes
    // after it; either may be null. "element" is the name that the error line must give.
    struct Case {
        const char* name;
        std::function<void(B::Mrz&)> change;
        std::function<void(Bytes&)> damage;
        const char* element;
    };
    // The header takes 20 bytes and the partition 4, so the common part starts at 24 and, being 12
    // bytes long, the ping information at 36. Cut to 30 bytes, the common part keeps 6 of its 12.
    // A stated length of 0xFFFF does not spoil the part that states it but puts the next one far
    // beyond the end, so the next one is named in the error.
    const std::vector<Case> cases = {
        {"common part cut", nullptr, [](Bytes& b) { b.resize(30); }, "MultibeamBody"},
        {"common part says 0xFFFF bytes", [](B::Mrz& m) { m.common.length = 12; },
         [](Bytes& b) { B::PatchU16(b, 24, 0xFFFF); }, "PingInfo"},
        {"ping information cut", nullptr, [](Bytes& b) { b.resize(24 + 12 + 50); }, "PingInfo"},
        {"ping information says 0xFFFF bytes", nullptr, [](Bytes& b) { B::PatchU16(b, 36, 0xFFFF); }, "SectorInfo"},
        {"four sectors stated, three fit",
         [](B::Mrz& m) {
             // Receiver information and soundings are taken out because their bytes would
             // otherwise fill the place of the fourth sector, and the error would come later or
             // under another name.
             m.sectors.resize(3);
             m.numTxSectors = 4;
             m.rxInfoLength = 0;
             m.soundings.clear();
         },
         nullptr, "SectorInfo"},
        {"receiver information beyond the end",
         [](B::Mrz& m) {
             // Without soundings little follows the receiver information, so a part shorter than
             // its fields cannot borrow bytes from behind it.
             m.soundings.clear();
             m.rxInfoLength = 20;
         },
         nullptr, "RxInfo"},
        {"extra detection classes beyond the end",
         [](B::Mrz& m) {
             // The count is patched from the end of the datagram: 4 bytes of length copy, two
             // classes of 16 and 32 bytes of receiver information lie behind its start, and the
             // number of classes is at 28 within it. Nine classes need 144 bytes where 32 were
             // built.
             m.soundings.clear();
             m.numExtraDetectionClasses = 2;
             m.bytesPerClass = 16;
         },
         [](Bytes& b) { B::PatchU16(b, b.size() - 4 - 32 - 32 + 28, 9); }, "ExtraDetClassInfo"},
        {"one sounding more than there are",
         [](B::Mrz& m) {
             // Five soundings are present and six are stated, so the first five fit and the sixth
             // is the one that fails.
             m.soundings = B::MakeSoundings(5);
             m.maxNumMainSoundings = 6;
         },
         nullptr, "SoundingDefinition"},
        {"soundings shorter than their 120 bytes", [](B::Mrz& m) {
             // The stated size is the step from one sounding to the next, and one below the 120
             // bytes that are read must be refused.
             m.soundings = B::MakeSoundings(5);
             m.bytesPerSounding = 100;
         },
         nullptr, "SoundingDefinition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B::Mrz mrz;
        // Four soundings make the undamaged datagram an ordinary one, so the case's own alteration
        // is what causes the refusal.
        mrz.soundings = B::MakeSoundings(4);
        if (c.change) c.change(mrz);
        Bytes bytes = B::Build(mrz);
        if (c.damage) c.damage(bytes);
        Parsing p;
        p.Parse(bytes);
        // The listener must not have been called at all: the parts are checked before the datagram
        // is handed on, not while the listener reads it.
        EXPECT_TRUE(p.listener.calls.empty());
        ASSERT_EQ(p.Errors().size(), 1u);
        EXPECT_EQ(p.Errors()[0], kErrorPrefix + "Insufficient data to parse " + c.element + " object");
        EXPECT_TRUE(p.Traces().empty());
    }
}

TEST(KmallParser, MwcBeamsNeedTheirSamples)
{
    B::Mwc mwc;
    mwc.header.seconds = kSeconds;
    mwc.common.pingCounter = 9;
    mwc.txSectors.resize(2);
    // Flag 2 means 3 bytes per sample, so a beam of 100 samples takes 300 bytes behind its 16
    // bytes of fixed fields, 316 in all.
    mwc.phaseFlag = 2;
    mwc.sampleFrequency = 15000.0f;
    mwc.soundVelocity = 1490.0f;
    mwc.beams = B::MakeBeams(3, 100);
    const Bytes bytes = B::Build(mwc);

    Parsing p;
    p.listener.onMwc = [&](const MWCDatagram& d) {
        EXPECT_EQ(d.GetTxSectors().size(), 2u);
        EXPECT_FLOAT_EQ(d.GetRxInfo().GetSampleFrequency(), 15000.0f);
        EXPECT_FLOAT_EQ(d.GetRxInfo().GetSoundVelocity(), 1490.0f);
        ASSERT_EQ(d.GetBeams().size(), 3u);
        for (const auto& beam : d.GetBeams()) {
            EXPECT_EQ(beam.GetNumSamples(), 100);
            EXPECT_EQ(beam.GetSize(), 300u + 16u);
        }
        // The last beam ends exactly where the 4-byte copy of the length begins, which shows that
        // the beams were stepped over without a gap.
        EXPECT_EQ(d.GetBeams()[2].GetOffset() + 316 + 4, d.GetLength());
    };
    p.Parse(bytes);
    EXPECT_EQ(p.listener.calls, std::vector<std::string>{"MWC"});
    ASSERT_EQ(p.Traces().size(), 1u);
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#MWC' Ping 9 FanIndex 0 SwathPos 0 RX 0 TX 0 Time 2023-Nov-14 "
                                      "22:13:20 Beams 3 FanCnt 1 SwathCnt 1");

    // The last beam needs 300 + 16 bytes; give it one fewer (its 4-byte
    // length copy counts as available).
    Bytes cut = bytes;
    cut.resize(cut.size() - 5);
    Parsing q;
    q.Parse(cut);
    EXPECT_TRUE(q.listener.calls.empty());
    ASSERT_EQ(q.Errors().size(), 1u);
    EXPECT_EQ(q.Errors()[0], kErrorPrefix + "Insufficient data to parse all (100) samples in WaterColumnRxBeamData "
                                            "object. Size of data is 315 bytes");
}

TEST(KmallParser, MwcBytesPerSampleFollowThePhaseFlag)
{
    EXPECT_EQ(WaterColumnRxBeamData::BytesPerSample(0), 1u);
    EXPECT_EQ(WaterColumnRxBeamData::BytesPerSample(1), 2u);
    EXPECT_EQ(WaterColumnRxBeamData::BytesPerSample(2), 3u);
    // A flag outside the known values is treated like 0, with one byte per sample.
    EXPECT_EQ(WaterColumnRxBeamData::BytesPerSample(7), 1u);
}

TEST(KmallParser, SkmSamplesWithDelayedHeave)
{
    B::Skm skm;
    skm.header.seconds = kSeconds;
    skm.samples = B::MakeSamples(3, kSeconds);
    skm.samples[1].status = 0x40002;
    skm.samples[2].delayedHeave = -0.75f;
    // 5 seconds back and 0.25 forward gives -4.75 seconds against kSeconds. The delayed heave has
    // a time of its own, apart from that of its sample.
    skm.samples[2].delayedHeaveSeconds = kSeconds - 5;
    skm.samples[2].delayedHeaveNanoseconds = 250000000;
    Parsing p;
    p.listener.onSkm = [&](const SKMDatagram& d) {
        ASSERT_EQ(d.GetSamples().size(), 3u);
        const SKMSample s = d.GetSamples()[2];
        EXPECT_FLOAT_EQ(s.data.GetRoll(), 0.2f);
        EXPECT_FLOAT_EQ(s.data.GetHeading(), 92.0f);
        EXPECT_FLOAT_EQ(s.data.GetAccelerationDown(), 9.8f);
        EXPECT_FLOAT_EQ(s.data.GetHeadingError(), 0.03f);
        EXPECT_EQ(d.GetSamples()[1].data.GetStatus(), 0x40002u);
        EXPECT_FLOAT_EQ(s.delayedHeave.GetDelayedHeave(), -0.75f);
        EXPECT_NEAR(s.delayedHeave.GetTime() - CORVTime(static_cast<double>(kSeconds)), -4.75, 1e-9);
        // The samples are 0.01 seconds apart, so the third lies 0.02 after the first.
        EXPECT_NEAR(s.data.GetTime() - CORVTime(static_cast<double>(kSeconds)), 0.02, 1e-9);
    };
    p.Parse(B::Build(skm));
    EXPECT_EQ(p.listener.calls, std::vector<std::string>{"SKM"});
    ASSERT_EQ(p.Traces().size(), 1u);
    // A time prints its fraction only when it has one: the first sample falls on a whole second,
    // the last one prints .020000.
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#SKM' Time 2023-Nov-14 22:13:20 Contains 3 samples from 2023-Nov-14 "
                                      "22:13:20 to 2023-Nov-14 22:13:20.020000");
}

TEST(KmallParser, SkmWithoutSamplesStillReachesTheListener)
{
    B::Skm skm;
    skm.header.seconds = kSeconds;
    Parsing p;
    // No samples is a valid count, not an error; a listener must therefore not take a first sample
    // for granted.
    p.Parse(B::Build(skm));
    EXPECT_EQ(p.listener.calls, std::vector<std::string>{"SKM"});
    ASSERT_EQ(p.Traces().size(), 1u);
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#SKM' Time 2023-Nov-14 22:13:20 Contains NO samples");
}

TEST(KmallParser, SkmSampleWithoutItsDelayedHeaveDropsTheDatagram)
{
    B::Skm skm;
    // A sample is 120 bytes of attitude data and 12 of delayed heave. With 128 bytes left the
    // first part fits and the second has 8 of its 12; with 118 even the first does not fit. The
    // length copy at the end counts as available, so the first 4 bytes cut off cost the sample
    // nothing. One incomplete sample drops the datagram, although the sample before it is whole.
    skm.samples = B::MakeSamples(2);
    Bytes bytes = B::Build(skm);
    bytes.resize(bytes.size() - 8);  // the last sample keeps 128 of 132 bytes
    Parsing p;
    p.Parse(bytes);
    EXPECT_TRUE(p.listener.calls.empty());
    ASSERT_EQ(p.Errors().size(), 1u);
    EXPECT_EQ(p.Errors()[0], kErrorPrefix + "Insufficient data to parse KMBinaryDelayedHeave object");

    bytes.resize(bytes.size() - 10);  // 118 left: not even the attitude data
    Parsing q;
    q.Parse(bytes);
    ASSERT_EQ(q.Errors().size(), 1u);
    EXPECT_EQ(q.Errors()[0], kErrorPrefix + "Insufficient data to parse KMBinaryData object");
}

TEST(KmallParser, SpoPositionTextAndTrace)
{
    B::Spo spo;
    spo.header.seconds = kSeconds;
    spo.latitude = 52.5;
    spo.longitude = -4.25;
    // The view returns the text as it was sent, with line end and zero bytes, while the trace
    // shows it from the '$' up to the line end.
    spo.positionText = std::string("$GPGGA,221320.00,5230.0,N,00415.0,W,1,08,0.9,10.0,M,47.0,M,,*4B\r\n") +
                       std::string(3, '\0');
    Parsing p;
    p.listener.onSpo = [&](const SPODatagram& d) {
        EXPECT_DOUBLE_EQ(d.GetPositionData().GetLatitude(), 52.5);
        EXPECT_DOUBLE_EQ(d.GetPositionData().GetLongitude(), -4.25);
        EXPECT_EQ(d.GetPositionData().GetPositionText(), spo.positionText);
    };
    p.Parse(B::Build(spo));
    EXPECT_EQ(p.listener.calls, std::vector<std::string>{"SPO"});
    ASSERT_EQ(p.Traces().size(), 1u);
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#SPO' Time 2023-Nov-14 22:13:20 "
                                      "'$GPGGA,221320.00,5230.0,N,00415.0,W,1,08,0.9,10.0,M,47.0,M,,*4B'");

    // Without a '$' there is no sentence to show, so the trace falls back to the decoded position
    // with six decimals.
    spo.positionText = "no sentence";
    Parsing q;
    q.Parse(B::Build(spo));
    ASSERT_EQ(q.Traces().size(), 1u);
    EXPECT_EQ(q.Traces()[0],
              kParse + " Type '#SPO' Time 2023-Nov-14 22:13:20 Latitude 52.500000 Longitude -4.250000");
}

TEST(KmallParser, SpoPositionAreaIgnoresTheStatedSensorCommonLength)
{
    B::Spo spo;
    spo.latitude = 10.0;
    spo.positionText = "$X";
    Bytes bytes = B::Build(spo);
    // Offset 20 is the length that the sensor common part states for itself. Following it would
    // put the position at 20 + 12 = 32, but the parser stays at 20 + 8 = 28. #SCL, tested below,
    // does follow it.
    B::PatchU16(bytes, 20, 12);
    Parsing p;
    p.listener.onSpo = [&](const SPODatagram& d) {
        EXPECT_EQ(d.GetPositionData().GetOffset(), 28u);
        EXPECT_DOUBLE_EQ(d.GetPositionData().GetLatitude(), 10.0);
    };
    p.Parse(bytes);
    EXPECT_EQ(p.listener.calls.size(), 1u);
}

TEST(KmallParser, SpoShortPositionAreas)
{
    struct Case {
        std::size_t cut;  // bytes taken off a datagram with an empty text (44 available)
        bool parsed;
    };
    // The limit lies between 42 and 41 available bytes: 44 - 2 still parses with an empty text, 44
    // - 3 is refused.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.cut);
        B::Spo spo;
        Bytes bytes = B::Build(spo);
        bytes.resize(bytes.size() - c.cut);
        Parsing p;
        p.listener.onSpo = [&](const SPODatagram& d) { EXPECT_TRUE(d.GetPositionData().GetPositionText().empty()); };
        p.Parse(bytes);
        EXPECT_EQ(p.listener.calls.size(), c.parsed ? 1u : 0u);
        if (!c.parsed) {
            ASSERT_EQ(p.Errors().size(), 1u);
            EXPECT_EQ(p.Errors()[0], kErrorPrefix + "Insufficient data to parse SensorPositionData object");
        }
    }
}

TEST(KmallParser, SclHonoursTheStatedSensorCommonLength)
{
    B::Scl scl;
    scl.header.seconds = kSeconds;
    // With 12 stated, the sensor data starts at 20 + 12 = 32 and not at 28, where an #SPO would
    // have it.
    scl.sensorCommonLength = 12;
    scl.clockText = "$ZDA,221320.00,14,11,2023,00,00*4F\r\n";
    scl.clockTextBytes = 48;
    Parsing p;
    p.listener.onScl = [&](const SCLDatagram& d) {
        EXPECT_EQ(d.GetSensorData().GetOffset(), 32u);
        // To the end of the datagram, the zero padding and length copy included.
        EXPECT_EQ(d.GetSensorData().GetClockText().size(), 48u + 4u);
        EXPECT_EQ(d.GetSensorData().GetClockText().substr(0, scl.clockText.size()), scl.clockText);
    };
    p.Parse(B::Build(scl));
    EXPECT_EQ(p.listener.calls, std::vector<std::string>{"SCL"});
    ASSERT_EQ(p.Traces().size(), 1u);
    EXPECT_EQ(p.Traces()[0], kParse + " Type '#SCL' Time 2023-Nov-14 22:13:20 '$ZDA,221320.00,14,11,2023,00,00*4F'");

    // No '$': the trace shows an empty text; an area below 8 bytes has no text.
    scl.clockText = "ZDA";
    Parsing q;
    q.Parse(B::Build(scl));
    ASSERT_EQ(q.Traces().size(), 1u);
    EXPECT_EQ(q.Traces()[0], kParse + " Type '#SCL' Time 2023-Nov-14 22:13:20 ''");

    Bytes beyond = B::Build(scl);
    // The stated length puts the sensor data far beyond the end. Unlike the parts of an #MRZ, this
    // is not refused: the listener gets the datagram with an empty text, and no error is logged.
    B::PatchU16(beyond, 20, 0xFFFF);
    Parsing r;
    r.listener.onScl = [&](const SCLDatagram& d) { EXPECT_TRUE(d.GetSensorData().GetClockText().empty()); };
    r.Parse(beyond);
    EXPECT_EQ(r.listener.calls.size(), 1u);
    EXPECT_TRUE(r.Errors().empty());
}

TEST(KmallParser, OtherTypesAreOnlyTraced)
{
    Parsing p;
    // A type without a listener method leaves one Info line; it is not an error, so a stream with
    // other datagrams does not fill the log with errors.
    p.Parse(B::Build(B::Header{"#IIP", 0}, Bytes(100, 'x')));
    p.Parse(B::Build(B::Header{"#SVP", 1}, Bytes(10, 0)));
    EXPECT_TRUE(p.listener.calls.empty());
    EXPECT_EQ(p.Traces(), (std::vector<std::string>{kParse + " Type '#IIP' Not supported by Kavex",
                                                    kParse + " Type '#SVP' Not supported by Kavex"}));
    EXPECT_TRUE(p.Errors().empty());
}

TEST(KmallParser, FewerThanTwentyBytesAreIgnoredSilently)
{
    Parsing p;
    const Bytes mrz = SmallMrz();
    // 19 bytes are one short of a header. A null pointer with a length and an empty chunk are
    // ignored in the same way, without a line of any severity.
    p.parser.Parse(mrz.data(), 19);
    p.parser.Parse(nullptr, 100);
    p.parser.Parse(std::shared_ptr<Orv::IO::CDataChunk>());
    EXPECT_TRUE(p.listener.calls.empty());
    EXPECT_TRUE(p.log.lines.empty());
}

TEST(KmallParser, TraceLinesFollowTheLogLevel)
{
    Parsing p;
    // Must come after the Parsing object, whose capture sets the level to 3 when it is made; the
    // capture's destructor restores the earlier value. The level silences the trace but not the
    // listener call.
    KLog::SetLevel(1);  // errors only
    p.Parse(SmallSkm());
    EXPECT_EQ(p.listener.calls.size(), 1u);
    EXPECT_TRUE(p.Traces().empty());
}

TEST(KmallParser, ListenerParseErrorsAreCaughtOthersPass)
{
    Parsing p;
    // Parse covers the listener's call with the same handler as its own checks, so a ParseError
    // from a listener is logged as a refusal and does not reach the caller.
    p.listener.onSkm = [](const SKMDatagram&) { throw ParseError("listener says no"); };
    p.Parse(SmallSkm());
    EXPECT_EQ(p.Errors(), std::vector<std::string>{kErrorPrefix + "listener says no"});

    // Other exceptions are not the parser's to judge and go through to whoever called Parse.
    p.listener.onSkm = [](const SKMDatagram&) { throw std::logic_error("not ours"); };
    EXPECT_THROW(p.Parse(SmallSkm()), std::logic_error);
}

TEST(KmallParser, HeaderTimeKeepsItsNanoseconds)
{
    B::Skm skm;
    skm.header.seconds = kSeconds;
    skm.header.nanoseconds = 123456789;
    const Bytes bytes = B::Build(skm);
    const EMdgmHeader header(bytes.data(), bytes.size());
    const CORVTime t = header.GetTime();
    // 1700000000 / 86400 gives day 19675 since 1970; 40587 is the modified Julian day of
    // 1970-01-01, so the result is 60262. The remainder is 80000 seconds, or 22:13:20.
    EXPECT_EQ(t.GetDay(), static_cast<std::int32_t>(kSeconds / 86400 + 40587));
    EXPECT_NEAR(t.GetSeconds(), static_cast<double>(kSeconds % 86400) + 0.123456789, 1e-9);
    EXPECT_EQ(header.GetLength(), bytes.size());
    EXPECT_EQ(header.GetVersion(), 1);
}

// Any prefix of any datagram is either parsed or refused with ParseError;
// ASan watches every read.
TEST(KmallParser, EveryTruncationStaysInsideTheDatagram)
{
    // The variable parts are filled, so that the cuts also fall within sectors, classes, extra
    // detections, the image, beams and samples.
    B::Mrz mrz;
    mrz.sectors.resize(2);
    mrz.numExtraDetectionClasses = 2;
    mrz.soundings = B::MakeSoundings(12, 2, 2);
    mrz.numExtraDetections = 2;
    mrz.seabedImage.assign(30, 1);
    B::Mwc mwc;
    mwc.phaseFlag = 1;
    mwc.beams = B::MakeBeams(4, 20);
    B::Skm skm;
    skm.samples = B::MakeSamples(3);
    B::Scl scl;
    scl.clockText = "$ZDA";
    const std::vector<Bytes> datagrams = {B::Build(mrz), B::Build(mwc), SmallSpo(), B::Build(skm),
                                          B::Build(scl)};
    KLogCapture log;
    // The capture has just set level 3; at 1 the errors are still recorded, but the trace lines of
    // the prefixes that parse are not.
    KLog::SetLevel(1);
    Listener listener;
    Parser parser(&listener);
    for (const Bytes& d : datagrams) {
        for (std::size_t n = 0; n <= d.size(); ++n) {
            // Each prefix gets an allocation of exactly its own size, so that reading one byte too
            // many leaves the block and is noticed; inside the full datagram it would go unseen.
            // For n = 0 one byte is allocated.
            const auto copy = std::make_unique<std::uint8_t[]>(n ? n : 1);
            std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
            parser.Parse(copy.get(), n);
        }
    }
    // The five whole datagrams account for at most five calls, so more than five means that some
    // shortened ones are accepted too, such as those that lack only part of the length copy.
    EXPECT_GT(listener.calls.size(), datagrams.size());
    // Guards against a loop that proves nothing: many of the prefixes must really have been
    // refused.
    EXPECT_GT(log.Count(KLog::Error), 100u);
}

}  // namespace
