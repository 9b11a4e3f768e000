#include "io/detail/ChunkPool.h"

#include <atomic>
#include <new>
#include <utility>

namespace Orv::IO::Provider::Network::detail {

namespace {

// Slots looked at for a free one before a datagram gets another. Holders
// mostly let go in the order they were handed chunks, so the next slot of
// the ring is usually free already.
constexpr std::size_t kProbes = 8;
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
    Slot* next = this;  // the pool's ring: its owner's thread only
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
    for (std::size_t i = 0; i < m_slots; ++i) {
        Slot* slot = m_next;
        m_next = slot->next;
        slot->Release();
    }
}

ChunkPool::Slot* ChunkPool::TakeFree()
{
    for (std::size_t probe = 0; probe < kProbes && probe < m_slots; ++probe) {
        Slot* slot = m_next;
        m_last = slot;
        m_next = slot->next;
        // Acquire: pairs with the release of the last holder's reference.
        if (slot->references.load(std::memory_order_acquire) == 1)
            return slot;
    }
    if (m_slots >= m_maxSlots || m_bytes >= m_budget)
        return nullptr;
    auto* slot = new Slot;
    if (m_last != nullptr) {
        m_last->next = slot;
        slot->next = m_next;
    } else {
        m_next = slot;
    }
    m_last = slot;
    ++m_slots;
    return slot;
}

std::shared_ptr<Event::DataReceived> ChunkPool::Make(const uint8_t* bytes, std::size_t size, const CORVTime& time,
                                                     const std::shared_ptr<IEndpointDefinition>& source)
{
    Slot* slot = TakeFree();
    if (slot == nullptr)
        return std::make_shared<Event::DataReceived>(std::make_shared<CDataChunk>(bytes, size, time), source);

    CDataChunk& chunk = slot->chunk;
    const std::size_t before = chunk.bytes.capacity();
    if (before > m_largest)
        std::vector<uint8_t>().swap(chunk.bytes);  // grown by a holder: not kept at that size
    chunk.bytes.assign(bytes, bytes + size);
    m_bytes = m_bytes - before + chunk.bytes.capacity();
    return Hand(slot, time, std::move(source));
}

std::shared_ptr<Event::DataReceived> ChunkPool::Adopt(std::vector<uint8_t>& filled, std::size_t size,
                                                      const CORVTime& time,
                                                      const std::shared_ptr<IEndpointDefinition>& source)
{
    Slot* slot = TakeFree();
    if (slot == nullptr)
        return std::make_shared<Event::DataReceived>(std::make_shared<CDataChunk>(filled.data(), size, time),
                                                     source);

    CDataChunk& chunk = slot->chunk;
    const std::size_t before = chunk.bytes.capacity();
    chunk.bytes.swap(filled);
    chunk.bytes.resize(size);  // smaller: nothing written
    if (filled.capacity() > m_largest)
        std::vector<uint8_t>().swap(filled);  // grown by a holder: not kept at that size
    m_bytes = m_bytes - before + chunk.bytes.capacity();
    return Hand(slot, time, std::move(source));
}

std::shared_ptr<Event::DataReceived> ChunkPool::Hand(Slot* slot, const CORVTime& time,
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
