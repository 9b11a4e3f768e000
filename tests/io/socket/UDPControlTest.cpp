/*
 * Drives a CUDPControl over real loopback sockets and checks its receive queue, its states and its
 * log entries. A peer sends datagrams, repeated Poll calls move them one at a time from the socket
 * into the queue, and GetPacket takes them out oldest first. When a poll finds nothing it leaves a
 * receive pending, and the tests follow how that ends: by a datagram, an empty datagram or a
 * timeout. The fixture captures the log, because dropped datagrams and failed binds are also
 * checked by their messages.
 */
#include "io/socket/UDPControl.h"

#include "foundation/logging/KLog.h"
#include "io/socket/ORVSocket.h"
#include "tests/io/IoTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

using OrvTest::Pattern;
using OrvTest::PickFreePorts;
using OrvTest::UdpPeer;
using Clock = std::chrono::steady_clock;

// Keeps the KLog entries written during a test.
class KLogCapture {
public:
    KLogCapture()
    {
        KLog::Configure(3, KLog::kFlagSignal, 0, nullptr, false, 0, true, false);
        m_connection = KLog::LogSignal.connect([this](KLog::eSeverity severity, const std::string& text) {
            // The slot and Count take the same lock, so an entry logged on another thread cannot
            // grow the vector during a count.
            std::lock_guard lock(m_mutex);
            m_entries.emplace_back(severity, text);
        });
    }
    ~KLogCapture()
    {
        // The slot holds a pointer to this object, so it is disconnected before the members it
        // writes to are destroyed.
        m_connection.disconnect();
        KLog::Shutdown();
    }
    // Counts the entries of exactly this severity that contain the part anywhere; an entry that
    // contains it twice still counts once.
    std::size_t Count(const std::string& part, KLog::eSeverity severity) const
    {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const auto& [s, text] : m_entries)
            n += s == severity && text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<KLog::eSeverity, std::string>> m_entries;
    KLog::LogSignalType::Connection m_connection;
};

class UDPControlTest : public ::testing::Test {
protected:
    // Runs before each test, so the port is picked afresh and not fixed in the code.
    void SetUp() override { port = PickFreePorts(SOCK_DGRAM, {0}); }

    // Both addresses are loopback, so the tests need no outside network. The buffer size limits
    // the longest datagram that can be taken in, which is why some tests pass their own.
    bool Open(int bufferSize = 10240) { return control.Open("127.0.0.1", "127.0.0.1", port, bufferSize, 10, true); }

    // Polls with n = 1 until `count` packets are queued; false when they do not come.
    bool PollUntil(std::size_t count)
    {
        // Poll returns the number of packets queued, not the number just read, so its result can
        // be compared with the wanted count directly.
        return OrvTest::WaitUntil([&] { return static_cast<std::size_t>(control.Poll(1)) >= count; });
    }

    // The number seeds the pattern and also replaces the first byte, so a test can tell from
    // packet[0] which datagram it holds. The size must be at least 1, and the number must stay
    // below 256 to survive the cast.
    static std::vector<uint8_t> Numbered(int number, std::size_t size)
    {
        auto bytes = Pattern(size, static_cast<uint32_t>(number));
        bytes[0] = static_cast<uint8_t>(number);
        return bytes;
    }

    // Declared before the control, so it is destroyed after it and still receives what the control
    // logs while closing.
    KLogCapture log;
    uint16_t port = 0;
    CUDPControl control;
    UdpPeer sender;
};

