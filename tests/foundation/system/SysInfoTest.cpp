/*
 * Checks CSysInfo and CpuUsageMeter, partly with fixed input and partly against figures read from
 * the running system. Fixed sources for adapters, network parameters, services and processor times
 * replace the process-wide ones while they are in scope, so their scope decides what a query sees.
 * CSysInfo keeps what it has read, both adapter data and process handles, until Reset, and several
 * tests depend on that. The power supply tests write a small folder tree and point the platform
 * layer at it.
 */
#include "foundation/system/SysInfo.h"

#include "tests/support/FixedNetworkSources.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using OrvTest::MakeAdapter;
using Strings = std::vector<std::string>;

TEST(SysInfo, AddressesAndMasksStayPairedWithoutEmptyAndZeroAddresses)
{
    // Two of the four records are usable: the zero and the empty address drop out, the wireless
    // adapter counts, and blanks around the texts are trimmed. CSysInfo isn't given the source, so
    // creating it is what puts it in force.
    OrvTest::FixedAdapterSource source({MakeAdapter("192.168.1.5", "255.255.255.0"),
                                        MakeAdapter("0.0.0.0", "0.0.0.0"), MakeAdapter("", "255.0.0.0"),
                                        MakeAdapter(" 10.1.0.7 ", "255.255.0.0 ", kAdapterTypeWireless)});
    CSysInfo info;
    Strings addresses{"stale"};
    Strings masks{"stale"};
    EXPECT_EQ(info.GetIpAddresses(addresses), 2);
    EXPECT_EQ(info.GetSubnetMasks(masks), 2);
    EXPECT_EQ(addresses, (Strings{"192.168.1.5", "10.1.0.7"}));
    EXPECT_EQ(masks, (Strings{"255.255.255.0", "255.255.0.0"}));
}

TEST(SysInfo, NoUsableAddressGivesMinusOneAndEmptiesTheArray)
{
    // Having no adapter at all and having one without a usable address must look the same to the
    // caller: -1, not 0.
    for (const auto& adapters : {std::vector<IpAdapterInfo>{}, std::vector{MakeAdapter("0.0.0.0", "0.0.0.0")}}) {
        OrvTest::FixedAdapterSource source(adapters);
        CSysInfo info;
        Strings addresses{"stale"};
        Strings masks{"stale"};
        EXPECT_EQ(info.GetIpAddresses(addresses), -1);
        EXPECT_EQ(info.GetSubnetMasks(masks), -1);
        EXPECT_TRUE(addresses.empty());
        EXPECT_TRUE(masks.empty());
    }
}

TEST(SysInfo, AdaptersAreReadOnceUntilReset)
{
    CSysInfo info;
    Strings addresses;
    {
        // This source ends with the block, so the address seen again below can only come from what
        // info has kept.
        OrvTest::FixedAdapterSource first({MakeAdapter("10.0.0.1", "255.0.0.0")});
        EXPECT_EQ(info.GetIpAddresses(addresses), 1);
    }
    OrvTest::FixedAdapterSource second({MakeAdapter("10.0.0.2", "255.0.0.0"), MakeAdapter("10.0.0.3", "255.0.0.0")});
    // The second source is in force by now, but info doesn't ask it before Reset.
    info.GetIpAddresses(addresses);
    EXPECT_EQ(addresses, Strings{"10.0.0.1"});
    info.Reset();
    EXPECT_EQ(info.GetIpAddresses(addresses), 2);
}

TEST(SysInfo, NetworkParamsFillHostAndDomainAndKeepThemOnFailure)
{
    CSysInfo info;
    {
        OrvTest::FixedParamsSource params("survey-pc", "vessel.local");
        info.QueryNetworkParams();
        EXPECT_EQ(info.GetHostName(), "survey-pc");
        EXPECT_EQ(info.GetDomainName(), "vessel.local");
    }
    // The third argument makes the query fail; the names from the successful query must survive
    // it.
    OrvTest::FixedParamsSource failing("", "", false);
    info.QueryNetworkParams();
    EXPECT_EQ(info.GetHostName(), "survey-pc");
}

