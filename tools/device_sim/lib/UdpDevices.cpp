/*
 * Plays two simulated devices over loopback UDP, from command line to exit code. RunUdpDevice
 * parses the options, hands them to PlayUdp and prints the counts that come back. PlayUdp owns the
 * socket and the timing; for each index it asks the VLOC or MFAM builders for one datagram,
 * preceded by a damaged one where the options ask for it. The builders keep no state: signals,
 * counters and form follow from the index and the options, so a run can be repeated, except that
 * VLOC reads the system clock when no start time is given. The damaged variants start from the
 * good datagram of the same index and change one thing in it.
 */
#include "tools/device_sim/lib/UdpDevices.h"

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

namespace Orv::Tools::DeviceSim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPi = 3.14159265358979323846;
// The field value of one count, 5e-8: 50 / 5e-8 gives 1,000,000,000 counts, which fits the four
// bytes a sensor value has in a packet.
constexpr double kFieldPerCount = 5e-5 * 0.001;

// Accepts plain decimal digits only. from_chars takes no blanks and no sign for an unsigned type,
// and r.ptr != end refuses trailing text such as "10x". A number too large for unsigned long long
// comes back as an error in r.ec, and one above max is refused before the cast could cut it. out
// is written only on success.
template <class T>
bool ToUnsigned(const std::string& text, T& out, T max) {
    unsigned long long v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || v > max) return false;
    out = static_cast<T>(v);
    return true;
}

// Needs the whole text to be one number: after "2.5" the stream is at its end, after "2.5s" it is
// not. Both bounds are allowed values, and out stays as it was on failure.
bool ToDouble(const std::string& text, double& out, double min, double max) {
    std::istringstream in(text);
    double v = 0.0;
    if (!(in >> v) || !in.eof() || !std::isfinite(v) || v < min || v > max) return false;
    out = v;
    return true;
}

bool IsLoopback(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// "*hh\r\n": the XOR of the characters after '$'.
std::string Tail(const std::string& sentence) {
    // The loop starts at 1 to leave out the '$'. An XOR of bytes stays below 256, so two hex
    // digits are enough and the text, five characters and the terminator, fits the array.
    unsigned sum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) sum ^= static_cast<unsigned char>(sentence[i]);
    char text[8];
    std::snprintf(text, sizeof text, "*%02X\r\n", sum);
    return text;
}

// With rate 0 there is no pause between datagrams, yet the simulated time must still move on and
// the division needs a divisor, so the motion is computed as if at 10 per second: index 25 lies at
// 2.5 s.
double SecondsSinceStart(const UdpOptions& o, std::uint32_t index) {
    const double rate = o.rate > 0 ? o.rate : 10.0;
    return index / rate;
}

