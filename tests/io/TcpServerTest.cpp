/*
 * Runs a TCP server provider on loopback against real peer sockets and checks that frames, losses
 * and new sessions are matched to the right peer. The fixture binds a server to a free port and
 * attaches a recorder that gathers session, loss and data events as the tests pump it. A test
 * connects peers, takes the endpoint definition from each recorded event and hands that same
 * object back to address the peer.
 */
#include "io/EndpointDefinition.h"
#include "io/IOProviderFactory.h"
#include "io/TcpServerIOProvider.h"

#include "EventRecorder.h"
#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace Orv::IO::Provider;
using namespace Orv::IO::Provider::Network;
using namespace std::chrono_literals;
using OrvTest::CountingTimeProvider;
using OrvTest::EventRecorder;
using OrvTest::Fd;
using OrvTest::TestLogger;
using OrvTest::WaitUntil;

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

class TcpServer : public testing::Test {
protected:
    // Comes before Connect and Send in a test, since both need its results; it is not part of the
    // set-up because tests choose their own session limit. Up to 20 ports are tried, and the loop
    // ends once a server exists.
    void MakeServer(std::size_t maxSessions = CTcpServerIOProvider::kDefaultMaxSessions)
    {
        for (int attempt = 0; !server && attempt < 20; ++attempt) {
            port = OrvTest::PickFreePorts(SOCK_STREAM, {0});
            try {
                server = std::make_unique<CTcpServerIOProvider>("tcp server", &time, &logger, port, "127.0.0.1", 4096,
                                                                maxSessions);
            } catch (const std::exception&) {
                // taken between the probe and the bind: try another
            }
        }
        ASSERT_TRUE(server);
        events = std::make_unique<EventRecorder>(*server);
    }

    // Connects a peer and waits for its session.
    Fd Connect()
    {
        // Counting from the state before the connect ties the wait to this peer. As each call
        // returns only after its session is recorded, established[0] belongs to the first peer
        // connected, established[1] to the second.
        const std::size_t before = events->established.size();
        Fd peer = OrvTest::TcpConnect(port);
        EXPECT_GE(peer.Get(), 0);
        EXPECT_TRUE(WaitUntil([&] { return events->established.size() == before + 1; }, [&] { events->Pump(); }));
        return peer;
    }

    void Send(const std::string& text, std::shared_ptr<IEndpointDefinition> to)
    {
        const auto bytes = Bytes(text);
        server->Send(bytes.data(), bytes.size(), std::move(to));
    }

    // Gives a marker text instead of failing, so that the caller's comparison shows what was
    // missing. Ask for the exact length, such as 4 for "to A": bytes beyond n are left for the
    // next read.
    static std::string Read(const Fd& peer, std::size_t n)
    {
        std::vector<uint8_t> got;
        if (!OrvTest::ReadExactly(peer.Get(), n, got))
            return "<nothing>";
        return {got.begin(), got.end()};
    }

    // The recorder is attached to the server, so it goes first. Both resets do nothing in a test
    // that never made a server.
    void TearDown() override
    {
        events.reset();
        server.reset();
    }

    // The server is given the addresses of the clock and the logger, so they are declared before
    // it and outlive it.
    CountingTimeProvider time;
    TestLogger logger;
    uint16_t port = 0;
    std::unique_ptr<CTcpServerIOProvider> server;
    std::unique_ptr<EventRecorder> events;
};

TEST_F(TcpServer, OnlyThePeerWhoseDefinitionAFrameNamesReceivesIt)
{
    MakeServer();
    Fd a = Connect();
    Fd b = Connect();
    ASSERT_EQ(events->established.size(), 2u);
    const auto defA = events->established[0], defB = events->established[1];
    EXPECT_EQ(defA->ToString(), "127.0.0.1:" + std::to_string(OrvTest::LocalPort(a.Get())));
    EXPECT_EQ(defB->ToString(), "127.0.0.1:" + std::to_string(OrvTest::LocalPort(b.Get())));

    Send("to A", defA);
    Send("to B", defB);
    EXPECT_EQ(Read(b, 4), "to B");
    EXPECT_EQ(Read(a, 4), "to A");
    EXPECT_TRUE(logger.Contains("start_send with peer " + defA->ToString(), 0));
    EXPECT_TRUE(logger.Contains("Sessions:", 0));
    EXPECT_GE(logger.Count(defB->ToString(), 0), 2u);  // listed at both sends

    // An equal definition that is not the session's own object finds nothing.
    const auto copy = std::make_shared<CIPEndpointDefinition>(*std::dynamic_pointer_cast<CIPEndpointDefinition>(defA));
    ASSERT_TRUE(copy->Equals(*defA));
    Send("lost", copy);
    Send("none", nullptr);
    // This frame is the first thing A reads after the two bad ones, which shows that neither
    // reached A and that sending goes on after them.
    Send("next", defA);
    EXPECT_EQ(Read(a, 4), "next");
    EXPECT_TRUE(logger.Contains("ERROR: can't find session", 0));
    EXPECT_TRUE(logger.Contains("Error dynamic cast", 0));

    // Data names its session by the very same object.
    ASSERT_TRUE(OrvTest::WriteAll(b.Get(), Bytes("hello")));
    ASSERT_TRUE(WaitUntil([&] { return events->stream.size() >= 5; }, [&] { events->Pump(); }));
    EXPECT_EQ(events->data[0].source, defB);
}

