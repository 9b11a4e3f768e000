// The KMALL handler's connection plan, UDP sender filter and set-up retry,
// in this process with stand-in providers (and one real UDP bind).

#include "devices/kmall/HandleKongsbergKMALL.h"
#include "devices/kmall/KmallConnections.h"
#include "foundation/logging/ILogger.h"
#include "io/EndpointDefinition.h"
#include "io/IOProviderFactory.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Orv::Devices::Kmall;
using Orv::IO::Provider::IIOProvider;
using Orv::IO::Provider::Network::CIPEndpointDefinition;
using Orv::IO::Provider::Network::IPAddress;

namespace {

// Checks how a connection type, unit address and base port turn into a list of providers, which
// UDP senders are heard, and how a failed set-up is cleaned up and offered for retry. The plan
// tests compare the result of PlanConnections directly; the connector tests feed such plans to a
// KmallConnector whose factory and clock belong to the fixture, so a chosen creation can fail and
// time moves by hand. The fakes report into one shared counter that outlives them, which shows
// what was destroyed or unsubscribed after the provider is gone. The tests near the end use real
// sockets on ports picked by the kernel.
struct CapturingLogger : Orv::Logging::ILogger {
    std::vector<std::pair<int, std::string>> lines;
    void Log(int severity, const std::string& text) override { lines.emplace_back(severity, text); }
    int Count(const std::string& part) const {
        int n = 0;
        // Adds one for each line that contains the text, so a line holding it twice still counts
        // once.
        for (const auto& [severity, text] : lines) n += text.find(part) != std::string::npos;
        return n;
    }
};

// Holds only the fields the expected tables compare. Kind, buffer size and interface address are
// not in it and need their own checks in the tests.
struct Row {
    std::string name;
    std::uint16_t port;
    std::string address;
};

std::vector<Row> Rows(const ConnectionPlan& plan) {
    std::vector<Row> rows;
    for (const ProviderRequest& r : plan.providers) rows.push_back({r.name, r.port, r.address});
    return rows;
}

// Order counts: row i of the plan must equal row i of the table. The size check comes first
// because the loop indexes both lists. Being an ASSERT in a helper, it leaves only this function,
// and the calling test goes on.
void ExpectRows(const ConnectionPlan& plan, const std::vector<Row>& expected) {
    const auto rows = Rows(plan);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << i;
        EXPECT_EQ(rows[i].port, expected[i].port) << i;
        EXPECT_EQ(rows[i].address, expected[i].address) << i;
    }
}

TEST(KmallConnectionPlan, UdpOpensAllFiveServersOnAnyAddressWithSixteenBitPorts) {
    // The flag for the secondary makes no difference for UDP: both values must give the same five
    // servers.
    for (bool secondary : {false, true}) {
        const auto plan = PlanConnections(8, {10, 0, 0, 5}, 5000, secondary, 262144);
        EXPECT_EQ(plan.collectionName, "Kongsberg KMALL UDP");
        ExpectRows(plan, {{"KMALL UDP #MRZ  Primary", 5000, ""},
                          {"KMALL UDP #MWC  Primary", 5001, ""},
                          {"KMALL UDP Other Primary", 5002, ""},
                          {"KMALL UDP #MRZ Secondary", 5100, ""},
                          {"KMALL UDP #MWC Secondary", 5101, ""}});
        for (const auto& r : plan.providers) {
            EXPECT_EQ(r.kind, ProviderKind::UdpServer);
            EXPECT_EQ(r.receiveBufferSize, 262144u);
        }
    }
    // The port sum wraps at 65536: 65500 + 100 = 65600 becomes 64, and 65500 + 101 becomes 65.
    const auto wrapped = PlanConnections(8, {10, 0, 0, 5}, 65500, false, 262144);
    ASSERT_EQ(wrapped.providers.size(), 5u);
    EXPECT_EQ(wrapped.providers[3].port, 64);
    EXPECT_EQ(wrapped.providers[4].port, 65);
}

