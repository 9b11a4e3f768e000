#include "io/UdpIOProvider.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Exceptions.h"
#include "io/detail/ChunkPool.h"
#include "io/detail/IoLoop.h"

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/format.hpp>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Orv::IO::Provider::Network {

namespace asio = boost::asio;
using asio::ip::udp;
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
// A datagram of at least this many bytes is handed over in the slot's own
// memory (the slot takes the chunk's in exchange) instead of copied out:
// copying one of 64 KB costs as much again as the kernel's read of it.
constexpr std::size_t kHandOverFrom = 16u * 1024u;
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

[[noreturn]] void ThrowCreationFailed(const char* step, const error_code& error)
{
    throw CUdpInterfaceCreationFailedException(std::string(step) + ": " + error.message());
}

asio::ip::address_v4 ParseV4(const std::string& text)
{
    error_code error;
    const auto address = asio::ip::make_address_v4(text, error);
    if (error)
        ThrowCreationFailed("make_address_v4", error);
    return address;
}

asio::ip::address_v4 ParseV4OrAny(const std::string& text)
{
    return text.empty() ? asio::ip::address_v4::any() : ParseV4(text);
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

std::unique_ptr<udp::socket> OpenBound(asio::io_context& context, const udp::endpoint& endpoint, bool reuseAddress,
                                       bool multicastAllOff = false)
{
    auto socket = std::make_unique<udp::socket>(context);
    error_code error;
    socket->open(udp::v4(), error);
    if (error)
        ThrowCreationFailed("open", error);
    if (reuseAddress) {
        socket->set_option(asio::socket_base::reuse_address(true), error);
        if (error)
            ThrowCreationFailed("set_option", error);
    }
    if (multicastAllOff) {
        // Without this Linux hands the socket every group any socket of the
        // host joined on this port, not only its own.
        const int off = 0;
        if (::setsockopt(socket->native_handle(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off) != 0)
            ThrowCreationFailed("set_option", error_code(errno, boost::system::system_category()));
    }
    socket->bind(endpoint, error);
    if (error)
        ThrowCreationFailed("bind", error);
    return socket;
}

}  // namespace

struct CUdpIOProvider::Impl {
    asio::io_context ioContext{1};  // first: the socket and pending work die before it
    std::thread ioThread;
    udp::endpoint remoteEndpoint{asio::ip::address_v4::any(), 0};
    int32_t isClient = 0;
    std::unique_ptr<udp::socket> socket;
    std::size_t receiveBufferSize = 0;  // the largest datagram taken

    // One batch read: a slot of bytes, a sender and a header per datagram.
    // The kernel writes small datagrams into the same slots at every read,
    // so they stay in the cache, and they are copied out (receiving into the
    // chunks handed over measured slower: memory a pass left cold). Large
    // ones are handed over in the slot's memory (kHandOverFrom).
    std::size_t slotSize = 0;
    std::vector<std::vector<uint8_t>> slots;
    std::vector<sockaddr_in> senders;
    std::vector<iovec> vectors;
    std::vector<mmsghdr> headers;
    std::vector<std::shared_ptr<Event::DataReceived>> batch;
    std::unique_ptr<detail::ChunkPool> pool;  // io thread only
    std::deque<std::shared_ptr<CRawDataFrame>> sendQueue;
    bool sending = false;
    std::atomic<bool> stopping{false};

    // Consecutive datagrams of one sender share one definition.
    sockaddr_in lastSender{};
    std::shared_ptr<IEndpointDefinition> lastSenderDefinition;

    std::shared_ptr<IEndpointDefinition> SenderDefinition(const sockaddr_in& from)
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
        slots.assign(count, std::vector<uint8_t>(slotSize));
        senders.assign(count, sockaddr_in{});
        vectors.assign(count, iovec{});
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
        const std::size_t granted = RaiseReceiveBuffer(socket->native_handle(), wanted);
        if (granted < wanted && !shortBufferSaid.exchange(true))
            p.Log(3, (boost::format("%1% the system grants a receive buffer of %2% bytes, not %3%: bursts beyond it "
                                    "are lost (net.core.rmem_max; said once for all sockets of this process)") %
                      kOpenSocket % granted % wanted)
                         .str());
    }
};

// Runs on the io thread; a private friend of the provider would need the
// handler names in the header, so they live in this small accessor.
struct UdpLoop {
    static void IOServiceLoop(CUdpIOProvider& p)
    {
        StartReceive(p);
        detail::RunLoop(p.Io().ioContext, [&p](const std::string& what) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % what).str());
        });
    }

    static void StartReceive(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        if (!io.socket)
            return;
        io.socket->async_wait(udp::socket::wait_read, [&p](const error_code& error) { HandleReceive(p, error); });
    }

    static void HandleReceive(CUdpIOProvider& p, const error_code& error)
    {
        auto& io = p.Io();
        if (io.stopping)
            return;
        if (!error)
            ReadPending(p);
        if (error == asio::error::operation_aborted || error == asio::error::bad_descriptor)
            return;  // the socket is gone; re-arming would spin
        StartReceive(p);
    }

    // Drains the socket with recvmmsg, a batch of datagrams per call; each
    // datagram is stamped on its own, as it is taken, and queued with its
    // batch under one lock. MSG_TRUNC makes each length the datagram's own,
    // so that one cut to the slot size is told from a whole one.
    static void ReadPending(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        const int fd = io.socket->native_handle();
        const std::size_t count = io.headers.size();
        for (std::size_t read = 0; read < kMaxDatagramsPerWake && !io.stopping;) {
            for (std::size_t i = 0; i < count; ++i) {
                std::vector<uint8_t>& slot = io.slots[i];
                if (slot.size() < io.slotSize)
                    slot.resize(io.slotSize);  // the memory a large datagram's chunk gave back
                io.vectors[i] = {slot.data(), io.slotSize};
                io.headers[i] = {};
                io.headers[i].msg_hdr.msg_name = &io.senders[i];
                io.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                io.headers[i].msg_hdr.msg_iov = &io.vectors[i];
                io.headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int received =
                ::recvmmsg(fd, io.headers.data(), static_cast<unsigned>(count), MSG_DONTWAIT | MSG_TRUNC, nullptr);
            if (received < 0) {
                if (errno == EINTR)
                    continue;
                return;  // drained, or a failed reception: dropped
            }
            for (int i = 0; i < received; ++i)
                Take(p, static_cast<std::size_t>(i));
            p.QueueReceived(io.batch);
            read += static_cast<std::size_t>(received);
            if (static_cast<std::size_t>(received) < count)
                return;  // the socket is empty
        }
    }

    static void Take(CUdpIOProvider& p, std::size_t i)
    {
        auto& io = p.Io();
        const mmsghdr& header = io.headers[i];
        const std::size_t size = header.msg_len;
        std::vector<uint8_t>& slot = io.slots[i];
        if ((header.msg_hdr.msg_flags & MSG_TRUNC) != 0 || size > io.receiveBufferSize) {
            p.Log(0, (boost::format("%1% %2%") % kReceive %
                      (boost::format("dropped a datagram of %1% bytes from %2% larger than the receive buffer "
                                     "(%3% bytes)") %
                       size % io.SenderDefinition(io.senders[i])->ToString() % io.receiveBufferSize)
                          .str())
                         .str());
            return;
        }
        if (size >= kHandOverFrom)
            io.batch.push_back(io.pool->Adopt(slot, size, p.Now(), io.SenderDefinition(io.senders[i])));
        else
            io.batch.push_back(io.pool->Make(slot.data(), size, p.Now(), io.SenderDefinition(io.senders[i])));
    }

    static void EnqueueFrame(CUdpIOProvider& p, std::shared_ptr<CRawDataFrame> frame)
    {
        auto& io = p.Io();
        io.sendQueue.push_back(std::move(frame));
        if (!io.sending)
            StartSend(p);
    }

    static void StartSend(CUdpIOProvider& p)
    {
        auto& io = p.Io();
        for (;;) {
            try {
                if (io.sendQueue.empty())
                    throw Exceptions::ProgrammingError("CUdpInterface::start_send called with an empty queue");
                auto frame = io.sendQueue.front();
                const auto destination = frame->GetDestination();
                udp::endpoint target;
                if (destination) {
                    const auto* ip = dynamic_cast<const CIPEndpointDefinition*>(destination.get());
                    if (ip == nullptr)
                        throw std::bad_cast();
                    target = udp::endpoint(detail::ToAsioAddress(ip->GetAddress()), ip->GetPort());
                } else if (io.isClient == 1) {
                    target = io.remoteEndpoint;
                } else {
                    throw Exceptions::ProgrammingError(
                        "CUdpInterface::start_send called with an NULL clientDef while it is a client");
                }
                if (!io.socket)
                    throw std::runtime_error("no socket");
                const auto& bytes = frame->GetData();
                io.socket->async_send_to(asio::buffer(bytes), target,
                                         [&p, frame](const error_code& error, std::size_t) {
                                             HandleSendComplete(p, error);
                                         });
                io.sending = true;
                return;
            } catch (const Exceptions::ProgrammingError& e) {
                p.Log(0, e.what());
            } catch (const std::bad_cast&) {
                p.Log(0, "CUdpInterface::start_send: Bad cast error!");
            } catch (...) {
                p.Log(0, "CUdpInterface::start_send: Unknown exception occurred!");
            }
            if (!io.sendQueue.empty())
                io.sendQueue.pop_front();
            if (io.sending || io.sendQueue.empty())
                return;
        }
    }

    static void HandleSendComplete(CUdpIOProvider& p, const error_code& error)
    {
        auto& io = p.Io();
        if (io.stopping)
            return;
        if (!error)
            p.OnDataSent();
        if (!io.sendQueue.empty())
            io.sendQueue.pop_front();
        // Cleared before the next frame is tried: a frame that cannot be sent
        // must not leave the queue waiting for a send that never started.
        io.sending = false;
        if (!io.sendQueue.empty())
            StartSend(p);
    }
};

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
    detail::StopAndJoin(m_impl->ioContext, m_impl->ioThread);
}

