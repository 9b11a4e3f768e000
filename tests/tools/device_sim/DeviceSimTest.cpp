/*
 * Checks the device simulator in three layers: the datagrams its script makes, its command line,
 * and what arrives over loopback UDP, multicast and TCP. MakePing must give the same items for the
 * same options, because the network tests call it again to work out what should have been
 * received. PlayWhile runs the player in a second thread while the test's own thread receives. For
 * UDP the receiver is bound before playing starts; for TCP the simulator listens and the test
 * connects, retrying until it can. The last test does the same with the real program as a child
 * process.
 */
#include "tools/device_sim/lib/DeviceSim.h"
#include "tools/kmall_builder/KmallBuilder.h"
#include "tests/support/LoopbackMulticast.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <set>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this; it passes the test's own environment on to the
// child.
extern char** environ;

namespace {

using namespace Orv::Tools::DeviceSim;
namespace KB = Orv::Tools::KmallBuilder;
using Clock = std::chrono::steady_clock;

// Upper limit of each waiting loop, so a simulator that hangs leads to a failed test rather than
// an endless one.
constexpr auto kGenerous = std::chrono::seconds(20);

// Result of the framing check. The type stays empty when the datagram is too short to hold one.
struct Frame {
    bool ok = false;
    std::string type;
};

// A datagram framed as the driver expects: length first and last, '#' and
// upper-case letters.
Frame Check(const Bytes& d)
{
    Frame f;
    // Shorter data is turned away first, since the reads below touch bytes 4 to 7 and the last
    // four.
    if (d.size() < 24) return f;
    f.type.assign(reinterpret_cast<const char*>(d.data()) + 4, 4);
    f.ok = KB::ReadU32(d, 0) == d.size() && KB::ReadU32(d, d.size() - 4) == d.size() && d[4] == '#' &&
           std::isupper(d[5]) && std::isupper(d[6]) && std::isupper(d[7]);
    return f;
}

// Small, fast settings the tests start from: rate 0 sends without pacing, and the fixed start time
// keeps the datagrams the same from run to run.
Options Base()
{
    Options o;
    o.count = 3;
    o.rate = 0.0;
    o.beams = 16;
    o.skmSamples = 3;
    o.startTime = 1700000000;
    o.seconds = 20.0;
    return o;
}

// Every datagram the script sends, per port offset, in order.
std::map<std::uint16_t, std::vector<Item>> Expected(const Options& o)
{
    // Order is kept within one port only. Different ports are different sockets, and nothing fixes
    // the order in which their datagrams are seen.
    std::map<std::uint16_t, std::vector<Item>> out;
    for (std::uint32_t i = 0; i < o.count; ++i)
        for (Item& item : MakePing(o, i)) out[PortOffset(o.transport, item.channel, item.secondary)].push_back(item);
    return out;
}

// Throws because the fatal gtest assertions can be used only in functions that return void.
int Socket(int type)
{
    const int fd = ::socket(AF_INET, type, 0);
    if (fd < 0) throw std::runtime_error("socket");
    return fd;
}

sockaddr_in Address(const char* host, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, host, &a.sin_addr);
    return a;
}

// The position in this list is also the position of the socket in m_fds, and Collect relies on
// that to turn a socket back into its offset.
const std::uint16_t kUdpOffsets[] = {0, 1, 2, 100, 101};

