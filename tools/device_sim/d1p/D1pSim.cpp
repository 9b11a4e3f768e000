#include "tools/device_sim/d1p/D1pSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <thread>

namespace Orv::Tools::DeviceSim::D1p {

namespace DB = Orv::Tools::D1pBuilder;

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kSoundVelocity = 1500.0;
constexpr std::uint8_t kUnknownHead = 7;

bool ToUnsigned(const std::string& text, unsigned long long& out, unsigned long long max) {
    unsigned long long v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v > max) return false;
    out = v;
    return true;
}

bool ToDouble(const std::string& text, double& out, double min, double max) {
    std::istringstream in(text);
    double v = 0.0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

// The ping's UTC time, broken down, milliseconds rounded.
struct Stamp {
    int year, month, day, hour, minute, second, milliseconds;
};
Stamp StampAt(double unixSeconds) {
    const double whole = std::floor(unixSeconds);
    int ms = static_cast<int>(std::lround((unixSeconds - whole) * 1000.0));
    auto t = static_cast<std::time_t>(whole);
    if (ms >= 1000) {
        ms -= 1000;
        ++t;
    }
    std::tm tm{};
    gmtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}
std::string StampText(const Stamp& s) {
    return DB::TimeText(s.year, s.month, s.day, s.hour, s.minute, s.second, s.milliseconds);
}
std::string NmeaTime(const Stamp& s, int decimals) {
    char text[24];
    if (decimals == 3)
        std::snprintf(text, sizeof text, "%02d%02d%02d.%03d", s.hour, s.minute, s.second, s.milliseconds);
    else
        std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", s.hour, s.minute, s.second, s.milliseconds / 10);
    return text;
}

double StartSeconds(const Options& o) {
    static const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return o.startTime ? static_cast<double>(o.startTime) : now;
}
double Interval(const Options& o) { return o.rate > 0.0 ? 1.0 / o.rate : 0.1; }

}  // namespace

const char* BadName(Bad kind) {
    switch (kind) {
    case Bad::Truncated: return "truncated";
    case Bad::Short: return "short";
    case Bad::HugeLength: return "huge-length";
    case Bad::WrappingOffset: return "wrapping-offset";
    case Bad::HostileCount: return "hostile-count";
    case Bad::UnknownHead: return "unknown-head";
    case Bad::BadStart: return "bad-start";
    case Bad::Count: break;
    }
    return "?";
}

std::string Usage() {
    return "usage: orv-device-sim --device d1p [options]\n"
           "Plays a survey line of Imagenex D1P datagrams over UDP to loopback and stops after the last ping or "
           "--seconds.\n"
           "  --host ADDR        destination, a loopback address (127.0.0.1)\n"
           "  --port P           destination port (4040)\n"
           "  --count N          pings (10)\n"
           "  --rate HZ          pings per second, 0 without pause (10)\n"
           "  --beams N          beams per ping, 1 to 2000 (256)\n"
           "  --head K           byte 3 of every datagram (0)\n"
           "  --bad-every N      a bad datagram before every N-th ping, the kinds in turn: truncated, short,\n"
           "                     huge-length, wrapping-offset, hostile-count, unknown-head,\n"
           "                     bad-start (0: none)\n"
           "  --no-external      datagrams without the external sensor section\n"
           "  --talker XX        talker of the GGA and ZDA sentences (GP)\n"
           "  --seconds S        time limit of the run (60)\n"
           "  --delay S          pause before the first datagram (0)\n"
           "  --start-time T     time of the first ping, Unix seconds (now)\n"
           "  --verbose          one line per datagram on stderr\n";
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg == "--no-external") {
            o.noExternal = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + arg;
            return std::nullopt;
        }
        const std::string value = argv[++i];
        unsigned long long n = 0;
        bool ok = true;
        if (arg == "--host") {
            in_addr a{};
            ok = inet_pton(AF_INET, value.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
            o.host = value;
        } else if (arg == "--port") {
            ok = ToUnsigned(value, n, 65535) && n > 0;
            o.port = static_cast<std::uint16_t>(n);
        } else if (arg == "--count") {
            ok = ToUnsigned(value, n, 10000000);
            o.count = static_cast<std::uint32_t>(n);
        } else if (arg == "--rate") {
            ok = ToDouble(value, o.rate, 0.0, 10000.0);
        } else if (arg == "--beams") {
            ok = ToUnsigned(value, n, 2000) && n > 0;
            o.beams = static_cast<std::uint32_t>(n);
        } else if (arg == "--head") {
            ok = ToUnsigned(value, n, 255);
            o.head = static_cast<std::uint8_t>(n);
        } else if (arg == "--bad-every") {
            ok = ToUnsigned(value, n, 1000000);
            o.badEvery = static_cast<std::uint32_t>(n);
        } else if (arg == "--talker") {
            ok = value.size() == 2;
            o.talker = value;
        } else if (arg == "--seconds") {
            ok = ToDouble(value, o.seconds, 0.0, 86400.0);
        } else if (arg == "--delay") {
            ok = ToDouble(value, o.delay, 0.0, 3600.0);
        } else if (arg == "--start-time") {
            ok = ToUnsigned(value, n, 0xFFFFFFFFull);
            o.startTime = static_cast<std::uint32_t>(n);
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return std::nullopt;
        }
    }
    return o;
}

