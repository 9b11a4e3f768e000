/*
 * Checks the splitting of command lines and the running of a child process whose output is
 * redirected to a target. A small helper program is the child; words on its command line tell it
 * what to write, how long to sleep and how to end. Output chunks and the exit code arrive at a
 * recording target from another thread, and the tests wait for the exit before they compare the
 * recorded events. A redirecter must have finished before it is run again.
 */
#include "foundation/files/Redirecter.h"

#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

// Records what reaches the target, and whether two calls ever overlapped.
class RecordingTarget : public IRedirecterTarget {
public:
    // One message in order of arrival; the exit flag decides how value is to be read.
    struct Event {
        bool exit = false;
        std::uint32_t value = 0;  // byte count or exit code
        std::string text;
    };

    // The text is copied up to its first NUL, while the count is kept as delivered, so the two may
    // differ.
    void OnOutput(std::uint32_t byteCount, const char* text) override { Add({false, byteCount, text}); }
    void OnExit(std::uint32_t exitCode) override { Add({true, exitCode, {}}); }

    // The events once the exit has come; fails the test after the limit.
    std::vector<Event> WaitForExit(std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // On a timeout the failure is recorded but the events so far are still returned, so
        // callers check the number of events before indexing.
        EXPECT_TRUE(m_changed.wait_for(lock, limit, [this] {
            for (const Event& e : m_events)
                if (e.exit) return true;
            return false;
        })) << "no exit message";
        return m_events;
    }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    bool Overlapped() const { return m_overlapped.load(); }

private:
    void Add(Event event)
    {
        // exchange returns the old value: true means another call is still between here and the
        // reset below. The overlap flag is never cleared, so a single overlap is enough to be
        // seen.
        if (m_inside.exchange(true)) m_overlapped = true;
        std::this_thread::sleep_for(1ms);  // widen the window for an overlap
        m_inside = false;
        // Published and notified under the lock, and nothing of this object
        // touched after it: a test may destroy the target as soon as its
        // wait sees the exit.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::atomic<bool> m_inside{false};
    std::atomic<bool> m_overlapped{false};
};

// A zombie keeps its /proc entry until its parent reaps it, so this is true only once the child
// has ended and been reaped.
bool IsGone(pid_t pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

// The exit message can reach the target before the redirecter counts as finished, so seeing the
// exit alone is not enough for a second run.
void WaitFinished(CORVRedirecter& redirecter)
{
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return redirecter.IsFinished(); }));
}

// Selects the helper program and hands back the same redirecter, not a copy.
CORVRedirecter& Prepared(CORVRedirecter& redirecter, const std::string& commandLine)
{
    EXPECT_EQ(redirecter.SetApplication(ORV_SPAWN_CHILD), 1);
    redirecter.SetCommandLine(commandLine);
    return redirecter;
}

