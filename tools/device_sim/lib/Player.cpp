/*
 * Plays simulated pings in real time over UDP, multicast or TCP and counts what went out. Play
 * picks a sink for the transport, asks MePing for the items of a ping, passes them one by one to
 * Sink::Send and calls AfterPing when the whole ping has been offered. The UDP sink sends from one
 * socket per unit, while the TCP sink listens and has to go through WaitForAll before the first
 * Send. The options and the Stats live in Play and the sinks refer to them, so Play must outlast
 * its sink. A stop flag and a deadline are polled throughout, so waits are cut into short steps.
 */
#include "tools/device_sim/lib/DeviceSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>
#include <ctime>
#include <ostream>
#include <sstream>
#include <thread>

namespace Orv::Tools::DeviceSim {

namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a file descriptor, closed on destruction. It can be moved but not copied, since
// two owners would close the same number twice, and the second close could hit a descriptor opened
// in between.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    // The source is set to -1 so that its destructor closes nothing.
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        // Without this test a self-move would close the descriptor and lose it.
        if (this != &other) {
            Reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return m_fd; }
    // Descriptor 0 is valid, so the test is for non-negative and not for non-zero.
    explicit operator bool() const { return m_fd >= 0; }
    void Reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

std::string Error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Takes address and port in host order and does the swap to network order here, so callers can do
// plain arithmetic on both.
sockaddr_in Address(std::uint32_t hostOrder, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(hostOrder);
    a.sin_port = htons(port);
    return a;
}

std::uint32_t Parse(const std::string& text)
{
    in_addr a{};
    inet_pton(AF_INET, text.c_str(), &a);
    return ntohl(a.s_addr);
}

std::string Text(std::uint32_t hostOrder, std::uint16_t port)
{
    std::ostringstream out;
    out << (hostOrder >> 24) << '.' << ((hostOrder >> 16) & 0xFF) << '.' << ((hostOrder >> 8) & 0xFF) << '.'
        << (hostOrder & 0xFF) << ':' << port;
    return out.str();
}

// Sleeps until `until`, in short steps so that a stop request ends it.
void SleepUntil(Clock::time_point until, const std::atomic<bool>* stop)
{
    while (Clock::now() < until) {
        if (stop && stop->load()) return;
        // The last step is shortened to the time left: with 50 ms to go it sleeps 20, 20 and 10
        // ms. A stop request is therefore seen after about 20 ms at the latest.
        std::this_thread::sleep_for(std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(20)));
    }
}

// Where the datagrams go; one implementation per transport.
class Sink {
public:
    virtual ~Sink() = default;
    // Sends one datagram; false when it was not sent (the reason is logged).
    virtual bool Send(const Item& item) = 0;
    // Called with the number of pings played so far, after the last item of a ping. The default
    // does nothing, which suits UDP, where there is no connection to drop.
    virtual void AfterPing(std::uint32_t pingsSent) {}
};

