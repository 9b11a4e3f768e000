/*
 * Runs the delayed heave logger against real files: a dated .txt file with one line per record,
 * and beside it a .bin file with the raw sample bytes end to end. A test first seeds the switches
 * in a registry store, then has the fixture build a logger, writes records through it, and reads
 * the import folder back to compare whole file contents. Timing tests move a clock by hand instead
 * of sleeping. Towards the end a built datagram travels through the translator and a forwarding
 * handler into the logger, and a batch write is held against the same records written singly.
 */
#include "devices/kmall/logging/DelayedHeaveLogger.h"

#include "foundation/settings/OrvRegistry.h"
#include "tests/devices/kmall/translation/TranslationTestSupport.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace B = Orv::Tools::KmallBuilder;
using KmallTest::Bytes;

// Both the logger and the fixture's Seed and Stored use this name, so a test reaches the very
// settings the logger reads and writes.
const std::string kLoggerName = "Kongsberg KMALL delayed heave logger";
// What Record(0.1234, ...) must give: the third column is real heave minus true heave, here 0 -
// 0.1234 = -0.1234. The RMS and real heave columns stay zero because Record leaves them unset.
const std::string kLine = "13-12-26,10:15:30.123,-0.1234,0.1234,0.0000,0.0000,0.0000\r\n";
const std::string kHeader = "DD-MM-YY, UTC, (REAL-TRUE), TRUE HEAVE, RMS, REAL HEAVE, RMS\r\n";

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps the CR LF pairs and raw bytes as they are on disk. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A registry store and an import folder of the test's own.
class DelayedHeaveLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_import = m_store.Folder() / "Import";
        fs::create_directories(m_import);
    }

    // Values to find in the registry before the logger reads it.
    void Seed(const std::map<std::string, unsigned long>& values)
    {
        CORVRegistry registry(kLoggerName.c_str(), kProductKavex8, kAreaDrivers);
        ASSERT_TRUE(registry.IsOpen());
        // A failed ASSERT leaves only this helper; the calling test goes on.
        for (const auto& [name, value] : values) ASSERT_EQ(registry.Write(name, value), 1);
    }

    // Gives nullopt for a value that is absent, so a test can tell "never written" from a stored
    // 0.
    std::optional<unsigned long> Stored(const std::string& name)
    {
        CORVRegistry registry(kLoggerName.c_str(), kProductKavex8, kAreaDrivers);
        unsigned long value = 0;
        if (!registry.Read(name, value)) return std::nullopt;
        return value;
    }

    // The settings have been read, and missing ones stored, by the time this returns, so Seed has
    // to come before it. The logAlways argument is only the default for a registry without that
    // value.
    std::unique_ptr<CDelayedHeaveLogger> MakeLogger(const std::string& stem = "EM2040", std::uint8_t logAlways = 1)
    {
        auto logger = std::make_unique<CDelayedHeaveLogger>(kLoggerName, logAlways);
        logger->SetFileStem(stem);
        logger->SetFolder(m_import.string());
        return logger;
    }

    // A logger on the fixture's clock, whose reports land in m_said.
    std::unique_ptr<CDelayedHeaveLogger> MakeWatchedLogger()
    {
        auto logger = MakeLogger();
        // Time stands still until a test adds to m_now, which makes the retry wait exact to the
        // millisecond. Both lambdas hold the fixture's address, so the logger must go before the
        // fixture does.
        logger->SetClock([this] { return m_now; });
        logger->SetReport([this](const std::string& text) { m_said.push_back(text); });
        return logger;
    }

    // The files of the import folder, by name.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(m_import))
            files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }

    // The file names for today (either side of midnight, should the test straddle it).
    static bool IsToday(const std::string& name, const std::string& stem, const std::string& extension,
                        const std::string& before, const std::string& after)
    {
        // The caller takes one date before the writes and one after them; the file name must carry
        // one of the two.
        return name == stem + " (" + before + ")" + extension || name == stem + " (" + after + ")" + extension;
    }

    static sDelayedHeaveRecord Record(double trueHeave, const CORVTime& time)
    {
        // The fields not set here keep their defaults, which the expected lines show as 0.0000.
        sDelayedHeaveRecord record;
        record.trueHeave = trueHeave;
        record.time = time;
        return record;
    }

    static CByteArray RawBytes(std::uint8_t first)
    {
        CByteArray bytes(12);
        // Twelve rising bytes, the length of one raw sample: RawBytes(100) is 100 to 111.
        // Different starting values show in the .bin file which write the bytes came from.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
        return bytes;
    }

    OrvTest::RegistryTestStore m_store;
    fs::path m_import;
    std::chrono::steady_clock::time_point m_now{};
    std::vector<std::string> m_said;
};

