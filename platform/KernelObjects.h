#pragma once
// Named kernel objects shared between processes: what every kind has in common.
//
// Kinds: NamedEvent (platform/NamedEvent.h), NamedMutex (platform/NamedMutex.h),
// NamedSemaphore (platform/NamedSemaphore.h) and NamedFileMapping
// (platform/FileMapping.h). Each object is one POSIX shared-memory object,
// /dev/shm/orv.<tag>.<name>:
//   - <tag> is "evt", "mtx", "sem" or "map", so an event and a mapping may
//     share a name without meeting;
//   - <name> is the caller's name with every byte outside [A-Za-z0-9._-]
//     written as %XX ('/' becomes %2F); a result longer than the system allows
//     keeps its head and ends in "~" and a 64-bit hash of the whole name.
//   Names are case-sensitive; an empty name is refused.
//
// Lifetime is that of the host link's original platform: an object lives while
// any process holds a handle on it, and the last handle closed removes it.
//   - Every open handle holds a shared record lock on its object, so the kernel
//     knows the live holders even when a process is killed (-9). The object's
//     header keeps an open count as well (OpenCount(), for diagnosis).
//   - Opening survives a race with a removal: a process that opened the name
//     just before the last closer removed it opens it again, afresh.
//   - An object whose holders are all dead (left by a killed run) is found when
//     it is next opened and reinitialised as if new (the opener is told it was
//     created); ReclaimAbandonedObjects() removes such objects without opening.
//   - Handles do not cross fork(): in the child an inherited handle still
//     reaches the object's memory but does not hold the object (its descriptor
//     is closed at the fork); a child opens by name what it needs to hold.
//
// Waits follow the Win32 conventions the callers expect: time-outs in
// milliseconds, INFINITE for no limit and 0 to poll; results WAIT_OBJECT_0
// (+ index for several events), WAIT_ABANDONED (a mutex whose owner died),
// WAIT_TIMEOUT (258) or WAIT_FAILED. Creating or opening throws
// std::system_error whose text names the object (errc::no_such_file_or_directory
// for Open of a name that does not exist).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Orv::Platform {

inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr std::uint32_t WAIT_OBJECT_0 = 0;
inline constexpr std::uint32_t WAIT_ABANDONED = 0x80;
inline constexpr std::uint32_t WAIT_TIMEOUT = 258;
inline constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFFu;

enum class ObjectKind : std::uint16_t { Event = 1, Mutex = 2, Semaphore = 3, FileMapping = 4 };

// The POSIX shared-memory name ("/orv.<tag>.<escaped name>") of an object.
std::string PosixObjectName(ObjectKind kind, std::string_view name);

// Removes every object whose caller-side name begins with namePrefix (all when
// empty) and that no live process holds (the leftovers of killed runs).
// Objects in use are never touched. Returns how many were removed.
std::size_t ReclaimAbandonedObjects(std::string_view namePrefix = {});
// The same for every object that no live process holds, but for those that
// `keep` claims, given the caller-side name (an over-long one up to its hash)
// and the object's last change (its file's modification time).
std::size_t ReclaimAbandonedObjectsExcept(
    const std::function<bool(std::string_view name, std::int64_t modifiedUnixNs)>& keep);

}  // namespace Orv::Platform
