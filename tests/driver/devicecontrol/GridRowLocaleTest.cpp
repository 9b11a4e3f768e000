// Numbers of the rows and their XML are written and read with '.', whatever
// the process locale: a German locale (decimal comma), built with localedef
// into a folder of the test's own, is the proof.
#include <gtest/gtest.h>

#include "driver/devicecontrol/GridRowContainer.h"
#include "tests/support/CommaLocale.h"

namespace {

class GridRowLocale : public ::testing::Test {
protected:
    void SetUp() override { comma_.Enter(); }
    OrvTest::CommaLocale comma_;
};

TEST_F(GridRowLocale, NumbersKeepTheDecimalPoint) {
    KGridRowDouble d;
    d.Value = 1.5;
    EXPECT_EQ(d.GetValueText(), "1.50");
    EXPECT_TRUE(d.SetValueText("2.25"));
    EXPECT_EQ(d.Value, 2.25);
    KGridRowString s;
    s.SetValue(2.5);
    EXPECT_EQ(s.Value, "2.500000");

    CGridRowContainer c;
    auto row = std::make_unique<KGridRowDouble>();
    row->Id = "d";
    row->Name = "n";
    row->Value = 1.23456;
    c.AddRow(std::move(row));
    CByteArray bytes;
    ASSERT_TRUE(c.SaveToBytes(bytes));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("Value=\"1.235\""), std::string::npos) << text;
    CGridRowContainer back;
    ASSERT_TRUE(back.LoadFromText(text, 0));
    EXPECT_EQ(static_cast<const KGridRowDouble&>(*back.GetAt(0)).Value, 1.235);
}

}  // namespace