TEST(KmallConnectionPlan, TcpConnectsToThePrimaryAndOptionallyTheSecondaryUnit) {
    // TCP numbers its ports in the opposite order to UDP: "Other" sits on the base port, #MWC on
    // base + 1 and #MRZ on base + 2.
    const auto primaryOnly = PlanConnections(9, {10, 0, 0, 5}, 4000, false, 1000);
    EXPECT_EQ(primaryOnly.collectionName, "Kongsberg KMALL TCP");
    ExpectRows(primaryOnly, {{"KMALL TCP Other Primary", 4000, "10.0.0.5"},
                             {"KMALL TCP #MWC  Primary", 4001, "10.0.0.5"},
                             {"KMALL TCP #MRZ  Primary", 4002, "10.0.0.5"}});

    const auto both = PlanConnections(9, {10, 0, 0, 5}, 4000, true, 1000);
    // The secondary unit is the primary address with its last octet raised by one, here .5 to .6.
    // It uses the same port offsets as the primary and has no "Other" connection.
    ExpectRows(both, {{"KMALL TCP Other Primary", 4000, "10.0.0.5"},
                      {"KMALL TCP #MWC  Primary", 4001, "10.0.0.5"},
                      {"KMALL TCP #MRZ  Primary", 4002, "10.0.0.5"},
                      {"KMALL TCP #MWC Secondary", 4001, "10.0.0.6"},
                      {"KMALL TCP #MRZ Secondary", 4002, "10.0.0.6"}});
    EXPECT_FALSE(both.secondaryInvalid);

    // The last octet 255 gives "x.x.x.256": the secondary is left out, the
    // primary connections stay.
    const auto bad = PlanConnections(9, {10, 0, 0, 255}, 4000, true, 1000);
    // The octet is neither wrapped nor carried, and the rejected text stays in the plan beside the
    // flag, so it can still be named.
    EXPECT_EQ(bad.secondaryAddress, "10.0.0.256");
    EXPECT_TRUE(bad.secondaryInvalid);
    ASSERT_EQ(bad.providers.size(), 3u);
    for (const auto& r : bad.providers) EXPECT_EQ(r.address, "10.0.0.255");
}

TEST(KmallConnectionPlan, MulticastJoinsPerAdapterWithAnAddressAndOtherTypesOpenNothing) {
    const auto plan = PlanConnections(5, {239, 1, 2, 3}, 6000, false, 1000, {"0.0.0.0", "192.168.1.4", "10.1.1.1"});
    EXPECT_EQ(plan.collectionName, "Kongsberg KMALL UDP multicast");
    ASSERT_EQ(plan.providers.size(), 10u);
    EXPECT_EQ(plan.providers[0].name, "KMALL UDP multicast #MRZ  Primary");
    EXPECT_EQ(plan.providers[0].interfaceAddress, "192.168.1.4");
    EXPECT_EQ(plan.providers[4].name, "KMALL UDP multicast #MWC Secondary");
    EXPECT_EQ(plan.providers[4].port, 6101);
    EXPECT_EQ(plan.providers[5].interfaceAddress, "10.1.1.1");
    for (const auto& r : plan.providers) EXPECT_EQ(r.address, "239.1.2.3");

    // A known type with no usable adapter keeps its collection name but has no providers, while an
    // unknown type such as 1 has an empty name. The name therefore tells the two cases apart.
    const auto none = PlanConnections(5, {239, 1, 2, 3}, 6000, false, 1000, {"0.0.0.0"});
    EXPECT_FALSE(none.collectionName.empty());
    EXPECT_TRUE(none.providers.empty());
    EXPECT_TRUE(PlanConnections(1, {1, 2, 3, 4}, 6000, false, 1000).collectionName.empty());
}