// The driver's five UDP servers; the base port is picked where all five are free.
class UdpReceiver {
public:
    // Tries up to 100 random base ports and keeps the first where all five binds succeed. If none
    // does, port stays 0, which the tests assert against before they play.
    explicit UdpReceiver(const char* group = nullptr)
    {
        // Process id and clock together make test processes running side by side start from
        // different ports.
        std::mt19937 random(static_cast<unsigned>(::getpid()) * 7919u +
                            static_cast<unsigned>(Clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100 && m_fds.empty(); ++attempt) {
            // Gives 20000 to 59999; with the largest offset of 101 the port stays below 65536.
            const auto base = static_cast<std::uint16_t>(20000 + random() % 40000);
            std::vector<int> fds;
            for (std::uint16_t offset : kUdpOffsets) {
                const int fd = Socket(SOCK_DGRAM);
                // Asks for 8 MiB so that an unpaced burst can wait in the kernel until it is read;
                // the kernel may grant less.
                int size = 8 << 20;
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
                int on = 1;
                // Set for a group only. Without a group a port in use has to make the bind fail,
                // since that is how a free base is found.
                if (group) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
                // On Linux, binding to the group address limits the socket to datagrams sent to
                // that group.
                const sockaddr_in local = Address(group ? group : "127.0.0.1", static_cast<std::uint16_t>(base + offset));
                // Stored before the bind so that the socket is closed below even when its bind
                // fails.
                fds.push_back(fd);
                if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) break;
                if (group) {
                    // Joins on the loopback interface by name of its address; otherwise the kernel
                    // would choose an interface from its routes.
                    ip_mreq join{};
                    inet_pton(AF_INET, group, &join.imr_multiaddr);
                    inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
                    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) joinFailed = true;
                }
            }
            // The count alone is not enough: if the fifth bind fails, five sockets are already in
            // the list. BoundAll catches that one.
            if (fds.size() == std::size(kUdpOffsets) && !joinFailed && BoundAll(fds)) {
                m_fds = fds;
                port = base;
            } else {
                for (int fd : fds) ::close(fd);
                // A refused join does not depend on the port, so further attempts are pointless.
                if (joinFailed) return;
            }
        }
    }
    ~UdpReceiver()
    {
        for (int fd : m_fds) ::close(fd);
    }

    // Receives until `done` is set and nothing more has come for a while.
    void Collect(const std::atomic<bool>& done)
    {
        // Once done is set, datagrams may still wait in the socket buffers. Collecting therefore
        // goes on until 300 ms have passed with nothing arriving, or until the overall limit.
        const auto giveUp = Clock::now() + kGenerous;
        auto quietSince = Clock::now();
        while (Clock::now() < giveUp) {
            std::vector<pollfd> fds;
            for (int fd : m_fds) fds.push_back({fd, POLLIN, 0});
            // A timeout of 50 ms lets the loop notice done soon after it is set.
            if (::poll(fds.data(), fds.size(), 50) > 0) {
                quietSince = Clock::now();
                for (std::size_t k = 0; k < fds.size(); ++k) {
                    if (!(fds[k].revents & POLLIN)) continue;
                    // Larger than the largest UDP payload, so the size received is the size sent.
                    Bytes buffer(70000);
                    sockaddr_in from{};
                    socklen_t length = sizeof from;
                    const ssize_t n = ::recvfrom(fds[k].fd, buffer.data(), buffer.size(), 0,
                                                 reinterpret_cast<sockaddr*>(&from), &length);
                    if (n < 0) continue;
                    buffer.resize(static_cast<std::size_t>(n));
                    char text[INET_ADDRSTRLEN];
                    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                    received[kUdpOffsets[k]].push_back(buffer);
                    // A set, so a test can require that one address and no other sent to this
                    // port.
                    senders[kUdpOffsets[k]].insert(text);
                }
            } else if (done && Clock::now() - quietSince > std::chrono::milliseconds(300)) {
                return;
            }
        }
    }

    // Base port of the five, or 0 while no usable base has been found.
    std::uint16_t port = 0;
    bool joinFailed = false;
    std::map<std::uint16_t, std::vector<Bytes>> received;
    std::map<std::uint16_t, std::set<std::string>> senders;

private:
    // An unbound socket reports port 0 through getsockname.
    static bool BoundAll(const std::vector<int>& fds)
    {
        for (int fd : fds) {
            sockaddr_in a{};
            socklen_t n = sizeof a;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_port == 0) return false;
        }
        return true;
    }
    std::vector<int> m_fds;
};

// Plays in a thread while the receiver collects on this one.
Stats PlayWhile(const Options& o, const std::function<void(const std::atomic<bool>&)>& receive)
{
    // The player sets this after Play returns, and the receiver may use it to decide when to stop.
    // The result is read only after the join, so stats needs no lock of its own.
    std::atomic<bool> done{false};
    Stats stats;
    std::ostringstream log;
    std::thread player([&] {
        stats = Play(o, log);
        done = true;
    });
    // A fatal assertion inside the callback leaves only the callback, so the join below still runs
    // and the thread is not destroyed while running.
    receive(done);
    player.join();
    return stats;
}

