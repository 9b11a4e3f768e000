/*
 * Turns a device type and unit address into a list of sockets to open, builds them into one
 * collection provider, and keeps that provider running. PlanConnections only computes a
 * ConnectionPlan and opens nothing; KmallConnector::Setup walks the plan, has the maker create
 * each provider, and subscribes the callbacks once the whole set exists. Having a provider or not
 * is the state that drives the rest: a failed Setup or Reset leaves none, ProcessEvents then does
 * nothing, and RetryDue starts answering true so that the caller can run Setup again. SenderFilter
 * stands apart from the connector and needs Configure before its answers mean anything, since an
 * empty accepted set lets every sender through.
 */
#include "devices/kmall/KmallConnections.h"

#include "foundation/logging/ILogger.h"
#include "io/EndpointDefinition.h"
#include "io/IOProviderFactory.h"

#include <boost/format.hpp>

#include <exception>
#include <utility>

namespace Orv::Devices::Kmall {

namespace {

constexpr int kDebug = 0;
constexpr int kInfo = 1;
constexpr int kError = 4;
constexpr int kFatal = 5;

constexpr const char* kSetup = "CHandleKongsbergKMALL::SetupConnection";

constexpr int kDeviceMulticast = 5;
constexpr int kDeviceUdp = 8;
constexpr int kDeviceTcp = 9;

// The sum is made as int and then cut to its low 16 bits, so a port past 65535 wraps instead of
// failing: 65535 + 1 gives 0.
std::uint16_t Port(std::uint16_t base, int offset) {
    return static_cast<std::uint16_t>(base + offset);
}

const char* KindText(ProviderKind kind) {
    switch (kind) {
    case ProviderKind::TcpClient: return "TCP connection";
    case ProviderKind::UdpServer: return "UDP socket";
    case ProviderKind::UdpMulticastServer: return "UDP multicast socket";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "socket";
}

}  // namespace

// The octets are widened to int because a uint8_t would be formatted as a character. The last sum
// is an int too, so 255 with offset 1 prints as 256 rather than wrapping to 0; IsIpv4Address can
// then recognise it as no address.
std::string UnitAddressText(const std::array<std::uint8_t, 4>& octets, int lastOctetOffset) {
    return (boost::format("%1%.%2%.%3%.%4%") % int(octets[0]) % int(octets[1]) % int(octets[2]) %
            (int(octets[3]) + lastOctetOffset))
        .str();
}

// Each turn of the loop reads one number and then needs either the end of the text or a dot.
// Leading zeros pass as long as a number has at most three digits.
bool IsIpv4Address(const std::string& text) {
    int parts = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        // Stopping at four digits keeps value from overflowing on long input, yet reads one digit
        // more than allowed, so that "1234" is refused by the length check below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == text.size()) return parts == 4;
        // A dot after the fourth number is refused here, as in "1.2.3.4."; a text ending in a dot
        // after fewer numbers, "1.2.3.", comes round again and fails with no digits.
        if (text[i] != '.' || parts == 4) return false;
        ++i;
    }
}

ConnectionPlan PlanConnections(int deviceType, const std::array<std::uint8_t, 4>& address, std::uint16_t port,
                               bool secondaryPu, std::size_t receiveBufferSize,
                               const std::vector<std::string>& adapterAddresses) {
    ConnectionPlan plan;
    plan.primaryAddress = UnitAddressText(address);
    plan.secondaryAddress = UnitAddressText(address, 1);
    // Fills in what all requests of a plan share, the base port and the buffer size; the callers
    // give only what differs. Providers are later made in the order they are added here.
    auto add = [&](ProviderKind kind, const char* name, int offset, const std::string& remote,
                   const std::string& interfaceAddress, bool secondary) {
        ProviderRequest r;
        r.kind = kind;
        r.name = name;
        r.port = Port(port, offset);
        r.address = remote;
        r.interfaceAddress = interfaceAddress;
        r.receiveBufferSize = receiveBufferSize;
        r.secondary = secondary;
        plan.providers.push_back(std::move(r));
    };

    switch (deviceType) {
    case kDeviceTcp:
        plan.collectionName = "Kongsberg KMALL TCP";
        add(ProviderKind::TcpClient, "KMALL TCP Other Primary", 0, plan.primaryAddress, {}, false);
        add(ProviderKind::TcpClient, "KMALL TCP #MWC  Primary", 1, plan.primaryAddress, {}, false);
        add(ProviderKind::TcpClient, "KMALL TCP #MRZ  Primary", 2, plan.primaryAddress, {}, false);
        // Only TCP looks at secondaryPu. The UDP and multicast plans hold their secondary ports
        // whatever it says.
        if (secondaryPu) {
            if (IsIpv4Address(plan.secondaryAddress)) {
                add(ProviderKind::TcpClient, "KMALL TCP #MWC Secondary", 1, plan.secondaryAddress, {}, true);
                add(ProviderKind::TcpClient, "KMALL TCP #MRZ Secondary", 2, plan.secondaryAddress, {}, true);
            } else {
                plan.secondaryInvalid = true;
            }
        }
        break;
    // The order of the offsets differs from TCP: #MRZ is at 0 and Other at 2 here, the reverse of
    // the TCP ports.
    case kDeviceUdp:
        plan.collectionName = "Kongsberg KMALL UDP";
        add(ProviderKind::UdpServer, "KMALL UDP #MRZ  Primary", 0, {}, {}, false);
        add(ProviderKind::UdpServer, "KMALL UDP #MWC  Primary", 1, {}, {}, false);
        add(ProviderKind::UdpServer, "KMALL UDP Other Primary", 2, {}, {}, false);
        add(ProviderKind::UdpServer, "KMALL UDP #MRZ Secondary", 100, {}, {}, true);
        add(ProviderKind::UdpServer, "KMALL UDP #MWC Secondary", 101, {}, {}, true);
        break;
    case kDeviceMulticast:
        plan.collectionName = "Kongsberg KMALL UDP multicast";
        for (const std::string& adapter : adapterAddresses) {
            if (adapter.empty() || adapter == "0.0.0.0") continue;
            const ProviderKind k = ProviderKind::UdpMulticastServer;
            add(k, "KMALL UDP multicast #MRZ  Primary", 0, plan.primaryAddress, adapter, false);
            add(k, "KMALL UDP multicast #MWC  Primary", 1, plan.primaryAddress, adapter, false);
            add(k, "KMALL UDP multicast Other Primary", 2, plan.primaryAddress, adapter, false);
            add(k, "KMALL UDP multicast #MRZ Secondary", 100, plan.primaryAddress, adapter, true);
            add(k, "KMALL UDP multicast #MWC Secondary", 101, plan.primaryAddress, adapter, true);
        }
        break;
    default: break;
    }
    return plan;
}

// ---- SenderFilter --------------------------------------------------------------------------

void SenderFilter::Configure(const std::array<std::uint8_t, 4>& unitAddress) {
    // Both sets start afresh, so a sender refused under the earlier address is logged again if it
    // is still refused.
    m_accepted.clear();
    m_refused.clear();
    const std::uint32_t primary = (std::uint32_t(unitAddress[0]) << 24) | (std::uint32_t(unitAddress[1]) << 16) |
                                  (std::uint32_t(unitAddress[2]) << 8) | std::uint32_t(unitAddress[3]);
    if (primary == 0) return;
    m_accepted.insert(primary);
    // "x.x.x.256" is no sender.
    if (unitAddress[3] < 255) m_accepted.insert(primary + 1);
}

bool SenderFilter::Accept(const Orv::IO::Provider::IEndpointDefinition* source, Orv::Logging::ILogger* logger) {
    if (m_accepted.empty()) return true;
    const auto* ip = dynamic_cast<const Orv::IO::Provider::Network::CIPEndpointDefinition*>(source);
    // Addresses are compared without the port. A null source, one that is no IP endpoint, or one
    // that is not IPv4 falls through to the refusal.
    if (ip && ip->GetAddress().IsV4() && m_accepted.count(ip->GetAddress().V4HostOrder()) != 0) return true;

    const std::string sender = source ? source->ToString() : std::string("(unknown)");
    // The size is tested before the insert, so the set stops growing at its limit; new senders
    // beyond it are dropped without a line. The insert reports true only for a sender not yet in
    // the set, which limits the log to one line each.
    if (m_refused.size() < kMaxRememberedSenders && m_refused.insert(sender).second && logger)
        logger->Log(kInfo, (boost::format("%1% %2% Datagram from a sender other than the processing unit. "
                                          "Ignoring its datagrams") %
                            kOperation % sender)
                               .str());
    return false;
}

// ---- KmallConnector ----------------------------------------------------------------------------

KmallConnector::KmallConnector(Orv::Logging::ILogger* logger, ProviderMaker maker, Clock clock)
    : m_logger(logger), m_maker(std::move(maker)), m_clock(std::move(clock)), m_lastAttempt(0.0) {}

KmallConnector::~KmallConnector() { Close(); }

void KmallConnector::Log(int severity, const std::string& text) const {
    if (m_logger) m_logger->Log(severity, text);
}

// The subscriptions go before the provider they were made on, the same order in which the members
// are destroyed.
void KmallConnector::Drop() {
    m_subscriptions.clear();
    m_provider.reset();
}

void KmallConnector::Close() { Drop(); }

bool KmallConnector::Setup(const ConnectionPlan& plan, const Callbacks& callbacks) {
    if (plan.collectionName.empty()) return HasProvider();
    auto collection = std::make_unique<Orv::IO::Provider::CCollectionIOProvider>(plan.collectionName);
    bool secondaryLogged = false;
    // Chosen by the collection name's text: changing that name in PlanConnections would also
    // change whether this line is logged.
    if (plan.collectionName.find("TCP") != std::string::npos)
        Log(kDebug, (boost::format("%1% Opening sockets to primary PU at %2%") % kSetup % plan.primaryAddress).str());
    for (const ProviderRequest& request : plan.providers) {
        if (request.kind == ProviderKind::TcpClient && request.secondary && !secondaryLogged) {
            Log(kDebug,
                (boost::format("%1% Opening sockets to secondary PU at %2%") % kSetup % plan.secondaryAddress).str());
            secondaryLogged = true;
        }
        try {
            std::unique_ptr<Orv::IO::Provider::IIOProvider> provider = m_maker(request);
            // A null result is turned into an exception so that it takes the same path as a maker
            // that throws.
            if (!provider) throw std::runtime_error("no provider was made");
            collection->Add(std::move(provider));
        } catch (const std::exception& e) {
            if (request.kind == ProviderKind::UdpMulticastServer)
                Log(kFatal, (boost::format("%1% Failed to connect to multicast group: %2%") % kSetup % e.what()).str());
            else
                Log(kFatal, (boost::format("%1% Failed to open %2% '%3%' to %4%:%5%: %6%") % kSetup %
                             KindText(request.kind) % request.name %
                             (request.address.empty() ? std::string("*") : request.address) % request.port % e.what())
                                .str());
            // The old connections go too: the retry builds a whole set.
            Drop();
            return false;
        }
    }
    // Logged only once every planned provider was made; it does not make the set-up fail.
    if (plan.secondaryInvalid)
        Log(kError, (boost::format("%1% Secondary PU address %2% is no IPv4 address. Secondary PU not connected") %
                     kSetup % plan.secondaryAddress)
                        .str());

    // The old connections close before the new subscriptions are made.
    Drop();
    m_provider = std::move(collection);
    if (callbacks.onData) m_subscriptions.push_back(m_provider->SubscribeToDataReceivedEvent(callbacks.onData));
    if (callbacks.onEstablished)
        m_subscriptions.push_back(m_provider->SubscribeToConnectionEstablishedEvent(callbacks.onEstablished));
    if (callbacks.onLost) m_subscriptions.push_back(m_provider->SubscribeToConnectionLostEvent(callbacks.onLost));
    return true;
}

void KmallConnector::Reset() {
    if (!m_provider) return;
    try {
        m_provider->Reset();
    } catch (const std::exception& e) {
        Log(kError, (boost::format("%1% Resetting sockets failed: %2%") % "CHandleKongsbergKMALL::HandleData" %
                     e.what())
                        .str());
        // Dropping the provider is what lets RetryDue answer true; one left in place would block
        // the retry.
        Drop();
    }
}

// Unlike in Reset, a failure here keeps the provider, so the next call carries on with the same
// connections.
void KmallConnector::ProcessEvents() {
    if (!m_provider) return;
    try {
        m_provider->ProcessEvents();
    } catch (const std::exception& e) {
        Log(kError, (boost::format("%1% Processing received data failed: %2%") % "CHandleKongsbergKMALL::HandleData" %
                     e.what())
                        .str());
    }
}

bool KmallConnector::RetryDue() {
    if (m_provider) return false;
    const CORVTime now = m_clock ? m_clock() : CORVTime(0.0);
    // The time is noted only here, not in Setup, and starts at 0, so the first call after a failed
    // first set-up is normally due at once. After a retry at 100 s, a call at 105 s is still too
    // early and one at 106 s is due.
    if (!(now - m_lastAttempt > kRetrySeconds)) return false;
    Log(kError, "Setting up connection with unit did not work. Trying again");
    m_lastAttempt = now;
    return true;
}

KmallConnector::ProviderMaker KmallConnector::FactoryMaker(Orv::IO::ITimeProvider* timeProvider,
                                                           Orv::Logging::ILogger* logger) {
    // The factory lives inside the returned function, so it lasts as long as the maker does.
    return [factory = Orv::IO::Provider::CIOProviderFactory(timeProvider, logger)](const ProviderRequest& r)
               -> std::unique_ptr<Orv::IO::Provider::IIOProvider> {
        switch (r.kind) {
        case ProviderKind::TcpClient: return factory.CreateTcpClient(r.name, r.port, r.address, r.receiveBufferSize);
        case ProviderKind::UdpServer: return factory.CreateUdpServer(r.name, r.port, r.address, r.receiveBufferSize);
        case ProviderKind::UdpMulticastServer:
            return factory.CreateUdpMulticastServer(r.name, r.port, r.address, r.interfaceAddress,
                                                    r.receiveBufferSize);
        }
        // A kind outside the enumerators yields null, which Setup treats as a failed provider.
        return nullptr;
    };
}

}  // namespace Orv::Devices::Kmall
