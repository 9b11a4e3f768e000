#include "io/UdpIOProvider.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Exceptions.h"
#include "io/detail/ChunkPool.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Orv::IO::Provider::Network {

using boost::system::error_code;

namespace {

constexpr const char* kStart = "Orv::IO::Provider::Network::CUdpIOProvider::Start";
constexpr const char* kReset = "Orv::IO::Provider::Network::CUdpIOProvider::Reset";
constexpr const char* kReceive = "Orv::IO::Provider::Network::CUdpIOProvider::handle_receive";
constexpr const char* kLoop = "Orv::IO::Provider::Network::CUdpIOProvider::IOServiceLoop";
constexpr const char* kOpenSocket = "Orv::IO::Provider::Network::CUdpIOProvider::OpenSocket";

// Datagrams read per wake-up before the loop gets a turn for sends and stops.
constexpr std::size_t kMaxDatagramsPerWake = 256;
// The largest IPv4 UDP payload: no slot of a batch needs more.
constexpr std::size_t kLargestDatagram = 65507;
// About this many bytes of slots per batch read, and between these many slots.
constexpr std::size_t kBatchBytes = 1u << 20;
constexpr std::size_t kMinBatchSlots = 8;
constexpr std::size_t kMaxBatchSlots = 64;
// The room a chunk taken new is given before any datagram was read; later
// ones are given that of the largest datagram of the batch before.
constexpr std::size_t kFirstRoom = 2048;
// What a device socket asks of the kernel: room for a burst of water column
// (at 200 MB/s, a sixth of a second) while the io thread is not scheduled.
constexpr std::size_t kBurstReceiveBuffer = 32u * 1024u * 1024u;
// Datagrams are handed over in events and chunks whose memory the io thread
// takes back once no one holds them (detail::ChunkPool): a pass's datagrams
// then land in memory already in use, with neither an allocation nor a lock
// per datagram (a new chunk of a large datagram would otherwise be memory
// the system maps anew each time). The chunks kept hold at most what the
// kernel may keep for the socket (twice what it was asked for), so that a
// burst it held is taken into them too; past that a datagram gets memory of
// its own. Slots are made as bursts need them, not before.
constexpr std::size_t kPooledBytes = 2 * kBurstReceiveBuffer;
constexpr std::size_t kMaxPooledChunks = 32768;

error_code LastError()
{
    return error_code(errno, boost::system::system_category());
}

[[noreturn]] void ThrowCreationFailed(const char* step, const error_code& error)
{
    throw CUdpInterfaceCreationFailedException(std::string(step) + ": " + error.message());
}

// Numeric IPv4 text; host byte order.
uint32_t ParseV4(const std::string& text)
{
    error_code error;
    const auto address = boost::asio::ip::make_address_v4(text, error);
    if (error)
        ThrowCreationFailed("make_address_v4", error);
    return address.to_uint();
}

uint32_t ParseV4OrAny(const std::string& text)
{
    return text.empty() ? INADDR_ANY : ParseV4(text);
}

sockaddr_in SocketAddress(uint32_t hostOrderAddress, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(hostOrderAddress);
    a.sin_port = htons(port);
    return a;
}

std::string AddressText(const sockaddr_in& a)
{
    return IPAddress::FromV4HostOrder(ntohl(a.sin_addr.s_addr)).ToString() + ":" + std::to_string(ntohs(a.sin_port));
}

// "0.0.0.0:0" without a socket, as an unbound endpoint reads.
std::string LocalText(int fd)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        local = SocketAddress(INADDR_ANY, 0);
    return AddressText(local);
}

// Asks for the larger of `wanted` and what is there now, beyond the system's
// limit where the process may (SO_RCVBUFFORCE); returns what was granted.
// Linux reports twice the size it was given, for its own bookkeeping: the
// half is what the caller asked for.
std::size_t RaiseReceiveBuffer(int fd, std::size_t wanted)
{
    const auto get = [fd] {
        int value = 0;
        socklen_t length = sizeof value;
        return ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, &length) == 0 ? static_cast<std::size_t>(value) / 2
                                                                             : std::size_t{0};
    };
    if (get() >= wanted)
        return get();
    const int asked = static_cast<int>(std::min<std::size_t>(wanted, 0x3FFFFFFF));
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &asked, sizeof asked) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &asked, sizeof asked);  // capped by the system: no failure
    return get();
}