// Compares per port, datagram by datagram and in order, so a loss, a repeat or a swap shows up.
void ExpectSame(const std::map<std::uint16_t, std::vector<Item>>& expected,
                std::map<std::uint16_t, std::vector<Bytes>>& received)
{
    for (const auto& [offset, items] : expected) {
        SCOPED_TRACE("port offset " + std::to_string(offset));
        // Creates an empty list for a port that received nothing, which the size check then
        // reports.
        const std::vector<Bytes>& got = received[offset];
        // Fatal, because the loop below indexes the received list by the expected size.
        ASSERT_EQ(got.size(), items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(got[k], items[k].bytes) << items[k].label;
            // Damaged datagrams must arrive still damaged, and the others must pass the framing
            // check.
            EXPECT_EQ(Check(got[k]).ok, items[k].kind != Kind::Corrupt) << items[k].label;
        }
    }
    // The opposite direction: a port the script does not use must have stayed silent.
    for (const auto& [offset, got] : received) {
        if (!expected.count(offset)) {
            EXPECT_TRUE(got.empty()) << "unexpected datagrams on offset " << offset;
        }
    }
}

// ---- the script -----------------------------------------------------------------------------

std::uint16_t U16(const Bytes& d, std::size_t at) { return KB::ReadU16(d, at); }

TEST(DeviceSimScript, PingsCarryTheSurveyLine)
{
    Options o = Base();
    o.beams = 64;
    o.skmSamples = 5;
    o.sclEvery = 2;
    const std::vector<Item> first = MakePing(o, 0);
    const std::vector<Item> second = MakePing(o, 1);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(second.size(), 3u);  // no #SCL on odd pings
    const char* types[] = {"#SCL", "#SKM", "#SPO", "#MRZ"};
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_TRUE(Check(first[k].bytes).ok);
        EXPECT_EQ(Check(first[k].bytes).type, types[k]);
        // Seconds are stored at offset 12 and nanoseconds at 16, so ping 1 has the same second as
        // ping 0 and 100000000 in the second field.
        EXPECT_EQ(KB::ReadU32(first[k].bytes, 12), 1700000000u);
    }
    EXPECT_EQ(KB::ReadU32(second[0].bytes, 12), 1700000000u);
    EXPECT_EQ(KB::ReadU32(second[0].bytes, 16), 100000000u);  // 10 pings a second when unpaced

    EXPECT_EQ(U16(first[1].bytes, 26), 5u);  // #SKM samples
    const Bytes& mrz = second[2].bytes;
    EXPECT_EQ(U16(mrz, 26), 1u);                          // ping counter
    // The offset adds up the blocks in front of the count and comes to 180.
    EXPECT_EQ(U16(mrz, 20 + 4 + 12 + 104 + 36 + 4), 64u);  // soundings

    // The position text is a GGA sentence with a correct checksum, moving east along the line.
    const std::string gga = PositionText(o, 0.0);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the sentence open.
    ASSERT_EQ(gga.rfind("$GPGGA,221320.00,5954.00000,N,01042.00000,E,1,", 0), 0u) << gga;  // 1700000000 is 22:13:20 UTC
    const auto star = gga.find('*');
    ASSERT_NE(star, std::string::npos);
    unsigned sum = 0;
    // The NMEA checksum is the XOR of the characters between the dollar sign and the star, both
    // left out; two hex digits after the star give it.
    for (std::size_t k = 1; k < star; ++k) sum ^= static_cast<unsigned char>(gga[k]);
    EXPECT_EQ(std::stoul(gga.substr(star + 1), nullptr, 16), sum);
    EXPECT_NE(PositionText(o, 10.0), gga);
}