// Sends the items of both units as datagrams. Index 0 of the sockets is the primary unit and index
// 1 the secondary, so with a source address set a receiver can tell the units apart by sender.
class UdpSink : public Sink {
public:
    UdpSink(const Options& o, std::ostream& log, Stats& stats) : m_options(o), m_log(log)
    {
        m_destination = Parse(o.host);
        const bool multicast = o.transport == Transport::Multicast;
        const std::uint32_t source = o.source.empty() ? 0x7F000001u : Parse(o.source);
        // Both sockets are made even when no secondary unit is played. A failure throws, and the
        // Fd members close what was opened up to then.
        for (int unit = 0; unit < 2; ++unit) {
            Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
            if (!fd) throw std::runtime_error(Error("socket"));
            int size = 4 << 20;
            ::setsockopt(fd.Get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            if (!o.source.empty()) {
                // Unit 0 binds to the source address and unit 1 to the one after it, so both must
                // exist on this host. Port 0 lets the system choose the sending port.
                const sockaddr_in local = Address(source + static_cast<std::uint32_t>(unit), 0);
                if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
                    throw std::runtime_error(Error("bind to " + Text(source + unit, 0)));
            }
            if (multicast) {
                // Loopback only: the group is joined on 127.0.0.1 by the receivers.
                in_addr interface{};
                interface.s_addr = htonl(o.source.empty() ? 0x7F000001u : source + static_cast<std::uint32_t>(unit));
                if (::setsockopt(fd.Get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface) != 0)
                    throw std::runtime_error(Error("IP_MULTICAST_IF"));
                // A TTL of 0 keeps multicast datagrams on this host, and the loop option has to be
                // on for receivers on the same host to get them.
                unsigned char loop = 1, ttl = 0;
                ::setsockopt(fd.Get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
                ::setsockopt(fd.Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
            }
            m_sockets[unit] = std::move(fd);
        }
        (void)stats;
    }

    bool Send(const Item& item) override
    {
        // The port alone selects channel and unit at the receiver, as both units send to the same
        // destination address. With a base port of 5000, a secondary MRZ item goes to 5100.
        const auto port =
            static_cast<std::uint16_t>(m_options.port + PortOffset(m_options.transport, item.channel, item.secondary));
        const sockaddr_in to = Address(m_destination, port);
        const Fd& fd = m_sockets[item.secondary ? 1 : 0];
        // The attempt counter is shared by both kinds of retry below. A full buffer is tried again
        // up to 50 times with 2 ms between, so one item holds up the run for roughly 100 ms before
        // it is given up.
        for (int attempt = 0;; ++attempt) {
            const ssize_t n = ::sendto(fd.Get(), item.bytes.data(), item.bytes.size(), 0,
                                       reinterpret_cast<const sockaddr*>(&to), sizeof to);
            if (n == static_cast<ssize_t>(item.bytes.size())) return true;
            // A full send buffer: give the receiver a moment, as a unit's network stack would.
            if (n < 0 && (errno == ENOBUFS || errno == EAGAIN) && attempt < 50) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // Nobody listening shows as ECONNREFUSED on a later send; that is no failure here.
            if (n < 0 && errno == ECONNREFUSED && attempt < 1) continue;
            m_log << "orv-device-sim: " << item.label << " to " << Text(m_destination, port) << " not sent: "
                  << (n < 0 ? std::strerror(errno) : "short write") << "\n";
            return false;
        }
    }

private:
    const Options& m_options;
    std::ostream& m_log;
    std::uint32_t m_destination = 0;
    Fd m_sockets[2];
};

// The simulator plays the processing units: it listens, the driver connects.
class TcpSink : public Sink {
public:
    // Opens the listeners at once but accepts nothing yet; WaitForAll does that. A listener that
    // cannot be opened throws, and Play turns that into a failed run.
    TcpSink(const Options& o, std::ostream& log, Stats& stats, Clock::time_point deadline,
            const std::atomic<bool>* stop)
        : m_options(o), m_log(log), m_stats(stats), m_deadline(deadline), m_stop(stop)
    {
        const std::uint32_t primary = Parse(o.host);
        // The offsets 0, 1 and 2 for Other, Mwc and Mrz are the ones PortOffset gives for TCP, so
        // the two have to change together.
        Listen(primary, o.port, Channel::Other, false);
        Listen(primary, static_cast<std::uint16_t>(o.port + 1), Channel::Mwc, false);
        Listen(primary, static_cast<std::uint16_t>(o.port + 2), Channel::Mrz, false);
        // The secondary unit has the same ports on the next address. It gets no listener for
        // Other, because MakePing makes just MRZ and MWC items for it.
        if (o.secondary) {
            Listen(primary + 1, static_cast<std::uint16_t>(o.port + 1), Channel::Mwc, true);
            Listen(primary + 1, static_cast<std::uint16_t>(o.port + 2), Channel::Mrz, true);
        }
    }

    // Waits for the driver's connections to every listener (bounded by the deadline).
    bool WaitForAll()
    {
        // Whichever comes first counts: the connection wait from the options or the end of the
        // run.
        const Clock::time_point until =
            std::min(m_deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(m_options.tcpWait)));
        for (;;) {
            // Connections already queued are taken before the first check, so they count even with
            // a wait of zero.
            Accept(0);
            bool all = true;
            for (const Endpoint& e : m_endpoints) all = all && static_cast<bool>(e.client);
            if (all) return true;
            if (Clock::now() >= until || (m_stop && m_stop->load())) {
                // Remembered for Send, which then skips endpoints that have not connected yet
                // instead of blocking on them until the deadline.
                m_waitedInVain = true;
                return false;
            }
            Accept(50);
        }
    }

    bool Send(const Item& item) override
    {
        Endpoint* endpoint = nullptr;
        for (Endpoint& e : m_endpoints)
            if (e.channel == item.channel && e.secondary == item.secondary) endpoint = &e;
        // No listener for this channel and unit: the item counts as lost, without a log line.
        if (!endpoint) return false;
        // Picks up reconnects without waiting, so that this item already goes to the newest
        // connection.
        Accept(0);
        // A connection the driver never made (such as a secondary unit it does not
        // know of) is not waited for again; a dropped one is.
        if (!endpoint->client && !endpoint->everConnected && m_waitedInVain) return false;
        // After a dropped connection the whole playback pauses here until the driver is back, the
        // deadline passes or a stop is requested. The 50 ms polls keep those checks frequent.
        while (!endpoint->client) {
            if (Clock::now() >= m_deadline || (m_stop && m_stop->load())) {
                m_log << "orv-device-sim: " << item.label << " not sent: no connection on " << endpoint->name << "\n";
                return false;
            }
            Accept(50);
        }
        // A chunk size of 0 writes the item in one call. Otherwise it is cut up to exercise
        // reassembly in the receiver: 10 bytes with a chunk of 4 go out as 4, 4 and 2.
        const std::size_t chunk = m_options.tcpChunk ? m_options.tcpChunk : item.bytes.size();
        std::size_t done = 0;
        while (done < item.bytes.size()) {
            const std::size_t piece = std::min(chunk, item.bytes.size() - done);
            // MSG_NOSIGNAL makes a closed peer show up as an error return; otherwise SIGPIPE would
            // by default end the process.
            const ssize_t n = ::send(endpoint->client.Get(), item.bytes.data() + done, piece, MSG_NOSIGNAL);
            if (n <= 0) {
                m_log << "orv-device-sim: connection on " << endpoint->name << " lost: " << std::strerror(errno)
                      << "\n";
                // The rest of the item is dropped and not resent, so a new connection starts with
                // the beginning of a datagram.
                endpoint->client.Reset();
                return false;
            }
            // The system may take fewer bytes than offered, so progress follows the returned count
            // and not the piece size.
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    void AfterPing(std::uint32_t pingsSent) override
    {
        // The test for equality makes the drop happen once per run. With a value of 3 it comes
        // after pings 0, 1 and 2; the listeners stay open, and the next Send waits for the driver
        // to reconnect.
        if (m_options.tcpDropAfter == 0 || pingsSent != m_options.tcpDropAfter) return;
        m_log << "orv-device-sim: dropping the connections after " << pingsSent << " pings\n";
        for (Endpoint& e : m_endpoints) {
            if (e.client) ::shutdown(e.client.Get(), SHUT_RDWR);
            e.client.Reset();
        }
    }

private:
    // One listening port and the connection currently accepted on it. An empty client means nobody
    // is connected now, while everConnected stays true after a drop and so separates a lost
    // connection from one that was not made.
    struct Endpoint {
        Fd listener;
        Fd client;
        Channel channel;
        bool secondary;
        std::string name;
        bool everConnected = false;
    };

    void Listen(std::uint32_t address, std::uint16_t port, Channel channel, bool secondary)
    {
        Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
        if (!fd) throw std::runtime_error(Error("socket"));
        // Has to be set before bind, so that a restarted simulator can take the port while old
        // connections are still in TIME_WAIT.
        int on = 1;
        ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in local = Address(address, port);
        if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error(Error("bind to " + Text(address, port)));
        if (::listen(fd.Get(), 4) != 0) throw std::runtime_error(Error("listen on " + Text(address, port)));
        m_endpoints.push_back({std::move(fd), Fd(), channel, secondary, Text(address, port), false});
    }

    // Accepts what is waiting; a new connection on a listener replaces the old one.
    void Accept(int timeoutMs)
    {
        // Built in the order of m_endpoints, so that index k means the same endpoint in both
        // vectors.
        std::vector<pollfd> fds;
        for (const Endpoint& e : m_endpoints) fds.push_back({e.listener.Get(), POLLIN, 0});
        // A timeout and a failed or interrupted poll both return quietly; the waiting callers loop
        // and check their own limits.
        if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN)) continue;
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            Fd client(::accept(m_endpoints[k].listener.Get(), reinterpret_cast<sockaddr*>(&peer), &length));
            if (!client) continue;
            m_log << "orv-device-sim: connection on " << m_endpoints[k].name << " from "
                  << Text(ntohl(peer.sin_addr.s_addr), ntohs(peer.sin_port)) << "\n";
            // The move assignment closes the previous connection, if there was one.
            m_endpoints[k].client = std::move(client);
            m_endpoints[k].everConnected = true;
            // Counts reconnects and replacements too, so the total can exceed the number of
            // listeners.
            ++m_stats.connections;
        }
    }

    const Options& m_options;
    std::ostream& m_log;
    Stats& m_stats;
    Clock::time_point m_deadline;
    const std::atomic<bool>* m_stop;
    std::vector<Endpoint> m_endpoints;
    bool m_waitedInVain = false;
};

}  // namespace

