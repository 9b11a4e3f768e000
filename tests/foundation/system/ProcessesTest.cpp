/*
 * Starts real child processes and checks what reaches them: arguments, environment, standard
 * handles and the end of their handles. It also covers waiting on many handles, the security token
 * queries, embedded resources and the system report. Children report back through pipes, and a
 * reader sees the end of the data only when the last write end is closed, so each test closes its
 * own copy after the start and before ReadAll. A successful start returns a handle that the caller
 * must close, which EndsWithin does after waiting. Process-wide settings, such as the shell
 * handler, the token and the resource table, are put back at the end of a test or in TearDown.
 */
#include "foundation/system/Processes.h"

#include "foundation/system/ShellOpen.h"
#include "foundation/system/SystemInfo.h"
#include "platform/NamedEvent.h"
#include "platform/SecurityToken.h"
#include "platform/Spawn.h"
#include "platform/resources/ProductResources.h"
#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace P = Orv::Platform;

// Counts the entries of /proc/self/fd except "." and "..". The descriptor that opendir itself uses
// is counted too, so the number is meant for comparing two calls, where that extra one cancels
// out. It is 0 if the folder can't be opened.
int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir)) count += e->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// Returns at end of file or on a read error. End of file on a pipe needs every write end closed,
// the caller's own included, otherwise this blocks.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// Owns both ends of a pipe; -1 marks an end that is closed or was not created.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int ends[2];
        // Close-on-exec keeps the original ends out of started programs. Otherwise a child could
        // hold a write end open and the reader would wait for it.
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) close(read);
        // Forgetting the number makes a second close do nothing. Without this the destructor could
        // close an unrelated descriptor that has been given the same number since.
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) close(write);
        write = -1;
    }
};

// True once the process of the handle has ended, within the limit; closes the handle.
bool EndsWithin(int handle, std::uint32_t ms) {
    // The wait covers a single handle, so WAIT_OBJECT_0 is the one success value; a time-out and a
    // failure both give false.
    const bool ended = P::WaitForMultipleObjects({P::WaitHandle::OfProcess(handle)}, ms) == P::WAIT_OBJECT_0;
    close(handle);
    return ended;
}

// What a child started by start() writes on this process's standard output.
std::string OutputOf(const std::function<int()>& start) {
    Pipe out;
    // Text already buffered by this process must leave before descriptor 1 is changed, or it could
    // end up in the pipe.
    std::fflush(stdout);
    const int saved = dup(1);
    // The copy made by dup2 doesn't inherit close-on-exec, so the child keeps it as its standard
    // output.
    dup2(out.write, 1);
    const int handle = start();
    // Putting the old output back also closes the copy of the write end at descriptor 1. Together
    // with CloseWrite below, this leaves the child as the last writer, so ReadAll ends when the
    // child does.
    dup2(saved, 1);
    close(saved);
    out.CloseWrite();
    EXPECT_GE(handle, 0);
    const std::string text = ReadAll(out.read);
    // The output is read to its end before waiting; the other way round, a child with more output
    // than the pipe holds would block and not end.
    if (handle >= 0) {
        EXPECT_TRUE(EndsWithin(handle, 10000));
    }
    return text;
}

