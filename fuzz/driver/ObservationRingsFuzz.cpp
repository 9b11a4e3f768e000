// The navigation and motion rings refilled from an output buffer that
// another process wrote: the input becomes the buffer's header, block
// descriptors and data (a buffer of the four blocks the rings read, then
// its bytes overwritten), and every read of the rings must stay inside the
// segment and leave a ring that answers its lookups.
#include "driver/channels/RingBuffer.h"
#include "driver/ipc/LockGuards.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "project/definitions/ObsDef.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

volatile double g_sink = 0.0;

struct Buffer {
    std::unique_ptr<Orv::MultiIPCBuffer> buffer;
    Buffer() {
        buffer = std::make_unique<Orv::MultiIPCBuffer>("orv_fuzz_rings_" + std::to_string(getpid()));
        Orv::ExclusiveLockGuard lock(*buffer);
        buffer->AddRingBlock(86, sizeof(NavObsRecord) * 8, sizeof(NavObsRecord));
        buffer->AddRingBlock(49, sizeof(VruObsRecord) * 8, sizeof(VruObsRecord));
        buffer->AddBlock(11, sizeof(NavObsRecord) * 4, sizeof(NavObsRecord));
        buffer->AddBlock(40, sizeof(VruObsRecord) * 4, sizeof(VruObsRecord));
    }
};

sObsDef Definition(std::int32_t id) {
    sObsDef d;
    std::memset(&d, 0, sizeof d);
    d.type = id;
    return d;
}

template <typename Ring, typename Record>
void Exercise(Ring& ring) {
    Record r{};
    double sum = ring.Count();
    for (int i = -1; i <= ring.Count(); ++i) sum += ring.GetAt(i, r);
    sum += ring.GetNewest(r) + ring.GetOldest(r) + static_cast<double>(ring.GetAll().size());
    sum += ring.Covers(ring.NewestTime(), 1);
    g_sink = g_sink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Buffer b;
    Orv::MultiIPCBuffer& buffer = *b.buffer;
    if (size < 4) return 0;
    std::int32_t obsId;
    std::memcpy(&obsId, data, 4);
    data += 4;
    size -= 4;
    {
        Orv::ExclusiveLockGuard lock(buffer);
        // Whatever the input says, the segment keeps its mapped size: a
        // descriptor that points past it must be refused, not followed.
        std::uint8_t* segment = buffer.GetData();
        const std::size_t mapped = buffer.GetMappedSize();
        std::memset(segment, 0, mapped);
        std::memcpy(segment, data, std::min(size, mapped));
    }
    const sObsDef definition = Definition(obsId);
    CNavRingBuffer nav(&definition, 4);
    CVRURingBuffer vru(&definition, 4);
    for (const bool locked : {false, true}) {
        if (locked && !buffer.LockShared(1000)) return 0;
        (void)nav.LoadFromIpc(obsId, buffer, locked);
        (void)nav.AddFromIpc(obsId, buffer, locked);
        (void)vru.LoadFromIpc(obsId, buffer, locked);
        (void)vru.AddFromIpc(obsId, buffer, locked);
        if (locked) buffer.Unlock();
    }
    Exercise<CNavRingBuffer, NavObsRecord>(nav);
    Exercise<CVRURingBuffer, VruObsRecord>(vru);
    return 0;
}