TEST(DeviceSimScript, PartitionsDuplicatesAndCorruptions)
{
    struct Case {
        Corruption kind;
        const char* label;
    };
    const Case cases[] = {{Corruption::Truncated, "truncated"},   {Corruption::Oversized, "oversized"},
                          {Corruption::BadTail, "bad-tail"},      {Corruption::BadStart, "bad-start"},
                          {Corruption::LowerCase, "lower-case"}};
    Options whole = Base();
    whole.sclEvery = 0;
    // The undivided #MRZ, which comes last in the ping. The glued partitions are compared with it
    // at the end.
    const Bytes full = MakePing(whole, 0).back().bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Options o = whole;
        o.partitions = 3;
        o.duplicateEvery = 1;
        o.corruptEvery = 1;
        o.corruption = c.kind;
        const std::vector<Item> items = MakePing(o, 0);
        // One #SKM and one #SPO, then one damaged datagram, three partitions and three duplicates:
        // nine in all. The fixed indices below, 2 for the damaged one, 3 to 5 and 6 to 8, depend
        // on this order.
        ASSERT_EQ(items.size(), 2u + 1u + 3u + 3u);
        const Item& bad = items[2];
        EXPECT_EQ(bad.kind, Kind::Corrupt);
        EXPECT_FALSE(Check(bad.bytes).ok);
        const Bytes& part1 = items[3].bytes;
        switch (c.kind) {
        case Corruption::Truncated:
            // One byte is gone from the end while the length at the front still states the full
            // size.
            EXPECT_EQ(bad.bytes.size(), part1.size() - 1);
            EXPECT_EQ(KB::ReadU32(bad.bytes, 0), part1.size());
            break;
        case Corruption::Oversized:
            // Only the front length is raised; the one at the end remains true, so the two
            // disagree.
            EXPECT_EQ(KB::ReadU32(bad.bytes, 0), part1.size() + o.oversizeBy);
            EXPECT_EQ(KB::ReadU32(bad.bytes, bad.bytes.size() - 4), part1.size());
            break;
        case Corruption::BadTail: EXPECT_EQ(KB::ReadU32(bad.bytes, bad.bytes.size() - 4), part1.size() + 1); break;
        case Corruption::BadStart: EXPECT_NE(bad.bytes[4], '#'); break;
        case Corruption::LowerCase: EXPECT_TRUE(std::islower(bad.bytes[5]) && std::islower(bad.bytes[6])); break;
        // Not among the cases above, because it selects the other five in turn and has no damage
        // of its own; it is tested further down.
        case Corruption::Mixed: break;
        }
        // The partitions glue back into the whole datagram; the duplicates repeat them.
        Bytes glued(part1.begin(), part1.end() - 4);
        for (std::size_t k = 1; k < 3; ++k) {
            const Bytes& part = items[3 + k].bytes;
            EXPECT_TRUE(Check(part).ok);
            EXPECT_EQ(U16(part, 20), 3u);
            EXPECT_EQ(U16(part, 22), k + 1);
            // A later partition repeats the first 20 + 4 + 12 = 36 bytes, which are skipped. The
            // closing four-byte length is cut from each part except the last, whose copy ends the
            // glued datagram.
            glued.insert(glued.end(), part.begin() + 36, part.end() - (k == 2 ? 0 : 4));
            EXPECT_EQ(items[6 + k].bytes, part);
            EXPECT_EQ(items[6 + k].kind, Kind::Duplicate);
        }
        // The glued bytes still carry the sizes of single parts and the marks "3 parts, part 1".
        // Both lengths and the two partition fields are set to those of one whole datagram before
        // comparing.
        KB::PatchU32(glued, 0, static_cast<std::uint32_t>(glued.size()));
        KB::PatchU32(glued, glued.size() - 4, static_cast<std::uint32_t>(glued.size()));
        KB::PatchU16(glued, 20, 1);
        KB::PatchU16(glued, 22, 1);
        EXPECT_EQ(glued, full);
    }

    Options mixed = Base();
    mixed.corruptEvery = 2;
    // The second argument counts damaged datagrams, not pings. The five kinds take turns, so
    // number 5 starts again with the first.
    EXPECT_EQ(CorruptionFor(mixed, 0), Corruption::Truncated);
    EXPECT_EQ(CorruptionFor(mixed, 4), Corruption::LowerCase);
    EXPECT_EQ(CorruptionFor(mixed, 5), Corruption::Truncated);
    std::size_t corrupt = 0;
    for (std::uint32_t i = 0; i < 6; ++i)
        for (const Item& item : MakePing(mixed, i)) corrupt += item.kind == Kind::Corrupt;
    EXPECT_EQ(corrupt, 3u);  // pings 1, 3 and 5
}

TEST(DeviceSimScript, UdpSplitsPingsThatWouldNotFitADatagram)
{
    Options o = Base();
    o.sclEvery = 0;
    // At 120 bytes a sounding, 180000 bytes cannot fit into two datagrams of at most 65000, so at
    // least three parts are needed.
    o.beams = 1500;  // 180 kB of soundings
    std::size_t parts = 0;
    for (const Item& item : MakePing(o, 0))
        if (item.channel == Channel::Mrz) {
            ++parts;
            EXPECT_LE(item.bytes.size(), 65000u);
            EXPECT_TRUE(Check(item.bytes).ok);
        }
    EXPECT_GE(parts, 3u);
    // TCP has no such size limit: the same ping is one #SKM, one #SPO and one undivided #MRZ.
    o.transport = Transport::Tcp;
    EXPECT_EQ(MakePing(o, 0).size(), 3u);
}

