#pragma once
// The device simulator's WASSP S3 sonar (orv-device-sim --device wassp-s3):
// a TCP server on 127.0.0.1 that the driver connects to. It answers the
// subscription ("MSG_REQ_", acknowledged by a "MSG_REQ_" of role 128) and
// the status request ("PING_REQ" role 2, answered with its settings), and
// each settings command ("PING_REQ" role 1) as the answer script says:
//   accept   role 128 with all the command's flags; the settings change
//   partial  role 128 with the ping-state flag only, then a second reply
//            with the remaining flags
//   refuse   role 129 with all flags; nothing changes
//   silent   no reply
// The script is used in turn, its last answer for every later command.
// Once subscribed it streams, per tick at --rate, "BATHYRAW", "SIDEDATA",
// "PPSSTATS", "SONASTAT" and "RAW_SENS" (GGA, HDT, TSS1, PASHR) messages;
// every --bad-every ticks one damaged message goes before them, the kinds in
// turn (see Damage). With --drop-after N it closes the connection after
// tick N in the middle of a "BATHYRAW" and accepts the next one.
//
// Every message received is written to the record file, one line each:
// "<id> <status word in hex> <bytes in hex>". It prints
// "wassp-s3: listening on 127.0.0.1:<port>" once it listens, and a summary
// at the end (time limit, --count ticks, SIGTERM or SIGINT).

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::DeviceSim::Wassp {

using Bytes = std::vector<std::uint8_t>;

enum class Answer { Accept, Partial, Refuse, Silent };

// The damaged messages, in the order they are sent.
enum class Damage {
    ShortMessage,  // a "SONASTAT" of 60 bytes (its layout needs 120)
    OverCount,     // a "BATHYRAW" whose beam count promises more beams than follow
    UnknownId,     // id "NOTKNOWN"
    BelowFrame,    // a total length of 20, below the 32-byte header
    BeyondBound,   // a total length beyond any message the sonar sends
    TinyLength,    // a total length of 3, less than the start word and length field
    NoFixGga,      // a "RAW_SENS" GGA whose latitude and longitude are empty
    WildHeading,   // a "RAW_SENS" HDT of 1e307 degrees
};
inline constexpr int kDamageKinds = 8;
const char* DamageName(Damage damage);

struct Settings {
    std::int32_t pingState = 2;
    float range = 100.0f;
    std::int32_t rangeMode = 1;
    std::int32_t powerMode = 1;
    std::int32_t powerLevel = 10;
};

struct Options {
    std::uint16_t port = 0;  // 0: a free one
    double rate = 10.0;      // ticks per second; 0: as fast as it can
    std::uint32_t count = 0; // ticks to stream; 0: until the time limit
    std::uint32_t beams = 256;
    std::uint32_t samples = 200;  // per sidescan channel (2 channels)
    std::vector<Answer> answers{Answer::Accept};
    std::uint32_t badEvery = 0;
    std::uint32_t dropAfter = 0;  // once
    double linger = 0.5;          // seconds kept open after the last tick, for late replies
    std::string record;           // empty: none
    Settings settings;
    double seconds = 60.0;
    bool verbose = false;
};

std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string Usage();

struct Stats {
    std::uint32_t connections = 0;
    std::uint32_t subscriptions = 0;
    std::uint32_t statusRequests = 0;
    std::uint32_t commands = 0;
    std::uint32_t ticks = 0;
    std::uint64_t messagesSent = 0;
    std::uint64_t damaged = 0;
    std::uint32_t drops = 0;
    bool failed = false;
};

// The messages of tick `index` in sending order (the damaged one first when due).
std::vector<Bytes> TickMessages(const Options& options, std::uint32_t index);
// The reply (or replies) to a received "PING_REQ" of role 1 or 2; changes `settings`.
std::vector<Bytes> Respond(const Bytes& message, Answer answer, Settings& settings);
Bytes Acknowledgement();

class Server {
public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Failed() const { return listener_ < 0; }
    std::uint16_t Port() const { return port_; }
    Stats Run(std::ostream& log, const std::atomic<bool>* stop = nullptr);

private:
    Options options_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
};

std::string Summary(const Stats& stats);

// orv-device-sim --device wassp-s3 ...
int Main(int argc, char** argv);

}  // namespace Orv::Tools::DeviceSim::Wassp
