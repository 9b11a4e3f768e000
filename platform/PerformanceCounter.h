#pragma once
// The high-resolution counter: CLOCK_MONOTONIC_RAW in nanoseconds, so the
// frequency is 1e9 counts per second. The PPS stand-in (platform/Pps.h) gives
// its counters on the same clock.

#include <cstdint>

namespace Orv::Platform {

std::int64_t QueryPerformanceCounter() noexcept;
std::int64_t QueryPerformanceFrequency() noexcept;

}  // namespace Orv::Platform
