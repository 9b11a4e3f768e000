/*
 * Builds the UDP, TCP and serial providers and hands each to the caller as its owner. The network
 * kinds first turn host or group text into IPv4 address text through ResolveHostName, which blocks
 * the calling thread during a look-up and throws before a provider exists. An empty optional host
 * skips that step and reaches the provider as an empty address. The clock and logger pointers
 * given to the constructor go unchanged into each provider built.
 */
#include "io/IOProviderFactory.h"

#include "foundation/logging/ILogger.h"
#include "io/SerialIOProvider.h"
#include "io/TcpClientIOProvider.h"
#include "io/TcpServerIOProvider.h"
#include "io/UdpIOProvider.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/format.hpp>

namespace Orv::IO::Provider {

namespace asio = boost::asio;

// Neither pointer is owned or deleted here, so both have to outlive the factory.
CIOProviderFactory::CIOProviderFactory(ITimeProvider* timeProvider, Logging::ILogger* logger)
    : m_timeProvider(timeProvider), m_logger(logger)
{
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateUdpServer(const std::string& name, uint16_t port,
                                                                 const std::string& host,
                                                                 std::size_t receiveBufferSize) const
{
    // Empty text must not reach ResolveHostName: it is no dotted address, so it would go on to the
    // resolver instead of standing for any local address.
    const std::string address = host.empty() ? std::string() : ResolveHostName(host);
    return std::make_unique<Network::CUdpServerIOProvider>(name, m_timeProvider, m_logger, port, address,
                                                           receiveBufferSize);
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateUdpMulticastServer(const std::string& name, uint16_t port,
                                                                          const std::string& group,
                                                                          const std::string& interfaceAddress,
                                                                          std::size_t receiveBufferSize) const
{
    const std::string groupAddress = ResolveHostName(group);
    // Only the interface may be left empty; the group has no such shortcut and goes to
    // ResolveHostName whatever it holds.
    const std::string localAddress = interfaceAddress.empty() ? std::string() : ResolveHostName(interfaceAddress);
    return std::make_unique<Network::CUdpMulticastServerIOProvider>(name, m_timeProvider, m_logger, port,
                                                                    groupAddress, localAddress, receiveBufferSize);
}

std::unique_ptr<CCollectionIOProvider> CIOProviderFactory::CreateMulticastCollection(
    const std::string& name, const std::vector<std::string>& interfaces, uint16_t port, const std::string& group,
    std::size_t receiveBufferSize) const
{
    // Resolved once ahead of the loop, so all servers get the same address even if the name has
    // several, and a bad group throws before the first server is made.
    const std::string groupAddress = ResolveHostName(group);
    auto collection = std::make_unique<CCollectionIOProvider>(name);
    // Two interfaces give two servers that differ only in interface address; an empty list gives
    // an empty collection. If a constructor throws, the local unique_ptr destroys the collection
    // on the way out.
    for (const auto& interfaceAddress : interfaces)
        collection->Add(std::make_unique<Network::CUdpMulticastServerIOProvider>(
            name, m_timeProvider, m_logger, port, groupAddress, interfaceAddress, receiveBufferSize));
    return collection;
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateUdpClient(const std::string& name, uint16_t port,
                                                                 const std::string& host,
                                                                 std::size_t receiveBufferSize) const
{
    const std::string address = host.empty() ? std::string() : ResolveHostName(host);
    return std::make_unique<Network::CUdpClientIOProvider>(name, m_timeProvider, m_logger, port, address,
                                                           receiveBufferSize);
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateTcpServer(const std::string& name, uint16_t port,
                                                                 const std::string& host,
                                                                 std::size_t sessionBufferSize) const
{
    const std::string address = host.empty() ? std::string() : ResolveHostName(host);
    return std::make_unique<Network::CTcpServerIOProvider>(name, m_timeProvider, m_logger, port, address,
                                                           sessionBufferSize);
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateTcpClient(const std::string& name, uint16_t port,
                                                                 const std::string& host,
                                                                 std::size_t receiveBufferSize) const
{
    // The provider gets the number, not the name, so its reconnects keep to this address even if
    // the name later resolves to another.
    const std::string address = host.empty() ? std::string() : ResolveHostName(host);
    return std::make_unique<Network::CTcpClientIOProvider>(name, m_timeProvider, m_logger, port, address,
                                                           receiveBufferSize);
}

std::unique_ptr<IIOProvider> CIOProviderFactory::CreateSerial(const std::string& name, const std::string& portName,
                                                              unsigned baudRate, int dataBits, int parity,
                                                              int stopBits, std::size_t receiveBufferSize) const
{
    // No look-up here, since portName is a device path. The pause between open attempts is not
    // passed, so the serial provider's default applies.
    return std::make_unique<Serial::CSerialIOProvider>(name, m_timeProvider, m_logger, portName, baudRate, dataBits,
                                                       parity, stopBits, receiveBufferSize);
}

std::string CIOProviderFactory::ResolveHostName(const std::string& host) const
{
    // A dotted address needs no look-up; asking the resolver would make a
    // multicast group fail on a host whose only IPv4 address is loopback
    // (address_configured counts no loopback address).
    boost::system::error_code numericError;
    const auto numeric = asio::ip::make_address_v4(host, numericError);
    if (!numericError) return numeric.to_string();

    // IPv4 only: the providers are IPv4, and "localhost" may list ::1 first.
    asio::io_context context;
    asio::ip::tcp::resolver resolver(context);
    boost::system::error_code error;
    // This overload reports failure in `error` instead of throwing system_error, so it can be
    // turned into InvalidHostName below. The service is empty because only an endpoint's address
    // is used, which is also why a TCP resolver serves the UDP kinds.
    const auto results =
        resolver.resolve(asio::ip::tcp::v4(), host, "", asio::ip::resolver_base::address_configured, error);
    if (error)
        throw Exceptions::InvalidHostName(
            (boost::format("Could not resolve hostname %1%: %2%") % host % error.message()).str());
    if (results.empty())
        throw Exceptions::InvalidHostName((boost::format("Could not resolve hostname %1%. Empty list") % host).str());

    const std::string first = results.begin()->endpoint().address().to_string();
    if (results.size() > 1 && m_logger)
        m_logger->Log(3, (boost::format("Multiple IP addresseses were resolved for hostname %1%. Only the first "
                                        "(%2%) will be used.") %
                          host % first).str());
    return first;
}

}  // namespace Orv::IO::Provider