TEST(KmallConnectionPlan, Ipv4AddressTexts) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Valid means exactly four non-empty parts, none above 255, with nothing after them, not even
    // a space. Only the first entry spells out Case, since the list's element type is deduced from
    // it and the braced entries convert to it.
    for (const Case& c : {Case{"10.0.0.6", true}, {"255.255.255.255", true}, {"0.0.0.0", true},
                          {"10.0.0.256", false}, {"10.0.0", false}, {"10.0.0.1.2", false}, {"10..0.1", false},
                          {"", false}, {"10.0.0.1 ", false}, {"1000.0.0.1", false}})
        EXPECT_EQ(IsIpv4Address(c.text), c.valid) << c.text;
}

// Callers pass .get() of the returned temporary, so the endpoint lives only until the end of that
// statement. The default port 5000 is the one the log checks look for.
std::shared_ptr<CIPEndpointDefinition> Sender(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                              std::uint16_t port = 5000) {
    return std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(a, b, c, d), port);
}

TEST(KmallSenderFilter, HearsTheUnitAndItsSecondaryOnlyAndLogsEachOtherSenderOnce) {
    CapturingLogger log;
    SenderFilter filter;
    filter.Configure({192, 168, 1, 10});
    EXPECT_TRUE(filter.Accept(Sender(192, 168, 1, 10).get(), &log));
    // The sender's port plays no part: 6000 is accepted just like 5000, because only the address
    // is compared.
    EXPECT_TRUE(filter.Accept(Sender(192, 168, 1, 11, 6000).get(), &log));
    EXPECT_FALSE(filter.Accept(Sender(192, 168, 1, 12).get(), &log));
    EXPECT_FALSE(filter.Accept(Sender(192, 168, 1, 12).get(), &log));
    EXPECT_FALSE(filter.Accept(Sender(10, 0, 0, 1).get(), &log));
    EXPECT_FALSE(filter.Accept(nullptr, &log));
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.lines[0].second.find("192.168.1.12:5000"), std::string::npos);
    EXPECT_NE(log.lines[1].second.find("10.0.0.1:5000"), std::string::npos);

    // No secondary beyond .255; 0.0.0.0 hears everyone.
    filter.Configure({192, 168, 1, 255});
    EXPECT_TRUE(filter.Accept(Sender(192, 168, 1, 255).get(), &log));
    EXPECT_FALSE(filter.Accept(Sender(192, 168, 2, 0).get(), &log));
    filter.Configure({0, 0, 0, 0});
    EXPECT_TRUE(filter.AcceptsAll());
    EXPECT_TRUE(filter.Accept(Sender(8, 8, 8, 8).get(), &log));
}

// A provider that counts its subscriptions still connected.
struct FakeProvider : IIOProvider {
    // Kept outside the provider so that it can be read after the provider and its handles are
    // destroyed. It must outlive both, as they hold references to it.
    struct Counter {
        int live = 0;
        int resets = 0;
        int destroyed = 0;
        bool failReset = false;
    };
    struct Handle : Orv::IO::Subscription {
        explicit Handle(Counter& c) : counter(c) { ++counter.live; }
        ~Handle() override { Unsubscribe(); }
        // Runs on an explicit call and again from the destructor; the done flag makes sure the
        // live count drops only once per handle.
        void Unsubscribe() override {
            if (!done) --counter.live;
            done = true;
        }
        Counter& counter;
        bool done = false;
    };

