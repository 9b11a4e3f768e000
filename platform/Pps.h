#pragma once
// Stand-in for the PPS time library: the PPS-disciplined UTC time.
//
// By default the PPS time is the system clock (UTC), always valid, and the
// counters of GetPpsTimeEx are the performance counter (CLOCK_MONOTONIC_RAW in
// nanoseconds, frequency 1e9; platform/PerformanceCounter.h).
//
// A test or the host simulator switches what every process reads:
//   PpsControl pps("orv_sim_1234_PPS");            // a named control mapping
//   setenv(PpsControl::kEnvironmentVariable, pps.Name().c_str(), 1);  // and in the
//                                                  // environment of the children
//   pps.SetNoPps();                                // year 0, IsPpsValid() false
//   pps.SetFixedTime(st);                          // always st, valid
//   pps.UseSystemClock();                          // back to the default
// Readers look up the variable "ORV_PPS_CONTROL" once, at their first call, and
// follow the mapping it names; without the variable, or while that mapping does
// not exist, they use the default. A process that changes the variable itself
// calls ReadPpsEnvironmentAgain(). A control applies while its PpsControl
// object lives.

#include "platform/FileMapping.h"
#include "platform/SystemTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orv::Platform {

// The last PPS-disciplined time in UTC; all fields 0 (year 0) when there is none.
SYSTEMTIME GetPpsTime();
// The same time, the performance counter at that time and its frequency, and
// the system's own UTC time at the call. Returns IsPpsValid().
bool GetPpsTimeEx(SYSTEMTIME* ppsTime, std::int64_t* counter, std::int64_t* frequency, SYSTEMTIME* systemTime);
// True while a PPS-disciplined time is available.
bool IsPpsValid();
// The next reader looks up "ORV_PPS_CONTROL" again (after this process changed it).
void ReadPpsEnvironmentAgain();

enum class PpsMode : std::uint32_t { SystemClock = 0, NoPps = 1, FixedTime = 2 };

class PpsControl {
public:
    static constexpr const char* kEnvironmentVariable = "ORV_PPS_CONTROL";

    // Creates the control mapping (or opens it), in the default mode.
    explicit PpsControl(std::string_view name);
    // Puts the mode back to the system clock.
    ~PpsControl();
    PpsControl(const PpsControl&) = delete;
    PpsControl& operator=(const PpsControl&) = delete;

    void UseSystemClock();
    void SetNoPps();
    void SetFixedTime(const SYSTEMTIME& time);
    PpsMode Mode() const;
    const std::string& Name() const noexcept { return mapping_.Name(); }

private:
    void Store(PpsMode mode, const SYSTEMTIME& time);
    NamedFileMapping mapping_;
};

}  // namespace Orv::Platform