// An open descriptor, closed unless released.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// A non-blocking IPv4 UDP socket bound to `endpoint`.
int OpenBound(const sockaddr_in& endpoint, bool reuseAddress, bool multicastAllOff = false)
{
    Descriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.Get() < 0)
        ThrowCreationFailed("open", LastError());
    const int on = 1;
    if (reuseAddress && ::setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        ThrowCreationFailed("set_option", LastError());
    if (multicastAllOff) {
        // Without this Linux hands the socket every group any socket of the
        // host joined on this port, not only its own.
        const int off = 0;
        if (::setsockopt(socket.Get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0)
            ThrowCreationFailed("set_option", LastError());
    }
    if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0)
        ThrowCreationFailed("bind", LastError());
    return socket.Release();
}

}  // namespace

// One io thread serves the sockets of every started UDP provider of the
// process: it sleeps in poll() on all of them and on an eventfd that sends
// and changes to the set write to, and reads each socket that has data. A
// device that sends a ping's datagrams to several ports (KMALL: #MRZ,
// #SKM and #SPO) then wakes one thread once, not a thread per port; and
// poll() keeps no registration to renew, so a wake-up costs the poll and a
// recvmmsg per socket with data (an Asio wait per socket cost a third call,
// the epoll_ctl that re-armed it, and a socket Asio knew of woke Asio's
// thread as well).
//
// The registry's lock is held while the thread serves a provider and while
// one is taken out: once Remove returns, the thread neither is in nor will
// enter that provider. Entries are told apart by a number of their own, so
// that a provider made again at the same address is never served for its
// predecessor.
class SharedUdpLoop {
public:
    static SharedUdpLoop& Instance()
    {
        // Never destroyed: providers may outlive static destruction's turn.
        static SharedUdpLoop* loop = new SharedUdpLoop;
        return *loop;
    }

    std::uint64_t Add(CUdpIOProvider& provider)
    {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(m_mutex);
            id = m_nextId++;
            m_providers.emplace(id, &provider);
            ++m_generation;
        }
        Wake();  // into the set, and its frames handed over so far sent
        return id;
    }

    void Remove(std::uint64_t id)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_providers.erase(id) == 0)
                return;
            ++m_generation;
        }
        Wake();  // its socket out of the poll set before it is closed
    }

    void Wake() const
    {
        const uint64_t one = 1;
        while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    SharedUdpLoop()
    {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0)
            ThrowCreationFailed("eventfd", LastError());
        m_thread = std::thread([this] { Run(); });
        m_thread.detach();
    }

    void Run();

    std::mutex m_mutex;
    std::map<std::uint64_t, CUdpIOProvider*> m_providers;  // guarded by m_mutex
    std::uint64_t m_nextId = 1;                             // guarded by m_mutex
    std::uint64_t m_generation = 0;                         // guarded by m_mutex
    int m_wakeFd = -1;
    std::thread m_thread;
};

struct CUdpIOProvider::Impl {
    std::uint64_t registration = 0;  // in the shared loop; 0 while not started
    sockaddr_in remoteEndpoint = SocketAddress(INADDR_ANY, 0);
    int32_t isClient = 0;
    int socket = -1;
    std::size_t receiveBufferSize = 0;  // the largest datagram taken

    // One batch read: a sender and a header per datagram, which the kernel
    // writes straight into the chunk it is handed over in (the pool's, the
    // one let go of last first, so memory still in the cache) and, for what
    // goes beyond that chunk's room, into a spare slot of the batch, as it
    // does the whole of a datagram for which the pool has no chunk.
    std::size_t slotSize = 0;
    std::size_t room = kFirstRoom;  // asked of a chunk taken new
    std::vector<ChunkBytes> slots;  // left unwritten: memory only where the kernel wrote
    std::vector<uint8_t> inPool;  // the place's datagram lands in the pool's chunk
    std::vector<sockaddr_in> senders;
    std::vector<iovec> vectors;  // two a place: the chunk's room, then its spare slot
    std::vector<mmsghdr> headers;
    std::vector<std::shared_ptr<Event::DataReceived>> batch;
    std::unique_ptr<detail::ChunkPool> pool;  // io thread only
    std::atomic<bool> stopping{false};

