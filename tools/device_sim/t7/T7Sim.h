#pragma once
// The device simulator's T7 inclinometer units (orv-device-sim --device t7):
// the far end of the T7 library's stand-in (platform/T7User.h). It listens
// for the stand-in's calls on a UDP port of 127.0.0.1, answers each from a
// script (platform/T7Script.h, the text form) after the scripted delay and in
// the scripted form, and writes every call to a record file, one line each
// ("<ordinal> <port> <unit> <value> <angle>"). A datagram that is no call,
// or comes from anywhere but 127.0.0.1, is logged and dropped.
//
// It prints "t7: listening on 127.0.0.1:<port>" once it listens, and a
// summary at the end (its time limit, SIGTERM or SIGINT).

#include "platform/T7Script.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Orv::Tools::DeviceSim::T7 {

struct Options {
    std::uint16_t port = 0;     // 0: a free one
    std::string script;         // the script's text (--script FILE and --line TEXT, in order)
    std::string record;         // the record file; empty: none
    double seconds = 60.0;      // time limit
    bool verbose = false;       // a line per call
};

// True when the command line selects the T7 units ("--device t7").
bool Selected(int argc, const char* const* argv);
// Parses the command line (argv[0] the program, "--device t7" allowed).
// No options and an empty error for --help, no options and the reason for a
// bad command line or script.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);
std::string Usage();

struct Stats {
    std::uint64_t calls = 0;    // answered (or answering, when stopped)
    std::uint64_t dropped = 0;  // datagrams that were no call
    bool failed = false;        // could not open its socket
};

class Server {
public:
    // Binds the port on 127.0.0.1; Failed() when it could not.
    Server(const Options& options, Orv::Platform::T7Script script);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Failed() const { return socket_ < 0; }
    std::uint16_t Port() const { return port_; }
    // Serves until the time limit or `stop`; messages go to `log`.
    Stats Run(std::ostream& log, const std::atomic<bool>* stop = nullptr);

private:
    Options options_;
    Orv::Platform::T7Script script_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// The answer datagram of a call in a form (short, oversized and garbled as
// the script asks).
std::vector<std::uint8_t> ReplyBytes(std::uint32_t sequence, std::int32_t ordinal,
                                     const Orv::Platform::T7Answer& answer);

// orv-device-sim --device t7 ...
int Main(int argc, char** argv);

}  // namespace Orv::Tools::DeviceSim::T7