TEST(SysInfo, SystemHostNameIsTheShortHostName)
{
    char name[256] = {};
    // Passing one byte less than the zeroed array holds leaves a terminator even if the name is
    // cut short.
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const std::string full = name;
    CSysInfo info;
    info.QueryNetworkParams();
    // For "pc.example" this is "pc". Without a dot find returns npos and substr keeps the whole
    // name.
    EXPECT_EQ(info.GetHostName(), full.substr(0, full.find('.')));
}

}  // namespace

// ---- the rest of the report -------------------------------------------------------------

#include "platform/Spawn.h"
#include "platform/SystemStatus.h"
#include "tests/platform/CrossProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

namespace fs = std::filesystem;
using OrvTest::MakeAdapter;
using Strings = std::vector<std::string>;

TEST(SysInfo, GetIpAddressByIndex)
{
    {
        OrvTest::FixedAdapterSource zero({MakeAdapter("0.0.0.0", "0.0.0.0")});
        CSysInfo info;
        // With no usable address the index doesn't matter and the text is empty.
        for (const int index : {-1, 0, 1}) EXPECT_EQ(info.GetIpAddress(index), "") << index;
    }
    OrvTest::FixedAdapterSource three({MakeAdapter("10.0.0.1", "255.0.0.0"), MakeAdapter("0.0.0.0", "0.0.0.0"),
                                       MakeAdapter("192.168.2.9", "255.255.255.0"),
                                       MakeAdapter("172.16.0.3", "255.255.0.0")});
    CSysInfo info;
    const struct {
        int index;
        const char* address;
    } cases[] = {{0, "10.0.0.1"},
                 {1, "192.168.2.9"},
                 {2, "172.16.0.3"},
                 {-1, "10.0.0.1, 192.168.2.9, 172.16.0.3"},
                 {3, "10.0.0.1, 192.168.2.9, 172.16.0.3"},
                 {1000, "10.0.0.1, 192.168.2.9, 172.16.0.3"}};
    for (const auto& c : cases) EXPECT_EQ(info.GetIpAddress(c.index), c.address) << c.index;
    Strings masks;
    EXPECT_EQ(info.GetSubnetMasks(masks), 3);
    EXPECT_EQ(masks[1], "255.255.255.0");
}

TEST(SysInfo, IsInListIsExact)
{
    const Strings list{"eth0", "Wlan0"};
    EXPECT_EQ(CSysInfo::IsInList("eth0", list), 1);
    // Neither a difference in case nor a leading part, as in the next check, counts as a match.
    EXPECT_EQ(CSysInfo::IsInList("wlan0", list), 0);
    EXPECT_EQ(CSysInfo::IsInList("eth", list), 0);
    EXPECT_EQ(CSysInfo::IsInList("", {}), 0);
}

TEST(SysInfo, NamesOfTheMachineAndUser)
{
    EXPECT_FALSE(CSysInfo::GetUserName().empty());
    const std::string computer = CSysInfo::GetComputerName();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u);
    // Both names must come from the same rule, which also explains the limit of 15 characters. The
    // error output may be null.
    EXPECT_EQ(computer, GetNetBiosName(nullptr));
}

TEST(SysInfo, DiskFreeSpaceAgreesWithStatvfs)
{
    const fs::path folder = fs::temp_directory_path();
    struct statvfs volume {};
    ASSERT_EQ(statvfs(folder.c_str(), &volume), 0);
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize, so space reserved
    // for root is left out.
    const double expected = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
    const double free = CSysInfo::GetDiskFreeSpace(folder.string());
    EXPECT_GT(free, 0.0);
    // Other writers on the volume move it a little between the two reads.
    EXPECT_LT(std::fabs(free - expected), 256.0 * 1024 * 1024);
    EXPECT_GT(CSysInfo::GetDiskFreeSpace(""), 0.0);
    // 0 also stands for a folder that can't be queried, so it doesn't have to mean a full volume.
    EXPECT_EQ(CSysInfo::GetDiskFreeSpace("/nonexistent/orv/folder"), 0.0);
}

