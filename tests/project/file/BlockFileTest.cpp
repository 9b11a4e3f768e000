/*
 * Exercises the block container: a 4-byte count followed by blocks, each an 8-byte header of id
 * and payload size and then the payload. A builder assembles files in memory, including damaged
 * ones, and the tests check the results, the bytes and the position that each BlockFile call
 * leaves behind. Some calls trust the count, others follow the chain of headers to the end of the
 * file, and many cases exist to keep these two apart. The last tests repeat the basics on real
 * files in a temporary directory.
 */
#include "project/file/BlockFile.h"

#include "project/header/HdrList.h"

#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

using Orv::Project::BinaryFile;
using Orv::Project::DiskFile;
using Orv::Project::FileError;
using Orv::Project::MemoryFile;

namespace {

MemoryFile FileOf(const BlockFileBuilder& builder) { return MemoryFile(builder.Bytes(), "test.orv"); }

// Reads from the bytes, not through the file, so the position under test does not move.
std::int32_t CountOf(const MemoryFile& f) { return GetLE<std::int32_t>(f.Bytes(), 0); }

// Ids of the headers in file order, following the chain of headers.
std::vector<std::int32_t> IdsOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int32_t> ids;
    std::size_t at = 4;
    // Goes on only while a whole header fits. The count is ignored, so blocks beyond it are listed
    // as well.
    while (at + 8 <= bytes.size()) {
        ids.push_back(GetLE<std::int32_t>(bytes, at));
        at += 8 + GetLE<std::uint32_t>(bytes, at + 4);
    }
    return ids;
}

TEST(BlockFile, FileOfOnlyACountOfZero) {
    MemoryFile f = FileOf(BlockFileBuilder());
    EXPECT_FALSE(BlockFile::FindBlock(f, 33));
    // A failed find goes back to the start of the file.
    EXPECT_EQ(f.GetPosition(), 0u);
    sBlockHeader h;
    EXPECT_FALSE(BlockFile::ReadFirstHeader(f, h));
    EXPECT_TRUE(BlockFile::SeekPastCountedBlocks(f));
    // With no blocks to pass, the position ends right behind the count, and that is a success.
    EXPECT_EQ(f.GetPosition(), 4u);
    BlockFile::RecountBlocks(f);
    EXPECT_EQ(CountOf(f), 0);
    // Filled beforehand to show that the output is cleared even when the call returns false.
    std::vector<std::uint8_t> after{1, 2, 3};
    EXPECT_FALSE(BlockFile::ReadBlocksAfterEvents(f, after));
    EXPECT_TRUE(after.empty());
}

TEST(BlockFile, FindsTheFirstBlockOfAnIdAndPositionsAtItsHeader) {
    BlockFileBuilder b;
    // The headers lie at 4, at 4 + 8 + 12 = 24 and at 24 + 8 + 5 = 37. The fill bytes tell the two
    // blocks of id 40 apart.
    b.Block(40, 12, 0x11).Block(33, 5, 0x22).Block(40, 3, 0x33);
    MemoryFile f = FileOf(b);
    ASSERT_TRUE(BlockFile::FindBlock(f, 40));
    EXPECT_EQ(f.GetPosition(), 4u);
    ASSERT_TRUE(BlockFile::FindBlock(f, 33));
    EXPECT_EQ(f.GetPosition(), 4u + 8 + 12);
    EXPECT_FALSE(BlockFile::FindBlock(f, 7));
    EXPECT_EQ(f.GetPosition(), 0u);

    ASSERT_TRUE(BlockFile::SkipPastBlock(f, 33));
    // This is 37, the header of the block that follows.
    EXPECT_EQ(f.GetPosition(), 4u + 8 + 12 + 8 + 5);

    MemoryFile copy;
    ASSERT_TRUE(BlockFile::CopyBlock(f, &copy, 40));
    // The copy holds header and payload but no count, so its size field is at 4 and its payload
    // starts at 8.
    ASSERT_EQ(copy.Bytes().size(), 8u + 12);
    EXPECT_EQ(GetLE<std::int32_t>(copy.Bytes(), 4), 12);
    EXPECT_EQ(copy.Bytes()[8], 0x11);
    EXPECT_FALSE(BlockFile::CopyBlock(f, nullptr, 40));
    EXPECT_FALSE(BlockFile::CopyBlock(f, &copy, 99));
}

