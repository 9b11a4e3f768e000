// The UDP providers' events and chunks come from memory taken back once every
// holder has let go. Under ThreadSanitizer (the CI's io suite) the threaded
// case also proves that a holder's last use of a chunk is ordered before the
// io thread writes its memory again.

#include "io/detail/ChunkPool.h"

#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"

#include "IoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

using Orv::IO::CDataChunk;
using Orv::IO::Provider::Network::CIPEndpointDefinition;
using Orv::IO::Provider::IEndpointDefinition;
using Orv::IO::Provider::Network::IPAddress;
using Orv::IO::Provider::Event::DataReceived;
using Orv::IO::Provider::Network::detail::ChunkPool;
using OrvTest::CountingTimeProvider;
using OrvTest::Pattern;

namespace {

std::shared_ptr<IEndpointDefinition> Source()
{
    return std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4HostOrder(0x7F000001), 4000);
}

std::shared_ptr<DataReceived> Make(ChunkPool& pool, std::size_t size, uint32_t seed)
{
    const auto bytes = Pattern(size, seed);
    return pool.Make(bytes.data(), bytes.size(), CountingTimeProvider::At(seed), Source());
}

// As the UDP provider receives: into the room a place was given and, for
// what goes beyond it, into a spare buffer; nullptr without a free slot.
std::shared_ptr<DataReceived> Receive(ChunkPool& pool, std::size_t place, std::size_t room, std::size_t size,
                                      uint32_t seed)
{
    const auto [memory, given] = pool.Reserve(place, room);
    if (memory == nullptr)
        return nullptr;
    const auto bytes = Pattern(size, seed);
    const std::size_t head = std::min(size, given);
    std::copy_n(bytes.begin(), head, memory);
    const std::vector<uint8_t> spare(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end());
    return pool.Hand(place, size, spare.data(), CountingTimeProvider::At(seed), Source());
}

}  // namespace

// Memory is taken back only when both the event and its chunk are let go,
// in either order; a chunk that was cut, grown or given a time per byte
// comes back whole, of the new datagram's size and time.
TEST(ChunkPool, MemoryComesBackOnlyWhenEventAndChunkAreLetGo)
{
    ChunkPool pool(1000, 1 << 20, 1);  // one slot: a datagram either reuses it or gets memory of its own
    auto first = Make(pool, 600, 1);
    CDataChunk* const slotChunk = first->GetData().get();

    auto chunkOnly = first->GetData();
    first.reset();
    auto whileChunkHeld = Make(pool, 10, 2);
    EXPECT_NE(whileChunkHeld->GetData().get(), slotChunk);
    EXPECT_EQ(chunkOnly->bytes, Pattern(600, 1));

    auto eventOnly = Make(pool, 10, 3);  // not the slot: its chunk is still held
    chunkOnly->Split(100);
    chunkOnly->Append({std::make_shared<CDataChunk>(Pattern(5000, 9).data(), 5000, CountingTimeProvider::At(9))});
    chunkOnly->timePerByte = 0.5;
    chunkOnly->hasTimePerByte = true;
    chunkOnly.reset();

    auto reused = Make(pool, 700, 4);
    ASSERT_EQ(reused->GetData().get(), slotChunk);
    EXPECT_EQ(reused->GetData()->bytes, Pattern(700, 4));
    EXPECT_EQ(reused->GetTime(), CountingTimeProvider::At(4));
    EXPECT_EQ(reused->GetData()->time, CountingTimeProvider::At(4));
    EXPECT_FALSE(reused->GetData()->hasTimePerByte);
    EXPECT_EQ(reused->GetData()->timePerByte, 0.0);
    EXPECT_EQ(reused->GetSource()->ToString(), "127.0.0.1:4000");

    // The event alone still holds the slot.
    auto held = reused;
    reused.reset();
    auto data = held->GetData();
    data.reset();
    EXPECT_NE(Make(pool, 10, 5)->GetData().get(), slotChunk);
    held.reset();
    EXPECT_EQ(Make(pool, 10, 6)->GetData().get(), slotChunk);
    EXPECT_EQ(eventOnly->GetData()->bytes, Pattern(10, 3));
}

