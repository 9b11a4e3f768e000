/*
 * Plays a sonar over TCP on the loopback address for one client at a time, all on a single thread.
 * Main parses the command line, opens the Server and calls Run, whose loop polls the listener and
 * the client, cuts received bytes into whole messages and answers them, and sends a tick's
 * messages when one is due. Streaming needs a subscription on the current connection, and a new
 * connection has to subscribe again. The settings, the place in the answer script and the tick
 * count belong to the run and outlive a connection. A tick limit, the time limit or a signal ends
 * the loop.
 */
#include "tools/device_sim/wassp/WasspSim.h"

#include "tools/d1p_builder/D1pBuilder.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace Orv::Tools::DeviceSim::Wassp {
namespace {

namespace W = Orv::Tools::WasspBuilder;
namespace D = Orv::Tools::D1pBuilder;
using Clock = std::chrono::steady_clock;

// A status word holds the role in its low byte and the field flags in the upper 24 bits, so a
// reply can OR a role such as 128 onto the command's flags without disturbing either.
constexpr std::uint32_t kFlagMask = 0xFFFFFF00u;
constexpr std::uint64_t kNanosecondsPerDay = 86400ull * 1000000000ull;

// Set by the signal handler and polled by Run, so a signal ends the loop in order and the summary
// is still printed.
std::atomic<bool> g_signalled{false};
void OnSignal(int) { g_signalled.store(true); }

// The whole text must be digits: "12x" stops before the end and fails, as do "" and "-1". `max`
// has to fit T, since it is what keeps the cast from cutting the value. `out` is written only on
// success.
template <class T>
bool ToUnsigned(const std::string& text, T& out, unsigned long long max) {
    unsigned long long v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v > max) return false;
    out = static_cast<T>(v);
    return true;
}

// The eof test rejects trailing characters, even a space, because the read must have run into the
// end of the text. As in ToUnsigned, `out` keeps its value on failure.
bool ToDouble(const std::string& text, double& out, double min, double max) {
    std::istringstream in(text);
    double v = 0.0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

// Nanoseconds since midnight UTC and the hhmmss.sss text of now.
std::uint64_t NowNanoseconds() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) %
           kNanosecondsPerDay;
}
// Expects less than a day, so that the hours stay at two digits. For 45296789000000 ns, ms is
// 45296789, which gives 12, 34, 56 and 789, hence "123456.789". Parts of a millisecond are cut,
// not rounded.
std::string TimeOfDay(std::uint64_t ns) {
    const std::uint64_t ms = ns / 1000000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02u.%03u", static_cast<unsigned>(ms / 3600000),
                  static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                  static_cast<unsigned>(ms % 1000));
    return text;
}

// Wraps one line of sensor text in a raw sensor message. `format` has to match the text: the
// callers here pass 10 for GGA, 21 for HDT, 32 for PASHR and 100 for the motion string.
W::Bytes Sensor(std::uint64_t ns, std::uint16_t format, const std::string& text) {
    W::RawSensor s;
    s.timeStamp = ns;
    s.sensorCode = 1;
    s.dataFormat = format;
    s.data = W::ToBytes(text);
    return W::Build(s);
}

// Picks the kind by n modulo kDamageKinds, so the order comes from the enum and not from the cases
// below: 0 is ShortMessage, 7 is WildHeading and 8 is ShortMessage again. A new kind needs a case
// here and a higher kDamageKinds.
W::Bytes Damaged(const Options& options, std::uint32_t n) {
    switch (static_cast<Damage>(n % kDamageKinds)) {
    case Damage::NoFixGga:
        return Sensor(0, 10, D::WithChecksum("$GPGGA,223202.28,,,,,4,14,0.8,12.345,M,47.250,M,,") + "\n");
    case Damage::WildHeading: return Sensor(0, 21, D::WithChecksum("$HEHDT,1e307,T") + "\n");
    case Damage::ShortMessage: return W::Resize(W::Build(W::SonarStatus{}), 60);
    case Damage::OverCount: {
        W::RawBathy b;
        b.beams = W::MakeBeams(4);
        // The count is set apart from the beams: with the default of 256 it says 266 while four
        // beams are attached.
        b.beamCount = static_cast<std::uint16_t>(options.beams + 10);
        return W::Build(b);
    }
    case Damage::UnknownId: return W::Build("NOTKNOWN", W::Bytes(24, 0));
    case Damage::BelowFrame: return W::WithStatedLength(W::Build(W::PpsStatus{}), 20);
    case Damage::BeyondBound: return W::WithStatedLength(W::Build(W::PpsStatus{}), 0x7FFFFFF0u);
    case Damage::TinyLength: return W::WithStatedLength(W::Build(W::PpsStatus{}), 3);
    }
    return {};
}