TEST_F(UDPControlTest, PacketsArriveWholeAndInOrderOnePerPollAtMost)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(control.GetState(), CUDPControl::kStateReady);
    // The sizes run from a single byte to 10240, which fills the default buffer of Open exactly
    // and must still arrive whole.
    const std::vector<std::vector<uint8_t>> sent = {Numbered(1, 1), Numbered(2, 1472), Numbered(3, 10240),
                                                    Numbered(4, 300)};
    for (const auto& bytes : sent)
        ASSERT_TRUE(sender.SendTo(port, bytes));

    int previous = 0;
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        const int count = control.Poll(1);
        // The queue may grow by one at most between two polls, even with all four datagrams
        // already waiting in the socket.
        EXPECT_LE(count, previous + 1);
        previous = count;
        return count == static_cast<int>(sent.size());
    }));
    for (const auto& bytes : sent) {
        CByteArrayEx packet;
        ASSERT_TRUE(control.GetPacket(packet));
        EXPECT_EQ(static_cast<const CByteArray&>(packet), bytes);
    }
    // The preset content shows that a failed GetPacket also empties its argument.
    CByteArrayEx none{"left over"};
    EXPECT_FALSE(control.GetPacket(none));
    EXPECT_TRUE(none.empty());
}

TEST_F(UDPControlTest, QueueKeepsTheNewestHundred)
{
    ASSERT_TRUE(Open());
    constexpr int kSent = 101;
    // Sends numbers 1 to 100, which fill the queue exactly; number 101 is held back until a
    // receive is pending.
    for (int i = 1; i < kSent; ++i)
        ASSERT_TRUE(sender.SendTo(port, Numbered(i, 64)));
    // One packet a poll at most, up to a full queue.
    int previous = 0;
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        const int count = control.Poll(1);
        EXPECT_LE(count, previous + 1);
        previous = count;
        return count == 100;
    }));
    // Nothing more to read: the poll waits for the next packet, which
    // pushes the oldest out.
    control.Poll(1);
    ASSERT_EQ(control.GetState(), CUDPControl::kStateWaitingForReceive);
    ASSERT_TRUE(sender.SendTo(port, Numbered(kSent, 64)));
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        // The count stays at 100 before and after number 101 arrives, since one packet leaves as
        // the other enters. Only the state tells that it was taken in.
        EXPECT_EQ(control.Poll(1), 100);
        return control.GetState() == CUDPControl::kStateReady;
    }));

    CByteArrayEx packet;
    ASSERT_TRUE(control.GetPacket(packet));
    // Numbers 2 to 101 are left, again one hundred packets.
    EXPECT_EQ(packet[0], 2) << "the oldest is dropped";
    int last = packet[0];
    // The number is read inside the loop because the call that ends it leaves the packet empty.
    while (control.GetPacket(packet))
        last = packet[0];
    EXPECT_EQ(last, kSent);
}

TEST_F(UDPControlTest, EmptyDatagramEndsAPendingReceiveWithoutData)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(control.Poll(1), 0);
    ASSERT_EQ(control.GetState(), CUDPControl::kStateWaitingForReceive);
    ASSERT_TRUE(sender.SendTo(port, {}));
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        control.Poll(1);
        return control.GetState() == CUDPControl::kStateReady;
    }));
    EXPECT_EQ(control.GetQueuedCount(), 0u);

    // The same at the socket itself: result 3, nothing received.
    CORVSocket& socket = *control.GetSocket().GetSocket();
    std::vector<uint8_t> buffer(100);
    // No datagram is waiting, so the receive stays pending, and the wait below finishes it with
    // the empty one.
    ASSERT_EQ(socket.ReceiveFrom(buffer.data(), buffer.size(), 0), CORVSocket::kPending);
    ASSERT_TRUE(sender.SendTo(port, {}));
    EXPECT_EQ(socket.WaitForReceive(5000), CORVSocket::kFailed);
    EXPECT_EQ(socket.GetBytesReceived(), 0u);

    // The control must still take in packets after its socket was used directly.
    ASSERT_TRUE(sender.SendTo(port, Numbered(7, 20)));
    ASSERT_TRUE(PollUntil(1));
}

