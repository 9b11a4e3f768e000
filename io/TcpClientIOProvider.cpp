/*
 * Runs one TCP connection to a fixed IPv4 end point on a thread of its own. A chain of completion
 * handlers carries it: a connect leads to reads, a successful read starts the next, and a lost
 * link closes the socket and connects again. Outgoing frames are posted to the same thread, which
 * writes them one at a time in the order they were queued. Since the socket, queue and timer are
 * touched on that thread while it runs, no lock is needed. Stop cancels the work there, joins the
 * thread and resets the state for a new Start.
 */
#include "io/TcpClientIOProvider.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/detail/IoLoop.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/format.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <vector>

namespace Orv::IO::Provider::Network {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr const char* kStart = "Orv::IO::Provider::Network::CTcpClientIOProvider::Start";
constexpr const char* kStop = "Orv::IO::Provider::Network::CTcpClientIOProvider::Stop";
constexpr const char* kLoop = "Orv::IO::Provider::Network::CTcpClientIOProvider::IOServiceLoop";
constexpr const char* kConnect = "Orv::IO::Provider::Network::CTcpClientIOProvider::start_connect";
constexpr const char* kConnectComplete = "Orv::IO::Provider::Network::CTcpClientIOProvider::handle_connect_complete";
constexpr const char* kReceive = "Orv::IO::Provider::Network::CTcpClientIOProvider::handle_receive";
constexpr const char* kStartSend = "Orv::IO::Provider::Network::CTcpClientIOProvider::start_send";
constexpr const char* kSendComplete = "Orv::IO::Provider::Network::CTcpClientIOProvider::handle_send_complete";

constexpr auto kRetryPause = std::chrono::seconds(1);

std::string Text3(const char* format, const std::string& a, const std::string& b, const std::string& c)
{
    return (boost::format(format) % a % b % c).str();
}

// Errors after which the same socket is still worth reading from. Anything
// else means the link is dead and is treated as a lost connection.
bool IsTransient(const error_code& error)
{
    return error == asio::error::interrupted || error == asio::error::would_block ||
           error == asio::error::try_again || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory;
}

}  // namespace

struct CTcpClientIOProvider::Impl {
    asio::io_context ioContext{1};  // first: everything below dies before it
    std::thread ioThread;
    std::unique_ptr<tcp::socket> socket;
    std::deque<std::shared_ptr<CRawDataFrame>> sendQueue;
    // True while the head frame is being written. It keeps writes from overlapping: a composed
    // write may take several partial writes, and a second one would put its bytes in between.
    bool sending = false;
    tcp::endpoint remoteEndpoint;
    std::vector<uint8_t> receiveBuffer;
    std::shared_ptr<CIPEndpointDefinition> definition;
    std::atomic<bool> stopping{false};
    bool connected = false;  // io thread (and Stop after the join)
    asio::steady_timer retryTimer{ioContext};
    std::string remoteText;
};

// The handlers capture a bare reference to the provider, so it must outlive the io thread; the
// destructor and Stop both join it.
struct TcpClientLoop {
    using P = CTcpClientIOProvider;

    static void IOServiceLoop(P& p)
    {
        auto& io = *p.m_impl;
        StartConnect(p);
        detail::RunLoop(io.ioContext, [&p](const std::string& what) {
            p.Log(4, (boost::format("%1% %2%") % kLoop % what).str());
        });
        p.Log(0, (boost::format("%1% %2% Thread ended") % kLoop % io.remoteText).str());
    }

