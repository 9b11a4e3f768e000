#include "tools/device_sim/t7/T7Sim.h"

#include "platform/T7Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace Orv::Tools::DeviceSim::T7 {
namespace {

using Clock = std::chrono::steady_clock;
using namespace Orv::Platform;

// Set by the signal handler and read by Run through the stop pointer. The handler does nothing but
// store the flag, as little else is allowed inside a signal handler.
std::atomic<bool> g_signalled{false};
void OnSignal(int) { g_signalled.store(true); }

// A reply waiting for its time. It holds its own copy of the address and bytes, because the
// receive variables are gone by the time it is sent.
struct Pending {
    Clock::time_point due;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
};

}  // namespace

// Only the first --device counts, and only with its value as a separate argument.
bool Selected(int argc, const char* const* argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--device") == 0) return std::strcmp(argv[i + 1], "t7") == 0;
    return false;
}

std::string Usage() {
    return "usage: orv-device-sim --device t7 [options]\n"
           "Plays US Digital T7 inclinometer units for the T7 library's stand-in over loopback UDP.\n"
           "  --port P         UDP port on 127.0.0.1 (0: a free one, printed)\n"
           "  --script FILE    the units' script (text form of platform/T7Script.h)\n"
           "  --line TEXT      one script statement, e.g. \"1 3 angle 1.5 step 0.1\" (repeatable)\n"
           "  --record FILE    every call, one line each: <ordinal> <port> <unit> <value> <angle>\n"
           "  --seconds S      time limit (60)\n"
           "  --verbose        a line per call on stderr\n";
}

// An empty result with empty error means help was asked for; otherwise error says what is wrong.
// Apart from help and --verbose, each option takes the next argument as its value, whatever it
// looks like.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options o;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing value for " + arg;
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (arg == "--device") {
            if (value != "t7") {
                error = "not the T7 device: " + value;
                return std::nullopt;
            }
        } else if (arg == "--port") {
            const auto r = std::from_chars(value.data(), value.data() + value.size(), o.port);
            // from_chars reports a number too large for the port's type as an error, and the
            // pointer check refuses trailing text such as "80a".
            if (r.ec != std::errc() || r.ptr != value.data() + value.size()) {
                error = "bad port " + value;
                return std::nullopt;
            }
        } else if (arg == "--script") {
            std::ifstream in(value);
            if (!in) {
                error = "cannot read " + value;
                return std::nullopt;
            }
            std::ostringstream text;
            text << in.rdbuf();
            // Files and single lines are joined in command line order. The added newline keeps a
            // file without a final line break from running into the next statement.
            o.script += text.str() + "\n";
        } else if (arg == "--line") {
            o.script += value + "\n";
        } else if (arg == "--record") {
            o.record = value;
        } else if (arg == "--seconds") {
            char* end = nullptr;
            o.seconds = std::strtod(value.c_str(), &end);
            // An empty value passes the end check, since strtod stops where it began, but yields 0
            // and is refused by the last condition.
            if (end != value.c_str() + value.size() || !std::isfinite(o.seconds) || o.seconds <= 0) {
                error = "bad seconds " + value;
                return std::nullopt;
            }
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // A trial read, so that a mistake in the script is reported like any other bad option. Main
    // reads the same text again without looking at the result, so this check is the one that
    // counts.
    T7Script check;
    if (!check.AddText(o.script, error)) {
        error = "script " + error;
        return std::nullopt;
    }
    return o;
}

// Repeats the request's sequence and ordinal, so that the caller can match the reply to its call.
std::vector<std::uint8_t> ReplyBytes(std::uint32_t sequence, std::int32_t ordinal, const T7Answer& answer) {
    T7Reply reply{kT7ReplyMagic, sequence, ordinal, answer.status, {}};
    for (int i = 0; i < 4; ++i) reply.out[i] = answer.out[i];
    // Made at the oversized length and cut, so that no form grows the buffer.
    std::vector<std::uint8_t> bytes(sizeof reply + 16, 0);
    std::memcpy(bytes.data(), &reply, sizeof reply);
    switch (answer.form) {
        case T7ReplyForm::Good: bytes.resize(sizeof reply); break;
        case T7ReplyForm::Short: bytes.resize(20); break;
        // Keeps the full length: a complete reply followed by 16 zero bytes.
        case T7ReplyForm::Oversized: break;
        case T7ReplyForm::Garbled:
            bytes.resize(sizeof reply);
            // The XOR changes the first byte, which belongs to the magic number, and leaves the
            // length right, so the reply can be told as bad only by its content.
            bytes[0] ^= 0x5A;
            break;
    }
    return bytes;
}