TEST(SysInfo, HandleCountGrowsByOneForAnOpenFileAndThereAreNoGdiObjects)
{
    std::uint32_t gdi = 99, before = 0, after = 0;
    // The result is 0 although the handle count is valid; callers have to look at the outputs.
    EXPECT_EQ(CSysInfo::GetHandleCounts(gdi, before), 0);  // no GDI count, so 0
    EXPECT_EQ(gdi, 0u);
    EXPECT_GT(before, 2u);
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Counted while the file is still open. The exact difference of one holds as long as nothing
    // else in the process opens or closes a descriptor in between.
    CSysInfo::GetHandleCounts(gdi, after);
    close(fd);
    EXPECT_EQ(after, before + 1);
}

// Installs itself on construction and puts the earlier manager back on destruction, so instances
// must end in the reverse order of their creation.
class FixedServiceManager : public Orv::Platform::IServiceManager {
public:
    explicit FixedServiceManager(std::map<std::string, std::uint32_t> states) : m_states(std::move(states))
    {
        m_previous = Orv::Platform::SetServiceManager(this);
    }
    ~FixedServiceManager() override { Orv::Platform::SetServiceManager(m_previous); }
    Answer QueryServiceState(const std::string& name, std::uint32_t& state) override
    {
        // This name stands for a service that can be opened but not asked for its state, a failure
        // apart from an unknown name.
        if (name == "unreadable") return Answer::CannotQueryStatus;
        const auto found = m_states.find(name);
        if (found == m_states.end()) return Answer::CannotOpenService;
        state = found->second;
        return Answer::Ok;
    }

private:
    std::map<std::string, std::uint32_t> m_states;
    IServiceManager* m_previous = nullptr;
};

TEST(SysInfo, ServiceStateThroughTheServiceManager)
{
    bool running = true;
    EXPECT_EQ(CSysInfo::GetServiceState("anything", running), 0);  // no manager by default
    using namespace Orv::Platform;
    // Covers the seven service states of Windows.
    FixedServiceManager manager({{"stopped", kServiceStopped},
                                 {"starting", kServiceStartPending},
                                 {"stopping", kServiceStopPending},
                                 {"running", kServiceRunning},
                                 {"continuing", kServiceContinuePending},
                                 {"pausing", kServicePausePending},
                                 {"paused", kServicePaused}});
    // Continuing, pausing and paused count as running, while starting and stopping don't. For the
    // two failing names the flag keeps the false it starts with.
    const struct {
        const char* name;
        int result;
        bool running;
    } cases[] = {{"stopped", 1, false},  {"starting", 1, false},  {"stopping", 1, false}, {"running", 1, true},
                 {"continuing", 1, true}, {"pausing", 1, true},    {"paused", 1, true},    {"unknown", 0, false},
                 {"unreadable", 0, false}};
    for (const auto& c : cases) {
        bool isRunning = false;
        EXPECT_EQ(CSysInfo::GetServiceState(c.name, isRunning), c.result) << c.name;
        EXPECT_EQ(isRunning, c.running) << c.name;
    }
}