TEST(ProcessesTest, CommandLineTexts) {
    struct Case {
        bool ex;
        const char* argumentText;
        std::vector<std::string> arguments;
        const char* expected;
    };
    // A null argument text adds nothing, while an empty one still adds the separating blank. An
    // argument with a blank is put in quotes, and quotes inside it are not escaped. An empty list
    // entry leaves two blanks in a row, as in the last row.
    const Case cases[] = {
        {false, nullptr, {}, "\"/opt/My Tools/run\""},
        {false, "a", {}, "\"/opt/My Tools/run\" a"},
        {false, "a b", {}, "\"/opt/My Tools/run\" \"a b\""},
        {false, "", {}, "\"/opt/My Tools/run\" "},
        {false, "x\"y", {}, "\"/opt/My Tools/run\" x\"y"},
        {true, nullptr, {}, "\"/opt/My Tools/run\""},
        {true, nullptr, {"a"}, "\"/opt/My Tools/run\" a"},
        {true, nullptr, {"-f", "my file.txt", "--x=1"}, "\"/opt/My Tools/run\" -f \"my file.txt\" --x=1"},
        {true, nullptr, {"", "q\"uote d"}, "\"/opt/My Tools/run\"  \"q\"uote d\""},
    };
    for (const Case& c : cases) {
        // The type of the last parameter picks the overload: a vector of arguments or a single
        // text that may be null.
        const std::string line = c.ex ? BuildStartProcessCommandLine("/opt/My Tools/run", c.arguments)
                                      : BuildStartProcessCommandLine("/opt/My Tools/run", c.argumentText);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(ProcessesTest, ChildGetsTheArgumentsAndEnvironmentAsGiven) {
    OrvTest::Watchdog watchdog(60);
    // One argument, quotes and repeated blanks included: no shell splits it.
    EXPECT_EQ(OutputOf([] { return StartProcess("echo", "a  \"b c\" 'd' $HOME"); }), "a  \"b c\" 'd' $HOME\n");
    // Without an argument text echo gets no argument at all and prints a bare line end.
    EXPECT_EQ(OutputOf([] { return StartProcess("/bin/echo", nullptr); }), "\n");

    // Entries end with a zero byte and an empty entry ends the block. The array is static so that
    // the lambda below can use it without a capture.
    static const char kBlock[] = "ORV_A=1 2\0ORV_B=\"q\"\0\0";
    // env prints just these two entries, so the block replaces the inherited environment and
    // doesn't add to it.
    EXPECT_EQ(OutputOf([] { return StartProcess("/usr/bin/env", nullptr, kBlock); }), "ORV_A=1 2\nORV_B=\"q\"\n");

    // The child reads its arguments as commands: "env" prints the variable named next, "args"
    // writes the remaining arguments with a zero byte after each. PATH is unset because the block
    // doesn't contain it.
    const std::vector<std::string> arguments = {"env", "ORV_B", "env", "PATH", "args", "x y", "q\"uote", "", "a\\\"b"};
    Pipe out;
    const int handle = StartProcessWithStdHandles(ORV_SPAWN_CHILD, arguments, kBlock, out.write, -1, -1);
    ASSERT_GE(handle, 0);
    out.CloseWrite();
    static const char kExpected[] = "\"q\"\n<unset>\nx y\0q\"uote\0\0a\\\"b";
    // The text holds zero bytes, so its length is given. sizeof also counts the literal's own
    // terminator, which stands for the zero byte after the last argument; the empty argument shows
    // as two zero bytes in a row.
    EXPECT_EQ(ReadAll(out.read), std::string(kExpected, sizeof kExpected));
    EXPECT_TRUE(EndsWithin(handle, 10000));
}

TEST(ProcessesTest, StandardHandlesRedirectedIntoPipes) {
    OrvTest::Watchdog watchdog(60);
    Pipe in, out, err;
    StartupInfo startup;
    startup.standardInput = in.read;
    startup.standardOutput = out.write;
    startup.standardError = err.write;
    // cat reports the missing file on standard error, then copies its input.
    const int handle = StartProcessEx("cat", {"/nonexistent/orv-missing", "-"}, startup);
    ASSERT_GE(handle, 0);
    // The caller left this flag alone; StartProcessEx sets it in the structure passed by
    // reference.
    EXPECT_TRUE(startup.useStdHandles);
    // The child has its own copies by now. Keeping out.write or err.write open here would make the
    // ReadAll calls below wait for ever.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    ASSERT_EQ(write(in.write, "over the pipe\n", 14), 14);
    // cat copies its input until end of file, which it gets when this last write end closes. It
    // must happen before reading, or both sides would wait for each other.
    in.CloseWrite();
    EXPECT_EQ(ReadAll(out.read), "over the pipe\n");
    // Looks for the path alone, since the wording of the message belongs to cat. Reading this pipe
    // second works because one short message fits into it while standard output is drained.
    EXPECT_NE(ReadAll(err.read).find("/nonexistent/orv-missing"), std::string::npos);
    EXPECT_TRUE(EndsWithin(handle, 10000));
}

TEST(ProcessesTest, AFailedStartGivesMinusOneAndLeavesNothingOpen) {
    OrvTest::Watchdog watchdog(60);
    const fs::path folder = fs::temp_directory_path();
    // Taken before the first attempt, so a descriptor left behind by one of the five failing
    // starts raises the second count.
    const int before = OpenDescriptors();
    StartupInfo startup;
    EXPECT_EQ(StartProcess("/nonexistent/orv-tool"), -1);
    EXPECT_EQ(StartProcess(folder.string(), "x"), -1) << "a folder is no program";
    EXPECT_EQ(StartProcess(""), -1);
    // A bare name is looked up on PATH, which is a different way to fail from the absolute path
    // above.
    EXPECT_EQ(StartProcessEx("orv-no-such-program-on-path", {"a"}, startup), -1);
    EXPECT_EQ(StartProcessWithStdHandles("/nonexistent/orv-tool", {}, nullptr, 1, 0, 2), -1);
    EXPECT_EQ(OpenDescriptors(), before);
}

// Events that the test and a second process open by name.
class WaitForAnyObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seventy handles span more than one chunk of WaitForAnyObject. The tests pick indexes on
        // both sides: 2, 3 and 5 in the first chunk, 65 to 67 in the last.
        for (int i = 0; i < 70; ++i) {
            names_.push_back(OrvTest::UniqueName(std::to_string(i)));
            events_.push_back(P::NamedEvent::CreateOrOpen(names_.back()));
        }
        // A loop of its own, so that handles are taken after events_ has stopped growing and
        // moving its elements.
        for (const P::NamedEvent& ev : events_) handles_.push_back(P::WaitHandle::Of(ev));
    }
    // A second process sets event index after delayMs.
    pid_t SetLater(int index, unsigned delayMs) {
        // The child gets a copy of the name and opens the event itself, so the signal really
        // crosses a process border. Its exit status is 0 only if Set succeeded.
        const std::string name = names_[static_cast<std::size_t>(index)];
        return OrvTest::ForkChild([name, delayMs] {
            P::NamedEvent ev = P::NamedEvent::Open(name);
            usleep(delayMs * 1000u);
            return ev.Set() ? 0 : 1;
        });
    }
    std::uint32_t Wait(std::uint32_t timeoutMs) {
        return WaitForAnyObject(static_cast<std::uint32_t>(handles_.size()), handles_.data(), timeoutMs);
    }

    std::vector<std::string> names_;
    std::vector<P::NamedEvent> events_;
    std::vector<P::WaitHandle> handles_;
    OrvTest::Watchdog watchdog_{60};
};

