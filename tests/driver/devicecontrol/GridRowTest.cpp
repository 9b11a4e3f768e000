/*
 * Tests the row classes one by one: the packed byte form, setting values from text and numbers,
 * and comparing and copying. The packed tests write each sample row and read the bytes into a new
 * row that CreateRow makes from its Type. ReadPacked returns the number of bytes used, or 0 on
 * failure. Tag is not in the bytes but counts in Equals, so a row read back needs its Tag restored
 * before it can compare equal.
 */
#include "driver/devicecontrol/GridRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "driver/devicecontrol/GridRowContainer.h"
#include "tests/driver/devicecontrol/GridRowSamples.h"

namespace {

using GridRowSamples::All;

// Joins four little-endian bytes into a signed number: FB FF FF FF gives -5. The parts are
// combined unsigned, so that shifting a high byte by 24 cannot overflow a signed int. The caller
// must make sure that four bytes exist from the offset on.
std::int32_t Int32At(const CByteArray& bytes, std::size_t at) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Written and read back, every row equals its original except for Tag.
TEST(GridRowPacked, EveryClassRoundTrips) {
    for (const auto& [label, row] : All()) {
        CByteArray bytes;
        const std::size_t written = row->WritePacked(bytes);
        ASSERT_EQ(written, bytes.size()) << label;
        EXPECT_EQ(Int32At(bytes, 0), 1) << label << ": form version";

        auto back = CGridRowContainer::CreateRow(row->Type);
        ASSERT_TRUE(back) << label;
        EXPECT_EQ(back->ReadPacked(bytes.data(), bytes.size()), bytes.size()) << label;
        EXPECT_EQ(back->Tag, 0) << label << ": Tag is not carried";
        EXPECT_FALSE(back->Equals(*row)) << label;
        back->Tag = row->Tag;
        EXPECT_TRUE(back->Equals(*row)) << label;
    }
}

// The typed part follows the base part; its sizes are fixed by the format.
TEST(GridRowPacked, TypedPartSizes) {
    // Indexed by Type - 1. Int adds up to 5 * 4 bytes: the leading 0, Min, Max, Default and Value.
    // Double has the leading 0, Precision and four doubles, 4 + 4 + 32. A 0 entry means that the
    // size varies with the row's texts and is not checked.
    const std::size_t sizes[] = {20, 40, 0, 0};
    for (const auto& [label, row] : All()) {
        CByteArray whole, base;
        row->WritePacked(whole);
        // The qualified call bypasses the virtual override and writes the base part alone.
        row->KGridRowBase::WritePacked(base);
        ASSERT_EQ(std::memcmp(whole.data(), base.data(), base.size()), 0) << label;
        if (sizes[row->Type - 1] != 0) {
            EXPECT_EQ(whole.size() - base.size(), sizes[row->Type - 1]) << label;
        }
        EXPECT_EQ(Int32At(whole, base.size()), 0) << label << ": the typed part starts with 0";
    }
}

// Turns version 1 bytes into version 0 bytes: the leading number becomes 0, and the last four
// bytes of the base part, the Flag, are cut out. The typed part then starts four bytes earlier, so
// a reader that still took a Flag would misread everything after it.
TEST(GridRowPacked, VersionZeroHasNoFlagAndIsFourBytesShorter) {
    for (const auto& [label, row] : All()) {
        CByteArray bytes, base;
        row->WritePacked(bytes);
        row->KGridRowBase::WritePacked(base);
        CByteArray v0 = bytes;
        std::memset(v0.data(), 0, 4);
        const auto flagEnd = v0.begin() + static_cast<std::ptrdiff_t>(base.size());
        v0.erase(flagEnd - 4, flagEnd);

        auto back = CGridRowContainer::CreateRow(row->Type);
        ASSERT_EQ(back->ReadPacked(v0.data(), v0.size()), bytes.size() - 4) << label;
        EXPECT_EQ(back->Flag, 0) << label;
        back->Flag = row->Flag;
        back->Tag = row->Tag;
        EXPECT_TRUE(back->Equals(*row)) << label;
    }
}

// The bytes come from the host: a read never passes the length it is given.
TEST(GridRowPacked, ShortOrHostileBytesFailTheRow) {
    for (const auto& [label, row] : All()) {
        CByteArray bytes;
        row->WritePacked(bytes);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            // A copy of exactly n bytes, so that ASan sees any read past them.
            std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            auto back = CGridRowContainer::CreateRow(row->Type);
            EXPECT_EQ(back->ReadPacked(cut.data(), cut.size()), 0u) << label << " cut at " << n;
        }
    }
    KGridRowEnum e;
    e.AddOption(1, "one");
    CByteArray bytes;
    e.WritePacked(bytes);
    const std::size_t countAt = bytes.size() - 4 - 4 - 4;  // "one\0" and the value follow the count
    // The real count is 1. A count of 2 asks for one option more than the bytes hold, and the
    // large ones promise far more than could follow.
    for (std::int32_t count : {-1, 2, 1000000, std::numeric_limits<std::int32_t>::max()}) {
        CByteArray hostile = bytes;
        const auto u = static_cast<std::uint32_t>(count);
        for (int i = 0; i < 4; ++i) hostile[countAt + i] = static_cast<std::uint8_t>(u >> (8 * i));
        KGridRowEnum back;
        EXPECT_EQ(back.ReadPacked(hostile.data(), hostile.size()), 0u) << count;
    }
    KGridRowBase base;
    EXPECT_EQ(base.ReadPacked(nullptr, 0), 0u);
}