    static void StartConnect(P& p)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;  // no new attempt once a stop has begun
        p.Log(1, (boost::format("%1% %2%") % kConnect % io.remoteText).str());
        error_code error;
        if (!io.socket->is_open())
            io.socket->open(io.remoteEndpoint.protocol(), error);
        if (error) {
            // Posted rather than called, so a failed open takes the same path as a failed connect,
            // retry pause included, after this function has returned.
            asio::post(io.ioContext, [&p, error] { HandleConnectComplete(p, error); });
            return;
        }
        io.socket->async_connect(io.remoteEndpoint, [&p](const error_code& e) { HandleConnectComplete(p, e); });
    }

    static void HandleConnectComplete(P& p, const error_code& error)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;
        if (error) {
            p.OnError(Text3("%1% %2% Connect error: '%3%'", kConnectComplete, io.remoteText, error.message()));
            // A socket whose connect failed is not reused: closing it makes the next StartConnect
            // open a new one.
            CloseSocket(p, kConnectComplete);
            // A timer, not a sleep: a stop cancels the pause at once.
            io.retryTimer.expires_after(kRetryPause);
            io.retryTimer.async_wait([&p](const error_code& e) {
                // A cancel that comes after the timer has expired cannot change the result already
                // queued with the handler, so the stopping flag is tested as well.
                if (e == asio::error::operation_aborted || p.m_impl->stopping)
                    return;
                StartConnect(p);
            });
            return;
        }
        io.connected = true;
        // Raised before the first read is started, so the connection event comes ahead of its
        // data.
        p.OnNewConnection(io.definition);
        StartReceive(p);
    }

    static void CloseSocket(P& p, const char* where)
    {
        auto& io = *p.m_impl;
        error_code error;
        io.socket->close(error);
        if (error)
            p.OnError(Text3("%1% %2% Close error: '%3%'", where, io.remoteText, error.message()));
    }

    static void StartReceive(P& p)
    {
        auto& io = *p.m_impl;
        io.socket->async_read_some(asio::buffer(io.receiveBuffer),
                                   [&p](const error_code& e, std::size_t n) { HandleReceive(p, e, n); });
    }

    static void HandleReceive(P& p, const error_code& error, std::size_t count)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;
        if (!error) {
            p.OnDataReceived(io.receiveBuffer.data(), count, io.definition);
            StartReceive(p);
            return;
        }
        const bool plainLoss = error == asio::error::eof || error == asio::error::connection_reset ||
                               error == asio::error::not_connected;
        if (!plainLoss) {
            p.OnError(Text3("%1% %2% Receive error: '%3%'", kReceive, io.remoteText, error.message()));
            if (IsTransient(error)) {
                StartReceive(p);
                return;
            }
        }
        // Cleared so that a later Stop finds no connection and does not raise the loss again. If
        // the peer closes and Stop comes during the retry pause, the loss raised here is the only
        // one.
        io.connected = false;
        CloseSocket(p, kReceive);
        p.OnConnectionLoss(io.definition);
        StartConnect(p);
    }

    static void EnqueueFrame(P& p, std::shared_ptr<CRawDataFrame> frame)
    {
        auto& io = *p.m_impl;
        io.sendQueue.push_back(std::move(frame));
        // With frames A, B and C queued in a row, A starts the write and B and C only wait; the
        // completion of A removes it and starts B.
        if (!io.sending)
            StartSend(p);
    }

    static void StartSend(P& p)
    {
        auto& io = *p.m_impl;
        if (io.sendQueue.empty()) {
            p.Log(0, (boost::format("%1% Detected empty queue") % kStartSend).str());
            return;
        }
        try {
            // This copy is captured by the completion handler, because asio::buffer only refers to
            // the bytes and they must last until the write ends.
            auto frame = io.sendQueue.front();
            const auto destination = frame->GetDestination();
            // A mismatch is only logged: the frame still goes to the one connected peer. A frame
            // without a destination passes without a log entry.
            if (destination && !destination->Equals(*io.definition))
                p.Log(0, Text3("%1% Message destination (%2%) differs from end point (%3%)", kStartSend,
                               destination->ToString(), io.definition->ToString()));
            // A composed write: it goes on until the whole frame is out or
            // the link fails, so a partial write cannot cut the stream.
            asio::async_write(*io.socket, asio::buffer(frame->GetData()),
                              [&p, frame](const error_code& e, std::size_t) { HandleSendComplete(p, e); });
            // Set only after the write has been started, so an exception above leaves it false and
            // the next EnqueueFrame tries again.
            io.sending = true;
        } catch (const std::exception& e) {
            p.OnError(Text3("%1% %2% Send error: '%3%'", kStartSend, io.remoteText, e.what()));
        }
    }

    static void HandleSendComplete(P& p, const error_code& error)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;
        // A failed write drops its frame and leaves the socket alone; closing and reconnecting are
        // left to the receive side.
        if (error)
            p.OnError(Text3("%1% %2% Send error: '%3%'", kSendComplete, io.remoteText, error.message()));
        else
            p.OnDataSent();
        if (!io.sendQueue.empty())
            io.sendQueue.pop_front();
        // Cleared first, so that a next frame that cannot even be started
        // does not leave the queue waiting for a send that never began.
        io.sending = false;
        if (!io.sendQueue.empty())
            StartSend(p);
    }
};

