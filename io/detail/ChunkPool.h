#pragma once
// Received-datagram events made by one io thread from memory that comes back
// once every holder has let go: the event, its chunk, the chunk's bytes and
// the two shared-pointer blocks all live in one slot, so that a datagram
// costs neither an allocation nor a lock.
//
// A slot counts its holders in one atomic: the pool's own reference plus one
// per shared-pointer block alive in it. Each block's last holder drops its
// reference with release ordering; the io thread takes a slot back only when
// an acquire load sees the pool's reference alone, so everything a holder did
// to the chunk happens before the slot is written again. The pool's own
// reference is dropped the same way when the pool goes: whoever drops the last
// reference frees the slot, so chunks may outlive their provider.

#include "io/DataChunk.h"
#include "io/Events.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Orv::IO::Provider::Network::detail {

class ChunkPool {
public:
    // largest: the most bytes a kept chunk may hold on to (a chunk a holder
    // grew beyond it gives its memory up); budget: the most bytes all kept
    // chunks may hold; maxSlots: the most slots kept. Past either limit a
    // datagram gets memory of its own.
    ChunkPool(std::size_t largest, std::size_t budget, std::size_t maxSlots);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // A copy of `bytes` stamped with `time`, as an event from `source`.
    // One thread only: the pool's owner. The slot keeps its own reference
    // to the source, taken only when the source changes, and the event's
    // source shares the chunk's count: a datagram from the sender before
    // touches no count of the source that another thread lets go of.
    std::shared_ptr<Event::DataReceived> Make(const uint8_t* bytes, std::size_t size, const CORVTime& time,
                                              const std::shared_ptr<IEndpointDefinition>& source);
    // Memory of a free slot for the datagram of batch place `place` to be
    // received into: at least `room` bytes of it and one at least (more
    // where the slot's chunk holds more, never more than the largest kept),
    // kept for that place until handed over; {nullptr, 0} without a free
    // slot. The bytes are not written: the chunk only takes their size.
    std::pair<uint8_t*, std::size_t> Reserve(std::size_t place, std::size_t room);
    // Place's datagram of `size` bytes, received into what Reserve gave it
    // and, beyond that, into `tail`, as an event stamped with `time` from
    // `source`, as Make's. The place must hold a slot.
    std::shared_ptr<Event::DataReceived> Hand(std::size_t place, std::size_t size, const uint8_t* tail,
                                              const CORVTime& time,
                                              const std::shared_ptr<IEndpointDefinition>& source);

    struct Slot;

private:
    Slot* TakeFree();
    void Collect();
    void InUse(Slot* slot);
    // Keeps the chunk's memory only within the largest kept size.
    void Trim(CDataChunk& chunk);
    std::shared_ptr<Event::DataReceived> Give(Slot* slot, const CORVTime& time,
                                              const std::shared_ptr<IEndpointDefinition>& source);

    std::size_t m_largest;
    std::size_t m_budget;
    std::size_t m_maxSlots;
    // The slots handed out, oldest first (a ring of a power of two entries
    // from m_head to m_tail, an entry taken out of its middle left empty),
    // and a stack of those found let go of since, the one handed out last
    // (as a rule the one let go of last) on top: it is reused first, so
    // that a datagram lands in memory written lately, still in the cache,
    // and slots beyond what a pass holds stay unused. A slot reserved for a
    // place is in neither.
    std::vector<Slot*> m_inUse;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    std::vector<Slot*> m_free;
    std::vector<Slot*> m_reserved;
    std::size_t m_slots = 0;
    std::size_t m_bytes = 0;  // the capacity of the chunks kept, as last seen
};

}  // namespace Orv::IO::Provider::Network::detail
