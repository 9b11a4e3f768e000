/*
 * Tests CTcpClientIOProvider against real listeners on the loopback address, with the test playing
 * the server. The client connects by itself once constructed and tries again after a refusal, a
 * loss or a Reset, so a reconnect is seen by accepting a second time on the same listener.
 * Connection, loss, error and data events are queued and reach the EventRecorder's lists when it
 * is pumped. The timing tests check that Reset and the destructor do not wait for a hanging
 * connect or a retry pause.
 */
#include "io/EndpointDefinition.h"
#include "io/TcpClientIOProvider.h"

#include "EventRecorder.h"
#include "IoTestSupport.h"

#include <gtest/gtest.h>

using namespace Orv::IO::Provider;
using namespace Orv::IO::Provider::Network;
using namespace std::chrono_literals;
using OrvTest::CountingTimeProvider;
using OrvTest::EventRecorder;
using OrvTest::TestLogger;
using OrvTest::WaitUntil;

namespace {

class TcpClient : public testing::Test {
protected:
    // The client starts connecting on its own, so a listener that should be found has to exist
    // before this call.
    std::unique_ptr<CTcpClientIOProvider> MakeClient(uint16_t port, std::size_t bufferSize = 65535)
    {
        return std::make_unique<CTcpClientIOProvider>("tcp client", &time, &logger, port, "127.0.0.1", bufferSize);
    }

    static double SecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    CountingTimeProvider time;
    TestLogger logger;
};

TEST_F(TcpClient, FramesArriveWholeThenPeerCloseGivesOneLossAndAReconnect)
{
    OrvTest::TcpListener listener;
    auto client = MakeClient(listener.Port());
    EventRecorder events(*client);
    OrvTest::Fd peer = listener.Accept();
    ASSERT_GE(peer.Get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 1; }, [&] { events.Pump(); }));
    // Kept to compare pointers later: the received data must name this very object as its source,
    // not just an equal one.
    const auto self = events.established[0];
    EXPECT_EQ(self->ToString(), "127.0.0.1:" + std::to_string(listener.Port()));

    // 100 frames of 65536 bytes, about 6.5 MB, are handed over before the test reads any of them.
    // Send must therefore queue and return; if it waited for the peer, this thread would block
    // itself.
    constexpr std::size_t kFrames = 100, kFrameSize = 64 * 1024;
    const auto elsewhere = std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(10, 0, 0, 5), 5000);
    for (std::size_t i = 0; i < kFrames; ++i) {
        const auto frame = OrvTest::Pattern(kFrameSize, static_cast<uint32_t>(i));
        // The first names another end point: logged, and sent all the same.
        client->Send(frame.data(), frame.size(), i == 0 ? elsewhere : (i == 1 ? self : nullptr));
    }
    for (std::size_t i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> got;
        ASSERT_TRUE(OrvTest::ReadExactly(peer.Get(), kFrameSize, got)) << "frame " << i;
        ASSERT_EQ(got, OrvTest::Pattern(kFrameSize, static_cast<uint32_t>(i))) << "frame " << i;
    }
    EXPECT_EQ(logger.Count("Message destination (10.0.0.5:5000) differs from end point (" + self->ToString() + ")", 0),
              1u);

    // The other way: every chunk is one event from the same definition.
    const auto incoming = OrvTest::Pattern(200000, 77);
    ASSERT_TRUE(OrvTest::WriteAll(peer.Get(), incoming));
    ASSERT_TRUE(WaitUntil([&] { return events.stream.size() >= incoming.size(); }, [&] { events.Pump(); }));
    EXPECT_EQ(events.stream, incoming);
    for (const auto& d : events.data) {
        EXPECT_LE(d.bytes.size(), 65535u);
        EXPECT_EQ(d.source, self);
    }

    peer.Close();
    OrvTest::Fd again = listener.Accept();
    ASSERT_GE(again.Get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 2; }, [&] { events.Pump(); }));
    // Gives a surplus loss or reconnect time to turn up. Without the wait the exact counts below
    // could pass before a second event had been queued.
    std::this_thread::sleep_for(100ms);
    events.Pump();
    EXPECT_EQ(events.lost.size(), 1u);
    EXPECT_EQ(events.established.size(), 2u);
    EXPECT_TRUE(events.errors.empty()) << events.errors.front();
}