// Reports the settings as they are at the moment of the call, so Respond's order of applying and
// building decides whether a reply shows old or new values.
W::PingRequest Fields(const Settings& s, std::uint32_t statusWord) {
    W::PingRequest p;
    p.statusWord = statusWord;
    p.pingState = s.pingState;
    p.range = s.range;
    p.rangeMode = s.rangeMode;
    p.powerMode = s.powerMode;
    p.powerLevel = s.powerLevel;
    return p;
}

// Keeps the bit pattern, so 0xFFFFFFFF reads as -1.
std::int32_t I32(const Bytes& b, std::size_t at) { return static_cast<std::int32_t>(W::ReadU32(b, at)); }

// Two digits per byte, high half first: 0xAF becomes "af".
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error return; without it SIGPIPE would end the process. After false, part of
// the data may already have gone out.
bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

const char* DamageName(Damage damage) {
    switch (damage) {
    case Damage::NoFixGga: return "GGA without a position";
    case Damage::WildHeading: return "HDT heading of 1e307";
    case Damage::ShortMessage: return "short SONASTAT";
    case Damage::OverCount: return "BATHYRAW promising more beams than follow";
    case Damage::UnknownId: return "unknown id";
    case Damage::BelowFrame: return "length below the frame";
    case Damage::BeyondBound: return "length beyond the bound";
    case Damage::TinyLength: return "length below the length field";
    }
    return "?";
}

// The defaults in brackets are plain text, so they have to be changed together with those in
// Options.
std::string Usage() {
    return "usage: orv-device-sim --device wassp-s3 [options]\n"
           "A WASSP S3 sonar on 127.0.0.1 over TCP: answers the subscription, the status request and settings\n"
           "commands, and streams its messages once subscribed.\n"
           "  --port P          port listened on (a free one)\n"
           "  --rate HZ         ticks per second, 0 without pause (10)\n"
           "  --count N         ticks to stream, 0 until --seconds (0)\n"
           "  --beams N         beams per BATHYRAW (256)\n"
           "  --samples N       samples per sidescan channel (200)\n"
           "  --answers LIST    accept|partial|refuse|silent, comma-separated, one per command; the last repeats\n"
           "  --bad-every N     every N-th tick one damaged message first, the kinds in turn (0: never)\n"
           "  --drop-after N    close the connection in the middle of a message after tick N, once (0: never)\n"
           "  --range R --ping-state S --range-mode M --power-mode M --power-level L   the starting settings\n"
           "  --record FILE     one line per message received: id, status word, bytes (hex)\n"
           "  --linger S        seconds kept open after the last tick (0.5)\n"
           "  --seconds S       time limit (60)\n"
           "  --verbose         a line per message\n"
           "  --help\n";
}

