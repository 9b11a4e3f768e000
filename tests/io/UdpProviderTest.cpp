#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/EventWake.h"
#include "io/Exceptions.h"
#include "io/UdpIOProvider.h"
#include "io/detail/UdpHold.h"

#include "IoTestSupport.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <linux/io_uring.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

using namespace Orv::IO::Provider;
using namespace Orv::IO::Provider::Network;
using OrvTest::CountingTimeProvider;
using OrvTest::TestLogger;
using OrvTest::UdpPeer;
using OrvTest::WaitUntil;

// Named: the unity build takes an anonymous fixture for one of a header.
namespace udp_provider_test {

struct Received {
    std::vector<uint8_t> bytes;
    std::string source;
    CORVTime time;
    std::shared_ptr<IEndpointDefinition> sourceDefinition;
};

class UdpFixture : public testing::Test {
protected:
    std::unique_ptr<CUdpServerIOProvider> MakeServer(std::size_t bufferSize, const std::string& address = "127.0.0.1")
    {
        port = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
        auto server = std::make_unique<CUdpServerIOProvider>("udp server", &time, &logger, port, address, bufferSize);
        subscriptions.push_back(server->SubscribeToDataReceivedEvent([this](const Event::DataReceived& e, IIOProvider&) {
            const auto& bytes = e.GetData()->bytes;
            received.push_back({{bytes.begin(), bytes.end()}, e.GetSource()->ToString(), e.GetTime(), e.GetSource()});
        }));
        return server;
    }

    CountingTimeProvider time;
    TestLogger logger;
    uint16_t port = 0;
    std::vector<Received> received;
    std::vector<std::unique_ptr<Orv::IO::Subscription>> subscriptions;
};

}  // namespace udp_provider_test

using udp_provider_test::Received;
using udp_provider_test::UdpFixture;

TEST_F(UdpFixture, TenThousandDatagramsArriveInOrderWithSourceAndTime)
{
    auto server = MakeServer(9000);
    UdpPeer peer;
    const std::string source = "127.0.0.1:" + std::to_string(peer.Port());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(1, 9000);
    std::vector<std::size_t> sizes;

    constexpr std::size_t kCount = 10000;
    // A few datagrams in flight at most: the socket's default receive buffer
    // must never overflow, or the kernel would drop one.
    constexpr std::size_t kWindow = 6;
    for (std::size_t i = 0; i < kCount; ++i) {
        sizes.push_back(static_cast<std::size_t>(size(random)));
        ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(sizes.back(), static_cast<uint32_t>(i))));
        ASSERT_TRUE(WaitUntil([&] { return received.size() + kWindow > i; }, [&] { server->ProcessEvents(); }))
            << "stalled at " << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= kCount; }, [&] { server->ProcessEvents(); }));
    ASSERT_EQ(received.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i].bytes, OrvTest::Pattern(sizes[i], static_cast<uint32_t>(i))) << "datagram " << i;
        ASSERT_EQ(received[i].source, source);
        if (i > 0) {
            ASSERT_GT(received[i].time, received[i - 1].time);
        }
    }
    EXPECT_LE(received.back().time, CountingTimeProvider::At(time.Calls() - 1));
}