    // Frames handed over by SendData, and those the io thread took from it
    // and sends in order (the first waits there while the socket is full).
    std::mutex sendMutex;
    std::vector<std::shared_ptr<CRawDataFrame>> handedOver;  // guarded by sendMutex
    std::deque<std::shared_ptr<CRawDataFrame>> sendQueue;    // io thread only

    // Consecutive datagrams of one sender share one definition.
    sockaddr_in lastSender{};
    std::shared_ptr<IEndpointDefinition> lastSenderDefinition;

    Impl() = default;
    ~Impl()
    {
        if (socket >= 0)
            ::close(socket);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Makes `fd` the socket, closing the one before.
    void ReplaceSocket(int fd)
    {
        if (socket >= 0)
            ::close(socket);
        socket = fd;
    }

    // The cached definition, not a copy: the pool's chunk refers to it.
    const std::shared_ptr<IEndpointDefinition>& SenderDefinition(const sockaddr_in& from)
    {
        if (!lastSenderDefinition || from.sin_addr.s_addr != lastSender.sin_addr.s_addr ||
            from.sin_port != lastSender.sin_port) {
            lastSender = from;
            lastSenderDefinition = std::make_shared<CIPEndpointDefinition>(
                IPAddress::FromV4HostOrder(ntohl(from.sin_addr.s_addr)), ntohs(from.sin_port));
        }
        return lastSenderDefinition;
    }

    void SizeBatch(std::size_t largestDatagram)
    {
        receiveBufferSize = largestDatagram;
        slotSize = std::clamp<std::size_t>(largestDatagram, 1, kLargestDatagram);
        const std::size_t count = std::clamp(kBatchBytes / slotSize, kMinBatchSlots, kMaxBatchSlots);
        room = std::min(kFirstRoom, slotSize);
        slots.clear();
        for (std::size_t i = 0; i < count; ++i)
            slots.emplace_back(slotSize);
        inPool.assign(count, 0);
        senders.assign(count, sockaddr_in{});
        vectors.assign(2 * count, iovec{});
        headers.assign(count, mmsghdr{});
        batch.reserve(count);
        pool = std::make_unique<detail::ChunkPool>(slotSize, kPooledBytes, kMaxPooledChunks);
    }

    // The socket of a device: sized for a burst, and said when the system
    // grants less, once per process: a driver opens several sockets, and
    // the system's limit is the same for all of them.
    void RaiseDeviceReceiveBuffer(CUdpIOProvider& p)
    {
        static std::atomic<bool> shortBufferSaid{false};
        const std::size_t wanted = std::max(receiveBufferSize, kBurstReceiveBuffer);
        const std::size_t granted = RaiseReceiveBuffer(socket, wanted);
        if (granted < wanted && !shortBufferSaid.exchange(true))
            p.Log(3, (boost::format("%1% the system grants a receive buffer of %2% bytes, not %3%: bursts beyond it "
                                    "are lost (net.core.rmem_max; said once for all sockets of this process)") %
                      kOpenSocket % granted % wanted)
                         .str());
    }

    // Takes the provider out of the shared loop and leaves the socket to
    // the caller; an ongoing read of it stops at its next batch.
    void StopThread()
    {
        if (registration == 0)
            return;
        stopping = true;
        SharedUdpLoop::Instance().Remove(std::exchange(registration, 0));
    }
};

// Runs on the io thread; a private friend of the provider would need the
// handler names in the header, so they live in this small accessor.
struct UdpLoop {
    // Serves one provider whose socket poll() found ready (or every one
    // after a wake, for the frames handed over). Never the end of the io
    // thread: a failure is said in the provider's log.
    static void Serve(CUdpIOProvider& p, short events, bool woken)
    {
        auto& io = p.Io();
        if (io.stopping)
            return;
        try {
            if (woken)
                TakeHandedOver(p);
            if ((events & (POLLIN | POLLERR)) != 0)
                ReadPending(p);
            if (!io.sendQueue.empty())
                SendQueued(p);
        } catch (const std::exception& e) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % e.what()).str());
        } catch (...) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % "unknown failure").str());
        }
    }

    static short Watched(const CUdpIOProvider& p)
    {
        return static_cast<short>(POLLIN | (p.m_impl->sendQueue.empty() ? 0 : POLLOUT));
    }
    static int Socket(const CUdpIOProvider& p) { return p.m_impl->socket; }

    // Drains the socket with recvmmsg, a batch of datagrams per call; each
    // datagram is stamped on its own, as it is taken, and queued with its
    // batch under one lock. MSG_TRUNC makes each length the datagram's own,
    // so that one cut to the slot size is told from a whole one. A call that
    // returns fewer than it could take found the socket empty.
    static void ReadPending(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        const std::size_t count = io.headers.size();
        for (std::size_t read = 0; read < kMaxDatagramsPerWake && !io.stopping;) {
            for (std::size_t i = 0; i < count; ++i) {
                // A place keeps its chunk until a datagram is handed over in
                // it. The chunk's room is at most the slot size (the pool's
                // largest), the two vectors together exactly that.
                const auto [chunk, length] = io.pool->Reserve(i, io.room);
                iovec* vector = &io.vectors[2 * i];
                io.inPool[i] = chunk != nullptr;
                vector[0] = {chunk, length};
                vector[1] = {io.slots[i].data(), io.slotSize - length};
                io.headers[i] = {};
                io.headers[i].msg_hdr.msg_name = &io.senders[i];
                io.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                io.headers[i].msg_hdr.msg_iov = chunk != nullptr ? vector : vector + 1;
                io.headers[i].msg_hdr.msg_iovlen = chunk != nullptr && length < io.slotSize ? 2 : 1;
            }
            const int received =
                ::recvmmsg(io.socket, io.headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC,
                           nullptr);
            if (received < 0) {
                if (errno == EINTR)
                    continue;
                return;  // drained, or a failed reception: dropped
            }
            std::size_t largest = 0;
            for (int i = 0; i < received; ++i)
                largest = std::max(largest, Take(p, static_cast<std::size_t>(i)));
            if (largest > 0)
                io.room = largest;
            p.QueueReceived(io.batch);
            read += static_cast<std::size_t>(received);
            if (static_cast<std::size_t>(received) < count)
                return;  // the socket is empty
        }
    }

    // Hands place i's datagram over; returns its size, 0 for one dropped.
    static std::size_t Take(CUdpIOProvider& p, std::size_t i)
    {
        auto& io = p.Io();
        const mmsghdr& header = io.headers[i];
        const std::size_t size = header.msg_len;
        if ((header.msg_hdr.msg_flags & MSG_TRUNC) != 0 || size > io.receiveBufferSize) {
            p.Log(0, (boost::format("%1% %2%") % kReceive %
                      (boost::format("dropped a datagram of %1% bytes from %2% larger than the receive buffer "
                                     "(%3% bytes)") %
                       size % io.SenderDefinition(io.senders[i])->ToString() % io.receiveBufferSize)
                          .str())
                         .str());
            return 0;  // the place keeps its chunk for the next datagram
        }
        const auto& sender = io.SenderDefinition(io.senders[i]);
        const uint8_t* spare = io.slots[i].data();
        if (io.inPool[i] != 0)
            io.batch.push_back(io.pool->Hand(i, size, spare, p.Now(), sender));
        else
            io.batch.push_back(io.pool->Make(spare, size, p.Now(), sender));
        return size;
    }

    static void TakeHandedOver(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        std::vector<std::shared_ptr<CRawDataFrame>> frames;
        {
            std::lock_guard lock(io.sendMutex);
            frames.swap(io.handedOver);
        }
        for (auto& frame : frames)
            io.sendQueue.push_back(std::move(frame));
    }

    // The destination of a frame; throws for one that cannot be sent.
    static sockaddr_in Destination(const CUdpIOProvider::Impl& io, const CRawDataFrame& frame)
    {
        const auto destination = frame.GetDestination();
        if (!destination) {
            if (io.isClient == 1)
                return io.remoteEndpoint;
            throw Exceptions::ProgrammingError(
                "CUdpInterface::start_send called with an NULL clientDef while it is a client");
        }
        const auto* ip = dynamic_cast<const CIPEndpointDefinition*>(destination.get());
        if (ip == nullptr)
            throw std::bad_cast();
        if (!ip->GetAddress().IsV4())
            throw std::runtime_error("an IPv6 destination for an IPv4 socket");
        return SocketAddress(ip->GetAddress().V4HostOrder(), ip->GetPort());
    }

    // Sends the queued frames in order, one datagram each, until the socket's
    // send buffer is full: the first frame left then waits for POLLOUT.
    static void SendQueued(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        while (!io.sendQueue.empty() && !io.stopping) {
            const CRawDataFrame& frame = *io.sendQueue.front();
            try {
                const sockaddr_in target = Destination(io, frame);
                const auto& bytes = frame.GetData();
                const ssize_t sent = ::sendto(io.socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                              reinterpret_cast<const sockaddr*>(&target), sizeof target);
                if (sent < 0 && errno == EINTR)
                    continue;
                if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return;
                if (sent >= 0)
                    p.OnDataSent();
                // A failed send drops its frame, as the peer would never see it.
            } catch (const Exceptions::ProgrammingError& e) {
                p.Log(0, e.what());
            } catch (const std::bad_cast&) {
                p.Log(0, "CUdpInterface::start_send: Bad cast error!");
            } catch (...) {
                p.Log(0, "CUdpInterface::start_send: Unknown exception occurred!");
            }
            io.sendQueue.pop_front();
        }
    }
};

