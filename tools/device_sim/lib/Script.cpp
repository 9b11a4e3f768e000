/*
 * Turns the options and a ping index into the list of datagrams to send, in sending order.
 * MakePing converts the index to a time, has the Build functions make the datagrams for that time,
 * splits them where needed and wraps them as labelled items with channel and unit. Time stamps
 * come from StampAt and positions from FixAt throughout, so the datagrams of a ping agree with one
 * another. No state is kept between calls, so pings can be made in whatever order is wanted.
 */
#include "tools/device_sim/lib/DeviceSim.h"

#include "tools/kmall_builder/KmallBuilder.h"

#include <cmath>
#include <cstdio>

namespace Orv::Tools::DeviceSim {

namespace KB = Orv::Tools::KmallBuilder;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111320.0;
constexpr std::uint32_t kDefaultStart = 1700000000;
// A UDP datagram must stay below 65507 bytes of payload.
constexpr std::size_t kMaxUdpDatagram = 65000;

// Seconds of simulated time between pings. A rate of 0 means sending without pauses, but the
// stamps still have to advance, so 0.1 s is used then.
double Interval(const Options& o) { return o.rate > 0.0 ? 1.0 / o.rate : 0.1; }

struct Stamp {
    std::uint32_t seconds;
    std::uint32_t nanoseconds;
};

// Splits start plus t into whole seconds and nanoseconds. The fraction is rounded, so it can reach
// a full second: t = 1.9999999999 rounds to 1000000000 ns, which the carry below turns into second
// 2 and 0 ns.
Stamp StampAt(const Options& o, double t)
{
    const double start = o.startTime ? o.startTime : kDefaultStart;
    const double whole = std::floor(t);
    auto ns = static_cast<std::uint32_t>(std::llround((t - whole) * 1e9));
    auto s = static_cast<std::uint32_t>(start + whole);
    if (ns >= 1'000'000'000u) {
        ns -= 1'000'000'000u;
        ++s;
    }
    return {s, ns};
}

struct Fix {
    double latitude;
    double longitude;
};

// Moves from the start position along a constant course, treating the earth as flat around it. At
// speed 5 and course 0, 60 s give 300 m, or about 0.0027 degrees of latitude. A degree of
// longitude is shortened by the cosine of the starting latitude, which keeps the track straight.
Fix FixAt(const Options& o, double t)
{
    const double along = o.speed * t;
    const double c = o.course * kPi / 180.0;
    const double lat = o.latitude + along * std::cos(c) / kMetresPerDegree;
    const double lon = o.longitude + along * std::sin(c) / (kMetresPerDegree * std::cos(o.latitude * kPi / 180.0));
    return {lat, lon};
}

KB::Header HeaderAt(const char* type, std::uint8_t version, const Options& o, double t)
{
    const Stamp s = StampAt(o, t);
    KB::Header h{type, version};
    h.seconds = s.seconds;
    h.nanoseconds = s.nanoseconds;
    return h;
}

// Gives the datagram whole when partitions is 0 or 1. For UDP and multicast, one part above the
// limit discards the requested count, and the original datagram is split by size instead; TCP has
// no such limit.
std::vector<KB::Bytes> Partitions(const Options& o, const KB::Bytes& datagram)
{
    std::vector<KB::Bytes> parts;
    if (o.partitions > 1)
        parts = KB::SplitIntoPartitions(datagram, o.partitions);
    else
        parts.push_back(datagram);
    if (o.transport != Transport::Tcp) {
        bool tooLong = false;
        for (const KB::Bytes& p : parts) tooLong = tooLong || p.size() > kMaxUdpDatagram;
        if (tooLong) parts = KB::SplitBySize(datagram, kMaxUdpDatagram);
    }
    return parts;
}

// Builds labels for the log such as "#MRZ 2/3 secondary duplicate"; the part number is left out
// when there is one part.
void AddParts(std::vector<Item>& out, const std::vector<KB::Bytes>& parts, Channel channel, bool secondary,
              Kind kind, const std::string& type)
{
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Item item{parts[k], channel, secondary, kind, type};
        if (parts.size() > 1) {
            item.label.append(1, ' ').append(std::to_string(k + 1)).append(1, '/');
            item.label.append(std::to_string(parts.size()));
        }
        if (secondary) item.label += " secondary";
        if (kind == Kind::Duplicate) item.label += " duplicate";
        out.push_back(std::move(item));
    }
}