TEST_F(TcpClient, ResetAndDestructionReturnPromptlyAgainstAPeerThatDropsSyns)
{
    // A full accept queue makes the kernel drop further SYNs: the connect
    // then hangs for as long as the kernel keeps retrying.
    OrvTest::TcpListener listener(0);
    OrvTest::Fd filler = OrvTest::TcpConnect(listener.Port());
    ASSERT_GE(filler.Get(), 0);
    auto client = MakeClient(listener.Port());
    // Held by pointer so that the recorder can be destroyed before the client it was built on, at
    // a moment the test chooses.
    auto events = std::make_unique<EventRecorder>(*client);
    const std::string connecting =
        "CTcpClientIOProvider::start_connect 127.0.0.1:" + std::to_string(listener.Port());
    ASSERT_TRUE(WaitUntil([&] { return logger.Contains(connecting, 1); }));
    // The log line marks the start of the connect; the pause lets the attempt get stuck, so that
    // Reset meets a hanging connect.
    std::this_thread::sleep_for(200ms);

    auto start = std::chrono::steady_clock::now();
    client->Reset();
    EXPECT_LT(SecondsSince(start), 1.5);
    events->Pump();
    EXPECT_EQ(events->ErrorsContaining("Shutdown error"), 1u);  // it was not connected
    EXPECT_TRUE(events->lost.empty());
    EXPECT_TRUE(events->established.empty());

    // The second entry shows that Reset began a new attempt. It hangs like the first, so the
    // destructor is timed against a pending connect too.
    ASSERT_TRUE(WaitUntil([&] { return logger.Count(connecting, 1) >= 2; }));
    std::this_thread::sleep_for(200ms);
    events.reset();
    start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(SecondsSince(start), 1.5);
}

TEST_F(TcpClient, RefusedConnectsRetryAndAStopCutsThePause)
{
    uint16_t port = 0;
    {
        // Lets the system pick a free port and closes the listener again at the end of the block,
        // so connects to that port are refused.
        OrvTest::TcpListener closed;
        port = closed.Port();
    }
    auto client = MakeClient(port);
    EventRecorder events(*client);
    ASSERT_TRUE(WaitUntil([&] { return events.ErrorsContaining("Connect error") >= 1; }, [&] { events.Pump(); }));
    // The error is queued before it is logged.
    EXPECT_TRUE(WaitUntil([&] {
        return logger.Contains("CTcpClientIOProvider::handle_connect_complete 127.0.0.1:" + std::to_string(port) +
                                   " Connect error: '",
                               4);
    }));
    // Now in the pause between attempts.
    const auto start = std::chrono::steady_clock::now();
    client->Reset();
    EXPECT_LT(SecondsSince(start), 1.5);
    // The count includes errors from before the Reset. Reaching three shows that attempts go on
    // afterwards.
    ASSERT_TRUE(WaitUntil([&] { return events.ErrorsContaining("Connect error") >= 3; }, [&] { events.Pump(); }));
    EXPECT_TRUE(events.established.empty());
}

TEST_F(TcpClient, ResetWhileConnectedGivesOneLossThenReconnects)
{
    OrvTest::TcpListener listener;
    auto client = MakeClient(listener.Port());
    EventRecorder events(*client);
    OrvTest::Fd peer = listener.Accept();
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 1; }, [&] { events.Pump(); }));
    client->Reset();
    // One Pump right after Reset is enough, without waiting, so the loss must be queued by the
    // time Reset returns.
    events.Pump();
    EXPECT_EQ(events.lost.size(), 1u);
    EXPECT_TRUE(OrvTest::ReadsEof(peer.Get()));
    OrvTest::Fd again = listener.Accept();
    ASSERT_GE(again.Get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 2; }, [&] { events.Pump(); }));
    EXPECT_EQ(events.lost.size(), 1u);

    const std::vector<uint8_t> bytes{1, 2, 3};
    // Goes out on the new connection: the bytes are read from the second accepted socket, the
    // first having seen its end of file.
    client->Send(bytes.data(), bytes.size(), nullptr);
    std::vector<uint8_t> got;
    ASSERT_TRUE(OrvTest::ReadExactly(again.Get(), 3, got));
    EXPECT_EQ(got, bytes);
}

TEST_F(TcpClient, PeerResetIsOneLossAndAReconnect)
{
    OrvTest::TcpListener listener;
    auto client = MakeClient(listener.Port());
    EventRecorder events(*client);
    OrvTest::Fd peer = listener.Accept();
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 1; }, [&] { events.Pump(); }));
    // Ends the connection with a reset instead of an orderly close. The client must treat both
    // alike: one loss, then a new connect.
    OrvTest::CloseWithReset(peer);
    OrvTest::Fd again = listener.Accept();
    ASSERT_GE(again.Get(), 0);
    ASSERT_TRUE(WaitUntil([&] { return events.established.size() == 2; }, [&] { events.Pump(); }));
    EXPECT_EQ(events.lost.size(), 1u);
}

TEST_F(TcpClient, AddressMustBeDottedIPv4)
{
    // Host names, IPv6 and incomplete addresses are refused by the constructor itself, so a bad
    // address shows up at once and not as a connect error later.
    for (const char* address : {"", "localhost", "::1", "1.2.3"}) {
        SCOPED_TRACE(address);
        EXPECT_THROW(CTcpClientIOProvider("c", &time, &logger, 5000, address, 100), std::exception);
    }
}

}  // namespace