void SharedUdpLoop::Run()
{
    std::vector<pollfd> watched;
    std::vector<std::pair<std::uint64_t, CUdpIOProvider*>> served;
    std::uint64_t built = ~std::uint64_t{0};
    for (;;) {
        {
            // Built under the lock: a provider is only looked at while it is
            // in the registry.
            std::lock_guard lock(m_mutex);
            if (built != m_generation) {
                served.assign(m_providers.begin(), m_providers.end());
                built = m_generation;
            }
            watched.resize(served.size() + 1);
            watched[0] = {m_wakeFd, POLLIN, 0};
            for (std::size_t i = 0; i < served.size(); ++i)
                watched[i + 1] = {UdpLoop::Socket(*served[i].second), UdpLoop::Watched(*served[i].second), 0};
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no spin on a failing poll
            continue;
        }
        const bool woken = (watched[0].revents & POLLIN) != 0;
        if (woken) {
            uint64_t count = 0;
            while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < served.size(); ++i) {
            const short events = watched[i + 1].revents;
            if ((events & (POLLIN | POLLOUT | POLLERR)) == 0)
                continue;
            const auto entry = m_providers.find(served[i].first);
            if (entry == m_providers.end())
                continue;  // taken out since the set was built
            UdpLoop::Serve(*entry->second, events, false);
        }
        // A wake is for the frames handed over, and for the providers added
        // since the set was built as well: all of those now in the registry.
        if (woken)
            for (const auto& [id, provider] : m_providers)
                UdpLoop::Serve(*provider, 0, true);
    }
}