TEST_F(DelayedHeaveLoggerTest, MissingSettingsAreWrittenWithTheirDefaults)
{
    {
        auto logger = MakeLogger();
        EXPECT_EQ(logger->GetName(), kLoggerName);
        EXPECT_EQ(logger->GetLogAlways(), 1);
        // With Append, Ascii and Binary all on, the mode bits add up to 7.
        EXPECT_EQ(logger->GetModes(), 7u);
        EXPECT_TRUE(logger->IsAppend());
    }
    EXPECT_EQ(Stored("LogAlways"), 1ul);
    EXPECT_EQ(Stored("Append"), 1ul);
    EXPECT_EQ(Stored("Ascii"), 1ul);
    EXPECT_EQ(Stored("Binary"), 1ul);
}

TEST_F(DelayedHeaveLoggerTest, LogAlwaysDefaultOffLogsNothing)
{
    auto logger = MakeLogger("EM2040", 0);
    // The caller's default of 0 is stored just as a 1 would be. With it Open refuses, and writes
    // with or without a record create no file.
    EXPECT_EQ(Stored("LogAlways"), 0ul);
    EXPECT_EQ(logger->GetLogAlways(), 0);
    EXPECT_FALSE(logger->Open());
    logger->Write(nullptr, RawBytes(1), 12);
    const auto record = Record(0.5, CORVTime(2026, 12, 13, 10, 15, 30.123));
    logger->Write(&record, RawBytes(1), 12);
    EXPECT_TRUE(Files().empty());
}

TEST_F(DelayedHeaveLoggerTest, SeededSettingsAreRead)
{
    // Any non-zero number counts as on: the 7 is reported as 1, and the 3 sets just the binary
    // bit.
    Seed({{"LogAlways", 7}, {"Append", 0}, {"Ascii", 0}, {"Binary", 3}});
    auto logger = MakeLogger();
    EXPECT_EQ(logger->GetLogAlways(), 1);
    EXPECT_EQ(logger->GetModes(), CDelayedHeaveLogger::kModeBinary);
    EXPECT_FALSE(logger->IsAppend());
    EXPECT_EQ(Stored("Append"), 0ul);  // present values are left as they are
}

TEST_F(DelayedHeaveLoggerTest, TextLineIsByteExact)
{
    EXPECT_EQ(CDelayedHeaveLogger::kHeaderLine, kHeader);
    EXPECT_EQ(CDelayedHeaveLogger::FormatLine(Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123))), kLine);

    sDelayedHeaveRecord all;
    all.trueHeave = -0.25;
    all.trueHeaveRms = 0.01;
    all.realHeave = 0.5;
    all.realHeaveRms = 0.02;
    all.time = CORVTime(2005, 3, 7, 1, 2, 3.0);
    // All four heave values are set here, so a swapped column would show. The difference is 0.5 -
    // (-0.25) = 0.7500, real minus true.
    EXPECT_EQ(CDelayedHeaveLogger::FormatLine(all), "07-03-05,01:02:03.000,0.7500,-0.2500,0.0100,0.5000,0.0200\r\n");
    // The millisecond rounding carries into the date.
    EXPECT_EQ(CDelayedHeaveLogger::FormatLine(Record(0.0, CORVTime(2026, 12, 31, 23, 59, 59.9996))),
              "01-01-27,00:00:00.000,0.0000,0.0000,0.0000,0.0000,0.0000\r\n");
    // A time that was never set does not suppress the line: date and clock each read "Invalid" and
    // the heave columns follow as usual.
    EXPECT_EQ(CDelayedHeaveLogger::FormatLine(Record(0.0, CORVTime())),
              "Invalid,Invalid,0.0000,0.0000,0.0000,0.0000,0.0000\r\n");
}

