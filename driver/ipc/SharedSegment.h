#pragma once
// One named shared-memory segment of a buffer: a file mapping of the whole
// segment, created or opened under the construction mutex segment name +
// "CTOR_MUX", so that creating and filling a segment is one step for every
// process that uses the name. A segment of size 0 maps nothing.

#include "platform/FileMapping.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orv {

class SharedSegment {
public:
    SharedSegment() = default;

    // Opens the segment, creating it with `size` bytes when it does not exist:
    // filled from `initial` (size bytes) when given, else zero. An existing
    // segment is left as it is. Throws std::runtime_error
    // "Could not create shared memory: <name>".
    static SharedSegment CreateOrOpen(const std::string& name, std::size_t size, const void* initial = nullptr);
    // Opens an existing segment of at least minimumSize bytes without creating
    // it and without waiting; an empty segment when there is none.
    static SharedSegment OpenExisting(const std::string& name, std::size_t minimumSize) noexcept;

    bool IsOpen() const noexcept { return mapping_.IsValid(); }
    std::uint8_t* Data() const noexcept { return static_cast<std::uint8_t*>(mapping_.Data()); }
    // The size of the mapping (at least the size asked for).
    std::size_t Size() const noexcept { return mapping_.Size(); }
    bool WasCreated() const noexcept { return created_; }
    void Close() noexcept { mapping_.Close(); }

private:
    Platform::NamedFileMapping mapping_;
    bool created_ = false;
};

}  // namespace Orv
