// Across real processes: a driver or a host that dies, a signal, and bad or
// held settings never stall or silence orv-driver and orv-host-sim; what a
// killed driver held in /dev/shm is gone once its host has seen it end, what
// a killed host held once a new host has started. Every device demo ends at
// once when its driver is killed or terminated, and a killed host leaves no
// simulator and no run folder.

#include "driver/ipc/HostLinkNames.h"
#include "platform/KernelObjects.h"
#include "platform/NamedEvent.h"
#include "platform/registry/Registry.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/wassp/WasspDemo.h"
#include "tests/platform/registry/StoreHolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace Orv::HostSim;
using namespace Orv::HostSim::Kmall;
using namespace Orv::HostLink;
using namespace Orv::Platform;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kHostTimeoutMs = 5000;  // what a host gives a command
constexpr int kBoundSeconds = 20;               // for what must happen, on a loaded machine
const char* const kDriverKey = "Software\\ORV\\KAVEX\\8.0\\Drivers\\orv-driver\\EM 2040\\Settings";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gone, or a zombie that nobody here can reap (its parent was killed).
bool ProcessGone(pid_t pid) {
    if (kill(pid, 0) != 0) return errno == ESRCH;
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// The /dev/shm entries of a run: its link, its KMALL update event and the
// driver's own project settings event.
std::vector<std::string> ObjectsOfRun(pid_t host, pid_t driver) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(host));
    const std::string parts[] = {std::string(".") + hex + "_", std::string("EVT_MBE_UPDATE_EM") + hex,
                                 "orv_project_settings_stop_" + std::to_string(driver) + "_"};
    std::vector<std::string> found;
    for (const std::string& part : parts)
        for (const std::string& name : OrvTest::ShmEntriesContaining(part)) found.push_back(name);
    return found;
}

// A registry store of the test, made by this process.
void WriteStore(const std::string& path, const std::function<void(const RegistryKey& root)>& fill) {
    const char* old = std::getenv("ORV_REGISTRY_PATH");
    const std::string previous = old ? old : "";
    ::setenv("ORV_REGISTRY_PATH", path.c_str(), 1);
    fill(RegistryKey::CurrentUser());
    if (old)
        ::setenv("ORV_REGISTRY_PATH", previous.c_str(), 1);
    else
        ::unsetenv("ORV_REGISTRY_PATH");
}