TEST_F(DelayedHeaveLoggerTest, FileNamesCarryStemAndDateInEnglish)
{
    EXPECT_EQ(CDelayedHeaveLogger::FormatFileDate(CORVTime(2026, 12, 13, 10, 0, 0.0)), "13-Dec-2026");
    EXPECT_EQ(CDelayedHeaveLogger::FormatFileDate(CORVTime(2024, 3, 5, 0, 0, 0.0)), "05-Mar-2024");
    // Each character that is replaced becomes one space and runs are not merged, so the blank and
    // the backslash before "a" leave two spaces in the expected name.
    auto logger = MakeLogger("EM2040:PU/1 \\a?b*c&d>e<f\"g|h");
    EXPECT_EQ(logger->BaseName(CORVTime(2026, 12, 13, 10, 0, 0.0)),
              (m_import / "EM2040 PU 1  a b c d e f g h (13-Dec-2026)").string());
    // A folder with a trailing slash must not yield a double separator, and setting the folder
    // again keeps the stem.
    logger->SetFolder(m_import.string() + "/");
    EXPECT_EQ(logger->BaseName(CORVTime(2026, 1, 2, 0, 0, 0.0)),
              (m_import / "EM2040 PU 1  a b c d e f g h (02-Jan-2026)").string());
}

TEST_F(DelayedHeaveLoggerTest, FirstRecordOpensBothFilesNamedAfterToday)
{
    const std::string before = CDelayedHeaveLogger::FormatFileDate(GetUtcNow());
    {
        auto logger = MakeLogger("EM2040:1");
        EXPECT_FALSE(logger->IsTextOpen() || logger->IsBinaryOpen());
        // The record's own date plays no part in the file name; that comes from the current UTC
        // day, which is why the names are checked against before and after.
        const auto first = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
        logger->Write(&first, RawBytes(1), 12);
        EXPECT_TRUE(logger->IsTextOpen() && logger->IsBinaryOpen());
        const auto second = Record(0.5, CORVTime(2026, 12, 14, 0, 0, 1.0));  // past midnight: same files
        logger->Write(&second, RawBytes(100), 12);
    }
    const std::string after = CDelayedHeaveLogger::FormatFileDate(GetUtcNow());
    const auto files = Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
            EXPECT_TRUE(IsToday(name, "EM2040 1", ".txt", before, after));
            EXPECT_EQ(content, kHeader + kLine + "14-12-26,00:00:01.000,-0.5000,0.5000,0.0000,0.0000,0.0000\r\n");
        } else {
            EXPECT_TRUE(IsToday(name, "EM2040 1", ".bin", before, after));
            // The binary file has no header and no separators: the two samples simply follow each
            // other, 24 bytes in all.
            CByteArray expected = RawBytes(1);
            const CByteArray more = RawBytes(100);
            expected.insert(expected.end(), more.begin(), more.end());
            EXPECT_EQ(content, std::string(expected.begin(), expected.end()));
        }
    }
}

TEST_F(DelayedHeaveLoggerTest, AppendOnContinuesBothFilesAndOffRecreatesThem)
{
    for (const unsigned long append : {1ul, 0ul}) {
        SCOPED_TRACE(append);
        // Each setting starts with an empty folder, otherwise the second round would find the
        // files of the first.
        for (const auto& entry : fs::directory_iterator(m_import)) fs::remove(entry.path());
        Seed({{"Append", append}});
        const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
        for (int run = 0; run < 2; ++run) {
            auto logger = MakeLogger();
            EXPECT_EQ(logger->IsAppend(), append == 1);
            // Run 0 writes bytes 0 to 11 and run 1 writes 10 to 21, so with Append off the
            // remaining bytes prove that the later run replaced the earlier one.
            logger->Write(&record, RawBytes(static_cast<std::uint8_t>(10 * run)), 12);
        }
        std::string text, binary;
        // The last letter of the name tells the two apart: 't' for .txt, otherwise .bin.
        for (const auto& [name, content] : Files()) (name.back() == 't' ? text : binary) = content;
        const CByteArray run0 = RawBytes(0), run1 = RawBytes(10);
        if (append == 1) {
            // The second run continues a file that already has content, so the header must not
            // appear again.
            EXPECT_EQ(text, kHeader + kLine + kLine);
            ASSERT_EQ(binary.size(), 24u);
            EXPECT_EQ(binary, std::string(run0.begin(), run0.end()) + std::string(run1.begin(), run1.end()));
        } else {
            EXPECT_EQ(text, kHeader + kLine);
            EXPECT_EQ(binary, std::string(run1.begin(), run1.end()));
        }
    }
}

