#pragma once
// Facts about the machine and its processes, read from /proc and /sys: the
// Linux counterparts of the system queries behind the system information
// report (foundation/system/SysInfo.h).

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orv::Platform {

// ---- processor times ---------------------------------------------------------
// System-wide times in 100-ns units from the "cpu" line of /proc/stat. The
// kernel time includes the idle time (idle and iowait), as the system-times
// query of the suite's original platform reports it; steal time counts as
// neither. False when /proc/stat cannot be read.
bool ReadSystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user);
// Milliseconds of a monotonic clock, wrapping at 2^32.
std::uint32_t TickCount() noexcept;
// The wall-clock time in 100-ns units since 1601-01-01 (never 0).
std::uint64_t SystemTimeAsFileTime() noexcept;

// ---- this process --------------------------------------------------------------
// The number of open descriptors of this process; -1 when it cannot be read.
int OpenDescriptorCount();
// The name of the effective user; empty when it has none.
std::string EffectiveUserName();

// ---- processes -----------------------------------------------------------------
// The ids of all processes in /proc (no limit on their number).
std::vector<pid_t> EnumerateProcesses();
// The path of a process's executable; empty when it cannot be read (ended,
// or another user's process).
std::string ProcessExecutablePath(pid_t pid);
// The resident set of the process behind a pidfd in bytes; 0 when it has
// ended or cannot be read.
std::uint64_t ProcessWorkingSet(int handle);

// ---- power -----------------------------------------------------------------------
// The folder of power supplies, /sys/class/power_supply unless a test set
// another; an empty folder restores it.
std::string PowerSupplyRoot();
void SetPowerSupplyRoot(const std::string& folder);

inline constexpr std::uint8_t kAcLineOffline = 0;
inline constexpr std::uint8_t kAcLineOnline = 1;
inline constexpr std::uint8_t kPowerUnknown = 255;
inline constexpr std::uint8_t kBatteryHigh = 1;
inline constexpr std::uint8_t kBatteryLow = 2;
inline constexpr std::uint8_t kBatteryCritical = 4;
inline constexpr std::uint8_t kBatteryCharging = 8;
inline constexpr std::uint8_t kNoSystemBattery = 128;

// From the supplies of the root: the AC line from a "Mains" supply's "online"
// (else from a battery's "status": "Discharging" offline, otherwise online);
// the battery flag from the first "Battery" supply's "capacity" (above 66 high,
// below 33 low, below 5 critical) and "status" ("Charging" adds the charging
// bit), or "no system battery" when there is none. False with both 255 when
// the root cannot be read or holds no supply.
bool ReadPowerStatus(std::uint8_t& acLine, std::uint8_t& batteryFlag);

// ---- services ------------------------------------------------------------------
// Service states as the service manager reports them.
inline constexpr std::uint32_t kServiceStopped = 1;
inline constexpr std::uint32_t kServiceStartPending = 2;
inline constexpr std::uint32_t kServiceStopPending = 3;
inline constexpr std::uint32_t kServiceRunning = 4;
inline constexpr std::uint32_t kServiceContinuePending = 5;
inline constexpr std::uint32_t kServicePausePending = 6;
inline constexpr std::uint32_t kServicePaused = 7;

// There is no service manager here: the default one cannot be opened; tests
// install one that knows services.
class IServiceManager {
public:
    enum class Answer { Ok, CannotOpenManager, CannotOpenService, CannotQueryStatus };
    virtual ~IServiceManager() = default;
    virtual Answer QueryServiceState(const std::string& name, std::uint32_t& currentState) = 0;
};
IServiceManager& CurrentServiceManager();
// Null restores the default; returns the previous one.
IServiceManager* SetServiceManager(IServiceManager* manager);

}  // namespace Orv::Platform