// Every started UDP provider is served by one io thread. Providers made and
// destroyed beside a running one, some while a sender floods them (so that
// the thread is reading them as they go), neither disturb its stream nor
// are served once destroyed (the address sanitizer would see that).
TEST_F(UdpFixture, ProvidersComingAndGoingBesideAStreamLeaveItWhole)
{
    auto server = MakeServer(2000);
    const uint16_t kept = port;
    UdpPeer peer;
    std::atomic<uint16_t> floodPort{0};
    std::atomic<bool> done{false};
    // Bursts with a pause between them: enough to keep the socket holding
    // datagrams, without a sender that takes a core of its own (on two cores
    // under the thread sanitizer an unpaced one slowed the stream to a crawl).
    std::thread flood([&] {
        UdpPeer flooder;
        const std::vector<uint8_t> bytes(1200, 0xA5);
        while (!done) {
            if (const uint16_t to = floodPort.load(); to != 0)
                for (int burst = 0; burst < 16; ++burst)
                    flooder.SendTo(to, bytes);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    constexpr std::size_t kCount = 3000;
    constexpr std::size_t kWindow = 6;
    std::unique_ptr<CUdpServerIOProvider> other;
    std::unique_ptr<Orv::IO::Subscription> otherSubscription;
    std::size_t otherReceived = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        if (i % 100 == 0) {
            floodPort = 0;
            otherSubscription.reset();
            other.reset();  // gone while its socket still holds datagrams
            const uint16_t otherPort = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
            other = std::make_unique<CUdpServerIOProvider>("other", &time, &logger, otherPort, "127.0.0.1", 2000);
            otherSubscription = other->SubscribeToDataReceivedEvent(
                [&otherReceived](const Event::DataReceived&, IIOProvider&) { ++otherReceived; });
            floodPort = otherPort;
        }
        ASSERT_TRUE(peer.SendTo(kept, OrvTest::Pattern(100 + i % 1500, static_cast<uint32_t>(i))));
        ASSERT_TRUE(WaitUntil([&] { return received.size() + kWindow > i; }, [&] {
            server->ProcessEvents();
            other->ProcessEvents();
        })) << "stalled at " << i;
    }
    done = true;
    flood.join();
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= kCount; }, [&] { server->ProcessEvents(); }));
    ASSERT_EQ(received.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(received[i].bytes, OrvTest::Pattern(100 + i % 1500, static_cast<uint32_t>(i))) << "datagram " << i;
    EXPECT_GT(otherReceived, 0u) << "the flooded providers were never read: the test proves nothing";
    otherSubscription.reset();
    other.reset();
}

// Another process sends a burst back to back, far faster than the driver's
// passes (one every 5 ms) take it: the io thread drains the socket a batch
// at a time while the passes hand over what it queued. Every datagram
// arrives, in order, each with a receive time of its own.
TEST_F(UdpFixture, ABurstFasterThanThePassesArrivesWholeInOrderWithTimesOfTheirOwn)
{
    OrvTest::Watchdog watchdog;
    constexpr uint32_t kCount = 3000;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> size(16, 1000);
    std::vector<std::vector<uint8_t>> datagrams;
    for (uint32_t i = 0; i < kCount; ++i)
        datagrams.push_back(OrvTest::Pattern(static_cast<std::size_t>(size(random)), i));

    auto server = MakeServer(9000);
    const uint16_t serverPort = port;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t sender = OrvTest::ForkChild([&] {
        ::close(go[1]);
        char byte = 0;
        if (::read(go[0], &byte, 1) != 1)
            return 2;
        UdpPeer peer;
        for (const auto& datagram : datagrams)
            if (!peer.SendTo(serverPort, datagram))
                return 3;
        return 0;
    });
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);

    const auto pass = [&] {
        server->ProcessEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    const bool whole = WaitUntil([&] { return received.size() >= kCount; }, pass);
    EXPECT_EQ(OrvTest::WaitChild(sender), 0);
    ASSERT_TRUE(whole) << received.size() << " of " << kCount << " arrived";
    ASSERT_EQ(received.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(received[i].bytes, datagrams[i]) << "datagram " << i;
        if (i > 0) {
            ASSERT_GT(received[i].time, received[i - 1].time) << "datagram " << i;
        }
    }
    EXPECT_FALSE(logger.Contains("the system grants a receive buffer", 3)) << "too small a buffer to prove it";
}

// Datagrams reuse the buffers of chunks let go of: a chunk still held must
// never be given out again, and one held after its provider is gone keeps
// its bytes. Every other chunk is let go of at once, so that later datagrams
// land in reused buffers of other sizes.
// Datagrams land in the chunks' memory, what goes beyond a chunk's room in
// the batch's spare slot: both within and beyond the room, at both sizes.
class UdpChunkFixture : public UdpFixture, public testing::WithParamInterface<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(SmallAndLarge, UdpChunkFixture, testing::Values(std::size_t{9000}, std::size_t{65507}));