void SetValue(const RegistryKey& root, const char* key, const char* name, std::uint32_t value) {
    RegistryKey k;
    ASSERT_EQ(root.CreateKey(key, KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    ASSERT_EQ(k.SetValue(name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
}

void SetText(const RegistryKey& root, const char* key, const char* name, const std::string& text) {
    RegistryKey k;
    ASSERT_EQ(root.CreateKey(key, KEY_ALL_ACCESS, k), ERROR_SUCCESS);
    ASSERT_EQ(k.SetValue(name, REG_SZ, text.c_str(), static_cast<std::uint32_t>(text.size() + 1)), ERROR_SUCCESS);
}

// This process as the host of one KMALL (or WASSP S3) driver, with its files
// in a folder of the test (the driver's current folder, so that a log
// without a project lands in <folder>/LogFiles).
class KmallDriverRun {
public:
    explicit KmallDriverRun(int linkIndex, std::string word = "KONGSBERG_KMALL_UDP")
        : folder_("orv_dying_peers"), word_(std::move(word)) {
        registry_ = folder_.Path() + "/registry.sqlite3";
        index_ = linkIndex;
    }
    bool Wassp() const { return word_ == "WASSP_S3"; }
    // The key the driver keeps its settings in.
    std::string SettingsKey() const {
        return std::string("Software\\ORV\\KAVEX\\8.0\\Drivers\\orv-driver\\") +
               (Wassp() ? Wassp::kDriverName : "EM 2040") + "\\Settings";
    }
    const std::string& Folder() const { return folder_.Path(); }
    const std::string& Registry() const { return registry_; }
    void SetRegistry(const std::string& path) { registry_ = path; }
    std::filesystem::path LogFile() const {
        return std::filesystem::path(Folder()) /
               (std::string("LogFiles/orv-driver/") + (Wassp() ? Wassp::kDriverName : "EM 2040") + ".log");
    }

    // The driver's stderr goes to `stderrFile` when one is named.
    HostSession& Start(const std::string& stderrFile = {}) {
        const std::optional<std::uint16_t> port = Wassp() ? Wassp::FindFreeTcpPort() : FindFreeKmallPorts();
        EXPECT_TRUE(port.has_value());
        char system[16];
        std::snprintf(system, sizeof system, "EM%08X%02d", static_cast<unsigned>(getpid()), index_ % 100);
        system_ = system;
        HostOptions options;
        options.driverCommandLine = {ORV_DRIVER_EXE, word_};
        options.linkIndex = index_;
        options.currentFolder = Folder();
        options.environment = DriverEnvironment(Folder(), registry_);
        // The driver inherits this process's stderr when it starts.
        const int saved = stderrFile.empty() ? -1 : ::dup(STDERR_FILENO);
        if (saved >= 0) {
            const int fd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, STDERR_FILENO);
                ::close(fd);
            }
        }
        host_ = std::make_unique<HostSession>(options);
        if (saved >= 0) {
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
        }
        const std::string output = DefaultOutputBufferName(host_->Prefix());
        host_->WriteBlocks(Wassp() ? Wassp::WasspBlocks(output, port.value_or(20000), Wassp::WasspDefinitions(system_))
                                   : KmallBlocks(output, port.value_or(20000), KmallDefinitions(system_)));
        return *host_;
    }
    HostSession& Host() { return *host_; }
    pid_t DriverPid() const { return static_cast<pid_t>(host_->Link().GetProcessId()); }
    std::vector<std::string> ObjectsLeft() const {
        std::vector<std::string> found = OrvTest::ShmEntriesContaining(host_->Prefix());
        for (const std::string& name : OrvTest::ShmEntriesContaining("EVT_MBE_UPDATE_" + system_))
            found.push_back(name);
        for (const std::string& name :
             OrvTest::ShmEntriesContaining("orv_project_settings_stop_" + std::to_string(DriverPid()) + "_"))
            found.push_back(name);
        return found;
    }

private:
    RunFolder folder_;
    std::string registry_;
    std::string system_;
    std::string word_;
    int index_ = 0;
    std::unique_ptr<HostSession> host_;
};

// ---- the registry and the project settings ----------------------------------------

// A store that is no database, or cannot be made, and a project settings file
// that is missing: the host's commands are answered in its normal time, and
// the driver's log says so once.
TEST(DyingPeers, BadSettingsAreAnsweredInTimeAndLoggedOnce) {
    OrvTest::Watchdog watchdog(240);
    struct Case {
        const char* name;
        std::function<void(KmallDriverRun&)> prepare;
        std::function<std::string(const KmallDriverRun&)> logLine;
    };
    const auto registryLine = [](const KmallDriverRun& run) {
        return "ERROR  : Settings: registry \"" + run.Registry() + "\"";
    };
    // A store of several pages, so that a cut leaves a header that reads.
    const auto goodStore = [](const std::string& path) {
        WriteStore(path, [](const RegistryKey& root) {
            for (int i = 0; i < 150; ++i)
                SetValue(root, ("Software\\ORV\\Filler\\K" + std::to_string(i)).c_str(), "v", 1);
        });
    };
    const Case cases[] = {
        {"random bytes",
         [](KmallDriverRun& run) {
             std::string noise(8192, '\0');
             for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 11);
             std::ofstream(run.Registry(), std::ios::binary) << noise;
         },
         registryLine},
        {"truncated header",
         [&](KmallDriverRun& run) {
             goodStore(run.Registry());
             std::filesystem::resize_file(run.Registry(), 40);
         },
         registryLine},
        {"truncated pages",
         [&](KmallDriverRun& run) {
             goodStore(run.Registry());
             std::filesystem::resize_file(run.Registry(), std::filesystem::file_size(run.Registry()) / 2);
         },
         registryLine},
        {"unwritable location",
         [](KmallDriverRun& run) {
             std::ofstream(run.Folder() + "/plain") << "a file, not a folder";
             run.SetRegistry(run.Folder() + "/plain/registry.sqlite3");
         },
         registryLine},
        {"missing project settings file",
         [](KmallDriverRun& run) {
             WriteStore(run.Registry(), [&](const RegistryKey& root) {
                 SetText(root, "Software\\ORV", "ProjectSettingsFile 9", run.Folder() + "/Survey.prj/settings.kcn");
             });
         },
         [](const KmallDriverRun& run) {
             return "ERROR  : Project settings file \"" + run.Folder() +
                    "/Survey.prj/settings.kcn\" could not be read: ";
         }},
        // Longer than the 260 characters a settings file path is held in:
        // refused by name, as a missing file is.
        {"over-long project settings file path",
         [](KmallDriverRun& run) {
             WriteStore(run.Registry(), [&](const RegistryKey& root) {
                 SetText(root, "Software\\ORV", "ProjectSettingsFile 9",
                         run.Folder() + "/Survey.prj/" + std::string(250, 's') + ".kcn");
             });
         },
         [](const KmallDriverRun& run) {
             return "ERROR  : Project settings file \"" + run.Folder() + "/Survey.prj/" + std::string(250, 's') +
                    ".kcn\" could not be read: ";
         }},
        {"unreadable project settings file",
         [](KmallDriverRun& run) {
             std::filesystem::create_directories(run.Folder() + "/Survey.prj");
             std::ofstream(run.Folder() + "/Survey.prj/settings.kcn", std::ios::binary) << "\x0bnot a settings file";
             WriteStore(run.Registry(), [&](const RegistryKey& root) {
                 SetText(root, "Software\\ORV", "ProjectSettingsFile 9", run.Folder() + "/Survey.prj/settings.kcn");
             });
         },
         [](const KmallDriverRun& run) {
             return "ERROR  : Project settings file \"" + run.Folder() +
                    "/Survey.prj/settings.kcn\" could not be read: ";
         }},
    };
    int index = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KmallDriverRun run(index++);
        c.prepare(run);
        HostSession& host = run.Start();
        EXPECT_TRUE(host.Send(CMD_INIT, kHostTimeoutMs));
        EXPECT_TRUE(host.Send(CMD_SETTINGS, kHostTimeoutMs));
        EXPECT_TRUE(host.Send(CMD_SETTINGS, kHostTimeoutMs));  // a second time costs nothing more
        EXPECT_EQ(host.Finish(kBoundSeconds * 1000), std::optional<int>(0));
        EXPECT_TRUE(host.ExitAcknowledged());

        const bool project = std::string(c.name).find("project") != std::string::npos;
        const std::filesystem::path log =
            project ? std::filesystem::path(run.Folder()) / "Survey.prj/LogFiles/orv-driver/EM 2040.log"
                           : run.LogFile();
        const std::string text = ReadFile(log);
        EXPECT_EQ(Count(text, c.logLine(run)), 1u) << log << ":\n" << text;
        EXPECT_NE(text.find("===================== Logging Stopped "), std::string::npos) << text;
    }
}

