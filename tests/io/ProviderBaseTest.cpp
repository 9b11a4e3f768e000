/*
 * Checks the event and send handling that CIOProvider offers regardless of transport. The tests
 * call the On... hooks themselves, which queue events, and then ProcessEvents, which runs the
 * subscribed callbacks before it returns; so results can be checked at once, without waiting. In
 * the other direction Send hands a frame to SendData, where the fake keeps it for inspection. A
 * subscription lasts as long as its handle, so each test holds its handles in local variables
 * while it expects callbacks.
 */
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"
#include "io/IOProvider.h"

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orv::IO::Provider;
using Orv::IO::Provider::Network::CIPEndpointDefinition;
using Orv::IO::Provider::Network::IPAddress;
using OrvTest::CountingTimeProvider;
using OrvTest::TestLogger;

namespace {

// The base with nothing of a transport: the test plays the io thread.
class FakeProvider : public CIOProvider {
public:
    FakeProvider(CountingTimeProvider* time, TestLogger* logger) : CIOProvider("fake", time, logger) {}
    using CIOProvider::OnConnectionLoss;
    using CIOProvider::OnDataReceived;
    using CIOProvider::OnError;
    using CIOProvider::OnNewConnection;
    void Reset() override {}
    // Frames in the order SendData got them. The fake has no io thread that would consume them, so
    // a test can look at a frame after Send has returned.
    std::vector<std::shared_ptr<CRawDataFrame>> sent;

protected:
    void SendData(std::shared_ptr<CRawDataFrame> frame) override { sent.push_back(std::move(frame)); }
    void Start() override {}
};

std::shared_ptr<IEndpointDefinition> Endpoint(uint16_t port = 5000)
{
    return std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(10, 0, 0, 5), port);
}

class ProviderBase : public testing::Test {
protected:
    void Receive(const std::vector<uint8_t>& bytes) { provider.OnDataReceived(bytes.data(), bytes.size(), Endpoint()); }

    // The provider is given the addresses of the clock and the logger, so both stand before it:
    // members are built in this order and destroyed in reverse. The fixture is new for each test,
    // so clock and log start fresh too.
    CountingTimeProvider time;
    TestLogger logger;
    FakeProvider provider{&time, &logger};
};

TEST_F(ProviderBase, DeliversQueuedEventsInOrderWithTheirOwnChunkAndTime)
{
    std::vector<std::shared_ptr<Orv::IO::CDataChunk>> chunks;
    std::vector<CORVTime> times;
    // The handle has to be kept in a variable although nothing reads it: a discarded one would
    // disconnect the callback at once.
    const auto subscription = provider.SubscribeToDataReceivedEvent([&](const Event::DataReceived& e, IIOProvider& p) {
        EXPECT_EQ(&p, &provider);
        EXPECT_EQ(e.GetSource()->ToString(), "10.0.0.5:5000");
        chunks.push_back(e.GetData());
        times.push_back(e.GetTime());
    });
    Receive({1});
    Receive({2, 2});
    Receive({3, 3, 3});
    EXPECT_TRUE(chunks.empty());  // nothing before ProcessEvents
    provider.ProcessEvents();
    ASSERT_EQ(chunks.size(), 3u);
    // Chunk i holds i + 1 bytes of value i + 1, so i = 2 expects {3, 3, 3}. The different sizes
    // and values make a swapped or shared chunk show up. The event and its chunk must carry the
    // same time, the one belonging to the i-th receive.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i]->bytes, std::vector<uint8_t>(i + 1, static_cast<uint8_t>(i + 1)));
        EXPECT_EQ(times[i], CountingTimeProvider::At(static_cast<long>(i)));
        EXPECT_EQ(chunks[i]->time, times[i]);
    }
    // A second call finds the queue empty: each event is delivered once, so the count stays at 3.
    provider.ProcessEvents();
    EXPECT_EQ(chunks.size(), 3u);
}