TEST_P(UdpChunkFixture, ChunksKeepTheirBytesWhileHeldAndAfterTheirProvider)
{
    const std::size_t largest = GetParam();
    auto server = MakeServer(largest);
    std::vector<std::shared_ptr<Orv::IO::CDataChunk>> held;
    std::size_t seen = 0;
    subscriptions.push_back(server->SubscribeToDataReceivedEvent([&](const Event::DataReceived& e, IIOProvider&) {
        if (seen++ % 2 == 0)
            held.push_back(e.GetData());
    }));
    UdpPeer peer;
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> size(1, largest);
    std::vector<std::vector<uint8_t>> sent;
    constexpr std::size_t kCount = 600;
    constexpr std::size_t kWindow = 6;
    for (std::size_t i = 0; i < kCount; ++i) {
        sent.push_back(OrvTest::Pattern(size(random), static_cast<uint32_t>(i)));
        ASSERT_TRUE(peer.SendTo(port, sent.back()));
        ASSERT_TRUE(WaitUntil([&] { return received.size() + kWindow > i; }, [&] { server->ProcessEvents(); }))
            << "stalled at " << i;
    }
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= kCount; }, [&] { server->ProcessEvents(); }));
    subscriptions.clear();
    server.reset();
    ASSERT_EQ(held.size(), kCount / 2);
    for (std::size_t k = 0; k < held.size(); ++k)
        ASSERT_EQ(held[k]->bytes, sent[2 * k]) << "datagram " << 2 * k;
    held.clear();  // the last holders give their buffers back to a pool whose provider is gone
}

// A subscriber may change the chunk it was given (cut it, append to it, give
// it a time per byte) and let go of it: the datagrams that later land in its
// memory still arrive whole, of their own size, and without that time per
// byte. Sizes vary, so that reused memory is both larger and smaller.
TEST_P(UdpChunkFixture, ChunksChangedByASubscriberAreWholeWhenTheirMemoryIsReused)
{
    const std::size_t largest = GetParam();
    using Chunk = Orv::IO::CDataChunk;
    const struct {
        const char* what;
        std::function<void(Chunk&)> change;
    } cases[] = {
        {"cut", [](Chunk& c) { c.Split(c.bytes.size() / 3); }},
        {"appended to", [](Chunk& c) { c.Append({std::make_shared<Chunk>(nullptr, 0, c.time), std::make_shared<Chunk>(
                                                     std::vector<uint8_t>(20000, 7).data(), 20000, c.time)}); }},
        {"given a time per byte", [](Chunk& c) {
             c.timePerByte = 0.5;
             c.hasTimePerByte = true;
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        received.clear();
        subscriptions.clear();
        auto server = MakeServer(largest);
        std::vector<bool> timed;
        subscriptions.push_back(server->SubscribeToDataReceivedEvent([&](const Event::DataReceived& e, IIOProvider&) {
            timed.push_back(e.GetData()->hasTimePerByte || e.GetData()->timePerByte != 0.0);
            test.change(*e.GetData());
        }));
        UdpPeer peer;
        std::vector<std::vector<uint8_t>> sent;
        constexpr std::size_t kCount = 300;
        for (std::size_t i = 0; i < kCount; ++i) {
            const std::size_t size =
                i % 3 == 0 ? largest - i : (i % 3 == 1 ? largest / 2 + i : 1 + (largest / 1200) * i);
            sent.push_back(OrvTest::Pattern(size, static_cast<uint32_t>(i)));
            ASSERT_TRUE(peer.SendTo(port, sent.back()));
            ASSERT_TRUE(WaitUntil([&] { return received.size() > i; }, [&] { server->ProcessEvents(); }))
                << "stalled at " << i;
        }
        ASSERT_EQ(received.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(received[i].bytes, sent[i]) << "datagram " << i;
            ASSERT_FALSE(timed[i]) << "datagram " << i;
        }
    }
}

// The driver's quiet spells: every batch counts as activity, and an armed
// wake is called by the first batch after the arming only, from the io
// thread, while nobody hands the events over.
TEST_F(UdpFixture, AnArmedWakeIsCalledOnceByTheNextBatch)
{
    namespace Wake = Orv::IO::EventWake;
    std::atomic<int> wakes{0};
    Wake::SetWake([](void* count) { static_cast<std::atomic<int>*>(count)->fetch_add(1); }, &wakes);
    auto server = MakeServer(1000);
    UdpPeer peer;
    const std::uint64_t before = Wake::Activity();
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(10, 1)));
    ASSERT_TRUE(WaitUntil([&] { return Wake::Activity() > before; }, [] {}));
    EXPECT_EQ(wakes.load(), 0) << "woken without being armed";

    Wake::Arm();
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(10, 2)));
    ASSERT_TRUE(WaitUntil([&] { return wakes.load() == 1; }, [] {}));
    const std::uint64_t woken = Wake::Activity();
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(10, 3)));
    ASSERT_TRUE(WaitUntil([&] { return Wake::Activity() > woken; }, [] {}));
    EXPECT_EQ(wakes.load(), 1) << "one wake per arming";

    Wake::Arm();
    Wake::Disarm();
    const std::uint64_t disarmed = Wake::Activity();
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(10, 4)));
    ASSERT_TRUE(WaitUntil([&] { return Wake::Activity() > disarmed; }, [] {}));
    server->ProcessEvents();
    EXPECT_EQ(received.size(), 4u);
    server.reset();
    Wake::SetWake(nullptr, nullptr);
    EXPECT_EQ(wakes.load(), 1);
}

