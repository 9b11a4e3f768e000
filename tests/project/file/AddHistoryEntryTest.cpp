// Stamping the history of project files on disk: the three kinds of file,
// read-only files, a block 35 of another size, and a file another process
// holds open.
#include "project/file/HisList.h"

#include "foundation/files/FileHelpers.h"
#include "platform/resources/ProductResources.h"
#include "project/file/BlockFile.h"
#include "tests/platform/CrossProcess.h"
#include "tests/project/file/HistoryFixtures.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Orv::Project::DiskFile;
using Orv::Project::FileError;
using Orv::Project::MemoryFile;
using Bytes = std::vector<std::uint8_t>;

// Each test works on one file in its own folder: Write lays down the bytes, AddHistoryEntry
// changes the file on disk, and Read or History looks at the result.
class AddHistoryEntryTest : public ::testing::Test {
protected:
    void Write(const Bytes& bytes, bool readOnly = false) {
        // An earlier round may have left the file read-only, which would stop the stream from
        // opening it. The result is ignored because the file may not exist yet.
        SetReadOnly(path_, false);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the attribute is set.
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        if (readOnly) {
            ASSERT_TRUE(SetReadOnly(path_, true));
        }
    }
    Bytes Read() const {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Also false when the attributes cannot be read, for instance because the file is gone.
    bool IsReadOnly() const {
        std::uint32_t attributes = 0;
        return GetFileAttributes(path_, attributes) && (attributes & kFileAttributeReadOnly) != 0;
    }
    // Parses a copy of the file in memory, so the file is not held open. It also fails the test
    // unless ReadFromFile returns 35, the block that a successful stamp leaves behind.
    CHisList History() const {
        MemoryFile file(Read());
        CHisList list;
        EXPECT_EQ(list.ReadFromFile(file), 35);
        return list;
    }

    OrvTest::TestFolder folder_{"history"};
    std::string path_ = folder_.File("project.orv");
};

const SYSTEMTIME kOld = Time(7, 0, 0, 0, 1);

// Slots 2 and 9 are in use: stamping 9 shows an entry being replaced, while 2 shows that the
// others survive. A different number of entries gives a block of another size.
Bytes Block35(std::size_t entries = CHisList::kEntryCount) {
    return HistoryPayload({{2, Entry(1, 2, 20, kOld, kOld, "u2", "kept")}, {9, Entry(1, 9, 90, kOld, kOld, "u9", "")}},
                          entries);
}

// A block 35 is rewritten in place, while the other two kinds get a new block 35 at the end. Each
// kind runs writable and read-only, and the attribute must come out as it went in.
TEST_F(AddHistoryEntryTest, TheThreeKindsOfFileWritableOrReadOnly) {
    enum Kind { kNone, kBlock35, kBlock8 };
    struct Case {
        const char* what;
        Kind kind;
        bool readOnly;
    };
    const Case cases[] = {{"no history", kNone, false},     {"no history, read-only", kNone, true},
                          {"block 35", kBlock35, false},    {"block 35, read-only", kBlock35, true},
                          {"block 8", kBlock8, false},      {"block 8, read-only", kBlock8, true}};
    for (const Case& c : cases) {
        BlockFileBuilder builder;
        // Blocks 33 and 43 enclose the history, so a write that strays to either side changes
        // bytes that are compared below. The history block, if there is one, has index 1.
        builder.Block(33, 40, 0x33);
        if (c.kind == kBlock35) builder.Block(35, Block35());
        if (c.kind == kBlock8) builder.Block(8, Concat({OldHistoryRecord(9, kOld, 90, "old nine"),
                                                        OldHistoryRecord(4, kOld, 40, "old four")}));
        builder.Block(43, 16, 0x43);
        const Bytes before = builder.Bytes();
        // Bytes behind the counted blocks are dropped when a block is appended.
        const Bytes junk(24, 0xEE);
        // The block 35 case goes without junk because its size must stay the same; the test after
        // this one covers bytes behind such a block.
        Write(c.kind == kBlock35 ? before : Concat({before, junk}), c.readOnly);

        // Taken just before and after the call, so that the stamped time can be checked without
        // knowing it exactly.
        const SYSTEMTIME t0 = Orv::Platform::GetSystemTime();
        ASSERT_TRUE(AddHistoryEntry(path_, 9, 1234)) << c.what;
        const SYSTEMTIME t1 = Orv::Platform::GetSystemTime();
        const Bytes after = Read();
        EXPECT_EQ(IsReadOnly(), c.readOnly) << c.what;

        MemoryFile file(after);
        const std::int32_t count = BlockFile::GetBlockCount(file);
        MemoryFile original(before);
        const std::int32_t countBefore = BlockFile::GetBlockCount(original);
        if (c.kind == kBlock35) {
            EXPECT_EQ(count, countBefore) << c.what;
            ASSERT_EQ(after.size(), before.size()) << c.what;
            // Only the history payload changed.
            const std::size_t at = BlockFileBuilder::HeaderOffset(before, 1);
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(at + 8), after.begin()));
            const auto tail = static_cast<std::ptrdiff_t>(at + 8 + CHisList::kBlockSize);
            EXPECT_TRUE(std::equal(before.begin() + tail, before.end(), after.begin() + tail)) << c.what;
        } else {
            EXPECT_EQ(count, countBefore + 1) << c.what;
            // The 24 junk bytes are not in this sum: the new block starts where the counted blocks
            // end, and the file ends with it.
            ASSERT_EQ(after.size(), before.size() + 8 + CHisList::kBlockSize) << c.what;
            // The blocks before stay byte for byte; a block 8 is retired in
            // place (id 0, size and payload kept).
            Bytes expected = before;
            if (c.kind == kBlock8) PutLE<std::int32_t>(expected, BlockFileBuilder::HeaderOffset(before, 1), 0);
            // Starts at byte 4 because the count in front of it has gone up by one.
            EXPECT_TRUE(std::equal(expected.begin() + 4, expected.end(), after.begin() + 4)) << c.what;
            EXPECT_FALSE(BlockFile::FindBlock(file, 8));
            EXPECT_EQ(GetLE<std::int32_t>(after, before.size()), 35) << c.what;
        }

