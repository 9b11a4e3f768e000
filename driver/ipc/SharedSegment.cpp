/*
 * Creates or opens the named mapping behind a buffer segment. CreateOrOpen does the mapping and
 * the first fill under a mutex derived from the segment's name and turns failures into one
 * runtime_error, while OpenExisting takes no mutex and reports failure as a segment that is not
 * open.
 */
#include "driver/ipc/SharedSegment.h"

#include "platform/KernelObjects.h"
#include "platform/NamedMutex.h"

#include <cstring>
#include <stdexcept>

namespace Orv {
namespace {

// Owns the construction mutex for one step.
class ConstructionLock {
public:
    explicit ConstructionLock(const std::string& segmentName)
        : mutex_(Platform::NamedMutex::CreateOrOpen(segmentName + "CTOR_MUX")) {
        const std::uint32_t r = mutex_.Wait(Platform::INFINITE);
        // An abandoned wait also grants ownership: the previous holder ended without releasing, so
        // this object has to release the mutex in its turn.
        owned_ = r == Platform::WAIT_OBJECT_0 || r == Platform::WAIT_ABANDONED;
    }
    ~ConstructionLock() {
        if (owned_) mutex_.Release();
    }
    ConstructionLock(const ConstructionLock&) = delete;
    ConstructionLock& operator=(const ConstructionLock&) = delete;

private:
    Platform::NamedMutex mutex_;
    bool owned_ = false;
};

}  // namespace

SharedSegment SharedSegment::CreateOrOpen(const std::string& name, std::size_t size, const void* initial) {
    SharedSegment segment;
    if (size == 0) return segment;
    try {
        ConstructionLock guard(name);
        bool created = false;
        segment.mapping_ = Platform::NamedFileMapping::CreateOrOpen(name, size, &created);
        segment.created_ = created;
        // The guard is still held here, so another CreateOrOpen on this name waits until the bytes
        // are in place.
        if (created && initial) std::memcpy(segment.Data(), initial, size);
    } catch (const std::exception&) {
        throw std::runtime_error("Could not create shared memory: " + name);
    }
    return segment;
}

SharedSegment SharedSegment::OpenExisting(const std::string& name, std::size_t minimumSize) noexcept {
    SharedSegment segment;
    try {
        segment.mapping_ = Platform::NamedFileMapping::Open(name, minimumSize);
    } catch (const std::exception&) {
        segment.mapping_ = {};
    }
    return segment;
}

}  // namespace Orv