const char* CorruptionName(Corruption c)
{
    switch (c) {
    case Corruption::Truncated: return "truncated";
    case Corruption::Oversized: return "oversized";
    case Corruption::BadTail: return "bad-tail";
    case Corruption::BadStart: return "bad-start";
    case Corruption::LowerCase: return "lower-case";
    case Corruption::Mixed: return "mixed";
    }
    return "?";
}

// Works on its own copy, so the caller's datagram stays intact for the good send that follows.
KB::Bytes Corrupted(KB::Bytes datagram, Corruption c, std::uint32_t oversizeBy)
{
    switch (c) {
    case Corruption::Truncated: return KB::Corrupt(std::move(datagram), KB::Fault::Truncated);
    case Corruption::Oversized:
        // Writes a length larger than the data while the bytes sent stay the same in number: 1000
        // bytes with oversizeBy 500 claim 1500.
        KB::PatchU32(datagram, 0, static_cast<std::uint32_t>(datagram.size() + oversizeBy));
        return datagram;
    case Corruption::BadTail: return KB::Corrupt(std::move(datagram), KB::Fault::BadTail);
    case Corruption::BadStart: return KB::Corrupt(std::move(datagram), KB::Fault::BadStart);
    case Corruption::LowerCase:
    // LowerCase is handled by the return after the switch. Mixed would end there too, but
    // CorruptionFor has already replaced it with a concrete kind.
    case Corruption::Mixed: break;
    }
    return KB::Corrupt(std::move(datagram), KB::Fault::LowerCaseType);
}

KB::Bytes BuildMrz(const Options& o, std::uint32_t index, double t, bool secondary)
{
    KB::Mrz mrz;
    mrz.header = HeaderAt("#MRZ", 3, o, t);
    mrz.header.systemId = secondary ? 1 : 0;
    // The counter has 16 bits and wraps: index 65536 gives 0 again.
    mrz.common.pingCounter = static_cast<std::uint16_t>(index & 0xFFFFu);
    // With a secondary unit both datagrams announce two fans and differ in the index, 0 or 1, so a
    // receiver can pair them under the same ping counter.
    mrz.common.rxFansPerPing = o.secondary ? 2 : 1;
    mrz.common.rxFanIndex = secondary ? 1 : 0;
    mrz.common.rxTransducerIndex = secondary ? 1 : 0;
    mrz.common.numRxTransducers = o.secondary ? 2 : 1;
    mrz.soundings = KB::MakeSoundings(o.beams);
    // A flat seabed at the given depth below the transducer.
    for (KB::MrzSounding& s : mrz.soundings) {
        const double angle = s.beamAngleReRx * kPi / 180.0;
        // The slant range is depth / cos(angle), covered twice at 1500 m/s. A depth of 75 m gives
        // 0.1 s straight down and 0.2 s at 60 degrees.
        s.twoWayTravelTime = static_cast<float>(2.0 * o.depth / (1500.0 * std::cos(angle)));
    }
    return KB::Build(mrz);
}

// Counter, time and fan numbering follow BuildMrz, so water column and soundings of a ping can be
// matched.
KB::Bytes BuildMwc(const Options& o, std::uint32_t index, double t, bool secondary)
{
    KB::Mwc mwc;
    mwc.header = HeaderAt("#MWC", 2, o, t);
    mwc.header.systemId = secondary ? 1 : 0;
    mwc.common.pingCounter = static_cast<std::uint16_t>(index & 0xFFFFu);
    mwc.common.rxFansPerPing = o.secondary ? 2 : 1;
    mwc.common.rxFanIndex = secondary ? 1 : 0;
    mwc.common.rxTransducerIndex = secondary ? 1 : 0;
    mwc.common.numRxTransducers = o.secondary ? 2 : 1;
    mwc.beams = KB::MakeBeams(o.beams, o.mwcSamples);
    return KB::Build(mwc);
}