        const CHisList history = History();
        const sHisEntry& stamped = history[9];
        EXPECT_EQ(stamped.version, 1);
        EXPECT_EQ(stamped.TagId, 1234);
        // Where slot 9 was in use before, its start was kOld, so a stamp replaces the start time
        // as well and not just the end.
        EXPECT_TRUE(TimeBetween(t0, stamped.startTime, t1)) << c.what;
        EXPECT_TRUE(SameTime(stamped.startTime, stamped.endTime)) << c.what;
        switch (c.kind) {
            case kNone: EXPECT_EQ(history.GetUsedCount(), 1) << c.what; break;
            case kBlock35:
                EXPECT_EQ(history.GetUsedCount(), 2) << c.what;
                EXPECT_STREQ(history[2].comment, "kept");
                EXPECT_EQ(history[2].TagId, 20);
                break;
            case kBlock8:
                EXPECT_EQ(history.GetUsedCount(), 2) << c.what;
                // An entry taken over from a block 8 has version 0, while the freshly stamped one
                // has version 1.
                EXPECT_EQ(history[4].version, 0);
                EXPECT_STREQ(history[4].comment, "old four");
                break;
        }
    }
}

// Bytes behind the counted blocks are no blocks: a block 35 rewritten in
// place leaves them be; a block-35 image among them is no history, and the
// appended block takes its place.
TEST_F(AddHistoryEntryTest, BytesBehindTheCountedBlocks) {
    const Bytes tail(40, 0xEE);
    {
        const Bytes before = Concat({BlockFileBuilder().Block(33, 8).Block(35, Block35()).Bytes(), tail});
        Write(before);
        ASSERT_TRUE(AddHistoryEntry(path_, 9, 5));
        const Bytes after = Read();
        ASSERT_EQ(after.size(), before.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), after.end() - static_cast<std::ptrdiff_t>(tail.size())));
        MemoryFile file(after);
        EXPECT_EQ(BlockFile::GetBlockCount(file), 2);
        EXPECT_EQ(History()[9].TagId, 5);
        EXPECT_STREQ(History()[2].comment, "kept");
    }
    {
        const Bytes counted = BlockFileBuilder().Block(33, 8).Bytes();
        const Bytes image = BlockFileBuilder().Block(35, Block35()).Bytes();
        // Without those 4 bytes a valid block header follows the counted blocks directly, so only
        // the count tells a reader that it is not a block of this file.
        const Bytes uncounted(image.begin() + 4, image.end());  // without its file's count
        Write(Concat({counted, uncounted, tail}));
        ASSERT_TRUE(AddHistoryEntry(path_, 4, 6));
        const Bytes after = Read();
        // The image and the tail are both gone; had the new block been put behind them, the file
        // would be longer.
        ASSERT_EQ(after.size(), counted.size() + 8 + CHisList::kBlockSize);
        MemoryFile file(after);
        EXPECT_EQ(BlockFile::GetBlockCount(file), 2);
        const CHisList history = History();
        // The image has slots 2 and 9 in use, so taking it over would give 3 instead of 1.
        EXPECT_EQ(history.GetUsedCount(), 1) << "nothing of the uncounted image";
        EXPECT_EQ(history[4].TagId, 6);
    }
}

