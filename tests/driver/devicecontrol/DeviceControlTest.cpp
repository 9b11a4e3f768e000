// The device-control queues and blocks over a buffer pair in one process; the
// notification block is read back by the host simulator's own reader.

#include "driver/devicecontrol/DeviceControl.h"

#include "driver/ipc/IpcBuffer.h"
#include "project/definitions/ObsDefList.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DeviceControlBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Orv::DeviceCtrl;
using Orv::HostSim::DeviceCommandDescription;
using Orv::HostSim::DeviceNotificationView;
using Orv::HostSim::DeviceRowDescription;

namespace {

// The name is "Row " plus the id, so the two texts of a row differ; the malformed table further
// down is cut right after the word "Row".
DeviceRowDescription IntRow(const std::string& id, std::int32_t value) {
    DeviceRowDescription r;
    r.type = 1;
    r.id = id;
    r.name = "Row " + id;
    r.intMin = 0;
    r.intMax = 100000;
    r.intDefault = r.intValue = value;
    return r;
}

// Rows given as descriptions are for well-formed commands. Raw bytes with an optional stated
// length serve the malformed ones, where the length may contradict the data.
DeviceCommandDescription Cmd(std::int32_t kind, std::vector<DeviceRowDescription> rows = {},
                             std::optional<std::int32_t> length = std::nullopt, std::vector<std::uint8_t> raw = {}) {
    DeviceCommandDescription c;
    c.kind = kind;
    c.rows = std::move(rows);
    c.rowsLength = length;
    c.rawRows = std::move(raw);
    return c;
}

// Both ends of the command buffer live in this process: hostCommands_ writes as the host and
// driverCommands_ reads as the driver. The control reaches its buffers through callbacks, so a
// test can take one away between two calls and see how the control copes.
class DeviceControlTest : public ::testing::Test {
protected:
    // The callbacks read the members when they are called, not now. That is why control_ can be
    // built before driverCommands_ is opened.
    DeviceControlTest()
        : output_(OrvTest::UniqueName("dco"), CIpcBuffer::kWriter),
          hostCommands_(OrvTest::UniqueName("dcc"), CIpcBuffer::kWriter),
          control_([this] { return haveOutput_ ? &output_ : nullptr; },
                   [this]() -> CIpcBuffer* { return driverCommands_.get(); }) {
        // The reader is opened under the name of hostCommands_, so the writer has to exist first.
        driverCommands_ = std::make_unique<CIpcBuffer>(hostCommands_.GetName(), CIpcBuffer::kReader);
    }

    // Offers an unrelated definition ahead of the device-control one, so the control has to search
    // by type and cannot just take the first.
    bool Init() {
        CObsDefList defs;
        defs.AddTail(Orv::HostSim::ObsDefinition(1, 1, 46, "VRU"));
        defs.AddTail(Orv::HostSim::ObsDefinition(2, 1, kObsTypeDeviceCtrl, "SONAR"));
        return control_.OnCmdInit(defs);
    }

    // Block 30 of the command buffer holds exactly these bytes.
    void WriteCommandBlock(const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(hostCommands_.Lock());
        Orv::MultiIPCBuffer& b = hostCommands_.Buffer();
        while (b.GetBlockCount() < 30) b.AddBlock(0, 0);
        // Index 29 is block 30. The loop above adds empty blocks until it exists, and an empty
        // vector shrinks it to nothing, which stands for a host without a command.
        b.ResizeBlock(29, bytes.size(), false);
        if (!bytes.empty()) std::memcpy(b.GetBlockData(29), bytes.data(), bytes.size());
        hostCommands_.Unlock();
    }
    void WriteCommand(const DeviceCommandDescription& c) { WriteCommandBlock(Orv::HostSim::DeviceCommandBytes(c)); }

    // Opens a new reader by name on every call, as another process would, and so sees only what
    // was really written to the buffer. The tests release their own lock on output_ before calling
    // it.
    DeviceNotificationView ReadBlock(SYSTEMTIME* time = nullptr) {
        CIpcBuffer reader(output_.GetName(), CIpcBuffer::kReader);
        EXPECT_TRUE(reader.Lock());
        const int b = control_.NotificationBlockNumber();
        const Orv::MultiIPCBuffer& m = reader.Buffer();
        EXPECT_EQ(m.GetBlockType(b - 1), 98);
        EXPECT_EQ(m.GetBlockSize(b - 1), 8192u);
        EXPECT_EQ(m.GetRecordSize(b - 1), 8192u);
        if (time) reader.GetBlockTime(b, *time);
        DeviceNotificationView v = Orv::HostSim::ReadDeviceNotification(m.GetBlockData(b - 1), m.GetBlockSize(b - 1));
        reader.Unlock();
        EXPECT_TRUE(v.valid) << v.error;
        return v;
    }