void CUdpIOProvider::Start()
{
    const auto local = m_impl->socket ? m_impl->socket->local_endpoint() : udp::endpoint();
    Log(0, (boost::format("%1% %2%") % kStart % detail::EndpointText(local)).str());
    if (!m_impl->ioThread.joinable())
        m_impl->ioThread = std::thread([this] { UdpLoop::IOServiceLoop(*this); });
}

void CUdpIOProvider::Reset()
{
    auto& io = *m_impl;
    udp::endpoint local;
    if (io.socket) {
        error_code ignored;
        local = io.socket->local_endpoint(ignored);
    }
    Log(0, (boost::format("%1% %2%") % kReset % detail::EndpointText(local)).str());

    // Stopping first, then the close on the io thread: its completions then
    // return at once, and no two threads touch the socket.
    io.stopping = true;
    error_code closeError;
    detail::RunOnIoThreadAndJoin(io.ioContext, io.ioThread, [&io, &closeError] {
        if (io.socket)
            io.socket->close(closeError);
    });
    io.sendQueue.clear();
    io.sending = false;
    io.stopping = false;

    OpenSocket();
    Start();
    if (closeError)
        throw boost::system::system_error(closeError, "close");
}

void CUdpIOProvider::SendData(std::shared_ptr<CRawDataFrame> frame)
{
    asio::post(m_impl->ioContext, [this, frame = std::move(frame)]() mutable {
        UdpLoop::EnqueueFrame(*this, std::move(frame));
    });
}

// --- client

CUdpClientIOProvider::CUdpClientIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                           uint16_t port, const std::string& host, std::size_t receiveBufferSize)
    : CUdpIOProvider(std::move(name), timeProvider, logger, 1, receiveBufferSize)
{
    try {
        OpenSocket();
        Io().remoteEndpoint = udp::endpoint(ParseV4(host), port);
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
    Io().socket = OpenBound(Io().ioContext, udp::endpoint(asio::ip::address_v4::any(), 0), false);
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
    const udp::endpoint endpoint(ParseV4OrAny(m_listenAddress), m_port);
    Log(1, (boost::format("%1% %2%") % "Orv::IO::Provider::Network::CUdpServerIOProvider::OpenSocket" %
            detail::EndpointText(endpoint)).str());
    Io().socket = OpenBound(Io().ioContext, endpoint, true);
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
    auto socket = OpenBound(Io().ioContext, udp::endpoint(group, m_port), true, true);
    error_code error;
    socket->set_option(asio::ip::multicast::join_group(group, interfaceAddress), error);
    if (error)
        ThrowCreationFailed("set_option", error);
    Io().socket = std::move(socket);
    Io().RaiseDeviceReceiveBuffer(*this);
}

}  // namespace Orv::IO::Provider::Network
