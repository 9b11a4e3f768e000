/*
 * Accepts TCP peers on one IPv4 end point and serves them all on a single io thread. Each admitted
 * peer gets a session and a definition object; its bytes go up through the container interface as
 * events carrying that object, and a frame finds its way back by having the same object as
 * destination. Outgoing frames share one queue and are written one at a time: the session reports
 * a finished write, the server removes the frame and starts the next. Reset closes the sessions
 * and restarts the thread, while the acceptor goes on listening.
 */
#include "io/TcpServerIOProvider.h"

#include "foundation/logging/ILogger.h"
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
#include <map>
#include <vector>

namespace Orv::IO::Provider::Network {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {
// After a failed accept (out of descriptors, say) the next one waits a
// moment instead of failing again at once, over and over.
constexpr auto kAcceptRetryPause = std::chrono::milliseconds(100);
}  // namespace

// One accepted peer. Completions hold the session alive through a shared
// pointer, so a session the server has already dropped is never touched
// after its destruction; its closing flag makes them return at once.
class CTcpSession : public std::enable_shared_from_this<CTcpSession> {
public:
    CTcpSession(tcp::socket socket, std::size_t bufferSize, ITcpSessionContainer* container,
                std::shared_ptr<CIPEndpointDefinition> peer, Logging::ILogger* logger)
        : m_socket(std::move(socket)),
          m_buffer(std::max<std::size_t>(bufferSize, 1)),
          m_container(container),
          m_peer(std::move(peer)),
          m_logger(logger)
    {
    }

    ~CTcpSession()
    {
        error_code ignored;
        m_socket.close(ignored);
    }

    // Not part of the constructor: shared_from_this needs a shared pointer that already owns the
    // session.
    void Start() { StartRead(); }

    void Close()
    {
        // Raised before the close, which cancels the pending read and write: their handlers then
        // return without calling the container.
        m_closing = true;
        error_code error;
        m_socket.close(error);
        if (error)
            throw boost::system::system_error(error, "close");
    }

    void Write(const std::shared_ptr<CRawDataFrame>& frame)
    {
        // The handler holds the frame because asio::buffer does not copy it. The server's queue
        // lets one write run at a time, so frames cannot mix on a socket.
        asio::async_write(m_socket, asio::buffer(frame->GetData()),
                          [self = shared_from_this(), frame](const error_code& e, std::size_t) { self->HandleWrite(e); });
    }

private:
    void Log(int severity, const std::string& text) const
    {
        if (m_logger)
            m_logger->Log(severity, text);
    }

    void StartRead()
    {
        m_socket.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](const error_code& e,
                                                                                      std::size_t n) {
            self->HandleRead(e, n);
        });
    }

    void HandleRead(const error_code& error, std::size_t count)
    {
        if (m_closing)
            return;
        if (!error) {
            m_container->OnSessionData(m_buffer.data(), count, m_peer);
            StartRead();
            return;
        }
        // Whatever ended the read (end of file, a reset, a dead link), the
        // session is over: the server drops it and reports the loss.
        if (error != asio::error::eof)
            Log(0, (boost::format("Read from %1% failed: %2%") % m_peer->ToString() % error.message()).str());
        // The server drops its pointer to this session in the call; the pointer held by the
        // running handler keeps the object alive until it returns.
        m_container->RemoveSession(m_peer);
    }

    void HandleWrite(const error_code& error)
    {
        // If this session was writing when it was removed, RemoveSession has already counted the
        // frame as done, and doing so twice would remove the next frame unsent.
        if (m_closing)
            return;
        if (error) {
            m_container->OnError((boost::format("Error writing data to peer %1%") % m_peer->ToString()).str());
        } else {
            Log(0, "write complete");
        }
        // Reported after a failure too, so that the queue moves on; the session itself lasts until
        // its read fails.
        m_container->OnDataSent();
    }

    tcp::socket m_socket;
    std::vector<uint8_t> m_buffer;
    ITcpSessionContainer* m_container;
    std::shared_ptr<CIPEndpointDefinition> m_peer;
    Logging::ILogger* m_logger;
    std::atomic<bool> m_closing{false};
};

struct CTcpServerIOProvider::Impl {
    asio::io_context ioContext{1};  // first: everything below dies before it
    std::thread ioThread;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<tcp::socket> acceptSocket;
    // Keyed by the definition object (std::less on shared_ptr compares the
    // pointers), so only the very object an event carried finds its session.
    std::map<std::shared_ptr<CIPEndpointDefinition>, std::shared_ptr<CTcpSession>> sessions;
    std::deque<std::shared_ptr<CRawDataFrame>> sendQueue;
    bool sending = false;
    std::size_t sessionBufferSize = 0;
    std::atomic<bool> stopping{false};
    std::size_t maxSessions = CTcpServerIOProvider::kDefaultMaxSessions;
    std::shared_ptr<CTcpSession> writingSession;  // the session writing the head frame
    asio::steady_timer acceptRetryTimer{ioContext};
};

struct TcpServerLoop {
    using P = CTcpServerIOProvider;

