#include "io/detail/ChunkPool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace Orv::IO::Provider::Network::detail {

namespace {

// Slots looked at from the oldest handed out on, when that one is still held
// and none is free, before a datagram gets another. Holders mostly let go in
// the order they were handed chunks, so the oldest is usually free.
constexpr std::size_t kProbes = 8;
// How far ahead of the one looked at the slots let go of are fetched.
constexpr std::size_t kAhead = 8;
// Room for the shared-pointer blocks, a little more than they take: the
// chunk's (its counts, pointer, deleter and allocator) and the event's (its
// counts and allocator beside the event). Kept tight, the slot spans fewer
// cache lines for the two threads to pass between them.
constexpr std::size_t kChunkBlockBytes = 48;
constexpr std::size_t kEventBlockBytes = 112;

}  // namespace

struct ChunkPool::Slot {
    // The pool's own reference and one per shared-pointer block alive here.
    std::atomic<uint32_t> references{1};
    CDataChunk chunk{nullptr, 0, CORVTime()};
    // The source of the chunk's datagram; the event's source points here
    // and shares the chunk block's count, which keeps the slot.
    std::shared_ptr<IEndpointDefinition> source;
    alignas(std::max_align_t) unsigned char chunkBlock[kChunkBlockBytes];
    alignas(std::max_align_t) unsigned char eventBlock[kEventBlockBytes];

    void Release() noexcept
    {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
};

namespace {

// Places one shared-pointer block in its room of a slot; giving the block
// back drops the slot's reference, after the block's last use.
template <typename T, std::size_t Room>
struct SlotBlockAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = SlotBlockAllocator<U, Room>;
    };

    SlotBlockAllocator(ChunkPool::Slot* s, unsigned char* b) noexcept : slot(s), block(b) {}
    template <typename U>
    SlotBlockAllocator(const SlotBlockAllocator<U, Room>& other) noexcept : slot(other.slot), block(other.block)
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(sizeof(T) <= Room && alignof(T) <= alignof(std::max_align_t),
                      "a shared-pointer block outgrows its room in the slot");
        if (n != 1)
            throw std::bad_alloc();
        return reinterpret_cast<T*>(block);
    }
    void deallocate(T*, std::size_t) noexcept { slot->Release(); }

    template <typename U>
    bool operator==(const SlotBlockAllocator<U, Room>& other) const noexcept
    {
        return block == other.block;
    }
    template <typename U>
    bool operator!=(const SlotBlockAllocator<U, Room>& other) const noexcept
    {
        return block != other.block;
    }

    ChunkPool::Slot* slot;
    unsigned char* block;
};

// The chunk stays in its slot when its last holder lets go.
struct KeepInSlot {
    void operator()(CDataChunk*) const noexcept {}
};

}  // namespace

ChunkPool::ChunkPool(std::size_t largest, std::size_t budget, std::size_t maxSlots)
    : m_largest(largest), m_budget(budget), m_maxSlots(maxSlots)
{
}

ChunkPool::~ChunkPool()
{
    for (std::size_t i = m_head; i != m_tail; ++i)
        if (Slot* slot = m_inUse[i & (m_inUse.size() - 1)]; slot != nullptr)
            slot->Release();
    for (Slot* slot : m_free)
        slot->Release();
    for (Slot* slot : m_reserved)
        if (slot != nullptr)
            slot->Release();
}

void ChunkPool::Collect()
{
    // Acquire: pairs with the release of the last holder's reference.
    const auto free = [](const Slot* slot) { return slot->references.load(std::memory_order_acquire) == 1; };
    const std::size_t mask = m_inUse.size() - 1;
    // The slots let go of since the last look follow one another from the
    // oldest: their lines are fetched a few ahead, for the writes of their
    // reuse, so that the misses of a pass's worth of them overlap.
    while (m_head != m_tail) {
        Slot*& slot = m_inUse[m_head & mask];
        if (slot != nullptr) {
            if (!free(slot))
                break;
            m_free.push_back(std::exchange(slot, nullptr));
        }
        ++m_head;
        if (m_tail - m_head > kAhead)
            __builtin_prefetch(m_inUse[(m_head + kAhead) & mask], 1);
    }
    if (!m_free.empty() || m_head == m_tail)
        return;
    // The oldest still held and none free: it is passed over, to the end,
    // and a few after it are looked at. A chunk held for long then never
    // stands in the way of those let go of behind it.
    const std::size_t probes = std::min(kProbes, m_tail - m_head);
    for (std::size_t probe = 0; probe < probes; ++probe) {
        Slot* slot = std::exchange(m_inUse[m_head++ & mask], nullptr);
        if (slot == nullptr)
            continue;
        if (free(slot))
            m_free.push_back(slot);
        else
            m_inUse[m_tail++ & mask] = slot;  // into the entry just left: the ring keeps its size
    }
}