// Builds a folder laid out like the power supply folder of Linux sysfs and makes it the root for
// the queries while it exists.
class PowerFolder {
public:
    PowerFolder() : m_root(fs::temp_directory_path() / OrvTest::UniqueName("power"))
    {
        fs::create_directories(m_root);
        Orv::Platform::SetPowerSupplyRoot(m_root.string());
    }
    ~PowerFolder()
    {
        // The default root is put back before the folder goes, so that no query is left pointing
        // at a deleted path.
        Orv::Platform::SetPowerSupplyRoot({});
        fs::remove_all(m_root);
    }
    // One folder for each supply, with one file per attribute that ends in a line feed as in
    // sysfs.
    void Supply(const std::string& name, const std::map<std::string, std::string>& files)
    {
        fs::create_directories(m_root / name);
        for (const auto& [file, text] : files) std::ofstream(m_root / name / file) << text << "\n";
    }
    // Leaves the root set to a path that no longer exists; the destructor copes with the missing
    // folder.
    void Remove() { fs::remove_all(m_root); }

private:
    fs::path m_root;
};

TEST(SysInfo, PowerStatusFromThePowerSupplyFolder)
{
    using Files = std::map<std::string, std::string>;
    // The battery value adds up flags: 1 high, 2 low, 4 critical, 8 charging, and 128 for no
    // battery. At 20 % and charging it is 2 | 8 = 10, at 3 % it is 2 | 4 = 6, and at 50 % no flag
    // is set. Without a mains entry the line state follows the battery: discharging means 0, full
    // means 1. If neither kind of supply is found, both values are 255 and the result is 0.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, Files>> supplies;
        int result;
        int acLine;
        int battery;
    } cases[] = {
        {"empty folder", {}, 0, 255, 255},
        {"mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, 1, 1, 128},
        {"on battery",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Discharging"}}}},
         1, 0, 1},
        {"charging low",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "20"}, {"status", "Charging"}}}},
         1, 1, 2 | 8},
        {"critical, no mains entry", {{"BAT1", {{"type", "Battery"}, {"capacity", "3"}, {"status", "Discharging"}}}},
         1, 0, 2 | 4},
        {"middle, full", {{"BAT1", {{"type", "Battery"}, {"capacity", "50"}, {"status", "Full"}}}}, 1, 1, 0},
        {"other supply kinds only", {{"usb", {{"type", "USB"}}}}, 0, 255, 255},
    };
    for (const auto& c : cases) {
        // A new folder for each row, so supplies of the row before can't leak in.
        PowerFolder folder;
        for (const auto& [name, files] : c.supplies) folder.Supply(name, files);
        std::uint8_t ac = 0, battery = 0;
        EXPECT_EQ(CSysInfo::GetPowerStatus(ac, battery), c.result) << c.what;
        EXPECT_EQ(ac, c.acLine) << c.what;
        EXPECT_EQ(battery, c.battery) << c.what;
    }
    PowerFolder none;
    none.Remove();
    // Both start at 0, so the 255 below must be written even though the root is missing.
    std::uint8_t ac = 0, battery = 0;
    EXPECT_EQ(CSysInfo::GetPowerStatus(ac, battery), 0);
    EXPECT_EQ(ac, 255);
    EXPECT_EQ(battery, 255);
}

// Compares the file name of the executable and not the full path, so a copy in another folder
// counts as well.
bool NameIsRunning(const std::string& name)
{
    for (const pid_t pid : Orv::Platform::EnumerateProcesses())
        if (fs::path(Orv::Platform::ProcessExecutablePath(pid)).filename() == name) return true;
    return false;
}

