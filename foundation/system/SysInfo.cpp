/*
 * Answers questions about the machine and the suite's processes: addresses and names, disk space,
 * descriptors, services, power, memory and processor load. CSysInfo queries the adapters on first
 * use and keeps process handles in five slots; Reset drops both. Network names and processor times
 * come from exchangeable sources, with the system's own used when none is installed. The
 * CpuUsageMeter readings share one global sampling record, so a reading through one meter moves
 * the baseline for the others.
 */
#include "foundation/system/SysInfo.h"

#include "foundation/files/FileHelpers.h"
#include "foundation/system/SystemInfo.h"
#include "platform/Spawn.h"
#include "platform/SystemStatus.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// A field filled to its last byte has no closing zero; the search stays within the capacity and
// then takes the whole field.
std::string FieldText(const char* field, std::size_t capacity)
{
    const void* nul = std::memchr(field, 0, capacity);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : capacity);
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    // Text made of blanks alone has to leave here, because substr throws when it is given npos as
    // its start.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

class SystemParamsSource final : public INetworkParamsSource {
public:
    bool GetNetworkParams(std::string& hostName, std::string& domainName) override
    {
        std::uint32_t error = 0;
        const std::string full = GetFullHostName(&error);  // "host.domain", "host." without a domain
        if (full.empty()) return false;
        // The split is at the first dot: "pc.a.b" gives "pc" and "a.b", "pc." gives an empty
        // domain. Without a dot the whole text is the host name.
        const std::size_t dot = full.find('.');
        hostName = full.substr(0, dot);
        domainName = dot == std::string::npos ? std::string() : full.substr(dot + 1);
        return true;
    }
};

// Null stands for the system's source. The pointer is not owned, so an installed source must
// outlive its use.
std::atomic<INetworkParamsSource*> g_paramsSource{nullptr};

// An empty list gives -1, not 0, and the target is cleared in that case too.
int CopyList(const std::vector<std::string>& from, std::vector<std::string>& to)
{
    to.clear();
    if (from.empty()) return -1;
    to = from;
    return static_cast<int>(to.size());
}

}  // namespace

INetworkParamsSource& SystemNetworkParamsSource()
{
    static SystemParamsSource source;
    return source;
}

// Returns the source installed before, null for the system's own, so that the caller can put it
// back.
INetworkParamsSource* SetNetworkParamsSource(INetworkParamsSource* source)
{
    return g_paramsSource.exchange(source);
}

namespace {

constexpr std::size_t kProcessSlots = 5;

class SystemTimesSource final : public IProcessorTimesSource {
public:
    std::uint32_t TickCount() override { return Orv::Platform::TickCount(); }
    std::uint64_t SystemTime() override { return Orv::Platform::SystemTimeAsFileTime(); }
    bool SystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user) override
    {
        return Orv::Platform::ReadSystemTimes(idle, kernel, user);
    }
};

std::atomic<IProcessorTimesSource*> g_timesSource{nullptr};

IProcessorTimesSource& TimesSource()
{
    IProcessorTimesSource* installed = g_timesSource.load();
    return installed ? *installed : SystemProcessorTimesSource();
}

// The sampling state shared by every meter.
struct Sampling {
    std::uint32_t lastTick = 0;
    std::uint16_t lastResult = 0;
    // Zero means that no baseline has been taken yet; GetCpuUsage tests for it.
    std::uint64_t lastSystemTime = 0;
    std::uint64_t lastIdle = 0;
    std::uint64_t lastKernel = 0;
    std::uint64_t lastUser = 0;
    std::uint64_t ring[5] = {};
    // The slot written next. Together with held, the number of slots filled so far, it lets the
    // average leave out slots that have no value yet.
    std::size_t next = 0;
    std::size_t held = 0;
};
Sampling g_sampling;

}  // namespace

IProcessorTimesSource& SystemProcessorTimesSource()
{
    static SystemTimesSource source;
    return source;
}

// The record is cleared because counters of two sources cannot be compared. The tick is read after
// the exchange and so comes from the new source.
IProcessorTimesSource* SetProcessorTimesSource(IProcessorTimesSource* source)
{
    IProcessorTimesSource* previous = g_timesSource.exchange(source);
    g_sampling = Sampling{};
    g_sampling.lastTick = TimesSource().TickCount();
    return previous;
}

CSysInfo::CSysInfo() { Reset(); }

CSysInfo::~CSysInfo() { Reset(); }

// Setting each slot to -1 keeps a second Reset from closing a descriptor number that may by then
// belong to something else. The host and domain names are kept.
void CSysInfo::Reset()
{
    m_adapterBuffer.clear();
    m_ipAddresses.clear();
    m_subnetMasks.clear();
    for (int& handle : m_processHandles) {
        if (handle >= 0) ::close(handle);
        handle = -1;
    }
}

