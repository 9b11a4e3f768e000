#include "project/header/DriverSettings.h"

#include "project/header/HdrList.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

HdrRecord Setting(std::int32_t system, std::string_view name, std::string_view value) {
    HdrRecord r(kHdrTypeDriverSetting);
    r.Int(0, system).Text(kDriverSettingNameOffset, name).Text(kDriverSettingValueOffset, value);
    return r;
}

class DriverSettings : public ::testing::Test {
protected:
    void SetUp() override {
        Setting(3, "MODE", "A").AddTo(headers);
        HdrRecord(201).Int(0, 3).AddTo(headers);  // another record type with the same first word
        Setting(4, "MODE", "other system").AddTo(headers);
        Setting(3, "SECONDARY_PU", "1").AddTo(headers);
        Setting(3, "Mode", "lower").AddTo(headers);
        Setting(3, "MODE", "B").AddTo(headers);
        Setting(-1, "MODE", "no system").AddTo(headers);
    }
    CHdrList headers;
};

// The map takes the later of two records with one name, the single look-up
// the earlier; names differing in case are two settings; other systems'
// records never appear.
TEST_F(DriverSettings, LaterWinsInTheMapEarlierInTheLookUp) {
    const DriverSettingMap settings = headers.GetDriverSettings(3);
    EXPECT_EQ(settings, (DriverSettingMap{{"MODE", "B"}, {"Mode", "lower"}, {"SECONDARY_PU", "1"}}));
    EXPECT_EQ(headers.GetDriverSetting(3, "MODE"), "A");
    EXPECT_EQ(headers.GetDriverSetting(3, "Mode"), "lower");
    EXPECT_EQ(headers.GetDriverSetting(3, "mode"), "");
    EXPECT_EQ(headers.GetDriverSetting(3, "SECONDARY_PU"), "1");
    EXPECT_EQ(headers.GetDriverSetting(4, "MODE"), "other system");
    EXPECT_EQ(headers.GetDriverSettings(4), (DriverSettingMap{{"MODE", "other system"}}));
    EXPECT_EQ(headers.GetDriverSettings(-1), (DriverSettingMap{{"MODE", "no system"}}));
}

TEST_F(DriverSettings, NoSettingsOfTheSystem) {
    EXPECT_TRUE(headers.GetDriverSettings(5).empty());
    EXPECT_EQ(headers.GetDriverSetting(5, "MODE"), "");
    EXPECT_EQ(headers.GetDriverSetting(3, "ABSENT"), "");
    EXPECT_TRUE(CHdrList().GetDriverSettings(3).empty());
}

// Texts stop at their NUL or at the end of their field; a record too short
// for the layout (as the host may send) is passed by without being read.
TEST(DriverSettingsFields, BoundedTexts) {
    CHdrList headers;
    HdrRecord full(kHdrTypeDriverSetting);
    full.Int(0, 7)
        .Fill(kDriverSettingNameOffset, kDriverSettingNameSize, 'N')
        .Fill(kDriverSettingValueOffset, kDriverSettingValueSize, 'V');
    full.AddTo(headers);
    HdrRecord trailing = Setting(7, "GAIN", "12");
    trailing.Text(kDriverSettingNameOffset + 5, "junk").Text(kDriverSettingValueOffset + 3, "junk");
    trailing.AddTo(headers);
    HdrRecord shortRecord(kHdrTypeDriverSetting, 100);  // value field missing
    shortRecord.Int(0, 7).Text(kDriverSettingNameOffset, "SHORT");
    shortRecord.AddTo(headers);
    headers.AddRecord(kHdrTypeDriverSetting, 2, "\x07", -1);  // not even a system id

    const DriverSettingMap settings = headers.GetDriverSettings(7);
    const std::string name(kDriverSettingNameSize, 'N');
    EXPECT_EQ(settings, (DriverSettingMap{{name, std::string(kDriverSettingValueSize, 'V')}, {"GAIN", "12"}}));
    EXPECT_EQ(headers.GetDriverSetting(7, "SHORT"), "");
    EXPECT_EQ(headers.GetDriverSetting(7, name + "X"), "");
}

// The settings as the driver sees them: the host's header list through a
// command-buffer block.
TEST(DriverSettingsFields, ThroughTheCommandBuffer) {
    CHdrList host;
    Setting(12, "SECONDARY_PU", "1").AddTo(host);
    Setting(12, "PORT", "4001").AddTo(host);
    MemoryCommandBuffer buffer;
    for (int number = 1; number <= 23; ++number) buffer.AddBlock(number, 40, 40);
    ASSERT_EQ(host.WriteToIpc(buffer, 23), 1);

    CHdrList driver;
    ASSERT_EQ(driver.ReadFromIpc(buffer, 23), 1);
    EXPECT_EQ(driver.GetDriverSettings(12), (DriverSettingMap{{"PORT", "4001"}, {"SECONDARY_PU", "1"}}));
    EXPECT_EQ(driver.GetDriverSetting(12, "SECONDARY_PU"), "1");
}

}  // namespace
