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
    // The same of the first `size` bytes of `filled`, taken over instead of
    // copied: `filled` gets the memory the chunk held before (any size,
    // empty for a new slot), for the caller to size again. Without a free
    // slot the bytes are copied and `filled` stays as it was.
    std::shared_ptr<Event::DataReceived> Adopt(std::vector<uint8_t>& filled, std::size_t size, const CORVTime& time,
                                               const std::shared_ptr<IEndpointDefinition>& source);

    struct Slot;

private:
    Slot* TakeFree();
    std::shared_ptr<Event::DataReceived> Hand(Slot* slot, const CORVTime& time,
                                              const std::shared_ptr<IEndpointDefinition>& source);

    std::size_t m_largest;
    std::size_t m_budget;
    std::size_t m_maxSlots;
    // The slots in a ring, in the order they were last handed out: the next
    // one looked at is the one handed out longest ago, and a new slot joins
    // just before it, as the one handed out last.
    Slot* m_next = nullptr;
    Slot* m_last = nullptr;
    std::size_t m_slots = 0;
    std::size_t m_bytes = 0;  // the capacity of the chunks kept, as last seen
};

}  // namespace Orv::IO::Provider::Network::detail