// Starts with Reset, so the process handles kept in the slots are closed as well, not just the
// address lists.
void CSysInfo::QueryAdapters()
{
    Reset();
    const OsVersionInfoEx version = GetOsVersionInfo();
    if (GetWindowsVersionCode(version.platformId, version.productType, version.majorVersion, version.minorVersion,
                              version.buildNumber) < 500)
        return;
    if (GetAdapters(m_adapterBuffer, false) <= 0) {
        Reset();
        return;
    }
    for (const IpAdapterInfo& adapter : m_adapterBuffer) {
        const IpAddrString& entry = adapter.ipAddressList;
        const std::string address = Trimmed(FieldText(entry.ipAddress, sizeof entry.ipAddress));
        const std::string mask = Trimmed(FieldText(entry.ipMask, sizeof entry.ipMask));
        // Address and mask are added in pairs, so the same index in both lists belongs to one
        // adapter. Skipped adapters leave no gap, hence an index here need not match the one in
        // the buffer.
        if (address.empty() || address == "0.0.0.0") continue;
        m_ipAddresses.push_back(address);
        m_subnetMasks.push_back(mask);
    }
}

// An index outside the list, such as -1, gives all addresses joined with ", ". The adapters are
// queried again as long as the buffer is empty.
std::string CSysInfo::GetIpAddress(int index)
{
    if (m_adapterBuffer.empty()) QueryAdapters();
    if (m_ipAddresses.empty()) return {};
    if (index >= 0 && static_cast<std::size_t>(index) < m_ipAddresses.size())
        return m_ipAddresses[static_cast<std::size_t>(index)];
    std::string all;
    for (const std::string& address : m_ipAddresses) {
        if (!all.empty()) all += ", ";
        all += address;
    }
    return all;
}

int CSysInfo::GetIpAddresses(std::vector<std::string>& addresses)
{
    if (m_adapterBuffer.empty()) QueryAdapters();
    return CopyList(m_ipAddresses, addresses);
}

int CSysInfo::GetSubnetMasks(std::vector<std::string>& masks)
{
    if (m_adapterBuffer.empty()) QueryAdapters();
    return CopyList(m_subnetMasks, masks);
}

// The names are read into locals first, so a source that fails halfway leaves the earlier names as
// they were.
void CSysInfo::QueryNetworkParams()
{
    INetworkParamsSource* installed = g_paramsSource.load();
    INetworkParamsSource& source = installed ? *installed : SystemNetworkParamsSource();
    std::string host, domain;
    if (!source.GetNetworkParams(host, domain)) return;
    m_hostName = host;
    m_domainName = domain;
}

int CSysInfo::IsInList(const std::string& text, const std::vector<std::string>& list)
{
    for (const std::string& element : list)
        if (element == text) return 1;
    return 0;
}

std::string CSysInfo::GetUserName() { return Orv::Platform::EffectiveUserName(); }

std::string CSysInfo::GetComputerName() { return GetNetBiosName(nullptr); }

// Counts the blocks open to unprivileged users, in units of the fragment size: 1000 blocks of 4096
// give 4096000. Multiplying as double avoids integer overflow. An empty folder means the current
// directory, and a failure gives 0.0, the same as a full volume.
double CSysInfo::GetDiskFreeSpace(const std::string& folder)
{
    struct statvfs volume {};
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &volume) != 0) return 0.0;
    return static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
}

int CSysInfo::GetHandleCounts(std::uint32_t& gdiCount, std::uint32_t& handleCount)
{
    gdiCount = 0;
    handleCount = 0;
    const int open = Orv::Platform::OpenDescriptorCount();
    if (open < 0) return 0;
    handleCount = static_cast<std::uint32_t>(open);
    return gdiCount != 0 ? 1 : 0;
}

// When the service manager does not answer Ok, running keeps the caller's value.
int CSysInfo::GetServiceState(const std::string& serviceName, bool& running)
{
    std::uint32_t state = 0;
    if (Orv::Platform::CurrentServiceManager().QueryServiceState(serviceName, state) !=
        Orv::Platform::IServiceManager::Answer::Ok)
        return 0;
    running = (state & 4u) != 0;
    return 1;
}

int CSysInfo::GetPowerStatus(std::uint8_t& acLine, std::uint8_t& batteryFlag)
{
    acLine = Orv::Platform::kPowerUnknown;
    batteryFlag = Orv::Platform::kPowerUnknown;
    if (!Orv::Platform::ReadPowerStatus(acLine, batteryFlag)) return 0;
    // The result depends on the power line alone; the battery flag may still be unknown when it is
    // 1.
    return acLine != Orv::Platform::kPowerUnknown ? 1 : 0;
}