TEST_F(WaitForAnyObjectTest, SignalledFromASecondProcess) {
    // The 66th, in the last chunk.
    pid_t child = SetLater(65, 100);
    EXPECT_EQ(Wait(20000), 65u);
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    // Without the reset the next wait could return 65 at once, before the second process has set
    // event 2.
    events_[65].Reset();

    // The 3rd, in the first chunk, set while the last chunk is waited for.
    for (const std::uint32_t timeout : {20000u, P::INFINITE}) {
        child = SetLater(2, 100);
        EXPECT_EQ(Wait(timeout), 2u) << timeout;
        EXPECT_EQ(OrvTest::WaitChild(child), 0);
        events_[2].Reset();
    }
}

TEST_F(WaitForAnyObjectTest, TimeOutOrderAndFailure) {
    EXPECT_EQ(Wait(0), P::WAIT_TIMEOUT);
    EXPECT_EQ(Wait(30), P::WAIT_TIMEOUT);
    // Earlier chunks come first, then the last; within a chunk the lowest index.
    events_[66].Set();
    EXPECT_EQ(Wait(0), 66u);
    // Event 66 stays set, so three events in two chunks are now signalled and the lowest index, 3,
    // has to win.
    events_[63].Set();
    events_[3].Set();
    EXPECT_EQ(Wait(P::INFINITE), 3u);
    // The result counts from the pointer passed in: the handles are 62, 63 and 64, and 63 has
    // index 1.
    EXPECT_EQ(WaitForAnyObject(3, handles_.data() + 62, 0), 1u) << "63 is the 2nd of these";

    // Events 3, 63 and 66 are still set, yet one invalid handle makes the whole wait fail.
    handles_[10] = P::WaitHandle::OfProcess(-1);
    EXPECT_EQ(Wait(0), P::WAIT_FAILED);
    EXPECT_EQ(WaitForAnyObject(0, handles_.data(), 0), P::WAIT_FAILED);
}