DB::Datagram PingDatagram(const Options& o, std::uint32_t index) {
    const double t = index * Interval(o);
    const Stamp ping = StampAt(StartSeconds(o) + t);
    // The receiver's fix and clock a little before the ping.
    const Stamp fix = StampAt(StartSeconds(o) + t - 0.05);
    const Stamp clock = StampAt(StartSeconds(o) + t - 0.1);

    DB::Datagram d;
    d.sonarType = o.head;
    d.timeText = StampText(ping);
    d.pingNumber = static_cast<std::int32_t>(index + 1);
    d.soundVelo = static_cast<float>(kSoundVelocity);
    d.repetitionRate = static_cast<float>(o.rate > 0.0 ? o.rate : 10.0);
    d.altitude = static_cast<float>(o.depth);
    d.startAngle = -60.0f;
    d.angleIncrement = o.beams > 1 ? 120.0f / static_cast<float>(o.beams - 1) : 0.0f;
    d.status[1] = 1;
    for (std::uint32_t b = 0; b < o.beams; ++b) {
        const double angle = (-60.0 + d.angleIncrement * b) * kPi / 180.0;
        // Two-way travel path to a flat seabed, as the range the decoder divides by the sound velocity.
        const double slant = o.depth / std::cos(angle);
        d.beams.push_back({static_cast<float>(2.0 * slant), 100 + (b % 50), 1, 0});
    }
    if (!o.noExternal) {
        const double along = o.speed * t;
        const double c = o.course * kPi / 180.0;
        const double lat = o.latitude + along * std::cos(c) / kMetresPerDegree;
        const double lon = o.longitude + along * std::sin(c) / (kMetresPerDegree * std::cos(o.latitude * kPi / 180.0));
        const double heave = 0.2 * std::sin(2.0 * kPi * t / 8.0);
        const double roll = 2.0 * std::sin(2.0 * kPi * t / 6.0);
        const double pitch = 1.0 * std::sin(2.0 * kPi * t / 7.0);
        const std::string stamp = StampText(ping);
        DB::SensorSection s;
        s.position = {DB::SensorLine(stamp, DB::GgaSentence(o.talker, NmeaTime(fix, 3), lat, lon, 4, 14, 1.5, 45.0)),
                      DB::SensorLine(stamp, DB::ZdaSentence(o.talker, NmeaTime(clock, 2), clock.day, clock.month,
                                                            clock.year))};
        s.motion = {DB::SensorLine(stamp, DB::MotionString(heave, roll, pitch))};
        s.heading = {DB::SensorLine(stamp, DB::HdtSentence("HE", o.course))};
        d.external = s;
    }
    return d;
}

