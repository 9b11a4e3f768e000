#include "io/UdpIOProvider.h"

#include "io/DataChunk.h"
#include "io/EventWake.h"
#include "io/EndpointDefinition.h"
#include "io/Exceptions.h"
#include "io/detail/ChunkPool.h"
#include "io/detail/Uring.h"
#include "io/detail/UdpHold.h"
#include "platform/detail/Futex.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/format.hpp>
#include <boost/system/system_error.hpp>

#include <linux/futex.h>

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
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
// Submissions the io thread's ring holds: a few per socket at most.
constexpr unsigned kRingEntries = 256;
// Calls a wake-up makes at most for what the kernel still has for it.
constexpr int kDrainRounds = 8;

// Holding datagrams back between the driver's passes (see SharedUdpLoop).
// The kernel's futex wait as a ring request (Linux 6.7 on; the system's
// header may predate it).
constexpr unsigned kOpFutexWait = 51;
constexpr unsigned kFutex2SizeU32 = 0x02;
constexpr unsigned kFutex2Private = 128;
// The longest a hold lasts without a pass asking for what came.
constexpr long kHoldLongestNs = 10'000'000;
// A driver that has not asked for this long holds nothing back any more.
constexpr auto kCollectorGone = std::chrono::milliseconds(20);
// How long a pass waits for the io thread to queue what it held.
constexpr std::uint32_t kCollectLongestMs = 2;
// What a datagram costs of the socket's receive buffer beside its bytes.
constexpr std::size_t kDatagramOverhead = 1024;
// A socket is held only while a pass's datagrams fill at most this part of
// its receive buffer (the kernel keeps twice the size asked for): a hold of
// two passes at that rate then fills an eighth of it. And at most this
// much, in no more datagrams than it has places for: holding is for the
// rates at which the wakes cost more than the datagrams; at higher ones the
// io thread takes them as they come, while they are still in the cache.
constexpr std::size_t kHeldShare = 8;
constexpr std::size_t kHeldBytesMost = 1u << 20;

// What a request of the io thread's ring is for, in its top byte; the rest
// of its user data is the registry entry's number.
enum class RingKind : std::uint64_t { Receive = 1, Readable, Writable, Wake, Cancel };
// The numbers of the loop's own wake requests.
enum WakeRequest : std::uint64_t { kWakeEventfd = 0, kWakeFutex, kWakeLink, kWakeChainEnd };
constexpr int kRingKindShift = 56;

