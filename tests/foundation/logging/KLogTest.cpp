/*
 * Drives the static KLog interface with real files, captured console output and connected signal
 * slots, and compares the exact text that comes out. The logger's settings belong to the whole
 * process, so the fixture resets them around each test. A typical test calls Configure, logs a few
 * entries, calls Shutdown to get the stop banner written, and reads the file back as lines or as
 * one string. Tests that read before Shutdown rely on entries reaching the file at once.
 */
#include "foundation/logging/KLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

namespace fs = boost::filesystem;

namespace {

// '9' in the picture stands for any decimal digit.
bool matches_picture(const std::string& text, const std::string& picture)
{
    if (text.size() != picture.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // With the picture "99:" the text "07:" matches, while "7a:" fails at the 'a'.
        if (picture[i] == '9' ? (text[i] < '0' || text[i] > '9') : text[i] != picture[i]) return false;
    }
    return true;
}

// Binary mode keeps the newlines as written. A file that can't be opened gives an empty string, so
// a check that some text is absent also passes on a missing file and needs a check for expected
// text beside it.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A closing newline adds no line: "a\n" gives one, "a\n\n" gives "a" and an empty one. The line
// indexes in the layout tests rest on this.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const std::string kRule(80, '=');

class KLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / fs::unique_path("orv-klog-%%%%-%%%%-%%%%");
        fs::create_directories(dir_);
        // Shutdown puts level and flags back to 0 but keeps the output flags, so these need a
        // reset of their own.
        KLog::Shutdown();
        KLog::SetOutputFlags(0);
        KLog::SetTimestampDecimals(3);
        KLog::SetCaption("");
        // The fallback log folder goes below a folder of this test's own.
        setenv("LOCALAPPDATA", (dir_ / "appdata").string().c_str(), 1);
    }

    void TearDown() override
    {
        KLog::Shutdown();
        // A failed ASSERT leaves a test early and can leave behind a slot or sink that refers to
        // its dead locals, so both are cleared here.
        KLog::LogSignal.disconnect_all_slots();
        KLog::SetMessageBoxSink({});
        unsetenv("LOCALAPPDATA");
        boost::system::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Pieces the signal receives for each entry logged inside `body`.
    template <class F>
    std::vector<std::string> signal_pieces(F body)
    {
        std::vector<std::string> pieces;
        // The slot fills an unlocked local vector by reference, so body should log on the calling
        // thread, and the slot must go before the function returns.
        auto c = KLog::LogSignal.connect([&](KLog::eSeverity, const std::string& t) { pieces.push_back(t); });
        body();
        c.disconnect();
        return pieces;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(KLogTest, FileLayoutOfASplitEntry)
{
    const std::string file = path("driver.log");
    // Level 2 lets the warning pass, 3 is the number of decimals, and the last two arguments
    // choose local time and splitting.
    KLog::Configure(2, KLog::kFlagFile, 0, file.c_str(), false, 3, true, true);
    KLog::Log(KLog::Warning, "Cable|Check");
    KLog::Shutdown();

    const std::string text = read_file(file);
    const std::string start = "\n" + kRule + "\n===================== Logging Started 99/99/9999 99:99:99 LTZ ==================\n\n";
    ASSERT_GE(text.size(), start.size());
    EXPECT_TRUE(matches_picture(text.substr(0, start.size()), start)) << text;

    const auto lines = lines_of(text);
    // Four lines of start banner, two for the entry and four of stop banner, counting the empty
    // ones.
    ASSERT_EQ(lines.size(), 10u) << text;
    // The 27-character header, one space, the prefix and the first piece...
    const std::string& first = lines[4];
    ASSERT_EQ(first.size(), 27u + 1 + 9 + 5);
    EXPECT_TRUE(matches_picture(first.substr(0, 27), "99/99/9999 99:99:99.999 -> ")) << first;
    EXPECT_EQ(first.substr(27), " WARNING: Cable");
    // ...then 28 spaces, the prefix and the second piece.
    EXPECT_EQ(lines[5], std::string(28, ' ') + "WARNING: Check");

    EXPECT_EQ(lines[6], "");
    EXPECT_TRUE(matches_picture(lines[7], "===================== Logging Stopped 99/99/9999 99:99:99 ======================"))
        << lines[7];
    EXPECT_EQ(lines[8], kRule);
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}

TEST_F(KLogTest, UtcBannerAndUntimedLines)
{
    const std::string file = path("utc.log");
    // The value -1 drops the time header, and the 0 decimals passed to Configure mean "keep", so
    // each entry line starts with one space and the prefix.
    KLog::SetTimestampDecimals(-1);
    KLog::Configure(2, KLog::kFlagFile, 0, file.c_str(), false, 0, false, true);
    KLog::Log(KLog::Info, "one");
    KLog::Log(KLog::Error, "a|b");
    KLog::Shutdown();
    const auto lines = lines_of(read_file(file));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_TRUE(matches_picture(lines[2], "===================== Logging Started 99/99/9999 99:99:99 UTC =================="));
    EXPECT_EQ(lines[4], " INFO   : one");
    EXPECT_EQ(lines[5], " ERROR  : a");
    EXPECT_EQ(lines[6], " ERROR  : b");  // aligned with the first line
}

TEST_F(KLogTest, LevelFilterTable)
{
    const KLog::eSeverity severities[] = {KLog::Info, KLog::Warning, KLog::Error, KLog::Fatal, KLog::Debug,
                                          static_cast<KLog::eSeverity>(7)};
    // expected[level][severity]
    const bool expected[4][6] = {
        {false, false, false, false, false, false},
        {false, false, true, true, false, false},
        {true, true, true, true, false, false},
        {true, true, true, true, true, true},
    };
    // Level 0 blocks everything, 1 passes Error and Fatal, 2 adds Info and Warning, 3 adds Debug
    // and the unnamed 7. Columns follow the severities array, so a new severity needs a column in
    // each row and a higher inner loop bound.
    for (int level = 0; level < 4; ++level) {
        KLog::Configure(level, KLog::kFlagSignal, 0, nullptr, false, 0, true, true);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(KLog::IsSeverityEnabled(severities[i]), expected[level][i]) << level << "/" << i;
            // The filter is checked both by asking for it and by counting what reaches a slot. The
            // text holds no separator, so an entry that passes gives exactly one signal.
            std::vector<KLog::eSeverity> got;
            auto c = KLog::LogSignal.connect([&](KLog::eSeverity s, const std::string&) { got.push_back(s); });
            KLog::Log(severities[i], "x");
            c.disconnect();
            EXPECT_EQ(got.size(), expected[level][i] ? 1u : 0u) << "level " << level << " severity " << i;
        }
    }
    EXPECT_STREQ(KLog::SeverityPrefix(static_cast<KLog::eSeverity>(7)), "DEBUG  : ");
    EXPECT_STREQ(KLog::SeverityPrefix(KLog::Fatal), "FATAL  : ");
    EXPECT_EQ(KLog::SeverityToMessageBoxIcon(KLog::Warning), 48);
    EXPECT_EQ(KLog::SeverityToMessageBoxIcon(KLog::Fatal), 16);
    EXPECT_EQ(KLog::SeverityToMessageBoxIcon(KLog::Info), 64);
}

TEST_F(KLogTest, SplittingTable)
{
    KLog::Configure(2, KLog::kFlagSignal, 0, nullptr, false, 0, true, true);
    using Pieces = std::vector<std::string>;
    // Where the byte A6 occurs, it is the separator and '|' stays plain text. The literal is
    // broken in two because the hex escape would otherwise take the 'b' as a further digit.
    EXPECT_EQ(signal_pieces([] { KLog::Log(KLog::Info, "a\xA6" "b|c"); }), (Pieces{"a", "b|c"}));
    // Empty pieces are dropped: of the five parts here, two are left.
    EXPECT_EQ(signal_pieces([] { KLog::Log(KLog::Info, "|x||y|"); }), (Pieces{"x", "y"}));
    EXPECT_EQ(signal_pieces([] { KLog::Log(KLog::Info, "%s", ""); }), Pieces{});
    EXPECT_EQ(signal_pieces([] { KLog::Log(KLog::Info, "plain"); }), Pieces{"plain"});
    // Wide text is UTF-8 after conversion: only U+00A6 (C2 A6) splits there...
    EXPECT_EQ(signal_pieces([] { KLog::LogW(KLog::Info, u"a\u00A6b|c"); }), (Pieces{"a", "b|c"}));
    // ...not the A6 that ends the UTF-8 form of another character.
    EXPECT_EQ(signal_pieces([] { KLog::LogW(KLog::Info, u"\u00E6|x"); }), (Pieces{"\xC3\xA6", "x"}));
    EXPECT_EQ(signal_pieces([] { KLog::WriteEntryW(0, KLog::Info, u"k\u00E6se"); }), Pieces{"k\xC3\xA6se"});
    EXPECT_EQ(signal_pieces([] { KLog::LogW(KLog::Info, u"%d:%ls", 5, L"w"); }), Pieces{"5:w"});
    // A lone surrogate does not make the logger throw.
    EXPECT_EQ(signal_pieces([] { KLog::WriteEntryW(0, KLog::Info, std::u16string(1, char16_t(0xD800))); }),
              Pieces{"\xEF\xBF\xBD"});

    KLog::Configure(2, KLog::kFlagSignal, 0, nullptr, false, 0, true, false);
    EXPECT_EQ(signal_pieces([] { KLog::Log(KLog::Info, "a|b"); }), Pieces{"a|b"});
}

TEST_F(KLogTest, OutputSelection)
{
    const std::string file = path("out.log");
    // The third argument holds the output flags that Log uses, while LogEx brings its own. So
    // "hidden" goes to the console and the signal but not to the file, and "shown" goes to the
    // file alone, which leaves one signal.
    KLog::Configure(2, KLog::kFlagFile | KLog::kFlagConsole | KLog::kFlagSignal, KLog::kOutConsole | KLog::kOutNoFile,
                    file.c_str(), false, 0, true, true);
    int signalled = 0;
    auto c = KLog::LogSignal.connect([&](KLog::eSeverity, const std::string&) { ++signalled; });
    testing::internal::CaptureStdout();
    KLog::Log(KLog::Info, "hidden %d", 1);
    KLog::LogEx(KLog::kOutNoSignal, KLog::Warning, "shown");
    std::fflush(stdout);
    const std::string console = testing::internal::GetCapturedStdout();
    c.disconnect();
    EXPECT_EQ(console, "INFO   : hidden 1\n");
    EXPECT_EQ(signalled, 1);
    // The log is still open here, so the entry must have been written through by the time LogEx
    // returned.
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("WARNING: shown"), std::string::npos);

    KLog::Shutdown();
    // The output flags given to Configure outlive Shutdown, unlike the level and the flags.
    EXPECT_EQ(KLog::GetOutputFlags(), 12);
    EXPECT_EQ(KLog::GetLevel(), 0);
    EXPECT_EQ(KLog::GetFlags(), 0);
}