TEST(DeviceSimScript, PortsOfEachTransport)
{
    // UDP and multicast give #MRZ offset 0 and shift the secondary unit by 100.
    EXPECT_EQ(PortOffset(Transport::Udp, Channel::Mrz, false), 0);
    EXPECT_EQ(PortOffset(Transport::Udp, Channel::Mwc, false), 1);
    EXPECT_EQ(PortOffset(Transport::Udp, Channel::Other, false), 2);
    EXPECT_EQ(PortOffset(Transport::Multicast, Channel::Mrz, true), 100);
    EXPECT_EQ(PortOffset(Transport::Udp, Channel::Mwc, true), 101);
    // TCP numbers the channels differently, with "other" at 0 and #MRZ at 2. A secondary unit
    // keeps the same offsets and is told apart by its address instead.
    EXPECT_EQ(PortOffset(Transport::Tcp, Channel::Other, false), 0);
    EXPECT_EQ(PortOffset(Transport::Tcp, Channel::Mwc, true), 1);
    EXPECT_EQ(PortOffset(Transport::Tcp, Channel::Mrz, true), 2);
}

TEST(DeviceSimOptions, CommandLine)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--transport", "tcp", "--port=5000", "--count", "4", "--secondary", "--corruption", "bad-tail"}, true},
        {{"--transport", "mcast", "--host", "239.255.0.7"}, true},
        {{"--rate", "0", "--partitions", "4", "--seconds", "2.5", "--source", "127.0.0.9"}, true},
        {{"--transport", "sctp"}, false},
        {{"--host", "10.0.0.5"}, false},                        // not loopback
        {{"--transport", "mcast", "--host", "127.0.0.1"}, false},  // no group
        {{"--transport", "tcp", "--host", "127.0.0.255", "--secondary"}, false},
        {{"--source", "192.168.1.2"}, false},
        {{"--port", "70000"}, false},
        {{"--port", "0"}, false},
        {{"--partitions", "0"}, false},
        {{"--count", "-3"}, false},
        {{"--count"}, false},
        {{"--rate", "fast"}, false},
        {{"--bogus", "1"}, false},
        {{"stray"}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"orv-device-sim"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string error;
        const auto o = ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
        EXPECT_EQ(o.has_value(), c.ok) << c.args.front() << ": " << error;
        // A refusal must come with a message, and a success must come without one.
        EXPECT_EQ(error.empty(), c.ok) << c.args.front();
    }
    const char* argv[] = {"orv-device-sim", "--transport", "tcp", "--port=5000", "--count", "4", "--secondary"};
    std::string error;
    const auto o = ParseOptions(7, argv, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->transport, Transport::Tcp);
    EXPECT_EQ(o->port, 5000);
    EXPECT_EQ(o->count, 4u);
    EXPECT_TRUE(o->secondary);
    const char* help[] = {"orv-device-sim", "--help"};
    EXPECT_FALSE(ParseOptions(2, help, error));
    EXPECT_TRUE(error.empty());
}

// ---- over loopback --------------------------------------------------------------------------

TEST(DeviceSimUdp, EveryDatagramArrivesOnItsPortFromItsUnit)
{
    UdpReceiver receiver;
    ASSERT_NE(receiver.port, 0);
    Options o = Base();
    o.port = receiver.port;
    o.count = 6;
    o.rate = 200.0;
    o.partitions = 2;
    // An "every N" setting for duplicates and damage acts on ping i when i + 1 is a multiple of N:
    // here pings 2 and 5 are repeated, and 1, 3 and 5 get a damaged datagram.
    o.duplicateEvery = 3;
    o.corruptEvery = 2;
    o.secondary = true;
    o.mwcSamples = 4;
    o.source = "127.0.0.5";
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>& done) { receiver.Collect(done); });
    EXPECT_FALSE(stats.failed);
    EXPECT_EQ(stats.pings, 6u);
    EXPECT_EQ(stats.corrupted, 3u);
    EXPECT_EQ(stats.duplicates, 2u * 2u);  // pings 2 and 5, two partitions each
    EXPECT_EQ(stats.lost, 0u);
    ExpectSame(Expected(o), receiver.received);
    EXPECT_EQ(receiver.senders[0], std::set<std::string>{"127.0.0.5"});
    EXPECT_EQ(receiver.senders[2], std::set<std::string>{"127.0.0.5"});
    // The secondary unit sends from the address after the given source, and its ports must not see
    // the primary's.
    EXPECT_EQ(receiver.senders[100], std::set<std::string>{"127.0.0.6"});
    EXPECT_EQ(receiver.senders[101], std::set<std::string>{"127.0.0.6"});
}

