#pragma once
// Keeps one TCP connection to one IPv4 end point: connects on its io thread,
// retries a failed connect once a second for as long as it lives, reconnects
// at once after a loss, and hands every received chunk on as a DataReceived
// event. Framing is the caller's business.

#include "io/IOProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orv::IO::Provider::Network {

struct TcpClientLoop;

class CTcpClientIOProvider : public CIOProvider {
public:
    // address: dotted IPv4 text (no name lookup here); anything else throws
    // the address parser's boost::system::system_error.
    CTcpClientIOProvider(std::string name, ITimeProvider* timeProvider, Logging::ILogger* logger, uint16_t port,
                         const std::string& address, std::size_t receiveBufferSize);
    ~CTcpClientIOProvider() override;

    // Stop, then Start: one ConnectionLost when it was connected.
    void Reset() override;

protected:
    void SendData(std::shared_ptr<CRawDataFrame> frame) override;
    void Start() override;
    // Ends the io thread promptly: the pending connect, receive, send and
    // retry pause are all cancelled. Not to be called from the io thread.
    void Stop();

private:
    friend struct TcpClientLoop;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace Orv::IO::Provider::Network