TEST_F(DelayedHeaveLoggerTest, AppendToAnEmptyTextFileWritesTheHeader)
{
    const std::string base = MakeLogger()->BaseName(GetUtcNow());  // the logger forgets its stem on close
    // The file exists but has no bytes. The header therefore has to depend on the file being
    // empty, not on it being new.
    std::ofstream(base + ".txt").close();
    auto logger = MakeLogger();
    const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
    logger->Write(&record, RawBytes(0), 12);
    logger.reset();
    EXPECT_EQ(ReadFile(base + ".txt"), kHeader + kLine);
}

TEST_F(DelayedHeaveLoggerTest, OnlyTheSwitchedOnFileIsWritten)
{
    Seed({{"Ascii", 0}});
    const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
    {
        auto logger = MakeLogger();
        logger->Write(&record, RawBytes(0), 12);
        logger->Write(&record, RawBytes(0), 13);  // the bytes hold fewer than asked: nothing
        logger->Write(nullptr, RawBytes(5), 4);   // no record: the binary part still goes
    }
    auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first.substr(files.begin()->first.size() - 4), ".bin");
    const CByteArray a = RawBytes(0), b = RawBytes(5);
    // The file holds 16 bytes: 12 from the first write, none from the one that asked for 13, and
    // from the last only the first 4 of its 12, namely 5 to 8.
    EXPECT_EQ(files.begin()->second, std::string(a.begin(), a.end()) + std::string(b.begin(), b.begin() + 4));

    Seed({{"Ascii", 1}, {"Binary", 0}, {"Append", 0}});
    {
        // Another stem keeps this logger off the .bin file from above, which stays in the folder
        // and makes up the count of two.
        auto logger = MakeLogger("Other");
        logger->Write(&record, RawBytes(0), 12);
        // Without a record there is no text line, and with Binary off the bytes have nowhere to
        // go, so this call adds nothing.
        logger->Write(nullptr, RawBytes(0), 12);
    }
    files = Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& [name, content] : files)
        if (name.rfind("Other", 0) == 0) {
            EXPECT_EQ(name.substr(name.size() - 4), ".txt");
            EXPECT_EQ(content, kHeader + kLine);
        }
}

TEST_F(DelayedHeaveLoggerTest, MissingFolderDropsRecordsUntilItExists)
{
    const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
    auto logger = MakeWatchedLogger();
    auto& now = m_now;
    auto& said = m_said;
    logger->SetFolder((m_import / "later").string());
    EXPECT_FALSE(logger->Open());
    logger->Write(&record, RawBytes(0), 12);
    EXPECT_FALSE(logger->IsTextOpen() || logger->IsBinaryOpen());
    fs::create_directories(m_import / "later");
    // Records try again only a second after the failed open; Open itself at once.
    now += std::chrono::milliseconds(999);
    // The folder exists by now, but only 999 ms have passed since the failed open, so this record
    // is dropped without a new attempt. One millisecond later the wait is over.
    logger->WriteBatch({record}, RawBytes(0));
    EXPECT_FALSE(logger->IsTextOpen() || logger->IsBinaryOpen());
    now += std::chrono::milliseconds(1);
    logger->Write(&record, RawBytes(0), 12);
    EXPECT_TRUE(logger->IsTextOpen() && logger->IsBinaryOpen());
    // The failed Open and the failed write after it share one report, which names the folder and
    // carries the system's error text.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("later"), std::string::npos);
    EXPECT_NE(said[0].find("No such file or directory"), std::string::npos);
    logger.reset();
    std::size_t found = 0;
    for (const auto& entry : fs::directory_iterator(m_import / "later")) {
        ++found;
        const std::string content = ReadFile(entry.path());
        // One line and 12 bytes: the records refused earlier were dropped, not kept for later.
        EXPECT_TRUE(content == kHeader + kLine || content.size() == 12u);
    }
    EXPECT_EQ(found, 2u);
}