TEST_F(KLogTest, MessageBoxSinkAndCaptions)
{
    struct Box { std::string text, caption; int icon; };
    std::vector<Box> boxes;
    KLog::SetMessageBoxSink([&](const std::string& t, const std::string& c, int i) { boxes.push_back({t, c, i}); });

    const std::string file = path("sub/Survey Run.log");
    KLog::Configure(2, KLog::kFlagFile, 0, file.c_str(), false, 0, true, true);
    // Without a caption of its own the logger uses the file name less folder and extension.
    EXPECT_EQ(KLog::MessageBoxCaption(KLog::Error), "Survey Run : Error");
    KLog::LogEx(KLog::kOutMessageBox, KLog::Warning, "not interactive");
    EXPECT_TRUE(boxes.empty());

    KLog::SetInteractive(true);
    EXPECT_TRUE(KLog::IsInteractive());
    KLog::SetCaption("Tool");
    KLog::LogEx(KLog::kOutMessageBox, KLog::Warning, "look|here");
    ASSERT_EQ(boxes.size(), 1u);
    // The box gets the entry whole, although splitting is on.
    EXPECT_EQ(boxes[0].text, "look|here");
    EXPECT_EQ(boxes[0].caption, "Tool : Warning");
    EXPECT_EQ(boxes[0].icon, 48);

    // The default sink writes to standard error.
    KLog::SetMessageBoxSink({});
    testing::internal::CaptureStderr();
    KLog::LogEx(KLog::kOutMessageBox, KLog::Error, "to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tool : Error: to stderr\n");
    EXPECT_EQ(boxes.size(), 1u);

    KLog::SetCaption("");
    // An empty caption leaves just the severity word; the file name does not come back, though the
    // log is still configured with it. The unknown severity 9 reads as Debug.
    EXPECT_EQ(KLog::MessageBoxCaption(static_cast<KLog::eSeverity>(9)), "Debug");
    KLog::SetInteractive(false);
    EXPECT_FALSE(KLog::IsInteractive());
}

