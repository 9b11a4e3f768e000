/*
 * Replaces the data segment behind a buffer name by numbered generations and keeps this object's
 * mapping in step with the number in the management record. Both lock operations go through
 * Resync, which compares that number with cachedGeneration_ and maps the published segment when
 * they differ. Resize goes through NewGeneration, which publishes the new segment before Resize
 * has copied the old bytes, so the caller must hold the exclusive lock across the call.
 */
#include "driver/ipc/ResizableIPCBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Orv {

ResizableIPCBuffer::ResizableIPCBuffer(const std::string& name)
    : BaseIPCBuffer(name), name_(name), management_(SharedSegment::CreateOrOpen(name + "_MNGT", sizeof(ManagementRecord))) {}

std::int32_t ResizableIPCBuffer::GetSize() const { return Management().size; }
std::int32_t ResizableIPCBuffer::GetGeneration() const { return Management().generation; }
void ResizableIPCBuffer::StoreSize(std::int32_t size) { Management().size = size; }
void ResizableIPCBuffer::IncrementGeneration() { ++Management().generation; }

void ResizableIPCBuffer::Resize(std::uint64_t size) {
    const std::int32_t current = GetSize();
    // A negative recorded size is kept away from the cast, which would turn it into a huge
    // unsigned value.
    if (current >= 0 && size == static_cast<std::uint64_t>(current)) return;
    SharedSegment previous = NewGeneration(size);
    if (previous.IsOpen() && current > 0) {
        // Growing from 24 to 80 bytes copies 24 and leaves the other 56 zero; shrinking from 80 to
        // 24 also copies 24. The mapped size is a third bound because the recorded size comes from
        // shared memory and could exceed it.
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>({size, static_cast<std::uint64_t>(current), previous.Size()}));
        std::memcpy(data_.Data(), previous.Data(), n);
    }
}

bool ResizableIPCBuffer::Resync() {
    const ManagementRecord record = Management();
    if (record.generation == cachedGeneration_) return false;
    if (record.generation == 0 || record.size <= 0) {
        // Nothing published (or a record nobody can use): no data segment.
        data_.Close();
        cachedGeneration_ = record.generation;
        return true;
    }
    // Open the new one before letting the old one go, so a failure leaves the
    // previous mapping in place.
    SharedSegment next = SharedSegment::CreateOrOpen(SegmentName(record.generation), static_cast<std::size_t>(record.size));
    data_ = std::move(next);
    cachedGeneration_ = record.generation;
    return true;
}

SharedSegment ResizableIPCBuffer::NewGeneration(std::uint64_t size) {
    if (size == 0 || size > kMaximumSize)
        throw IpcBuffer::ResizeError(size, size == 0 ? "a data segment cannot be empty"
                                                     : "the size exceeds the largest buffer (2147483647 bytes)");
    const std::int32_t generation = GetGeneration();
    if (generation == 0x7FFFFFFF) throw IpcBuffer::ResizeError(size, "no generation number is left");
    SharedSegment next;
    try {
        next = SharedSegment::CreateOrOpen(SegmentName(generation + 1), static_cast<std::size_t>(size));
    } catch (const std::exception& e) {
        throw IpcBuffer::ResizeError(size, e.what());
    }
    // A segment of that name left by an earlier writer that died before
    // publishing it holds old bytes: start from zero like a new one.
    if (!next.WasCreated()) std::memset(next.Data(), 0, next.Size());
    // Publishing waits until the new segment is mapped and zeroed, so each ResizeError leaves
    // before the record changes.
    Management().generation = generation + 1;
    Management().size = static_cast<std::int32_t>(size);
    SharedSegment previous = std::move(data_);
    data_ = std::move(next);
    // Taking over the number just published keeps this object's next Resync from mapping the same
    // segment again.
    cachedGeneration_ = generation + 1;
    return previous;
}

bool ResizableIPCBuffer::LockExclusive(std::uint32_t timeoutMs) {
    if (!lock_.LockExclusive(timeoutMs)) return false;
    try {
        // Resync runs with the lock already held, since a writer could otherwise replace the
        // segment between this check and the caller's first access.
        Resync();
    } catch (...) {
        lock_.Unlock();
        throw;
    }
    return true;
}

bool ResizableIPCBuffer::LockShared(std::uint32_t timeoutMs) {
    if (!lock_.LockShared(timeoutMs)) return false;
    try {
        Resync();
    } catch (...) {
        lock_.Unlock();
        throw;
    }
    return true;
}

bool ResizableIPCBuffer::Unlock() { return lock_.Unlock(); }

}  // namespace Orv