TEST_F(UdpFixture, DatagramLargerThanTheBufferIsDroppedAndTheNextArrives)
{
    auto server = MakeServer(1000);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(1001, 1)));
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(1000, 2)));
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(0, 3)));
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 2; }, [&] { server->ProcessEvents(); }));
    EXPECT_EQ(received[0].bytes, OrvTest::Pattern(1000, 2));
    EXPECT_TRUE(received[1].bytes.empty());  // an empty datagram is a datagram
    EXPECT_TRUE(logger.Contains("dropped a datagram of 1001 bytes from 127.0.0.1:", 0));
}

TEST_F(UdpFixture, ServerAnswersTheSourceAndDropsFramesWithoutDestination)
{
    auto server = MakeServer(2000, "");
    EXPECT_TRUE(logger.Contains("Orv::IO::Provider::Network::CUdpServerIOProvider::OpenSocket 0.0.0.0:" +
                                    std::to_string(port),
                                1));
    EXPECT_TRUE(logger.Contains("Orv::IO::Provider::Network::CUdpIOProvider::Start 0.0.0.0:" + std::to_string(port), 0));
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, {1, 2, 3}));
    ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }, [&] { server->ProcessEvents(); }));

    const std::vector<uint8_t> lost{7}, answer{4, 5, 6};
    server->Send(lost.data(), lost.size(), nullptr);
    server->Send(answer.data(), answer.size(), received[0].sourceDefinition);
    std::vector<uint8_t> got;
    ASSERT_TRUE(peer.Receive(got));
    EXPECT_EQ(got, answer);
    EXPECT_TRUE(logger.Contains("CUdpInterface::start_send called with an NULL clientDef while it is a client", 0));

    // A destination that is not an IP end point is dropped the same way.
    server->Send(lost.data(), lost.size(), std::make_shared<Serial::CSerialEndpointDefinition>("COM3"));
    server->Send(answer.data(), answer.size(), received[0].sourceDefinition);
    ASSERT_TRUE(peer.Receive(got));
    EXPECT_EQ(got, answer);
    EXPECT_TRUE(logger.Contains("CUdpInterface::start_send: Bad cast error!", 0));
}

TEST_F(UdpFixture, ClientSendsToItsPeerInCallOrderAndHearsReplies)
{
    UdpPeer peer;
    CUdpClientIOProvider client("udp client", &time, &logger, peer.Port(), "127.0.0.1", 1500);
    auto s = client.SubscribeToDataReceivedEvent([this](const Event::DataReceived& e, IIOProvider&) {
        const auto& bytes = e.GetData()->bytes;
            received.push_back({{bytes.begin(), bytes.end()}, e.GetSource()->ToString(), e.GetTime(), e.GetSource()});
    });
    for (uint8_t i = 1; i <= 3; ++i) {
        const std::vector<uint8_t> bytes(i, i);
        client.Send(bytes.data(), bytes.size(), nullptr);
    }
    uint16_t clientPort = 0;
    for (uint8_t i = 1; i <= 3; ++i) {
        std::vector<uint8_t> got;
        ASSERT_TRUE(peer.Receive(got, &clientPort));
        EXPECT_EQ(got, std::vector<uint8_t>(i, i));
    }
    ASSERT_TRUE(peer.SendTo(clientPort, {42}));
    ASSERT_TRUE(WaitUntil([&] { return !received.empty(); }, [&] { client.ProcessEvents(); }));
    EXPECT_EQ(received[0].bytes, std::vector<uint8_t>{42});
    EXPECT_EQ(received[0].source, "127.0.0.1:" + std::to_string(peer.Port()));
}