TEST_F(WaitForAnyObjectTest, AProcessHandleIsSignalledWhenItsProcessEnds) {
    // One slot in the last chunk and one in the first.
    for (const std::size_t slot : {std::size_t{67}, std::size_t{5}}) {
        // The sleep has to outlast the 50 ms wait below, which expects a process that is still
        // running.
        const int process = StartProcessWithStdHandles(ORV_SPAWN_CHILD, {"sleep", "150"}, nullptr, -1, -1, -1);
        ASSERT_GE(process, 0);
        handles_[slot] = P::WaitHandle::OfProcess(process);
        EXPECT_EQ(Wait(50), P::WAIT_TIMEOUT) << slot;
        EXPECT_EQ(Wait(P::INFINITE), slot);
        EXPECT_EQ(Wait(0), slot) << "stays signalled";
        close(process);
        // Puts the event back, because the slot would otherwise keep a closed descriptor and spoil
        // the waits of the next round.
        handles_[slot] = P::WaitHandle::Of(events_[slot]);
    }
}

// A helper parent assigns a sleeping child to the job and is killed (-9).
TEST(KillOnCloseJobTest, ChildEndsWhenItsParentIsKilled) {
    OrvTest::Watchdog watchdog(60);
    const fs::path helper = fs::path(GetExePath(true)) / "job_child" / "orv_job_child";
    ASSERT_TRUE(fs::exists(helper)) << helper;
    Pipe out;
    const int parent = StartProcessWithStdHandles(helper.string(), {}, nullptr, out.write, -1, -1);
    ASSERT_GE(parent, 0);
    out.CloseWrite();
    // Read byte by byte up to the line end. ReadAll would block here, as the helper keeps running
    // with its output open.
    std::string line;
    char c;
    while (read(out.read, &c, 1) == 1 && c != '\n') line += c;
    int sleeperPid = 0, assigned = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &sleeperPid, &assigned), 2) << line;
    EXPECT_EQ(assigned, 1);
    // Its parent still runs, so the pid is still the sleeper's.
    const int sleeper = P::OpenProcessHandle(sleeperPid);
    ASSERT_GE(sleeper, 0);
    // The sleeper must be alive before the kill, otherwise its end below would prove nothing.
    EXPECT_EQ(P::WaitForMultipleObjects({P::WaitHandle::OfProcess(sleeper)}, 100), P::WAIT_TIMEOUT);

    // SIGKILL can't be caught, so the helper gets no chance to end the sleeper itself; the job has
    // to do it.
    ASSERT_TRUE(P::SignalProcess(parent, SIGKILL));
    EXPECT_TRUE(EndsWithin(parent, 10000));
    EXPECT_TRUE(EndsWithin(sleeper, 10000)) << "the assigned child outlived its parent";
}

TEST(ProcessesTest, RunElevatedGoesThroughRunasWhichFails) {
    std::vector<std::string> calls;
    // The lambda refers to previous before that variable has its value. This works because the
    // handler first runs inside RunElevated, after the assignment.
    const ShellExecuteHandler previous = SetShellExecuteHandler(
        [&](const std::string& verb, const std::string& file, const std::string& parameters, int show, int* pid) {
            calls.push_back(verb + "|" + file + "|" + parameters + "|" + std::to_string(show) + "|" +
                            (pid ? "pid" : "-"));
            return previous(verb, file, parameters, show, pid);
        });
    // Any value but -1 will do; it shows that a failed start overwrites the output.
    int process = 7;
    EXPECT_EQ(RunElevated(ORV_SPAWN_CHILD, "exit 0", &process), -1);
    EXPECT_EQ(process, -1);
    EXPECT_EQ(RunElevated("/bin/true", ""), -1);
    // The handler refers to local variables and must be gone before they are.
    SetShellExecuteHandler(previous);
    EXPECT_EQ(calls, (std::vector<std::string>{std::string("runas|") + ORV_SPAWN_CHILD + "|exit 0|1|pid",
                                               "runas|/bin/true||1|-"}));
}

class TokenTest : public ::testing::Test {
protected:
    // An empty value drops the token set by a test, so the queries go back to the real process.
    void TearDown() override { P::SetProcessSecurityToken(std::nullopt); }
};