TEST(BlockFile, HeaderWalkAndSeekPastCountedBlocks) {
    BlockFileBuilder b;
    b.Block(5, 4).Block(38, 0).Block(43, 16);
    b.Raw({9, 9, 9});  // bytes behind the counted blocks
    MemoryFile f = FileOf(b);
    sBlockHeader h;
    ASSERT_TRUE(BlockFile::ReadFirstHeader(f, h));
    EXPECT_EQ(h.id, 5);
    ASSERT_TRUE(BlockFile::ReadNextHeader(f, h));
    EXPECT_EQ(h.id, 38);
    ASSERT_TRUE(BlockFile::ReadNextHeader(f, h));
    EXPECT_EQ(h.id, 43);
    // The three bytes behind the last block must not be taken for a fourth header.
    EXPECT_FALSE(BlockFile::ReadNextHeader(f, h));

    EXPECT_TRUE(BlockFile::SeekPastCountedBlocks(f));
    EXPECT_EQ(f.GetPosition(), f.GetLength() - 3);
    // The position is near the end here, so the count must be fetched from the start of the file.
    EXPECT_EQ(BlockFile::GetBlockCount(f), 3);
}

TEST(BlockFile, BeginAndEndBlockFrameAPayload) {
    MemoryFile f;
    std::uint8_t count[4] = {2, 0, 0, 0};
    f.Write(count, 4);
    std::uint64_t p = BlockFile::BeginBlock(f);
    // BeginBlock leaves room for the header and returns the payload start: 4 + 8 = 12. EndBlock
    // needs that value to fill in the header once the size is known.
    EXPECT_EQ(p, 12u);
    BlockFile::EndBlock(f, p, 0, 26);  // an empty block is 8 bytes
    // EndBlock returns to the end of the payload after writing the header, so that the next block
    // can follow directly.
    EXPECT_EQ(f.GetPosition(), 12u);
    p = BlockFile::BeginBlock(f);
    const std::uint8_t payload[6] = {1, 2, 3, 4, 5, 6};
    f.Write(payload, sizeof payload);
    BlockFile::EndBlock(f, p, f.GetPosition() - p, 35);
    EXPECT_EQ(f.GetPosition(), f.GetLength());
    EXPECT_EQ(IdsOf(f.Bytes()), (std::vector<std::int32_t>{26, 35}));
    ASSERT_TRUE(BlockFile::FindBlock(f, 35));
    // The empty block takes up 4 to 12, so the second header is at 12 and its payload at 20.
    EXPECT_EQ(f.GetPosition(), 12u);
    EXPECT_EQ(BlockFile::GetVersionInformation(f), 0);  // block 26 has no int32 payload
}

TEST(BlockFile, VersionInformation) {
    std::vector<std::uint8_t> version;
    AppendLE<std::int32_t>(version, 17);
    MemoryFile f = FileOf(BlockFileBuilder().Block(40, 3).Block(26, version));
    EXPECT_EQ(BlockFile::GetVersionInformation(f), 17);
    MemoryFile none = FileOf(BlockFileBuilder().Block(40, 3));
    // Without a block 26 the version is 0, the same result as for an empty one.
    EXPECT_EQ(BlockFile::GetVersionInformation(none), 0);
}