TEST(GridRowValues, EdgeCases) {
    KGridRowDouble d;
    EXPECT_EQ(d.GetValueText(), "0.00");
    // 1e400 is beyond the range of a double, yet the text is accepted and the value ends at the
    // limit. The result true means that the value changed.
    EXPECT_TRUE(d.SetValueText("1e400"));
    EXPECT_EQ(d.Value, d.Max);
    EXPECT_TRUE(d.SetValueText("-1e400"));
    EXPECT_EQ(d.Value, d.Min);

    KGridRowInt i;
    i.Min = 10;
    i.Max = 5;
    EXPECT_TRUE(i.SetValueText("7"));
    EXPECT_EQ(i.Value, 10) << "Min wins when the limits cross";
    EXPECT_FALSE(i.SetValueText("3")) << "unchanged";

    KGridRowEnum e;
    EXPECT_FALSE(e.SetValueText("Stop pinging")) << "no options: no change";
    e.AddOption(0, "Auto pinging");
    e.AddOption(1, "Stop pinging");
    EXPECT_TRUE(e.SetValueText("Stop pinging"));
    EXPECT_EQ(e.Value, 1);
    EXPECT_EQ(e.GetValueText(), "Stop pinging");
    EXPECT_EQ(e.GetValueCode(), "1");
    // A text that no option has gives 0, here the value of "Auto pinging". The next unknown text
    // finds 0 already set and reports no change.
    EXPECT_TRUE(e.SetValueText("no such option"));
    EXPECT_EQ(e.Value, 0);
    EXPECT_FALSE(e.SetValueText("still none"));
    EXPECT_EQ(e.GetValueText(), "Auto pinging");
    EXPECT_EQ(e.GetValueCode(), "0");
    e.Value = 9;
    EXPECT_EQ(e.GetValueText(), "") << "no option has the value";

    KGridRowString s;
    EXPECT_TRUE(s.SetValueText("x"));
    EXPECT_FALSE(s.SetValueText("x"));

    KGridRowBase base;
    EXPECT_EQ(base.GetValueText(), "???");
    EXPECT_EQ(base.GetValueCode(), "???");
    EXPECT_FALSE(base.SetValueText("1"));
    EXPECT_EQ(base.Clone(), nullptr);
}

TEST(GridRowValues, SetValueOverloadsPerClass) {
    KGridRowInt i;
    KGridRowDouble d;
    KGridRowEnum e;
    KGridRowString s;
    i.SetValue(-7.9);
    d.SetValue(std::uint32_t{4000000000u});
    e.SetValue(-7.9);
    s.SetValue(2.5);
    EXPECT_EQ(i.Value, -7);
    EXPECT_EQ(d.Value, 4000000000.0);
    EXPECT_EQ(e.Value, 7) << "the magnitude, truncated";
    EXPECT_EQ(s.Value, "2.500000");
    s.SetValue(std::int32_t{-12});
    EXPECT_EQ(s.Value, "-12");
    s.SetValue(std::uint32_t{4294967295u});
    EXPECT_EQ(s.Value, "-1") << "\"%d\" of the value";
    // Leading spaces are skipped and reading stops at the first character that does not belong to
    // the number.
    i.SetValueFromText("123abc");
    d.SetValueFromText("  2.75xyz");
    e.SetValueFromText("4");
    s.SetValueFromText("free");
    EXPECT_EQ(i.Value, 123);
    EXPECT_EQ(d.Value, 2.75);
    EXPECT_EQ(e.Value, 4);
    EXPECT_EQ(s.Value, "free");
    i.Default = 5;
    d.Default = 1.5;
    e.Default = 2;
    s.Default = "d";
    // The list type is spelled out because the four addresses have different types, from which
    // none could be deduced.
    for (KGridRowBase* row : std::initializer_list<KGridRowBase*>{&i, &d, &e, &s}) row->ResetToDefault();
    EXPECT_EQ(i.Value, 5);
    EXPECT_EQ(d.Value, 1.5);
    EXPECT_EQ(e.Value, 2);
    EXPECT_EQ(s.Value, "d");
}