    static void IOServiceLoop(P& p)
    {
        StartAccept(p);
        detail::RunLoop(p.m_impl->ioContext, [&p](const std::string& what) {
            p.Log(4, "CTcpServerIOProvider - io thread: " + what);
        });
        p.Log(0, "CTcpServerIOProvider - thread ended");
    }

    static void StartAccept(P& p)
    {
        auto& io = *p.m_impl;
        io.acceptor->async_accept(*io.acceptSocket, [&p](const error_code& e) { HandleAccept(p, e); });
    }

    static void HandleAccept(P& p, const error_code& error)
    {
        auto& io = *p.m_impl;
        if (io.stopping)
            return;
        if (error) {
            p.CIOProvider::OnError((boost::format("Accept error: %1%") % error.message()).str());
            p.Log(0, "end of accept");
            io.acceptRetryTimer.expires_after(kAcceptRetryPause);
            io.acceptRetryTimer.async_wait([&p](const error_code& e) {
                if (e == asio::error::operation_aborted || p.m_impl->stopping)
                    return;
                StartAccept(p);
            });
            return;
        }
        error_code endpointError;
        const auto remote = io.acceptSocket->remote_endpoint(endpointError);
        if (endpointError) {
            // The peer went before we could read its address.
            p.Log(3, (boost::format("CTcpServerIOProvider - accepted peer already gone: %1%") %
                      endpointError.message()).str());
            error_code ignored;
            // async_accept needs a closed socket, so this one is closed to be used for the next
            // peer.
            io.acceptSocket->close(ignored);
        } else if (io.sessions.size() >= io.maxSessions) {
            // The peer is accepted first and then closed. With a limit of 2, a third peer is
            // refused while two sessions exist; a limit of 0 refuses everyone.
            p.Log(3, (boost::format("CTcpServerIOProvider - session limit (%1%) reached, connection from %2% refused") %
                      io.maxSessions % detail::EndpointText(remote)).str());
            error_code ignored;
            io.acceptSocket->close(ignored);
        } else {
            auto definition = std::make_shared<CIPEndpointDefinition>(detail::FromAsioAddress(remote.address()),
                                                                      remote.port());
            // Raised before the session is in the map, yet a frame sent from the callback finds
            // it: SendData only posts, and the post runs after this handler. Data follows later
            // still, since reading starts last.
            p.OnNewConnection(definition);
            auto session = std::make_shared<CTcpSession>(std::move(*io.acceptSocket), io.sessionBufferSize, &p,
                                                         definition, p.GetLogger());
            io.sessions[definition] = session;
            session->Start();
        }
        p.Log(0, "end of accept");
        StartAccept(p);
    }

    static void EnqueueFrame(P& p, std::shared_ptr<CRawDataFrame> frame)
    {
        auto& io = *p.m_impl;
        io.sendQueue.push_back(std::move(frame));
        if (!io.sending)
            StartSend(p);
    }

    static void StartSend(P& p)
    {
        auto& io = *p.m_impl;
        if (io.sendQueue.empty()) {
            p.Log(0, "ERROR: Start send called, but nothing in queue");
            return;
        }
        // Drops frames that cannot be delivered until one write starts or the queue is empty. With
        // A lacking a destination, B for a removed peer and C for a live one, A and B are removed,
        // C is written and the loop ends.
        for (;;) {
            try {
                const auto& frame = io.sendQueue.front();
                auto destination = std::dynamic_pointer_cast<CIPEndpointDefinition>(frame->GetDestination());
                if (!destination) {
                    p.Log(0, "Error dynamic cast");
                } else {
                    p.Log(0, (boost::format("start_send with peer %1%") % destination->ToString()).str());
                    p.Log(0, "Sessions:");
                    for (const auto& entry : io.sessions)
                        p.Log(0, entry.first->ToString());
                    const auto found = io.sessions.find(destination);
                    if (found == io.sessions.end()) {
                        p.Log(0, "ERROR: can't find session");
                    } else {
                        // The completion cannot run inside this call, so the two assignments below
                        // are in place before it. If the call throws, they are skipped and the
                        // frame is removed as undeliverable.
                        found->second->Write(frame);
                        io.writingSession = found->second;
                        io.sending = true;
                        return;
                    }
                }
            } catch (...) {
                p.Log(0, "Some kind of error");
            }
            io.sendQueue.pop_front();
            if (io.sendQueue.empty()) {
                // Needed when FrameDone came here with the flag still set: left true, it would
                // keep EnqueueFrame from ever starting a send again.
                io.sending = false;
                return;
            }
        }
    }

    // The head frame is done with, written or failed.
    static void FrameDone(P& p)
    {
        // Called by OnDataSent when a write ends, or by RemoveSession when the writing peer is
        // dropped.
        auto& io = *p.m_impl;
        io.writingSession.reset();
        if (!io.sendQueue.empty())
            io.sendQueue.pop_front();
        // Qualified, because the provider's own OnDataSent leads back here.
        p.CIOProvider::OnDataSent();
        if (!io.sendQueue.empty())
            StartSend(p);
        else
            io.sending = false;
    }
};