TEST(DeviceSimUdp, MulticastOnTheLoopbackInterface)
{
    if (!OrvTest::RunWithLoopbackMulticast()) return;
    UdpReceiver receiver("239.255.42.99");
    // Checked before the port, because a failed join leaves the port at 0 as well and the message
    // would then mislead.
    ASSERT_FALSE(receiver.joinFailed) << "joining a group on the loopback interface";
    ASSERT_NE(receiver.port, 0);
    Options o = Base();
    o.transport = Transport::Multicast;
    o.host = "239.255.42.99";
    o.port = receiver.port;
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>& done) { receiver.Collect(done); });
    EXPECT_EQ(stats.pings, 3u);
    ExpectSame(Expected(o), receiver.received);
}

TEST(DeviceSimUdp, TimeLimitEndsALongScript)
{
    UdpReceiver receiver;
    ASSERT_NE(receiver.port, 0);
    Options o = Base();
    o.port = receiver.port;
    // At five pings a second this script would take 20000 seconds, so only the half-second limit
    // can end it. The bounds on the count are wide to allow for a slow machine.
    o.count = 100000;
    o.rate = 5.0;
    o.seconds = 0.5;
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>& done) { receiver.Collect(done); });
    EXPECT_TRUE(stats.timeLimit);
    EXPECT_GE(stats.pings, 1u);
    EXPECT_LT(stats.pings, 100u);
    // With 16 beams a ping is a single #MRZ, so the datagrams on this port must match the pings
    // reported as sent.
    EXPECT_EQ(receiver.received[0].size(), stats.pings);
}

