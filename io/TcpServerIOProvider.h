#pragma once
// Listens on one TCP port and keeps one session per accepted peer. Bytes of
// every session become DataReceived events whose source is that peer's
// definition; a frame goes to the one session whose definition object is the
// frame's destination (identity, not equality: pass back the very object an
// event carried).

#include "io/IOProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orv::IO::Provider::Network {

class CIPEndpointDefinition;

// How a session reports back to its server (on the io thread).
class ITcpSessionContainer {
public:
    virtual ~ITcpSessionContainer() = default;
    virtual void OnSessionData(const uint8_t* data, std::size_t count, std::shared_ptr<CIPEndpointDefinition> source) = 0;
    // The head frame has been written (or has failed).
    virtual void OnDataSent() = 0;
    // The session's connection has ended; the server drops it.
    virtual void RemoveSession(std::shared_ptr<CIPEndpointDefinition> definition) = 0;
    virtual void OnError(const std::string& text) = 0;
};

class CTcpSession;
struct TcpServerLoop;

class CTcpServerIOProvider : public CIOProvider, public ITcpSessionContainer {
public:
    // Beyond this many live sessions a new peer is refused (closed at once),
    // so that a flood of connections cannot exhaust the process.
    static constexpr std::size_t kDefaultMaxSessions = 64;

    // localAddress: dotted IPv4, empty for any. Throws
    // boost::system::system_error when the address is not IPv4 or the
    // acceptor cannot be opened, bound or set to listen.
    CTcpServerIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, uint16_t port,
                         const std::string& localAddress, std::size_t sessionBufferSize,
                         std::size_t maxSessions = kDefaultMaxSessions);
    ~CTcpServerIOProvider() override;

    // One ConnectionLost per session; the queue is emptied; listening goes on.
    void Reset() override;

    void OnSessionData(const uint8_t* data, std::size_t count, std::shared_ptr<CIPEndpointDefinition> source) override;
    void OnDataSent() override;
    void RemoveSession(std::shared_ptr<CIPEndpointDefinition> definition) override;
    void OnError(const std::string& text) override;

protected:
    void SendData(std::shared_ptr<CRawDataFrame> frame) override;
    void Start() override;

private:
    friend struct TcpServerLoop;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Orv::IO::Provider::Network
