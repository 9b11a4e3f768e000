#pragma once
// Makes providers by kind for the device handlers. Host names are resolved
// here, once, to IPv4 address text, so the providers only see numbers.

#include "io/CollectionIOProvider.h"
#include "io/Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Orv::Logging {
class ILogger;
}
namespace Orv::IO {
class ITimeProvider;
}

namespace Orv::IO::Provider {

class CIOProviderFactory {
public:
    CIOProviderFactory(ITimeProvider* timeProvider, Logging::ILogger* logger);

    // host empty: any local address; else resolved.
    std::unique_ptr<IIOProvider> CreateUdpServer(const std::string& name, uint16_t port, const std::string& host,
                                                 std::size_t receiveBufferSize) const;
    // group always resolved; interfaceAddress resolved unless empty.
    std::unique_ptr<IIOProvider> CreateUdpMulticastServer(const std::string& name, uint16_t port,
                                                          const std::string& group,
                                                          const std::string& interfaceAddress,
                                                          std::size_t receiveBufferSize) const;
    // One multicast server per interface text (passed on unresolved), all
    // named `name`, in one collection named `name`.
    std::unique_ptr<CCollectionIOProvider> CreateMulticastCollection(const std::string& name,
                                                                     const std::vector<std::string>& interfaces,
                                                                     uint16_t port, const std::string& group,
                                                                     std::size_t receiveBufferSize) const;
    std::unique_ptr<IIOProvider> CreateUdpClient(const std::string& name, uint16_t port, const std::string& host,
                                                 std::size_t receiveBufferSize) const;
    std::unique_ptr<IIOProvider> CreateTcpServer(const std::string& name, uint16_t port, const std::string& host,
                                                 std::size_t sessionBufferSize) const;
    // Starts connecting at once and reconnects by itself after a loss.
    std::unique_ptr<IIOProvider> CreateTcpClient(const std::string& name, uint16_t port, const std::string& host,
                                                 std::size_t receiveBufferSize) const;
    // portName: the tty device path; the line settings as the serial provider takes them.
    std::unique_ptr<IIOProvider> CreateSerial(const std::string& name, const std::string& portName, unsigned baudRate,
                                              int dataBits, int parity, int stopBits,
                                              std::size_t receiveBufferSize) const;

    // The first IPv4 address of the host as text; throws
    // Exceptions::InvalidHostName. Several results give a warning.
    std::string ResolveHostName(const std::string& host) const;

private:
    ITimeProvider* m_timeProvider;
    Logging::ILogger* m_logger;
};

}  // namespace Orv::IO::Provider