TEST(BlockFile, RetireBlocksKeepsCountSizesAndOtherBlocks) {
    BlockFileBuilder b;
    // Two blocks of id 35 with different sizes, neither of them first or last, so a walk that
    // loses its place after a change would show.
    b.Block(33, 10, 1).Block(35, 20, 2).Block(7, 4, 3).Block(35, 2, 4).Block(15, 1, 5);
    MemoryFile f = FileOf(b);
    const std::vector<std::uint8_t> before = f.Bytes();
    // A position in the middle of the first payload, to show that retiring blocks puts it back.
    f.Seek(17, BinaryFile::SeekFrom::Begin);
    BlockFile::RetireBlocks(f, 35);
    EXPECT_EQ(f.GetPosition(), 17u);
    EXPECT_FALSE(BlockFile::FindBlock(f, 35));
    EXPECT_EQ(BlockFile::BlockTypeName(0), "Unused block type");
    EXPECT_EQ(IdsOf(f.Bytes()), (std::vector<std::int32_t>{33, 0, 7, 0, 15}));
    // Only the two id fields changed.
    std::vector<std::uint8_t> expected = before;
    PutLE<std::int32_t>(expected, BlockFileBuilder::HeaderOffset(before, 1), 0);
    PutLE<std::int32_t>(expected, BlockFileBuilder::HeaderOffset(before, 3), 0);
    // Comparing all bytes proves that sizes, payloads and the count are untouched; the sizes must
    // stay, as they lead from one header to the next.
    EXPECT_EQ(f.Bytes(), expected);

    BlockFile::RetireAllButEventBlocks(f);
    // The event blocks 7 and 15 keep their ids. Retired blocks still count, so the count remains
    // 5.
    EXPECT_EQ(IdsOf(f.Bytes()), (std::vector<std::int32_t>{0, 0, 7, 0, 15}));
    EXPECT_EQ(CountOf(f), 5);
}

TEST(BlockFile, RetireWalksTheHeadersNotTheCount) {
    // The count says 1, but the chain holds three blocks: all are retired.
    BlockFileBuilder b;
    b.Count(1).Block(40, 4).Block(38, 4).Block(43, 4);
    MemoryFile f = FileOf(b);
    BlockFile::RetireAllButEventBlocks(f);
    EXPECT_EQ(IdsOf(f.Bytes()), (std::vector<std::int32_t>{0, 0, 0}));

    MemoryFile tiny(std::vector<std::uint8_t>{1, 0, 0, 0});
    BlockFile::RetireAllButEventBlocks(tiny);  // 4 bytes or fewer: nothing to do
    EXPECT_EQ(tiny.Bytes().size(), 4u);
}

// Corrupt files: what find, recount and the walks make of them.
struct CorruptCase {
    const char* name;
    BlockFileBuilder file;
    std::int32_t findId;
    bool found;
    // The count that RecountBlocks is to write into the file.
    std::int32_t recount;
};

TEST(BlockFile, CorruptFiles) {
    std::vector<CorruptCase> cases;
    cases.push_back({"count above the blocks", BlockFileBuilder().Count(5).Block(40, 4).Block(33, 4), 7, false, 2});
    // Block 33 is in the file but beyond the count of 1, so the find misses it, while the recount
    // follows the headers and gets 2.
    cases.push_back({"count below the blocks", BlockFileBuilder().Count(1).Block(40, 4).Block(33, 4), 33, false, 2});
    // A negative count makes the recount write 0, although a block is present.
    cases.push_back({"negative count", BlockFileBuilder().Count(-3).Block(40, 4), 40, false, 0});
    // The size of 1000 leads past the end, so block 38 is never reached; the block with the wrong
    // size still counts.
    cases.push_back({"size past the end", BlockFileBuilder().Block(40, 4).BlockWithSize(33, 1000, {1, 2}).Block(38, 4),
                     38, false, 2});
    // Of 28 bytes, 18 remain. The second header would start at 16 and has only two bytes left, so
    // just one block counts.
    cases.push_back({"truncated header", BlockFileBuilder().Block(40, 4).Block(33, 4).Truncate(10), 33, false, 1});
    cases.push_back({"id 0 block found as retired", BlockFileBuilder().Block(0, 4).Block(40, 4), 0, true, 2});
    // Read as unsigned, -8 becomes 4294967288 and leads past the end. As a signed step it would
    // cancel the 8 bytes of the header and stay on the same block.
    cases.push_back({"negative size is skipped unsigned",
                     BlockFileBuilder().Count(2).BlockWithSize(40, -8, {}).Block(33, 4), 33, false, 1});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile f = FileOf(c.file);
        EXPECT_EQ(BlockFile::FindBlock(f, c.findId), c.found);
        // A successful find stands at the block's header instead, so the check is for misses only.
        if (!c.found) {
            EXPECT_EQ(f.GetPosition(), 0u);
        }
        std::vector<std::uint8_t> tail;
        // The result is left open; what matters is that the call copes with the damaged file and
        // returns.
        BlockFile::ReadBlocksAfterEvents(f, tail);
        EXPECT_TRUE(BlockFile::SeekPastCountedBlocks(f) || CountOf(f) < 0);
        // Has to come last, since it replaces the damaged count on which the calls above depend.
        BlockFile::RecountBlocks(f);
        EXPECT_EQ(CountOf(f), c.recount);
    }
}

