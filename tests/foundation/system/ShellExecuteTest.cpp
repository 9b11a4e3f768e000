/*
 * Checks that ShellExecute hands a file to xdg-open as one untouched argument, refuses other verbs
 * and can be redirected to a handler. The fixture puts its own xdg-open script first on PATH; the
 * script appends its arguments to a log that Arguments() reads back. A test has to Reap the
 * started process before reading the log, since the opener runs on its own. PATH and the handler
 * belong to the whole process and are restored after use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/system/ShellOpen.h"

namespace {

namespace fs = std::filesystem;

// A stand-in "xdg-open" first on PATH writes its arguments, one a line.
class ShellExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("orv_shell_" + std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id would bring its old log along.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        log_ = (folder_ / "args.txt").string();
        const fs::path opener = folder_ / "xdg-open";
        // The stream is a temporary that closes at the end of the statement, as the script must be
        // complete and not open for writing when it is run. The log path stands in single quotes,
        // so the folder name must not contain one.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << log_ << "'; done\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied at once, because setenv may invalidate the pointer from getenv.
        oldPath_ = path ? path : "";
        setenv("PATH", (folder_.string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string Arguments() const {
        // If the opener was not run there is no log, and the result is an empty text.
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waiting for the exit also ensures that the log is fully written.
    static void Reap(int pid) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }

    fs::path folder_;
    std::string log_;
    std::string oldPath_;
};

// The file reaches the opener as one argument, untouched by any shell.
TEST_F(ShellExecuteTest, OpenAndExploreHandTheFileToTheOpener) {
    // A shell would split this text at the blank and the semicolon and run the touch, which would
    // leave the file "ran" behind.
    const std::string file = "/tmp/a b;$(touch " + (folder_ / "ran").string() + ")'\"*.xml";
    int pid = -1;
    ASSERT_TRUE(ShellExecute("open", file, "--ignored", 1, &pid));
    ASSERT_GT(pid, 0);
    Reap(pid);
    // The verb is matched without regard to case. The first opener has been reaped, so the order
    // of the two log lines is fixed.
    ASSERT_TRUE(ShellExecute("EXPLORE", "/tmp", {}, 0, &pid));
    Reap(pid);
    EXPECT_EQ(Arguments(), file + "\n/tmp\n");
    EXPECT_FALSE(fs::exists(folder_ / "ran"));
}

TEST_F(ShellExecuteTest, OtherVerbsAndNoFileFail) {
    // "opennow" and "ope" rule out a match by prefix.
    for (const char* verb : {"runas", "print", "edit", "", "opennow", "ope"}) {
        int pid = -1;
        EXPECT_FALSE(ShellExecute(verb, "/tmp/x.xml", {}, 1, &pid)) << verb;
        EXPECT_EQ(pid, -1) << verb;
    }
    EXPECT_FALSE(ShellExecute("open", ""));
    EXPECT_EQ(Arguments(), "") << "nothing was started";
}

TEST_F(ShellExecuteTest, ARecorderReplacesTheOpenerUntilRestored) {
    std::vector<std::string> calls;
    ShellExecuteHandler previous = SetShellExecuteHandler(
        [&](const std::string& verb, const std::string& file, const std::string& parameters, int show, int*) {
            calls.push_back(verb + "|" + file + "|" + parameters + "|" + std::to_string(show));
            return verb == "runas";
        });
    EXPECT_TRUE(ShellExecute("runas", "tool", "--x", 0));
    // With the defaults the handler sees empty parameters and show 1.
    EXPECT_FALSE(ShellExecute("open", "f"));
    EXPECT_EQ(calls, (std::vector<std::string>{"runas|tool|--x|0", "open|f||1"}));
    SetShellExecuteHandler(previous);
    EXPECT_FALSE(ShellExecute("runas", "tool"));
    SetShellExecuteHandler({});  // the opener again
    int pid = -1;
    ASSERT_TRUE(ShellExecute("open", "g", {}, 1, &pid));
    Reap(pid);
    EXPECT_EQ(Arguments(), "g\n");
    // Still two, so the calls made after the restore didn't reach the recorder.
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