    // The keys 10, 11 and 12 are also the middle part of the ids, as in 1|10|0. The later tests
    // rely on this pairing and on the values 50, 1 and 20.
    void AddDeviceRows() {
        control_.AddSettingRow(10, MakeIntRow(FormatSettingId(1, 10, 0), "Range", "", 1, 12000, 50));
        control_.AddSettingRow(11, MakeEnumSettingRow(FormatSettingId(1, 11, 0), "Mode", "",
                                                      {{0, "Auto pinging"}, {1, "Stop pinging"}}, 1));
        control_.AddSettingRow(12, MakeIntRow(FormatSettingId(1, 12, 0), "Gain", "", 0, 40, 20));
    }

    // When false, the control's output callback returns null, as if there were no output buffer.
    bool haveOutput_ = true;
    CIpcBuffer output_;
    CIpcBuffer hostCommands_;
    std::unique_ptr<CIpcBuffer> driverCommands_;
    // Declared last, so it is destroyed before the buffers its callbacks refer to.
    CDrvDeviceSettingsControl control_;
};

TEST(DeviceControlBuilders, RowsAsHandlersBuildThem) {
    EXPECT_EQ(FormatSettingId(7, 12, 0), "7|12|0");
    // The first part is printed as signed and the second as unsigned: 4294967295 must not turn
    // into -1.
    EXPECT_EQ(FormatSettingId(-1, 4294967295u, 25), "-1|4294967295|25");

    struct IntCase {
        std::int32_t min, max, value, expected;
    };
    // The value is clamped to the range and the default takes the clamped value too: 0 becomes 1,
    // 20000 becomes 12000 and 77 stays.
    for (const IntCase& c : {IntCase{1, 12000, 0, 1}, IntCase{1, 12000, 20000, 12000}, IntCase{1, 12000, 77, 77}}) {
        const auto row = MakeIntRow("a", "A", "tip", c.min, c.max, c.value);
        EXPECT_EQ(row->Value, c.expected) << c.value;
        EXPECT_EQ(row->Default, c.expected);
        EXPECT_EQ(row->Min, c.min);
        EXPECT_EQ(row->Max, c.max);
    }

    const std::map<std::int32_t, std::string> options{{5, "five"}, {-2, "minus two"}, {3, "three"}};
    const auto chosen = MakeEnumSettingRow("e", "E", "", options, 3);
    EXPECT_EQ(chosen->Value, 3);
    // The options come out in the map's key order, so -2 is first although 5 was listed first.
    EXPECT_EQ(chosen->OptionValues, (std::vector<std::int32_t>{-2, 3, 5}));
    EXPECT_EQ(chosen->OptionNames.front(), "minus two");
    // A value that is not among the options falls back to the first one: 4 becomes -2. With no
    // options at all there is nothing to fall back to and the 4 stays.
    EXPECT_EQ(MakeEnumSettingRow("e", "E", "", options, 4)->Value, -2);
    EXPECT_EQ(MakeEnumSettingRow("e", "E", "", {}, 4)->Default, 4);
}

// The 101st command pushes out the oldest, so the front is number 2 and the count stays at 100.
TEST(DeviceControlQueues, KeepTheNewestHundred) {
    CommandFifo fifo;
    for (int i = 1; i <= 101; ++i) {
        Command c;
        c.header.kind = i;
        fifo.PushBack(c);
    }
    EXPECT_EQ(fifo.GetCount(), 100u);
    EXPECT_EQ(fifo.Front().Kind(), 2);
}

TEST_F(DeviceControlTest, BacklogWrittenOldestFirstOnceTheBlockExists) {
    // No block exists before Init, so the notifications wait in the queue. The 101st drops n0 and
    // leaves n1 to n100.
    for (int i = 0; i < 101; ++i) control_.Notify("n" + std::to_string(i), kCodeStatus);
    EXPECT_EQ(control_.GetNotificationQueue().GetCount(), 100u);
    EXPECT_EQ(control_.GetNotificationQueue().Front().text, "n1");

    ASSERT_TRUE(Init());
    control_.Notify("newest", kCodeStatus);
    // The queue dropped n1 for the new one, then the oldest still waiting went out.
    EXPECT_EQ(ReadBlock().text, "n2");
    // One Notify call writes a single waiting entry rather than the whole backlog: 100 waiting,
    // one written, 99 left.
    EXPECT_EQ(control_.GetNotificationQueue().GetCount(), 99u);
    EXPECT_EQ(control_.GetNotificationQueue().Items().back().text, "newest");
}

TEST_F(DeviceControlTest, NotificationBlockFieldByField) {
    ASSERT_TRUE(Init());
    AddDeviceRows();
    control_.SetConnectionState(0);
    // Setting the same state again must leave nothing waiting in the queue.
    control_.SetConnectionState(0);
    EXPECT_TRUE(control_.GetNotificationQueue().IsEmpty());
    const DeviceNotificationView v = ReadBlock();
    EXPECT_EQ(v.text, "Connection established");
    EXPECT_EQ(v.code, 1);
    // The block uses other numbers than the call: state 0 is written as 2, and state 1, the lost
    // connection, as 1.
    EXPECT_EQ(v.connectionState, 2);
    EXPECT_TRUE(v.detail.empty());
    ASSERT_EQ(v.rows.size(), 3u);
    EXPECT_EQ(v.rows[0].id, "1|10|0");
    EXPECT_EQ(v.rows[0].intValue, 50);
    EXPECT_EQ(v.rows[1].type, 3);
    EXPECT_EQ(v.rows[1].options.size(), 2u);
    EXPECT_EQ(v.rows[1].options[1].first, "Stop pinging");
    EXPECT_GT(v.time[0], 2000);
    // A missing block makes the formatter return a text about a bad record.
    EXPECT_NE(Orv::HostSim::FormatDeviceNotification(nullptr, 0).find("bad record"), std::string::npos);

    control_.SetConnectionState(1);
    EXPECT_EQ(ReadBlock().text, "Connection lost");
    EXPECT_EQ(ReadBlock().connectionState, 1);
    control_.NotifyFailed();
    EXPECT_EQ(ReadBlock().code, 3);
    EXPECT_EQ(ReadBlock().text, "Failed to apply (all) new settings within command timeout");
}

// A second Init must find the block it made before; otherwise the host would see two blocks of
// type 98.
TEST_F(DeviceControlTest, RepeatedInitReusesTheBlock) {
    ASSERT_TRUE(Init());
    const int first = control_.NotificationBlockNumber();
    ASSERT_TRUE(Init());
    EXPECT_EQ(control_.NotificationBlockNumber(), first);
    ASSERT_TRUE(output_.Lock());
    EXPECT_EQ(Orv::HostSim::CountBlocks(output_, 98), 1);
    output_.Unlock();
}

// Each of the two conditions fails Init on its own: first the device-control definition is
// missing, then the output buffer. Notifications made meanwhile stay queued.
TEST_F(DeviceControlTest, NoDefinitionNoBlock) {
    CObsDefList defs;
    defs.AddTail(Orv::HostSim::ObsDefinition(1, 1, 46, "VRU"));
    EXPECT_FALSE(control_.OnCmdInit(defs));
    haveOutput_ = false;
    EXPECT_FALSE(Init());
    control_.Notify("queued", kCodeStatus);
    EXPECT_EQ(control_.GetNotificationQueue().GetCount(), 1u);
}

TEST_F(DeviceControlTest, OversizedNotificationLeavesBlockAndTime) {
    ASSERT_TRUE(Init());
    control_.Notify("before", kCodeStatus);
    SYSTEMTIME before{};
    ASSERT_EQ(ReadBlock(&before).text, "before");

    struct Case {
        std::size_t textLength;
        bool written;
    };
    // 8124 bytes of payload are the most the block takes.
    for (const Case& c : {Case{kMaxNotificationPayload + 1, false}, Case{kMaxNotificationPayload, true}}) {
        ASSERT_TRUE(output_.Lock());
        // Pushed straight into the queue, since Notify would try to write it at once. The queue is
        // empty here, so Front is the entry just added.
        control_.GetNotificationQueue().PushBack(Notification{});
        control_.GetNotificationQueue().Front().text.assign(c.textLength, 'x');
        SYSTEMTIME later = before;
        // A year later than the block's own time shows whether the write stamped the block.
        later.wYear = static_cast<std::uint16_t>(before.wYear + 1);
        EXPECT_EQ(control_.WriteNotification(&output_, later), c.written ? 1 : 0);
        output_.Unlock();
        // An entry too large for the block is dropped, not kept for another try, so it cannot hold
        // up the ones behind it.
        EXPECT_TRUE(control_.GetNotificationQueue().IsEmpty());
        SYSTEMTIME now{};
        const DeviceNotificationView v = ReadBlock(&now);
        // 6 is the length of "before", the text that must survive the refused write.
        EXPECT_EQ(v.text.size(), c.written ? c.textLength : 6u);
        EXPECT_EQ(now.wYear, c.written ? later.wYear : before.wYear);
    }
}

TEST_F(DeviceControlTest, KindOneReportsTheDeviceRows) {
    ASSERT_TRUE(Init());
    AddDeviceRows();
    WriteCommand(Cmd(1));
    EXPECT_TRUE(control_.PollHostCommand());
    const DeviceNotificationView v = ReadBlock();
    EXPECT_EQ(v.text, "Updated settings");
    EXPECT_EQ(v.code, 1);
    EXPECT_EQ(v.rows.size(), 3u);
    EXPECT_TRUE(control_.GetCommandQueue().IsEmpty());
}

// A command changes the requested rows only. Rows whose id is in the index also report their key,
// in the order of the command, here 12 before 10.
TEST_F(DeviceControlTest, KindTwoMergesAndNamesIndexedKeys) {
    ASSERT_TRUE(Init());
    AddDeviceRows();
    WriteCommand(Cmd(2, {IntRow("1|12|0", 33), IntRow("9|9|9", 7), IntRow("1|10|0", 700)}));
    EXPECT_TRUE(control_.PollHostCommand());
    EXPECT_EQ(control_.TakeChangedSettingKeys(), (std::vector<std::int32_t>{12, 10}));
    // Taking the keys empties the list, so a change is handed over once.
    EXPECT_TRUE(control_.TakeChangedSettingKeys().empty());

    const CGridRowContainer& requested = control_.RequestedSettings();
    // Two rows replace existing ones and 9|9|9 is added: 3 + 1 = 4.
    ASSERT_EQ(requested.GetCount(), 4u);
    EXPECT_EQ(dynamic_cast<KGridRowInt*>(requested.FindRow("1|12|0"))->Value, 33);
    EXPECT_EQ(dynamic_cast<KGridRowInt*>(requested.FindRow("1|10|0"))->Value, 700);
    EXPECT_EQ(dynamic_cast<KGridRowInt*>(requested.FindRow("9|9|9"))->Value, 7);
    // The device rows stay as the device reported them.
    EXPECT_EQ(dynamic_cast<KGridRowInt*>(control_.DeviceSettings().FindRow("1|12|0"))->Value, 20);

    // The block is read afresh each time: with the host's block gone short the
    // stale kind-2 command is not applied again.
    WriteCommandBlock(std::vector<std::uint8_t>(20, 0xFF));
    // The poll still answers true: it tells that the buffer could be read, not that a command was
    // applied.
    EXPECT_TRUE(control_.PollHostCommand());
    EXPECT_TRUE(control_.TakeChangedSettingKeys().empty());
}

TEST_F(DeviceControlTest, RowsAddedAgainReplaceInPlace) {
    AddDeviceRows();
    control_.RequestedSettings().FindRow("1|10|0")->Tag = 1;
    AddDeviceRows();
    // The id already belongs to key 11, so key 99 is not entered: the row is replaced at its
    // place, FindKey still gives 11 and FindId(99) finds nothing.
    control_.AddSettingRow(99, MakeIntRow(FormatSettingId(1, 11, 0), "Mode as int", "", 0, 3, 2));
    EXPECT_EQ(control_.DeviceSettings().GetCount(), 3u);
    EXPECT_EQ(control_.RequestedSettings().GetCount(), 3u);
    EXPECT_EQ(control_.IndexSize(), 3u);
    // The row of another class took the old one's place; the index kept its pair.
    EXPECT_EQ(control_.DeviceSettings().GetAt(1)->Name, "Mode as int");
    EXPECT_EQ(control_.RequestedSettings().GetAt(1)->Type, KGridRowBase::TypeInt);
    std::int32_t key = 0;
    ASSERT_TRUE(control_.FindKey("1|11|0", key));
    EXPECT_EQ(key, 11);
    std::string id;
    EXPECT_FALSE(control_.FindId(99, id));
}

// Hostile blocks: the rows read before the fault stay, nothing outside the
// block is read (ASan) and the next command still works.
TEST_F(DeviceControlTest, HostileCommandBlocks) {
    ASSERT_TRUE(Init());
    AddDeviceRows();
    const std::vector<std::uint8_t> good = Orv::HostSim::PackDeviceRows({IntRow("1|10|0", 5), IntRow("1|12|0", 6)});
    // Wraps raw row bytes in a kind 2 command. Without a length the command states none of its own
    // choosing; with one, it may exceed or contradict the bytes.
    auto withRaw = [](std::vector<std::uint8_t> raw, std::optional<std::int32_t> length = std::nullopt) {
        return Orv::HostSim::DeviceCommandBytes(Cmd(2, {}, length, std::move(raw)));
    };
    auto unterminated = good;
    unterminated.resize(good.size() - 3);  // the last row ends inside a text or field
    auto lastType = good;
    // A table with just the first row is as long as the offset of the second row's type, so the
    // four bytes written there replace that type and leave the first row intact.
    const std::size_t firstRowEnd = Orv::HostSim::PackDeviceRows({IntRow("1|10|0", 5)}).size();
    std::memcpy(lastType.data() + firstRowEnd, "\x07\x00\x00\x00", 4);
    auto huge = good;
    // Bytes 8 to 11 hold the row count, low byte first, here 0x7FFFFFFF. Reading has to stop at
    // the end of the data, after the two real rows.
    huge[8] = 0xFF, huge[9] = 0xFF, huge[10] = 0xFF, huge[11] = 0x7F;
    DeviceRowDescription enumRow;
    enumRow.type = 3;
    enumRow.id = "1|12|0";
    auto manyOptions = Orv::HostSim::PackDeviceRows({IntRow("1|10|0", 5), enumRow});
    // An enum row without options ends with its option count, so the last four bytes of the table
    // are that count. The row is lost and the one before it stays.
    std::memcpy(manyOptions.data() + manyOptions.size() - 4, "\xFF\xFF\xFF\x7F", 4);
    std::vector<std::uint8_t> noZero = Orv::HostSim::PackDeviceRows({IntRow("1|10|0", 5)});
    noZero.resize(12 + 4 + 4 + 3);  // type, version, then "Row" without its zero at the block's end

    struct Case {
        const char* name;
        std::vector<std::uint8_t> block;
        // Keys expected from the block: 10 for the first row and 12 for the second, in so far as
        // each was read whole.
        std::vector<std::int32_t> keys;
    };
    const std::vector<Case> cases{
        {"negative length", withRaw(good, -5), {}},
        {"oversized length", withRaw(good, 1 << 30), {10, 12}},
        {"cut last row", withRaw(unterminated, 1 << 30), {10}},
        {"unknown type code", withRaw(lastType), {10}},
        {"huge row count", withRaw(huge), {10, 12}},
        {"huge option count", withRaw(manyOptions), {10}},
        {"text without its zero", withRaw(noZero), {}},
        {"shorter than the header", std::vector<std::uint8_t>(55, 0x02), {}},
        {"no block", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCommandBlock(c.block);
        EXPECT_TRUE(control_.PollHostCommand());
        EXPECT_EQ(control_.TakeChangedSettingKeys(), c.keys);
        // A well-formed command after each bad block must report exactly its own key, so nothing
        // of the bad one may linger.
        WriteCommand(Cmd(2, {IntRow("1|12|0", 1)}));
        EXPECT_TRUE(control_.PollHostCommand());
        EXPECT_EQ(control_.TakeChangedSettingKeys(), (std::vector<std::int32_t>{12}));
    }
}

TEST_F(DeviceControlTest, CommandBufferThatCannotBeLocked) {
    // The callback now returns null. Unlike a short or empty block, which still polls as true, a
    // buffer that cannot be reached makes the poll answer false.
    driverCommands_.reset();
    EXPECT_FALSE(control_.PollHostCommand());
    EXPECT_EQ(control_.ReadHostCommand(nullptr), 0);
}

}  // namespace