TEST(BlockFile, BlockCountLimit) {
    // The last block is a header block with one record.
    std::vector<std::uint8_t> headerBlock;
    AppendLE<std::int32_t>(headerBlock, 4);
    headerBlock.push_back(0);
    AppendLE<std::int32_t>(headerBlock, 139);
    AppendLE<float>(headerBlock, 17.0f);
    AppendLE<std::int32_t>(headerBlock, -1);
    // An empty file, the largest count that is still searched, and one above it.
    for (std::int32_t count : {0, 10000, 10001}) {
        SCOPED_TRACE(count);
        BlockFileBuilder b;
        // Makes one block fewer than the count, because the header block is added as the last one.
        for (std::int32_t i = 0; i + 1 < count; ++i) b.Block(40, 0);
        if (count > 0) b.Block(33, headerBlock);
        MemoryFile f = FileOf(b);
        const bool searchable = count > 0 && count <= 10000;
        EXPECT_EQ(BlockFile::FindBlock(f, 33), searchable);
        if (count > 10000) {
            // Other misses go back to 0; here the search stops right behind the count.
            EXPECT_EQ(f.GetPosition(), 4u);  // no header was read
        }
        CHdrList headers;
        EXPECT_EQ(headers.ReadFromFile(f, 0, 0), searchable ? 1 : 0);
        EXPECT_EQ(headers.CountRecords(139), searchable ? 1 : 0);
        // The walks that follow headers are not limited by the count.
        BlockFile::RetireBlocks(f, 33);
        // An empty file has no ids, and back() needs at least one, hence the separate case.
        EXPECT_EQ(count > 0 ? IdsOf(f.Bytes()).back() : 0, 0);
        EXPECT_FALSE(BlockFile::FindBlock(f, 33));
        // With a wrong count in place, the correct number can only come from following the
        // headers.
        const std::int32_t wrong = 3;
        f.SeekToBegin();
        f.Write(&wrong, 4);
        BlockFile::RecountBlocks(f);
        EXPECT_EQ(CountOf(f), count);
        std::vector<std::uint8_t> tail;
        // The file has no event block, so there is nothing to start from.
        EXPECT_FALSE(BlockFile::ReadBlocksAfterEvents(f, tail));
    }
}

TEST(BlockFile, ReadBlocksAfterEvents) {
    {
        MemoryFile f = FileOf(BlockFileBuilder().Block(40, 3).Block(7, 5));
        std::vector<std::uint8_t> tail{1};
        // The result tells whether an event block was found, not whether something follows it; the
        // old content of the output is dropped either way.
        EXPECT_TRUE(BlockFile::ReadBlocksAfterEvents(f, tail));
        EXPECT_TRUE(tail.empty());
    }
    {
        BlockFileBuilder b;
        // Only the first event block is left out. The later block 7 is copied like any other, with
        // its header.
        b.Block(40, 3).Block(7, 5).Block(35, 2, 0xAB).Block(7, 1, 0xCD);
        MemoryFile f = FileOf(b);
        std::vector<std::uint8_t> tail;
        EXPECT_TRUE(BlockFile::ReadBlocksAfterEvents(f, tail));
        std::vector<std::uint8_t> expected;
        AppendLE<std::int32_t>(expected, 35);
        AppendLE<std::int32_t>(expected, 2);
        expected.insert(expected.end(), {0xAB, 0xAB});
        AppendLE<std::int32_t>(expected, 7);
        AppendLE<std::int32_t>(expected, 1);
        expected.push_back(0xCD);
        EXPECT_EQ(tail, expected);
    }
    {
        // A later block whose payload runs past the end is not appended.
        BlockFileBuilder b;
        b.Block(7, 1).Block(35, 2, 0xAB).BlockWithSize(38, 500, {1, 2, 3});
        MemoryFile f = FileOf(b);
        std::vector<std::uint8_t> tail;
        EXPECT_TRUE(BlockFile::ReadBlocksAfterEvents(f, tail));
        // Just block 35 with 8 + 2 bytes; the cut-off block 38 adds nothing, not even its header.
        EXPECT_EQ(tail.size(), 10u);
        MemoryFile copy;
        EXPECT_FALSE(BlockFile::CopyBlock(f, &copy, 38));
        EXPECT_TRUE(copy.Bytes().empty());
    }
}