KB::Bytes BuildSkm(const Options& o, double t)
{
    KB::Skm skm;
    skm.header = HeaderAt("#SKM", 1, o, t);
    skm.samples = KB::MakeSamples(o.skmSamples);
    // Spreads the samples over one ping interval without reaching the next ping: at a rate of 10
    // with 10 samples the step is 0.01 s, and the last sample lies 0.09 s after t. The test avoids
    // dividing by zero samples.
    const double step = o.skmSamples ? Interval(o) / o.skmSamples : 0.0;
    for (std::size_t j = 0; j < skm.samples.size(); ++j) {
        KB::SkmSample& s = skm.samples[j];
        const double ts = t + step * static_cast<double>(j);
        const Stamp st = StampAt(o, ts);
        const Fix fix = FixAt(o, ts);
        s.seconds = st.seconds;
        s.nanoseconds = st.nanoseconds;
        s.latitude = fix.latitude;
        s.longitude = fix.longitude;
        s.ellipsoidHeight = 40.0f;
        const double w = 2.0 * kPi * ts / 8.0;  // an 8-second swell
        s.roll = static_cast<float>(2.0 * std::sin(w));
        s.pitch = static_cast<float>(1.0 * std::cos(w));
        s.heave = static_cast<float>(0.3 * std::sin(w));
        // Adding 360 before fmod keeps the heading from going negative: course 0 with a swing of
        // -0.5 becomes 359.5.
        s.heading = static_cast<float>(std::fmod(o.course + 0.5 * std::sin(w) + 360.0, 360.0));
        const double c = o.course * kPi / 180.0;
        s.velocityNorth = static_cast<float>(o.speed * std::cos(c));
        s.velocityEast = static_cast<float>(o.speed * std::sin(c));
        s.velocityDown = 0.0f;
        // Delayed heave refers to 3 s earlier, held at the start of the run: a sample at 1 s gets
        // the stamp of 0 s.
        const Stamp delayed = StampAt(o, ts - 3.0 < 0.0 ? 0.0 : ts - 3.0);
        s.delayedHeaveSeconds = delayed.seconds;
        s.delayedHeaveNanoseconds = delayed.nanoseconds;
        // The heave formula shifted back by 3 of the 8 seconds of a swell.
        s.delayedHeave = static_cast<float>(0.3 * std::sin(w - 2.0 * kPi * 3.0 / 8.0));
    }
    return KB::Build(skm);
}

KB::Bytes BuildSpo(const Options& o, double t)
{
    KB::Spo spo;
    spo.header = HeaderAt("#SPO", 0, o, t);
    const Stamp st = StampAt(o, t);
    const Fix fix = FixAt(o, t);
    spo.timeFromSensorSeconds = st.seconds;
    spo.timeFromSensorNanoseconds = st.nanoseconds;
    spo.posFixQuality = 0.5f;
    spo.latitude = fix.latitude;
    spo.longitude = fix.longitude;
    spo.speedOverGround = static_cast<float>(o.speed);
    spo.courseOverGround = static_cast<float>(o.course);
    spo.ellipsoidHeightReRefPoint = 40.0f;
    // The text is made from the same options and time as the numeric fields, so both describe the
    // same fix.
    spo.positionText = PositionText(o, t);
    return KB::Build(spo);
}

KB::Bytes BuildScl(const Options& o, double t)
{
    KB::Scl scl;
    scl.header = HeaderAt("#SCL", 0, o, t);
    const Stamp st = StampAt(o, t);
    char text[64];
    // The nanoseconds are padded to nine digits, as 5000000 ns must read .005000000 and not
    // .5000000.
    std::snprintf(text, sizeof text, "PU clock %u.%09u", st.seconds, st.nanoseconds);
    scl.clockText = text;
    return KB::Build(scl);
}

}  // namespace

// Offset from the base port for a channel. For TCP the unit does not matter, because the secondary
// unit listens on its own address. For UDP both units share one destination address, so the
// secondary is moved up by 100; Other has a single port for both.
std::uint16_t PortOffset(Transport transport, Channel channel, bool secondary)
{
    if (transport == Transport::Tcp) {
        switch (channel) {
        case Channel::Other: return 0;
        case Channel::Mwc: return 1;
        case Channel::Mrz: return 2;
        }
        return 0;
    }
    switch (channel) {
    case Channel::Mrz: return secondary ? 100 : 0;
    case Channel::Mwc: return secondary ? 101 : 1;
    case Channel::Other: return 2;
    }
    return 2;
}

