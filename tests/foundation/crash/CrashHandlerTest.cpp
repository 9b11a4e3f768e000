/*
 * Tests the crash handler in two ways. The first group copies a helper program into a private
 * folder, starts it with a mode that makes it crash or call the handler, and then judges its exit
 * status, its output and the files it left. The second group calls the handler's static functions
 * in this process and compares the text they write or return. The child tests all go through Run,
 * which feeds and drains the child's pipes and enforces a time limit.
 */
#include "foundation/crash/CrashHandler.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "foundation/system/SystemInfo.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n line ends that the tests compare. A file that cannot be opened yields
// an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// When finished is false the child was killed by the watchdog, and status then describes that kill
// and not the child's own end.
struct ChildResult {
    bool finished = false;
    int status = 0;
    std::string output;
};

// A per-test sandbox holding a copy of the crash child named DrvA.exe and
// the local application data folder it writes into.
class CrashChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id, test name and the optional run id together keep runs that share the
        // temporary folder apart.
        const char* run = std::getenv("ORV_TEST_RUN_ID");
        root_ = fs::temp_directory_path() /
                ("orv_crash_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + (run ? std::string("_") + run : ""));
        // Process ids are reused, so an earlier run may have left a folder of the same name.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        const fs::path child = fs::path(GetExePath(true)) / "crash_child" / "orv_crash_child";
        ASSERT_TRUE(fs::exists(child)) << child;
        // The name of the copy matters: the reports and the dump folder take theirs from the
        // running executable.
        fs::copy_file(child, root_ / "bin" / "DrvA.exe");
    }
    void TearDown() override {
        // With an error code a failed clean-up is ignored; the other overload would throw.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Must agree with the XDG_DATA_HOME that Run sets for the child, which is the data folder
    // under root_.
    fs::path DumpFolder() const { return root_ / "data" / "ORV" / "CrashDumps" / "DrvA.exe"; }

    // Runs the child; a watchdog kills it when it has not ended in 60 s.
    // `input` is written to its stdin once it has printed a first line.
    ChildResult Run(const std::string& mode, const char* input = nullptr) {
        // In both pipes index 0 is the reading end and 1 the writing end. The child writes to out
        // and reads from in.
        int out[2];
        int in[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(in), 0);
        // Both strings are built before the fork, so the child only has to pass their pointers on.
        const std::string exe = (root_ / "bin" / "DrvA.exe").string();
        const std::string data = (root_ / "data").string();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(in[0], STDIN_FILENO);
            close(out[0]);
            close(in[1]);
            setenv("XDG_DATA_HOME", data.c_str(), 1);
            // The child's own reports would only clutter the test output.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            execl(exe.c_str(), exe.c_str(), mode.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves the exit handlers and stdio buffers
            // inherited from the test process untouched, and the code 127 makes a check for exit
            // code 0 fail.
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        ChildResult result;
        // Without this, read would wait for output and the loop could check neither the child's
        // end nor the deadline. Reading on each round also keeps a talkative child from blocking
        // on a full pipe.
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        bool inputSent = input == nullptr;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            char buffer[4096];
            ssize_t n;
            while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
            // The hook runs before the input is sent, so it can change the dump folder before the
            // child receives its go-ahead.
            if (!inputSent && result.output.find('\n') != std::string::npos) {
                OnFirstLine(result.output);
                EXPECT_EQ(write(in[1], input, std::strlen(input)), static_cast<ssize_t>(std::strlen(input)));
                inputSent = true;
            }
            // WNOHANG returns 0 while the child runs and its pid once it has ended. That call also
            // reaps it, so the loop must not wait for it again.
            if (waitpid(pid, &result.status, WNOHANG) == pid) {
                result.finished = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The second, blocking wait collects the killed child, which would otherwise remain as a
        // zombie.
        if (!result.finished) {
            kill(pid, SIGKILL);
            waitpid(pid, &result.status, 0);
        }
        // The child may have written between the last read and its end; that output is still in
        // the pipe.
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        close(in[1]);
        return result;
    }
    // Run calls this at most once, and only when it was given input to send.
    virtual void OnFirstLine(const std::string&) {}

    // Sorted because directory order is unspecified; tests rely on CrashLog, FullDump, MiniDump at
    // indexes 0, 1, 2. A missing folder gives an empty list, since the error code stops the
    // iterator from throwing.
    std::vector<std::string> DumpFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(DumpFolder(), ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string CrashLog() const {
        for (const auto& name : DumpFiles())
            if (name.rfind("CrashLog_", 0) == 0) return ReadFile(DumpFolder() / name);
        return {};
    }

    fs::path root_;
};

// WEXITSTATUS means something only after WIFEXITED has said yes, so the order of the tests
// matters. The same holds for the signal macros below.
bool ExitedWith(const ChildResult& r, int code) { return r.finished && WIFEXITED(r.status) && WEXITSTATUS(r.status) == code; }
bool KilledBy(const ChildResult& r, int sig) { return r.finished && WIFSIGNALED(r.status) && WTERMSIG(r.status) == sig; }

TEST_F(CrashChildTest, NullDereferenceLeavesDumpsAndLog) {
    const ChildResult r = Run("null");
    // Exit code 0 shows that the handler ended the process itself and did not leave it to the
    // signal.
    ASSERT_TRUE(ExitedWith(r, 0)) << "status " << r.status;
    const std::vector<std::string> files = DumpFiles();
    ASSERT_EQ(files.size(), 3u);
    const std::regex names(R"((CrashLog|FullDump|MiniDump)_DrvA_\d{8}-\d{6}\.(txt|dmp))");
    for (const std::string& f : files) EXPECT_TRUE(std::regex_match(f, names)) << f;
    // 15 characters: eight date digits, a hyphen and six time digits. All three files of one crash
    // must carry the same stamp.
    const std::string stamp = files[0].substr(std::strlen("CrashLog_DrvA_"), 15);
    EXPECT_EQ(files[1], "FullDump_DrvA_" + stamp + ".dmp");
    EXPECT_EQ(files[2], "MiniDump_DrvA_" + stamp + ".dmp");

    const std::string log = CrashLog();
    // rfind with position 0 can match only at the start, so a result of 0 means the log begins
    // with this text.
    EXPECT_EQ(log.rfind("DrvA.exe caused an Access Violation (0xc0000005) \r\nin module DrvA.exe at 0033:", 0), 0u)
        << log.substr(0, 200);
    EXPECT_NE(log.find("Exception handler called in CCrashHandler::Handle.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Write to location 0000000000000000 caused an access violation.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Operating system:  Windows 10 (10.0 build"), std::string::npos);
    EXPECT_NE(log.find("\r\nContext:\r\nRDI:    0x"), std::string::npos);
    EXPECT_NE(log.find("\r\nBytes at CS:RIP:\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\n\r\nStack:\r\n0x"), std::string::npos);
    EXPECT_NE(log.find("Module 1\r\n"), std::string::npos);
    EXPECT_NE(log.find("libc.so"), std::string::npos);
    // The closing line is 30 characters long, with a line break of two on either side, which makes
    // 34. Nothing may follow it.
    EXPECT_EQ(log.substr(log.size() - 34), "\r\n===== [end of crash log] =====\r\n");

    // Our dump format: header with the exception, then the sections.
    const std::string mini = ReadFile(DumpFolder() / files[2]);
    // Guards the reads at fixed offsets below.
    ASSERT_GT(mini.size(), 120u);
    // The length of 8 includes the zero byte that ends the mark; without it the string would stop
    // at seven.
    EXPECT_EQ(mini.compare(0, 8, std::string("ORVDUMP\0", 8)), 0);
    std::uint32_t kind = 0, code = 0;
    std::memcpy(&kind, mini.data() + 12, 4);
    std::memcpy(&code, mini.data() + 16, 4);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(code, kExceptionAccessViolation);
    EXPECT_GT(fs::file_size(DumpFolder() / files[1]), fs::file_size(DumpFolder() / files[2]));
}

TEST_F(CrashChildTest, SecondCrashWhileWritingWritesNothingMore) {
    const ChildResult r = Run("double");
    ASSERT_TRUE(r.finished);
    // The second crash hands on to the system, which ends the process; or
    // the first had already finished and exited.
    EXPECT_TRUE(ExitedWith(r, 0) || KilledBy(r, SIGSEGV)) << "status " << r.status;
    const std::vector<std::string> files = DumpFiles();
    ASSERT_FALSE(files.empty());
    // How far the first report got before the process ended is a matter of timing, so the number
    // of files may vary from one to three. Only the mini dump is certain.
    ASSERT_LE(files.size(), 3u);
    int minidumps = 0;
    for (const std::string& f : files) minidumps += f.rfind("MiniDump_", 0) == 0;
    EXPECT_EQ(minidumps, 1);
    const std::string log = CrashLog();
    // The log may be absent or still empty if the process ended early, and then there is nothing
    // to compare.
    if (!log.empty()) {
        // One report only: its header line ("... caused ... in module ...")
        // once. The access-violation line further down says "caused" too.
        const std::size_t first = log.find("\r\nin module ");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(log.find("\r\nin module ", first + 1), std::string::npos);
    }
}

TEST_F(CrashChildTest, WithoutFullDumpsOnlyMiniDumpAndLog) {
    const ChildResult r = Run("no-full");
    ASSERT_TRUE(ExitedWith(r, 0)) << "status " << r.status;
    const std::vector<std::string> files = DumpFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("CrashLog_DrvA_", 0), 0u);
    EXPECT_EQ(files[1].rfind("MiniDump_DrvA_", 0), 0u);
}

TEST_F(CrashChildTest, OwnFilterLetsTheSignalEndTheProcess) {
    const ChildResult r = Run("default-filter");
    EXPECT_TRUE(KilledBy(r, SIGSEGV)) << "status " << r.status;
    // The reports are complete although the signal ends the process afterwards.
    EXPECT_EQ(DumpFiles().size(), 3u);
}

TEST_F(CrashChildTest, ExceptionKindsAreNamed) {
    struct Case {
        const char* mode;
        const char* header;
    };
    const Case cases[] = {
        {"throw", "DrvA.exe caused a Microsoft C++ Exception (0xe06d7363) "},
        {"divide", "DrvA.exe caused an Integer Divide by Zero (0xc0000094) "},
        {"stack-overflow", "DrvA.exe caused a Stack Overflow (0xc00000fd) "},
        {"abort", "DrvA.exe caused an Unknown exception type (0x40000015) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // CrashLog returns the first log it finds, so one left by the previous mode could be taken
        // for this one's.
        fs::remove_all(root_ / "data");
        const ChildResult r = Run(c.mode);
        EXPECT_TRUE(ExitedWith(r, 0)) << "status " << r.status;
        const std::string log = CrashLog();
        EXPECT_EQ(log.rfind(c.header, 0), 0u) << log.substr(0, 200);
        if (std::string(c.mode) == "throw") {
            EXPECT_NE(log.find("C++ exception: boom in the driver\r\n"), std::string::npos);
        }
    }
}

// Uses the pause between the child's first line and its input to empty the folder, so that any
// file found at the end must come from the second call.
class HandleTwiceTest : public CrashChildTest {
protected:
    void OnFirstLine(const std::string&) override {
        // Empty the folder that the first call filled.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(DumpFolder(), ec)) fs::remove(e.path(), ec);
    }
};

TEST_F(HandleTwiceTest, SecondCallOfTheHandlerWritesNothing) {
    const ChildResult r = Run("handle-twice", "x");
    ASSERT_TRUE(ExitedWith(r, 0)) << "status " << r.status;
    EXPECT_EQ(r.output, DumpFolder().string() + "\n");
    // DumpFiles also returns an empty list for a missing folder, so the folder's existence is
    // checked first.
    EXPECT_TRUE(fs::is_directory(DumpFolder()));
    EXPECT_TRUE(DumpFiles().empty());
}

TEST_F(CrashChildTest, DriverThreadOfDrvAIsNamed) {
    const ChildResult r = Run("name-thread");
    ASSERT_TRUE(ExitedWith(r, 0));
    EXPECT_EQ(r.output, "1\nORV.Kavex.DrvA.Driver\nDrvA.Driver\n");
}

TEST_F(CrashChildTest, ExeNameIgnoresDotsInFolders) {
    // /.../A.B/Tool: the folder is cut off before the extension is sought.
    fs::create_directories(root_ / "A.B");
    // Tool has no dot of its own, so looking for the last dot in the whole path would hit the one
    // in A.B and cut the name there.
    fs::rename(root_ / "bin" / "DrvA.exe", root_ / "A.B" / "Tool");
    fs::create_symlink(root_ / "A.B" / "Tool", root_ / "bin" / "DrvA.exe");  // /proc/self/exe resolves it
    const ChildResult r = Run("name-thread");
    ASSERT_TRUE(ExitedWith(r, 0));
    EXPECT_EQ(r.output, "1\nORV.Kavex.Tool.Driver\nTool.Driver\n");
}

// ---- parts of the report, in this process -----------------------------------

class CrashLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("orv_crashlog_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove(path_); }
    fs::path path_;
};

TEST_F(CrashLogTest, UnknownCodeAndShortAccessViolation) {
    CrashExceptionRecord record;
    record.code = 0x12345678;
    CrashContext context;
    // Holds pointers to the record and the context, so the changes made to record below reach the
    // later calls without setting this up again.
    CrashExceptionPointers pointers{&record, &context};
    CCrashHandler::WriteCrashLog(path_.string(), &pointers, "test");
    std::string log = ReadFile(path_);
    // The context is left at its defaults, so the instruction address lies in no module and the
    // header says Unknown.
    EXPECT_EQ(log.rfind("orv_tests_foundation caused an Unknown exception type (0x12345678) \r\nin module Unknown at ", 0), 0u)
        << log.substr(0, 200);
    EXPECT_NE(log.find("Exception handler called in test.\r\n"), std::string::npos);
    EXPECT_NE(log.find("?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "), std::string::npos);  // rip 0

    record.code = kExceptionAccessViolation;
    // The address is set, but the count says that only the first entry is valid, so the line about
    // the location has to be left out.
    record.numberParameters = 1;
    record.information[1] = 0x10;
    CCrashHandler::WriteCrashLog(path_.string(), &pointers, "test");
    log = ReadFile(path_);
    EXPECT_EQ(log.find("caused an access violation"), std::string::npos);  // fewer than two parameters

    record.numberParameters = 2;
    // The first entry tells the kind of access, 0 for a read, and the second the address, printed
    // with 16 hex digits.
    record.information[0] = 0;
    CCrashHandler::WriteCrashLog(path_.string(), &pointers, "test");
    log = ReadFile(path_);
    EXPECT_NE(log.find("Read from location 0000000000000010 caused an access violation.\r\n"), std::string::npos);
}

TEST_F(CrashLogTest, StackDumpStopsAtTheBaseAndPadsTheLastLine) {
    // 40 bytes make two full lines of 16 and a last one of 8.
    alignas(16) unsigned char stack[40];
    for (int i = 0; i < 40; ++i) stack[i] = static_cast<unsigned char>('A' + i);
    // These three lie outside the printable range, just above and below it, and must appear as
    // dots.
    stack[1] = 0x7F;
    stack[2] = 0x80;
    stack[3] = 0x1F;
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto sp = reinterpret_cast<std::uint64_t>(stack);
    // The second address is the base, one past the last byte to be dumped.
    CCrashHandler::WriteStackDump(fd, sp, sp + sizeof stack);
    // The text is held in a buffer, so it has to be flushed before the descriptor is closed.
    CCrashHandler::FlushText(fd);
    ::close(fd);
    std::istringstream lines(ReadFile(path_));
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) got.push_back(line);
    ASSERT_EQ(got.size(), 7u);  // "", "", "Stack:", three lines, ""
    EXPECT_EQ(got[2], "Stack:\r");
    char address[32];
    std::snprintf(address, sizeof address, "0x%016llx: ", static_cast<unsigned long long>(sp));
    // Each group is a 32-bit word with its highest byte first: the bytes 41 7F 80 1F print as
    // 1f807f41. The character column keeps memory order.
    EXPECT_EQ(got[3], std::string(address) + "1f807f41 48474645 4c4b4a49 504f4e4d A...EFGHIJKLMNOP\r");
    std::snprintf(address, sizeof address, "0x%016llx: ", static_cast<unsigned long long>(sp + 32));
    // Two of the four words are missing, and each takes eight digits and a space: 2 * 9 = 18
    // blanks. The eight bytes from index 32 are the letters a to h.
    EXPECT_EQ(got[5], std::string(address) + "64636261 68676665 " + std::string(18, ' ') + "abcdefgh\r");
    EXPECT_EQ(got[3].size(), got[5].size() + 8);  // the characters column lines up
    EXPECT_EQ(got[6], "\r");
}

TEST_F(CrashLogTest, StackDumpOfUnreadableMemory) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Linux normally keeps the lowest addresses unmapped, so 16 cannot be read. The dump has to
    // note that in the file and return.
    CCrashHandler::WriteStackDump(fd, 16, 0);
    CCrashHandler::FlushText(fd);
    ::close(fd);
    EXPECT_EQ(ReadFile(path_), "\r\n\r\nStack:\r\nException encountered during stack dump.\r\n");
}