// A store that another process holds locked (as sqlite3 does with BEGIN
// EXCLUSIVE) costs the driver a bounded wait: every command is answered
// within the host's time-out, the settings keep their defaults, and the log
// says so once.
TEST(DyingPeers, AStoreHeldByAnotherProcessIsAnsweredInTimeAndLoggedOnce) {
    OrvTest::Watchdog watchdog(240);
    struct Case {
        const char* name;
        const char* mode;  // run before BEGIN EXCLUSIVE
    } cases[] = {
        {"rollback journal", "PRAGMA journal_mode=DELETE"},
        {"WAL with exclusive locking", "PRAGMA journal_mode=WAL; PRAGMA locking_mode=EXCLUSIVE"},
    };
    int index = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KmallDriverRun run(index++);
        WriteStore(run.Registry(), [](const RegistryKey& root) { SetValue(root, kDriverKey, "Log level", 2); });
        OrvTest::Scratch<std::atomic<bool>> locked;
        const std::string store = run.Registry();
        const char* mode = c.mode;
        const pid_t holder = OrvTest::ForkChild([&] {
            sqlite3* db = nullptr;
            if (sqlite3_open(store.c_str(), &db) != SQLITE_OK) return 1;
            if (sqlite3_exec(db, mode, nullptr, nullptr, nullptr) != SQLITE_OK) return 2;
            if (sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE vals SET key = key;", nullptr, nullptr, nullptr) != SQLITE_OK)
                return 3;
            *locked = true;
            pause();
            return 0;
        });
        ASSERT_TRUE(OrvTest::WaitUntil([&] { return locked->load(); }));

        HostSession& host = run.Start();
        for (const std::int32_t code : {CMD_INIT, CMD_SETTINGS, CMD_SETTINGS}) {
            const auto start = Clock::now();
            EXPECT_TRUE(host.Send(code, kHostTimeoutMs)) << CChildProcess::CommandName(code);
            EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kHostTimeoutMs));
        }
        EXPECT_EQ(host.Finish(kBoundSeconds * 1000), std::optional<int>(0));
        OrvTest::KillChild(holder);

        const std::string text = ReadFile(run.LogFile());
        EXPECT_EQ(Count(text, "ERROR  : Settings: registry \"" + run.Registry() +
                                  "\" stays locked by another process; settings keep their defaults"),
                  1u)
            << text;
    }
}

// The value `name` in `key` of a store, read by this process.
std::optional<std::uint32_t> StoredValue(const std::string& path, const std::string& key, const char* name) {
    std::optional<std::uint32_t> found;
    WriteStore(path, [&](const RegistryKey& root) {
        RegistryKey k;
        std::uint32_t value = 0, size = sizeof value;
        if (root.OpenKey(key, KEY_READ, k) == ERROR_SUCCESS &&
            k.QueryValue(name, nullptr, &value, &size) == ERROR_SUCCESS)
            found = value;
    });
    return found;
}