TEST_F(DelayedHeaveLoggerTest, AFolderThatStaysMissingIsSaidOnceUntilFilesWereOpen)
{
    const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
    auto logger = MakeWatchedLogger();
    auto& now = m_now;
    auto& said = m_said;
    logger->SetFolder((m_import / "missing").string());
    // A thousand datagrams over three seconds: three failed attempts, one line.
    for (int i = 0; i < 1000; ++i) {
        // The clock gains 3 ms per datagram, so attempts fall at 0, 1002 and 2004 ms. The next
        // would be due at 3006 ms, but the last datagram comes at 2997 ms.
        logger->WriteBatch({record}, RawBytes(0));
        now += std::chrono::milliseconds(3);
    }
    EXPECT_EQ(said.size(), 1u);
    EXPECT_FALSE(fs::exists(m_import / "missing"));

    // Once files were open, the next failure is said again.
    fs::create_directories(m_import / "missing");
    // The loop left the clock at 3000 ms with the last failure at 2004 ms; another second puts the
    // next write past the wait.
    now += std::chrono::seconds(1);
    logger->Write(&record, RawBytes(0), 12);
    ASSERT_TRUE(logger->IsTextOpen());
    logger->Close();
    // Close has cleared the folder, so it must be set after Close and not before.
    logger->SetFolder((m_import / "gone").string());
    EXPECT_FALSE(logger->Open());
    EXPECT_EQ(said.size(), 2u);
}

TEST_F(DelayedHeaveLoggerTest, SecondWriterIsLockedOutUntilTheFirstCloses)
{
    // With Append off, opening recreates the files. The lock must therefore be won before anything
    // is truncated, or the second logger would wipe what the first has written.
    Seed({{"Append", 0}});
    const auto record = Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123));
    auto first = MakeLogger();
    first->Write(&record, RawBytes(0), 12);
    auto second = MakeLogger();
    EXPECT_FALSE(second->Open());
    second->Write(&record, RawBytes(50), 12);  // neither truncates nor writes the other's files
    first->Write(&record, RawBytes(0), 12);
    first.reset();
    const CByteArray raw = RawBytes(0);
    for (const auto& [name, content] : Files())
        EXPECT_EQ(content, name.back() == 't' ? kHeader + kLine + kLine
                                              : std::string(raw.begin(), raw.end()) + std::string(raw.begin(), raw.end()));
    // This has to follow the content check, because a successful open with Append off empties the
    // files. It also shows that an explicit Open does not wait out the second after a failure.
    EXPECT_TRUE(second->Open());
}

TEST_F(DelayedHeaveLoggerTest, CloseRestoresTheDefaults)
{
    Seed({{"Append", 0}, {"Binary", 0}});
    auto logger = MakeLogger();
    const auto record = Record(0.1, CORVTime(2026, 12, 13, 10, 15, 30.123));
    logger->Write(&record, RawBytes(0), 12);
    EXPECT_TRUE(logger->IsTextOpen());
    logger->Close();
    EXPECT_FALSE(logger->IsTextOpen() || logger->IsBinaryOpen());
    // Close goes back to the built-in defaults, not to the registry: the seeded zeros for Append
    // and Binary are gone. Name, stem and folder are emptied too, so a closed logger needs its
    // stem and folder again before it can be reused.
    EXPECT_EQ(logger->GetModes(), 7u);
    EXPECT_EQ(logger->GetLogAlways(), 1);
    EXPECT_EQ(logger->GetName(), "");
    EXPECT_EQ(logger->GetFileStem(), "");
    EXPECT_EQ(logger->GetFolder(), "");
}

// What the handler does with each delayed-heave pass: every valid sample's
// heave and time as a record, its 12 raw bytes for the binary file.
struct HeaveForwarder : KmallTranslationTest::Recorder {
    // Not owned. It must be set before parsing starts and stay alive until parsing ends, as the
    // callback uses it directly.
    CDelayedHeaveLogger* logger = nullptr;
    CByteArray scratch;

    void OnDelayedHeave(IDelayedHeaveDecoder& d) override
    {
        // The base class notes the call in its list, which the test counts afterwards.
        Recorder::OnDelayedHeave(d);
        for (int i = 0; i < d.GetCount(); ++i) {
            if (!d.IsValid(i)) continue;
            sDelayedHeaveRecord record;
            // A valid sample without a heave is still logged, with the record's default heave and
            // its raw bytes.
            if (d.HasHeave(i)) record.trueHeave = d.GetHeave(i);
            record.time = d.GetTime(i);
            std::size_t length = 0;
            const std::uint8_t* raw = d.GetRawSample(i, length);
            // Write takes a byte array, so the sample is copied; one member buffer serves all
            // samples and saves an allocation for each.
            scratch.assign(raw, raw + length);
            logger->Write(&record, scratch, scratch.size());
        }
    }
};