// Main tells help from a mistake by whether `error` is empty, so each failing path must set it.
// Options are taken left to right and a later one overrides an earlier one.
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
        // Value-less options were handled above, so whatever is left needs a following argument.
        // An unknown option at the very end is therefore reported as needing a value.
        if (i + 1 >= argc) {
            error = arg.rfind("--", 0) == 0 ? "option " + arg + " needs a value" : "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        const std::string v = argv[++i];
        bool ok = true;
        double real = 0.0;
        if (arg == "--device") ok = v == "wassp-s3";
        else if (arg == "--port") ok = ToUnsigned(v, o.port, 65535);
        else if (arg == "--rate") ok = ToDouble(v, o.rate, 0.0, 100000.0);
        else if (arg == "--count") ok = ToUnsigned(v, o.count, 0xFFFFFFFFu);
        else if (arg == "--beams") ok = ToUnsigned(v, o.beams, 65535);
        else if (arg == "--samples") ok = ToUnsigned(v, o.samples, 100000);
        else if (arg == "--bad-every") ok = ToUnsigned(v, o.badEvery, 0xFFFFFFFFu);
        else if (arg == "--drop-after") ok = ToUnsigned(v, o.dropAfter, 0xFFFFFFFFu);
        else if (arg == "--record") o.record = v;
        else if (arg == "--linger") ok = ToDouble(v, o.linger, 0.0, 3600.0);
        else if (arg == "--seconds") ok = ToDouble(v, o.seconds, 0.0, 86400.0);
        else if (arg == "--range") {
            // On a bad value `real` is still 0 and lands in the range, but the check below then
            // returns without the options.
            ok = ToDouble(v, real, -1e9, 1e9);
            o.settings.range = static_cast<float>(real);
        } else if (arg == "--ping-state") ok = ToUnsigned(v, o.settings.pingState, 255);
        else if (arg == "--range-mode") ok = ToUnsigned(v, o.settings.rangeMode, 255);
        else if (arg == "--power-mode") ok = ToUnsigned(v, o.settings.powerMode, 255);
        else if (arg == "--power-level") ok = ToUnsigned(v, o.settings.powerLevel, 1000);
        else if (arg == "--answers") {
            static const std::map<std::string, Answer> kAnswers = {{"accept", Answer::Accept},
                                                                   {"partial", Answer::Partial},
                                                                   {"refuse", Answer::Refuse},
                                                                   {"silent", Answer::Silent}};
            // Drops the default answer, and also the list of an earlier --answers, so the last
            // list given replaces the others.
            o.answers.clear();
            std::istringstream in(v);
            std::string word;
            while (ok && std::getline(in, word, ',')) {
                const auto it = kAnswers.find(word);
                ok = it != kAnswers.end();
                if (ok) o.answers.push_back(it->second);
            }
            // Run indexes with answers.size() - 1, so an empty list must not get through. An empty
            // word, as in "accept,,refuse", already failed in the lookup.
            ok = ok && !o.answers.empty();
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value '" + v + "' for " + arg;
            return std::nullopt;
        }
    }
    return o;
}

// Run counts ticks from 1. With badEvery 5, tick 5 gives 5 / 5 - 1 = 0, the first kind of damage,
// and tick 10 gives 1. Index 0 is meant only for options without badEvery, since the subtraction
// would wrap there.
std::vector<Bytes> TickMessages(const Options& options, std::uint32_t index) {
    std::vector<Bytes> out;
    if (options.badEvery && index % options.badEvery == 0) out.push_back(Damaged(options, index / options.badEvery - 1));
    // Read once, so the well-formed messages that carry a time agree on it within a tick.
    const std::uint64_t ns = NowNanoseconds();

    W::RawBathy bathy;
    bathy.timeStamp = ns;
    bathy.pingNumber = static_cast<std::int32_t>(index);
    bathy.firstPingValue = 400.0f;
    bathy.secondPingValue = 1500.5f;  // published as the sound velocity
    bathy.beams = W::MakeBeams(options.beams);
    out.push_back(W::Build(bathy));

    W::Sidescan side;
    side.timeStamp = ns;
    side.pingNumber = index;
    side.channels = W::MakeChannels(2, options.samples);
    out.push_back(W::Build(side));

    W::PpsStatus pps;
    // Cut down to the start of the second: 5250000000 becomes 5000000000.
    pps.ppsTimeStamp = ns - ns % 1000000000ull;
    pps.messageTimeStamp = ns;
    pps.ppsStatus = 6;
    pps.ppsJitter = 0.002f;
    pps.ppsFrequency = 1.0f;
    out.push_back(W::Build(pps));

    W::SonarStatus sonar;
    sonar.systemTemperature = 31.5f;
    sonar.transducerTemperature = 12.25f;
    sonar.pingRate = static_cast<float>(options.rate);
    sonar.centreFrequency = 160000.0f;
    sonar.bandwidth = 20000.0f;
    sonar.pingState = 2;
    sonar.soundVelocity = 1500.5f;
    sonar.tide = 0.75f;
    sonar.linkSpeed = 1000;
    out.push_back(W::Build(sonar));

    const std::string time = TimeOfDay(ns);
    // Moves 0.1 per tick whatever the rate. The heading climbs from 90 by that step and starts
    // over every 100 ticks: tick 25 gives 92.5, tick 100 gives 90 again.
    const double t = index * 0.1;
    // Relayed as the sensors send them, each line ending in CR LF.
    out.push_back(Sensor(ns, 10, D::GgaSentence("GP", time, -41.3 + t * 1e-5, 174.8, 2, 9, 12.5, 20.0) + "\n"));
    out.push_back(Sensor(ns, 21, D::HdtSentence("HE", 90.0 + std::fmod(t, 10.0)) + "\n"));
    out.push_back(Sensor(ns, 100, D::MotionString(0.25, 1.5, -0.75) + "\r\n"));
    // Carries the same heading and the same three motion values as the HDT and motion messages
    // above, so the sources agree; change them together.
    char pashr[128];
    std::snprintf(pashr, sizeof pashr, "$PASHR,%s,%.2f,T,%.2f,%.2f,%.2f,0.03,0.03,0.05,1,0,2", time.c_str(),
                  90.0 + std::fmod(t, 10.0), 1.5, -0.75, 0.25);
    out.push_back(Sensor(ns, 32, D::WithChecksum(pashr) + "\n"));
    return out;
}

