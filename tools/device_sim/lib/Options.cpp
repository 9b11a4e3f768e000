#include "tools/device_sim/lib/DeviceSim.h"

#include <arpa/inet.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace Orv::Tools::DeviceSim {

namespace {

std::optional<std::uint32_t> Ipv4(const std::string& text)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
    return ntohl(a.s_addr);
}

bool IsLoopback(std::uint32_t a) { return (a >> 24) == 127; }
bool IsMulticast(std::uint32_t a) { return (a >> 28) == 0xE; }

template <class T>
bool ToUnsigned(const std::string& text, T& out, T max)
{
    unsigned long long v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v > max) return false;
    out = static_cast<T>(v);
    return true;
}

bool ToDouble(const std::string& text, double& out, double min, double max)
{
    std::istringstream in(text);
    double v = 0.0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

std::string Usage()
{
    return "usage: orv-device-sim [options]\n"
           "Plays a survey line of KMALL datagrams to loopback and stops after the last ping or --seconds.\n"
           "  --transport udp|mcast|tcp   how the datagrams travel (udp)\n"
           "  --host ADDR        udp: destination; mcast: group; tcp: address listened on (127.0.0.1)\n"
           "  --source ADDR      udp/mcast: address the primary unit sends from, the secondary from ADDR+1\n"
           "  --port P           base port (20000). udp/mcast: #MRZ P, #MWC P+1, other P+2, secondary\n"
           "                     #MRZ P+100, #MWC P+101; tcp: other P, #MWC P+1, #MRZ P+2, secondary\n"
           "                     unit on HOST+1 at P+1 and P+2\n"
           "  --secondary        a secondary processing unit sends #MRZ (and #MWC) as the second fan\n"
           "  --count N          pings (10)\n"
           "  --rate HZ          pings per second, 0 without pause (10)\n"
           "  --beams N          soundings per ping and beams per #MWC (256)\n"
           "  --partitions N     #MRZ and #MWC partitions (1; udp adds more where one would not fit)\n"
           "  --skm-samples N    attitude samples per ping in one #SKM (10)\n"
           "  --mwc-samples N    samples per #MWC beam, 0 for no #MWC (0)\n"
           "  --scl-every N      one #SCL every N pings, 0 for none (10)\n"
           "  --duplicate-every N  every N-th ping's #MRZ (all partitions) is sent twice (0: never)\n"
           "  --corrupt-every N  every N-th ping's #MRZ is preceded by a corrupted copy (0: never)\n"
           "  --corruption KIND  truncated|oversized|bad-tail|bad-start|lower-case|mixed (mixed: in turn)\n"
           "  --oversize-by N    bytes an oversized length claims beyond the datagram (1024)\n"
           "  --seconds S        time limit of the whole run, waits included (60)\n"
           "  --delay S          pause before the first datagram (0)\n"
           "  --tcp-wait S       tcp: wait this long for all connections; those never made get nothing (10)\n"
           "  --tcp-drop-after N tcp: close the connections after N pings and accept new ones (0: never)\n"
           "  --tcp-chunk N      tcp: write in pieces of N bytes (0: whole datagrams)\n"
           "  --start-time T     datagram time of the first ping, Unix seconds (now)\n"
           "  --latitude D --longitude D --course D --speed M/S --depth M   the line (59.9 10.7 90 2.5 50)\n"
           "  --verbose          one line per datagram on stderr\n"
           "  --help\n";
}

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error)
{
    Options o;
    error.clear();
    using Setter = std::function<bool(const std::string&)>;
    auto u32 = [](std::uint32_t& field) {
        return Setter([&field](const std::string& v) { return ToUnsigned<std::uint32_t>(v, field, 0xFFFFFFFFu); });
    };
    auto real = [](double& field, double min, double max) {
        return Setter([&field, min, max](const std::string& v) { return ToDouble(v, field, min, max); });
    };
    const std::map<std::string, Setter> valued = {
        {"transport",
         [&o](const std::string& v) {
             if (v == "udp") o.transport = Transport::Udp;
             else if (v == "mcast" || v == "multicast") o.transport = Transport::Multicast;
             else if (v == "tcp") o.transport = Transport::Tcp;
             else return false;
             return true;
         }},
        {"host", [&o](const std::string& v) { o.host = v; return true; }},
        {"source", [&o](const std::string& v) { o.source = v; return true; }},
        {"port", [&o](const std::string& v) { return ToUnsigned<std::uint16_t>(v, o.port, 65535) && o.port != 0; }},
        {"count", u32(o.count)},
        {"rate", real(o.rate, 0.0, 1e6)},
        {"beams", [&o](const std::string& v) { return ToUnsigned<std::uint32_t>(v, o.beams, 65535); }},
        {"partitions",
         [&o](const std::string& v) { return ToUnsigned<std::uint32_t>(v, o.partitions, 1000) && o.partitions > 0; }},
        {"skm-samples", [&o](const std::string& v) { return ToUnsigned<std::uint32_t>(v, o.skmSamples, 400); }},
        {"mwc-samples", [&o](const std::string& v) { return ToUnsigned<std::uint32_t>(v, o.mwcSamples, 4096); }},
        {"scl-every", u32(o.sclEvery)},
        {"duplicate-every", u32(o.duplicateEvery)},
        {"corrupt-every", u32(o.corruptEvery)},
        {"corruption",
         [&o](const std::string& v) {
             static const std::map<std::string, Corruption> kinds = {
                 {"truncated", Corruption::Truncated}, {"oversized", Corruption::Oversized},
                 {"bad-tail", Corruption::BadTail},     {"bad-start", Corruption::BadStart},
                 {"lower-case", Corruption::LowerCase}, {"mixed", Corruption::Mixed}};
             const auto it = kinds.find(v);
             if (it == kinds.end()) return false;
             o.corruption = it->second;
             return true;
         }},
        {"oversize-by", [&o](const std::string& v) { return ToUnsigned<std::uint32_t>(v, o.oversizeBy, 1u << 30) && o.oversizeBy > 0; }},
        {"seconds", real(o.seconds, 0.0, 86400.0)},
        {"delay", real(o.delay, 0.0, 3600.0)},
        {"tcp-wait", real(o.tcpWait, 0.0, 3600.0)},
        {"tcp-drop-after", u32(o.tcpDropAfter)},
        {"tcp-chunk", [&o](const std::string& v) { return ToUnsigned<std::size_t>(v, o.tcpChunk, 1u << 24); }},
        {"start-time", u32(o.startTime)},
        {"latitude", real(o.latitude, -89.0, 89.0)},
        {"longitude", real(o.longitude, -180.0, 180.0)},
        {"course", real(o.course, 0.0, 360.0)},
        {"speed", real(o.speed, 0.0, 100.0)},
        {"depth", real(o.depth, 0.1, 12000.0)},
    };

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        if (arg == "--secondary") {
            o.secondary = true;
            continue;
        }
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        std::string name = arg.substr(2);
        std::string value;
        const auto eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (valued.count(name)) {
            if (i + 1 >= argc) {
                error = "option --" + name + " needs a value";
                return std::nullopt;
            }
            value = argv[++i];
        }
        const auto it = valued.find(name);
        if (it == valued.end()) {
            error = "unknown option --" + name;
            return std::nullopt;
        }
        if (!it->second(value)) {
            error = "bad value '" + value + "' for --" + name;
            return std::nullopt;
        }
    }

    // The simulator only ever plays to this machine.
    const auto host = Ipv4(o.host);
    if (!host) {
        error = "--host must be an IPv4 address";
        return std::nullopt;
    }
    if (o.transport == Transport::Multicast ? !IsMulticast(*host) : !IsLoopback(*host)) {
        error = o.transport == Transport::Multicast ? "--host must be a multicast group"
                                                    : "--host must be a loopback address (127.x.x.x)";
        return std::nullopt;
    }
    if (o.transport == Transport::Tcp && o.secondary && (*host & 0xFFu) == 0xFFu) {
        error = "--host must not end in 255 with --secondary";
        return std::nullopt;
    }
    if (!o.source.empty()) {
        const auto source = Ipv4(o.source);
        if (!source || !IsLoopback(*source) || (o.secondary && (*source & 0xFFu) == 0xFFu)) {
            error = "--source must be a loopback address (127.x.x.x) that leaves room for the secondary";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace Orv::Tools::DeviceSim