TEST(SysInfo, OpenSuiteProcessFindsAHelperUnderASlotName)
{
    OrvTest::Watchdog watchdog(60);
    // A slot whose program nobody else runs now, so the first match is ours.
    int slot = 0;
    // Slots start at 1 and the name table at 0, hence i - 1. The loop stops at the first free
    // slot, and 0 means that none was free.
    for (int i = 1; i <= 3 && slot == 0; ++i)
        if (!NameIsRunning(kSuiteProcessNames[static_cast<std::size_t>(i - 1)])) slot = i;
    if (slot == 0) GTEST_SKIP() << "every suite program is running on this machine";
    const std::string name = kSuiteProcessNames[static_cast<std::size_t>(slot - 1)];

    const fs::path folder = fs::temp_directory_path() / OrvTest::UniqueName();
    fs::create_directories(folder);
    // The program is found by its file name, so a copy of the child under the suite's name passes
    // for it.
    fs::copy_file(ORV_SPAWN_CHILD, folder / name);
    Orv::Platform::SpawnOptions options;
    options.program = (folder / name).string();
    // The first argument is the program itself, by the usual convention; the child's commands
    // start after it.
    options.arguments = {options.program, "sleep", "30000"};
    const Orv::Platform::SpawnedProcess helper = Orv::Platform::SpawnProcess(options);
    ASSERT_TRUE(helper);
    // The process list may lag behind the start, so the lookup below waits until the name shows
    // up.
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return NameIsRunning(name); }));

    CSysInfo info;
    const int handle = info.OpenSuiteProcess(slot);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(Orv::Platform::ProcessIdOfHandle(handle), helper.pid);
    EXPECT_GT(info.GetProcessWorkingSet(slot), 0u);

    EXPECT_GE(info.OpenSuiteProcess(0), 0);
    // Slot 0 is the calling process itself.
    EXPECT_EQ(Orv::Platform::ProcessIdOfHandle(info.OpenSuiteProcess(0)), getpid());
    EXPECT_GT(info.GetProcessWorkingSet(0), 0u);
    // Slots outside the table give -1 and a working set of 0 instead of an error.
    for (const int none : {-1, 4, 5}) {
        EXPECT_EQ(info.OpenSuiteProcess(none), -1) << none;
        EXPECT_EQ(info.GetProcessWorkingSet(none), 0u) << none;
    }

    // Reset closes the handles; a fresh query opens them again.
    std::uint32_t gdi = 0, before = 0, after = 0;
    CSysInfo::GetHandleCounts(gdi, before);
    info.Reset();
    CSysInfo::GetHandleCounts(gdi, after);
    // Two handles close, one for the helper's slot and one for slot 0. The repeated queries above
    // reused them, otherwise the difference would be larger.
    EXPECT_EQ(after + 2, before);

    // An ended process has no working set. The slot is opened on the helper
    // before it ends: an empty slot would be filled by the first process of
    // that name, and other tests start the suite's programs meanwhile.
    const bool helperInSlot = Orv::Platform::ProcessIdOfHandle(info.OpenSuiteProcess(slot)) == helper.pid;
    kill(helper.pid, SIGKILL);
    // Collecting the child makes sure that it is really gone before its working set is asked for.
    waitpid(helper.pid, nullptr, 0);
    // The handle from SpawnProcess belongs to the test; Reset and CSysInfo deal only with the ones
    // they opened.
    close(helper.handle);
    if (helperInSlot) {
        EXPECT_EQ(info.GetProcessWorkingSet(slot), 0u);
    }
    fs::remove_all(folder);
}