TEST_F(AddHistoryEntryTest, ABlock35OfAnotherSizeIsRetiredAndWrittenAnew) {
    // 10 entries are the fewest that still hold slot 9, the higher of the two used in the old
    // block.
    for (std::size_t entries : {10u, 25u}) {
        const Bytes before = BlockFileBuilder().Block(33, 8).Block(35, Block35(entries)).Block(40, 8).Bytes();
        Write(before);
        ASSERT_TRUE(AddHistoryEntry(path_, 4, 44));
        const Bytes after = Read();
        ASSERT_EQ(after.size(), before.size() + 8 + CHisList::kBlockSize) << entries;
        Bytes expected = before;
        // The old block keeps its place and size and loses only its id, so block 40 behind it does
        // not move.
        PutLE<std::int32_t>(expected, BlockFileBuilder::HeaderOffset(before, 1), 0);
        EXPECT_TRUE(std::equal(expected.begin() + 4, expected.end(), after.begin() + 4)) << entries;
        MemoryFile file(after);
        // The retired block still counts: three blocks before, plus the new one.
        EXPECT_EQ(BlockFile::GetBlockCount(file), 4);
        const CHisList history = History();
        EXPECT_EQ(history.GetUsedCount(), 3) << entries;  // 2 and 9 of the old block, and 4
        EXPECT_EQ(history[4].TagId, 44);
        EXPECT_STREQ(history[2].comment, "kept");
    }
}

TEST_F(AddHistoryEntryTest, FailuresLeaveTheFileAndItsReadOnlyAttribute) {
    LogCapture capture;
    const std::string missing = folder_.File("missing.orv");
    EXPECT_FALSE(AddHistoryEntry(missing, 1, 1));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].first, KLog::Error);
    EXPECT_NE(capture.lines[0].second.find(missing), std::string::npos) << capture.lines[0].second;
    EXPECT_NE(capture.lines[0].second.find(std::strerror(ENOENT)), std::string::npos) << capture.lines[0].second;
    // The failed attempt must not create the file either.
    EXPECT_FALSE(std::filesystem::exists(missing));
    capture.lines.clear();

    // A negative count has no end of the counted blocks to write behind.
    const Bytes corrupt = BlockFileBuilder().Count(-1).Block(33, 8).Bytes();
    // Read-only, to show that the attribute is still there after a failure too.
    Write(corrupt, true);
    EXPECT_FALSE(AddHistoryEntry(path_, 1, 1));
    EXPECT_TRUE(IsReadOnly());
    EXPECT_EQ(Read(), corrupt);
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].first, KLog::Error);
    // Here the one line is exactly the history message for this path, unlike the missing file
    // above, where the system's cause is reported.
    EXPECT_EQ(capture.lines[0].second, Orv::Platform::FormatResourceString(42820, path_));
}