TEST(CommandLineSplit, UsualRules)
{
    // Quotes group without ending an argument, so pre"fix mid"post is one word, and an empty pair
    // gives an empty argument. Backslashes are special only before a quote. Shell characters are
    // ordinary text, because no shell takes part.
    const struct {
        const char* line;
        Strings arguments;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  a   b  ", {"a", "b"}},
        {"\"with blanks\" x", {"with blanks", "x"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"\"\" x \"\"", {"", "x", ""}},
        {"a\\\"b", {"a\"b"}},            // a\"b: escaped quote
        {"a\\\\\"b c\"", {"a\\b c"}},     // a\\"b c": two backslashes give one, the quote groups
        {"a\\\\\\\"b", {"a\\\"b"}},       // a\\\"b: one backslash and a literal quote
        {"C:\\dir\\file.txt", {"C:\\dir\\file.txt"}},  // backslashes elsewhere stay
        {"\"unterminated quote", {"unterminated quote"}},
        {"$(rm x); `y` | z", {"$(rm", "x);", "`y`", "|", "z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

TEST(CommandLineSplit, TheApplicationComesFirstOnce)
{
    const std::string app = "/opt/orv/bin/tool";
    // The application path is put first unless the first word already names it, by full path or by
    // file name; that word is then replaced by the full path. "toolbox" merely begins like "tool"
    // and stays an argument, as does an empty first word.
    const struct {
        const char* line;
        Strings arguments;
    } cases[] = {
        {"", {app}},
        {"-x 1", {app, "-x", "1"}},
        {"/opt/orv/bin/tool -x", {app, "-x"}},
        {"tool -x", {app, "-x"}},
        {"\"/opt/orv/bin/tool\" \"a b\"", {app, "a b"}},
        {"other -x", {app, "other", "-x"}},
        {"toolbox", {app, "toolbox"}},
        {"\"\" -x", {app, "", "-x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ChildArguments(app, c.line), c.arguments) << c.line;
}

TEST(CORVRedirecter, ChunksThenOneExitMessageAndNothingAfter)
{
    OrvTest::Watchdog watchdog(120);
    CORVRedirecter redirecter;
    for (const std::uint32_t code : {7u, 0u}) {  // the object is reusable once finished
        RecordingTarget target;
        // The command line may start with the program's own name, as here, or leave it out, as
        // later tests do.
        Prepared(redirecter, "orv_spawn_child write 10000 exit " + std::to_string(code));
        ASSERT_EQ(redirecter.Run(&target), 1);
        target.WaitForExit();
        // Finished: the reader has stopped before the exit message, so
        // whatever was to come has come.
        WaitFinished(redirecter);
        // Read again after finishing instead of using the result of the wait, so a message sent
        // after the exit would show up here.
        const auto events = target.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_TRUE(events.back().exit);
        EXPECT_EQ(events.back().value, code);
        std::uint32_t total = 0;
        // Covers everything but the last event. How the output is divided is not fixed, so only
        // the chunk limit, the content and the sum of 10000 are checked.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            EXPECT_FALSE(events[i].exit) << "exit message before the last chunk";
            EXPECT_LE(events[i].value, CORVRedirecter::kChunkSize);
            EXPECT_EQ(events[i].text, std::string(events[i].value, 'x'));
            total += events[i].value;
        }
        EXPECT_EQ(total, 10000u);
        EXPECT_FALSE(target.Overlapped());
        EXPECT_EQ(redirecter.GetProcessId(), 0);
    }
}

TEST(CORVRedirecter, AChunkWithANulByteKeepsItsCountAndItsTextEndsThere)
{
    OrvTest::Watchdog watchdog(60);
    CORVRedirecter redirecter;
    RecordingTarget target;
    Prepared(redirecter, "nul");
    ASSERT_EQ(redirecter.Run(&target), 1);
    const auto events = target.WaitForExit();
    ASSERT_EQ(events.size(), 2u);
    // The child's five bytes contain a NUL after "ab": the count stays 5 while the C string ends
    // after two characters.
    EXPECT_EQ(events[0].value, 5u);
    EXPECT_EQ(events[0].text, "ab");
    EXPECT_TRUE(events[1].exit);
    EXPECT_EQ(events[1].value, 0u);
}

TEST(CORVRedirecter, AGrandchildHoldingThePipeDoesNotStopTheExitMessage)
{
    OrvTest::Watchdog watchdog(60);
    CORVRedirecter redirecter;
    RecordingTarget target;
    // The grandchild inherits the write end and keeps it open for 8000 ms, so no end of file
    // arrives when the child exits with 4. A reader that waited for it would miss the 6 s limit
    // below.
    Prepared(redirecter, "write 10 hold 8000 exit 4");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(redirecter.Run(&target), 1);
    const auto events = target.WaitForExit(6s);  // well before the grandchild lets go
    EXPECT_LT(std::chrono::steady_clock::now() - started, 6s);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].value, 10u);
    EXPECT_TRUE(events[1].exit);
    EXPECT_EQ(events[1].value, 4u);
    WaitFinished(redirecter);
}

TEST(CORVRedirecter, ExitCodesOfEndedChildren)
{
    OrvTest::Watchdog watchdog(60);
    {
        CORVRedirecter redirecter;
        RecordingTarget target;
        Prepared(redirecter, "sleep 30000");
        ASSERT_EQ(redirecter.Run(&target), 1);
        // Gives the child time to start, so that a running process is ended.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(redirecter.Terminate(), 1);
        const auto events = target.WaitForExit();
        ASSERT_EQ(events.size(), 1u);
        // A child killed by signal 9 would otherwise report 128 + 9 = 137.
        EXPECT_EQ(events[0].value, 0u);  // Terminate reports 0
        WaitFinished(redirecter);
        EXPECT_EQ(redirecter.Terminate(), 1);  // nothing to end any more
    }
    {
        CORVRedirecter redirecter;
        RecordingTarget target;
        Prepared(redirecter, "raise 15");
        ASSERT_EQ(redirecter.Run(&target), 1);
        const auto events = target.WaitForExit();
        ASSERT_EQ(events.size(), 1u);
        // Death by a signal is reported as 128 plus its number, here 128 + 15 = 143.
        EXPECT_EQ(events[0].value, 128u + SIGTERM);
    }
    {
        // A SIGKILL from elsewhere is no Terminate.
        CORVRedirecter redirecter;
        RecordingTarget target;
        Prepared(redirecter, "raise 9");
        ASSERT_EQ(redirecter.Run(&target), 1);
        const auto events = target.WaitForExit();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].value, 128u + SIGKILL);
    }
    {
        // The destructor ends the child; the exit still reaches the target.
        RecordingTarget target;
        {
            // The inner scope destroys the redirecter while the target still lives. The events are
            // then read without waiting, so the destructor must deliver the exit before it
            // returns.
            CORVRedirecter redirecter;
            Prepared(redirecter, "sleep 30000");
            ASSERT_EQ(redirecter.Run(&target), 1);
        }
        const auto events = target.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].exit);
        EXPECT_EQ(events[0].value, 0u);
    }
}

TEST(CORVRedirecter, WithoutATargetTheChildIsKeptUntilResetAndNeverLeftAZombie)
{
    OrvTest::Watchdog watchdog(60);
    pid_t forgotten = 0;
    {
        CORVRedirecter redirecter;
        Prepared(redirecter, "sleep 300");
        ASSERT_EQ(redirecter.Run(nullptr), 1);
        // Taken before Reset, which sets the stored id to 0; the number is needed afterwards to
        // watch the process itself.
        forgotten = redirecter.GetProcessId();
        ASSERT_GT(forgotten, 0);
        EXPECT_FALSE(redirecter.IsFinished());
        EXPECT_EQ(redirecter.Reset(), 1);
        EXPECT_EQ(redirecter.GetProcessId(), 0);
        EXPECT_EQ(redirecter.Reset(), 0);  // nothing left to close
    }
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return IsGone(forgotten); })) << "zombie left";

    pid_t running = 0;
    {
        CORVRedirecter redirecter;
        Prepared(redirecter, "sleep 30000");
        ASSERT_EQ(redirecter.Run(nullptr), 1);
        running = redirecter.GetProcessId();
        ASSERT_GT(running, 0);
    }
    // The limit is far shorter than the child's sleep, so the process can only be gone in time if
    // the destructor ended it.
    EXPECT_TRUE(OrvTest::WaitUntil([&] { return IsGone(running); }, 5s)) << "the destructor left the child";
}