// Received straight into a slot's memory, a datagram's chunk is of the
// datagram's size exactly, whether it fits the room given or goes beyond it
// (the slot then grows to it); a place's room is kept until a datagram is
// handed over in it; and the slot reused first is the one handed out last
// among those let go of, whose memory was written last.
TEST(ChunkPool, DatagramsLandInTheRoomGivenAndTheSlotLetGoLastIsReusedFirst)
{
    ChunkPool pool(4000, 1 << 20, 3);
    const auto [room, given] = pool.Reserve(0, 100);
    ASSERT_NE(room, nullptr);
    EXPECT_GE(given, 100u);
    EXPECT_LE(given, 4000u);
    const auto again = pool.Reserve(0, 100);  // nothing handed over: the same room
    EXPECT_EQ(again.first, room);
    EXPECT_EQ(again.second, given);

    const std::vector<uint8_t> none;
    auto fits = pool.Hand(0, 0, none.data(), CountingTimeProvider::At(1), Source());
    EXPECT_TRUE(fits->GetData()->bytes.empty());
    EXPECT_EQ(fits->GetData()->bytes.data(), room);
    EXPECT_EQ(fits->GetTime(), CountingTimeProvider::At(1));
    EXPECT_EQ(fits->GetSource()->ToString(), "127.0.0.1:4000");

    auto beyond = Receive(pool, 1, 10, 3000, 2);  // room of 10 bytes, the rest from the spare buffer
    ASSERT_NE(beyond, nullptr);
    EXPECT_EQ(beyond->GetData()->bytes, Pattern(3000, 2));
    EXPECT_EQ(beyond->GetData()->time, CountingTimeProvider::At(2));
    auto third = Receive(pool, 0, 10, 7, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetData()->bytes, Pattern(7, 3));
    EXPECT_EQ(pool.Reserve(2, 10).first, nullptr) << "three slots at most, all held";
    EXPECT_EQ(Make(pool, 5, 4)->GetData()->bytes, Pattern(5, 4)) << "memory of its own";

    CDataChunk* const first = fits->GetData().get();
    CDataChunk* const grown = beyond->GetData().get();
    CDataChunk* const last = third->GetData().get();
    fits.reset();
    beyond.reset();
    third.reset();
    auto reused = Receive(pool, 2, 10, 10, 5);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->GetData().get(), last);
    EXPECT_EQ(reused->GetData()->bytes, Pattern(10, 5));
    const auto kept = pool.Reserve(2, 10);  // the slot grown to 3000 bytes keeps its room
    EXPECT_GE(kept.second, 3000u);
    const auto bytes = Pattern(2999, 6);
    std::copy(bytes.begin(), bytes.end(), kept.first);
    auto large = pool.Hand(2, 2999, none.data(), CountingTimeProvider::At(6), Source());
    EXPECT_EQ(large->GetData().get(), grown);
    EXPECT_EQ(large->GetData()->bytes, bytes);
    EXPECT_EQ(Make(pool, 1, 7)->GetData().get(), first);
}

// A chunk held for long (a handler keeping the last datagram it saw) is
// passed over: the slots let go of behind it are reused, datagram after
// datagram, rather than datagrams getting memory of their own.
TEST(ChunkPool, AChunkHeldForLongNeverKeepsTheOthersFromBeingReused)
{
    ChunkPool pool(1000, 1 << 20, 2);
    const auto kept = Make(pool, 10, 1);
    const CDataChunk* other = nullptr;
    for (uint32_t i = 0; i < 100; ++i) {
        const auto event = i % 2 == 0 ? Make(pool, 20, i) : Receive(pool, 0, 20, 20, i);
        ASSERT_NE(event, nullptr) << "datagram " << i;
        if (other == nullptr)
            other = event->GetData().get();
        ASSERT_EQ(event->GetData().get(), other) << "datagram " << i;
        EXPECT_EQ(event->GetData()->bytes, Pattern(20, i));
    }
    EXPECT_EQ(kept->GetData()->bytes, Pattern(10, 1));
}