// Another process holds a write transaction on the store (write-ahead log:
// readers pass). No command waits on the store: the settings are read, and
// the changes the driver makes (its log level's default at CMD_SETTINGS,
// KMALL's receive buffer size at its end) are kept and made once the holder
// lets go, or, held past the driver's end, dropped with one line in its log.
// The commands' times are printed; the benchmark HeldStoreCommands keeps them.
TEST(DyingPeers, AStoreHeldByAWriterHoldsNoCommandAndItsChangesAreMadeLaterOrSaid) {
    OrvTest::Watchdog watchdog(400);
    struct Case {
        const char* word;
        bool releasedBeforeTheEnd;
    } const cases[] = {
        {"KONGSBERG_KMALL_UDP", true}, {"KONGSBERG_KMALL_UDP", false}, {"KONGSBERG_KMALL_TCP", true},
        {"WASSP_S3", true},            {"WASSP_S3", false},
    };
    using Ms = std::chrono::duration<double, std::milli>;
    int index = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.releasedBeforeTheEnd ? ", released" : ", held to the end"));
        KmallDriverRun run(index++, c.word);
        // A store in use by others, without the driver's key yet.
        WriteStore(run.Registry(), [](const RegistryKey& root) { SetValue(root, "Software\\ORV\\Other", "v", 1); });
        OrvTest::StoreHolder holder(run.Registry());
        ASSERT_TRUE(holder.Held());

        HostSession& host = run.Start();
        std::vector<double> times;
        for (const std::int32_t code : {CMD_INIT, CMD_SETTINGS, CMD_SETTINGS}) {
            const auto start = Clock::now();
            EXPECT_TRUE(host.Send(code, kHostTimeoutMs)) << CChildProcess::CommandName(code);
            times.push_back(Ms(Clock::now() - start).count());
        }
        if (c.releasedBeforeTheEnd) {
            holder.Release();
            // Made by the driver meanwhile, with no command to carry it.
            EXPECT_TRUE(OrvTest::WaitUntil(
                [&] { return StoredValue(run.Registry(), run.SettingsKey(), "Log level").has_value(); }));
        }
        const auto exitStart = Clock::now();
        EXPECT_TRUE(host.Send(CMD_EXIT, kHostTimeoutMs));
        times.push_back(Ms(Clock::now() - exitStart).count());
        EXPECT_EQ(host.Finish(kBoundSeconds * 1000), std::optional<int>(0));
        times.push_back(Ms(Clock::now() - exitStart).count());
        std::printf("%s, store %s: CMD_INIT %.1f ms, CMD_SETTINGS %.1f ms and %.1f ms, CMD_EXIT %.1f ms "
                    "(process ended after %.1f ms)\n",
                    c.word, c.releasedBeforeTheEnd ? "let go after CMD_SETTINGS" : "held to the end", times[0],
                    times[1], times[2], times[3], times[4]);
        holder.Release();

        const std::string text = ReadFile(run.LogFile());
        const std::string dropped = "ERROR  : Settings: registry \"" + run.Registry() +
                                    "\" stayed locked by another process; changes not made: ";
        const bool kmall = !run.Wassp();
        if (c.releasedBeforeTheEnd) {
            EXPECT_EQ(Count(text, "Settings: registry"), 0u) << text;
            EXPECT_EQ(StoredValue(run.Registry(), run.SettingsKey(), "Log level"), std::optional<std::uint32_t>(1));
            if (kmall) {
                EXPECT_TRUE(StoredValue(run.Registry(), run.SettingsKey(), "ReceiveBufferSize").has_value());
            }
        } else {
            EXPECT_EQ(Count(text, "Settings: registry"), 1u) << text;
            const std::size_t at = text.find(dropped);
            ASSERT_NE(at, std::string::npos) << text;
            const std::string line = text.substr(at, text.find('\n', at) - at);
            EXPECT_NE(line.find("\\Settings\\Log level\""), std::string::npos) << line;
            EXPECT_EQ(line.find("\\Settings\\ReceiveBufferSize\"") != std::string::npos, kmall) << line;
            EXPECT_EQ(StoredValue(run.Registry(), run.SettingsKey(), "Log level"), std::nullopt);
        }
    }
}