Bytes Acknowledgement() {
    W::MessageRequest ack;
    ack.statusWord = 128;
    return W::Build(ack);
}

// Works out the replies without sending them; an empty result means no reply.
std::vector<Bytes> Respond(const Bytes& message, Answer answer, Settings& settings) {
    // The fields below are read at fixed offsets up to byte 56, so this check has to come before
    // any of them.
    if (message.size() < 96) return {};
    const std::uint32_t status = W::ReadU32(message, 20);
    const std::uint32_t flags = status & kFlagMask;
    // A status request is answered from the current settings whatever `answer` says, and changes
    // nothing.
    if ((status & 0xFF) == 2) return {W::Build(Fields(settings, 128))};
    if ((status & 0xFF) != 1) return {};
    // Copies only the fields whose flag is set; the others keep their value even though the
    // message has bytes for them.
    const auto apply = [&](std::uint32_t which) {
        if (which & W::kPingStateFlag) settings.pingState = I32(message, 32);
        if (which & W::kRangeFlag) {
            const std::uint32_t raw = W::ReadU32(message, 36);
            // The four bytes are the float's bit pattern, so they are copied as bits; a cast would
            // convert the integer's value instead.
            std::memcpy(&settings.range, &raw, sizeof raw);
        }
        if (which & W::kRangeModeFlag) settings.rangeMode = I32(message, 40);
        if (which & W::kPowerModeFlag) settings.powerMode = I32(message, 48);
        if (which & W::kPowerLevelFlag) settings.powerLevel = I32(message, 52);
    };
    switch (answer) {
    case Answer::Accept:
        // Applied before the reply is built, so the reply shows the new values.
        apply(flags);
        return {W::Build(Fields(settings, 128 | flags))};
    case Answer::Partial: {
        // Zero when the command does not set the ping state. The first reply then confirms no
        // field and the second confirms them all.
        const std::uint32_t first = flags & W::kPingStateFlag;
        apply(first);
        // Built before the remaining fields are applied, so the first reply still shows their old
        // values.
        Bytes one = W::Build(Fields(settings, 128 | first));
        apply(flags & ~first);
        return {one, W::Build(Fields(settings, 128 | (flags & ~first)))};
    }
    case Answer::Refuse:
        // The settings stay; the refusal reports the fields it refuses as
        // the sonar holds them.
        return {W::Build(Fields(settings, 129 | flags))};
    // The settings stay as they were, so a later status request reports the old ones.
    case Answer::Silent: return {};
    }
    return {};
}

// Each failure leaves listener_ at -1, which is what Failed() tests; callers check that instead of
// catching an exception.
Server::Server(Options options) : options_(std::move(options)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    // SO_REUSEADDR lets a restarted simulator bind a fixed port while connections of the previous
    // run are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(options_.port);
    socklen_t length = sizeof a;
    // With port 0 the system picks the port during bind, so getsockname reads back the real one
    // for Port().
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(listener_);
        // Marks the failure and keeps the destructor from closing the descriptor a second time.
        listener_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
}

