/*
 * Reads kernel text files and C library calls afresh on each query and converts the result to
 * fixed units or codes; no reading is cached. Failure shows in the return value: false, -1, 0 or
 * empty. Two settings outlive a call: the power supply folder, guarded by a mutex, and the
 * installed service manager, held in an atomic pointer.
 */
#include "platform/SystemStatus.h"

#include "platform/Spawn.h"

#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Orv::Platform {

namespace {

// Trailing white space is cut so that callers can compare whole words such as "Mains". A file that
// cannot be read and a blank first line both give an empty string.
std::string FirstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// Keeps the numbered entries of a /proc listing and drops ".", ".." and named ones.
bool IsNumber(const char* text) {
    if (!*text) return false;
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    return true;
}

std::mutex g_powerMutex;
std::string g_powerRoot;

class NoServiceManager final : public IServiceManager {
public:
    Answer QueryServiceState(const std::string&, std::uint32_t&) override { return Answer::CannotOpenManager; }
};
// Borrowed, not owned: an installed manager must outlive its use.
std::atomic<IServiceManager*> g_serviceManager{nullptr};

}  // namespace

// The outputs are written only after all eight counters have parsed, so a failure leaves them
// untouched.
bool ReadSystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user) {
    std::ifstream in("/proc/stat");
    std::string label;
    std::uint64_t t[8] = {};  // user nice system idle iowait irq softirq steal
    if (!(in >> label) || label != "cpu") return false;
    for (std::uint64_t& v : t)
        if (!(in >> v)) return false;
    const long hz = sysconf(_SC_CLK_TCK);
    // Length of one clock tick in 100-ns units: at 100 ticks a second, 10,000,000 / 100 = 100,000,
    // which is also the fallback.
    const std::uint64_t unit = hz > 0 ? 10'000'000u / static_cast<std::uint64_t>(hz) : 100'000u;
    idle = (t[3] + t[4]) * unit;
    // Since idle is part of kernel, busy time is kernel - idle + user. With system 50, idle 900,
    // iowait 20, irq 3 and softirq 7 ticks, kernel is 980, idle 920, and 60 were busy.
    kernel = (t[2] + t[3] + t[4] + t[5] + t[6]) * unit;
    user = (t[0] + t[1]) * unit;
    return true;
}

std::uint32_t TickCount() noexcept {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits. Unsigned subtraction still measures across one wrap: 5 -
    // 4294967290 gives 11 ms.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint64_t SystemTimeAsFileTime() noexcept {
    // The 134,774 days from 1601 to 1970: 11,644,473,600 seconds of 10,000,000 units each.
    constexpr std::uint64_t kUnixEpochIn100ns = 116'444'736'000'000'000ull;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return kUnixEpochIn100ns + static_cast<std::uint64_t>(units > 0 ? units : 0);
}

int OpenDescriptorCount() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (IsNumber(entry->d_name)) ++count;
    closedir(dir);
    return count - 1;  // the listing's own descriptor
}

std::string EffectiveUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, hence the fallback size. The entry's strings lie in
    // this buffer, so the name is copied out before it goes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384u);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return {};
    return found->pw_name;
}

std::vector<pid_t> EnumerateProcesses() {
    std::vector<pid_t> pids;
    DIR* dir = opendir("/proc");
    if (!dir) return pids;
    while (const dirent* entry = readdir(dir))
        if (IsNumber(entry->d_name)) pids.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
    closedir(dir);
    return pids;
}

std::string ProcessExecutablePath(pid_t pid) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%d/exe", static_cast<int>(pid));
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length must come from n.
    return std::string(path, static_cast<std::size_t>(n));
}

std::uint64_t ProcessWorkingSet(int handle) {
    const pid_t pid = ProcessIdOfHandle(handle);
    if (pid <= 0) return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::uint64_t kib = 0;
    // "VmRSS:   2048 kB" gives 2048, as strtoull skips the blanks and stops at the unit; the
    // result is 2,097,152 bytes. Without such a line the result is 0.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) kib = std::strtoull(line.c_str() + 6, nullptr, 10);
    // Only when the process still lives did the pid name it while we read.
    if (!SignalProcess(handle, 0)) return 0;
    return kib * 1024u;
}

std::string PowerSupplyRoot() {
    std::lock_guard<std::mutex> lock(g_powerMutex);
    return g_powerRoot.empty() ? std::string("/sys/class/power_supply") : g_powerRoot;
}

void SetPowerSupplyRoot(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_powerMutex);
    g_powerRoot = folder;
}

bool ReadPowerStatus(std::uint8_t& acLine, std::uint8_t& batteryFlag) {
    acLine = kPowerUnknown;
    batteryFlag = kPowerUnknown;
    const std::string root = PowerSupplyRoot();
    DIR* dir = opendir(root.c_str());
    if (!dir) return false;
    std::vector<std::string> supplies;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') supplies.push_back(root + "/" + entry->d_name);
    closedir(dir);

    bool anySupply = false;
    bool haveMains = false;
    bool haveBattery = false;
    std::string batteryStatus;
    for (const std::string& supply : supplies) {
        const std::string type = FirstLineOf(supply + "/type");
        if (type == "Mains") {
            anySupply = true;
            haveMains = true;
            const std::string online = FirstLineOf(supply + "/online");
            // One online mains supply outweighs offline ones in either order: 0 then 1, or 1 then
            // 0, ends online.
            if (online == "1" && acLine != kAcLineOnline) acLine = kAcLineOnline;
            else if (online == "0" && acLine == kPowerUnknown) acLine = kAcLineOffline;
        } else if (type == "Battery" && !haveBattery) {
            anySupply = true;
            haveBattery = true;
            batteryStatus = FirstLineOf(supply + "/status");
            const std::string capacityText = FirstLineOf(supply + "/capacity");
            // Stays 0 for 33 to 66 percent, and when no capacity can be read.
            std::uint8_t flag = 0;
            if (!capacityText.empty()) {
                const long capacity = std::strtol(capacityText.c_str(), nullptr, 10);
                // Below 5 must be tested before below 33, or the critical bit would be lost: 3
                // percent gives 2 | 4 = 6, and 80 percent while charging gives 1 | 8 = 9.
                if (capacity > 66) flag = kBatteryHigh;
                else if (capacity < 5) flag = kBatteryLow | kBatteryCritical;
                else if (capacity < 33) flag = kBatteryLow;
            }
            if (batteryStatus == "Charging") flag |= kBatteryCharging;
            batteryFlag = flag;
        }
    }
    // Supplies of other types do not count, so a folder holding only those also ends here with
    // both values unknown.
    if (!anySupply) return false;
    if (!haveBattery) batteryFlag = kNoSystemBattery;
    // The battery speaks for the AC line only without a mains supply; "Full", for instance, then
    // means online. An empty status leaves it unknown.
    if (!haveMains && haveBattery && !batteryStatus.empty())
        acLine = batteryStatus == "Discharging" ? kAcLineOffline : kAcLineOnline;
    return true;
}

IServiceManager& CurrentServiceManager() {
    static NoServiceManager none;
    IServiceManager* installed = g_serviceManager.load();
    return installed ? *installed : none;
}

// Swaps in one atomic step. The result is null if the default was in use, and passing it back
// later restores that state.
IServiceManager* SetServiceManager(IServiceManager* manager) { return g_serviceManager.exchange(manager); }

}  // namespace Orv::Platform
