// The host simulator's library: command-buffer descriptions, the printed form
// of a buffer, and a session with the stand-in driver.

#include "driver/ipc/IpcBuffer.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/lib/BlockDescription.h"
#include "tools/host_sim/lib/HostSession.h"
#include "tools/host_sim/lib/OutputPrinter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using OrvTest::UniqueName;

// Parses one text with every kind of value a record can carry here, then checks the stored bytes
// by offset. The second argument of Parse is the link prefix: the skeleton directive builds the
// output buffer name from it, so block 3 ends up holding "00001A2C_0003_O".
TEST(BlockDescription, TextDirectivesDescribeBlocksAndRecords) {
    BlockDescription d;
    d.Parse("# a comment\n"
            "skeleton\n"
            "block 40 type=18 size=160 record=80\n"
            "record 40 2 @32:i32=-7 @0:text=\"item one\" @76:hex=0aFF @40:f64=1.5 @50:u16=0x1234\n"
            "count 40 2\n"
            "block 37 type=16 size=176   # an adjustment definition\n",
            "00001A2C_0003");
    const auto& blocks = d.Blocks();
    // There are 38 entries, yet block 40 is found below: blocks are looked up by their number,
    // with gaps allowed, not by position in a dense array.
    ASSERT_EQ(blocks.size(), 38u);
    EXPECT_EQ(blocks.at(3).records.at(1)[0], '0');
    EXPECT_STREQ(reinterpret_cast<const char*>(blocks.at(3).records.at(1).data()), "00001A2C_0003_O");
    const BlockSpec& items = blocks.at(40);
    EXPECT_EQ(items.type, 18);
    EXPECT_EQ(items.EffectiveRecordSize(), 80u);
    EXPECT_EQ(items.recordCount, 2);
    // Records are numbered from 1, and field offsets count from the start of their own record, so
    // @32 in record 2 is byte 32 here and not byte 112 of the block.
    const auto& rec = items.records.at(2);
    std::int32_t id = 0;
    double value = 0;
    std::uint16_t u16 = 0;
    std::memcpy(&id, rec.data() + 32, 4);
    std::memcpy(&value, rec.data() + 40, 8);
    std::memcpy(&u16, rec.data() + 50, 2);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.data()), "item one");
    // Hex digits are stored as bytes in the order written and in either case: 0aFF gives 0A at 76
    // and FF at 77.
    EXPECT_EQ(rec[76], 0x0A);
    EXPECT_EQ(rec[77], 0xFF);
    // Block 37 gives no record size, so one record takes the whole block of 176 bytes.
    EXPECT_EQ(blocks.at(37).EffectiveRecordSize(), 176u);
}