// A store that opens for reading but refuses changes (made immutable, or
// its write-ahead log): the commands are answered, and the refusal is said
// once on the driver's stderr and once in its log.
TEST(DyingPeers, AStoreThatRefusesChangesIsSaidOnceOnStderrAndInTheLog) {
    OrvTest::Watchdog watchdog(240);
    if (std::system("command -v chattr >/dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "chattr (e2fsprogs) is needed";
        GTEST_SKIP() << "no chattr";
    }
    const char* const immutables[] = {"", "-wal"};
    int index = 80;
    for (const char* immutable : immutables) {
        SCOPED_TRACE(std::string("immutable: registry.sqlite3") + immutable);
        KmallDriverRun run(index++);
        WriteStore(run.Registry(), [](const RegistryKey& root) { SetValue(root, "Software\\ORV\\Other", "v", 1); });
        const OrvTest::ImmutableFile frozen(run.Registry() + immutable);
        ASSERT_TRUE(frozen.Made());

        const std::string errors = run.Folder() + "/driver.stderr";
        HostSession& host = run.Start(errors);
        EXPECT_TRUE(host.Send(CMD_INIT, kHostTimeoutMs));
        EXPECT_TRUE(host.Send(CMD_SETTINGS, kHostTimeoutMs));
        EXPECT_TRUE(host.Send(CMD_SETTINGS, kHostTimeoutMs));
        EXPECT_EQ(host.Finish(kBoundSeconds * 1000), std::optional<int>(0));

        const std::string refused = "registry \"" + run.Registry() + "\" refuses changes (";
        const std::string said = ReadFile(errors);
        EXPECT_EQ(Count(said, refused), 1u) << said;
        const std::string text = ReadFile(run.LogFile());
        EXPECT_EQ(Count(text, "ERROR  : Settings: " + refused), 1u) << text;
        EXPECT_EQ(Count(text, "Settings: registry"), 1u) << text;
    }
}

// ---- a driver or a host that dies -----------------------------------------------------

// orv-host-sim kmall-demo playing a line long enough to be cut.
class DemoRun {
public:
    DemoRun()
        : host_({ORV_HOST_SIM, "kmall-demo", ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--pings", "400", "--rate", "20",
                 "--beams", "64"},
                false, true) {}
    Subprocess& Host() { return host_; }
    // Once the line plays: the driver's process id, 0 when it never got there.
    pid_t WaitForTheLine() {
        if (!OrvTest::WaitUntil([&] { return !host_.Running() || host_.Output().find("\ndevice: ") != std::string::npos; }))
            return 0;
        std::smatch m;
        const std::string out = host_.Output();
        if (!std::regex_search(out, m, std::regex("\\(process ([0-9]+)\\)"))) return 0;
        return static_cast<pid_t>(std::stol(m[1]));
    }

private:
    Subprocess host_;
};

// A new host has started: nothing that the ended run held is left.
void ExpectLeftoversReclaimed(pid_t host, pid_t driver) {
    Subprocess next({ORV_HOST_SIM, "print", "no such buffer"}, true);
    EXPECT_EQ(next.Wait(kBoundSeconds * 1000), std::optional<int>(1));
    EXPECT_EQ(ObjectsOfRun(host, driver), std::vector<std::string>{});
}

// What a killed process held goes, but for the names that carry the id of a
// process still running and are younger than it: that process may still
// mean to open them.
TEST(DyingPeers, ReclaimingSparesOnlyTheNamesOfLiveProcesses) {
    OrvTest::Watchdog watchdog(120);
    const pid_t dead = OrvTest::ForkChild([] { return 0; });
    ASSERT_EQ(OrvTest::WaitChild(dead), 0);
    char system[16];
    std::snprintf(system, sizeof system, "EM%08X77", static_cast<unsigned>(getpid()));
    const std::string unique = OrvTest::UniqueName();
    const std::string mine = std::to_string(getpid());
    const std::vector<std::string> kept = {FormatPrefix(static_cast<std::uint32_t>(getpid()), 77) + "_X",
                                           "orv_project_settings_stop_" + mine + "_77",
                                           std::string("EVT_MBE_UPDATE_") + system, unique + "_X",
                                           // a run id of digits, here a dead process's, ahead of the live pid
                                           "orvt_" + std::to_string(dead) + "_" + mine + "_DyingPeers_X"};
    const std::vector<std::string> reclaimed = {FormatPrefix(static_cast<std::uint32_t>(dead), 77) + "_X",
                                                "orv_project_settings_stop_" + std::to_string(dead) + "_77",
                                                "orv_reclaim " + unique};  // no process in the name
    // Named for this process but older than it: left by an earlier process
    // of the same id (a reused pid, the first process of every container).
    const std::vector<std::string> older = {FormatPrefix(static_cast<std::uint32_t>(getpid()), 78) + "_X",
                                            "orv_project_settings_stop_" + mine + "_78"};
    OrvTest::Scratch<std::atomic<bool>> ready;
    const pid_t holder = OrvTest::ForkChild([&] {
        std::vector<NamedEvent> events;
        for (const auto* names : {&kept, &reclaimed, &older})
            for (const std::string& name : *names) events.push_back(NamedEvent::CreateOrOpen(name));
        *ready = true;
        pause();
        return 0;
    });
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return ready->load(); }));
    OrvTest::KillChild(holder);

    const auto exists = [](const std::string& name) {
        return std::filesystem::exists("/dev/shm" + PosixObjectName(ObjectKind::Event, name));
    };
    for (const std::string& name : older) {
        const timespec dayAgo[2] = {{time(nullptr) - 86400, 0}, {time(nullptr) - 86400, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, ("/dev/shm" + PosixObjectName(ObjectKind::Event, name)).c_str(), dayAgo, 0), 0)
            << name;
    }
    // (A host that starts meanwhile in another test may take the others first.)
    for (const std::string& name : kept) ASSERT_TRUE(exists(name)) << name;
    ReclaimLeftovers();
    for (const std::string& name : kept) EXPECT_TRUE(exists(name)) << name;
    for (const auto* names : {&reclaimed, &older})
        for (const std::string& name : *names) EXPECT_FALSE(exists(name)) << name;
    for (const std::string& name : kept) ReclaimAbandonedObjects(name);
}