std::string PositionText(const Options& o, double t)
{
    const Fix fix = FixAt(o, t);
    const Stamp st = StampAt(o, t);
    // Seconds since midnight UTC, despite the name: 1700000000 leaves 80000, which is 22:13:20 and
    // is printed as 221320.00.
    const std::uint32_t day = st.seconds % 86400u;
    const double secondOfMinute = (day % 60u) + st.nanoseconds * 1e-9;
    const double lat = std::fabs(fix.latitude);
    const double lon = std::fabs(fix.longitude);
    // Splits into whole degrees and decimal minutes, so latitude 59.5 is printed as 5930.00000.
    // The sign was removed above and is carried by the hemisphere letter.
    const int latDeg = static_cast<int>(lat);
    const int lonDeg = static_cast<int>(lon);
    char body[128];
    std::snprintf(body, sizeof body, "GPGGA,%02u%02u%05.2f,%02d%08.5f,%c,%03d%08.5f,%c,1,12,0.8,10.000,M,30.000,M,,",
                  day / 3600u, (day / 60u) % 60u, secondOfMinute, latDeg, (lat - latDeg) * 60.0,
                  fix.latitude < 0 ? 'S' : 'N', lonDeg, (lon - lonDeg) * 60.0, fix.longitude < 0 ? 'W' : 'E');
    // The NMEA checksum is the XOR of the characters between '$' and '*', which is why the body is
    // formatted without them first.
    unsigned checksum = 0;
    for (const char* p = body; *p; ++p) checksum ^= static_cast<unsigned char>(*p);
    char text[160];
    // The translator adds the line end itself.
    std::snprintf(text, sizeof text, "$%s*%02X", body, checksum);
    return text;
}

// For Mixed, n counts the corrupted datagrams and not the pings, so the five kinds come round in
// turn whatever the corruption interval is.
Corruption CorruptionFor(const Options& o, std::uint32_t n)
{
    if (o.corruption != Corruption::Mixed) return o.corruption;
    static constexpr Corruption kinds[] = {Corruption::Truncated, Corruption::Oversized, Corruption::BadTail,
                                           Corruption::BadStart, Corruption::LowerCase};
    return kinds[n % 5];
}

std::vector<Item> MakePing(const Options& o, std::uint32_t index)
{
    // Derived from the index and not from the clock, so the stamps stay evenly spaced even when
    // sending runs late.
    const double t = Interval(o) * index;
    std::vector<Item> out;
    // Ping 0 carries one, since the plain index is tested here. The corrupt and duplicate tests
    // below use index + 1, so an interval of 4 hits pings 3, 7 and 11.
    if (o.sclEvery && index % o.sclEvery == 0) out.push_back({BuildScl(o, t), Channel::Other, false, Kind::Good, "#SCL"});
    out.push_back({BuildSkm(o, t), Channel::Other, false, Kind::Good, "#SKM"});
    out.push_back({BuildSpo(o, t), Channel::Other, false, Kind::Good, "#SPO"});

    const std::vector<KB::Bytes> mrz = Partitions(o, BuildMrz(o, index, t, false));
    if (o.corruptEvery && (index + 1) % o.corruptEvery == 0) {
        const Corruption c = CorruptionFor(o, (index + 1) / o.corruptEvery - 1);
        // An additional item ahead of the good ones, made from the first partition. The intact
        // datagram still follows, so the receiver can show that it recovers.
        out.push_back({Corrupted(mrz.front(), c, o.oversizeBy), Channel::Mrz, false, Kind::Corrupt,
                       std::string("#MRZ corrupt ") + CorruptionName(c)});
    }
    AddParts(out, mrz, Channel::Mrz, false, Kind::Good, "#MRZ");
    if (o.duplicateEvery && (index + 1) % o.duplicateEvery == 0)
        AddParts(out, mrz, Channel::Mrz, false, Kind::Duplicate, "#MRZ");
    // A sample count of 0 turns the water column datagrams off for both units.
    if (o.mwcSamples) AddParts(out, Partitions(o, BuildMwc(o, index, t, false)), Channel::Mwc, false, Kind::Good, "#MWC");

    // Built with the same index and time as the primary unit, so both halves carry the same ping
    // counter and stamp.
    if (o.secondary) {
        AddParts(out, Partitions(o, BuildMrz(o, index, t, true)), Channel::Mrz, true, Kind::Good, "#MRZ");
        if (o.mwcSamples)
            AddParts(out, Partitions(o, BuildMwc(o, index, t, true)), Channel::Mwc, true, Kind::Good, "#MWC");
    }
    return out;
}

}  // namespace Orv::Tools::DeviceSim
