#pragma once
// The two value types that travel through every provider: received bytes
// with their time of arrival, and bytes to send with their destination.
// Both are always held by shared pointers.

#include "foundation/time/OrvTime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orv::IO::Provider {
class IEndpointDefinition;
}

namespace Orv::IO {

// Bytes kept free in front of every block DefaultInitAllocator gives out.
// The kernel writes a datagram's receive header and sender there when the
// datagram is received straight into a chunk (io_uring's multishot recvmsg
// puts both ahead of the payload in the buffer it is given).
inline constexpr std::size_t kChunkHeadroom = 32;

// An allocator whose elements made without a value are left uninitialised,
// not zeroed: a receive buffer may be sized up to a datagram's room at no
// cost beyond the kernel's own write of it. Each block has kChunkHeadroom
// bytes of its own in front.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    static_assert(kChunkHeadroom % alignof(std::max_align_t) == 0, "the headroom keeps the block aligned");
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > (static_cast<std::size_t>(-1) - kChunkHeadroom) / sizeof(T))
            throw std::bad_array_new_length();
        auto* block = static_cast<unsigned char*>(::operator new(n * sizeof(T) + kChunkHeadroom));
        return reinterpret_cast<T*>(block + kChunkHeadroom);
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(reinterpret_cast<unsigned char*>(p) - kChunkHeadroom); }

    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A chunk's bytes: a vector of its own type, so that resizing it up writes
// nothing.
using ChunkBytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// Found by argument-dependent lookup: a chunk's bytes equal a plain byte
// vector of the same bytes (either way round, and != too).
inline bool operator==(const ChunkBytes& a, const std::vector<uint8_t>& b) noexcept
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Received bytes. `time` always belongs to the LAST byte; cutting bytes off
// the end moves it back by timePerByte per byte cut.
struct CDataChunk {
    ChunkBytes bytes;
    double timePerByte = 0.0;
    CORVTime time;
    bool hasTimePerByte = false;

    CDataChunk(const uint8_t* data, std::size_t length, const CORVTime& time, double timePerByte = 0.0);

    // Keeps the first n bytes here and returns the rest as a new chunk that
    // ends with this chunk's old last byte (and so carries its old time).
    // n >= size returns an empty chunk and leaves this one as it was.
    std::shared_ptr<CDataChunk> Split(std::size_t n);

    // Appends the listed chunks in order; the time becomes that of the last.
    void Append(const std::vector<std::shared_ptr<CDataChunk>>& chunks);
};

}  // namespace Orv::IO

namespace Orv::IO::Provider {

// Bytes to send; an empty destination means the provider's default peer.
class CRawDataFrame {
public:
    CRawDataFrame(const uint8_t* data, std::size_t length, std::shared_ptr<IEndpointDefinition> destination);

    std::vector<uint8_t>& GetData() { return bytes; }
    const std::vector<uint8_t>& GetData() const { return bytes; }
    std::shared_ptr<IEndpointDefinition> GetDestination() const { return destination; }

    std::vector<uint8_t> bytes;
    std::shared_ptr<IEndpointDefinition> destination;
};

}  // namespace Orv::IO::Provider
