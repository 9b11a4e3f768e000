#pragma once
// Shared pieces of the io tests: a recording logger, a counting clock, plain
// POSIX peers on 127.0.0.1 and free-port picking that works under ctest -j.

#include "foundation/logging/ILogger.h"
#include "foundation/time/OrvTime.h"
#include "io/ITimeProvider.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/CrossProcess.h"

namespace OrvTest {

class TestLogger : public Orv::Logging::ILogger {
public:
    void Log(int severity, const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        m_entries.emplace_back(severity, text);
    }
    std::vector<std::pair<int, std::string>> Entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }
    // Entries whose text contains `part` (any severity when severity < 0).
    std::size_t Count(const std::string& part, int severity = -1) const
    {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const auto& [s, text] : m_entries)
            if ((severity < 0 || s == severity) && text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    bool Contains(const std::string& part, int severity = -1) const { return Count(part, severity) > 0; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<int, std::string>> m_entries;
};

// Every call gives a later time: day 60000, 1 ms per call.
class CountingTimeProvider : public Orv::IO::ITimeProvider {
public:
    void GetTime(CORVTime& time) override
    {
        const auto n = m_calls.fetch_add(1);
        time = At(n);
    }
    static CORVTime At(long n) { return CORVTime(MjdTime{60000, 0, 0.001 * static_cast<double>(n)}); }
    long Calls() const { return m_calls.load(); }

private:
    std::atomic<long> m_calls{0};
};

// WaitUntil (tests/platform/CrossProcess.h), pumping with `pump` before each
// look. Generous by default: a loaded CI machine is slow, not wrong.
inline bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& pump,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return WaitUntil(
        [&] {
            if (pump)
                pump();
            return condition();
        },
        timeout);
}

inline sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int Get() const { return m_fd; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

inline uint16_t LocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A plain UDP socket bound to 127.0.0.1 on a port of the system's choice.
class UdpPeer {
public:
    UdpPeer() : m_fd(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        const sockaddr_in a = Loopback(0);
        if (m_fd.Get() < 0 || ::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("udp peer");
    }
    uint16_t Port() const { return LocalPort(m_fd.Get()); }
    int Get() const { return m_fd.Get(); }
    bool SendTo(uint16_t port, const std::vector<uint8_t>& bytes) const
    {
        const sockaddr_in a = Loopback(port);
        return ::sendto(m_fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
               static_cast<ssize_t>(bytes.size());
    }
    // One datagram, or nothing within the time-out.
    bool Receive(std::vector<uint8_t>& bytes, uint16_t* fromPort = nullptr, int timeoutMs = 10000) const
    {
        pollfd p{m_fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        bytes.resize(65536);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return false;
        bytes.resize(static_cast<std::size_t>(n));
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
        return true;
    }

private:
    Fd m_fd;
};

// A base port such that base + each offset is free for `type` on every
// address right now. Ports below the ephemeral range, chosen at random so
// that parallel tests rarely try the same ones; the probe binds without
// address reuse, so a port a provider holds is seen as taken.
inline uint16_t PickFreePorts(int type, const std::vector<int>& offsets)
{
    std::mt19937 random(static_cast<unsigned>(std::random_device{}() ^ static_cast<unsigned>(::getpid())));
    std::uniform_int_distribution<int> pick(20000, 31000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int base = pick(random);
        std::vector<Fd> probes;
        bool ok = true;
        for (int offset : offsets) {
            Fd fd(::socket(AF_INET, type, 0));
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(base + offset));
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            if (fd.Get() < 0 || ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                ok = false;
                break;
            }
            probes.push_back(std::move(fd));
        }
        if (ok)
            return static_cast<uint16_t>(base);
    }
    throw std::runtime_error("no free ports");
}

// A plain TCP listener on 127.0.0.1, port of the system's choice.
class TcpListener {
public:
    explicit TcpListener(int backlog = 16) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        const sockaddr_in a = Loopback(0);
        if (m_fd.Get() < 0 || ::bind(m_fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd.Get(), backlog) != 0)
            throw std::runtime_error("tcp listener");
    }
    uint16_t Port() const { return LocalPort(m_fd.Get()); }
    Fd Accept(int timeoutMs = 20000) const
    {
        pollfd p{m_fd.Get(), POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return Fd();
        return Fd(::accept(m_fd.Get(), nullptr, nullptr));
    }

private:
    Fd m_fd;
};

inline Fd TcpConnect(uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    const sockaddr_in a = Loopback(port);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return Fd();
    return fd;
}

// Reads exactly n bytes, or fails on end of file, error or time-out.
inline bool ReadExactly(int fd, std::size_t n, std::vector<uint8_t>& out, int timeoutMs = 20000)
{
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        const ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// True when the peer has closed: the next read gives end of file (or a reset).
inline bool ReadsEof(int fd, int timeoutMs = 20000)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1)
        return false;
    uint8_t byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

inline bool WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t r = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        sent += static_cast<std::size_t>(r);
    }
    return true;
}

// Closes with a reset instead of an orderly end.
inline void CloseWithReset(Fd& fd)
{
    const linger l{1, 0};
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    fd.Close();
}

inline std::vector<uint8_t> Pattern(std::size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

}  // namespace OrvTest