CTcpClientIOProvider::CTcpClientIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                           uint16_t port, const std::string& address, std::size_t receiveBufferSize)
    : CIOProvider(std::move(name), timeProvider, logger), m_impl(std::make_unique<Impl>())
{
    auto& io = *m_impl;
    const auto ip = asio::ip::make_address_v4(address);  // throws on anything but dotted IPv4
    io.remoteEndpoint = tcp::endpoint(ip, port);
    // A zero-sized buffer would complete every read at once with nothing.
    io.receiveBuffer.resize(std::max<std::size_t>(receiveBufferSize, 1));
    io.definition = std::make_shared<CIPEndpointDefinition>(detail::FromAsioAddress(ip), port);
    io.remoteText = detail::EndpointText(io.remoteEndpoint);
    Start();
}

CTcpClientIOProvider::~CTcpClientIOProvider()
{
    // Joined before the members go, since queued handlers still refer to them.
    detail::StopAndJoin(m_impl->ioContext, m_impl->ioThread);
}

void CTcpClientIOProvider::Start()
{
    auto& io = *m_impl;
    Log(0, (boost::format("%1% %2%") % kStart % io.remoteText).str());
    if (io.ioThread.joinable())
        return;  // the running thread keeps its socket
    io.socket = std::make_unique<tcp::socket>(io.ioContext);
    io.ioThread = std::thread([this] { TcpClientLoop::IOServiceLoop(*this); });
}

void CTcpClientIOProvider::Stop()
{
    auto& io = *m_impl;
    Log(0, (boost::format("%1% %2%") % kStop % io.remoteText).str());
    // Raised before the closes, so the completions they cancel return early instead of reporting
    // errors or starting a new connect.
    io.stopping = true;

    // The socket and the timer belong to the io thread: close them there.
    error_code shutdownError = asio::error::bad_descriptor;
    // Both results are written on the io thread and read here only after the join. If the closure
    // does not reach a socket, bad_descriptor stays and no loss is raised.
    error_code closeError;
    detail::RunOnIoThreadAndJoin(io.ioContext, io.ioThread, [&io, &shutdownError, &closeError] {
        io.retryTimer.cancel();
        if (io.socket) {
            // Linux lets a connecting socket be shut down without error;
            // only an established connection counts here.
            shutdownError = asio::error::not_connected;
            if (io.connected) {
                shutdownError = {};
                io.socket->shutdown(tcp::socket::shutdown_both, shutdownError);
            }
            io.socket->close(closeError);
        }
        io.connected = false;
    });
    if (shutdownError)
        OnError(Text3("%1% %2% Shutdown error: '%3%'", kStop, io.remoteText, shutdownError.message()));
    if (closeError)
        OnError(Text3("%1% %2% Close error: '%3%'", kStop, io.remoteText, closeError.message()));

    // The thread is gone, so the queue can be touched from here. The flag must fall with it: a
    // cancelled write returns early and leaves it true, and frames queued after a restart would
    // then wait without end.
    io.sendQueue.clear();
    io.sending = false;
    if (!shutdownError)
        OnConnectionLoss(io.definition);
    // Lowered before any new Start, whose StartConnect would otherwise return without connecting.
    io.stopping = false;
}

void CTcpClientIOProvider::Reset()
{
    Stop();
    Start();
}

void CTcpClientIOProvider::SendData(std::shared_ptr<CRawDataFrame> frame)
{
    asio::post(m_impl->ioContext, [this, frame = std::move(frame)]() mutable {
        TcpClientLoop::EnqueueFrame(*this, std::move(frame));
    });
}

}  // namespace Orv::IO::Provider::Network