TEST_F(KLogTest, LogAlwaysUsesTheFallbackFileAndRestoresLevel)
{
    // With level 0 and no flags ordinary entries go nowhere, so LogAlways has to open a file by
    // itself.
    ASSERT_EQ(KLog::GetLevel(), 0);
    const std::string fallback = KLog::DefaultLogFilePath();
    EXPECT_EQ(fallback, (dir_ / "appdata" / "ORV" / "Logs" / "orv_tests_logging.log").string());
    ASSERT_FALSE(fs::exists(fallback));

    KLog::Log(KLog::Error, "filtered at level 0");
    KLog::LogAlways(KLog::Error, "must reach a file %d", 1);
    // Whatever LogAlways changes to get its entry through must be undone, or later ordinary
    // entries would slip past level 0.
    EXPECT_EQ(KLog::GetLevel(), 0);
    EXPECT_EQ(KLog::GetFlags(), 0);
    ASSERT_TRUE(fs::exists(fallback));
    KLog::LogAlwaysW(KLog::Fatal, u"and %ls", L"again");  // the file stayed open

    const std::string text = read_file(fallback);
    EXPECT_EQ(text.find("filtered"), std::string::npos);
    EXPECT_NE(text.find("ERROR  : must reach a file 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FATAL  : and again\n"), std::string::npos) << text;
    // The first and last positions agree only if the banner occurs no more than once.
    EXPECT_EQ(text.find("Logging Started"), text.rfind("Logging Started"));  // opened once

    unsetenv("LOCALAPPDATA");
    EXPECT_EQ(KLog::DefaultLogFilePath(), "Logs/orv_tests_logging.log");
    // An empty variable counts as an unset one, and both give a path relative to the working
    // directory.
    setenv("LOCALAPPDATA", "", 1);
    EXPECT_EQ(KLog::DefaultLogFilePath(), "Logs/orv_tests_logging.log");
}