// Runs the whole script on the calling thread and returns the counts. A sink that cannot be set up
// is logged and reported through the failed flag, not as an exception. The stop pointer may be
// null.
Stats Play(const Options& given, std::ostream& log, const std::atomic<bool>* stop)
{
    Options o = given;
    // Fixed once for the run, so that the stamps of all pings count from the same start. Left at
    // 0, StampAt would use its constant default.
    if (o.startTime == 0) o.startTime = static_cast<std::uint32_t>(std::time(nullptr));
    Stats stats;
    const Clock::time_point start = Clock::now();
    // The limit runs from here, so waiting for TCP connections and the initial delay use up part
    // of it.
    const Clock::time_point deadline = start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(o.seconds));
    // The stop request is tested first, so timeLimit is set just when the clock ended the run.
    auto stopped = [&] {
        if (stop && stop->load()) return true;
        if (Clock::now() >= deadline) {
            stats.timeLimit = true;
            return true;
        }
        return false;
    };

    // Declared after the options and the stats it refers to, and so destroyed before them.
    std::unique_ptr<Sink> sink;
    try {
        if (o.transport == Transport::Tcp) {
            auto tcp = std::make_unique<TcpSink>(o, log, stats, deadline, stop);
            if (!tcp->WaitForAll()) {
                log << "orv-device-sim: not every connection was made in time; playing to those there are\n";
            }
            sink = std::move(tcp);
        } else {
            sink = std::make_unique<UdpSink>(o, log, stats);
        }
    } catch (const std::exception& e) {
        log << "orv-device-sim: " << e.what() << "\n";
        stats.failed = true;
        return stats;
    }

    // Measured after the sink is ready, so the delay starts once the TCP connections are made or
    // given up.
    const Clock::time_point first =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.delay));
    SleepUntil(std::min(first, deadline), stop);
    for (std::uint32_t i = 0; i < o.count; ++i) {
        // Due times are counted from the first ping and not from the previous one, so delays do
        // not add up: at a rate of 4, ping 6 is due 1.5 s after the first. A late ping goes out at
        // once, and a rate of 0 sends without pauses.
        if (o.rate > 0.0)
            SleepUntil(std::min(deadline, first + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(i / o.rate))),
                       stop);
        if (stopped()) break;
        bool cut = false;
        for (const Item& item : MakePing(o, i)) {
            if (stopped()) {
                cut = true;
                break;
            }
            // A lost item does not end the ping; the remaining ones are still tried, and the ping
            // is counted.
            if (!sink->Send(item)) {
                ++stats.lost;
                continue;
            }
            ++stats.datagrams;
            stats.bytes += item.bytes.size();
            if (item.kind == Kind::Duplicate) ++stats.duplicates;
            if (item.kind == Kind::Corrupt) ++stats.corrupted;
            if (o.verbose) log << "orv-device-sim: ping " << i << " " << item.label << " " << item.bytes.size() << " bytes\n";
        }
        // A ping broken off midway is not counted and does not reach AfterPing.
        if (cut) break;
        ++stats.pings;
        sink->AfterPing(i + 1);
    }
    return stats;
}

std::string Summary(const Stats& s)
{
    std::ostringstream out;
    out << "orv-device-sim: sent " << s.datagrams << " datagrams (" << s.bytes << " bytes), " << s.pings
        << " pings, " << s.duplicates << " duplicates, " << s.corrupted << " corrupted, " << s.lost << " lost";
    // Left out when zero, as it is for UDP runs.
    if (s.connections) out << ", " << s.connections << " connections";
    if (s.timeLimit) out << "; stopped at the time limit";
    if (s.failed) out << "; failed";
    return out.str();
}

}  // namespace Orv::Tools::DeviceSim