// The driver's side of TCP: connects, retrying until the simulator listens.
int Connect(const char* host, std::uint16_t port)
{
    const auto giveUp = Clock::now() + kGenerous;
    while (Clock::now() < giveUp) {
        // A new socket for each try, since POSIX leaves the state of a socket unspecified after a
        // failed connect. The caller closes the one returned; -1 means time ran out.
        const int fd = Socket(SOCK_STREAM);
        const sockaddr_in to = Address(host, port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Reads every connection until the simulator closes it, then cuts the stream into datagrams.
std::vector<std::vector<Bytes>> ReadUntilClosed(const std::vector<int>& fds)
{
    // Results keep the order of the descriptors passed in. The descriptors are left open for the
    // caller to close.
    std::vector<Bytes> streams(fds.size());
    std::vector<bool> open(fds.size(), true);
    const auto giveUp = Clock::now() + kGenerous;
    while (Clock::now() < giveUp && std::count(open.begin(), open.end(), true) > 0) {
        std::vector<pollfd> p;
        // Poll ignores a negative descriptor, so a finished connection keeps its place in the list
        // without waking the loop again.
        for (std::size_t k = 0; k < fds.size(); ++k) p.push_back({open[k] ? fds[k] : -1, POLLIN, 0});
        if (::poll(p.data(), p.size(), 100) <= 0) continue;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            std::uint8_t buffer[4096];
            const ssize_t n = ::recv(fds[k], buffer, sizeof buffer, 0);
            // Zero is the simulator closing the connection. An error ends the connection in the
            // same way.
            if (n <= 0) open[k] = false;
            else streams[k].insert(streams[k].end(), buffer, buffer + n);
        }
    }
    std::vector<std::vector<Bytes>> out(fds.size());
    for (std::size_t k = 0; k < fds.size(); ++k) {
        std::size_t at = 0;
        while (at + 4 <= streams[k].size()) {
            const std::uint32_t length = KB::ReadU32(streams[k], at);
            // A length under 24 cannot be a datagram, and a length of 0 would keep the loop in
            // place forever. Cutting relies on the front length alone, so only damage that leaves
            // it intact can be followed here.
            if (length < 24 || at + length > streams[k].size()) break;
            out[k].emplace_back(streams[k].begin() + static_cast<std::ptrdiff_t>(at),
                                streams[k].begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        }
        // Leftover bytes mean the connection was closed in the middle of a datagram or the lengths
        // went wrong.
        EXPECT_EQ(at, streams[k].size()) << "stream " << k << " ends inside a datagram";
    }
    return out;
}

// Finds three consecutive ports that can be bound on both loopback addresses, the second being the
// secondary unit's, and closes them for the simulator to use. Returns 0 after 100 failed attempts.
std::uint16_t FreeTcpBase()
{
    std::mt19937 random(static_cast<unsigned>(::getpid()) * 104729u +
                        static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto base = static_cast<std::uint16_t>(20000 + random() % 40000);
        // Also stops the port loop at the first failure, for the second address too.
        bool free = true;
        for (const char* host : {"127.0.0.1", "127.0.0.2"})
            for (std::uint16_t k = 0; k < 3 && free; ++k) {
                const int fd = Socket(SOCK_STREAM);
                const sockaddr_in a = Address(host, static_cast<std::uint16_t>(base + k));
                free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
                ::close(fd);
            }
        if (free) return base;
    }
    return 0;
}

TEST(DeviceSimTcp, StreamsPerConnectionToPrimaryAndSecondary)
{
    Options o = Base();
    o.transport = Transport::Tcp;
    o.port = FreeTcpBase();
    ASSERT_NE(o.port, 0);
    o.secondary = true;
    o.partitions = 2;
    o.duplicateEvery = 2;
    o.corruptEvery = 3;
    // This kind leaves the front length correct, which ReadUntilClosed needs to find where the
    // next datagram starts.
    o.corruption = Corruption::BadTail;
    o.mwcSamples = 2;
    o.tcpChunk = 100;  // datagrams cut over several writes
    std::vector<std::vector<Bytes>> got;
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>&) {
        // The order sets the indices used below: offsets 0, 1 and 2 of the primary, then 1 and 2
        // of the secondary, which sends nothing on "other" here.
        const std::vector<int> fds = {Connect("127.0.0.1", o.port), Connect("127.0.0.1", o.port + 1),
                                      Connect("127.0.0.1", o.port + 2), Connect("127.0.0.2", o.port + 1),
                                      Connect("127.0.0.2", o.port + 2)};
        for (int fd : fds) ASSERT_GE(fd, 0);
        got = ReadUntilClosed(fds);
        for (int fd : fds) ::close(fd);
    });
    EXPECT_EQ(stats.connections, 5u);
    EXPECT_EQ(stats.pings, 3u);
    ASSERT_EQ(got.size(), 5u);
    // Offsets 1 and 2 of the secondary unit become indices 3 and 4 by adding 2, matching the order
    // in which the connections were made.
    std::vector<std::vector<Bytes>> expected(5);
    for (std::uint32_t i = 0; i < o.count; ++i)
        for (const Item& item : MakePing(o, i))
            expected[PortOffset(o.transport, item.channel, item.secondary) + (item.secondary ? 2 : 0)].push_back(item.bytes);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k], expected[k]);
        EXPECT_FALSE(got[k].empty());
    }
    // The one corrupted #MRZ (ping 2) is the only bad frame.
    std::size_t bad = 0;
    // Index 2 is the primary's #MRZ connection.
    for (const Bytes& d : got[2]) bad += !Check(d).ok;
    EXPECT_EQ(bad, 1u);
}

TEST(DeviceSimTcp, DroppedConnectionsAreAcceptedAgain)
{
    Options o = Base();
    o.transport = Transport::Tcp;
    o.port = FreeTcpBase();
    ASSERT_NE(o.port, 0);
    o.count = 4;
    // The simulator closes its connections after two pings, so four pings take two rounds of three
    // connections, six in all.
    o.tcpDropAfter = 2;
    o.sclEvery = 0;
    std::vector<std::vector<Bytes>> before, after;
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>&) {
        // The first round ends when the simulator closes the connections; the second connects to
        // the same ports again.
        for (auto* into : {&before, &after}) {
            std::vector<int> fds;
            for (std::uint16_t k = 0; k < 3; ++k) fds.push_back(Connect("127.0.0.1", static_cast<std::uint16_t>(o.port + k)));
            for (int fd : fds) ASSERT_GE(fd, 0);
            *into = ReadUntilClosed(fds);
            for (int fd : fds) ::close(fd);
        }
    });
    EXPECT_EQ(stats.connections, 6u);
    EXPECT_EQ(stats.pings, 4u);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 3u);
    // #SKM and #SPO of two pings on the "other" connection, one #MRZ per ping on its own.
    EXPECT_EQ(before[0].size(), 4u);
    EXPECT_EQ(after[0].size(), 4u);
    ASSERT_EQ(before[2].size(), 2u);
    ASSERT_EQ(after[2].size(), 2u);
    // The counters run 0, 1 before the drop and 2, 3 after it, so the script goes on where it
    // stopped.
    EXPECT_EQ(U16(before[2][1], 26), 1u);
    EXPECT_EQ(U16(after[2][0], 26), 2u);  // nothing of the old connection repeated
}