TEST(BlockDescription, BadDirectivesNameTheirLine) {
    // Each pair is a text and the start of the message it must raise. The limits are tight: an i32
    // at offset 2 ends at byte 6 of 4, and "four" fills 4 bytes but leaves no room for its
    // terminator.
    const std::pair<const char*, const char*> bad[] = {
        {"block 0 type=1 size=4", "line 1: block numbers run from 1"},
        {"block 1 type=1 size=4\nrecord 1 2 @0:u8=1", "line 2: record 2 does not lie in block 1"},
        {"block 1 type=1 size=4\nrecord 1 1 @2:i32=1", "line 2: the field at 2 passes the record's end"},
        {"block 1 type=1 size=4\nrecord 1 1 @0:u8=256", "line 2: '256' is out of range"},
        {"block 1 type=1 size=4\nrecord 1 1 @0:text=four", "line 2: the text at 0 passes the record's end"},
        {"record 2 1 @0:u8=1", "line 1: block 2 is not described"},
        {"block 1 type=1 size=4 record=8 ring", "line 1: a ring block needs room for one record"},
        {"skeleton a_name_longer_than_fifteen", "line 1: the output buffer name"},
        {"frobnicate", "line 1: unknown directive 'frobnicate'"},
        {"block 1 type=x size=4", "line 1: 'x' is not a number"},
        {"block 1 type=1 size=4\nrecord 1 1 @0:u8=\"1", "line 2: unterminated quote"},
    };
    for (const auto& [text, message] : bad) {
        SCOPED_TRACE(text);
        // A fresh description for each case keeps blocks of an earlier text from making a later
        // one valid, as "block 2 is not described" needs.
        BlockDescription d;
        try {
            d.Parse(text, "P");
            // This failure doesn't stop the loop, so one accepted text still lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // rfind from position 0 matches at the start only, so the message may go on after the
            // expected words.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

TEST(BlockDescription, WrittenBlocksAreNumberedAndPrintedOneLinePerRecord) {
    CIpcBuffer buffer(UniqueName(), CIpcBuffer::kWriter);
    BlockDescription d;
    d.Parse("block 1 type=26 size=20\n"
            "record 1 1 @0:u16=2024 @2:u16=5 @6:u16=6 @8:u16=12 @16:i32=-250\n"
            "block 3 type=86 size=24 record=8 ring\n"
            "record 3 2 @0:hex=0102\n"
            "block 4 type=85 size=3\n"
            "record 4 1 @0:hex=aabbcc\n",
            "P");
    d.WriteTo(buffer);
    ASSERT_TRUE(buffer.Lock());
    ASSERT_EQ(buffer.Buffer().GetBlockCount(), 4);
    // Block numbers in the text start at 1 but indexes here start at 0, so index 1 is the
    // undescribed block 2, which is written as an empty block to keep block 3 in its place.
    EXPECT_EQ(buffer.Buffer().GetBlockSize(1), 0u);  // the gap between 1 and 3
    EXPECT_TRUE(buffer.Buffer().IsRingBlock(2));
    // Only record 2 was described, yet the count is 2: record 1 exists as zeros.
    EXPECT_EQ(buffer.Buffer().GetRecordCount(2), 2);
    const std::vector<std::string> lines = DescribeBuffer(buffer);
    buffer.Unlock();
    // The block 26 offsets skip bytes 4 and 5, the weekday of a SYSTEMTIME. The ring of 3 comes
    // from 24 bytes at 8 per record, and block 4, without a record size, prints as plain data.
    const std::vector<std::string> expected = {
        "buffer " + buffer.GetName() + ": generation 5, 4 blocks, change count 5, time none",
        "block 1 type 26: 1 record of 20 bytes, time none",
        "block 1 type 26 record 1: time 2024-05-06 12:00:00.000, value -250",
        "block 2 type 0: 0 records of 0 bytes, time none",
        "block 3 type 86 ring of 3: 2 records of 8 bytes, newest 2, time none",
        "block 3 type 86 record 1: 00 00 00 00 00 00 00 00",
        "block 3 type 86 record 2: 01 02 00 00 00 00 00 00",
        "block 4 type 85: 3 bytes, time none",
        "block 4 type 85 data: aa bb cc",
    };
    EXPECT_EQ(lines, expected);
}

TEST(HostSession, PlaysTheHostOfTheStandInDriver) {
    OrvTest::Watchdog watchdog;
    HostOptions options;
    options.driverCommandLine = {ORV_HOST_SIM, "stub-driver"};
    options.linkIndex = 42;
    HostSession host(options);
    // The process id in the prefix keeps the shared names of test processes running at once apart.
    EXPECT_EQ(host.Prefix(), FormatPrefix(static_cast<std::uint32_t>(getpid()), 42));
    EXPECT_EQ(host.DescribeOutput().front(), "no output buffer is named in block 3 of the command buffer");
    BlockDescription blocks;
    blocks.AddSkeleton(DefaultOutputBufferName(host.Prefix()));
    host.WriteBlocks(blocks);
    EXPECT_EQ(host.OutputBufferName(), host.Prefix() + "_O");
    // Each command must be taken and answered before the next is sent; the assertions end the test
    // at the first step that fails, since the later steps depend on it.
    ASSERT_TRUE(host.Send(CMD_INIT, 20000));
    ASSERT_TRUE(host.WaitForUpdate(20000));
    ASSERT_TRUE(host.Send(CMD_PAUSE, 20000));
    ASSERT_TRUE(host.WaitForUpdate(20000));
    const std::vector<std::string> lines = host.DescribeOutput();
    ASSERT_GE(lines.size(), 5u);
    // Read as little-endian 32-bit values, the last record holds 7 and 2.
    EXPECT_EQ(lines.back(), "block 2 type 86 record 2: 07 00 00 00 02 00 00 00");
    EXPECT_EQ(host.Finish(20000), 0);
}

TEST(HostSession, ADriverThatCannotStartIsReported) {
    HostOptions options;
    options.driverCommandLine = {"/nonexistent/driver"};
    options.linkIndex = 43;
    // Nothing is called on the session, so the exception has to come out of its constructor.
    EXPECT_THROW(HostSession host(options), std::runtime_error);
}

}  // namespace