// Times and ticks of a test's choosing.
class ScriptedTimes : public IProcessorTimesSource {
public:
    // In force from construction on, so it has to exist before a meter that should use it.
    ScriptedTimes() { m_previous = SetProcessorTimesSource(this); }
    ~ScriptedTimes() override { SetProcessorTimesSource(m_previous); }
    std::uint32_t TickCount() override { return tick; }
    std::uint64_t SystemTime() override { return 133'000'000'000'000'000ull + tick; }
    bool SystemTimes(std::uint64_t& i, std::uint64_t& k, std::uint64_t& u) override
    {
        // On failure the outputs stay untouched; turning them into 0 is left to the meter.
        if (!readable) return false;
        i = idle;
        k = kernel;
        u = user;
        return true;
    }

    std::uint32_t tick = 0;
    std::uint64_t idle = 0, kernel = 0, user = 0;
    bool readable = true;

private:
    IProcessorTimesSource* m_previous = nullptr;
};

TEST(CpuUsageMeter, LoadFromInjectedTimesAndTicks)
{
    // The times as the system counts them (kernel includes idle); the meter
    // starts at tick B, 1024 ms before the tick count wraps.
    constexpr std::uint32_t B = 0xFFFFFC00u;
    // A sample needs more than 200 ms since the last one and is (kernel + user - idle) / (kernel +
    // user) on the differences. At B + 900 that is (100 + 100 - 50) / 200 = 75 %. The result is
    // the mean of up to five samples, cut to a whole number: 75 and 0 give 37, adding 100 gives
    // 58. A sixth sample pushes out the oldest, so 0 and four times 100 give 80. The first sample
    // only sets the base.
    const struct {
        const char* what;
        std::uint32_t tick;
        std::uint64_t idle, kernel, user;
        int expected;
    } steps[] = {
        {"within 200 ms of the meter's start", B + 150, 0, 0, 0, 0},
        {"first sample", B + 300, 1000, 2000, 500, 0},
        {"200 ms later: last result, no sample (else 71)", B + 500, 1040, 2080, 560, 0},
        {"75 % on the deltas since the first sample", B + 900, 1050, 2100, 600, 75},
        {"140 ms later across the wrap: last result", 0x10u, 1050, 2100, 600, 75},
        {"380 ms later across the wrap: total 0 gives 0", 0x100u, 1050, 2100, 600, 37},
        {"all busy", 0x100u + 300, 1050, 2160, 640, 58},
        {"all busy", 0x100u + 600, 1050, 2220, 680, 68},
        {"all busy: five samples held", 0x100u + 900, 1050, 2280, 720, 75},
        {"the oldest (75) is replaced", 0x100u + 1200, 1050, 2340, 760, 80},
        {"then the 0", 0x100u + 1500, 1050, 2400, 800, 100},
        {"all idle", 0x100u + 1800, 1150, 2500, 800, 80},
    };
    // Must come before the meter, which reads its start tick on construction. As sampling is
    // shared between meters, the zeros at the start also need a process in which no meter has
    // sampled yet.
    ScriptedTimes times;
    times.tick = B;
    CpuUsageMeter meter;  // takes its start tick
    for (const auto& s : steps) {
        // The tick comparison is done in 32 bits: from B + 900 to 0x100 is 124 + 256 = 380 ms,
        // although the number gets smaller.
        times.tick = s.tick;
        times.idle = s.idle;
        times.kernel = s.kernel;
        times.user = s.user;
        EXPECT_EQ(meter.GetCpuUsage(), s.expected) << s.what;
    }

    // The sampling is shared: a second meter continues it.
    CpuUsageMeter other;
    // The tick hasn't moved, so this new meter takes no sample and returns the shared last result.
    EXPECT_EQ(other.GetCpuUsage(), 80);

    // Starting at 1 shows that an unreadable source leads to written zeros and not to untouched
    // outputs.
    std::uint64_t i = 1, k = 1, u = 1;
    times.readable = false;
    meter.GetSystemTimes(i, k, u);
    EXPECT_EQ(i + k + u, 0u);
}

TEST(CpuUsageMeter, RealLoadLiesWithinAHundred)
{
    // A null source selects the real processor times.
    SetProcessorTimesSource(nullptr);
    CpuUsageMeter meter;
    std::uint64_t idle = 0, kernel = 0, user = 0;
    meter.GetSystemTimes(idle, kernel, user);
    EXPECT_GT(kernel, 0u);
    // Kernel time includes idle time, which the load formula relies on.
    EXPECT_GE(kernel, idle);
    for (int i = 0; i < 4; ++i) {
        // Just over the 200 ms limit, so each pass takes a fresh sample.
        std::this_thread::sleep_for(std::chrono::milliseconds(220));
        EXPECT_LE(meter.GetCpuUsage(), 100);
    }
}

}  // namespace