TEST_F(UDPControlTest, PendingReceiveExpiresAfterOneSecond)
{
    ASSERT_TRUE(Open());
    // Taken before the poll that starts the receive, so the measured time cannot come out shorter
    // than the time it was pending.
    const auto start = Clock::now();
    control.Poll(1);
    ASSERT_EQ(control.GetState(), CUDPControl::kStateWaitingForReceive);
    ASSERT_TRUE(OrvTest::WaitUntil([&] {
        // Nothing is sent here, so only the timeout can bring the state back to ready.
        control.Poll(1);
        return control.GetState() == CUDPControl::kStateReady;
    }));
    EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(control.GetQueuedCount(), 0u);

    // Back in state 1 the next datagram is taken in.
    ASSERT_TRUE(sender.SendTo(port, Numbered(1, 10)));
    ASSERT_TRUE(PollUntil(1));
}

TEST_F(UDPControlTest, DatagramLongerThanTheBufferIsDroppedAndTheNextArrives)
{
    struct Case {
        const char* name;
        bool whilePending;
    };
    // A datagram that is already waiting is read at once, while a later one completes a pending
    // receive. Both ways must drop it.
    for (const Case c : {Case{"queued before the poll", false}, Case{"arriving while pending", true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Open(100));
        // The log keeps growing over both passes, so each pass compares with the count at its own
        // start.
        const std::size_t partialBefore = log.Count("E: WaitForReceive MSG_PARTIAL", KLog::Info);
        if (c.whilePending) {
            control.Poll(1);
            ASSERT_EQ(control.GetState(), CUDPControl::kStateWaitingForReceive);
        }
        // With a buffer of 100 bytes, 101 is one too long and the 100 of the next datagram just
        // fits.
        ASSERT_TRUE(sender.SendTo(port, Numbered(1, 101)));
        ASSERT_TRUE(sender.SendTo(port, Numbered(2, 100)));
        // The poll that drops the long datagram queues nothing, so polling goes on until the
        // second one is in.
        ASSERT_TRUE(PollUntil(1));
        CByteArrayEx packet;
        ASSERT_TRUE(control.GetPacket(packet));
        EXPECT_EQ(static_cast<const CByteArray&>(packet), Numbered(2, 100));
        EXPECT_EQ(log.Count("E: WaitForReceive MSG_PARTIAL", KLog::Info), partialBefore + 1);
        control.Close();
    }
}

TEST_F(UDPControlTest, KernelReceiveBufferAskedIsAtLeast256KiB)
{
    // The request is the larger of the buffer size and 262144: 10240 is raised, 300000 is kept.
    // The control's own receive buffer has the plain size in both cases. The second pass opens the
    // control again without a Close in between.
    const std::pair<int, int> cases[] = {{10240, 262144}, {300000, 300000}};
    for (const auto& [bufferSize, requested] : cases) {
        ASSERT_TRUE(Open(bufferSize));
        EXPECT_EQ(control.GetSocket().GetRequestedReceiveBufferSize(), requested) << bufferSize;
        EXPECT_EQ(control.GetSocket().GetReceiveBuffer().size(), static_cast<std::size_t>(bufferSize));
    }
}

TEST_F(UDPControlTest, BusyPortFailsTheOpenAndLeavesItClosed)
{
    const OrvTest::Fd blocker(::socket(AF_INET, SOCK_DGRAM, 0));
    // The address stays zero, which is INADDR_ANY and so covers 127.0.0.1. The blocker does not
    // set SO_REUSEADDR, so a second bind to the port fails.
    const sockaddr_in any = [this] {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        return a;
    }();
    ASSERT_EQ(::bind(blocker.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);

    EXPECT_FALSE(Open());
    EXPECT_EQ(control.GetState(), CUDPControl::kStateClosed);
    EXPECT_EQ(control.GetSocket().GetSocket(), nullptr);
    EXPECT_EQ(log.Count("bind returned " + std::to_string(EADDRINUSE), KLog::Error), 1u);
    EXPECT_EQ(log.Count("S: could not bind on port: " + std::to_string(port), KLog::Warning), 1u);
    // Polling a closed control is allowed and reports an empty queue.
    EXPECT_EQ(control.Poll(1), 0);
}

TEST_F(UDPControlTest, CloseEmptiesTheQueueAndRestoresTheDefaults)
{
    // A size other than the default, so that the return to 10240 after Close can be seen.
    ASSERT_TRUE(Open(2000));
    ASSERT_TRUE(sender.SendTo(port, Numbered(1, 10)));
    ASSERT_TRUE(PollUntil(1));
    control.Close();
    EXPECT_EQ(control.GetState(), CUDPControl::kStateClosed);
    EXPECT_EQ(control.GetQueuedCount(), 0u);
    const auto& socket = control.GetSocket();
    EXPECT_EQ(socket.GetSocket(), nullptr);
    EXPECT_EQ(socket.GetBufferSize(), 10240);
    EXPECT_EQ(socket.GetWaitTimeout(), 10);
    EXPECT_EQ(socket.GetPort(), 0);
    EXPECT_TRUE(socket.GetInterfaceText().empty());
    EXPECT_TRUE(socket.GetReceiveBuffer().empty());
}

// Whether a group joined on 127.0.0.1 gets what a plain socket sends to it.
bool LoopbackCarriesMulticast(const std::string& group, uint16_t port)
{
    const OrvTest::Fd receiver(::socket(AF_INET, SOCK_DGRAM, 0));
    const OrvTest::Fd sender(::socket(AF_INET, SOCK_DGRAM, 0));
    const int on = 1;
    ::setsockopt(receiver.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Bound to any address, because a group datagram is addressed to the group and not to
    // 127.0.0.1.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (::bind(receiver.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return false;
    ip_mreq request{};
    ::inet_pton(AF_INET, group.c_str(), &request.imr_multiaddr);
    request.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(receiver.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) != 0)
        return false;
    // Without this the system picks the outgoing interface by its routes, and the probe could
    // leave by another one.
    in_addr outgoing{htonl(INADDR_LOOPBACK)};
    ::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
    sockaddr_in to = local;
    to.sin_addr = request.imr_multiaddr;
    const char probe = 'p';
    if (::sendto(sender.Get(), &probe, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 1)
        return false;
    // Waits up to 2000 ms; a timeout counts as no multicast.
    pollfd wait{receiver.Get(), POLLIN, 0};
    return ::poll(&wait, 1, 2000) == 1;
}

TEST_F(UDPControlTest, GroupJoinedOnLoopbackReceives)
{
    // The last part runs from 1 to 250: process 1234 gives 1 + 234 = 235. Test processes running
    // side by side thus mostly use different groups.
    const std::string group = "239.255.71." + std::to_string(1 + ::getpid() % 250);
    if (!LoopbackCarriesMulticast(group, port)) {
        const std::string why = "the loopback interface carries no multicast here";
        // Where CI is set the missing multicast is a failure, so the test cannot drop out there
        // unnoticed; elsewhere it is skipped.
        if (std::getenv("CI"))
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    ASSERT_TRUE(control.Open("127.0.0.1", group, port, 10240, 10, true));
    EXPECT_EQ(log.Count("S: CUDPControl::CSingleDuplexSocket::Bind: '" + group +
                            "' is MULTICAST address on interface '127.0.0.1'",
                        KLog::Info),
              1u);

    const OrvTest::Fd groupSender(::socket(AF_INET, SOCK_DGRAM, 0));
    in_addr outgoing{htonl(INADDR_LOOPBACK)};
    ::setsockopt(groupSender.Get(), IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, group.c_str(), &to.sin_addr);
    const auto bytes = Numbered(5, 500);
    ASSERT_EQ(::sendto(groupSender.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                       sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(PollUntil(1));
    CByteArrayEx packet;
    ASSERT_TRUE(control.GetPacket(packet));
    EXPECT_EQ(static_cast<const CByteArray&>(packet), bytes);
    // The group sender goes out through the loopback interface, so that is the source address the
    // control sees.
    EXPECT_EQ(control.GetSocket().GetSocket()->GetSenderAddress(), "127.0.0.1");
}

}  // namespace