TEST_F(CrashLogTest, ReportBufferWritesOutWhenFull) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(1000, 'x');
    const std::string longText(3000, 'y');
    EXPECT_EQ(CCrashHandler::WriteText(fd, "%s", longText.c_str()), 1024);  // at most 1024 per call
    // Together with the 1024 characters accepted above, seven times 1000 makes 8024.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(CCrashHandler::WriteText(fd, "%s", chunk.c_str()), 1000);
    EXPECT_EQ(fs::file_size(path_), 0u);  // 8024 pending, nothing written yet
    // One more character forces the pending 8024 out, while the z itself waits in the buffer until
    // the flush brings the file to 8025.
    CCrashHandler::WriteText(fd, "z");
    EXPECT_EQ(fs::file_size(path_), 8024u);
    CCrashHandler::FlushText(fd);
    ::close(fd);
    EXPECT_EQ(fs::file_size(path_), 8025u);
}

TEST(CrashHandlerNames, ExceptionNamesAndTexts) {
    // Each name carries its article because the report puts it straight after the word "caused".
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0xC0000005), "an Access Violation");
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0xC00000FD), "a Stack Overflow");
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0x40010005), "a Control-C");
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0xC0000142), "a DLL Initialization Failed");
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0xE06D7363), "a Microsoft C++ Exception");
    EXPECT_STREQ(CCrashHandler::GetExceptionName(0x12345678), "an Unknown exception type");
    // Both kinds of slash separate folders, whatever the platform, and a bare name comes back
    // unchanged.
    EXPECT_EQ(CCrashHandler::GetFileNamePart("/opt/orv/DrvA.exe"), "DrvA.exe");
    EXPECT_EQ(CCrashHandler::GetFileNamePart(R"(C:\orv\DrvA.exe)"), "DrvA.exe");
    EXPECT_EQ(CCrashHandler::GetFileNamePart("DrvA.exe"), "DrvA.exe");
    EXPECT_EQ(CCrashHandler::GetModuleName(true), "orv_tests_foundation");
    EXPECT_TRUE(std::regex_match(CCrashHandler::GetTimestamp(), std::regex(R"(\d{8}-\d{6})")));
}