// Conversions of numbers beyond their range saturate (NaN gives 0).
TEST(GridRowValues, OverflowingNumbersSaturate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct IntCase {
        double value;
        std::int32_t want;
    };
    for (const IntCase& c : {IntCase{1e12, INT32_MAX}, IntCase{-1e12, INT32_MIN}, IntCase{nan, 0},
                             IntCase{INFINITY, INT32_MAX}, IntCase{2147483647.5, INT32_MAX}}) {
        KGridRowInt i;
        i.SetValue(c.value);
        EXPECT_EQ(i.Value, c.want) << c.value;
    }
    struct EnumCase {
        double value;
        std::uint32_t want;
    };
    // The magnitude counts, so -5e12 saturates at 4294967295. 3e9 is above INT32_MAX but fits
    // unsigned; a signed 32-bit Value holds it as -1294967296, hence the cast in the check.
    for (const EnumCase& c : {EnumCase{-5e12, UINT32_MAX}, EnumCase{nan, 0}, EnumCase{3e9, 3000000000u}}) {
        KGridRowEnum e;
        e.SetValue(c.value);
        EXPECT_EQ(static_cast<std::uint32_t>(e.Value), c.want) << c.value;
    }
    struct TextCase {
        const char* text;
        std::int32_t want;
    };
    for (const TextCase& c : {TextCase{"99999999999999999999", INT32_MAX}, TextCase{"-99999999999", INT32_MIN},
                              TextCase{"-2147483648", INT32_MIN}, TextCase{"2147483647", INT32_MAX},
                              TextCase{"  +12x", 12}, TextCase{"abc", 0}}) {
        KGridRowInt i;
        i.SetValueFromText(c.text);
        EXPECT_EQ(i.Value, c.want) << c.text;
        // SetValueText also clamps to Min and Max. The limits of a new row let both INT32_MIN and
        // INT32_MAX through, so both ways give the same value.
        KGridRowInt clamped;
        clamped.SetValueText(c.text);
        EXPECT_EQ(clamped.Value, c.want) << c.text;
    }
}

// The precision of a double row comes from outside: the text uses 0..17.
TEST(GridRowValues, DoublePrecisionOfTheTextIsBounded) {
    struct Case {
        std::int32_t precision;
        const char* want;
    };
    // Negative precisions act as 0 and 1000000 acts as 17; only the text is bounded this way.
    for (const Case& c : {Case{2, "3.14"}, Case{0, "3"}, Case{-5, "3"}, Case{17, "3.14159265358979312"},
                          Case{1000000, "3.14159265358979312"}, Case{INT32_MIN, "3"}}) {
        KGridRowDouble d;
        d.Value = 3.14159265358979312;
        d.Precision = c.precision;
        EXPECT_EQ(d.GetValueText(), c.want) << c.precision;
        EXPECT_EQ(d.Precision, c.precision) << "the field keeps its value";
    }
}

TEST(GridRowCompare, CloneEqualsUntilTagChangesAndCopyTakesEverything) {
    for (const auto& [label, row] : All()) {
        auto clone = row->Clone();
        ASSERT_TRUE(clone) << label;
        EXPECT_TRUE(clone->Equals(*row)) << label;
        EXPECT_FALSE(clone->IsDifferent(*row)) << label;
        clone->Tag = row->Tag + 1;
        EXPECT_TRUE(clone->IsDifferent(*row)) << label;

        auto fresh = CGridRowContainer::CreateRow(row->Type);
        EXPECT_FALSE(fresh->Equals(*row)) << label;
        ASSERT_TRUE(fresh->CopyFrom(*row)) << label;
        EXPECT_TRUE(fresh->Equals(*row)) << label;
    }
    KGridRowInt i;
    KGridRowDouble d;
    EXPECT_FALSE(i.CopyFrom(d)) << "another class copies nothing";
    EXPECT_FALSE(i.Equals(d));

    // Each typed field counts.
    KGridRowEnum a, b;
    // The options share the value 1 and differ in text alone, which is enough to make the rows
    // unequal.
    a.AddOption(1, "x");
    b.AddOption(1, "y");
    EXPECT_FALSE(a.Equals(b));
    KGridRowDouble p, q;
    // A new row prints "0.00", two decimals, so 3 is a real change of precision while the values
    // stay equal.
    q.Precision = 3;
    EXPECT_FALSE(p.Equals(q));
}

}  // namespace