// The sentence's tokens without the tail.
std::vector<std::string> VlocTokens(const UdpOptions& o, std::uint32_t index) {
    const double t = SecondsSinceStart(o, index);
    // Mixed starts with the absolute form: indexes 0, 2, 4 are absolute, 1, 3, 5 plain.
    const bool absolute = o.form == VlocForm::Absolute || (o.form == VlocForm::Mixed && index % 2 == 0);
    // The sentence's time: the run's start plus its place, or now.
    double unix = 0.0;
    if (o.startTime != 0) {
        unix = o.startTime + t;
    } else {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        unix = std::chrono::duration<double>(now).count();
    }
    const auto whole = static_cast<std::time_t>(std::floor(unix));
    // A fraction of 0.9996 s rounds to 1000, which would print four digits and break the time
    // field, so it is held at 999 instead of carrying into the next second.
    const int millis = std::min(999, static_cast<int>(std::lround((unix - std::floor(unix)) * 1000.0)));
    std::tm tm{};
    // The time and date fields are in UTC, whatever the machine's time zone.
    gmtime_r(&whole, &tm);
    // Room for any int in each field, which the compiler cannot rule out.
    char timeOfDay[48], month[12], day[12], year[12];
    std::snprintf(timeOfDay, sizeof timeOfDay, "%02d%02d%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    std::snprintf(month, sizeof month, "%02d", tm.tm_mon + 1);
    std::snprintf(day, sizeof day, "%02d", tm.tm_mday);
    std::snprintf(year, sizeof year, "%04d", tm.tm_year + 1900);

    // A target on a circle of 10 m, 0.1 rad/s, slowly sinking.
    const double w = 0.1;
    // At t = 0 the target is at x = 10, y = 0. z swings between 29.5 and 30.5.
    const double x = 10.0 * std::cos(w * t), y = 10.0 * std::sin(w * t), z = 30.0 + 0.5 * std::sin(0.2 * t);
    const double roll = 2.0 * std::sin(0.5 * t), pitch = 1.5 * std::cos(0.5 * t);
    // The heading is the tangent of the circle, 90 degrees ahead of the position angle. After 10 s
    // the target has turned 1 rad, so yaw is 90 + 57.296 = 147.296; fmod brings it back below 360
    // on later laps.
    const double yaw = std::fmod(90.0 + w * t * 180.0 / kPi, 360.0);
    // MalformedVloc changes tokens by their place here: 0 is the header and 6 is x. Keep both in
    // step when a token is added or moved.
    std::vector<std::string> tokens = {absolute ? "$VLOC_ABS" : "$VLOC", timeOfDay, month, day, year,
                                       std::to_string(o.target), Number(x), Number(y), Number(z),
                                       Number(roll), Number(pitch), Number(yaw)};
    // The absolute form carries three more angles between the first twelve tokens and the six
    // deviations: 21 tokens in all against 18 in the plain form.
    if (absolute) {
        tokens.push_back(Number(roll + 0.5));
        tokens.push_back(Number(pitch - 0.3));
        tokens.push_back(Number(std::fmod(yaw + 180.0, 360.0)));
    }
    for (const double sd : {0.05, 0.06, 0.1, 0.2, 0.25, 0.5}) tokens.push_back(Number(sd));
    return tokens;
}

// The comma goes in front of each token once there is text before it, so none leads or trails.
// This relies on the first token, the header, not being empty.
std::string Join(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& token : tokens) text += (text.empty() ? "" : ",") + token;
    return text;
}

// Writes the low bytes of value, lowest first: 1,000,000,000 is 0x3B9ACA00 and becomes 00 CA 9A
// 3B. There is no bounds check, so the caller must have sized out, and bytes may be at most 4
// because a shift by 32 or more is undefined.
void PutLe(Bytes& out, std::size_t at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Owns one descriptor for its lifetime. Copying is deleted because two owners would close the same
// descriptor twice.
class UdpSocket {
public:
    // No port is set, so bind gets 0 and the system picks a free source port. A failure does not
    // throw; it leaves ok_ false, which PlayUdp checks before the first send.
    UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~UdpSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    bool Ok() const { return ok_; }
    bool Send(const std::uint8_t* data, std::size_t size, const sockaddr_in& to) const {
        return ::sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(size);
    }

private:
    int fd_;
    bool ok_ = false;
};

}  // namespace

// ---- the command line

std::string SelectedDevice(int argc, const char* const* argv) {
    // The last --device wins, which lets a caller append its own choice to a given command line.
    std::string device = "kmall";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--device" && i + 1 < argc) device = argv[++i];
        else if (arg.rfind("--device=", 0) == 0) device = arg.substr(9);
    }
    return device;
}

// Matches the same two spellings as SelectedDevice, so what one reads the other removes. A
// --device at the very end with no value matches neither and stays in, where ParseUdpOptions
// reports the missing value. The program name is kept at index 0.
std::vector<std::string> WithoutDeviceOption(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i > 0 && arg == "--device" && i + 1 < argc) {
            ++i;
            continue;
        }
        if (i > 0 && arg.rfind("--device=", 0) == 0) continue;
        args.push_back(arg);
    }
    return args;
}