// A write that fails half way (here a file size limit, as a full disk would)
// is reported with its cause, then with the history message.
TEST_F(AddHistoryEntryTest, AFailedWriteIsReportedWithItsCause) {
    OrvTest::Watchdog watchdog;
    const Bytes before = BlockFileBuilder().Block(33, 40).Bytes();
    Write(before, true);
    const std::string path = path_;
    const std::string message = Orv::Platform::FormatResourceString(42820, path_);
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and cannot reach later tests. The child answers with an exit code because a failed
    // expectation there would not be counted in the parent.
    const pid_t child = OrvTest::ForkChild([&] {
        // By default this signal ends the process; when it is ignored, the write fails with EFBIG
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is the present size of the file, so existing bytes can be rewritten but the
        // file cannot grow. It has no block 35, so the stamp has to append one and runs into the
        // limit.
        const rlimit limit{before.size(), before.size()};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
        LogCapture capture;
        if (AddHistoryEntry(path, 3, 3)) return 11;
        // Two lines are expected: first the cause with the path, then the history message.
        if (capture.lines.size() != 2) return 12;
        const std::string& cause = capture.lines[0].second;
        if (cause.find(std::strerror(EFBIG)) == std::string::npos || cause.find(path) == std::string::npos) return 13;
        if (capture.lines[1].second != message) return 14;
        return capture.lines[0].first == KLog::Error && capture.lines[1].first == KLog::Error ? 0 : 15;
    });
    EXPECT_EQ(OrvTest::WaitChild(child), 0) << "10 no limit, 11 success, 12 line count, 13 no cause, 14 message";
    EXPECT_TRUE(IsReadOnly());
}

TEST_F(AddHistoryEntryTest, AFileHeldByAnotherProcessIsNotWritten) {
    OrvTest::Watchdog watchdog;
    const Bytes before = BlockFileBuilder().Block(33, 8).Block(35, Block35()).Bytes();
    Write(before);
    // Both processes use these flags, so they have to live in memory that the two share; an
    // ordinary variable would be copied by the fork.
    struct Flags {
        std::atomic<int> held{0};
        std::atomic<int> release{0};
    };
    OrvTest::Scratch<Flags> flags;
    const pid_t child = OrvTest::ForkChild([&] {
        // Opened before held is set, so the parent goes on only when the file is really taken. It
        // is closed when the lambda returns.
        DiskFile holder(path_, DiskFile::Mode::ReadWriteDenyWrite);
        flags->held = 1;
        while (flags->release == 0) usleep(1000);
        return 0;
    });
    ASSERT_TRUE(OrvTest::WaitUntil([&] { return flags->held == 1; }));
    // Set only after the holder has the file open, since the attribute could keep the holder from
    // opening it for writing.
    ASSERT_TRUE(SetReadOnly(path_, true));

    {
        LogCapture capture;
        EXPECT_FALSE(AddHistoryEntry(path_, 4, 1));
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0].first, KLog::Error);
        EXPECT_NE(capture.lines[0].second.find(path_), std::string::npos);
        EXPECT_NE(capture.lines[0].second.find("busy"), std::string::npos) << capture.lines[0].second;
    }
    EXPECT_EQ(Read(), before);
    EXPECT_TRUE(IsReadOnly());
    // Readers are not hindered; a second opener of the mode is, in this process too.
    EXPECT_NO_THROW(DiskFile(path_, DiskFile::Mode::Read));
    // Cleared so that the refusal below can come only from the holder and not from the attribute.
    SetReadOnly(path_, false);
    // Caught by hand because the cause and the path of the error are checked, not just its type.
    try {
        DiskFile second(path_, DiskFile::Mode::ReadWriteDenyWrite);
        ADD_FAILURE() << "a second writer opened the file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Cause(), EBUSY);
        EXPECT_EQ(e.Path(), path_);
    }

    flags->release = 1;
    // The child must have ended before the last call, because its hold on the file lasts until
    // then.
    EXPECT_EQ(OrvTest::WaitChild(child), 0);
    EXPECT_TRUE(AddHistoryEntry(path_, 4, 1));  // free again once the holder is gone
}

}  // namespace