// Does not throw: on failure socket_ is negative and Run reports it as failed.
Server::Server(const Options& options, T7Script script) : options_(options), script_(std::move(script)) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(options.port);
    // With port 0 the system chooses the port at bind, and getsockname then writes the real one
    // back into a. port_ is taken from there, not from the options.
    socklen_t length = sizeof a;
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(socket_);
        socket_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
}

Server::~Server() {
    if (socket_ >= 0) ::close(socket_);
}

Stats Server::Run(std::ostream& log, const std::atomic<bool>* stop) {
    Stats stats;
    if (socket_ < 0) {
        stats.failed = true;
        return stats;
    }
    std::ofstream record;
    if (!options_.record.empty()) {
        // Appends, so lines of earlier runs are kept. A file that cannot be opened is logged and
        // the run goes on without it.
        record.open(options_.record, std::ios::app);
        if (!record) log << "t7: cannot write " << options_.record << "\n";
    }
    std::vector<Pending> pending;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(options_.seconds));
    while (Clock::now() < end && !(stop && stop->load())) {
        // Answers that are due go first, in their order.
        const auto now = Clock::now();
        // Goes through all entries, since they stand in order of arrival, not of due time: a reply
        // delayed by 100 ms does not hold back a later one delayed by 10 ms.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            ::sendto(socket_, it->bytes.data(), it->bytes.size(), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&it->to), sizeof it->to);
            it = pending.erase(it);
        }
        // Sleeps until the next reply is due, but at most 50 ms, so that the stop flag is looked
        // at regularly.
        auto wake = std::min(end, now + std::chrono::milliseconds(50));
        for (const Pending& p : pending) wake = std::min(wake, p.due);
        // The cast cuts off fractions: a reply due in 0.4 ms gives a wait of 0, and the loop turns
        // until it is due instead of sleeping past it.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        pollfd p{socket_, POLLIN, 0};
        // Zero is a timeout and a negative result may be an interrupting signal; either way the
        // loop condition decides whether to go on.
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(waitMs, 0))) <= 0) continue;

        std::uint8_t buffer[256];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC makes n the datagram's real length even if it exceeds the buffer, so one of
        // 300 bytes is seen as 300 and not as 256. MSG_DONTWAIT keeps the loop from blocking
        // should the datagram be gone after poll announced it.
        const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) continue;
        T7Request request{};
        const bool fromLoopback = from.sin_family == AF_INET && ntohl(from.sin_addr.s_addr) == INADDR_LOOPBACK;
        // Only a datagram of exactly a request's size is read from the buffer.
        if (!fromLoopback || !ReadT7Request(buffer, static_cast<std::size_t>(n), request)) {
            ++stats.dropped;
            log << "t7: dropped a datagram of " << n << " bytes that is no call\n";
            continue;
        }
        const T7Call call{request.ordinal, request.port, request.unit, request.value, request.angle};
        const T7Answer answer = script_.Answer(call);
        ++stats.calls;
        if (record) {
            record << FormatT7Call(call) << '\n';
            // Flushed per call, so that another process can follow the file while the simulator
            // runs.
            record.flush();
        }
        if (options_.verbose)
            log << "t7: call " << FormatT7Call(call) << " -> status " << answer.status << " after " << answer.delayMs
                << " ms\n";
        // The delay counts from here, after the script has answered. A delay of 0 is sent at the
        // top of the next pass. Replies still queued when the run ends are not sent.
        pending.push_back({Clock::now() + std::chrono::milliseconds(answer.delayMs), from,
                           ReplyBytes(request.sequence, request.ordinal, answer)});
    }
    return stats;
}

// Exit codes: 0 after a run or for help, 1 when the port cannot be opened, 2 for a bad command
// line or script.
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
    T7Script script;
    script.AddText(options->script, error);
    Server server(*options, std::move(script));
    if (server.Failed()) {
        std::cerr << "orv-device-sim: cannot listen on 127.0.0.1:" << options->port << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    // The handlers are in place before the listening line is printed, so a parent process that
    // waits for that line can send SIGTERM at once and still get the totals.
    struct sigaction action{};
    action.sa_handler = &OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // Prints the bound port, which is the only way to learn it after --port 0; std::endl flushes
    // it to a waiting reader.
    std::cout << "t7: listening on 127.0.0.1:" << server.Port() << std::endl;
    const Stats stats = server.Run(std::cerr, &g_signalled);
    std::cout << "t7: " << stats.calls << " calls answered, " << stats.dropped << " datagrams dropped" << std::endl;
    return 0;
}

}  // namespace Orv::Tools::DeviceSim::T7