std::vector<Item> MakePing(const Options& o, std::uint32_t index) {
    std::vector<Item> items;
    const DB::Datagram good = PingDatagram(o, index);
    if (o.badEvery != 0 && (index + 1) % o.badEvery == 0) {
        const auto kind = static_cast<Bad>(((index + 1) / o.badEvery - 1) % static_cast<std::uint32_t>(Bad::Count));
        DB::Datagram d = good;
        Bytes bytes;
        switch (kind) {
        case Bad::Truncated:
            bytes = DB::Build(d);
            bytes.resize(bytes.size() - 100);
            break;
        case Bad::Short:
            d.totalBytes = 600;
            bytes = DB::Build(d);
            bytes.resize(600);
            break;
        case Bad::HugeLength:
            d.totalBytes = 0x7FFFFFF0u;
            bytes = DB::Build(d);
            break;
        case Bad::WrappingOffset:
            d.profileOffset = 0xFFFFFF00u;
            d.profileLength = 0x200u;
            bytes = DB::Build(d);
            break;
        case Bad::HostileCount:
            d.beamCount = 0xFFFF;
            bytes = DB::Build(d);
            break;
        case Bad::UnknownHead:
            d.sonarType = kUnknownHead;
            bytes = DB::Build(d);
            break;
        case Bad::BadStart:
        case Bad::Count:
            bytes = DB::Build(d);
            bytes[2] = 'X';
            break;
        }
        items.push_back({std::move(bytes), true, std::string("bad ") + BadName(kind)});
    }
    items.push_back({DB::Build(good), false, "ping " + std::to_string(good.pingNumber)});
    return items;
}

Stats Play(const Options& o, std::ostream& log, const std::atomic<bool>* stop) {
    Stats stats;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log << "orv-device-sim: socket: " << std::strerror(errno) << "\n";
        stats.failed = true;
        return stats;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(o.port);
    ::inet_pton(AF_INET, o.host.c_str(), &to.sin_addr);

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    auto sleepUntil = [&](Clock::time_point when) {
        while (Clock::now() < when && !(stop && stop->load()))
            std::this_thread::sleep_for(std::min<Clock::duration>(when - Clock::now(), std::chrono::milliseconds(20)));
    };
    const Clock::time_point first =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.delay));
    sleepUntil(std::min(first, deadline));
    for (std::uint32_t i = 0; i < o.count; ++i) {
        if (o.rate > 0.0)
            sleepUntil(std::min(deadline, first + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(i / o.rate))));
        if ((stop && stop->load()) || Clock::now() >= deadline) {
            stats.timeLimit = Clock::now() >= deadline;
            break;
        }
        for (const Item& item : MakePing(o, i)) {
            const ssize_t sent = ::sendto(fd, item.bytes.data(), item.bytes.size(), 0,
                                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
            if (sent != static_cast<ssize_t>(item.bytes.size())) {
                ++stats.lost;
                continue;
            }
            ++stats.datagrams;
            stats.bytes += item.bytes.size();
            if (item.bad) ++stats.bad;
            if (o.verbose) log << "orv-device-sim: " << item.label << " " << item.bytes.size() << " bytes\n";
        }
        ++stats.pings;
    }
    ::close(fd);
    return stats;
}

std::string Summary(const Stats& s) {
    std::ostringstream out;
    out << "orv-device-sim: sent " << s.datagrams << " D1P datagrams (" << s.bytes << " bytes), " << s.pings
        << " pings, " << s.bad << " bad, " << s.lost << " lost";
    if (s.timeLimit) out << "; stopped at the time limit";
    if (s.failed) out << "; failed";
    return out.str();
}

int Main(int argc, char** argv) {
    std::string error;
    const std::optional<Options> options = ParseOptions(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::cout << Usage();
            return 0;
        }
        std::cerr << "orv-device-sim: " << error << "\n" << Usage();
        return 2;
    }
    const Stats stats = Play(*options, std::cerr);
    std::cout << Summary(stats) << std::endl;
    return stats.failed ? 1 : 0;
}

}  // namespace Orv::Tools::DeviceSim::D1p