TEST_F(TokenTest, AnswersOfTheStandIn) {
    struct Case {
        P::SecurityToken token;
        int administrator, elevated, accessCheck, debugAndBackup;
    };
    // The leading flags are readable, elevated and administrator. The access check needs more than
    // membership: the second row is an administrator but gets 0 because it is not elevated. An
    // unreadable token answers 0 to everything, whatever else it holds.
    const Case cases[] = {
        {{true, false, false, {}}, 0, 0, 0, 0},
        {{true, false, true, {}}, 1, 0, 0, 0},  // an administrator not running elevated
        {{true, true, true, {"SeDebugPrivilege", "SeBackupPrivilege"}}, 1, 1, 1, 1},
        {{true, true, true, {"SeDebugPrivilege"}}, 1, 1, 1, 0},
        {{false, true, true, {"SeDebugPrivilege", "SeBackupPrivilege"}}, 0, 0, 0, 0},  // unreadable
    };
    for (const Case& c : cases) {
        P::SetProcessSecurityToken(c.token);
        EXPECT_EQ(IsUserAdministrator(), c.administrator);
        EXPECT_EQ(IsProcessElevated(), c.elevated);
        EXPECT_EQ(IsAdministratorByAccessCheck(), c.accessCheck);
        // Both privileges must be held, so the fourth row with only the first gives 0. The second
        // name is in lower case because names are matched without regard to case.
        EXPECT_EQ(HasPrivileges({"SeDebugPrivilege", "sebackupprivilege"}), c.debugAndBackup);
    }
    P::SetProcessSecurityToken(P::SecurityToken{true, true, true, P::KnownPrivilegeNames()});
    EXPECT_EQ(HasPrivilege("SeShutdownPrivilege"), 1);
    // An empty list asks for nothing and is therefore fulfilled.
    EXPECT_EQ(HasPrivileges({}), 1);
    EXPECT_EQ(HasPrivilege("SeNoSuchPrivilege"), 0) << "an unknown name cannot be looked up";
    EXPECT_EQ(HasPrivileges({"SeDebugPrivilege", "SeNoSuchPrivilege"}), 0);
}

TEST_F(TokenTest, DerivedFromTheProcess) {
    const bool root = geteuid() == 0;
    EXPECT_EQ(IsProcessElevated(), root ? 1 : 0);
    EXPECT_EQ(IsAdministratorByAccessCheck(), root ? 1 : 0);
    EXPECT_EQ(HasPrivilege("SeDebugPrivilege"), root ? 1 : 0);
    // Another user may or may not be an administrator, so the answer is checked for root alone.
    if (root) {
        EXPECT_EQ(IsUserAdministrator(), 1);
    }
    EXPECT_EQ(HasPrivilege("SeNoSuchPrivilege"), 0);
}

TEST(ProcessesTest, ResourcesByTypeAndId) {
    CByteArray bytes{9};
    std::string text = "kept";
    EXPECT_EQ(LoadResourceBytes(bytes, "XML", 7), 0) << "none by default";
    EXPECT_EQ(LoadResourceText(text, "XML", 7), 0);
    EXPECT_EQ(text, "kept");

    // The zero byte in the middle shows that the length comes from the resource and not from a
    // terminator.
    P::RegisterResource("XML", 7, {'<', 'a', '/', '>', 0, 'z'});
    P::RegisterResource("XML", 8, {});
    // No module, the program's file name and its full path must all lead to the program's own
    // resources.
    for (const std::string& module : {std::string(), GetExeFileName(true), GetExePath()}) {
        bytes.clear();
        EXPECT_EQ(LoadResourceBytes(bytes, "xml", 7, module), 1) << module;
        EXPECT_EQ(bytes, (CByteArray{'<', 'a', '/', '>', 0, 'z'}));
    }
    EXPECT_EQ(LoadResourceBytes(bytes, "XML", 7, "other.dll"), 0);
    // A registered resource without bytes answers like a missing one.
    EXPECT_EQ(LoadResourceBytes(bytes, "XML", 8), 0) << "empty";
    EXPECT_EQ(LoadResourceBytes(bytes, "TEXT", 7), 0);
    EXPECT_EQ(LoadResourceText(text, "XML", 7), 1);
    EXPECT_EQ(text, std::string("<a/>\0z", 6));
    P::RemoveResources();
}

class SystemReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / OrvTest::UniqueName();
        fs::create_directories(folder_);
        // Records each call before deciding. "open" goes on to the earlier handler, while
        // "explore" is answered with false, so no window opens during the test.
        previous_ = SetShellExecuteHandler(
            [this](const std::string& verb, const std::string& file, const std::string& parameters, int show,
                   int* pid) {
                calls_.push_back(verb + "|" + file + "|" + parameters + "|" + std::to_string(show));
                // The tools go to the desktop's opener; nothing is explored.
                return verb == "open" && previous_(verb, file, parameters, show, pid);
            });
    }
    void TearDown() override {
        // The handler holds this, so it must be replaced before the fixture is destroyed.
        SetShellExecuteHandler(previous_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Report() const {
        // Binary mode keeps the CR LF pairs that the tests compare.
        std::ifstream in(folder_ / "SystemReport.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Place(const char* name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    // Writes the low byte first whatever the machine's own order: U+2603 becomes 03 26. Characters
    // above U+FFFF are already two units in the u16string.
    static std::string Utf16Le(const std::u16string& text) {
        std::string bytes;
        for (const char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }
    static std::string Expected(const std::string& dx, const std::string& ms) {
        return " ==================== DirectX report (dxdiag) ====================================\n\n" + dx +
               "\n\n\n\n\n\n ==================== MS System Information report (msinfo32) ====================\n\n" +
               ms + "\n\n\n\n\n\n ==================== END OF SYSTEM REPORT =======================================\n";
    }

    fs::path folder_;
    std::vector<std::string> calls_;
    ShellExecuteHandler previous_;
    OrvTest::Watchdog watchdog_{60};
};

TEST_F(SystemReportTest, WithoutTheTools) {
    const std::string folder = folder_.string();
    EXPECT_EQ(CreateSystemReport(folder), 1);
    EXPECT_EQ(Report(), Expected(" **** DirectX report NOT FOUND.", " **** MS System Information report NOT FOUND."));
    // Both tools are started hidden (show 0) and the folder is explored last, with show 1. The
    // refused explore doesn't change the result of 1.
    EXPECT_EQ(calls_, (std::vector<std::string>{"open|dxdiag.exe|/t " + folder + "/dxdiagReport.txt|0",
                                                "open|msinfo32.exe|/report " + folder + "/msinfoReport.txt /wait|0",
                                                "explore|" + folder + "||1"}));
}

TEST_F(SystemReportTest, ReportsPlacedInTheFolderAreTakenIn) {
    Place("dxdiagReport.txt", "------------------\nSystem Information\r\n");
    Place("msinfoReport.txt", Utf16Le(u"\uFEFFSystem Name\tORV-01\r\nGr\u00FC\u00DFe \u2603 \U0001D11E\r\n"));
    // The trailing slash must not end up doubled or otherwise change the paths.
    EXPECT_EQ(CreateSystemReport(folder_.string() + "/"), 1);
    // The DirectX text is taken over byte for byte. The msinfo text is converted from UTF-16 to
    // UTF-8 without its byte-order mark, so U+00FC becomes C3 BC. The literal is split after \x9F
    // because the following e would be read as another hex digit.
    EXPECT_EQ(Report(), Expected("------------------\nSystem Information\r\n",
                                 "System Name\tORV-01\r\nGr\xC3\xBC\xC3\x9F" "e \xE2\x98\x83 \xF0\x9D\x84\x9E\r\n"));
    EXPECT_FALSE(fs::exists(folder_ / "dxdiagReport.txt"));
    EXPECT_FALSE(fs::exists(folder_ / "msinfoReport.txt"));

    // Without the byte-order mark the first characters stay.
    Place("msinfoReport.txt", Utf16Le(u"Sys"));
    // The first run removed the DirectX file after merging it, so this run reports it as not
    // found, and the new report replaces the old one.
    EXPECT_EQ(CreateSystemReport(folder_.string()), 1);
    EXPECT_EQ(Report(), Expected(" **** DirectX report NOT FOUND.", "Sys"));
}

TEST_F(SystemReportTest, AMalformedMsinfoReportCouldNotBeRead) {
    // The bytes 00 D8 are the high surrogate D800, followed by "c" and not by a low surrogate. The
    // length 2 is needed because the text starts with a zero byte.
    const std::string malformed = Utf16Le(u"ab") + std::string("\x00\xD8", 2) + Utf16Le(u"c");  // unpaired surrogate
    Place("msinfoReport.txt", malformed);
    EXPECT_EQ(CreateSystemReport(folder_.string()), 1);
    EXPECT_EQ(Report(),
              Expected(" **** DirectX report NOT FOUND.", " **** MS System Information report COULD NOT BE READ."));
    EXPECT_TRUE(fs::exists(folder_ / "msinfoReport.txt")) << "kept for a look";
}

TEST_F(SystemReportTest, AFolderThatCannotHoldTheReport) {
    EXPECT_EQ(CreateSystemReport((folder_ / "missing").string()), 0);
    // Both tools were still called; the failure shows only when the report is written, so the
    // explore call is left out.
    EXPECT_EQ(calls_.size(), 2u) << "nothing explored";
}

}  // namespace