CUdpIOProvider::CUdpIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                               int32_t isClient, std::size_t receiveBufferSize)
    : CIOProvider(std::move(name), timeProvider, logger), m_impl(std::make_unique<Impl>())
{
    m_impl->isClient = isClient;
    m_impl->SizeBatch(receiveBufferSize);
}

CUdpIOProvider::~CUdpIOProvider()
{
    StopIoThread();
}

void CUdpIOProvider::StopIoThread()
{
    m_impl->StopThread();
}

void CUdpIOProvider::Start()
{
    auto& io = *m_impl;
    Log(0, (boost::format("%1% %2%") % kStart % LocalText(io.socket)).str());
    if (io.registration == 0 && io.socket >= 0) {
        io.stopping = false;
        io.registration = SharedUdpLoop::Instance().Add(*this);
    }
}

void CUdpIOProvider::Reset()
{
    auto& io = *m_impl;
    Log(0, (boost::format("%1% %2%") % kReset % LocalText(io.socket)).str());

    // The io thread ends first: then no two threads touch the socket.
    io.StopThread();
    error_code closeError;
    if (io.socket >= 0 && ::close(io.socket) != 0)
        closeError = LastError();
    io.socket = -1;
    {
        std::lock_guard lock(io.sendMutex);
        io.handedOver.clear();
    }
    io.sendQueue.clear();
    io.stopping = false;

    OpenSocket();
    Start();
    if (closeError)
        throw boost::system::system_error(closeError, "close");
}