std::string UdpUsage() {
    return "usage: orv-device-sim --device vloc|mfam [options]\n"
           "  vloc: Forssea VLOC sentences of a target moving on a circle, one per datagram\n"
           "  mfam: Geometrics MFAM packets of 40 samples of two sensors, 1380 bytes each\n"
           "  --host ADDR        destination, a loopback address (127.0.0.1)\n"
           "  --port P           destination port (20000)\n"
           "  --count N          sentences or packets (10)\n"
           "  --rate HZ          per second, 0 without pause (vloc 10, mfam 25: 1000 samples a second)\n"
           "  --malformed-every N  every N-th datagram is preceded by a malformed one (0: never);\n"
           "                     vloc: a token missing, header $VLOCX, a bad escape, a bad number in turn;\n"
           "                     mfam: 1379 bytes, 1381 bytes, no 'G', no 'M' in turn\n"
           "  --target ID        vloc: the target id (3)\n"
           "  --form mixed|plain|abs  vloc: $VLOC_ABS and $VLOC in turn, or one of them (mixed)\n"
           "  --start-time T     vloc: time of the first sentence, Unix seconds (now)\n"
           "  --seconds S        time limit of the whole run (60)\n"
           "  --delay S          pause before the first datagram (0)\n"
           "  --verbose          one line per datagram on stderr\n"
           "  --help\n";
}

// An empty result has two meanings, told apart by error: empty text means help was asked for,
// other text says what is wrong. That is why error is cleared first. Arguments are read from left
// to right, and the first bad one ends the parse.
std::optional<UdpOptions> ParseUdpOptions(int argc, const char* const* argv, std::string& error) {
    UdpOptions o;
    error.clear();
    const std::string device = SelectedDevice(argc, argv);
    if (device == "vloc") o.device = UdpDevice::Vloc;
    else if (device == "mfam") o.device = UdpDevice::Mfam;
    else {
        error = "unknown device '" + device + "'";
        return std::nullopt;
    }
    const std::vector<std::string> args = WithoutDeviceOption(argc, argv);
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") return std::nullopt;
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        // Takes both "--port=20001" and "--port 20001". Only the first '=' splits, so a value may
        // contain further ones. In the second form the next argument is taken as the value
        // whatever it looks like.
        std::string name = arg.substr(2), value;
        const auto eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = "option --" + name + " needs a value";
            return std::nullopt;
        }
        bool ok = true;
        if (name == "host") {
            o.host = value;
            ok = IsLoopback(value);
        } else if (name == "port") {
            ok = ToUnsigned<std::uint16_t>(value, o.port, 65535) && o.port != 0;
        } else if (name == "count") {
            ok = ToUnsigned<std::uint32_t>(value, o.count, 0xFFFFFFFFu);
        } else if (name == "rate") {
            ok = ToDouble(value, o.rate, 0.0, 1e6);
            // Remembered because 0 is a valid rate: without this flag, "--rate 0" could not be
            // told from no --rate, and the default would replace it.
            o.rateGiven = true;
        } else if (name == "malformed-every") {
            ok = ToUnsigned<std::uint32_t>(value, o.malformedEvery, 0xFFFFFFFFu);
        } else if (name == "target") {
            std::uint32_t target = 0;
            // The limit is the largest std::int32_t, so the cast below cannot turn the id
            // negative.
            ok = ToUnsigned<std::uint32_t>(value, target, 0x7FFFFFFFu);
            o.target = static_cast<std::int32_t>(target);
        } else if (name == "form") {
            if (value == "mixed") o.form = VlocForm::Mixed;
            else if (value == "plain") o.form = VlocForm::Plain;
            else if (value == "abs") o.form = VlocForm::Absolute;
            else ok = false;
        } else if (name == "start-time") {
            ok = ToUnsigned<std::uint32_t>(value, o.startTime, 0xFFFFFFFFu);
        } else if (name == "seconds") {
            ok = ToDouble(value, o.seconds, 0.0, 86400.0);
        } else if (name == "delay") {
            ok = ToDouble(value, o.delay, 0.0, 3600.0);
        } else {
            error = "unknown option --" + name;
            return std::nullopt;
        }
        if (!ok) {
            error = name == "host" ? "--host must be a loopback address (127.x.x.x)"
                                   : "bad value '" + value + "' for --" + name;
            return std::nullopt;
        }
    }
    // Set after the loop, once it is known whether a rate was given.
    if (!o.rateGiven) o.rate = o.device == UdpDevice::Vloc ? 10.0 : 25.0;
    return o;
}