TEST_F(UdpFixture, ResetReceivesAgainOnANewSocket)
{
    auto server = MakeServer(100);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, {1}));
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 1; }, [&] { server->ProcessEvents(); }));
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> queued{9};
        server->Send(queued.data(), queued.size(), received[0].sourceDefinition);
        server->Reset();
    }
    EXPECT_TRUE(logger.Contains("Orv::IO::Provider::Network::CUdpIOProvider::Reset 127.0.0.1:" + std::to_string(port), 0));
    ASSERT_TRUE(peer.SendTo(port, {2}));
    ASSERT_TRUE(WaitUntil([&] { return received.size() == 2; }, [&] { server->ProcessEvents(); }));
    EXPECT_EQ(received[1].bytes, std::vector<uint8_t>{2});
}

// A process the system gives less receive buffer than a device socket asks
// for (no right to exceed net.core.rmem_max) says so once, however many
// sockets it opens: a KMALL driver opens five. Run as an unprivileged user
// in a child, so that the system's limit applies.
TEST_F(UdpFixture, AReceiveBufferCappedByTheSystemIsSaidOncePerProcess)
{
    long rmemMax = 0;
    if (FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
        if (std::fscanf(f, "%ld", &rmemMax) != 1)
            rmemMax = 0;
        std::fclose(f);
    }
    if (rmemMax <= 0 || rmemMax >= 32L * 1024 * 1024)
        GTEST_SKIP() << "net.core.rmem_max " << rmemMax << " does not cap a 32 MiB receive buffer";
    constexpr const char* kUnprivilegedRun = "ORV_TEST_UDP_UNPRIVILEGED_RUN";
    if (std::getenv(kUnprivilegedRun) != nullptr) {
        // The run below: a process of its own, as a user the system limits
        // (root may pass the limit). It becomes nobody only here, after the
        // exec: nobody may not reach a test program below a private folder.
        ASSERT_TRUE(::getuid() != 0 || ::setuid(65534) == 0) << "setuid(nobody) failed";
        std::vector<std::unique_ptr<CUdpServerIOProvider>> servers;
        for (int i = 0; i < 5; ++i) {
            const uint16_t freePort = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
            servers.push_back(std::make_unique<CUdpServerIOProvider>("udp server " + std::to_string(i), &time,
                                                                     &logger, freePort, "127.0.0.1", 9000));
        }
        EXPECT_EQ(logger.Count("the system grants a receive buffer of ", 3), 1u);
        EXPECT_TRUE(logger.Contains("not 33554432: bursts beyond it are lost (net.core.rmem_max", 3));
        return;
    }
    // The test again in a new process (the message is said once a process).
    // Not only forked: a forked child of this process would start the io
    // thread after a fork of a process with threads.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    ASSERT_FALSE(error) << error.message();
    const pid_t child = OrvTest::ForkChild([&] {
        ::setenv(kUnprivilegedRun, "1", 1);
        ::execl(self.c_str(), self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        return 91;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0) << "the run in a process of its own failed (91: exec failed)";
}

TEST_F(UdpFixture, TwoServersMayShareAPort)
{
    auto first = MakeServer(100);
    EXPECT_NO_THROW(CUdpServerIOProvider("second", &time, &logger, port, "127.0.0.1", 100));
}

TEST_F(UdpFixture, BadAddressesFailConstruction)
{
    const std::string hosts[] = {"localhost", "::1", "", "1.2.3", "300.1.1.1"};
    for (const auto& host : hosts) {
        SCOPED_TRACE(host);
        EXPECT_THROW(CUdpClientIOProvider("c", &time, &logger, 5000, host, 100), CUdpInterfaceCreationFailedException);
    }
    EXPECT_THROW(CUdpServerIOProvider("s", &time, &logger, 5000, "not an address", 100),
                 CUdpInterfaceCreationFailedException);
    EXPECT_THROW(CUdpMulticastServerIOProvider("m", &time, &logger, 5000, "127.0.0.1", "", 100),
                 CUdpInterfaceCreationFailedException);  // not a group: the join fails
    try {
        UdpPeer holder;
        // A port held without address reuse cannot be bound again.
        CUdpServerIOProvider taken("s", &time, &logger, holder.Port(), "127.0.0.1", 100);
        ADD_FAILURE() << "bound a taken port";
    } catch (const CUdpInterfaceCreationFailedException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("bind: ", 0), 0u) << e.what();
    }
}

namespace {

// Whether this process holds an io_uring (an anonymous inode of that name).
bool ProcessHoldsARing()
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string() == "anon_inode:[io_uring]")
            return true;
    }
    return false;
}

