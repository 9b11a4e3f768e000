#pragma once
// Facts about the machine and the running suite, for diagnostics and for
// choosing a network interface: the IPv4 addresses and subnet masks of the
// adapters, the host, domain, user and computer names, free disk space, the
// process's descriptor count, a service's state, the power status, the
// working sets of the suite's processes; and the system-wide processor load.
//
// The adapters come from the INetworkAdapterSource of Network.h (a fixed
// list in tests); the names from an INetworkParamsSource, the system's
// (host name and resolver domain) unless a test installs one. The rest comes
// from platform/SystemStatus.h (/proc, /sys, statvfs); services from its
// service-manager stand-in, which knows none unless a test fills it.
//
// Process handles are pidfds (-1 for none); a handle names its process for
// good, also once the pid has been reused.

#include "foundation/system/Network.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class INetworkParamsSource {
public:
    virtual ~INetworkParamsSource() = default;
    // True with both names filled; false when the names cannot be read.
    virtual bool GetNetworkParams(std::string& hostName, std::string& domainName) = 0;
};

INetworkParamsSource& SystemNetworkParamsSource();
// Installs the source that QueryNetworkParams uses; null restores the
// system source. Returns the previous one.
INetworkParamsSource* SetNetworkParamsSource(INetworkParamsSource* source);

// The executables of suite slots 1 to 4 of OpenSuiteProcess. This system has
// three programs; slot 4 names none, so it never finds a process.
inline constexpr std::array<const char*, 4> kSuiteProcessNames = {"orv-driver", "orv-host-sim", "orv-device-sim",
                                                                 ""};

class CSysInfo {
public:
    CSysInfo();
    virtual ~CSysInfo();
    CSysInfo(const CSysInfo&) = delete;
    CSysInfo& operator=(const CSysInfo&) = delete;

    // Empties the adapter buffer and both lists, closes every process handle.
    void Reset();
    // Reads the adapters again (a 648-byte record first, then the size the
    // source asks for); addresses "0.0.0.0" and empty ones are left out.
    void QueryAdapters();
    // The address at index; every address joined by ", " for an index outside
    // the list; empty when there is none. Queries the adapters when none were read.
    std::string GetIpAddress(int index);
    // Both query the adapters when none were read yet. The array is emptied,
    // then filled; -1 when there is no address, else the count. Addresses and
    // masks stay paired by position.
    int GetIpAddresses(std::vector<std::string>& addresses);
    int GetSubnetMasks(std::vector<std::string>& masks);
    // Fills the host and domain names; on failure they stay as they were.
    void QueryNetworkParams();

    const std::string& GetHostName() const { return m_hostName; }
    const std::string& GetDomainName() const { return m_domainName; }

    // 1 when an element equals the text exactly.
    static int IsInList(const std::string& text, const std::vector<std::string>& list);
    // The effective user's name; empty when it has none.
    static std::string GetUserName();
    // The NetBIOS name (GetNetBiosName of Network.h); empty on failure.
    static std::string GetComputerName();
    // Bytes available to the caller on the volume of the folder (the current
    // folder when empty); 0.0 on failure.
    static double GetDiskFreeSpace(const std::string& folder);
    // The open descriptors of the process into handleCount; there are no GDI
    // objects, so gdiCount is 0 and the result 0 (1 needs both).
    static int GetHandleCounts(std::uint32_t& gdiCount, std::uint32_t& handleCount);
    // 1 with running set (running, continue pending, pause pending, paused)
    // when the service manager knows the service; 0 otherwise.
    static int GetServiceState(const std::string& serviceName, bool& running);
    // Both 255 first; 1 when the AC line status is known.
    static int GetPowerStatus(std::uint8_t& acLine, std::uint8_t& batteryFlag);

    // Slot 0 this process, slots 1 to 4 the first process running the slot's
    // executable of kSuiteProcessNames (file names compared ignoring case);
    // the handle, kept in the slot until Reset, or -1.
    int OpenSuiteProcess(int index);
    // The working set in bytes of the slot's process (opened when its slot is
    // empty); 0 when it cannot be opened or read.
    std::uint64_t GetProcessWorkingSet(int index);

private:
    std::vector<int> m_processHandles;
    std::vector<IpAdapterInfo> m_adapterBuffer;
    std::vector<std::string> m_ipAddresses;
    std::vector<std::string> m_subnetMasks;
    std::string m_hostName;
    std::string m_domainName;
};

// Where the processor load is read from: the system (/proc/stat and a
// monotonic clock) unless a test installs one.
class IProcessorTimesSource {
public:
    virtual ~IProcessorTimesSource() = default;
    // Milliseconds, wrapping at 2^32.
    virtual std::uint32_t TickCount() = 0;
    // The wall-clock time; 0 is never a valid answer.
    virtual std::uint64_t SystemTime() = 0;
    // Idle, kernel (idle included) and user times; false when unknown.
    virtual bool SystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user) = 0;
};
IProcessorTimesSource& SystemProcessorTimesSource();
// Installs the source of every meter and starts the shared sampling afresh
// (samples of different sources do not compare); null restores the system
// source. Returns the previous one.
IProcessorTimesSource* SetProcessorTimesSource(IProcessorTimesSource* source);

// The system-wide processor load, averaged over the last five samples taken
// at least 200 ms apart. The sampling state is shared by all meters and
// unguarded: one thread samples.
class CpuUsageMeter {
public:
    CpuUsageMeter();
    ~CpuUsageMeter() = default;
    CpuUsageMeter(const CpuUsageMeter&) = delete;
    CpuUsageMeter& operator=(const CpuUsageMeter&) = delete;

    // All 0 when the times cannot be read.
    void GetSystemTimes(std::uint64_t& idle, std::uint64_t& kernel, std::uint64_t& user);
    // The load in percent, 0..100; 0 for the first sample; the last result
    // within 200 ms of the last sample.
    std::uint16_t GetCpuUsage();
};