ChunkPool::Slot* ChunkPool::TakeFree()
{
    Collect();
    if (!m_free.empty()) {
        Slot* slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    if (m_slots >= m_maxSlots || m_bytes >= m_budget)
        return nullptr;
    ++m_slots;
    return new Slot;
}

void ChunkPool::InUse(Slot* slot)
{
    if (m_tail - m_head == m_inUse.size()) {
        // Full: the entries again in order, in twice the room.
        std::vector<Slot*> larger(std::max<std::size_t>(64, 2 * m_inUse.size()), nullptr);
        for (std::size_t i = m_head; i != m_tail; ++i)
            larger[i - m_head] = m_inUse[i & (m_inUse.size() - 1)];
        m_tail -= m_head;
        m_head = 0;
        m_inUse.swap(larger);
    }
    m_inUse[m_tail++ & (m_inUse.size() - 1)] = slot;
}

void ChunkPool::Trim(CDataChunk& chunk)
{
    if (chunk.bytes.capacity() > m_largest)
        ChunkBytes().swap(chunk.bytes);  // grown by a holder: not kept at that size
}

std::shared_ptr<Event::DataReceived> ChunkPool::Make(const uint8_t* bytes, std::size_t size, const CORVTime& time,
                                                     const std::shared_ptr<IEndpointDefinition>& source)
{
    Slot* slot = TakeFree();
    if (slot == nullptr)
        return std::make_shared<Event::DataReceived>(std::make_shared<CDataChunk>(bytes, size, time), source);

    CDataChunk& chunk = slot->chunk;
    const std::size_t before = chunk.bytes.capacity();
    Trim(chunk);
    chunk.bytes.assign(bytes, bytes + size);
    m_bytes = m_bytes - before + chunk.bytes.capacity();
    InUse(slot);
    return Give(slot, time, source);
}

std::pair<uint8_t*, std::size_t> ChunkPool::Reserve(std::size_t place, std::size_t room)
{
    if (place >= m_reserved.size())
        m_reserved.resize(place + 1, nullptr);
    Slot*& slot = m_reserved[place];
    if (slot == nullptr) {
        slot = TakeFree();
        if (slot == nullptr)
            return {nullptr, 0};
        ChunkBytes& bytes = slot->chunk.bytes;
        const std::size_t before = bytes.capacity();
        Trim(slot->chunk);
        const std::size_t wanted = std::clamp<std::size_t>(room, 1, std::max<std::size_t>(m_largest, 1));
        if (bytes.capacity() < wanted) {
            bytes.clear();  // nothing kept: no copy
            bytes.reserve(wanted);
        }
        bytes.resize(bytes.capacity());  // nothing written
        m_bytes = m_bytes - before + bytes.capacity();
    }
    return {slot->chunk.bytes.data(), slot->chunk.bytes.size()};
}

std::shared_ptr<Event::DataReceived> ChunkPool::Hand(std::size_t place, std::size_t size, const uint8_t* tail,
                                                     const CORVTime& time,
                                                     const std::shared_ptr<IEndpointDefinition>& source)
{
    Slot* slot = std::exchange(m_reserved[place], nullptr);
    ChunkBytes& bytes = slot->chunk.bytes;
    const std::size_t room = bytes.size();
    if (size > room) {
        // Larger than the slot held: it grows to the datagram, for the next
        // one of that size as well.
        const std::size_t before = bytes.capacity();
        bytes.reserve(size);
        bytes.resize(size);
        std::memcpy(bytes.data() + room, tail, size - room);
        m_bytes = m_bytes - before + bytes.capacity();
    } else {
        bytes.resize(size);  // smaller: nothing written
    }
    InUse(slot);
    return Give(slot, time, source);
}

std::shared_ptr<Event::DataReceived> ChunkPool::Give(Slot* slot, const CORVTime& time,
                                                     const std::shared_ptr<IEndpointDefinition>& source)
{
    CDataChunk& chunk = slot->chunk;
    chunk.time = time;
    chunk.timePerByte = 0.0;
    chunk.hasTimePerByte = false;

    // Nobody else holds the slot now: the two blocks' references are set
    // before any holder can see them.
    slot->references.store(3, std::memory_order_relaxed);
    std::shared_ptr<CDataChunk> held(&chunk, KeepInSlot{},
                                     SlotBlockAllocator<CDataChunk, kChunkBlockBytes>(slot, slot->chunkBlock));
    // Compared by pointer, replaced only for another sender: the slot is
    // free, so no holder reads it.
    if (slot->source != source)
        slot->source = source;
    std::shared_ptr<IEndpointDefinition> from(held, slot->source.get());
    return std::allocate_shared<Event::DataReceived>(
        SlotBlockAllocator<Event::DataReceived, kEventBlockBytes>(slot, slot->eventBlock), std::move(held),
        std::move(from));
}

}  // namespace Orv::IO::Provider::Network::detail