std::uint64_t RingTag(RingKind kind, std::uint64_t id)
{
    return (static_cast<std::uint64_t>(kind) << kRingKindShift) | id;
}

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
// process, and an eventfd that sends and changes to the set write to. A
// device that sends a ping's datagrams to several ports (KMALL: #MRZ,
// #SKM and #SPO) then wakes one thread once, not a thread per port.
//
// Where the system has io_uring, the thread waits in one ring: each socket
// has a multishot recvmsg that the kernel completes into the provider's
// pool chunks, so a wake-up costs one call for every socket and datagram it
// brings. Elsewhere (or with ORV_UDP_RECEIVE=poll in the environment) it
// sleeps in poll() on all of them and drains each socket that has data with
// recvmmsg; poll() keeps no registration to renew (an Asio wait per socket
// cost a third call, the epoll_ctl that re-armed it). ORV_UDP_RECEIVE=
// readiness keeps the ring but reads as the poll loop does, as a socket
// whose ring of buffers the kernel refuses is read.
//
// The registry's lock is held while the thread serves a provider and while
// one is taken out: once Remove returns, the thread neither is in nor will
// enter that provider, and in the ring the kernel holds none of its memory
// (Remove waits for its requests to end). Entries are told apart by a
// number of their own, so that a provider made again at the same address is
// never served for its predecessor.
class SharedUdpLoop {
public:
    // The loop of this process. A child forked from it has none of its
    // threads, and the io thread may have held the loop's lock at the fork:
    // the child makes a loop of its own on first use.
    static SharedUdpLoop& Instance()
    {
        static std::once_flag forkHandled;
        std::call_once(forkHandled, [] {
            ::pthread_atfork(nullptr, nullptr, [] { Current().store(nullptr, std::memory_order_relaxed); });
        });
        SharedUdpLoop* loop = Current().load(std::memory_order_acquire);
        if (loop != nullptr)
            return *loop;
        static std::mutex making;
        std::lock_guard lock(making);
        loop = Current().load(std::memory_order_relaxed);
        if (loop == nullptr) {
            // Never destroyed: providers may outlive static destruction's turn.
            loop = new SharedUdpLoop;
            Current().store(loop, std::memory_order_release);
        }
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
        bool ring = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_providers.erase(id) == 0)
                return;
            ++m_generation;
            ring = m_ring;
            if (ring)
                m_leaving.insert(id);
        }
        Wake();  // its socket out of the poll set before it is closed
        if (ring) {
            std::unique_lock lock(m_mutex);
            m_left.wait(lock, [&] { return m_leaving.count(id) == 0; });
        }
    }

    // Takes the wakes written so far, so that the eventfd reads as idle again.
    void DrainWake() const
    {
        uint64_t count = 0;
        while (::read(m_wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

    void Wake()
    {
        if (m_wakeByFutex.load()) {
            m_wakeWord.fetch_add(1);
            Orv::Platform::detail::FutexWakeAllPrivate(m_wakeWord);
            return;
        }
        const uint64_t one = 1;
        while (::write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    // The driver thread, before each pass: what the io thread holds back is
    // queued before this returns (or after kCollectLongestMs), so that the
    // pass takes every datagram that came before it, as without a hold.
    static void CollectHeld()
    {
        SharedUdpLoop* loop = Current().load(std::memory_order_acquire);
        if (loop == nullptr)
            return;
        loop->m_collects.fetch_add(1);
        if (!loop->m_holding.load())
            return;
        const std::uint32_t ask = loop->m_asked.fetch_add(1) + 1;
        loop->Wake();
        const auto deadline = Orv::Platform::detail::Deadline::AfterMilliseconds(kCollectLongestMs);
        for (;;) {
            const std::uint32_t done = loop->m_collected.load();
            if (static_cast<std::int32_t>(done - ask) >= 0 || deadline.HasPassed())
                return;
            Orv::Platform::detail::FutexWaitPrivate(loop->m_collected, done, deadline);
        }
    }

    static detail::UdpHoldCounts HoldCounts()
    {
        const SharedUdpLoop* loop = Current().load(std::memory_order_acquire);
        if (loop == nullptr)
            return {};
        return {loop->m_wakeByFutex.load(), loop->m_heldWaits.load()};
    }

private:
    static std::atomic<SharedUdpLoop*>& Current()
    {
        static std::atomic<SharedUdpLoop*> loop{nullptr};
        return loop;
    }

    SharedUdpLoop()
    {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0)
            ThrowCreationFailed("eventfd", LastError());
        m_thread = std::thread([this] { Run(); });
        m_thread.detach();
        EventWake::SetCollect(&SharedUdpLoop::CollectHeld);
    }

    void Run();
    void RunPoll();
    [[noreturn]] void RunRing(detail::Uring& ring, bool readinessOnly, bool mayHold);

    std::mutex m_mutex;
    std::map<std::uint64_t, CUdpIOProvider*> m_providers;  // guarded by m_mutex
    std::uint64_t m_nextId = 1;                             // guarded by m_mutex
    std::uint64_t m_generation = 0;                         // guarded by m_mutex
    bool m_ring = false;                                    // guarded by m_mutex
    // Taken out of the ring's registry, their requests not ended yet.
    std::set<std::uint64_t> m_leaving;  // guarded by m_mutex
    std::condition_variable m_left;
    int m_wakeFd = -1;
    std::thread m_thread;

    // Where the ring waits on a futex word as well, wakes go through it: a
    // futex wake ends even a wait for more completions than come.
    std::atomic<bool> m_wakeByFutex{false};
    std::atomic<std::uint32_t> m_wakeWord{0};
    // The driver's passes and the io thread's holds (CollectHeld).
    std::atomic<bool> m_holding{false};
    std::atomic<std::uint32_t> m_collects{0};   // passes that asked
    std::atomic<std::uint32_t> m_asked{0};      // of those, the ones that found a hold
    std::atomic<std::uint32_t> m_collected{0};  // the last of those whose datagrams are queued
    std::atomic<std::uint64_t> m_heldWaits{0};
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

    // Served by the io thread's ring (io thread only): the places' memory
    // is lent to the kernel in a ring of buffers, and one multishot recvmsg
    // receives into it, each datagram preceded by its header and sender in
    // the chunk's headroom. Without a ring of buffers the socket is read as
    // the poll loop reads it, when the ring says it is readable.
    std::unique_ptr<detail::Uring::BufferRing> buffers;
    std::vector<uint8_t> lent;     // the place's memory is in the kernel's ring
    std::vector<uint8_t*> placed;  // where the place's datagram begins
    msghdr ringHeader{};           // what each recvmsg of the ring is given
    bool receiving = false;        // a multishot recvmsg (or readiness poll) is out
    bool watchingWrites = false;   // a POLLOUT poll is out
    bool failedSaid = false;       // the ring's receive failed, said once
    bool unreadable = false;       // the socket refuses reading: not asked again
    // What came since the pass before (io thread only), against what the
    // socket may hold while the io thread holds it back.
    std::size_t windowBytes = 0;
    std::size_t windowDatagrams = 0;
    std::size_t heldBytes = 0;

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
        lent.assign(count, 0);
        placed.assign(count, nullptr);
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
        Guarded(p, [&] {
            if (woken)
                TakeHandedOver(p);
            if ((events & (POLLIN | POLLERR)) != 0)
                ReadPending(p);
            if (!io.sendQueue.empty())
                SendQueued(p);
        });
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
            for (int i = 0; i < received; ++i) {
                const mmsghdr& header = io.headers[static_cast<std::size_t>(i)];
                largest = std::max(largest, Take(p, static_cast<std::size_t>(i), header.msg_len,
                                                 (header.msg_hdr.msg_flags & MSG_TRUNC) != 0));
            }
            if (largest > 0)
                io.room = largest;
            p.QueueReceived(io.batch);
            read += static_cast<std::size_t>(received);
            if (static_cast<std::size_t>(received) < count)
                return;  // the socket is empty
        }
    }

    // Hands place i's datagram of `size` bytes (its own length, cut to the
    // place's room where `truncated`) from io.senders[i] over; returns its
    // size, 0 for one dropped.
    static std::size_t Take(CUdpIOProvider& p, std::size_t i, std::size_t size, bool truncated)
    {
        auto& io = p.Io();
        if (truncated || size > io.receiveBufferSize) {
            p.Log(0, (boost::format("%1% %2%") % kReceive %
                      (boost::format("dropped a datagram of %1% bytes from %2% larger than the receive buffer "
                                     "(%3% bytes)") %
                       size % io.SenderDefinition(io.senders[i])->ToString() % io.receiveBufferSize)
                          .str())
                         .str());
            return 0;  // the place keeps its chunk for the next datagram
        }
        io.windowBytes += size + kDatagramOverhead;
        ++io.windowDatagrams;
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

    // --- served by the io thread's ring

    // The numbers of the rings of buffers: each provider's its own, reused.
    struct Groups {
        std::vector<uint16_t> free;
        unsigned next = 0;
    };

    static void WatchWake(detail::Uring& ring, int wakeFd)
    {
        io_uring_sqe& sqe = ring.Next();
        sqe.opcode = IORING_OP_POLL_ADD;
        sqe.fd = wakeFd;
        sqe.poll32_events = POLLIN;
        sqe.len = IORING_POLL_ADD_MULTI;
        sqe.user_data = RingTag(RingKind::Wake, kWakeEventfd);
    }

    // A futex wait on the loop's wake word, linked to `links` no-ops: a wake
    // completes all of them, enough to end a wait for links + 1 completions,
    // which the sockets' datagrams alone never end.
    static void WatchWakeWord(detail::Uring& ring, std::atomic<std::uint32_t>& word, std::uint32_t seen,
                              unsigned links)
    {
        io_uring_sqe& futex = ring.Next();
        futex.opcode = kOpFutexWait;
        futex.fd = kFutex2SizeU32 | kFutex2Private;  // as FutexWakeAllPrivate wakes
        futex.addr = reinterpret_cast<std::uintptr_t>(&word);
        futex.addr2 = seen;  // a wake since then ends it at once
        futex.addr3 = FUTEX_BITSET_MATCH_ANY;
        futex.flags = IOSQE_IO_LINK;
        futex.user_data = RingTag(RingKind::Wake, kWakeFutex);
        for (unsigned i = 0; i < links; ++i) {
            io_uring_sqe& nop = ring.Next();
            nop.opcode = IORING_OP_NOP;
            nop.flags = i + 1 < links ? IOSQE_IO_LINK : 0;
            nop.user_data = RingTag(RingKind::Wake, i + 1 < links ? kWakeLink : kWakeChainEnd);
        }
    }

    // The datagrams of the pass before begin a new window: whether the
    // socket may be held depends on how much of its buffer they took.
    static bool CloseWindow(CUdpIOProvider& p, bool& hadData)
    {
        auto& io = p.Io();
        hadData = hadData || io.windowDatagrams > 0;
        const bool fits = io.windowBytes <= io.heldBytes && io.windowDatagrams <= io.lent.size();
        io.windowBytes = 0;
        io.windowDatagrams = 0;
        return fits;
    }

    // Nothing of this provider's needs an answer before the next pass.
    static bool MayHold(const CUdpIOProvider& p)
    {
        const auto& io = *p.m_impl;
        return !io.stopping && !io.watchingWrites && io.sendQueue.empty() && io.windowBytes <= io.heldBytes &&
               io.windowDatagrams <= io.lent.size() && (io.receiving || io.unreadable);
    }

    // Into the ring: its memory lent to the kernel and its receive asked for.
    static void Join(detail::Uring& ring, CUdpIOProvider& p, std::uint64_t id, bool readinessOnly, Groups& groups)
    {
        auto& io = p.Io();
        io.lent.assign(io.lent.size(), 0);
        io.receiving = false;
        io.watchingWrites = false;
        io.unreadable = false;
        if (!readinessOnly && (!groups.free.empty() || groups.next <= 0xFFFF)) {
            uint16_t group = 0;
            if (groups.free.empty()) {
                group = static_cast<uint16_t>(groups.next++);
            } else {
                group = groups.free.back();
                groups.free.pop_back();
            }
            Guarded(p, [&] { io.buffers = ring.MakeBufferRing(group, static_cast<unsigned>(io.lent.size())); });
            if (!io.buffers) {
                groups.free.push_back(group);
                p.Log(3, (boost::format("%1% the kernel refuses a ring of buffers (%2%): the socket is read when "
                                        "it is readable") %
                          kLoop % LastError().message())
                             .str());
            }
        }
        int granted = 0;
        socklen_t length = sizeof granted;
        if (::getsockopt(io.socket, SOL_SOCKET, SO_RCVBUF, &granted, &length) != 0)
            granted = 0;
        io.heldBytes = std::min(static_cast<std::size_t>(granted) / 2 / kHeldShare, kHeldBytesMost);
        io.windowBytes = 0;
        io.windowDatagrams = 0;
        Resume(ring, p, id);
    }

    // Out of the ring: its requests are cancelled; it is let go of once their
    // last completions came.
    static void Leave(detail::Uring& ring, CUdpIOProvider& p, std::uint64_t id)
    {
        const auto& io = p.Io();
        if (Idle(p))
            return;
        io_uring_sqe& sqe = ring.Next();
        sqe.opcode = IORING_OP_ASYNC_CANCEL;
        sqe.fd = io.socket;
        sqe.cancel_flags = IORING_ASYNC_CANCEL_FD | IORING_ASYNC_CANCEL_ALL;
        sqe.user_data = RingTag(RingKind::Cancel, id);
    }

    static bool Stopping(const CUdpIOProvider& p) { return p.m_impl->stopping; }
    static bool Idle(const CUdpIOProvider& p) { return !p.m_impl->receiving && !p.m_impl->watchingWrites; }

    // The kernel holds none of its memory: the ring of buffers goes.
    static void Release(CUdpIOProvider& p, Groups& groups)
    {
        auto& io = p.Io();
        if (io.buffers) {
            groups.free.push_back(io.buffers->Group());
            io.buffers.reset();
        }
        io.lent.assign(io.lent.size(), 0);
    }

    // One completion of a request of the provider's.
    static void Completed(CUdpIOProvider& p, RingKind kind, const io_uring_cqe& cqe, bool leaving)
    {
        auto& io = p.Io();
        const bool more = (cqe.flags & IORING_CQE_F_MORE) != 0;
        switch (kind) {
        case RingKind::Receive:
            if (!more)
                io.receiving = false;
            if ((cqe.flags & IORING_CQE_F_BUFFER) != 0) {
                const std::size_t place = cqe.flags >> IORING_CQE_BUFFER_SHIFT;
                if (place < io.lent.size()) {
                    io.lent[place] = 0;
                    if (!leaving && !io.stopping && cqe.res >= 0)
                        Guarded(p, [&] { TakeLent(p, place); });
                }
            } else if (cqe.res < 0 && cqe.res != -ENOBUFS && cqe.res != -ECANCELED) {
                ReceiveFailed(p, -cqe.res);
            }
            break;
        case RingKind::Readable:
            io.receiving = false;
            if (!leaving && cqe.res > 0)
                Serve(p, static_cast<short>(cqe.res), false);
            else if (cqe.res < 0 && cqe.res != -ECANCELED)
                ReceiveFailed(p, -cqe.res);
            break;
        case RingKind::Writable:
            io.watchingWrites = false;
            if (!leaving && cqe.res > 0)
                Serve(p, POLLOUT, false);
            break;
        default:
            break;
        }
    }

    // A failed receive: what the poll loop's recvmmsg would have dropped,
    // and asked for again. One the kernel cannot do this way is not: the
    // socket is read when it is readable, or, refusing that as well, no more.
    static void ReceiveFailed(CUdpIOProvider& p, int error)
    {
        auto& io = p.Io();
        const bool unsupported = error == EINVAL || error == EOPNOTSUPP;
        if (!unsupported && error != EBADF && error != ENOTSOCK && error != EFAULT)
            return;
        const bool readiness = unsupported && io.buffers != nullptr;
        io.buffers.reset();  // its request has ended: the kernel holds none of it
        io.lent.assign(io.lent.size(), 0);
        io.unreadable = !readiness;
        if (!io.failedSaid) {
            io.failedSaid = true;
            p.Log(4, (boost::format("%1% the ring's receive failed (%2%): %3%") % kLoop % std::strerror(error) %
                      (readiness ? "the socket is read when it is readable" : "the socket is not read any more"))
                         .str());
        }
    }

    // Place's datagram, received into the memory lent: its header and sender
    // in the headroom before it.
    static void TakeLent(CUdpIOProvider& p, std::size_t place)
    {
        static_assert(sizeof(io_uring_recvmsg_out) + sizeof(sockaddr_in) == kChunkHeadroom,
                      "the kernel writes a receive header and an IPv4 sender ahead of the datagram");
        auto& io = p.Io();
        const uint8_t* head = io.placed[place] - kChunkHeadroom;
        io_uring_recvmsg_out out{};
        std::memcpy(&out, head, sizeof out);
        std::memcpy(&io.senders[place], head + sizeof out, sizeof(sockaddr_in));
        Take(p, place, out.payloadlen, (out.flags & MSG_TRUNC) != 0);
    }

    // After the provider's completions: what came is queued, the memory taken
    // lent again, and the receive asked for again where it ended (then true).
    static bool Resume(detail::Uring& ring, CUdpIOProvider& p, std::uint64_t id)
    {
        auto& io = p.Io();
        if (io.stopping)
            return false;
        Guarded(p, [&] {
            if (!io.batch.empty())
                p.QueueReceived(io.batch);
            if (io.buffers)
                Lend(p);
        });
        const bool asked = !io.receiving && !io.unreadable;
        if (asked)
            AskToReceive(ring, p, id);
        WatchWrites(ring, p, id);
        return asked;
    }

    // Lends the kernel each place's memory not lent yet: a chunk of the
    // pool's (the one let go of last first), else the place's spare slot,
    // copied into a chunk of its own when handed over, as in the poll loop.
    static void Lend(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        bool added = false;
        for (std::size_t place = 0; place < io.lent.size(); ++place) {
            if (io.lent[place] != 0)
                continue;
            const auto [chunk, length] = io.pool->Reserve(place, io.slotSize);
            io.inPool[place] = chunk != nullptr;
            io.placed[place] = chunk != nullptr ? chunk : io.slots[place].data();
            const std::size_t room = chunk != nullptr ? length : io.slotSize;
            io.buffers->Add(io.placed[place] - kChunkHeadroom, room + kChunkHeadroom, static_cast<uint16_t>(place));
            io.lent[place] = 1;
            added = true;
        }
        if (added)
            io.buffers->Publish();
    }

    static void AskToReceive(detail::Uring& ring, CUdpIOProvider& p, std::uint64_t id)
    {
        auto& io = p.Io();
        io_uring_sqe& sqe = ring.Next();
        sqe.fd = io.socket;
        if (io.buffers) {
            // Each datagram whole or flagged cut, with its own length (MSG_TRUNC).
            io.ringHeader = {};
            io.ringHeader.msg_namelen = sizeof(sockaddr_in);
            sqe.opcode = IORING_OP_RECVMSG;
            sqe.addr = reinterpret_cast<std::uintptr_t>(&io.ringHeader);
            sqe.len = 1;
            sqe.ioprio = IORING_RECV_MULTISHOT;
            sqe.flags = IOSQE_BUFFER_SELECT;
            sqe.buf_group = io.buffers->Group();
            sqe.msg_flags = MSG_TRUNC;
            sqe.user_data = RingTag(RingKind::Receive, id);
        } else {
            // One poll a turn: it answers at once while data is left over
            // from a turn that read its most.
            sqe.opcode = IORING_OP_POLL_ADD;
            sqe.poll32_events = POLLIN;
            sqe.user_data = RingTag(RingKind::Readable, id);
        }
        io.receiving = true;
    }

    // A send that found the socket full waits for it to take more.
    static void WatchWrites(detail::Uring& ring, CUdpIOProvider& p, std::uint64_t id)
    {
        auto& io = p.Io();
        if (io.watchingWrites || io.sendQueue.empty() || io.stopping)
            return;
        io_uring_sqe& sqe = ring.Next();
        sqe.opcode = IORING_OP_POLL_ADD;
        sqe.fd = io.socket;
        sqe.poll32_events = POLLOUT;
        sqe.user_data = RingTag(RingKind::Writable, id);
        io.watchingWrites = true;
    }

    // A failure is said in the provider's log, never the end of the io thread.
    template <typename F>
    static void Guarded(CUdpIOProvider& p, F&& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % e.what()).str());
        } catch (...) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % "unknown failure").str());
        }
    }
};

