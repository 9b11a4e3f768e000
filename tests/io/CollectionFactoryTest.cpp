/*
 * Creates UDP clients, servers and multicast receivers through one factory and checks them with
 * real datagrams on the loopback interface. Received data reaches the subscribed handlers as the
 * tests call ProcessEvents on a collection, so they repeat that call through WaitUntil until
 * enough has arrived. Other cases cover how host names resolve, what an empty host, group or
 * interface list means, and what is logged when a socket opens. Ports are picked while running and
 * multicast groups derive from the process id, so nothing depends on a fixed number being free.
 */
#include "io/CollectionIOProvider.h"
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/Exceptions.h"
#include "io/IOProviderFactory.h"
#include "io/UdpIOProvider.h"

#include "IoTestSupport.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/LoopbackMulticast.h"
#include "tests/support/MissingFixture.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>


using namespace Orv::IO::Provider;
using namespace Orv::IO::Provider::Network;
using OrvTest::CountingTimeProvider;
using OrvTest::TestLogger;
using OrvTest::UdpPeer;
using OrvTest::WaitUntil;

namespace {

// The factory holds pointers to the clock and the logger, so both are declared before it and
// outlive it. Providers are locals of the test bodies and are gone before the fixture is.
class Factory : public testing::Test {
protected:
    CountingTimeProvider time;
    TestLogger logger;
    CIOProviderFactory factory{&time, &logger};
};

// A group of our own per process, so that parallel runs do not hear each other.
std::string TestGroup(int salt)
{
    const int pid = ::getpid();
    return "239.255." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string((pid + salt) & 0xFF);
}

// True means that the kernel took the whole datagram, not that a receiver has it, so callers still
// have to wait. Sending is tied to the loopback interface, where the receivers join, and looped
// back so that sockets on this host hear it.
bool SendMulticast(const std::string& group, uint16_t port, const std::vector<uint8_t>& bytes)
{
    OrvTest::Fd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char on = 1;
    ::setsockopt(fd.Get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    ::setsockopt(fd.Get(), IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, group.c_str(), &to.sin_addr);
    return ::sendto(fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

TEST_F(Factory, CollectionOfFiveServersDeliversEachMembersData)
{
    // Neighbouring ports and a gap. Each datagram carries its offset as its only byte, which shows
    // in the result which port it was sent to.
    const std::vector<int> offsets{0, 1, 2, 100, 101};
    const uint16_t base = OrvTest::PickFreePorts(SOCK_DGRAM, offsets);
    CCollectionIOProvider collection("five servers");
    for (std::size_t i = 0; i < offsets.size(); ++i)
        collection.Add(factory.CreateUdpServer("member " + std::to_string(i),
                                               static_cast<uint16_t>(base + offsets[i]), "", 1000));
    EXPECT_EQ(collection.GetName(), "five servers");

    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> bytes;
    std::size_t batchStart = 0;
    // The handler is given the member that received the data, not the collection. The bytes are
    // copied out because they are compared long after the event has been handled.
    auto subscription = collection.SubscribeToDataReceivedEvent([&](const Event::DataReceived& e, IIOProvider& p) {
        names.push_back(p.GetName());
        bytes.emplace_back(e.GetData()->bytes.begin(), e.GetData()->bytes.end());
    });
    UdpPeer peer;
    for (int offset : offsets)
        ASSERT_TRUE(peer.SendTo(static_cast<uint16_t>(base + offset), {static_cast<uint8_t>(offset)}));
    // The five datagrams may be spread over several passes, so order is checked only between
    // neighbours of one pass, starting with the second name the pass added. Comparing names as
    // text works up to "member 9"; "member 10" would sort before "member 2".
    ASSERT_TRUE(WaitUntil([&] { return names.size() >= 5; }, [&] {
        batchStart = names.size();
        collection.ProcessEvents();
        // Within one pass the members deliver in the order they were added.
        for (std::size_t i = batchStart + 1; i < names.size(); ++i)
            EXPECT_LT(names[i - 1], names[i]);
    }));
    // The wait ends at five or more, so this catches a datagram delivered twice.
    ASSERT_EQ(names.size(), 5u);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> got;
    for (std::size_t i = 0; i < 5; ++i)
        got.emplace_back(names[i], bytes[i]);
    // Sorted because the order across passes depends on arrival.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> expected{
        {"member 0", {0}}, {"member 1", {1}}, {"member 2", {2}}, {"member 3", {100}}, {"member 4", {101}}};
    EXPECT_EQ(got, expected);

    // Cut from every member at once.
    subscription->Unsubscribe();
    ASSERT_TRUE(peer.SendTo(base, {7}));
    // The first pass may come before the datagram does; the pause and the second pass give it a
    // real chance to be delivered wrongly.
    collection.ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    collection.ProcessEvents();
    EXPECT_EQ(names.size(), 5u);

    EXPECT_NO_THROW(collection.Reset());
}

TEST_F(Factory, CollectionSendGoesThroughEveryMember)
{
    UdpPeer peer;
    CCollectionIOProvider collection("two clients");
    collection.Add(factory.CreateUdpClient("a", peer.Port(), "localhost", 100));
    collection.Add(nullptr);  // an empty entry is skipped
    collection.Add(factory.CreateUdpClient("b", peer.Port(), "127.0.0.1", 100));
    const std::vector<uint8_t> bytes{1, 2};
    // Without an endpoint each client sends to the one it was created with, here the same peer for
    // both.
    collection.Send(bytes.data(), bytes.size(), nullptr);
    std::vector<uint8_t> got;
    uint16_t from1 = 0, from2 = 0;
    ASSERT_TRUE(peer.Receive(got, &from1));
    EXPECT_EQ(got, bytes);
    ASSERT_TRUE(peer.Receive(got, &from2));
    EXPECT_EQ(got, bytes);
    // Two source ports show that each client sent once through its own socket, rather than one of
    // them twice.
    EXPECT_NE(from1, from2);
    collection.ProcessEvents();
}

TEST_F(Factory, ResolvesToIPv4AndRejectsWhatDoesNotResolve)
{
    EXPECT_EQ(factory.ResolveHostName("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(factory.ResolveHostName("localhost"), "127.0.0.1");
    EXPECT_FALSE(logger.Contains("Multiple IP addresseses"));
    EXPECT_THROW(factory.ResolveHostName(""), Orv::IO::Exceptions::InvalidHostName);
    // A valid address, but IPv6, and only IPv4 results are accepted.
    EXPECT_THROW(factory.ResolveHostName("::1"), Orv::IO::Exceptions::InvalidHostName);
    // Caught by hand to look at the message; rfind from position 0 checks that it begins with this
    // text, whatever follows. An empty group is refused, unlike the empty host of a server, which
    // means any address.
    try {
        factory.CreateUdpMulticastServer("m", 5000, "", "", 100);
        ADD_FAILURE() << "an empty group resolved";
    } catch (const Orv::IO::Exceptions::InvalidHostName& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Could not resolve hostname : ", 0), 0u) << e.what();
    }
}

// A dotted address is taken as it stands. Shown where a look-up of it would
// fail: in a network namespace of its own a host has only a loopback
// interface, and a resolver asked for configured addresses finds none.
TEST_F(Factory, ADottedAddressNeedsNoLookUp)
{
    // The child otherwise returns its number of wrong answers, at most 4, so 77 cannot be mistaken
    // for one.
    constexpr int kNoNamespace = 77;
    // Done in a child because unshare changes the calling process, and the test process must keep
    // its network.
    const pid_t child = OrvTest::ForkChild([] {
        // Root needs no user namespace, and a process with threads (as under
        // ThreadSanitizer) cannot enter one.
        const int flags = ::geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
        if (::unshare(flags) != 0) return kNoNamespace;
        // Built without clock and logger, so resolving has to manage without either.
        CIOProviderFactory alone(nullptr, nullptr);
        int wrong = 0;
        for (const char* address : {"239.255.1.2", "127.0.0.1", "10.1.2.3", "0.0.0.0"})
            wrong += alone.ResolveHostName(address) == address ? 0 : 1;
        return wrong;
    });
    const int code = OrvTest::WaitChild(child);
    if (code == kNoNamespace) return OrvTest::SkipOrFailUnderCi("no user and network namespaces (unshare)");
    EXPECT_EQ(code, 0) << "98: a dotted address was looked up and not found";

    EXPECT_EQ(factory.ResolveHostName("239.255.1.2"), "239.255.1.2");
}

TEST_F(Factory, EmptyHostMeansAnyAddressAndEmptyInterfaceListAnEmptyCollection)
{
    const uint16_t port = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
    auto server = factory.CreateUdpServer("any", port, "", 100);
    EXPECT_TRUE(logger.Contains("CUdpServerIOProvider::OpenSocket 0.0.0.0:" + std::to_string(port)));
    // No interfaces means no receivers, not a join on some default interface; the collection still
    // exists and has its name.
    auto empty = factory.CreateMulticastCollection("none", {}, port, "239.255.1.1", 100);
    EXPECT_EQ(empty->GetName(), "none");
    EXPECT_EQ(empty->Size(), 0u);
}

TEST_F(Factory, MulticastReceiverJoinedOnLoopbackHearsItsGroupOnly)
{
    if (!OrvTest::RunWithLoopbackMulticast()) return;
    const uint16_t port = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
    // Both receivers share one port and differ only in their group, so a socket that also heard
    // the other's group would add an entry to the result.
    const std::string group = TestGroup(0), otherGroup = TestGroup(1);
    std::unique_ptr<CCollectionIOProvider> receivers;
    try {
        receivers = factory.CreateMulticastCollection("mc", {"127.0.0.1"}, port, group, 1000);
        receivers->Add(factory.CreateUdpMulticastServer("other", port, otherGroup, "127.0.0.1", 1000));
    } catch (const CUdpInterfaceCreationFailedException& e) {
        FAIL() << "joining on the loopback interface: " << e.what();
    }
    EXPECT_TRUE(logger.Contains("CUdpMulticastServerIOProvider::OpenSocket " + group + ":" + std::to_string(port) +
                                " on 127.0.0.1"));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> got;
    auto s = receivers->SubscribeToDataReceivedEvent([&](const Event::DataReceived& e, IIOProvider& p) {
        got.emplace_back(p.GetName(), std::vector<uint8_t>(e.GetData()->bytes.begin(), e.GetData()->bytes.end()));
        EXPECT_EQ(e.GetSource()->ToString().rfind("127.0.0.1:", 0), 0u);
    });
    ASSERT_TRUE(SendMulticast(group, port, {1, 2, 3}));
    ASSERT_TRUE(WaitUntil([&] { return !got.empty(); }, [&] { receivers->ProcessEvents(); },
                          std::chrono::seconds(5)));
    // Sent only after the first datagram has arrived, which fixes the order of the results and
    // lets them be compared unsorted.
    ASSERT_TRUE(SendMulticast(otherGroup, port, {4}));
    ASSERT_TRUE(WaitUntil([&] { return got.size() >= 2; }, [&] { receivers->ProcessEvents(); }));
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> expected{{"mc", {1, 2, 3}}, {"other", {4}}};
    EXPECT_EQ(got, expected);
}

TEST_F(Factory, MulticastWithoutInterfaceLogsItAsGiven)
{
    // In a namespace of its own the route of 224.0.0.0/4 on lo is the default.
    if (!OrvTest::RunWithLoopbackMulticast()) return;
    const uint16_t port = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
    const std::string group = TestGroup(2);
    // Joining without a named interface relies on the system having a default one, so a failure
    // here says something about the machine.
    try {
        auto receiver = factory.CreateUdpMulticastServer("mc", port, group, "", 100);
    } catch (const CUdpInterfaceCreationFailedException& e) {
        return OrvTest::SkipOrFailUnderCi(std::string("no default multicast interface here: ") + e.what());
    }
    // Nothing follows " on ", because the empty interface is logged as it was given. The whole
    // entry and its severity are compared, since a search for part of the text would also accept
    // an address after it.
    const std::string expected = "Orv::IO::Provider::Network::CUdpMulticastServerIOProvider::OpenSocket " + group + ":" +
                                 std::to_string(port) + " on ";
    bool found = false;
    for (const auto& [severity, text] : logger.Entries())
        found = found || (severity == 1 && text == expected);
    EXPECT_TRUE(found);
}

}  // namespace
