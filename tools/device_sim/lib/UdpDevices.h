#pragma once
// The device simulator's UDP devices, chosen with --device: a Forssea VLOC
// USBL system ("vloc": one sentence per datagram of a target moving on a
// circle, "$VLOC_ABS" and "$VLOC" in turn or one form alone) and a
// Geometrics MFAM magnetometer ("mfam": packets of 40 samples of two
// sensors). Both send from 127.0.0.1 to a loopback port at a given rate,
// with malformed datagrams on request, and stop after the last one or at
// their time limit.

#include "tools/device_sim/lib/DeviceSim.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::DeviceSim {

enum class UdpDevice { Vloc, Mfam };
enum class VlocForm { Mixed, Plain, Absolute };

enum class VlocMalformation {
    TokenCount,  // the last token missing
    Header,      // "$VLOCX"
    BadEscape,   // an escape character before a character it does not escape
    BadNumber,   // a coordinate that is no number
};
enum class MfamMalformation {
    Short,  // 1379 bytes
    Long,   // 1381 bytes
    NoG,    // 'X' at byte 0
    NoM,    // 'X' at byte 11
};

struct UdpOptions {
    UdpDevice device = UdpDevice::Vloc;
    std::string host = "127.0.0.1";  // loopback only
    std::uint16_t port = 20000;
    std::uint32_t count = 10;  // sentences or packets
    double rate = 0.0;         // per second; 0 without pause (the default: 10 for vloc, 25 for mfam)
    bool rateGiven = false;
    std::uint32_t malformedEvery = 0;  // every n-th datagram is preceded by a malformed one (0: never)
    std::int32_t target = 3;           // vloc: the target id
    VlocForm form = VlocForm::Mixed;
    std::uint32_t startTime = 0;  // vloc: time of the first sentence, Unix seconds; 0: now
    double seconds = 60.0;
    double delay = 0.0;
    bool verbose = false;
};

// The device word after --device: "kmall" (the default), "vloc", "mfam" or
// another text; argv[0] is the program.
std::string SelectedDevice(int argc, const char* const* argv);
// The command line without its --device option.
std::vector<std::string> WithoutDeviceOption(int argc, const char* const* argv);

std::optional<UdpOptions> ParseUdpOptions(int argc, const char* const* argv, std::string& error);
std::string UdpUsage();

// ---- VLOC: sentence `index` (from 0) and the n-th malformed one
std::string VlocSentence(const UdpOptions& options, std::uint32_t index);
VlocMalformation VlocMalformationFor(std::uint32_t n);
std::string MalformedVloc(const UdpOptions& options, std::uint32_t index, std::uint32_t n);

// ---- MFAM: packet `index` (from 0) and the n-th malformed datagram
inline constexpr std::size_t kMfamPacketSize = 1380;
// Sample s of packet p: counter (p * 40 + s) mod 2048, sensor 1 near 50 and
// sensor 2 near 48 (field = counts x 5e-8), status words 0x0101 and 0x0202.
std::uint32_t MfamSensor1Counts(std::uint32_t packet, std::uint32_t sample);
std::uint32_t MfamSensor2Counts(std::uint32_t packet, std::uint32_t sample);
std::int16_t MfamCounter(std::uint32_t packet, std::uint32_t sample);
Bytes MfamPacket(std::uint32_t index);
MfamMalformation MfamMalformationFor(std::uint32_t n);
Bytes MalformedMfam(std::uint32_t index, std::uint32_t n);

struct UdpStats {
    std::uint64_t datagrams = 0;  // good ones sent
    std::uint64_t malformed = 0;
    std::uint64_t bytes = 0;
    std::uint64_t lost = 0;  // a send failed
    bool timeLimit = false;
    bool failed = false;  // no socket
};

UdpStats PlayUdp(const UdpOptions& options, std::ostream& log, const std::atomic<bool>* stop = nullptr);
std::string UdpSummary(const UdpOptions& options, const UdpStats& stats);

// The whole program for --device vloc|mfam: the exit code.
int RunUdpDevice(int argc, const char* const* argv);

}  // namespace Orv::Tools::DeviceSim