TEST_F(KLogTest, SettingsAndFileMode)
{
    KLog::SetTimestampDecimals(2);
    KLog::Configure(1, 0, 0, nullptr, false, 0, true, true);
    EXPECT_EQ(KLog::GetTimestampDecimals(), 2);  // 0 keeps the decimals
    // The call returns the old decimals, 2, and stores -1. Switching on again returns that -1 and
    // stores 0, not the earlier 2.
    EXPECT_EQ(KLog::EnableTimestamp(false), 2);
    EXPECT_FALSE(KLog::IsTimestampEnabled());
    EXPECT_EQ(KLog::EnableTimestamp(true), -1);
    EXPECT_EQ(KLog::GetTimestampDecimals(), 0);
    // These setters return the old value as well: level 1 and both 0 flags come from Configure,
    // the 0 decimals from EnableTimestamp(true).
    EXPECT_EQ(KLog::SetLevel(3), 1);
    EXPECT_EQ(KLog::SetFlags(5), 0);
    EXPECT_EQ(KLog::SetOutputFlags(2), 0);
    EXPECT_EQ(KLog::SetTimestampDecimals(1), 0);

    // A stored name and file logging off: SetFileMode reopens it.
    const std::string file = path("mode.log");
    // The name is remembered, but nothing is opened while the file flag is off.
    KLog::Configure(0, 0, 0, file.c_str(), false, 0, true, true);
    EXPECT_FALSE(fs::exists(file));
    KLog::SetFileMode(false, true);
    // At level 0 the reopened file would stay without entries, so the level rises to 1, enough for
    // the Error below.
    EXPECT_EQ(KLog::GetLevel(), 1);
    EXPECT_EQ(KLog::GetFlags() & KLog::kFlagFile, KLog::kFlagFile);
    KLog::Log(KLog::Error, "after reopen");
    EXPECT_NE(read_file(file).find("ERROR  : after reopen"), std::string::npos);
    KLog::SetFileMode(true, false);
    EXPECT_TRUE(KLog::IsInteractive());

    // Appending keeps earlier sessions.
    KLog::Shutdown();
    KLog::Configure(2, KLog::kFlagFile, 0, file.c_str(), true, 0, true, true);
    KLog::Log(KLog::Info, "second session");
    KLog::Shutdown();
    const std::string text = read_file(file);
    EXPECT_NE(text.find("after reopen"), std::string::npos);
    EXPECT_NE(text.find("second session"), std::string::npos);
}