TEST(BlockFile, HugeCountsEndWithTheChainOfHeaders) {
    BlockFileBuilder b;
    b.Count(0x7FFFFFFF).Block(40, 4).Block(38, 4);
    MemoryFile f = FileOf(b);
    // The walk ends where the headers end. Running through the whole count would take two billion
    // steps.
    EXPECT_TRUE(BlockFile::SeekPastCountedBlocks(f));
    EXPECT_EQ(f.GetPosition(), f.GetLength());
    std::vector<std::uint8_t> tail;
    EXPECT_FALSE(BlockFile::ReadBlocksAfterEvents(f, tail));
    EXPECT_FALSE(BlockFile::FindBlock(f, 40));  // above the limit: not searched
}

TEST(BlockFile, BlockTypeNames) {
    // Several ids share a name, so a name cannot be turned back into an id. The ids -1 and 46 lie
    // just outside the named range.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "Unused block type"},           {1, "Header Definitions (old)"},
        {7, "Observation Events"},          {15, "Observation Events"},
        {24, "Height Definitions (old)"},   {25, "Height Definitions (old)"},
        {28, "Height Definitions (old)"},   {30, "Height Definitions (old)"},
        {26, "Version Information"},        {33, "Header Definitions"},
        {40, "Observation Definitions"},    {45, "FLS Definitions"},
        {17, "Filter Definitions (old)"},   {18, "Filter Definitions (old)"},
        {-1, "Unknown block type"},         {46, "Unknown block type"},
    };
    for (const auto& [id, name] : cases) EXPECT_EQ(BlockFile::BlockTypeName(id), name) << id;
}

class DiskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("orv_blockfile_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    // Files opened in a test body are closed by then, as they are local to it.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(DiskFileTest, BlocksOnDisk) {
    const std::string path = (dir_ / "project.orv").string();
    {
        DiskFile f(path, DiskFile::Mode::Create);
        const std::int32_t count = 1;
        f.Write(&count, 4);
        const std::uint64_t p = BlockFile::BeginBlock(f);
        const std::int32_t version = 9;
        f.Write(&version, 4);
        BlockFile::EndBlock(f, p, f.GetPosition() - p, 26);
        // Grows the file and then cuts it back to the real end, 4 + 8 + 4 = 16, to test both
        // directions. The scope closes the file before it is opened again.
        f.SetLength(f.GetPosition() + 100);
        f.SetLength(16);
    }
    DiskFile f(path, DiskFile::Mode::ReadWrite);
    EXPECT_EQ(f.GetLength(), 16u);
    EXPECT_EQ(BlockFile::GetVersionInformation(f), 9);
    BlockFile::RetireBlocks(f, 26);
    // The retired block now has id 0, so the lookup finds no block 26.
    EXPECT_EQ(BlockFile::GetVersionInformation(f), 0);
    EXPECT_EQ(f.GetFilePath(), path);
}

TEST_F(DiskFileTest, ErrorsNameCauseAndPath) {
    const std::string missing = (dir_ / "missing.orv").string();
    try {
        DiskFile f(missing, DiskFile::Mode::Read);
        // Reached only if the constructor did not throw.
        FAIL() << "opened a missing file";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Cause(), ENOENT);
        EXPECT_EQ(e.Path(), missing);
        EXPECT_EQ(e.Operation(), "open");
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    const std::string path = (dir_ / "read-only.orv").string();
    { DiskFile create(path, DiskFile::Mode::Create); }
    // Reading needs an existing file, so it was created and closed just before.
    DiskFile f(path, DiskFile::Mode::Read);
    const std::uint8_t byte = 1;
    EXPECT_THROW(f.Write(&byte, 1), FileError);
    EXPECT_THROW(f.Seek(-1, BinaryFile::SeekFrom::Begin), FileError);
    MemoryFile m;
    EXPECT_THROW(m.Seek(-1, BinaryFile::SeekFrom::Begin), FileError);
}

}  // namespace