// Whether the system makes the io thread's kind of ring for this process.
bool SystemMakesRings()
{
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_COOP_TASKRUN;
    const int fd = static_cast<int>(::syscall(__NR_io_uring_setup, 4, &params));
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

// The io thread receives through the kernel's ring wherever the system has
// one, never silently through poll(); ORV_UDP_RECEIVE=poll asks for poll().
TEST_F(UdpFixture, DatagramsComeThroughTheSystemsRingUnlessPollIsAsked)
{
    auto server = MakeServer(1000);
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(port, OrvTest::Pattern(100, 1)));
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 1; }, [&] { server->ProcessEvents(); }));
    const bool holdsARing = ProcessHoldsARing();
    const char* asked = std::getenv("ORV_UDP_RECEIVE");
    if (asked != nullptr && std::string(asked) == "poll")
        EXPECT_FALSE(holdsARing);
    else
        EXPECT_EQ(holdsARing, SystemMakesRings()) << "a ring is held: " << holdsARing;
}

namespace {

// Linux `major`.`minor` or later runs this process.
bool KernelAtLeast(int major, int minor)
{
    utsname name{};
    int haveMajor = 0;
    int haveMinor = 0;
    return ::uname(&name) == 0 && std::sscanf(name.release, "%d.%d", &haveMajor, &haveMinor) == 2 &&
           (haveMajor > major || (haveMajor == major && haveMinor >= minor));
}

// With ORV_TEST_UDP_COLLECT set, a driver's passes ask for what came every
// 5 ms for the whole run, so that every UDP test also runs while the io
// thread holds datagrams back between them.
class CollectingPasses : public testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv("ORV_TEST_UDP_COLLECT") == nullptr)
            return;
        m_thread = std::thread([this] {
            while (!m_done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Orv::IO::EventWake::Collect();
            }
        });
    }
    void TearDown() override
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

[[maybe_unused]] testing::Environment* const collectingPasses =
    testing::AddGlobalTestEnvironment(new CollectingPasses);

}  // namespace

// A driver's passes ask for what came before each of them, every 5 ms. At a
// rate that fills little of the socket's buffer the io thread then holds the
// datagrams back between passes (where the system's ring can: Linux 6.7 on),
// and each pass still gets every datagram sent before it asked, in order.
TEST_F(UdpFixture, PassesThatAskGetWhatCameBeforeThemWhileTheLoopHoldsItBack)
{
    OrvTest::Watchdog watchdog;
    auto server = MakeServer(2000);
    const uint16_t serverPort = port;
    const auto before = detail::HoldCounts();
    constexpr uint32_t kCount = 400;
    std::atomic<uint32_t> sent{0};
    std::thread sender([&] {
        UdpPeer peer;
        for (uint32_t i = 0; i < kCount; ++i) {
            if (!peer.SendTo(serverPort, OrvTest::Pattern(200, i)))
                break;
            sent = i + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::size_t passes = 0;
    std::size_t shortPasses = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received.size() < kCount && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const uint32_t sentBefore = sent;
        Orv::IO::EventWake::Collect();
        server->ProcessEvents();
        ++passes;
        if (received.size() < sentBefore)
            ++shortPasses;
    }
    sender.join();
    ASSERT_EQ(received.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(received[i].bytes, OrvTest::Pattern(200, i)) << "datagram " << i;
    // The kernel may be late now and then to put a datagram sent on
    // loopback into the socket; a pass that does not wait for the held ones
    // misses some almost every time.
    EXPECT_LE(shortPasses * 4, passes) << shortPasses << " of " << passes << " passes missed datagrams sent before them";

    const auto after = detail::HoldCounts();
    const char* asked = std::getenv("ORV_UDP_RECEIVE");
    const bool poll = asked != nullptr && std::string(asked) == "poll";
    EXPECT_EQ(after.mayHold, !poll && SystemMakesRings() && KernelAtLeast(6, 7));
    if (after.mayHold) {
        EXPECT_GT(after.heldWaits, before.heldWaits) << "the datagrams were not held back between the passes";
    }
}
