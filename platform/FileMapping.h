#pragma once
// Named file mappings: shared memory that processes open by name.
//
//   bool created = false;
//   auto m = NamedFileMapping::CreateOrOpen("name_MNGT", 8, &created);
//   m.Data(), m.Size()        // the whole mapping, read/write, 64-byte aligned
//
// A new mapping is zero-filled and its memory committed (a full /dev/shm is an
// error here, not a SIGBUS later). An existing mapping keeps its size: opening
// it with a larger size than it has is an error (errc::invalid_argument),
// checked before mapping; with a smaller or equal size it is mapped whole and
// Size() tells its real size. Naming, lifetime and errors: platform/KernelObjects.h.

#include "platform/KernelObjects.h"
#include "platform/detail/SharedObject.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Orv::Platform {

class NamedFileMapping {
public:
    NamedFileMapping() = default;  // no mapping: Data() is null, Size() 0
    // Opens the mapping, or creates it with `size` (> 0) zero bytes; *created
    // tells which.
    static NamedFileMapping CreateOrOpen(std::string_view name, std::size_t size, bool* created = nullptr);
    // Opens an existing mapping of at least minimumSize bytes (0: any).
    static NamedFileMapping Open(std::string_view name, std::size_t minimumSize = 0);

    bool IsValid() const noexcept { return object_.IsOpen(); }
    explicit operator bool() const noexcept { return IsValid(); }
    void* Data() const noexcept { return object_.Payload(); }
    std::size_t Size() const noexcept { return object_.PayloadSize(); }
    const std::string& Name() const noexcept { return object_.Name(); }
    std::int32_t OpenCount() const noexcept { return object_.OpenCount(); }
    void Close() noexcept { object_.Close(); }

private:
    detail::SharedObject object_;
};

}  // namespace Orv::Platform