// Index 0 is this process, 1 to 4 pick a name from kSuiteProcessNames. The slot keeps ownership of
// the returned handle, so the caller must not close it; another call for the same index closes it
// and searches anew.
int CSysInfo::OpenSuiteProcess(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kProcessSlots) return -1;
    if (m_processHandles.empty()) m_processHandles.assign(kProcessSlots, -1);
    int& slot = m_processHandles[static_cast<std::size_t>(index)];
    if (slot >= 0) ::close(slot);
    slot = -1;
    if (index == 0) {
        slot = Orv::Platform::OpenProcessHandle(::getpid());
        return slot;
    }
    const std::string name = kSuiteProcessNames[static_cast<std::size_t>(index - 1)];
    if (name.empty()) return -1;
    for (const pid_t pid : Orv::Platform::EnumerateProcesses()) {
        // The handle is opened before the path is read and probed with signal 0 afterwards. If the
        // process still exists then, its pid cannot have been reused in between, so path and
        // handle belong together.
        const int handle = Orv::Platform::OpenProcessHandle(pid);
        if (handle < 0) continue;
        const std::string path = Orv::Platform::ProcessExecutablePath(pid);
        // A pid reused between the listing and the open names another program.
        if (!path.empty() && EqualNoCase(ExtractFileName(path), name) && Orv::Platform::SignalProcess(handle, 0)) {
            slot = handle;
            return slot;
        }
        ::close(handle);
    }
    return -1;
}

std::uint64_t CSysInfo::GetProcessWorkingSet(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= kProcessSlots) return 0;
    // The process list is searched only while the slot holds no handle.
    if (m_processHandles.empty() || m_processHandles[static_cast<std::size_t>(index)] < 0)
        OpenSuiteProcess(index);
    if (m_processHandles.empty()) return 0;
    return Orv::Platform::ProcessWorkingSet(m_processHandles[static_cast<std::size_t>(index)]);
}

// Moves the shared tick, so a new meter also postpones the next sample of the meters already in
// use.
CpuUsageMeter::CpuUsageMeter() { g_sampling.lastTick = TimesSource().TickCount(); }

void CpuUsageMeter::GetSystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user)
{
    idle = kernel = user = 0;
    // A failing source may have stored some of the values, so all three are set back to zero.
    if (!TimesSource().SystemTimes(idle, kernel, user)) idle = kernel = user = 0;
}

std::uint16_t CpuUsageMeter::GetCpuUsage()
{
    IProcessorTimesSource& source = TimesSource();
    Sampling& s = g_sampling;
    const std::uint32_t tick = source.TickCount();
    // Samples at most 200 ticks apart repeat the last result. The unsigned difference survives a
    // wrap of the counter: from 0xFFFFFF9C to 100 it is 200.
    if (((tick - s.lastTick) & 0x7FFFFFFFu) <= 200u) return s.lastResult;

    const std::uint64_t now = source.SystemTime();
    std::uint64_t idle = 0, kernel = 0, user = 0;
    GetSystemTimes(idle, kernel, user);
    // The first sample has nothing to compare with; it sets the baseline, reports 0 and stays out
    // of the ring.
    if (s.lastSystemTime == 0) {
        s.lastIdle = idle;
        s.lastKernel = kernel;
        s.lastUser = user;
        s.lastSystemTime = now;
        s.lastResult = 0;
        s.lastTick = tick;
        return 0;
    }
    // Unsigned deltas: a counter that went back gives a wild total, clamped below.
    const std::int64_t total = static_cast<std::int64_t>(kernel - s.lastKernel) +
                               static_cast<std::int64_t>(user - s.lastUser);
    // The kernel time has to include the idle time for this sum to work: kernel +800, user +200
    // and idle +700 give a total of 1000 and a load of 300 * 100 / 1000 = 30. A total of 0 would
    // divide by zero and counts as no load.
    const std::int64_t idleDelta = static_cast<std::int64_t>(idle - s.lastIdle);
    std::int64_t load = total == 0 ? 0 : (total - idleDelta) * 100 / total;
    load = std::clamp<std::int64_t>(load, 0, 100);
    s.lastIdle = idle;
    s.lastKernel = kernel;
    s.lastUser = user;
    s.lastSystemTime = now;

    // The result is the mean of the last five loads at most, rounded down: 30 and then 50 give 80
    // / 2 = 40. The sixth load overwrites the first.
    s.ring[s.next] = static_cast<std::uint64_t>(load);
    s.next = (s.next + 1) % 5;
    if (s.held < 5) ++s.held;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < s.held; ++i) sum += s.ring[i];
    s.lastResult = static_cast<std::uint16_t>(sum / s.held);
    s.lastTick = tick;
    return s.lastResult;
}