TEST(CrashHandlerNames, FileTimeInTwoSecondSteps) {
    const char* oldTz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The odd second 07 is rounded down to 06, and the even one in the next line stays. Month and
    // day have no leading zero.
    EXPECT_EQ(CCrashHandler::FormatFileTime(1709647387), "3/5/2024 14:03:06");  // 14:03:07 UTC
    EXPECT_EQ(CCrashHandler::FormatFileTime(1709647386), "3/5/2024 14:03:06");
    EXPECT_EQ(CCrashHandler::FormatFileTime(0), "");  // before 1980
    // A variable that was not set is removed again; leaving it empty would not be the same state.
    if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

TEST(CrashHandlerNames, DumpFolderUnderLocalAppData) {
    const fs::path base = fs::temp_directory_path() / ("orv_dumpfolder_" + std::to_string(::getpid()));
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    const std::string expected = base.string() + "/ORV/CrashDumps/orv_tests_foundation";
    // With false only the path is built, with true the folder is created as well. The returned
    // text is the same.
    EXPECT_EQ(CCrashHandler::GetDumpFolder(false), expected);
    EXPECT_FALSE(fs::exists(expected));
    EXPECT_EQ(CCrashHandler::GetDumpFolder(true), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    // Removes the whole temporary base, including the folders that the call with true created.
    fs::remove_all(base);
}

}  // namespace