TEST_F(DelayedHeaveLoggerTest, SkmSamplesReachBothFiles)
{
    const auto seconds = static_cast<std::uint32_t>(CORVTime(2026, 12, 13, 10, 15, 30.0).GetUnixSeconds());
    B::Skm skm;
    // The samples are built from a time three seconds later than the delayed heave time set below.
    // A logger line at 10:15:30.123 thus shows that the delayed heave's own time was used: 30 s
    // plus 123000000 ns.
    skm.samples = B::MakeSamples(5, seconds + 3);
    for (auto& s : skm.samples) {
        s.delayedHeaveSeconds = seconds;
        s.delayedHeaveNanoseconds = 123000000;
        s.delayedHeave = 0.1234f;
    }
    // One of the five samples is dropped, which leaves four text lines and 4 * 12 = 48 binary
    // bytes.
    skm.samples[2].status = 0x40;  // not logged
    const Bytes bytes = B::Build(skm);

    auto logger = MakeLogger();
    HeaveForwarder forwarder;
    forwarder.logger = logger.get();
    Orv::Decode::Kongsberg::KMALL::Translation::Translator translator(&forwarder);
    translator.SetCurrentDatagram(KmallTest::Chunk(bytes));
    translator.GetParser().Parse(translator.GetCurrentDatagram());
    // Destroying the logger closes both files before they are read back.
    logger.reset();

    // The handler is called once for the whole datagram and loops over the samples itself.
    EXPECT_EQ(std::count(forwarder.calls.begin(), forwarder.calls.end(), "DelayedHeave"), 1);
    std::string text, binary;
    for (const auto& [name, content] : Files()) (name.back() == 't' ? text : binary) = content;
    EXPECT_EQ(text, kHeader + kLine + kLine + kLine + kLine);
    ASSERT_EQ(binary.size(), 4u * 12u);
    for (std::size_t r = 0; r < 4; ++r) {
        std::uint32_t s = 0, ns = 0;
        float heave = 0.0f;
        // Each 12-byte sample holds seconds at offset 0, nanoseconds at 4 and the heave as a float
        // at 8. Copying with memcpy avoids reading numbers through a misaligned pointer.
        std::memcpy(&s, binary.data() + 12 * r, 4);
        std::memcpy(&ns, binary.data() + 12 * r + 4, 4);
        std::memcpy(&heave, binary.data() + 12 * r + 8, 4);
        EXPECT_EQ(s, seconds);
        EXPECT_EQ(ns, 123000000u);
        EXPECT_EQ(heave, 0.1234f);
    }
}

}  // namespace

// A datagram's records in one batch give the files record by record writes
// give; a folder that cannot be written costs one attempt per batch.
TEST_F(DelayedHeaveLoggerTest, ABatchWritesWhatItsRecordsOneByOneWould)
{
    const std::vector<sDelayedHeaveRecord> records = {Record(0.1234, CORVTime(2026, 12, 13, 10, 15, 30.123)),
                                                      Record(0.5, CORVTime(2026, 12, 14, 0, 0, 1.0))};
    CByteArray raw = RawBytes(1);
    const CByteArray more = RawBytes(100);
    // A batch takes the raw samples as one block in record order: bytes 0 to 11 belong to the
    // first record, 12 to 23 to the second.
    raw.insert(raw.end(), more.begin(), more.end());

    std::map<std::string, std::string> single;
    {
        auto logger = MakeLogger("one");
        for (std::size_t i = 0; i < records.size(); ++i) logger->Write(&records[i], i ? more : RawBytes(1), 12);
    }
    // The key starts at the first space, so "one (date).txt" becomes " (date).txt" and the two
    // runs compare equal despite their different stems.
    for (const auto& [name, content] : Files()) single[name.substr(name.find(' '))] = content;
    fs::remove_all(m_import);
    fs::create_directories(m_import);
    {
        auto logger = MakeLogger("batch");
        logger->WriteBatch(records, raw);
    }
    std::map<std::string, std::string> batch;
    for (const auto& [name, content] : Files()) batch[name.substr(name.find(' '))] = content;
    // Without this check two empty maps would also pass as equal.
    EXPECT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch, single);

    auto missing = MakeLogger("none");
    missing->SetFolder((m_import / "missing").string());
    missing->WriteBatch(records, raw);
    EXPECT_FALSE(missing->IsTextOpen() || missing->IsBinaryOpen());
}