TEST(DyingPeers, ADriverKilledDuringALineIsReportedAtOnceAndItsLeftoversGo) {
    OrvTest::Watchdog watchdog(240);
    DemoRun run;
    const pid_t driver = run.WaitForTheLine();
    ASSERT_GT(driver, 0) << run.Host().Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // pings are flowing
    ASSERT_EQ(kill(driver, SIGKILL), 0);

    // Said at once (not after the line's 20 s): the death, with its signal.
    EXPECT_TRUE(OrvTest::WaitUntil(
        [&] {
            run.Host().Running();  // reads what it printed
            return run.Host().Output().find("was killed by signal 9") != std::string::npos;
        },
        std::chrono::seconds(5)))
        << run.Host().Output();
    const std::optional<int> exit = run.Host().Wait(kBoundSeconds * 1000);
    const std::string out = run.Host().Output();
    EXPECT_TRUE(exit.has_value() && *exit != 0) << out;
    EXPECT_EQ(out.find("CMD_EXIT acknowledged"), std::string::npos) << out;
    EXPECT_NE(out.find("kmall demo FAILED"), std::string::npos) << out;

    ExpectLeftoversReclaimed(run.Host().Pid(), driver);
}

TEST(DyingPeers, AKilledHostLeavesNoDriverRunningAndNoObjects) {
    OrvTest::Watchdog watchdog(240);
    DemoRun run;
    const pid_t driver = run.WaitForTheLine();
    ASSERT_GT(driver, 0) << run.Host().Output();
    ASSERT_EQ(kill(run.Host().Pid(), SIGKILL), 0);
    EXPECT_EQ(run.Host().Wait(kBoundSeconds * 1000), std::optional<int>(128 + SIGKILL));
    // The driver ends by itself, as on CMD_EXIT.
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return ProcessGone(driver); }));
    ExpectLeftoversReclaimed(run.Host().Pid(), driver);
}

// ---- signals ----------------------------------------------------------------------------

TEST(DyingPeers, SigtermOrSigintEndTheDriverAsCmdExitDoes) {
    OrvTest::Watchdog watchdog(240);
    int index = 50;
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        KmallDriverRun run(index++);
        // Level 2, so that the driver's warning reaches its log.
        WriteStore(run.Registry(), [](const RegistryKey& root) { SetValue(root, kDriverKey, "Log level", 2); });
        HostSession& host = run.Start();
        ASSERT_TRUE(host.Send(CMD_INIT, kHostTimeoutMs));
        ASSERT_TRUE(host.Send(CMD_SETTINGS, kHostTimeoutMs));
        ASSERT_EQ(kill(run.DriverPid(), signal), 0);
        EXPECT_EQ(host.Link().WaitForExit(kBoundSeconds * 1000), std::optional<int>(0));
        EXPECT_EQ(host.Link().ExitSignal(), 0);
        const std::string text = ReadFile(run.LogFile());
        EXPECT_EQ(Count(text, std::string(signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  " received: the driver ends as on CMD_EXIT"),
                  1u)
            << text;
        EXPECT_NE(text.find("===================== Logging Stopped "), std::string::npos) << text;
        // Everything the driver held is gone; the link's own objects are ours.
        std::vector<std::string> left;
        for (const std::string& name : run.ObjectsLeft())
            if (name.find(host.Prefix()) == std::string::npos) left.push_back(name);
        EXPECT_EQ(left, std::vector<std::string>{});
    }
}

TEST(DyingPeers, SigtermToTheHostSendsCmdExitToItsDriverFirst) {
    OrvTest::Watchdog watchdog(240);
    DemoRun run;
    const pid_t driver = run.WaitForTheLine();
    ASSERT_GT(driver, 0) << run.Host().Output();
    ASSERT_EQ(kill(run.Host().Pid(), SIGTERM), 0);
    EXPECT_EQ(run.Host().Wait(kBoundSeconds * 1000), std::optional<int>(128 + SIGTERM));
    const std::string out = run.Host().Output();
    EXPECT_NE(out.find("CMD_EXIT acknowledged; driver exit code 0"), std::string::npos) << out;
    EXPECT_NE(out.find("host: stopped by signal 15"), std::string::npos) << out;
    EXPECT_TRUE(ProcessGone(driver));
    EXPECT_EQ(ObjectsOfRun(run.Host().Pid(), driver), std::vector<std::string>{});
}

// ---- every device demo ----------------------------------------------------------------

// The children of a process whose program has that name.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> found;
    const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return found;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::istringstream children(ReadFile(tasks + "/" + e->d_name + "/children"));
        for (pid_t child = 0; children >> child;) {
            // The program of its command line: a driver renames its thread.
            const std::string cmdline = ReadFile("/proc/" + std::to_string(child) + "/cmdline");
            const std::string program = cmdline.substr(0, cmdline.find('\0'));
            if (std::filesystem::path(program).filename() == name) found.push_back(child);
        }
    }
    closedir(dir);
    return found;
}

struct Demo {
    const char* name;
    std::vector<std::string> arguments;  // after the demo's name: a line long enough to be cut
    bool simulator = true;               // whether it runs orv-device-sim
};

