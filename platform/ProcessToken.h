#pragma once
// Process identities that survive pid reuse, for recording who holds a shared
// resource and finding out later whether that process still runs.
//
// A token is the process id (low 32 bits) and the low 32 bits of the process's
// start time in clock ticks since boot (high 32 bits), as /proc/<pid>/stat gives
// them. A token is never 0.

#include <cstdint>
#include <optional>

namespace Orv::Platform {

// The calling process's token (recomputed after fork()).
std::uint64_t CurrentProcessToken() noexcept;
// False once the process has ended (a zombie counts as ended) or its pid now
// belongs to another process; true when it cannot be told (no /proc access).
bool IsProcessAlive(std::uint64_t token) noexcept;
// When a process started, in clock ticks (sysconf(_SC_CLK_TCK)) after boot,
// as /proc/<pid>/stat gives it (a zombie's too); none when it cannot be read.
std::optional<std::uint64_t> ProcessStartTicks(std::int32_t pid) noexcept;
inline std::int32_t ProcessIdOfToken(std::uint64_t token) noexcept {
    return static_cast<std::int32_t>(token & 0xFFFFFFFFu);
}

}  // namespace Orv::Platform