    explicit FakeProvider(Counter& c, std::string n) : counter(c), name(std::move(n)) {}
    ~FakeProvider() override { ++counter.destroyed; }
    void Send(const uint8_t*, std::size_t, std::shared_ptr<Orv::IO::Provider::IEndpointDefinition>) override {}
    void ProcessEvents() override {}
    const std::string& GetName() const override { return name; }
    void Reset() override {
        // Counted before the throw, so a failing reset shows up in the count too.
        ++counter.resets;
        if (counter.failReset) throw std::runtime_error("bind: Address already in use");
    }
    // The callback is dropped, so this fake never delivers an event. Each subscribe method hands
    // out the same kind of handle, and live is the sum over all event kinds.
    std::unique_ptr<Orv::IO::Subscription> SubscribeToDataReceivedEvent(
        Orv::IO::Provider::DataReceivedCallback) override {
        return std::make_unique<Handle>(counter);
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToDataSentEvent(Orv::IO::Provider::DataSentCallback) override {
        return std::make_unique<Handle>(counter);
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToConnectionEstablishedEvent(
        Orv::IO::Provider::ConnectionEstablishedCallback) override {
        return std::make_unique<Handle>(counter);
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToConnectionLostEvent(
        Orv::IO::Provider::ConnectionLostCallback) override {
        return std::make_unique<Handle>(counter);
    }
    std::unique_ptr<Orv::IO::Subscription> SubscribeToErrorEvent(Orv::IO::Provider::ErrorCallback) override {
        return std::make_unique<Handle>(counter);
    }

    Counter& counter;
    std::string name;
};

class KmallConnectorTest : public ::testing::Test {
protected:
    // The lambdas capture the fixture and read failAt_ and now_ when they are called, so a test
    // can change both after the connector is made. The connector must not outlive the fixture.
    KmallConnector Make() {
        return KmallConnector(
            &log_,
            [this](const ProviderRequest& r) -> std::unique_ptr<IIOProvider> {
                // Recorded before the failure check, so the failing request is counted as well.
                // With failAt_ = 2 the third request makes the size 3 and throws, after two
                // providers were made.
                requests_.push_back(r.name);
                if (failAt_ >= 0 && static_cast<int>(requests_.size()) == failAt_ + 1)
                    throw CUdpInterfaceCreationFailedException("bind: Address already in use");
                return std::make_unique<FakeProvider>(counter_, r.name);
            },
            [this] { return now_; });
    }
    // Sets three callbacks that do nothing, which gives each provider three subscriptions to
    // count.
    static KmallConnector::Callbacks AllCallbacks() {
        KmallConnector::Callbacks c;
        c.onData = [](const auto&, auto&) {};
        c.onEstablished = [](const auto&, auto&) {};
        c.onLost = [](const auto&, auto&) {};
        return c;
    }

    CapturingLogger log_;
    FakeProvider::Counter counter_;
    std::vector<std::string> requests_;
    // Zero-based index of the request that throws; a negative value lets every creation succeed.
    // Clearing requests_ starts the numbering again.
    int failAt_ = -1;
    // Hand-moved clock in seconds, starting far from zero so that a last attempt at time zero is
    // long past.
    CORVTime now_{1700000000.0};
};

TEST_F(KmallConnectorTest, KeepsTheSubscriptionsForTheProvidersLife) {
    KmallConnector connector = Make();
    ASSERT_TRUE(connector.Setup(PlanConnections(8, {127, 0, 0, 1}, 5000, false, 262144), AllCallbacks()));
    EXPECT_EQ(requests_.size(), 5u);
    ASSERT_TRUE(connector.HasProvider());
    EXPECT_EQ(connector.Provider()->Size(), 5u);
    // Data, established and lost on each member.
    EXPECT_EQ(counter_.live, 15);

    // A new set-up replaces the old set and its subscriptions.
    ASSERT_TRUE(connector.Setup(PlanConnections(8, {127, 0, 0, 1}, 6000, false, 262144), AllCallbacks()));
    // The five old providers are gone and 15 subscriptions are live, not 30, so nothing of the
    // first set is left behind.
    EXPECT_EQ(counter_.destroyed, 5);
    EXPECT_EQ(counter_.live, 15);
    // No retry is due while a provider is held.
    EXPECT_FALSE(connector.RetryDue());

    connector.Reset();
    // One reset per member. A successful reset keeps the set, unlike Close, which destroys the
    // second five and brings the total to ten.
    EXPECT_EQ(counter_.resets, 5);
    EXPECT_TRUE(connector.HasProvider());
    connector.Close();
    EXPECT_EQ(counter_.live, 0);
    EXPECT_EQ(counter_.destroyed, 10);
}

TEST_F(KmallConnectorTest, ACreationFailureOnAnyPathIsLoggedAndRetriedAfterFiveSeconds) {
    for (int type : {5, 8, 9}) {
        SCOPED_TRACE(type);
        log_.lines.clear();
        requests_.clear();
        // The fixture is shared by the three turns, so its records are cleared by hand. The
        // counter can be overwritten here because the previous turn's connector has already been
        // destroyed. The clock is not set back.
        counter_ = {};
        failAt_ = 2;
        KmallConnector connector = Make();
        // Multicast needs the adapter to have any request at all. Each type then has at least
        // three requests, TCP exactly three, so failing the third works for all of them.
        const auto plan = PlanConnections(type, {127, 0, 0, 1}, 5000, false, 262144, {"192.168.1.4"});
        EXPECT_FALSE(connector.Setup(plan, AllCallbacks()));
        EXPECT_FALSE(connector.HasProvider());
        // The two made before the failure are gone with the collection.
        EXPECT_EQ(counter_.destroyed, 2);
        EXPECT_EQ(counter_.live, 0);
        ASSERT_EQ(log_.lines.size(), type == 9 ? 2u : 1u);  // TCP also names the primary
        EXPECT_EQ(log_.lines.back().first, 5);
        // The multicast text runs on into "bind", the start of the exception's own message, which
        // shows that the cause reaches the log.
        EXPECT_NE(log_.lines.back().second.find(type == 5 ? "Failed to connect to multicast group: bind"
                                                           : "Failed to open"),
                  std::string::npos)
            << log_.lines.back().second;

        // The first retry comes at once (the last attempt is 1970), the next
        // only after more than five seconds.
        EXPECT_TRUE(connector.RetryDue());
        EXPECT_EQ(log_.Count("Setting up connection with unit did not work. Trying again"), 1);
        EXPECT_FALSE(connector.RetryDue());
        // Exactly five seconds is still too early. The refused call does not restart the wait,
        // since half a second later, at 5.5, the retry is due.
        now_ = now_ + 5.0;
        EXPECT_FALSE(connector.RetryDue());
        now_ = now_ + 0.5;
        EXPECT_TRUE(connector.RetryDue());
        EXPECT_EQ(log_.Count("Trying again"), 2);

        failAt_ = -1;
        requests_.clear();
        // The same connector and plan can be set up again after a failure, and success ends the
        // retries.
        EXPECT_TRUE(connector.Setup(plan, AllCallbacks()));
        EXPECT_FALSE(connector.RetryDue());
    }
}

TEST_F(KmallConnectorTest, AFailedResetDropsTheProviderForTheRetry) {
    KmallConnector connector = Make();
    ASSERT_TRUE(connector.Setup(PlanConnections(8, {127, 0, 0, 1}, 5000, false, 262144), AllCallbacks()));
    // Set only after the set-up, and shared by all five fakes, so the first member to be reset
    // throws. Reset must catch that itself, drop the whole set and log it.
    counter_.failReset = true;
    connector.Reset();
    EXPECT_FALSE(connector.HasProvider());
    EXPECT_EQ(counter_.live, 0);
    EXPECT_EQ(log_.Count("Resetting sockets failed"), 1);
    // Due at once, because the successful set-up did not start a retry wait.
    EXPECT_TRUE(connector.RetryDue());
}

TEST_F(KmallConnectorTest, TheInvalidSecondaryAddressIsLoggedAndThePrimaryIsConnected) {
    KmallConnector connector = Make();
    // 255 + 1 gives the invalid 256. This is logged but does not fail the set-up, which still
    // returns true with the three primary connections.
    ASSERT_TRUE(connector.Setup(PlanConnections(9, {127, 0, 0, 255}, 5000, true, 1000), AllCallbacks()));
    EXPECT_EQ(connector.Provider()->Size(), 3u);
    EXPECT_EQ(log_.Count("Secondary PU address 127.0.0.256 is no IPv4 address"), 1);
}

// A real UDP port held by a socket without address reuse.
TEST(KmallConnectorUdp, APortHeldByAnotherSocketFailsTheSetUpWithoutThrowing) {
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The port is left at zero, so the kernel picks a free one, and getsockname then reads which
    // one it was.
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t held = ntohs(address.sin_port);

    CapturingLogger log;
    KmallConnector connector(&log, KmallConnector::FactoryMaker(nullptr, nullptr), [] { return CORVTime(0.0); });
    // The held port is the "Other" one, p + 2.
    const auto plan = PlanConnections(8, {127, 0, 0, 1}, static_cast<std::uint16_t>(held - 2), false, 262144);
    // The base port is the held port minus two: if 40000 is held, the servers ask for 39998, 39999
    // and 40000, and the third one fails. The error must come back as false, not as an exception.
    EXPECT_FALSE(connector.Setup(plan, {}));
    EXPECT_FALSE(connector.HasProvider());
    EXPECT_EQ(log.Count("Failed to open UDP socket 'KMALL UDP Other Primary'"), 1);
    ::close(holder);
}

// The receive buffer size reaches the kernel: SO_RCVBUF of the server's
// socket, found among this process's descriptors by its port.
TEST(KmallConnectorUdp, TheServersKernelReceiveBufferIsRaisedToTheReceiveBufferSize) {
    Orv::IO::Provider::CIOProviderFactory factory(nullptr, nullptr);
    // This socket finds a free port and the system's default receive buffer size. It is closed
    // before the server is created, which needs the same port.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::uint16_t port = ntohs(address.sin_port);
    int defaultSize = 0;
    socklen_t size = sizeof defaultSize;
    ASSERT_EQ(::getsockopt(probe, SOL_SOCKET, SO_RCVBUF, &defaultSize, &size), 0);
    ::close(probe);

    auto server = factory.CreateUdpServer("rcvbuf", port, "", 262144);
    // Zero stands for an unreadable limit, in which case the full requested size is expected.
    long rmemMax = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(f, "%ld", &rmemMax) != 1) rmemMax = 0;
        std::fclose(f);
    }
    int found = -1;
    // Starts after the three standard streams. Descriptors that are closed or are no sockets make
    // getsockname fail and are skipped. The server must stay alive during the search.
    for (int fd = 3; fd < 1024 && found < 0; ++fd) {
        sockaddr_in bound{};
        socklen_t n = sizeof bound;
        int type = 0;
        socklen_t typeSize = sizeof type;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &n) != 0 || bound.sin_family != AF_INET) continue;
        // A TCP socket may have the same port number, so the socket type is checked as well.
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeSize) != 0 || type != SOCK_DGRAM) continue;
        if (ntohs(bound.sin_port) == port) found = fd;
    }
    ASSERT_GE(found, 0);
    int value = 0;
    size = sizeof value;
    ASSERT_EQ(::getsockopt(found, SOL_SOCKET, SO_RCVBUF, &value, &size), 0);
    // Linux reports twice what was set, capped by rmem_max.
    const long wanted = std::min<long>(262144, rmemMax > 0 ? rmemMax : 262144);
    // With a limit of 212992 the kernel must report at least 425984; with a limit of 262144 or
    // more, at least 524288. The default size is a second lower bound, so the buffer may not end
    // up smaller than an untouched socket's.
    EXPECT_GE(value, std::max<long>(2 * wanted, defaultSize)) << "default " << defaultSize;
}

// Values within the bounds pass unchanged, zero is raised to 65536, and the largest 32-bit value
// is cut to 16 MiB, which is 16777216 bytes.
TEST(KmallHandlerSettings, ReceiveBufferSizeIsKeptWithinItsBounds) {
    EXPECT_EQ(CHandleKongsbergKMALL::BoundReceiveBufferSize(262144), 262144u);
    EXPECT_EQ(CHandleKongsbergKMALL::BoundReceiveBufferSize(0), 65536u);
    EXPECT_EQ(CHandleKongsbergKMALL::BoundReceiveBufferSize(0xFFFFFFFFu), 16u * 1024u * 1024u);
}

}  // namespace
