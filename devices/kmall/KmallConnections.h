#pragma once
// The connections of the KMALL handler, apart from the driver class so that
// they can be tested in one process:
//
//   PlanConnections   which providers a device type opens: names, ports,
//                     addresses (the tables below)
//   SenderFilter      which UDP senders are heard
//   KmallConnector    builds the collection provider of a plan, keeps the
//                     subscriptions for the provider's life, resets it, and
//                     times the retry after a failed set-up
//
// Ports are the settings' port p plus an offset in 16-bit arithmetic
// (65500 + 100 = 64).
//   TCP (remote unit, the driver connects):
//     "KMALL TCP Other Primary"   primary p        "KMALL TCP #MWC  Primary" primary p+1
//     "KMALL TCP #MRZ  Primary"   primary p+2
//     with a secondary unit also "KMALL TCP #MWC Secondary" and
//     "KMALL TCP #MRZ Secondary" on the secondary address, p+1 and p+2
//   UDP (local servers on every address, always all five):
//     #MRZ p, #MWC p+1, Other p+2, #MRZ Secondary p+100, #MWC Secondary p+101
//   Multicast: the five UDP ports joined to the group, per local adapter
//     whose address is not "0.0.0.0"
// The secondary unit's address is the primary's with its last octet plus
// one, as a number: a last octet of 255 gives "x.x.x.256", which is no
// address; the plan then leaves the secondary connections out.

#include "io/CollectionIOProvider.h"
#include "io/IIOProvider.h"
#include "foundation/time/OrvTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Orv::Logging {
class ILogger;
}
namespace Orv::IO {
class ITimeProvider;
}

namespace Orv::Devices::Kmall {

enum class ProviderKind { TcpClient, UdpServer, UdpMulticastServer };

struct ProviderRequest {
    ProviderKind kind = ProviderKind::UdpServer;
    std::string name;
    std::uint16_t port = 0;
    // TCP: the unit's address; UDP: the local address (empty: any);
    // multicast: the group.
    std::string address;
    std::string interfaceAddress;  // multicast: the adapter's address
    std::size_t receiveBufferSize = 0;
    bool secondary = false;  // a connection of the secondary unit
};

struct ConnectionPlan {
    std::string collectionName;  // empty: the device type opens nothing
    std::string primaryAddress;
    std::string secondaryAddress;  // TCP and UDP
    bool secondaryInvalid = false;  // a secondary unit was asked for but its address is none
    std::vector<ProviderRequest> providers;
};

// The four octets as "a.b.c.d", the last plus `lastOctetOffset` as a number.
std::string UnitAddressText(const std::array<std::uint8_t, 4>& octets, int lastOctetOffset = 0);
// Exactly four dot-separated decimal numbers of 0..255.
bool IsIpv4Address(const std::string& text);

// Device types 5 (multicast), 8 (UDP) and 9 (TCP); any other opens nothing.
// adapterAddresses: the first IPv4 address of each local adapter (multicast).
ConnectionPlan PlanConnections(int deviceType, const std::array<std::uint8_t, 4>& address, std::uint16_t port,
                               bool secondaryPu, std::size_t receiveBufferSize,
                               const std::vector<std::string>& adapterAddresses = {});

// Hears only the processing unit (the settings' address) and its secondary
// (last octet plus one, when that is an address); with 0.0.0.0 every sender.
// The first datagram of every other sender is logged (Info), the next ones
// are dropped silently.
class SenderFilter {
public:
    static constexpr std::size_t kMaxRememberedSenders = 256;
    static constexpr const char* kOperation = "CHandleKongsbergKMALL::OnNewData";

    void Configure(const std::array<std::uint8_t, 4>& unitAddress);
    bool AcceptsAll() const { return m_accepted.empty(); }
    // source: the event's sender; false drops the datagram.
    bool Accept(const Orv::IO::Provider::IEndpointDefinition* source, Orv::Logging::ILogger* logger);

private:
    std::set<std::uint32_t> m_accepted;  // host byte order; empty: all
    std::set<std::string> m_refused;     // senders already logged
};

class KmallConnector {
public:
    using ProviderMaker =
        std::function<std::unique_ptr<Orv::IO::Provider::IIOProvider>(const ProviderRequest& request)>;
    using Clock = std::function<CORVTime()>;

    struct Callbacks {
        Orv::IO::Provider::DataReceivedCallback onData;
        Orv::IO::Provider::ConnectionEstablishedCallback onEstablished;
        Orv::IO::Provider::ConnectionLostCallback onLost;
    };

    // Seconds after the last attempt before a failed set-up is tried again.
    static constexpr double kRetrySeconds = 5.0;

    // logger: not owned, may be null. clock: the UTC clock of the retry.
    KmallConnector(Orv::Logging::ILogger* logger, ProviderMaker maker, Clock clock);
    ~KmallConnector();
    KmallConnector(const KmallConnector&) = delete;
    KmallConnector& operator=(const KmallConnector&) = delete;

    // Makes the plan's providers into a new collection that replaces the
    // current one. When one cannot be made, the failure is logged (Fatal),
    // the collection being built is discarded and there is no provider
    // afterwards. A plan without a collection name replaces nothing.
    // True when a provider exists afterwards.
    bool Setup(const ConnectionPlan& plan, const Callbacks& callbacks);
    // Stops and restarts the provider's sockets; a failure drops the
    // provider (logged), so that the retry sets the connections up again.
    void Reset();
    // Delivers the queued events; a failure is logged and the pass goes on.
    void ProcessEvents();
    // No provider and more than kRetrySeconds since the last retry: logs
    // Error "Setting up connection with unit did not work. Trying again",
    // notes the time and answers true (the caller then sets up).
    bool RetryDue();
    void Close();

    bool HasProvider() const { return m_provider != nullptr; }
    Orv::IO::Provider::CCollectionIOProvider* Provider() const { return m_provider.get(); }
    const CORVTime& LastAttempt() const { return m_lastAttempt; }

    // The factory maker of the real providers.
    static ProviderMaker FactoryMaker(Orv::IO::ITimeProvider* timeProvider, Orv::Logging::ILogger* logger);

private:
    void Log(int severity, const std::string& text) const;
    void Drop();

    Orv::Logging::ILogger* m_logger;
    ProviderMaker m_maker;
    Clock m_clock;
    CORVTime m_lastAttempt;  // Unix time 0 at first
    // Declared after the provider: the handles go before it.
    std::unique_ptr<Orv::IO::Provider::CCollectionIOProvider> m_provider;
    std::vector<std::unique_ptr<Orv::IO::Subscription>> m_subscriptions;
};

}  // namespace Orv::Devices::Kmall
