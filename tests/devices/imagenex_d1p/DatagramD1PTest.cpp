// The D1P decoder on datagrams of the builder: the checks of a datagram, the
// ping record and navigation channels it fills, and the external sensor lines.

#include "devices/imagenex_d1p/DatagramD1P.h"
#include "foundation/time/OrvTimeConversions.h"
#include "tools/d1p_builder/D1pBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Orv::Devices::ImagenexD1P;
using namespace Orv::Tools::D1pBuilder;

namespace {

// Runs the D1P decoder on datagrams assembled in memory by the builder, with no socket or driver
// process. A test edits the builder's description of a ping, turns it into bytes with Build, hands
// them to DecodePing through a small wrapper, and then reads the ping record, the rejection reason
// and the decoder's sensor and navigation channels. Two large tables hold the header checks and
// the external sensor lines, each row decoded by a fresh decoder. Decoders keep sensor values from
// one ping to the next, so the tests that reuse a decoder do so to observe exactly that carried
// state.
SYSTEMTIME Time(int y, int mo, int d, int h, int mi, int s, int ms) {
    SYSTEMTIME t{};
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

std::string Text(const SYSTEMTIME& t) { return FormatDateTime(t, 3); }

// The receive time, the header time (12:00:00.123) and the line stamp (12:00:00.500) all differ,
// so a time in the result shows by its value which source it was taken from.
const SYSTEMTIME kReceived = Time(2026, 12, 15, 12, 0, 1, 250);
// The default stamp in front of sensor lines. The day in it also matters: a sentence's time of day
// is placed on a date relative to this stamp.
const std::string kStamp = TimeText(2026, 12, 15, 12, 0, 0, 500);

// The valid ping that the tests start from and then bend. Fields are given values that differ from
// each other and from 0 where a mix-up would otherwise pass unnoticed, such as status[1] = 3
// beside an unset status[0].
Datagram Ping(std::size_t beams = 16) {
    Datagram d;
    // The last argument is a digit behind the milliseconds, giving a text that ends in 1234. The
    // header time is expected as .123, so this digit must not leak into the milliseconds.
    d.timeText = TimeText(2026, 12, 15, 12, 0, 0, 123, 4);
    // The first two values of a beam grow with its index, so swapped or shifted beams show up:
    // beam 0 gets 15 and 100, beam 3 gets 60 and 103.
    for (std::size_t i = 0; i < beams; ++i)
        d.beams.push_back({static_cast<float>(15.0 * (i + 1)), static_cast<std::uint32_t>(100 + i), 7, 9});
    d.pingNumber = 42;
    d.status[1] = 3;
    d.altitude = 12.5f;
    d.upDownMode = 1;
    return d;
}

// The result of one decode, with the return value and the reason kept apart so that a test can
// check that they agree.
struct Decoded {
    bool ok = false;
    Rejection reason = Rejection::None;
};

// Decodes with the fixed receive time. LastRejection is state of the decoder, so it is read
// straight after DecodePing, before another call can replace it.
Decoded Decode(CDatagramD1P& decoder, const Bytes& bytes, CDrvInputMultibeamX::PingEntry& ping, int head = 0) {
    Decoded r;
    r.ok = decoder.DecodePing(bytes.data(), bytes.size(), kReceived, ping, head);
    r.reason = decoder.LastRejection();
    return r;
}

// ---- the checks of a datagram ------------------------------------------------------------------

struct CheckCase {
    const char* name;
    // Edits the description before the bytes are built. It may be left empty, as may mutate; the
    // loop tests both before the call because calling an empty std::function throws.
    std::function<void(Datagram&)> change;
    std::function<void(Bytes&)> mutate;  // after building
    // The head the decoder is asked to accept. It is compared with byte 3 of the datagram, which
    // the builder takes from sonarType.
    int head;
    Rejection expected;  // None: decoded
};

// Each row breaks one thing in an otherwise valid ping, and limits are tested on both sides:
// offset 1023 against 1024, 721 beams against 720. A beam takes 10 bytes, so the 16 beams fill a
// profile section of 160 bytes and a count of 17 would need 170, which gives BeamsOutside.
TEST(DatagramD1PTest, ChecksOfADatagramAsOneTable) {
    const CheckCase cases[] = {
        {"profile offset 1023", [](Datagram& d) { d.profileStart = 1023; }, {}, 0, Rejection::ProfileOffset},
        {"profile offset 1024", [](Datagram& d) { d.profileStart = 1024; }, {}, 0, Rejection::None},
        {"nBeamCount 0", [](Datagram& d) { d.beamCount = 0; }, {}, 0, Rejection::NoBeams},
        {"profile length 0", [](Datagram& d) { d.profileLength = 0; }, {}, 0, Rejection::NoProfile},
        {"byte 3 is not the head", [](Datagram& d) { d.sonarType = 1; }, {}, 0, Rejection::HeadIndex},
        {"head 1 on byte 3 = 1", [](Datagram& d) { d.sonarType = 1; }, {}, 1, Rejection::None},
        // 0xFFFFFF00 + 0x200 wraps to 0x100: a sum would pass.
        {"offset + length wraps",
         [](Datagram& d) {
             d.profileOffset = 0xFFFFFF00u;
             d.profileLength = 0x200u;
         },
         {}, 0, Rejection::ProfileOutside},
        {"length above the datagram", [](Datagram& d) { d.profileLength = 0xFFFFFFFFu; }, {}, 0,
         Rejection::ProfileOutside},
        {"profile ends one byte past the datagram", {},
         [](Bytes& b) { b.resize(b.size() - 1); }, 0, Rejection::ProfileOutside},
        {"beams do not fit the profile section", [](Datagram& d) { d.beamCount = 17; }, {}, 0,
         Rejection::BeamsOutside},
        {"hostile beam count", [](Datagram& d) { d.beamCount = 0xFFFF; }, {}, 0, Rejection::BeamsOutside},
        {"721 beams", [](Datagram& d) { d = Ping(721); }, {}, 0, Rejection::TooManyBeams},
        {"720 beams", [](Datagram& d) { d = Ping(720); }, {}, 0, Rejection::None},
        {"cut inside the header", {}, [](Bytes& b) { b.resize(300); }, 0, Rejection::TooShort},
        // Sections the decoder skips: the ping is still decoded.
        {"external section outside the datagram",
         [](Datagram& d) {
             d.external = SensorSection{};
             // This sum wraps as well, 0xFFFFFFF0 + 0x100 giving 0xF0. For the profile section
             // such a range rejects the datagram; the external section is optional, so here only
             // the section is passed over.
             d.externalOffset = 0xFFFFFFF0u;
             d.externalLength = 0x100u;
         },
         {}, 0, Rejection::None},
        {"external section longer than the datagram",
         [](Datagram& d) {
             d.external = SensorSection{};
             d.externalLength = 0x7FFFFFFFu;
         },
         {}, 0, Rejection::None},
        {"external section of 255 bytes",
         [](Datagram& d) {
             d.external = SensorSection{};
             d.externalLength = 255;
         },
         {}, 0, Rejection::None},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        Datagram d = Ping();
        // The order is fixed: a change must come before Build to reach the bytes, a mutation after
        // it. A change may replace the whole description, as the rows with 720 and 721 beams do,
        // which is why the checks below compare with d and not with constants.
        if (c.change) c.change(d);
        Bytes bytes = Build(d);
        if (c.mutate) c.mutate(bytes);
        // An exact-size copy, so that ASan sees any read past the end.
        const Bytes exact(bytes.begin(), bytes.end());
        CDatagramD1P decoder;
        CDrvInputMultibeamX::PingEntry ping;
        // A marker that no built ping carries (they have 42). If it is still there after a
        // rejection, the decoder wrote nothing to the caller's record before its checks were
        // through.
        ping.header.pingNumber = -7;
        const Decoded r = Decode(decoder, exact, ping, c.head);
        EXPECT_EQ(r.reason, c.expected) << RejectionText(r.reason);
        // The return value and the reason must agree: true goes with None and false with a reason.
        EXPECT_EQ(r.ok, c.expected == Rejection::None);
        if (r.ok) {
            EXPECT_EQ(ping.header.pingNumber, d.pingNumber);
            EXPECT_EQ(ping.beams.size(), d.beams.size());
            EXPECT_FALSE(decoder.Sensors().hasPosition);
        } else {
            // Untouched.
            EXPECT_EQ(ping.header.pingNumber, -7);
            EXPECT_TRUE(ping.beams.empty());
            // A fresh decoder has no navigation channels until its first accepted ping, so a count
            // of 0 shows that the rejected one did not create them.
            EXPECT_EQ(decoder.Navigation().GetCount(), 0);
        }
    }
}

// Follows the header and beam values of one accepted ping into the record and the channels. The
// ping has no external section, so position, motion and time tag must stay empty.
TEST(DatagramD1PTest, FillsThePingRecordAndTheNavigationChannels) {
    Datagram d = Ping(4);
    d.startAngle = -60.0f;
    d.tiltAngle = 5.0f;
    d.angleIncrement = 0.5f;
    d.soundVelo = 1480.0f;
    d.repetitionRate = 4.0f;
    d.frequency = 240000.0f;
    CDatagramD1P decoder;
    CDrvInputMultibeamX::PingEntry ping;
    ASSERT_TRUE(Decode(decoder, Build(d), ping).ok);

    const MultibeamPingHeader& h = ping.header;
    // With useMessageTime left off, the ping is dated by the receive time and its flags are 0; the
    // header's own time is not used.
    EXPECT_EQ(Text(h.time), Text(kReceived));
    EXPECT_EQ(h.pingFlags, 0);
    EXPECT_EQ(h.beamCount, 4);
    EXPECT_EQ(h.pingNumber, 42);
    EXPECT_DOUBLE_EQ(h.soundVelocity, 1480.0);
    // The repetition rate is turned into a period: 1 / 4.0 = 0.25.
    EXPECT_FLOAT_EQ(h.valueFloat1, 0.25f);
    // The first status byte is the low byte and the second the high one: 0 + 256 * 3 = 768.
    EXPECT_EQ(h.statusWord, 0 + 256 * 3);
    EXPECT_DOUBLE_EQ(h.frequency, 240000.0);
    ASSERT_EQ(ping.beams.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const MultibeamBeam& b = ping.beams[i];
        EXPECT_DOUBLE_EQ(b.v0, 0.0);
        // One division by the sound velocity with no factor of 2: for the first beam 15 / 1480,
        // about 0.0101.
        EXPECT_DOUBLE_EQ(b.v8, static_cast<double>(static_cast<float>(15.0 * (i + 1))) / 1480.0);
        EXPECT_DOUBLE_EQ(b.v16, 0.0);
        // Start angle plus tilt plus index times increment: -60 + 5 = -55 for the first beam and
        // -53.5 for the fourth.
        EXPECT_FLOAT_EQ(static_cast<float>(b.v24), -55.0f + 0.5f * static_cast<float>(i));
        EXPECT_DOUBLE_EQ(b.v32, 100.0 + static_cast<double>(i));
        EXPECT_EQ(b.v40, 7);
        EXPECT_EQ(b.v41, 9);
        EXPECT_EQ(b.v42, 0);
        EXPECT_EQ(b.v43, 0);
        // Beams are numbered from 1 in the record, although the vector index starts at 0.
        EXPECT_EQ(b.v44, static_cast<int>(i) + 1);
    }

    INavObsDecoder& nav = decoder.Navigation();
    // The channel order is a contract: other tests here address the channels by bare index, 0 and
    // 4 for the sound velocity and 7 for the external heading.
    EXPECT_EQ(nav.GetCount(), 8);
    const char* names[] = {"SV", "ALT", "STATUS1", "STATUS2", "SOUNDVELO", "ALTITUDE", "MODE", "EXTHDG"};
    const double values[] = {1480.0, 12.5, 0.0, 3.0, 1480.0, 12.5, 1.0, 0.0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(nav.GetName(i), names[i]);
        EXPECT_DOUBLE_EQ(nav.GetValue(i), values[i]) << names[i];
        // The last channel, the external heading, is listed from the first ping on but stays
        // invalid until a heading line has been read. Its 0.0 is therefore not a heading.
        EXPECT_EQ(nav.IsValid(i), i < 7) << names[i];
    }
    // An index outside 0 to 7 gives an empty name, 0.0 or not valid, on either side of the range.
    EXPECT_EQ(nav.GetName(8), "");
    EXPECT_DOUBLE_EQ(nav.GetValue(-1), 0.0);
    EXPECT_FALSE(nav.IsValid(8));
    EXPECT_EQ(decoder.Position().GetCount(), 0);
    EXPECT_EQ(decoder.Motion().GetCount(), 0);
    EXPECT_FALSE(decoder.Timetag().IsValid(0));
}

// Both values are divisors, so 0 needs a case of its own. The ping record falls back to 1500 for
// the sound velocity and to 0 for the period.
TEST(DatagramD1PTest, SoundVelocityZeroAndRepetitionRateZero) {
    Datagram d = Ping(2);
    d.soundVelo = 0.0f;
    d.repetitionRate = 0.0f;
    CDatagramD1P decoder;
    CDrvInputMultibeamX::PingEntry ping;
    ASSERT_TRUE(Decode(decoder, Build(d), ping).ok);
    EXPECT_DOUBLE_EQ(ping.header.soundVelocity, 1500.0);
    // The fallback also reaches the beams: 30 / 1500 = 0.02 for the second one.
    EXPECT_DOUBLE_EQ(ping.beams[1].v8, 30.0 / 1500.0);
    EXPECT_FLOAT_EQ(ping.header.valueFloat1, 0.0f);
    // The channels report what was sent, here 0, and remain valid; the fallback of 1500 is
    // confined to the ping record.
    EXPECT_DOUBLE_EQ(decoder.Navigation().GetValue(0), 0.0);
    EXPECT_DOUBLE_EQ(decoder.Navigation().GetValue(4), 0.0);
    EXPECT_TRUE(decoder.Navigation().IsValid(0));
}

// The counterpart of the receive-time case: the header's time is taken, cut to whole milliseconds,
// and the flags change from 0 to 2.
TEST(DatagramD1PTest, MessageTimeTakesTheHeaderTime) {
    CDatagramD1P decoder;
    decoder.useMessageTime = true;
    CDrvInputMultibeamX::PingEntry ping;
    ASSERT_TRUE(Decode(decoder, Build(Ping()), ping).ok);
    EXPECT_EQ(Text(ping.header.time), "2026-12-15 12:00:00.123");
    EXPECT_EQ(ping.header.pingFlags, 2);
}

// The decoder and the record are reused on purpose. After 256 beams a ping of 128 must shrink both
// the internal buffer and the record, or old beams would trail behind the new ones.
TEST(DatagramD1PTest, BeamCountChangingBetweenPingsResizesTheBeams) {
    CDatagramD1P decoder;
    CDrvInputMultibeamX::PingEntry ping;
    ASSERT_TRUE(Decode(decoder, Build(Ping(256)), ping).ok);
    EXPECT_EQ(decoder.BeamBuffer().size(), 256u);
    ASSERT_TRUE(Decode(decoder, Build(Ping(128)), ping).ok);
    EXPECT_EQ(decoder.BeamBuffer().size(), 128u);
    EXPECT_EQ(ping.beams.size(), 128u);
    EXPECT_EQ(ping.header.beamCount, 128);
    EXPECT_EQ(ping.beams.back().v44, 128);
}

// ---- the external sensor lines -----------------------------------------------------------------

std::string Line(const std::string& sentence, const std::string& stamp = kStamp) { return SensorLine(stamp, sentence); }

// The latitude is 52 degrees 30.5 minutes. The height expected from this sentence is the sum of
// its last two arguments, 10.0 + 45.5 = 55.5.
const std::string kGga = GgaSentence("GP", "120000.250", 52.508333333, 4.9, 4, 12, 10.0, 45.5);
const std::string kZda = ZdaSentence("GP", "120000.00", 15, 12, 2026);
const std::string kHdt = HdtSentence("HE", 123.45);
// The arguments are heave, roll and pitch, in that order. Roll and pitch differ only in sign, so
// exchanging them would be noticed.
const std::string kMotion = MotionString(0.5, -1.23, 1.23);

struct SensorCase {
    const char* name;
    // Four groups of lines in the order position, motion, heading and further lines. The group
    // decides how a line is read, not the sentence in it.
    SensorSection section;
    // Called with the decoder after its one ping, for checks on the sensor state and the channels.
    std::function<void(CDatagramD1P&)> check;
};

// The ping itself must be accepted in every row; only the sensor values depend on the lines. A
// refused line leaves its value unset and does not reject the datagram.
TEST(DatagramD1PTest, ExternalLinesAsOneTable) {
    const SensorCase cases[] = {
        {"a line of each kind",
         {{Line(kGga), Line(kZda)}, {Line(kMotion)}, {Line(kHdt)}, {}},
         [](CDatagramD1P& d) {
             const auto& s = d.Sensors();
             EXPECT_TRUE(s.hasPosition && s.hasZda && s.hasMotion && s.hasHeading);
             EXPECT_NEAR(d.Position().GetLatitude(0), 52.508333, 1e-6);
             EXPECT_NEAR(d.Position().GetLongitude(0), 4.9, 1e-6);
             EXPECT_DOUBLE_EQ(d.Position().GetHeight(0), 55.5);
             EXPECT_EQ(d.Position().GetQuality(0), 4);
             EXPECT_EQ(d.Position().GetSatelliteCount(0), 12);
             // A GGA carries a dilution figure, but the position channel is expected to offer no
             // DOP entry, which reads as type -1.
             EXPECT_EQ(d.Position().GetDopType(0, 0), -1);
             EXPECT_EQ(Text(s.positionTime), "2026-12-15 12:00:00.250");
             EXPECT_EQ(Text(s.zdaTime), "2026-12-15 12:00:00.000");
             // The time tag text is the bare sentence including its checksum, without the stamp
             // that precedes it in the line.
             EXPECT_EQ(d.Timetag().GetText(), kZda);
             // The delay is the line's stamp minus the ZDA time: 12:00:00.500 - 12:00:00.000 = 0.5
             // s.
             EXPECT_DOUBLE_EQ(d.GetTimetagDelay(), 0.5);
             EXPECT_DOUBLE_EQ(d.Navigation().GetValue(7), 123.45);
             EXPECT_TRUE(d.Navigation().IsValid(7));
             EXPECT_DOUBLE_EQ(d.Motion().GetHeave(0), 0.5);
             EXPECT_DOUBLE_EQ(d.Motion().GetRoll(0), -1.23);
             EXPECT_DOUBLE_EQ(d.Motion().GetPitch(0), 1.23);
         }},
        {"counts summing to 4 over three lines",
         [] {
             SensorSection s({Line(kGga)}, {Line(kMotion)}, {Line(kHdt)});
             // The counts announce four lines where three are present. The section is then refused
             // as a whole, so the three well-formed lines are not used either.
             s.counts = std::array<std::uint16_t, 4>{1, 1, 1, 1};
             return s;
         }(),
         [](CDatagramD1P& d) {
             const auto& s = d.Sensors();
             EXPECT_FALSE(s.hasPosition || s.hasZda || s.hasMotion || s.hasHeading);
             EXPECT_FALSE(d.Navigation().IsValid(7));
         }},
        {"GGA time field of 9 characters",
         {{Line(GgaSentence("GP", "123456.78", 52.5, 4.9, 1, 8, 1.0, 2.0))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        {"latitude 5230.5000 S, longitude W",
         {{Line(GgaSentence("GP", "120000.000", -52.508333333, -4.9, 1, 8, 1.0, 2.0))}, {}, {}, {}},
         [](CDatagramD1P& d) {
             // Degrees and minutes are split before the sign is applied: 52 + 30.5 / 60 =
             // 52.508333, negative for S; W does the same for the longitude.
             EXPECT_NEAR(d.Position().GetLatitude(0), -52.508333, 1e-6);
             EXPECT_NEAR(d.Position().GetLongitude(0), -4.9, 1e-6);
         }},
        {"latitude without '.'",
         {{Line(WithChecksum("$GPGGA,120000.000,52305000,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M,,"))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        {"latitude with one character before '.'",
         {{Line(WithChecksum("$GPGGA,120000.000,5.5,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M,,"))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        {"a GNSS receiver's $GN talker",
         {{Line(GgaSentence("GN", "120000.000", 52.5, 4.9, 1, 8, 1.0, 2.0))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_TRUE(d.Sensors().hasPosition); }},
        {"a wrong checksum",
         {{Line(WithChecksum("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M,,").replace(1, 2, "GN"))},
          {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        // More than 13 fields are needed: "M" (the geoid separation's unit) last is 13.
        {"a GGA of exactly 13 fields",
         {{Line(WithChecksum("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M"))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        {"a GGA of 14 fields",
         {{Line(WithChecksum("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M,"))}, {}, {}, {}},
         [](CDatagramD1P& d) {
             EXPECT_TRUE(d.Sensors().hasPosition);
             EXPECT_DOUBLE_EQ(d.Position().GetHeight(0), 3.0);
         }},
        // Numbers that are not decimal read as none: 0, or no position.
        {"a GGA altitude of inf and a geoid separation of nan",
         {{Line(WithChecksum("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,inf,M,nan,M,,"))}, {}, {}, {}},
         [](CDatagramD1P& d) {
             // An unreadable height does not cost the position: both parts read as 0 and the sum
             // is 0, where passing inf or nan on would spoil the height.
             EXPECT_TRUE(d.Sensors().hasPosition);
             EXPECT_EQ(d.Position().GetHeight(0), 0.0);
         }},
        {"a GGA altitude of 0x10",
         {{Line(WithChecksum("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,0x10,M,2.0,M,,"))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_EQ(d.Position().GetHeight(0), 2.0); }},
        // A heading that could not be read or cannot be true is no heading
        // (never a valid 0), and the decoder says which field it refused.
        {"an HDT heading of nan",
         {{}, {}, {Line(WithChecksum("$HEHDT,nan,T"))}, {}},
         [](CDatagramD1P& d) {
             EXPECT_FALSE(d.Navigation().IsValid(7));
             EXPECT_EQ(d.Sensors().refusedAngle, "heading nan");
         }},
        {"HDT headings of inf, 0x10, 1e999, 1e307, 360.5, -400 and none",
         {{},
          {},
          {Line(WithChecksum("$HEHDT,inf,T")), Line(WithChecksum("$HEHDT,0x10,T")), Line(WithChecksum("$HEHDT,1e999,T")),
           Line(WithChecksum("$HEHDT,1e307,T")), Line(WithChecksum("$HEHDT,360.5,T")),
           Line(WithChecksum("$HEHDT,-400,T")), Line(WithChecksum("$HEHDT,,T"))},
          {}},
         [](CDatagramD1P& d) {
             EXPECT_FALSE(d.Sensors().hasHeading);
             EXPECT_FALSE(d.Navigation().IsValid(7));
             // Of several refused lines the last one is kept. Here that is the line with an empty
             // field, so only the field's name and a blank remain.
             EXPECT_EQ(d.Sensors().refusedAngle, "heading ");
         }},
        {"an HDT heading of 360 and one of 1.5e2 (exponent read)",
         {{}, {}, {Line(WithChecksum("$HEHDT,360,T")), Line(WithChecksum("$HEHDT,1.5e2,T"))}, {}},
         [](CDatagramD1P& d) {
             EXPECT_TRUE(d.Navigation().IsValid(7));
             // Both lines are accepted and the later one wins, 1.5e2 being 150. The empty
             // refusedAngle below is what shows that 360 itself is still within the limit.
             EXPECT_DOUBLE_EQ(d.Navigation().GetValue(7), 150.0);
             EXPECT_TRUE(d.Sensors().refusedAngle.empty());
         }},
        // Motion fields of five characters in hundredths reach 999.99.
        {"a motion roll of 400 degrees",
         {{}, {Line(":000000 -0123F40000 -0001")}, {}, {}},
         [](CDatagramD1P& d) {
             // One angle out of range drops the whole motion line, including its readable heave
             // and pitch. The refusal quotes the raw field, 40000, and not the 400.00 degrees it
             // stands for.
             EXPECT_FALSE(d.Sensors().hasMotion);
             EXPECT_EQ(d.Sensors().refusedAngle, "roll 40000");
         }},
        {"a motion pitch that is no number",
         {{}, {Line(":000000 -0123F 0123 x0001")}, {}, {}},
         [](CDatagramD1P& d) {
             EXPECT_FALSE(d.Sensors().hasMotion);
             EXPECT_EQ(d.Sensors().refusedAngle, "pitch x0001");
         }},
        {"a motion roll of 359.99",
         {{}, {Line(":000000 -0123F35999 -0001")}, {}, {}},
         [](CDatagramD1P& d) {
             EXPECT_TRUE(d.Sensors().hasMotion);
             EXPECT_DOUBLE_EQ(d.Motion().GetRoll(0), 359.99);
         }},
        {"a sentence without checksum",
         {{Line("$GPGGA,120000.000,5230.5000,N,00454.0000,E,1,08,0.9,1.0,M,2.0,M,,")}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_TRUE(d.Sensors().hasPosition); }},
        {"ZDA seconds 59.9996 carry into the next minute",
         {{Line(ZdaSentence("GP", "115959.9996", 15, 12, 2026))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_EQ(Text(d.Sensors().zdaTime), "2026-12-15 12:00:00.000"); }},
        {"ZDA seconds 07.1 give 100 ms",
         {{Line(ZdaSentence("GP", "115907.1", 15, 12, 2026))}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_EQ(Text(d.Sensors().zdaTime), "2026-12-15 11:59:07.100"); }},
        {"two motion lines: only the second",
         {{}, {Line(MotionString(9.0, 9.0, 9.0)), Line(":000000 -0123F 0123 -0001")}, {}, {}},
         [](CDatagramD1P& d) {
             // The fields are hundredths in fixed columns: -0123 is -1.23, a blank followed by
             // 0123 is 1.23 and -0001 is -0.01. The 9.0 values of the first line must have left no
             // trace.
             EXPECT_DOUBLE_EQ(d.Motion().GetHeave(0), -1.23);
             EXPECT_DOUBLE_EQ(d.Motion().GetRoll(0), 1.23);
             EXPECT_DOUBLE_EQ(d.Motion().GetPitch(0), -0.01);
         }},
        {"a short motion line",
         {{}, {Line(":000000 -0123F 0123 -00")}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasMotion); }},
        {"a line shorter than its stamp", {{"1512202612"}, {}, {}, {}},
         [](CDatagramD1P& d) { EXPECT_FALSE(d.Sensors().hasPosition); }},
        {"an HDT heading from any talker",
         {{}, {}, {Line(HdtSentence("GP", 271.5))}, {}},
         [](CDatagramD1P& d) { EXPECT_DOUBLE_EQ(d.Navigation().GetValue(7), 271.5); }},
        {"further lines are counted, not read",
         {{}, {}, {}, {Line(kHdt), Line(kGga)}},
         [](CDatagramD1P& d) {
             // The heading and GGA here are well formed and would be accepted in their own groups;
             // in the fourth group they are left unread.
             EXPECT_FALSE(d.Sensors().hasPosition);
             EXPECT_FALSE(d.Sensors().hasHeading);
         }},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Datagram d = Ping();
        d.external = c.section;
        // A fresh decoder for each row is essential: sensor values outlive a ping, so a shared one
        // would let an earlier row's position or heading satisfy or break a later check.
        CDatagramD1P decoder;
        // The rows that check times expect those of the sentences. What happens with this switch
        // off has its own test further down.
        decoder.useMessageTime = true;
        CDrvInputMultibeamX::PingEntry ping;
        ASSERT_TRUE(Decode(decoder, Build(d), ping).ok);
        c.check(decoder);
    }
}

// Sensor values are state of the decoder, not of a ping. The second ping has no external section
// and must neither clear the heading and position nor add a second position entry.
TEST(DatagramD1PTest, APingWithoutTheSectionKeepsTheLastSensorValues) {
    CDatagramD1P decoder;
    CDrvInputMultibeamX::PingEntry ping;
    Datagram with = Ping();
    with.external = SensorSection{{Line(kGga)}, {}, {Line(kHdt)}, {}};
    ASSERT_TRUE(Decode(decoder, Build(with), ping).ok);
    ASSERT_TRUE(Decode(decoder, Build(Ping()), ping).ok);
    EXPECT_TRUE(decoder.Navigation().IsValid(7));
    EXPECT_DOUBLE_EQ(decoder.Navigation().GetValue(7), 123.45);
    EXPECT_EQ(decoder.Position().GetCount(), 1);
}

// Around midnight the stamp and the sentence can fall on different days. With a stamp of
// 00:00:00.100 on the 16th, a time of 23:59:59.900 lies almost a day ahead if put on the 16th but
// only 0.2 s back on the 15th, so the 15th is chosen.
TEST(DatagramD1PTest, TimesOfTheDayAreOnTheDayNearestTheLinesStamp) {
    struct Case {
        const char* name;
        std::string stamp;
        std::string ggaTime, zdaTime;
        const char* expected;
        double delay;  // stamp minus ZDA time
    };
    const Case cases[] = {
        {"late sentence in a line of the next day", TimeText(2026, 12, 16, 0, 0, 0, 100), "235959.900", "235959.90",
         "2026-12-15 23:59:59.900", 0.2},
        {"early sentence in a line of the day before", TimeText(2026, 12, 15, 23, 59, 59, 900), "000000.100",
         "000000.10", "2026-12-16 00:00:00.100", -0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Datagram d = Ping();
        // The ZDA is given the date 1 January, far from the expected December day. The result can
        // only match if the date comes from the stamp and the sentence supplies just the time of
        // day.
        d.external = SensorSection{{Line(GgaSentence("GP", c.ggaTime, 52.5, 4.9, 1, 8, 1.0, 2.0), c.stamp),
                                    Line(ZdaSentence("GP", c.zdaTime, 1, 1, 2026), c.stamp)},
                                   {}, {}, {}};
        CDatagramD1P decoder;
        decoder.useMessageTime = true;
        CDrvInputMultibeamX::PingEntry ping;
        ASSERT_TRUE(Decode(decoder, Build(d), ping).ok);
        EXPECT_EQ(Text(decoder.Position().GetTime(0)), c.expected);
        EXPECT_EQ(Text(decoder.Timetag().GetTime()), c.expected);
        // The delay is signed: a sentence later than its stamp gives -0.2. The tolerance is needed
        // because 0.2 has no exact binary form.
        EXPECT_NEAR(decoder.GetTimetagDelay(), c.delay, 1e-6);
    }
}

// With message time off, position, motion and heading are all dated by the receive time, although
// the lines carry stamps and the GGA a time of its own.
TEST(DatagramD1PTest, TimesFollowTheReceiveTimeWithoutMessageTime) {
    Datagram d = Ping();
    d.external = SensorSection{{Line(kGga)}, {Line(kMotion)}, {Line(kHdt)}, {}};
    CDatagramD1P decoder;
    CDrvInputMultibeamX::PingEntry ping;
    ASSERT_TRUE(Decode(decoder, Build(d), ping).ok);
    EXPECT_EQ(Text(decoder.Position().GetTime(0)), Text(kReceived));
    EXPECT_EQ(Text(decoder.Motion().GetTime(0)), Text(kReceived));
    EXPECT_EQ(Text(decoder.Navigation().GetTime(7)), Text(kReceived));
    // A year of 0 is how an unset time is recognised: the GGA's time is not offered as a fix time
    // in this mode.
    EXPECT_EQ(decoder.Position().GetFixTime(0).wYear, 0);
}

// The text is day, month, year, hour, minute, second and milliseconds, then one digit of tenths of
// a millisecond. All zeros or non-digits in the day give a time with year 0 instead of a made-up
// date.
TEST(DatagramD1PTest, TimeText) {
    EXPECT_EQ(Text(ParseTimeTextSystem("150120261314151234")), "2026-01-15 13:14:15.123");
    EXPECT_EQ(ParseTimeTextSystem("000000000000000000").wYear, 0);
    EXPECT_EQ(ParseTimeTextSystem("xx0120261314151234").wYear, 0);
    // Reading the parts is more lenient than making a time of them: the milliseconds field 12x
    // gives 12, its leading digits, and the tenths digit behind it is still read from its own
    // place.
    const TimeTextParts p = ReadTimeTextParts("1501202613141512x4");
    EXPECT_EQ(p.milliseconds, 12);
    EXPECT_EQ(p.tenths, 4);
}

}  // namespace