const std::vector<Demo>& Demos() {
    static const std::vector<Demo> demos = {
        {"kmall-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--pings", "600", "--rate", "20", "--beams", "32"}},
        {"d1p-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--pings", "600", "--rate", "20", "--beams", "32"}},
        {"wassp-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--ticks", "600", "--rate", "20", "--beams", "32"}},
        {"vloc-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--sentences", "600", "--rate", "20"}},
        {"mfam-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--packets", "1500", "--rate", "25"}},
        {"t7-demo", {ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, "--updates", "100"}},
        {"tide-demo", {ORV_DRIVER_EXE}, false},
    };
    return demos;
}

// orv-host-sim playing one demo, its standard error with its output.
class DeviceDemoRun {
public:
    explicit DeviceDemoRun(const Demo& demo) : host_(CommandLine(demo), false, true) {}
    Subprocess& Host() { return host_; }
    std::string Output() {
        host_.Running();  // reads what it printed so far
        return host_.Output();
    }
    // Once the driver took its settings and the line plays: the driver's
    // process id, 0 when it never got there.
    pid_t WaitForTheLine() {
        const bool playing = OrvTest::WaitUntil([&] {
            const std::string out = Output();
            return !host_.Running() || out.find("CMD_SETTINGS acknowledged") != std::string::npos ||
                   out.find("block 11, observation") != std::string::npos;
        });
        if (!playing || !host_.Running()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // data flows
        const std::vector<pid_t> drivers = ChildrenNamed(host_.Pid(), "orv-driver");
        return drivers.size() == 1 ? drivers.front() : 0;
    }

private:
    static std::vector<std::string> CommandLine(const Demo& demo) {
        std::vector<std::string> argv = {ORV_HOST_SIM, demo.name};
        argv.insert(argv.end(), demo.arguments.begin(), demo.arguments.end());
        return argv;
    }
    Subprocess host_;
};

TEST(DyingPeers, ADriverKilledOrTerminatedDuringTheLineEndsEveryDemoAtOnce) {
    OrvTest::Watchdog watchdog(600);
    for (const Demo& demo : Demos()) {
        for (const int signal : {SIGKILL, SIGTERM}) {
            SCOPED_TRACE(std::string(demo.name) + (signal == SIGKILL ? " SIGKILL" : " SIGTERM"));
            DeviceDemoRun run(demo);
            const pid_t driver = run.WaitForTheLine();
            ASSERT_GT(driver, 0) << run.Output();
            const auto sent = Clock::now();
            ASSERT_EQ(kill(driver, signal), 0);
            const std::optional<int> exit = run.Host().Wait(kBoundSeconds * 1000);
            const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
            const std::string out = run.Output();
            // Well inside the lines' 30 s and more; the time is reported, not judged.
            std::printf("%s, %s: the host ended %.2f s after the signal\n", demo.name, strsignal(signal), seconds);
            EXPECT_LT(seconds, 10.0) << out;
            ASSERT_TRUE(exit.has_value()) << out;
            EXPECT_NE(*exit, 0) << out;
            EXPECT_EQ(out.find("CMD_EXIT acknowledged"), std::string::npos) << out;
            EXPECT_EQ(out.find("demo finished"), std::string::npos) << out;
            EXPECT_NE(out.find("demo FAILED"), std::string::npos) << out;
            if (signal == SIGKILL) {
                EXPECT_NE(out.find("driver process " + std::to_string(driver) + " was killed by signal 9 (SIGKILL)"),
                          std::string::npos)
                    << out;
            } else {
                // The driver says the signal; the host, that it ended unasked.
                EXPECT_NE(out.find("orv-driver: SIGTERM received: ending as on CMD_EXIT"), std::string::npos) << out;
                EXPECT_NE(out.find("driver process " + std::to_string(driver) + " exited with code 0"),
                          std::string::npos)
                    << out;
            }
            // The host saw the driver die: nothing of the run is left in
            // /dev/shm, with no new host to reclaim it.
            EXPECT_EQ(ObjectsOfRun(run.Host().Pid(), driver), std::vector<std::string>{}) << out;
        }
    }
}

TEST(DyingPeers, AKilledHostLeavesNoSimulatorAndNoRunFolder) {
    OrvTest::Watchdog watchdog(600);
    for (const Demo& demo : Demos()) {
        SCOPED_TRACE(demo.name);
        DeviceDemoRun run(demo);
        const pid_t driver = run.WaitForTheLine();
        ASSERT_GT(driver, 0) << run.Output();
        const std::vector<pid_t> simulators = ChildrenNamed(run.Host().Pid(), "orv-device-sim");
        EXPECT_EQ(simulators.size(), demo.simulator ? 1u : 0u) << run.Output();
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::read_symlink("/proc/" + std::to_string(driver) + "/cwd", error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_EQ(folder.string().rfind("/tmp/orv_", 0), 0u) << folder;

        ASSERT_EQ(kill(run.Host().Pid(), SIGKILL), 0);
        EXPECT_EQ(run.Host().Wait(kBoundSeconds * 1000), std::optional<int>(128 + SIGKILL));
        for (const pid_t sim : simulators) EXPECT_TRUE(OrvTest::WaitUntil([&] { return ProcessGone(sim); })) << sim;
        EXPECT_TRUE(OrvTest::WaitUntil([&] { return ProcessGone(driver); }));
        EXPECT_TRUE(OrvTest::WaitUntil([&] { return !std::filesystem::exists(folder); })) << folder;
    }
}

// Every device word writes a SIGTERM into its own log, at the level a store
// without settings gives (errors only), and keeps the log.
TEST(DyingPeers, EveryDeviceWordLogsASigterm) {
    OrvTest::Watchdog watchdog(300);
    int index = 70;
    for (const char* word : {"TIDE_ADMIRALTY", "USDIGITAL_T7", "PIPE_RESULTS", "WASSP_S3", "KONGSBERG_KMALL_MCAST",
                             "KONGSBERG_KMALL_UDP", "KONGSBERG_KMALL_TCP", "IMAGENEX_D1P", "GEOMETRICS_MFAM",
                             "FORSSEA_VLOC"}) {
        SCOPED_TRACE(word);
        const RunFolder folder("orv_sigterm_log");
        ASSERT_FALSE(folder.Path().empty());
        HostSession host(DeviceDriverOptions(ORV_DRIVER_EXE, word, index++, false, folder));
        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(host.Prefix()));
        host.WriteBlocks(blocks);
        EXPECT_TRUE(host.Send(CMD_INIT, 5000));
        EXPECT_TRUE(host.Send(CMD_SETTINGS, 5000));
        ASSERT_EQ(kill(static_cast<pid_t>(host.Link().GetProcessId()), SIGTERM), 0);
        EXPECT_EQ(host.Link().WaitForExit(kBoundSeconds * 1000), std::optional<int>(0));
        const std::string logs = folder.Logs();
        EXPECT_NE(logs.find("SIGTERM received: the driver ends as on CMD_EXIT"), std::string::npos) << logs;
    }
}

// ---- clear words ------------------------------------------------------------------------

TEST(DyingPeers, AMissingOrWrongDeviceWordPrintsTheUsageAndTheWords) {
    OrvTest::Watchdog watchdog(120);
    struct Case {
        std::vector<std::string> words;
        const char* says;
    } cases[] = {
        {{}, "no device word"},
        {{"UTC", "ACTIVE"}, "no device word"},
        {{"kongsberg_kmall_udp", "UTC"}, "\"kongsberg_kmall_udp\": device words are upper case: KONGSBERG_KMALL_UDP"},
        {{"KONGSBERG_KMALL"}, "\"KONGSBERG_KMALL\": not a device word"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {ORV_DRIVER_EXE};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(none)");
        Subprocess driver(argv, false, true);
        EXPECT_EQ(driver.Wait(kBoundSeconds * 1000), std::optional<int>(1));
        const std::string out = driver.Output();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_NE(out.find("usage: orv-driver <device word> [UTC] [ACTIVE]"), std::string::npos) << out;
        EXPECT_NE(out.find("device words: TIDE_ADMIRALTY USDIGITAL_T7 PIPE_RESULTS WASSP_S3 KONGSBERG_KMALL_MCAST "
                           "IMAGENEX_D1P GEOMETRICS_MFAM KONGSBERG_KMALL_UDP KONGSBERG_KMALL_TCP FORSSEA_VLOC\n"),
                  std::string::npos)
            << out;
    }
}

TEST(DyingPeers, AMissingOrEmptyPrefixIsSaidWithTheNamesWaitedOn) {
    OrvTest::Watchdog watchdog(120);
    const RunFolder folder("orv_no_prefix");
    for (const char* prefix : {"-u", "Prefix="}) {
        SCOPED_TRACE(prefix);
        std::vector<std::string> argv = {"/usr/bin/env", "-C", folder.Path(), prefix};
        if (std::string(prefix) == "-u") argv.push_back("Prefix");
        for (const auto& [name, value] : DriverEnvironment(folder.Path(), folder.Path() + "/registry.sqlite3"))
            argv.push_back(name + "=" + value);
        argv.insert(argv.end(), {ORV_DRIVER_EXE, "WASSP_S3"});
        Subprocess driver(argv, false, true);
        const std::string line =
            "\"Prefix\" is missing or empty: waiting for a host on \"_NEW_SETTINGS\" and \"_SETTINGS\"";
        EXPECT_TRUE(OrvTest::WaitUntil([&] { return !driver.Running() || driver.Output().find(line) != std::string::npos; }))
            << driver.Output();
        EXPECT_EQ(Count(driver.Output(), line), 1u) << driver.Output();
        ASSERT_EQ(kill(driver.Pid(), SIGTERM), 0);
        EXPECT_EQ(driver.Wait(kBoundSeconds * 1000), std::optional<int>(0));
    }
}

}  // namespace