TEST_F(ProviderBase, CallbacksRunInSubscriptionOrderAndUnsubscribeCuts)
{
    std::vector<int> calls;
    auto first = provider.SubscribeToDataReceivedEvent([&](const auto&, auto&) { calls.push_back(1); });
    auto second = provider.SubscribeToDataReceivedEvent([&](const auto&, auto&) { calls.push_back(2); });
    Receive({1});
    provider.ProcessEvents();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));

    // Only the first subscriber goes. The next event therefore adds a single 2 to the calls
    // already recorded, giving {1, 2, 2}.
    first->Unsubscribe();
    first->Unsubscribe();  // again: nothing
    Receive({1});
    provider.ProcessEvents();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
}

TEST_F(ProviderBase, DestroyingTheHandleDisconnects)
{
    int calls = 0;
    auto handle = provider.SubscribeToDataReceivedEvent([&](const auto&, auto&) { ++calls; });
    // Dropping the handle without calling Unsubscribe must have the same effect. It happens before
    // Receive, so the event is queued with no subscriber left.
    handle.reset();
    Receive({1});
    provider.ProcessEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(ProviderBase, HandleMayOutliveTheProvider)
{
    std::unique_ptr<Orv::IO::Subscription> handle;
    {
        FakeProvider shortLived(&time, &logger);
        handle = shortLived.SubscribeToErrorEvent([](const auto&, auto&) {});
    }
    // The provider is gone by now. Both the explicit Unsubscribe and the handle's destructor must
    // cope with that and not reach into the destroyed object.
    handle->Unsubscribe();
    handle.reset();
}

TEST_F(ProviderBase, ThrowingSubscriberLosesNothing)
{
    std::vector<std::size_t> seenByOther;
    // Throws for the one-byte event only, and is subscribed first. The other subscriber must still
    // get that same event, and the two-byte event behind it must still be delivered, hence {1, 2}.
    auto thrower = provider.SubscribeToDataReceivedEvent([](const Event::DataReceived& e, auto&) {
        if (e.GetData()->bytes.size() == 1)
            throw std::runtime_error("boom");
    });
    auto other = provider.SubscribeToDataReceivedEvent(
        [&](const Event::DataReceived& e, auto&) { seenByOther.push_back(e.GetData()->bytes.size()); });
    Receive({1});
    Receive({1, 2});
    // The exception stays inside ProcessEvents; its text is expected in the log instead.
    EXPECT_NO_THROW(provider.ProcessEvents());
    EXPECT_EQ(seenByOther, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(logger.Contains("boom", 4));
}

TEST_F(ProviderBase, ConnectionAndErrorEventsAreQueuedAndLogged)
{
    std::vector<std::string> texts;
    auto a = provider.SubscribeToConnectionEstablishedEvent(
        [&](const Event::ConnectionEstablished& e, auto&) { texts.push_back(e.ToString()); });
    auto b = provider.SubscribeToConnectionLostEvent(
        [&](const Event::ConnectionLost& e, auto&) { texts.push_back(e.ToString()); });
    auto c = provider.SubscribeToErrorEvent([&](const Event::Error& e, auto&) { texts.push_back(e.ToString()); });
    // Three different event types go through one queue, so the texts must come out in the order of
    // these calls, not grouped by type.
    provider.OnNewConnection(Endpoint());
    provider.OnConnectionLoss(Endpoint());
    provider.OnError("it failed");
    provider.ProcessEvents();
    EXPECT_EQ(texts, (std::vector<std::string>{"Established connection with 10.0.0.5:5000",
                                               "Lost connection with 10.0.0.5:5000", "it failed"}));
    EXPECT_TRUE(logger.Contains("Orv::IO::Provider::CIOProvider::OnNewConnection 10.0.0.5:5000", 1));
    EXPECT_TRUE(logger.Contains("Orv::IO::Provider::CIOProvider::OnConnectionLoss 10.0.0.5:5000", 1));
    EXPECT_TRUE(logger.Contains("it failed", 4));
}

TEST_F(ProviderBase, EventTexts)
{
    const std::vector<uint8_t> bytes(1234);
    const Event::DataReceived received(CORVTime(), bytes.data(), bytes.size(), Endpoint());
    EXPECT_EQ(received.ToString(), "Received 1234 bytes of data from 10.0.0.5:5000");

    // This constructor takes a finished chunk: the event reports the chunk's own time and hands
    // out the same shared object, not a copy, which the pointer comparison shows.
    auto chunk = std::make_shared<Orv::IO::CDataChunk>(bytes.data(), 3, CountingTimeProvider::At(7));
    const Event::DataReceived fromChunk(chunk, Endpoint());
    EXPECT_EQ(fromChunk.GetTime(), CountingTimeProvider::At(7));
    EXPECT_EQ(fromChunk.GetData(), chunk);
}

TEST_F(ProviderBase, DataSentSubscriptionWarns)
{
    auto s = provider.SubscribeToDataSentEvent([](const auto&, auto&) {});
    EXPECT_TRUE(logger.Contains("SubscribeToDataSentEvent method called, but this functionality is not supported in "
                                "the IOProviders yet. Callback will thus never be called!",
                                3));
}

TEST_F(ProviderBase, SendCopiesTheBytesAtOnce)
{
    std::vector<uint8_t> bytes{1, 2, 3};
    provider.Send(bytes.data(), bytes.size(), nullptr);
    // Changing the caller's buffer after Send must not alter the frame. Callers may therefore
    // reuse or free their bytes as soon as Send returns.
    bytes[0] = 9;
    ASSERT_EQ(provider.sent.size(), 1u);
    EXPECT_EQ(provider.sent[0]->GetData(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ProviderBase, FullQueueDropsCountsAndReportsOnce)
{
    // An event is dropped when it would exceed either limit. With 25 bytes allowed, two events
    // make 20 and a third would make 30, so 2 are delivered and 3 events, 30 bytes, are dropped.
    // With 3 events allowed, the other 2 events, 20 bytes, are dropped.
    struct Case {
        std::size_t maxEvents, maxBytes;
        std::size_t delivered;
        const char* report;
    };
    // Five events of 10 bytes each.
    const Case cases[] = {
        {3, 1000, 3, "2 events (20 bytes) dropped"},
        {100, 25, 2, "3 events (30 bytes) dropped"},
        {100, 1000, 5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxEvents);
        FakeProvider bounded(&time, &logger);
        bounded.SetEventQueueLimits(c.maxEvents, c.maxBytes);
        std::size_t delivered = 0;
        std::vector<std::string> errors;
        auto d = bounded.SubscribeToDataReceivedEvent([&](const auto&, auto&) { ++delivered; });
        auto e = bounded.SubscribeToErrorEvent([&](const Event::Error& ev, auto&) { errors.push_back(ev.ToString()); });
        const std::vector<uint8_t> bytes(10);
        for (int i = 0; i < 5; ++i)
            bounded.OnDataReceived(bytes.data(), bytes.size(), Endpoint());
        bounded.ProcessEvents();
        EXPECT_EQ(delivered, c.delivered);
        // All drops of a batch are summed up in one error event, which arrives in the same
        // ProcessEvents call although the queue was full. Without drops there is no error at all.
        if (c.report) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(c.report), std::string::npos) << errors[0];
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // The count starts afresh: the next batch fits again.
        bounded.OnDataReceived(bytes.data(), bytes.size(), Endpoint());
        // One event fits under each of the limits, so the delivered count grows by one and no
        // second report appears.
        bounded.ProcessEvents();
        EXPECT_EQ(delivered, c.delivered + 1);
        EXPECT_EQ(errors.size(), c.report ? 1u : 0u);
    }
}

}  // namespace