TEST_F(KLogTest, UnwritableFileIsSilent)
{
    // A plain file stands where a folder is needed, so neither "sub" nor the log in it can be
    // created. The temporary stream is closed at the end of the statement.
    std::ofstream(path("blocker")) << "x";
    const std::string file = path("blocker/sub/x.log");
    KLog::Configure(2, KLog::kFlagFile | KLog::kFlagSignal, 0, file.c_str(), false, 0, true, true);
    const auto pieces = signal_pieces([] { KLog::Log(KLog::Error, "still signalled"); });
    EXPECT_EQ(pieces, std::vector<std::string>{"still signalled"});
    EXPECT_FALSE(fs::exists(file));

    const std::string nested = path("a/b/c/x.log");
    KLog::Configure(2, KLog::kFlagFile, 0, nested.c_str(), false, 0, true, true);
    KLog::Log(KLog::Error, "made the folders");
    EXPECT_NE(read_file(nested).find("made the folders"), std::string::npos);
}

TEST_F(KLogTest, ThreadsNeitherLoseNorInterleaveEntries)
{
    const std::string file = path("threads.log");
    KLog::Configure(2, KLog::kFlagFile | KLog::kFlagSignal, 0, file.c_str(), false, 3, true, true);
    std::atomic<int> signalled{0};
    auto c = KLog::LogSignal.connect([&](KLog::eSeverity, const std::string&) { ++signalled; });

    constexpr int kThreads = 4;
    constexpr int kEntries = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // One call gives two pieces, so 4 threads with 10000 entries make 80000 signals, and
            // the file shows whether another thread got between the two lines.
            for (int i = 0; i < kEntries; ++i) KLog::Log(KLog::Info, "T%d first %d|T%d second %d", t, i, t, i);
        });
    }
    // The threads must be done before the slot goes and the file is closed, or the counts below
    // would fall short.
    for (auto& th : threads) th.join();
    c.disconnect();
    KLog::Shutdown();
    EXPECT_EQ(signalled.load(), kThreads * kEntries * 2);

    const auto lines = lines_of(read_file(file));
    std::map<int, int> next;  // thread -> next expected entry
    int entries = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t at = lines[i].find("INFO   : T");
        if (at == std::string::npos) continue;
        int t = -1, n = -1;
        // A "second" line without its partner in front ends up here, and sscanf then returns 1
        // instead of 2.
        ASSERT_EQ(std::sscanf(lines[i].c_str() + at, "INFO   : T%d first %d", &t, &n), 2) << lines[i];
        ASSERT_LT(i + 1, lines.size());
        // The second line of the same entry follows at once.
        EXPECT_EQ(lines[i + 1], std::string(28, ' ') + "INFO   : T" + std::to_string(t) + " second " + std::to_string(n));
        // Threads may mix in any order, but the numbers within one thread must rise by one from 0:
        // a gap is a lost entry, a repeat a doubled one.
        ASSERT_EQ(n, next[t]) << "thread " << t;
        ++next[t];
        ++entries;
        // Skips the second line, which has just been checked.
        ++i;
    }
    EXPECT_EQ(entries, kThreads * kEntries);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEntries);
}