// ---- VLOC

std::string VlocSentence(const UdpOptions& options, std::uint32_t index) {
    const std::string body = Join(VlocTokens(options, index));
    return body + Tail(body);
}

// The cast relies on VlocMalformation having four values in this order. n counts malformed
// sentences, not indexes, so the kinds come in turn whatever the spacing: n = 5 gives Header.
VlocMalformation VlocMalformationFor(std::uint32_t n) { return static_cast<VlocMalformation>(n % 4); }

std::string MalformedVloc(const UdpOptions& options, std::uint32_t index, std::uint32_t n) {
    std::vector<std::string> tokens = VlocTokens(options, index);
    switch (VlocMalformationFor(n)) {
    case VlocMalformation::TokenCount: tokens.pop_back(); break;
    case VlocMalformation::Header: tokens[0] = "$VLOCX"; break;
    case VlocMalformation::BadEscape: tokens[6] = "1\\q" + tokens[6]; break;
    case VlocMalformation::BadNumber: tokens[6] = "abc"; break;
    }
    // The checksum is computed after the damage, so it matches the text as sent, and a receiver
    // has to find the fault in the tokens themselves.
    const std::string body = Join(tokens);
    return body + Tail(body);
}

// ---- MFAM

std::uint32_t MfamSensor1Counts(std::uint32_t packet, std::uint32_t sample) {
    const double n = packet * 40.0 + sample;
    return static_cast<std::uint32_t>(std::lround((50.0 + 0.001 * std::sin(2.0 * kPi * n / 1000.0)) / kFieldPerCount));
}

std::uint32_t MfamSensor2Counts(std::uint32_t packet, std::uint32_t sample) {
    const double n = packet * 40.0 + sample;
    return static_cast<std::uint32_t>(std::lround((48.0 + 0.002 * std::cos(2.0 * kPi * n / 1000.0)) / kFieldPerCount));
}

// Counts on across packets: packet 51, sample 8 is number 2048 and gives 0 again. When the 32-bit
// product wraps the sequence is still right, because 2048 divides 2^32, and values up to 2047 fit
// the signed type.
std::int16_t MfamCounter(std::uint32_t packet, std::uint32_t sample) {
    return static_cast<std::int16_t>((packet * 40u + sample) % 2048u);
}

Bytes MfamPacket(std::uint32_t index) {
    Bytes p(kMfamPacketSize, 0);
    p[0] = 'G';
    p[11] = 'M';
    PutLe(p, 12, index, 4);  // not read by the driver
    for (std::uint32_t s = 0; s < 40; ++s) {
        // A 16-byte head, then 40 blocks of 32 bytes, which end at 16 + 1280 = 1296. The remaining
        // 84 bytes, and those in a block that are not written below, keep the zero they were made
        // with.
        const std::size_t at = 16 + s * 32;
        PutLe(p, at, static_cast<std::uint16_t>(MfamCounter(index, s)), 2);
        PutLe(p, at + 4, MfamSensor1Counts(index, s), 4);
        PutLe(p, at + 8, 0x0101, 2);
        PutLe(p, at + 10, 0x0202, 2);
        PutLe(p, at + 12, MfamSensor2Counts(index, s), 4);
    }
    return p;
}

MfamMalformation MfamMalformationFor(std::uint32_t n) { return static_cast<MfamMalformation>(n % 4); }

// Short and Long change only the size, by one byte each way; NoG and NoM keep the size and
// overwrite one marker. Each datagram therefore has a single fault.
Bytes MalformedMfam(std::uint32_t index, std::uint32_t n) {
    Bytes p = MfamPacket(index);
    switch (MfamMalformationFor(n)) {
    case MfamMalformation::Short: p.pop_back(); break;
    case MfamMalformation::Long: p.push_back(0); break;
    case MfamMalformation::NoG: p[0] = 'X'; break;
    case MfamMalformation::NoM: p[11] = 'X'; break;
    }
    return p;
}

// ---- playing