TEST_F(TcpServer, ResetWithThreeSessionsGivesThreeLossesAndKeepsListening)
{
    MakeServer();
    std::vector<Fd> peers;
    for (int i = 0; i < 3; ++i)
        peers.push_back(Connect());
    server->Reset();
    // One pump without a wait: all three losses must already be queued when Reset returns.
    events->Pump();
    EXPECT_EQ(events->lost.size(), 3u);
    for (const auto& peer : peers)
        EXPECT_TRUE(OrvTest::ReadsEof(peer.Get()));

    Fd late = Connect();
    ASSERT_EQ(events->established.size(), 4u);
    // Index 3, because the three sessions lost by the reset stay in the recorder's list.
    Send("back", events->established[3]);
    EXPECT_EQ(Read(late, 4), "back");
}

TEST_F(TcpServer, PeerCloseOrResetGivesExactlyOneLoss)
{
    MakeServer();
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        const std::size_t before = events->lost.size();
        Fd peer = Connect();
        const auto definition = events->established.back();
        // A close ends the server's read with end of stream, a reset with an error. Both paths
        // must report a single loss.
        if (reset)
            OrvTest::CloseWithReset(peer);
        else
            peer.Close();
        ASSERT_TRUE(WaitUntil([&] { return events->lost.size() == before + 1; }, [&] { events->Pump(); }));
        EXPECT_EQ(events->lost.back(), definition);
        EXPECT_TRUE(logger.Contains("Connection with " + definition->ToString() + " closed", 0));
        // Its session is gone: a frame for it is dropped.
        Send("gone", definition);
    }
    // Leaves time for a surplus loss to turn up before the total is checked: two, one for each
    // pass of the loop.
    std::this_thread::sleep_for(100ms);
    events->Pump();
    EXPECT_EQ(events->lost.size(), 2u);
    EXPECT_TRUE(WaitUntil([&] { return logger.Count("ERROR: can't find session", 0) == 2; }));
}

TEST_F(TcpServer, SessionsAreCapped)
{
    MakeServer(2);
    Fd a = Connect();
    Fd b = Connect();
    // Connects directly, since Connect would wait for a session that never comes. The connect
    // itself succeeds, and the refusal shows as end of stream.
    Fd refused = OrvTest::TcpConnect(port);
    ASSERT_GE(refused.Get(), 0);
    EXPECT_TRUE(OrvTest::ReadsEof(refused.Get()));
    events->Pump();
    EXPECT_EQ(events->established.size(), 2u);
    EXPECT_TRUE(logger.Contains("session limit (2) reached", 3));

    a.Close();
    // The loss is awaited before connecting again so that the slot is free. The total then reaches
    // 3 although only two sessions are live.
    ASSERT_TRUE(WaitUntil([&] { return events->lost.size() == 1; }, [&] { events->Pump(); }));
    Fd c = Connect();
    EXPECT_EQ(events->established.size(), 3u);
}

TEST_F(TcpServer, ConstructionFailsOnNonIPv4AddressOrTakenPort)
{
    // An IPv6 address, a name that would need resolving, and an IPv4 address with a part too few.
    for (const char* address : {"::1", "localhost", "1.2.3"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(CTcpServerIOProvider("s", &time, &logger, 5000, address, 100), std::exception);
    }
    // Keeps its port bound for the rest of the test, so the server's bind must fail.
    OrvTest::TcpListener holder;
    EXPECT_THROW(CTcpServerIOProvider("s", &time, &logger, holder.Port(), "127.0.0.1", 100), std::exception);
}

TEST_F(TcpServer, FactoryMakesBothTcpProviders)
{
    MakeServer();
    CIOProviderFactory factory(&time, &logger);
    auto client = factory.CreateTcpClient("client", port, "localhost", 1000);
    EventRecorder clientEvents(*client);
    ASSERT_TRUE(WaitUntil([&] { return events->established.size() == 1 && clientEvents.established.size() == 1; },
                          [&] { events->Pump(); clientEvents.Pump(); }));
    const auto bytes = Bytes("ping");
    // The client has a single peer and needs no destination, while the server answers through the
    // source recorded with the data.
    client->Send(bytes.data(), bytes.size(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return events->stream.size() == 4; }, [&] { events->Pump(); }));
    server->Send(bytes.data(), bytes.size(), events->data[0].source);
    ASSERT_TRUE(WaitUntil([&] { return clientEvents.stream == bytes; }, [&] { clientEvents.Pump(); }));

    const uint16_t other = OrvTest::PickFreePorts(SOCK_STREAM, {0});
    EXPECT_NO_THROW(factory.CreateTcpServer("any", other, "", 100));
}

TEST_F(TcpServer, AFrameStuckOnAPeerThatGoesDoesNotHoldUpTheNext)
{
    MakeServer();
    Fd slow = Connect();
    Fd other = Connect();
    const auto defSlow = events->established[0], defOther = events->established[1];
    // Far more than the socket buffers hold: the write stays pending while
    // the slow peer reads nothing.
    const std::vector<uint8_t> big(32 * 1024 * 1024, 0xAB);
    server->Send(big.data(), big.size(), defSlow);
    Send("after", defOther);
    // Lets the big write start and fill the buffers, so that the reset hits a pending write.
    // "after" must then still reach the other peer.
    std::this_thread::sleep_for(100ms);
    OrvTest::CloseWithReset(slow);
    EXPECT_EQ(Read(other, 5), "after");
    ASSERT_TRUE(WaitUntil([&] { return events->lost.size() == 1; }, [&] { events->Pump(); }));
    EXPECT_EQ(events->lost[0], defSlow);
}

}  // namespace