Server::~Server() {
    if (listener_ >= 0) ::close(listener_);
}

Stats Server::Run(std::ostream& log, const std::atomic<bool>* stop) {
    Stats stats;
    if (Failed()) {
        stats.failed = true;
        return stats;
    }
    std::ofstream record;
    // Opened for appending, so the lines of earlier runs stay.
    if (!options_.record.empty()) record.open(options_.record, std::ios::app);
    // A working copy that commands change. It outlasts reconnects, and options_ keeps the starting
    // values.
    Settings settings = options_.settings;
    const auto start = Clock::now();
    const auto limit = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.seconds));
    const auto period = options_.rate > 0 ? std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(1.0 / options_.rate))
                                          : Clock::duration::zero();
    int client = -1;
    bool subscribed = false;
    bool dropped = false;
    Bytes rx;
    std::size_t commandIndex = 0;
    auto nextTick = start;
    // Empty until the last tick of --count has been sent. Once set, ticks stop, but commands are
    // still answered until this time.
    std::optional<Clock::time_point> endAt;

    // Forgets everything tied to the connection. Leftover bytes in rx would otherwise be read as
    // the start of the next client's first message.
    const auto closeClient = [&] {
        if (client >= 0) ::close(client);
        client = -1;
        subscribed = false;
        rx.clear();
    };
    // Does nothing without a client, so a loop over several messages may run on after one of them
    // failed and closed the connection.
    const auto send = [&](const Bytes& b) {
        if (client < 0) return;
        if (SendAll(client, b.data(), b.size())) {
            ++stats.messagesSent;
        } else {
            log << "wassp-s3: the driver's connection went away\n";
            closeClient();
        }
    };
    // Takes one whole message. The framing loop lets through nothing shorter than 32 bytes, so the
    // id at bytes 8 to 15 is there to read.
    const auto handle = [&](const Bytes& m) {
        const std::string id(reinterpret_cast<const char*>(m.data()) + 8, 8);
        const std::uint32_t status = m.size() >= 24 ? W::ReadU32(m, 20) : 0;
        if (record.is_open()) {
            char word[16];
            std::snprintf(word, sizeof word, "%08x", status);
            record << id << " " << word << " " << Hex(m) << std::endl;
        }
        if (options_.verbose) log << "wassp-s3: received " << id << " of " << m.size() << " bytes\n";
        if (id == "MSG_REQ_") {
            ++stats.subscriptions;
            subscribed = true;
            // Streaming starts now, not with ticks missed while unsubscribed.
            nextTick = std::max(nextTick, Clock::now());
            send(Acknowledgement());
        } else if (id == "PING_REQ") {
            const bool command = (status & 0xFF) == 1;
            if (command) ++stats.commands;
            else ++stats.statusRequests;
            // Only commands move the script on; status requests do not. With "refuse,accept" the
            // first command is refused and each later one accepted, as the index is held at the
            // last entry.
            const Answer answer = command ? options_.answers[std::min(commandIndex++, options_.answers.size() - 1)]
                                          : Answer::Accept;
            for (const Bytes& reply : Respond(m, answer, settings)) send(reply);
        }
    };

    // Checked once per pass, so a stop or the time limit takes effect after the current tick's
    // messages.
    while (!(stop && stop->load()) && Clock::now() < limit && !(endAt && Clock::now() >= *endAt)) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {client, POLLIN, 0}};
        const auto now = Clock::now();
        // The longest wait, and so the longest time an idle loop takes to notice `stop` or a
        // limit. At 10 ticks per second a pause of 100 ms is made of several such waits.
        int waitMs = 20;
        if (subscribed && !endAt && nextTick > now)
            waitMs = static_cast<int>(std::min<long long>(
                20, std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - now).count()));
        // A tick is due, so the poll only looks for input and does not delay it.
        if (subscribed && !endAt && nextTick <= now) waitMs = 0;
        ::poll(fds, client >= 0 ? 2 : 1, waitMs);
        if (fds[0].revents & POLLIN) {
            const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted >= 0) {
                // The newest connection wins: an older one is closed and its subscription goes
                // with it.
                closeClient();
                client = accepted;
                // TCP_NODELAY sends small messages at once instead of holding them back to be
                // joined with later ones.
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ++stats.connections;
                log << "wassp-s3: the driver connected (connection " << stats.connections << ")\n";
            }
        }
        // Hang-ups and errors go through recv too, whose result of 0 or less then closes the
        // connection.
        if (client >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::uint8_t buffer[65536];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                log << "wassp-s3: the driver closed its connection\n";
                closeClient();
            } else {
                // TCP keeps no message borders: one read may hold several messages or only part of
                // one, so bytes collect in rx.
                rx.insert(rx.end(), buffer, buffer + n);
                // The driver's own messages are well formed: start word, length, whole.
                while (rx.size() >= 8) {
                    const std::uint32_t length = W::ReadU32(rx, 4);
                    // A length of at least 32 covers the header and makes each pass consume
                    // something; the bound of 1 MiB limits how much rx gathers for one message. On
                    // a mismatch the whole buffer goes, with no search for the next start word.
                    if (W::ReadU32(rx, 0) != W::kStartWord || length < 32 || length > 1u << 20) {
                        log << "wassp-s3: unreadable bytes from the driver dropped\n";
                        rx.clear();
                        break;
                    }
                    if (rx.size() < length) break;
                    // A copy, because handle may close the connection on a failed send and so
                    // clear rx. The loop then ends, as rx is empty.
                    const Bytes m(rx.begin(), rx.begin() + length);
                    rx.erase(rx.begin(), rx.begin() + length);
                    handle(m);
                }
            }
        }
        // At most one tick per pass, so input and stop requests are still served when the rate is
        // 0 or ticks are late.
        if (client >= 0 && subscribed && !endAt && Clock::now() >= nextTick) {
            ++stats.ticks;
            const std::vector<Bytes> messages = TickMessages(options_, stats.ticks);
            // Repeats the condition in TickMessages; the two must stay alike for the count to be
            // right.
            if (options_.badEvery && stats.ticks % options_.badEvery == 0) ++stats.damaged;
            for (const Bytes& m : messages) send(m);
            // Counts from the due time, not from now, so small delays do not add up: at 10 ticks
            // per second, a tick due at 1.000 s and sent at 1.015 s is followed by one due at
            // 1.100 s.
            nextTick = period == Clock::duration::zero() ? Clock::now() : nextTick + period;
            // A lag of up to a second is made up by ticks in quick succession; a longer one is
            // written off.
            if (nextTick < Clock::now() - std::chrono::seconds(1)) nextTick = Clock::now();
            // The client is tested again because one of the sends above may have closed the
            // connection.
            if (options_.dropAfter && !dropped && stats.ticks == options_.dropAfter && client >= 0) {
                // Half a message, then the link goes.
                const Bytes half = TickMessages(Options{}, 0)[0];
                SendAll(client, half.data(), half.size() / 2);
                closeClient();
                dropped = true;
                ++stats.drops;
                log << "wassp-s3: dropped the connection in the middle of a message\n";
            }
            // The count covers the whole run, not one connection.
            if (options_.count && stats.ticks >= options_.count)
                endAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(options_.linger));
        }
    }
    closeClient();
    return stats;
}

std::string Summary(const Stats& s) {
    std::ostringstream out;
    out << "wassp-s3: " << s.ticks << " ticks, " << s.messagesSent << " messages sent, " << s.damaged << " damaged, "
        << s.connections << " connections, " << s.subscriptions << " subscriptions, " << s.statusRequests
        << " status requests, " << s.commands << " commands, " << s.drops << " drops";
    return out.str();
}

// Exits with 0 after a run or --help, 1 when the port cannot be opened and 2 for a bad command
// line.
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
    Server server(*options);
    if (server.Failed()) {
        std::cerr << "orv-device-sim: cannot listen on 127.0.0.1:" << options->port << "\n";
        return 1;
    }
    // Installed before the listening line is printed, so whoever waits for that line can signal at
    // once and still get the summary.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // std::endl flushes, so a program reading this through a pipe gets the port right away.
    std::cout << "wassp-s3: listening on 127.0.0.1:" << server.Port() << std::endl;
    const Stats stats = server.Run(std::cerr, &g_signalled);
    std::cout << Summary(stats) << std::endl;
    return 0;
}

}  // namespace Orv::Tools::DeviceSim::Wassp
