#pragma once
// The device simulator's Imagenex D1P sonar (orv-device-sim --device d1p):
// one D1P datagram per ping, sent over UDP to a loopback port at a given
// ping rate, along a straight survey line. Each datagram carries an external
// sensor section with the line's GGA and ZDA, a motion string and an HDT
// heading, stamped with the ping's time; bad datagrams are sent between the
// good ones on request. It stops after the last ping or at its time limit.

#include "tools/d1p_builder/D1pBuilder.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::DeviceSim::D1p {

using Bytes = Orv::Tools::D1pBuilder::Bytes;

// The bad datagrams, in the order they take turns.
enum class Bad {
    Truncated,      // the last 100 bytes missing; nTotalBytes states the full size
    Short,          // 600 bytes, nTotalBytes 600
    HugeLength,     // nTotalBytes far beyond any datagram
    WrappingOffset, // profile offset and length that wrap in 32 bits
    HostileCount,   // nBeamCount 65535
    UnknownHead,    // byte 3 is not 0 (another head): no datagram start
    BadStart,       // "D1X" instead of "D1P"
    Count
};
const char* BadName(Bad kind);

struct Options {
    std::string host = "127.0.0.1";  // a loopback address
    std::uint16_t port = 4040;
    std::uint32_t count = 10;   // pings
    double rate = 10.0;         // pings per second; 0: no pause
    std::uint32_t beams = 256;  // beam records per ping
    std::uint8_t head = 0;      // byte 3
    std::uint32_t badEvery = 0;  // every n-th ping is preceded by a bad datagram (0: none)
    bool noExternal = false;     // datagrams without the external section
    std::string talker = "GP";   // of the GGA and ZDA
    double seconds = 60.0;       // time limit of the run
    double delay = 0.0;          // pause before the first datagram
    std::uint32_t startTime = 0; // time of the first ping, Unix seconds; 0: now
    double latitude = 52.37;     // start of the line, degrees
    double longitude = 4.89;
    double course = 45.0;        // degrees from north, also the heading
    double speed = 2.0;          // m/s
    double depth = 20.0;         // m
    bool verbose = false;
};

// argv[0] is the program (the device selector already removed). No options
// and an empty error for --help.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string Usage();

struct Item {
    Bytes bytes;
    bool bad = false;
    std::string label;
};
// The datagrams of ping `index`: the bad one when due, then the ping.
std::vector<Item> MakePing(const Options& options, std::uint32_t index);
// The ping's datagram description (for tests that change it further).
Orv::Tools::D1pBuilder::Datagram PingDatagram(const Options& options, std::uint32_t index);

struct Stats {
    std::uint64_t datagrams = 0;
    std::uint64_t bytes = 0;
    std::uint32_t pings = 0;
    std::uint64_t bad = 0;
    std::uint64_t lost = 0;
    bool timeLimit = false;
    bool failed = false;
};

Stats Play(const Options& options, std::ostream& log, const std::atomic<bool>* stop = nullptr);
std::string Summary(const Stats& stats);

// The whole command: options, play, summary; the exit code.
int Main(int argc, char** argv);

}  // namespace Orv::Tools::DeviceSim::D1p
