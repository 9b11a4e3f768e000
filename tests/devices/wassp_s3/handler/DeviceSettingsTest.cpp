// The five remote settings of the sonar: rows from the sonar's status, the
// host's changes, the device values and the notifications to the host.

#include "tests/devices/wassp_s3/handler/ControlTestSupport.h"

#include <cmath>
#include <limits>

namespace WasspTest {
namespace {

// Exercises the settings object through its two row sets: the device rows, which hold the values
// taken from the sonar, and the requested rows, which a host change alters and the getters read.
// Initialize fills both sets and has to come first, because getters and setters throw while there
// are no rows. Queue and Value reduce notifications and rows to plain values that can be compared.
class DeviceSettingsTest : public ControlFixture {
protected:
    // Copies text and code without taking anything out of the queue, so a later call still sees
    // the whole history. That is why a test looks at back() for the newest entry.
    std::vector<std::pair<std::string, std::int32_t>> Queue(R::DeviceSettings& s) {
        std::vector<std::pair<std::string, std::int32_t>> out;
        for (const auto& n : s.Control().GetNotificationQueue().Items()) out.emplace_back(n.text, n.code);
        return out;
    }
    // A row holds either a number or an option index, so both casts are tried. A missing row makes
    // both casts null; the test then fails and -1 is returned instead of a null pointer being
    // read.
    static std::int32_t Value(R::DeviceSettings& s, const std::string& id, bool requested = false) {
        auto& rows = requested ? s.Control().RequestedSettings() : s.Control().DeviceSettings();
        KGridRowBase* r = rows.FindRow(id);
        if (auto* i = dynamic_cast<KGridRowInt*>(r)) return i->Value;
        if (auto* e = dynamic_cast<KGridRowEnum*>(r)) return e->Value;
        ADD_FAILURE() << "no row " << id;
        return -1;
    }
};

// Ranges are cut towards zero before they are clamped: 250.9 becomes 250, while 0.4 becomes 0 and
// then the minimum 1. Power levels are held in 0 to 100, so 101 gives 100 and -3 gives 0.
TEST_F(DeviceSettingsTest, InitializeMakesFiveRowsFromTheSonarsValues) {
    struct Case {
        float range;
        std::uint8_t powerMode;
        std::int32_t powerLevel;
        std::int32_t rangeRow, powerModeRow, powerLevelRow;
    } cases[] = {
        {12500.7f, 1, 10, 12000, 1, 10},  // clamped into 1 .. 12000
        {0.4f, 0, 50, 1, 0, 50},
        {250.9f, 7, 101, 250, 2, 100},    // power mode 7 is "Auto"; level clamped
        {std::numeric_limits<float>::quiet_NaN(), 2, -3, 1, 2, 0},  // NaN: the row's minimum
        {1e30f, 1, 0, 12000, 1, 0},       // saturates, no undefined conversion
        {-1e30f, 1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        auto s = MakeSettings();
        // The first argument means "pinging is stopped" and is turned round in its row: false
        // gives 1, auto pinging. The second goes in unchanged: true gives 1, auto range.
        s->Initialize(false, true, c.range, c.powerMode, c.powerLevel);
        EXPECT_EQ(s->Control().DeviceSettings().GetCount(), 5u);
        EXPECT_EQ(Value(*s, RowId(0)), c.rangeRow);
        EXPECT_EQ(Value(*s, RowId(6)), c.powerModeRow);
        EXPECT_EQ(Value(*s, RowId(7)), c.powerLevelRow);
        EXPECT_EQ(Value(*s, RowId(1)), 1);  // auto pinging
        EXPECT_EQ(Value(*s, RowId(5)), 1);  // auto range
        EXPECT_EQ(s->GetRange(), static_cast<float>(c.rangeRow));
        EXPECT_EQ(Queue(*s).back(), std::make_pair(std::string("Updated settings"), 1));
    }
    // The log is shared by all cases, so one check after the loop covers the NaN case.
    EXPECT_TRUE(log_.Has("DeviceSettings::Initialize The sonar's range is not a number; the range row starts at its minimum", 4));
}

// The rows are compared by position, so their order 1, 5, 0, 6, 7 is fixed here as well. The Ids
// are written out, which pins their text form.
TEST_F(DeviceSettingsTest, RowsCarryNamesTooltipsOptionsAndIds) {
    auto s = MakeSettings();
    s->Initialize(true, false, 100.0f, 1, 10);
    const CGridRowContainer& rows = s->Control().DeviceSettings();
    ASSERT_EQ(rows.GetCount(), 5u);
    struct Expected {
        const char* id;
        const char* name;
        const char* tooltip;
        std::vector<std::string> options;
    } expected[] = {
        {"1|7|0", "Ping mode", "Set the ping mode for the system", {"Stop pinging", "Auto pinging"}},
        {"5|7|0", "Range mode", "Set the range mode for the system", {"Manual range", "Auto range"}},
        {"0|7|0", "Manual range", "Set the range of the system", {}},
        {"6|7|0", "Power mode", "Set the power mode for the system", {"No transmission", "Manual", "Auto"}},
        {"7|7|0", "Manual power level", "Set the power level of the system", {}},
    };
    for (std::size_t k = 0; k < 5; ++k) {
        const KGridRowBase* r = rows.GetAt(k);
        EXPECT_EQ(r->Id, expected[k].id);
        EXPECT_EQ(r->Name, expected[k].name);
        EXPECT_EQ(r->Tooltip, expected[k].tooltip);
        // Number rows have no options; their empty lists in the table are not compared. For the
        // others the order matters, because the row's value is an index: 0 is "Stop pinging", 1 is
        // "Auto pinging".
        if (auto* e = dynamic_cast<const KGridRowEnum*>(r)) {
            EXPECT_EQ(e->OptionNames, expected[k].options);
        }
    }
    EXPECT_EQ(Value(*s, "1|7|0"), 0);  // stopped
    EXPECT_EQ(Value(*s, "5|7|0"), 0);  // manual range
    const auto* range = dynamic_cast<const KGridRowInt*>(rows.GetAt(2));
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->Min, 1);
    EXPECT_EQ(range->Max, 12000);
}

// The second call changes all the values, so a row left from the first would show. The index must
// stay at five too; ten entries would mean that old rows were still registered.
TEST_F(DeviceSettingsTest, ASecondInitializeReplacesTheRows) {
    auto s = MakeSettings();
    s->Initialize(false, true, 100.0f, 1, 10);
    s->Initialize(true, false, 300.0f, 2, 20);
    EXPECT_EQ(s->Control().DeviceSettings().GetCount(), 5u);
    EXPECT_EQ(s->Control().RequestedSettings().GetCount(), 5u);
    EXPECT_EQ(s->Control().IndexSize(), 5u);
    EXPECT_EQ(Value(*s, RowId(0)), 300);
    EXPECT_EQ(Value(*s, RowId(1)), 0);
}

TEST_F(DeviceSettingsTest, AHostChangeIsPendingOnceAndReadFromTheRequestedRows) {
    MakeControl();
    R::DeviceSettings& s = *control_->Settings();
    s.Initialize(false, true, 100.0f, 1, 10);
    EXPECT_FALSE(s.HasPendingChanges());
    // GetPingMode runs opposite to its row: the row value 1, auto pinging, reads as 0, and a stop
    // reads as 1.
    EXPECT_EQ(s.GetPingMode(), 0);
    StopPinging();
    EXPECT_TRUE(s.HasPendingChanges());
    // Asking clears the mark, so one change is reported to one caller once.
    EXPECT_FALSE(s.HasPendingChanges());
    EXPECT_EQ(s.GetPingMode(), 1);
    EXPECT_EQ(Value(s, RowId(1)), 1) << "the device rows keep the confirmed value";

    // Changes are found by the row Id; a row without a known Id changes nothing.
    HostChange({IntRow(0, "Manual range", 2000, 1, 12000), IntRow(9, "Manual range", 5, 1, 12000)});
    // Row 0 is known and makes the change pending; row 9 is ignored although its name is that of
    // the range row.
    EXPECT_TRUE(s.HasPendingChanges());
    EXPECT_EQ(s.GetRange(), 2000.0f);
    // The earlier stop was not confirmed by the sonar, so it is gone from the requested rows once
    // the next change is built.
    EXPECT_EQ(s.GetPingMode(), 0) << "each change starts from the device rows";

    // A read command answers "Updated settings".
    Orv::HostSim::DeviceCommandDescription read;
    read.kind = 1;
    // Empties the queue, so the comparison at the end sees just the answer to the read command.
    TakeNotifications();
    const std::vector<std::uint8_t> bytes = Orv::HostSim::DeviceCommandBytes(read);
    ASSERT_TRUE(hostCommands_.Lock());
    // The block gets the command's size before the copy, which then fills it exactly. Resize and
    // copy both happen under the lock.
    hostCommands_.Buffer().ResizeBlock(29, bytes.size(), false);
    std::memcpy(hostCommands_.Buffer().GetBlockData(29), bytes.data(), bytes.size());
    hostCommands_.Unlock();
    s.PollHostCommand();
    EXPECT_FALSE(s.HasPendingChanges());
    EXPECT_EQ(TakeNotifications(), (std::vector<std::pair<std::string, std::int32_t>>{{"Updated settings", 1}}));
}

// Initialize clamps and the setters do not: 15000 stays although the row's maximum is 12000. A
// power mode above 2 still becomes 2, the "Auto" option.
TEST_F(DeviceSettingsTest, SettersWriteTheDeviceRowsUnclamped) {
    auto s = MakeSettings();
    s->Initialize(false, true, 100.0f, 1, 10);
    s->SetRange(15000.0f);
    s->SetPowerLevel(150);
    s->SetPowerMode(9);
    // True means stopped, so the row becomes 0, as with the first argument of Initialize.
    s->SetPingMode(true);
    s->SetRangeMode(false);
    EXPECT_EQ(Value(*s, RowId(0)), 15000);
    EXPECT_EQ(Value(*s, RowId(7)), 150);
    EXPECT_EQ(Value(*s, RowId(6)), 2);
    EXPECT_EQ(Value(*s, RowId(1)), 0);
    EXPECT_EQ(Value(*s, RowId(5)), 0);
    EXPECT_EQ(Value(*s, RowId(0), true), 100) << "the requested rows are not the device's";

    // Wire floats that do not fit: saturated, and a NaN leaves the row alone.
    s->SetRange(1e30f);
    EXPECT_EQ(Value(*s, RowId(0)), std::numeric_limits<std::int32_t>::max());
    s->SetRange(-1e30f);
    EXPECT_EQ(Value(*s, RowId(0)), std::numeric_limits<std::int32_t>::min());
    s->SetRange(std::nanf(""));
    EXPECT_EQ(Value(*s, RowId(0)), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(log_.Has("DeviceSettings::SetRange The sonar's range is not a number; the range row keeps its value", 4));
}

// Initialize is left out on purpose of the test, so no row exists and setters and getters alike
// must throw.
TEST_F(DeviceSettingsTest, AnIdWithoutARowRaisesSettingNotFound) {
    auto s = MakeSettings();
    try {
        s->SetRange(10.0f);
        FAIL() << "no exception";
    } catch (const R::SettingNotFound& e) {
        // The number in the text is 2, while the range row is found under RowId(0): the two
        // numberings differ and must not be mixed up.
        EXPECT_STREQ(e.what(), "could not find queried setting with ID 2");
    }
    EXPECT_THROW(s->GetPingMode(), R::SettingNotFound);
    EXPECT_THROW(s->GetPowerLevel(), R::SettingNotFound);
}

// Seven calls make six notifications, because the second SetConnected(true) changes nothing and
// stays silent.
TEST_F(DeviceSettingsTest, ConnectionChangesAndOutcomesAreNotified) {
    auto s = MakeSettings();
    s->Initialize(false, true, 100.0f, 1, 10);
    s->SetConnected(true);
    s->SetConnected(true);
    s->ConfirmCommand(true);
    s->ConfirmCommand(false);
    s->Notify("Any text");
    s->SetConnected(false);
    const auto& items = s->Control().GetNotificationQueue().Items();
    const std::vector<std::pair<std::string, std::int32_t>> expected = {
        {"Updated settings", 1},
        {"Connection established", 1},
        {"Applied new settings", 2},
        {"Failed to apply (all) new settings within command timeout", 3},
        {"Any text", 1},
        {"Connection lost", 1},
    };
    EXPECT_EQ(Queue(*s), expected);
    // The state is the one at the time of queuing: 1 before the connection, 2 while it stands, and
    // 1 again for the loss.
    EXPECT_EQ(items[0].connectionState, 1);
    EXPECT_EQ(items[2].connectionState, 2);
    EXPECT_EQ(items[5].connectionState, 1);
    // An outcome carries the rows with it, so the host can show the values now in force.
    EXPECT_EQ(items[2].rows.GetCount(), 5u);
}

// The cut is towards zero on both sides. 2147483648 is one more than an int32 can hold and must be
// caught before the cast; floats just below it are 128 apart, hence 2147483520. A NaN gives no
// value, so the caller decides: Initialize takes the minimum, SetRange keeps the row.
TEST(SaturatingToIntTest, TruncatesAndSaturates) {
    EXPECT_EQ(R::SaturatingToInt(12.9f), 12);
    EXPECT_EQ(R::SaturatingToInt(-12.9f), -12);
    EXPECT_EQ(R::SaturatingToInt(2147483648.0f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(R::SaturatingToInt(2147483520.0f), 2147483520);  // the largest float below 2^31
    EXPECT_EQ(R::SaturatingToInt(-std::numeric_limits<float>::infinity()), std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(R::SaturatingToInt(std::numeric_limits<float>::quiet_NaN()).has_value());
}

}  // namespace
}  // namespace WasspTest