// One thread makes events, two others take every other one, check it, change
// some, hold a window of them and a few past the pool's end, and let go, in
// the order of a driver's pass. Nothing but the pool orders their letting go
// before the maker's next writes: the hand-over is one-way and the maker only
// peeks (relaxed) at how far the takers are, to stay within the pool's slots.
TEST(ChunkPool, ThreadsHoldingAndLettingGoNeverSeeTheirBytesRewritten)
{
    constexpr uint32_t kCount = 60000;
    constexpr uint32_t kTakers = 2;
    constexpr uint32_t kAhead = 96;   // made but not yet taken, at most
    constexpr std::size_t kWindow = 24;  // held by each taker beyond its turn
    constexpr uint32_t kPastThePool = 997;
    const auto sizeOf = [](uint32_t i) { return static_cast<std::size_t>(1 + (i * 37) % 400); };

    std::vector<std::shared_ptr<DataReceived>> handed(kCount);
    std::atomic<uint32_t> made{0};
    std::array<std::atomic<uint32_t>, kTakers> taken{};
    auto pool = std::make_unique<ChunkPool>(400, 32 * 400, 64);  // fewer slots than in flight: both paths run

    std::array<std::vector<std::string>, kTakers> faults;
    std::array<std::vector<std::pair<uint32_t, std::shared_ptr<CDataChunk>>>, kTakers> kept;
    std::vector<std::thread> takers;
    for (uint32_t t = 0; t < kTakers; ++t) {
        takers.emplace_back([&, t] {
            struct Held {
                std::shared_ptr<CDataChunk> chunk;
                Orv::IO::ChunkBytes bytes;
                uint32_t index;
            };
            std::deque<Held> window;
            const auto fault = [&](uint32_t i, const char* what) {
                if (faults[t].size() < 10)
                    faults[t].push_back("datagram " + std::to_string(i) + ": " + what);
            };
            for (uint32_t i = t; i < kCount; i += kTakers) {
                while (made.load(std::memory_order_acquire) <= i)
                    std::this_thread::yield();
                auto event = std::move(handed[i]);
                taken[t].store(i + 1, std::memory_order_relaxed);
                auto chunk = event->GetData();
                const auto expected = Pattern(sizeOf(i), i);
                if (chunk->bytes != expected)
                    fault(i, "bytes");
                if (chunk->time != CountingTimeProvider::At(i) || event->GetTime() != chunk->time)
                    fault(i, "time");
                if (chunk->hasTimePerByte || chunk->timePerByte != 0.0)
                    fault(i, "a time per byte");
                switch (i % 4) {
                case 0:
                    chunk->Split(chunk->bytes.size() / 2);
                    break;
                case 1:
                    chunk->Append({std::make_shared<CDataChunk>(expected.data(), expected.size(), chunk->time)});
                    break;
                case 2:
                    chunk->timePerByte = 1e-6;
                    chunk->hasTimePerByte = true;
                    break;
                default:
                    break;
                }
                // Let go of the event or of the chunk first, by turns.
                if (i % 3 == 0)
                    event.reset();
                if (i % kPastThePool == 0) {
                    kept[t].emplace_back(i, chunk);
                    continue;
                }
                window.push_back({std::move(chunk), {}, i});
                window.back().bytes = window.back().chunk->bytes;
                event.reset();
                if (window.size() > kWindow) {
                    if (window.front().chunk->bytes != window.front().bytes)
                        fault(window.front().index, "rewritten while held");
                    window.pop_front();
                }
            }
            for (const auto& held : window)
                if (held.chunk->bytes != held.bytes)
                    fault(held.index, "rewritten while held");
        });
    }

    for (uint32_t i = 0; i < kCount; ++i) {
        for (;;) {
            uint32_t slowest = kCount;
            for (const auto& t : taken)
                slowest = std::min(slowest, t.load(std::memory_order_relaxed));
            if (i < slowest + kAhead)
                break;
            std::this_thread::yield();
        }
        // Copied into a slot, or received into one (with a room of 64 bytes
        // or the slot's own), a part beyond the room given from a spare buffer.
        if (i % 2 == 0) {
            const auto bytes = Pattern(sizeOf(i), i);
            handed[i] = pool->Make(bytes.data(), bytes.size(), CountingTimeProvider::At(i), Source());
        } else {
            handed[i] = Receive(*pool, i % 3, 64, sizeOf(i), i);
            if (!handed[i]) {
                const auto bytes = Pattern(sizeOf(i), i);
                handed[i] = pool->Make(bytes.data(), bytes.size(), CountingTimeProvider::At(i), Source());
            }
        }
        made.store(i + 1, std::memory_order_release);
    }
    pool.reset();  // while the takers still hold some of its memory
    for (auto& taker : takers)
        taker.join();

    for (uint32_t t = 0; t < kTakers; ++t) {
        EXPECT_TRUE(faults[t].empty()) << faults[t].front();
        ASSERT_FALSE(kept[t].empty());
        for (const auto& [i, chunk] : kept[t]) {
            auto whole = Pattern(sizeOf(i), i);
            if (i % 4 == 0)
                whole.resize(whole.size() / 2);
            if (i % 4 == 1) {
                const auto appended = whole;
                whole.insert(whole.end(), appended.begin(), appended.end());
            }
            ASSERT_EQ(chunk->bytes, whole) << "datagram " << i;
        }
    }
}