void CUdpIOProvider::SendData(std::shared_ptr<CRawDataFrame> frame)
{
    auto& io = *m_impl;
    bool first = false;
    {
        std::lock_guard lock(io.sendMutex);
        first = io.handedOver.empty();
        io.handedOver.push_back(std::move(frame));
    }
    // One wake for the frames handed over before the io thread takes them.
    if (first)
        SharedUdpLoop::Instance().Wake();
}

// --- client

CUdpClientIOProvider::CUdpClientIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                           uint16_t port, const std::string& host, std::size_t receiveBufferSize)
    : CUdpIOProvider(std::move(name), timeProvider, logger, 1, receiveBufferSize)
{
    try {
        OpenSocket();
        Io().remoteEndpoint = SocketAddress(ParseV4(host), port);
        Start();
    } catch (const boost::system::system_error& e) {
        throw CUdpInterfaceCreationFailedException(std::string("local_endpoint: ") + e.code().message());
    }
}

CUdpClientIOProvider::~CUdpClientIOProvider()
{
    StopIoThread();
}

void CUdpClientIOProvider::OpenSocket()
{
    Io().ReplaceSocket(OpenBound(SocketAddress(INADDR_ANY, 0), false));
}

// --- server

CUdpServerIOProvider::CUdpServerIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                           uint16_t port, std::string address, std::size_t receiveBufferSize)
    : CUdpIOProvider(std::move(name), timeProvider, logger, 0, receiveBufferSize),
      m_listenAddress(std::move(address)),
      m_port(port)
{
    OpenSocket();
    try {
        Start();
    } catch (const boost::system::system_error& e) {
        throw CUdpInterfaceCreationFailedException(std::string("local_endpoint: ") + e.code().message());
    }
}

CUdpServerIOProvider::~CUdpServerIOProvider()
{
    StopIoThread();
}

void CUdpServerIOProvider::OpenSocket()
{
    const sockaddr_in endpoint = SocketAddress(ParseV4OrAny(m_listenAddress), m_port);
    Log(1, (boost::format("%1% %2%") % "Orv::IO::Provider::Network::CUdpServerIOProvider::OpenSocket" %
            AddressText(endpoint)).str());
    Io().ReplaceSocket(OpenBound(endpoint, true));
    Io().RaiseDeviceReceiveBuffer(*this);
}

// --- multicast server

CUdpMulticastServerIOProvider::CUdpMulticastServerIOProvider(std::string name, ITimeProvider* timeProvider,
                                                             Logging::ILogger* logger, uint16_t port,
                                                             std::string group, std::string interfaceAddress,
                                                             std::size_t receiveBufferSize)
    : CUdpIOProvider(std::move(name), timeProvider, logger, 0, receiveBufferSize),
      m_groupAddress(std::move(group)),
      m_port(port),
      m_interfaceAddress(std::move(interfaceAddress))
{
    OpenSocket();
    try {
        Start();
    } catch (const boost::system::system_error& e) {
        throw CUdpInterfaceCreationFailedException(std::string("local_endpoint: ") + e.code().message());
    }
}

CUdpMulticastServerIOProvider::~CUdpMulticastServerIOProvider()
{
    StopIoThread();
}

void CUdpMulticastServerIOProvider::OpenSocket()
{
    Log(1, (boost::format("%1% %2%:%3% on %4%") % "Orv::IO::Provider::Network::CUdpMulticastServerIOProvider::OpenSocket" %
            m_groupAddress % m_port % m_interfaceAddress).str());
    const auto interfaceAddress = ParseV4OrAny(m_interfaceAddress);
    const auto group = ParseV4(m_groupAddress);
    // Bound to the group, not to the interface's unicast address: on Linux a
    // socket bound to a unicast address never sees multicast datagrams.
    Descriptor socket(OpenBound(SocketAddress(group, m_port), true, true));
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = htonl(group);
    membership.imr_interface.s_addr = htonl(interfaceAddress);
    if (::setsockopt(socket.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)
        ThrowCreationFailed("set_option", LastError());
    Io().ReplaceSocket(socket.Release());
    Io().RaiseDeviceReceiveBuffer(*this);
}

}  // namespace Orv::IO::Provider::Network