void SharedUdpLoop::Run()
{
    // The ring is made here: the thread that makes it is the one the kernel
    // lets use it. One whose work waits for this thread, and that can wait
    // on the wake word, can hold datagrams back between passes; else the
    // ring of Linux 6.0.
    const char* chosen = std::getenv("ORV_UDP_RECEIVE");
    const std::string path = chosen != nullptr ? chosen : "";
    if (path != "poll") {
        auto ring = detail::Uring::Open(kRingEntries, true);
        const bool mayHold = ring != nullptr && ring->Supports(kOpFutexWait);
        if (!mayHold)
            ring = detail::Uring::Open(kRingEntries, false);
        if (ring) {
            {
                std::lock_guard lock(m_mutex);
                m_ring = true;
            }
            RunRing(*ring, path == "readiness", mayHold);
        }
    }
    RunPoll();
}

// Holding: a driver thread asks for what came before each of its passes
// (CollectHeld), every few milliseconds, and takes the datagrams only then.
// While it does, and a pass's datagrams take a small part of each socket's
// receive buffer, the io thread waits for the pass's wake instead of waking
// for every datagram: the kernel keeps them in the socket meanwhile and the
// pass's wake brings them all in one call. The pass waits until they are
// queued, so that it takes what came before it, stamped with the time it
// would have been stamped with. Sends, changes to the set and a quiet spell
// (a pass without datagrams) end holding until the next pass.
void SharedUdpLoop::RunRing(detail::Uring& ring, bool readinessOnly, bool mayHold)
{
    struct Served {
        CUdpIOProvider* provider;
        bool leaving = false;
    };
    std::map<std::uint64_t, Served> served;
    UdpLoop::Groups groups;
    std::vector<std::uint64_t> touched;
    std::uint64_t built = ~std::uint64_t{0};
    bool watchingWake = false;
    // The wake word as last served, and the no-ops linked to its wait (0:
    // none out).
    std::uint32_t wakeSeen = m_wakeWord.load();
    unsigned linkedWait = 0;
    if (mayHold)
        m_wakeByFutex.store(true);
    // The driver's passes as seen from here.
    std::uint32_t collectsSeen = m_collects.load();
    bool collectorSeen = false;
    auto lastCollect = std::chrono::steady_clock::now();
    bool windowHadData = false;
    bool windowFits = false;
    std::uint32_t collectedSaid = m_asked.load();
    for (;;) {
        bool hold = false;
        {
            std::unique_lock lock(m_mutex);
            if (!watchingWake) {
                UdpLoop::WatchWake(ring, m_wakeFd);
                watchingWake = true;
            }
            if (built != m_generation) {
                for (const auto& [id, provider] : m_providers)
                    if (served.count(id) == 0 && !UdpLoop::Stopping(*provider)) {
                        UdpLoop::Join(ring, *provider, id, readinessOnly, groups);
                        served.emplace(id, Served{provider});
                    }
                for (auto& [id, entry] : served)
                    if (!entry.leaving && m_providers.count(id) == 0) {
                        UdpLoop::Leave(ring, *entry.provider, id);
                        entry.leaving = true;
                    }
                built = m_generation;
            }
            // Those whose requests have all ended are let go of.
            bool left = false;
            for (auto entry = served.begin(); entry != served.end();) {
                if (entry->second.leaving && UdpLoop::Idle(*entry->second.provider)) {
                    UdpLoop::Release(*entry->second.provider, groups);
                    m_leaving.erase(entry->first);
                    entry = served.erase(entry);
                    left = true;
                } else {
                    ++entry;
                }
            }
            for (auto id = m_leaving.begin(); id != m_leaving.end();) {
                if (served.count(*id) == 0) {
                    id = m_leaving.erase(id);
                    left = true;
                } else {
                    ++id;
                }
            }
            if (left)
                m_left.notify_all();
            if (mayHold) {
                if (linkedWait == 0) {
                    // More no-ops than sockets: their datagrams never make up the count.
                    linkedWait = static_cast<unsigned>(served.size()) + 2;
                    UdpLoop::WatchWakeWord(ring, m_wakeWord, wakeSeen, linkedWait);
                }
                const auto now = std::chrono::steady_clock::now();
                if (const std::uint32_t collects = m_collects.load(); collects != collectsSeen) {
                    collectsSeen = collects;
                    collectorSeen = true;
                    lastCollect = now;
                    windowHadData = false;
                    windowFits = true;
                    for (auto& [id, entry] : served)
                        if (!entry.leaving)
                            windowFits = UdpLoop::CloseWindow(*entry.provider, windowHadData) && windowFits;
                }
                hold = collectorSeen && now - lastCollect < kCollectorGone && windowHadData && windowFits &&
                       m_leaving.empty() && !served.empty();
                for (const auto& [id, entry] : served)
                    hold = hold && !entry.leaving && UdpLoop::MayHold(*entry.provider);
            }
        }
        int entered = 0;
        if (hold) {
            m_holding.store(true);
            const timespec longest{0, kHoldLongestNs};
            entered = ring.Enter(linkedWait + 1, &longest);
            m_holding.store(false);
            m_heldWaits.fetch_add(1, std::memory_order_relaxed);
        } else {
            entered = ring.Enter(1);
        }
        if (entered < 0 && entered != -ETIME)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no spin on a failing ring

        bool woken = false;
        bool eventfdWoken = false;
        std::lock_guard lock(m_mutex);
        const auto harvest = [&] {
            bool asked = false;
            ring.Harvest([&](const io_uring_cqe& cqe) {
                const auto kind = static_cast<RingKind>(cqe.user_data >> kRingKindShift);
                const std::uint64_t id = cqe.user_data & ((std::uint64_t{1} << kRingKindShift) - 1);
                if (kind == RingKind::Wake) {
                    if (id == kWakeEventfd) {
                        woken = eventfdWoken = true;
                        if ((cqe.flags & IORING_CQE_F_MORE) == 0)
                            watchingWake = false;
                    } else if (id == kWakeFutex) {
                        woken = true;
                    } else if (id == kWakeChainEnd) {
                        linkedWait = 0;
                    }
                    return;
                }
                const auto entry = served.find(id);
                if (kind == RingKind::Cancel || entry == served.end())
                    return;
                UdpLoop::Completed(*entry->second.provider, kind, cqe, entry->second.leaving);
                if (touched.empty() || touched.back() != id)
                    touched.push_back(id);
            });
            std::sort(touched.begin(), touched.end());
            touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
            for (const std::uint64_t id : touched)
                if (const auto entry = served.find(id); entry != served.end() && !entry->second.leaving)
                    asked = UdpLoop::Resume(ring, *entry->second.provider, id) || asked;
            touched.clear();
            return asked;
        };
        for (;;) {
            const std::uint32_t asked = m_asked.load();
            // What the kernel still has for this thread (the rest of a burst,
            // receives asked for again) comes in a few more calls.
            for (int round = 0; (harvest() && mayHold) || ring.WorkWaiting(); ++round) {
                if (round == kDrainRounds)
                    break;
                ring.Run();
            }
            // A wake is for the frames handed over, and for the providers added
            // since the registry was looked at as well: all of those now in it.
            if (woken) {
                if (eventfdWoken)
                    DrainWake();
                wakeSeen = m_wakeWord.load();
                for (const auto& [id, provider] : m_providers) {
                    UdpLoop::Serve(*provider, 0, true);
                    if (served.count(id) != 0)
                        UdpLoop::WatchWrites(ring, *provider, id);
                }
                woken = eventfdWoken = false;
            }
            if (asked != collectedSaid) {
                collectedSaid = asked;
                m_collected.store(asked);
                Orv::Platform::detail::FutexWakeAllPrivate(m_collected);
            }
            if (m_asked.load() == asked)
                break;
            ring.Run();  // a pass asked meanwhile: what came before it
        }
    }
}

void SharedUdpLoop::RunPoll()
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
        if (woken)
            DrainWake();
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

detail::UdpHoldCounts detail::HoldCounts()
{
    return SharedUdpLoop::HoldCounts();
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