CTcpServerIOProvider::CTcpServerIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger,
                                           uint16_t port, const std::string& localAddress,
                                           std::size_t sessionBufferSize, std::size_t maxSessions)
    : CIOProvider(std::move(name), timeProvider, logger), m_impl(std::make_unique<Impl>())
{
    auto& io = *m_impl;
    io.sessionBufferSize = sessionBufferSize;
    io.maxSessions = maxSessions;
    // An empty address listens on all IPv4 interfaces; other text must be dotted IPv4 or the
    // parser throws.
    const auto address = localAddress.empty() ? asio::ip::address_v4::any() : asio::ip::make_address_v4(localAddress);
    const tcp::endpoint endpoint(address, port);
    io.acceptor = std::make_unique<tcp::acceptor>(io.ioContext);
    io.acceptor->open(endpoint.protocol());
    // Must come before bind. It lets a restarted server take the port while old connections are
    // still in TIME_WAIT.
    io.acceptor->set_option(asio::socket_base::reuse_address(true));
    io.acceptor->bind(endpoint);
    // Open, bind and listen throw on failure, and no thread exists yet, so a port already in use
    // simply fails the construction.
    io.acceptor->listen(asio::socket_base::max_listen_connections);
    Start();
}

CTcpServerIOProvider::~CTcpServerIOProvider()
{
    auto& io = *m_impl;
    // Ends the handlers first; after the join the containers they use can be emptied from this
    // thread.
    detail::StopAndJoin(io.ioContext, io.ioThread);
    io.sendQueue.clear();
    io.writingSession.reset();
    io.sessions.clear();
    io.acceptSocket.reset();
    io.acceptor.reset();
}

void CTcpServerIOProvider::Start()
{
    auto& io = *m_impl;
    if (io.ioThread.joinable())
        return;  // the running thread's pending accept owns the accept socket
    io.acceptSocket = std::make_unique<tcp::socket>(io.ioContext);
    io.ioThread = std::thread([this] { TcpServerLoop::IOServiceLoop(*this); });
}

void CTcpServerIOProvider::Reset()
{
    auto& io = *m_impl;
    io.stopping = true;
    // Sessions, acceptor and accept socket belong to the io thread: the
    // closes run there, and the thread then runs out of work and ends.
    error_code closeError;
    detail::RunOnIoThreadAndJoin(io.ioContext, io.ioThread, [this, &io, &closeError] {
        error_code ignored;
        // Cancelled, not closed: the acceptor keeps listening, and peers waiting in its backlog
        // can be taken by the new thread.
        io.acceptor->cancel(ignored);
        io.acceptRetryTimer.cancel();
        for (const auto& [definition, session] : io.sessions) {
            // One session that fails to close must not keep the others from closing, or itself
            // from being reported lost.
            try {
                session->Close();
            } catch (const std::exception& e) {
                Log(0, e.what());
            }
            OnConnectionLoss(definition);
        }
        if (io.acceptSocket)
            io.acceptSocket->close(closeError);
    });
    io.sessions.clear();
    io.sendQueue.clear();
    io.writingSession.reset();
    io.sending = false;
    // Must be lowered before Start, or HandleAccept on the new thread would return and accept no
    // one.
    io.stopping = false;
    Start();
    // Thrown last, so the provider is running again even when the caller gets the error.
    if (closeError)
        throw boost::system::system_error(closeError, "close");
}

void CTcpServerIOProvider::SendData(std::shared_ptr<CRawDataFrame> frame)
{
    asio::post(m_impl->ioContext, [this, frame = std::move(frame)]() mutable {
        TcpServerLoop::EnqueueFrame(*this, std::move(frame));
    });
}

void CTcpServerIOProvider::OnSessionData(const uint8_t* data, std::size_t count,
                                         std::shared_ptr<CIPEndpointDefinition> source)
{
    OnDataReceived(data, count, std::move(source));
}

void CTcpServerIOProvider::OnDataSent()
{
    if (m_impl->stopping)
        return;
    TcpServerLoop::FrameDone(*this);
}

void CTcpServerIOProvider::RemoveSession(std::shared_ptr<CIPEndpointDefinition> definition)
{
    auto& io = *m_impl;
    const auto found = io.sessions.find(definition);
    if (found == io.sessions.end())
        return;
    // Copied before the erase, which destroys the map's pointer; Close and the test below still
    // need the session.
    const auto session = found->second;
    io.sessions.erase(found);
    try {
        session->Close();
    } catch (const std::exception& e) {
        Log(0, e.what());
    }
    Log(0, (boost::format("Connection with %1% closed") % definition->ToString()).str());
    // The session has left the map by now, so frames still queued for it are dropped as
    // undeliverable.
    OnConnectionLoss(definition);
    // Its write, if any, will not complete into the queue: count it failed.
    if (session == io.writingSession && !io.stopping)
        TcpServerLoop::FrameDone(*this);
}

void CTcpServerIOProvider::OnError(const std::string& text)
{
    CIOProvider::OnError(text);
}

}  // namespace Orv::IO::Provider::Network