TEST(CORVRedirecter, SettingsAndFailedStarts)
{
    OrvTest::Watchdog watchdog(60);
    const fs::path folder = fs::temp_directory_path() / OrvTest::UniqueName();
    fs::create_directories(folder);
    CORVRedirecter redirecter;
    EXPECT_EQ(redirecter.SetApplication(ORV_SPAWN_CHILD), 1);
    // A refused setting returns 0 and leaves the earlier one in force, which the run below depends
    // on.
    EXPECT_EQ(redirecter.SetApplication((folder / "missing").string()), 0);
    EXPECT_EQ(redirecter.SetWorkingFolder((folder / "missing").string()), 0);
    EXPECT_EQ(redirecter.SetWorkingFolder(folder.string()), 1);
    EXPECT_EQ(redirecter.SetCommandLine("orv_spawn_child cwd env \"ORV_REDIRECTED\" \"exit\" 3"), 1);
    // Set after the command line but before Run: the child gets the environment as it is when it
    // starts.
    setenv("ORV_REDIRECTED", "seen", 1);

    // The old application stays, and runs in the working folder.
    RecordingTarget target;
    ASSERT_EQ(redirecter.Run(&target), 1);
    auto events = target.WaitForExit();
    // Chunk borders are not fixed, so the pieces are joined before comparing.
    std::string output;
    for (const auto& e : events)
        if (!e.exit) output += e.text;
    // The child reports its folder with symbolic links resolved, so the expected path is made
    // canonical too.
    EXPECT_EQ(output, fs::canonical(folder).string() + "\nseen\n");
    EXPECT_EQ(events.back().value, 3u);
    unsetenv("ORV_REDIRECTED");
    WaitFinished(redirecter);

    // An application that exists but cannot run.
    const fs::path text = folder / "not-a-program";
    std::ofstream(text) << "x";
    // Setting the application accepts this file because it exists; that it cannot be executed
    // shows only when Run fails.
    EXPECT_EQ(redirecter.SetApplication(text.string()), 1);
    EXPECT_EQ(redirecter.Run(&target), 0);
    EXPECT_EQ(redirecter.GetProcessId(), 0);
    EXPECT_EQ(redirecter.Reset(), 1);  // the pipes of the failed start
    fs::remove_all(folder);
}

}  // namespace