// However much is logged, one log takes at most twice its bound: past the
// bound the file becomes "<name>.1" (the older one goes) and a new file of
// the name starts with its banner; every entry is in one of the two, whole.
TEST_F(KLogTest, TheFileIsBoundedWithOneRotation)
{
    const std::string file = path("bounded.log");
    constexpr std::uint64_t kBound = 4096;
    // TearDown does not restore the bound, so the old value is kept and set back after logging.
    const std::uint64_t previous = KLog::SetMaxFileSize(kBound);
    EXPECT_EQ(previous, KLog::kDefaultMaxFileBytes);
    // Appending to a file already near its bound counts what it holds.
    {
        // With these 4001 bytes counted, a single entry of 140 bytes already passes 4096.
        std::ofstream old(file, std::ios::binary);
        old << std::string(4000, 'x') << "\n";
    }
    KLog::Configure(2, KLog::kFlagFile, 0, file.c_str(), true, 3, true, true);
    const std::string filler(90, 'f');
    constexpr int kEntries = 400;  // about 50 KB in all
    for (int k = 0; k < kEntries; ++k) KLog::Log(KLog::Error, "entry %05d %s", k, filler.c_str());
    KLog::Shutdown();
    KLog::SetMaxFileSize(previous);

    const std::string current = read_file(file);
    const std::string older = read_file(file + ".1");
    EXPECT_FALSE(fs::exists(file + ".2"));
    // Header 27, space 1, prefix 9, "entry 00000 " 12, filler 90 and newline 1 make 140 bytes.
    const std::size_t entryBytes = 27 + 1 + 9 + 12 + filler.size() + 1;
    const std::size_t banners = 400;
    // A file may exceed the bound by the entry that crosses it and an allowance for banners: 4096
    // + 140 + 400 = 4636.
    EXPECT_LE(current.size(), kBound + entryBytes + banners);
    EXPECT_LE(older.size(), kBound + entryBytes + banners);
    // This file was rotated because it was full, so it may fall short of the bound by less than
    // one entry.
    EXPECT_GT(older.size(), kBound - entryBytes);
    EXPECT_EQ(older.find(std::string(4000, 'x')), std::string::npos) << "the appended-to file rotated long ago";
    // The newest entries are in the current file, the ones before in ".1",
    // without a gap between them and each line whole.
    std::vector<int> numbers;
    // The older file comes first so that the numbers are collected in logging order.
    for (const std::string* text : {&older, &current}) {
        EXPECT_NE(text->find("Logging Started"), std::string::npos);
        for (const std::string& line : lines_of(*text)) {
            const std::size_t at = line.find("ERROR  : entry ");
            if (at == std::string::npos) continue;
            // The matched text has 15 characters and the number 5, so the filler starts at 20; a
            // cut line fails here.
            EXPECT_EQ(line.substr(at + 20), " " + filler) << line;
            numbers.push_back(std::stoi(line.substr(at + 15, 5)));
        }
    }
    ASSERT_FALSE(numbers.empty());
    // The last of 400 entries is number 399. The first number found is not checked, since the
    // earliest entries went with the dropped files.
    EXPECT_EQ(numbers.back(), kEntries - 1);
    for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}