UdpStats PlayUdp(const UdpOptions& o, std::ostream& log, const std::atomic<bool>* stop) {
    UdpStats stats;
    UdpSocket socket;
    if (!socket.Ok()) {
        log << "orv-device-sim: cannot open a UDP socket on 127.0.0.1: " << std::strerror(errno) << "\n";
        stats.failed = true;
        return stats;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(o.port);
    inet_pton(AF_INET, o.host.c_str(), &to.sin_addr);

    const auto start = Clock::now();
    // The limit runs from the same start as the delay, so a long delay uses up part of the allowed
    // time. With 0 seconds nothing is sent.
    const auto limit = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
    auto stopped = [&] { return stop && stop->load(); };
    // A failed send is counted as lost and the run goes on. The byte total includes malformed
    // datagrams, while the two counts are kept apart.
    auto send = [&](const Bytes& bytes, const char* label, bool malformed) {
        if (!socket.Send(bytes.data(), bytes.size(), to)) {
            ++stats.lost;
            return;
        }
        (malformed ? stats.malformed : stats.datagrams) += 1;
        stats.bytes += bytes.size();
        if (o.verbose) log << "orv-device-sim: " << label << " (" << bytes.size() << " bytes)\n";
    };
    std::uint32_t malformedCount = 0;
    for (std::uint32_t i = 0; i < o.count && !stopped(); ++i) {
        const double at = o.delay + (o.rate > 0 ? i / o.rate : 0.0);
        // Each due time is taken from the start, not from the previous send, so late wake-ups do
        // not add up: at 25 per second, packet 50 is due 2 s after the delay.
        const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(at));
        while (Clock::now() < due && !stopped()) {
            if (Clock::now() >= limit) break;
            // Sleeps at most 20 ms at a time, so that a stop or the time limit is noticed soon
            // even at a low rate or during a long delay.
            std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), std::chrono::milliseconds(20)));
        }
        // Also reached when there was nothing to wait for, so the limit holds at rate 0 too.
        if (Clock::now() >= limit) {
            stats.timeLimit = true;
            break;
        }
        // With every third, indexes 2, 5 and 8 get a malformed datagram in front. It is an extra
        // one: ten good ones are still sent, with three malformed among them.
        const bool malformed = o.malformedEvery != 0 && (i + 1) % o.malformedEvery == 0;
        if (o.device == UdpDevice::Vloc) {
            if (malformed) {
                const std::string bad = MalformedVloc(o, i, malformedCount++);
                send(Bytes(bad.begin(), bad.end()), "malformed VLOC sentence", true);
            }
            const std::string sentence = VlocSentence(o, i);
            // The label for the verbose line is the header, the text up to the first comma.
            send(Bytes(sentence.begin(), sentence.end()), sentence.substr(0, sentence.find(',')).c_str(), false);
        } else {
            if (malformed) send(MalformedMfam(i, malformedCount++), "malformed MFAM datagram", true);
            send(MfamPacket(i), "MFAM packet", false);
        }
    }
    return stats;
}

std::string UdpSummary(const UdpOptions& o, const UdpStats& s) {
    std::ostringstream out;
    out << "orv-device-sim: sent " << s.datagrams << (o.device == UdpDevice::Vloc ? " VLOC sentences" : " MFAM packets")
        << " (" << s.bytes << " bytes), " << s.malformed << " malformed, " << s.lost << " lost";
    if (s.timeLimit) out << ", stopped by the time limit";
    return out.str();
}

// Exit codes: 0 after a run or for help, 1 when the socket could not be opened, 2 for a bad
// command line. Lost datagrams and the time limit show only in the summary and leave the code at
// 0. The log goes to stderr, so stdout holds just the summary or the usage.
int RunUdpDevice(int argc, const char* const* argv) {
    std::string error;
    const std::optional<UdpOptions> options = ParseUdpOptions(argc, argv, error);
    if (!options) {
        if (error.empty()) {
            std::cout << UdpUsage();
            return 0;
        }
        std::cerr << "orv-device-sim: " << error << "\n" << UdpUsage();
        return 2;
    }
    const UdpStats stats = PlayUdp(*options, std::cerr);
    std::cout << UdpSummary(*options, stats) << std::endl;
    return stats.failed ? 1 : 0;
}

}  // namespace Orv::Tools::DeviceSim