TEST(DeviceSimTcp, ConnectionsNeverMadeGetNothing)
{
    Options o = Base();
    o.transport = Transport::Tcp;
    o.port = FreeTcpBase();
    ASSERT_NE(o.port, 0);
    o.secondary = true;  // the driver below knows of no secondary unit
    // How long the simulator waits for connections that do not come; playing then goes on without
    // them.
    o.tcpWait = 0.5;
    o.sclEvery = 0;
    std::vector<std::vector<Bytes>> got;
    const Stats stats = PlayWhile(o, [&](const std::atomic<bool>&) {
        std::vector<int> fds;
        for (std::uint16_t k = 0; k < 3; ++k) fds.push_back(Connect("127.0.0.1", static_cast<std::uint16_t>(o.port + k)));
        for (int fd : fds) ASSERT_GE(fd, 0);
        got = ReadUntilClosed(fds);
        for (int fd : fds) ::close(fd);
    });
    // The wait for the missing unit must not use up the time allowed for the script.
    EXPECT_FALSE(stats.timeLimit);
    EXPECT_EQ(stats.pings, 3u);
    EXPECT_EQ(stats.lost, 3u);  // the secondary #MRZ of each ping
    ASSERT_EQ(got.size(), 3u);
    // One #SKM and one #SPO for each of three pings; the primary loses nothing while the
    // secondary's datagrams are counted as lost.
    EXPECT_EQ(got[0].size(), 6u);
    EXPECT_EQ(got[2].size(), 3u);
}

// ---- the program ----------------------------------------------------------------------------

TEST(DeviceSimProgram, PlaysFromTheCommandLine)
{
    UdpReceiver receiver;
    ASSERT_NE(receiver.port, 0);
    const std::string port = std::to_string(receiver.port);
    // Kept as strings because posix_spawn wants writable character pointers. These point into the
    // list, so it must stay unchanged until the call, and it is parsed again further down.
    std::vector<std::string> args = {ORV_DEVICE_SIM, "--port", port, "--count", "4", "--rate", "0",
                                     "--beams", "32", "--partitions", "2", "--duplicate-every", "2",
                                     "--corrupt-every", "4", "--corruption", "truncated",
                                     "--start-time", "1700000000", "--seconds", "20"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The argument list for a new program has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, ORV_DEVICE_SIM, nullptr, nullptr, argv.data(), environ), 0);

    std::atomic<bool> exited{false};
    int status = -1;
    // Plays the part the player thread has in the other tests: it sets the flag when the child is
    // gone, so Collect knows when to stop.
    std::thread waiter([&] {
        const auto giveUp = Clock::now() + kGenerous;
        while (Clock::now() < giveUp) {
            // Does not block, so the loop can keep to its time limit.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);  // watchdog: a hang fails instead of hanging
        ::waitpid(pid, &status, 0);
        exited = true;
    });
    receiver.Collect(exited);
    waiter.join();
    // False when a signal ended the child, so a run stopped by the watchdog fails here. The status
    // is read only after the thread that writes it has been joined.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string error;
    std::vector<const char*> cargv;
    for (const std::string& a : args) cargv.push_back(a.c_str());
    // The same words go through the same parser, so the expected script has exactly the options
    // the child was given.
    const auto o = ParseOptions(static_cast<int>(cargv.size()), cargv.data(), error);
    ASSERT_TRUE(o) << error;
    ExpectSame(Expected(*o), receiver.received);
    // Four pings of two partitions make 8, pings 1 and 3 repeated add 4, and one damaged datagram
    // at ping 3 brings it to 13.
    EXPECT_EQ(receiver.received[0].size(), 4u * 2u + 2u * 2u + 1u);
}

}  // namespace
