#pragma once
// The device simulator: a processing unit's KMALL stream for tests and the
// demo. A short survey line (pings along a straight line with their
// soundings, attitude, positions and a clock) is played to loopback over
// UDP, UDP multicast on the loopback interface, or TCP (the simulator is the
// unit, so it listens and the driver connects), at a given ping rate, with
// partitions, duplicates and corrupted datagrams on request. It stops by
// itself after the last ping or at its time limit.
//
// Ports, from the base port p:
//   UDP and multicast: #MRZ p, #MWC p + 1, other datagrams p + 2; the
//     secondary unit's #MRZ p + 100 and #MWC p + 101.
//   TCP: other datagrams p, #MWC p + 1, #MRZ p + 2 on the primary address;
//     the secondary unit's #MWC p + 1 and #MRZ p + 2 on the primary address
//     with its last octet plus one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::DeviceSim {

using Bytes = std::vector<std::uint8_t>;

enum class Transport { Udp, Multicast, Tcp };

enum class Corruption {
    Truncated,  // the last byte is missing; both lengths still state the full size
    Oversized,  // the leading length states more bytes than the datagram holds
    BadTail,    // the repeated length is one more than the length
    BadStart,   // byte 4 is not '#'
    LowerCase,  // the type letters in lower case
    Mixed,      // the kinds above in turn
};

struct Options {
    Transport transport = Transport::Udp;
    // UDP: the destination; multicast: the group; TCP: the address listened on.
    std::string host = "127.0.0.1";
    // UDP and multicast: the address the primary unit sends from (the
    // secondary sends from it plus one); empty: any loopback address.
    std::string source;
    std::uint16_t port = 20000;
    bool secondary = false;  // a second processing unit sends #MRZ (and #MWC)

    std::uint32_t count = 10;     // pings
    double rate = 10.0;           // pings per second; 0: no pause
    std::uint32_t beams = 256;    // soundings per #MRZ
    std::uint32_t partitions = 1; // #MRZ and #MWC partitions (UDP adds more when one would not fit)
    std::uint32_t skmSamples = 10;  // attitude samples per ping
    std::uint32_t mwcSamples = 0;   // samples per #MWC beam; 0: no #MWC
    std::uint32_t sclEvery = 10;    // one #SCL every this many pings (0: none)

    std::uint32_t duplicateEvery = 0;  // every n-th ping's #MRZ is sent twice
    std::uint32_t corruptEvery = 0;    // every n-th ping is preceded by a corrupted copy of its #MRZ
    Corruption corruption = Corruption::Mixed;
    std::uint32_t oversizeBy = 1024;   // bytes an oversized length claims beyond the datagram

    double seconds = 60.0;  // time limit of the whole run, connection waits included
    double delay = 0.0;     // pause before the first datagram (after TCP connections)
    double tcpWait = 10.0;  // TCP: how long to wait for all the driver's connections before playing
    std::uint32_t tcpDropAfter = 0;  // TCP: close the connections after this many pings, then accept again
    std::size_t tcpChunk = 0;        // TCP: write datagrams in pieces of this many bytes (0: whole)

    std::uint32_t startTime = 0;  // datagram time of the first ping, Unix seconds; 0: now
    double latitude = 59.9;       // start of the line, degrees
    double longitude = 10.7;
    double course = 90.0;  // degrees from north
    double speed = 2.5;    // m/s
    double depth = 50.0;   // m, the soundings' two-way travel time follows from it
    bool verbose = false;  // one line per datagram
};

// Parses the command line (argv[0] is the program). Returns no options and
// an empty error for --help, no options and the reason for a bad command line.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string Usage();

enum class Channel { Other, Mrz, Mwc };
enum class Kind { Good, Duplicate, Corrupt };

struct Item {
    Bytes bytes;
    Channel channel = Channel::Other;
    bool secondary = false;
    Kind kind = Kind::Good;
    std::string label;  // for the log, such as "#MRZ 2/3" or "#MRZ corrupt bad-tail"
};

// The datagrams of ping `index` in sending order: #SCL (every sclEvery
// pings), #SKM, #SPO, the corrupted copy, #MRZ partitions, their duplicate,
// #MWC, then the secondary unit's #MRZ and #MWC.
std::vector<Item> MakePing(const Options& options, std::uint32_t index);
// Which corruption the n-th corrupted datagram (from 0) gets.
Corruption CorruptionFor(const Options& options, std::uint32_t n);
// The base port's offset for a channel, 16-bit arithmetic applied by the caller.
std::uint16_t PortOffset(Transport transport, Channel channel, bool secondary);
// The GGA text of the position at a time after the start of the line.
std::string PositionText(const Options& options, double secondsSinceStart);

struct Stats {
    std::uint64_t datagrams = 0;  // sent whole
    std::uint64_t bytes = 0;
    std::uint32_t pings = 0;       // pings played to their end (a datagram not sent counts as lost)
    std::uint64_t duplicates = 0;
    std::uint64_t corrupted = 0;
    std::uint64_t lost = 0;        // not sent: a send failed or a TCP peer was missing
    std::uint32_t connections = 0;  // TCP connections accepted
    bool timeLimit = false;         // stopped by the time limit
    bool failed = false;            // could not open its sockets
};

// Plays the script; messages go to `log`. `stop`, when given, ends the run early.
Stats Play(const Options& options, std::ostream& log, const std::atomic<bool>* stop = nullptr);
std::string Summary(const Stats& stats);

}  // namespace Orv::Tools::DeviceSim
