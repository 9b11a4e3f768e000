/*
 * Exercises a container of rows of several types: lookup, copying, visibility, merging, diffing
 * and the packed byte form. Small builders make rows that are handed to the container through
 * AddRow, and Ids and Values flatten a container into one string, so a single expectation covers
 * content and order. The merge tests share a fixture with a destination and a source and merge
 * into copies of the destination. Comparisons count Tag, which the packed form does not carry, so
 * the round trip restores it by hand before comparing.
 */
#include "driver/devicecontrol/GridRowContainer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/driver/devicecontrol/GridRowSamples.h"

namespace {

// Name gets the Id as well, which lets the merge tests see whether a merge replaced it.
std::unique_ptr<KGridRowInt> IntRow(const std::string& id, std::int32_t value, bool show = true) {
    auto row = std::make_unique<KGridRowInt>();
    row->Id = id;
    row->Name = id;
    row->Value = value;
    row->ShowUI = show;
    return row;
}

std::unique_ptr<KGridRowString> StringRow(const std::string& id, const std::string& value) {
    auto row = std::make_unique<KGridRowString>();
    row->Id = id;
    row->Value = value;
    return row;
}

// All() builds new rows on every call, so moving them out takes nothing from other tests. Version
// 4 and the count of four rows both appear in the header bytes that RoundTripAndLayout expects.
CGridRowContainer SampleContainer() {
    CGridRowContainer c;
    c.SetVersion(4);
    for (auto& sample : GridRowSamples::All()) c.AddRow(std::move(sample.row));
    return c;
}

std::string Ids(const CGridRowContainer& c) {
    std::string ids;
    for (const auto& row : c.GetRows()) ids += row->Id + ",";
    return ids;
}

// Uses the value code, so an enum row appears with its number, not its text. Name, limits and Tag
// are not in the string: equal strings do not prove equal rows.
std::string Values(const CGridRowContainer& c) {
    std::string values;
    for (const auto& row : c.GetRows()) values += row->Id + "=" + row->GetValueCode() + ",";
    return values;
}

TEST(GridRowContainer, LookupsTakeTheFirstRowOfAnId) {
    CGridRowContainer c;
    c.AddRow(IntRow("a", 1));
    c.AddRow(IntRow("b", 2, false));
    c.AddRow(IntRow("a", 3));
    c.AddRow(IntRow("c", 4));
    EXPECT_EQ(c.FindRow("a")->GetValueCode(), "1");
    EXPECT_EQ(c.FindRow("A"), nullptr) << "case-sensitive";
    // The probe has value 0 and the stored row 4, so the match does not depend on the value.
    EXPECT_EQ(c.FindRow(*IntRow("c", 0)), c.GetAt(3));
    // The index counts shown rows alone: a=1 is 0, a=3 is 1 and c=4 is 2, so index 3 is past the
    // end.
    EXPECT_EQ(c.GetShownRowAt(1)->GetValueCode(), "3") << "b is not shown";
    EXPECT_EQ(c.GetShownRowAt(3), nullptr);
    EXPECT_TRUE(c.RemoveRow("a"));
    EXPECT_EQ(Values(c), "b=2,a=3,c=4,");
    EXPECT_FALSE(c.RemoveRow("zz"));
    c.SetShowUI("b", true);
    EXPECT_EQ(c.GetShownRowAt(0)->Id, "b");
    c.SetShowUIAll(false);
    EXPECT_EQ(c.GetShownRowAt(0), nullptr);

    c.SetShowUI("c", true);
    // The cast holds because each row here came from IntRow. With c alone shown,
    // ResetToDefaults(true) changes just c; false reaches the hidden rows too.
    for (const auto& row : c.GetRows()) static_cast<KGridRowInt&>(*row).Default = -1;
    c.ResetToDefaults(true);
    EXPECT_EQ(Values(c), "b=2,a=3,c=-1,");
    c.ResetToDefaults(false);
    EXPECT_EQ(Values(c), "b=-1,a=-1,c=-1,");
}

TEST(GridRowContainer, CopiesCloneRowsOptionsAndVersion) {
    CGridRowContainer c = SampleContainer();
    c.VisibilityOptions().insert("Expert");
    CGridRowContainer copy(c);
    EXPECT_TRUE(copy.IsEqualTo(c));
    EXPECT_EQ(copy.GetVersion(), 4);
    EXPECT_EQ(copy.VisibilityOptions().count("Expert"), 1u);
    EXPECT_NE(copy.GetAt(0), c.GetAt(0)) << "rows are clones";
    CGridRowContainer assigned;
    assigned.AddRow(IntRow("gone", 1));
    assigned = c;
    EXPECT_EQ(Ids(assigned), Ids(c));
    assigned.GetAt(0)->Tag = 1;
    EXPECT_TRUE(assigned.HasDifferences(c));
}

// A controller row that exists decides alone: a matching value shows the row even with ShowUI
// false, a differing one hides it even with ShowUI true. If the named controller is missing, the
// row is visible. Without a controller ShowUI decides, and an option, if named, must also be in
// the container's set.
TEST(GridRowContainer, VisibilityRules) {
    CGridRowContainer c;
    c.VisibilityOptions().insert("Expert");
    auto mode = std::make_unique<KGridRowEnum>();
    mode->Id = "mode";
    mode->AddOption(0, "Off");
    mode->AddOption(1, "On");
    mode->Value = 1;
    c.AddRow(std::move(mode));
    struct Case {
        const char* label;
        const char* visibilityRow;
        const char* visibilityValue;
        const char* option;
        bool show;
        bool visible;
    };
    const Case cases[] = {
        {"controller value matches, not shown", "mode", "1", "", false, true},
        {"controller value differs", "mode", "0", "", true, false},
        {"controller by name is no code", "mode", "On", "", true, false},
        {"missing controller, not shown", "absent", "1", "", false, true},
        {"plain shown", "", "", "", true, true},
        {"plain hidden", "", "", "", false, false},
        {"known option, shown", "", "", "Expert", true, true},
        {"known option, hidden", "", "", "Expert", false, false},
        {"unknown option", "", "", "Service", true, false},
    };
    // Four of the nine cases are visible, so the final count is 5. Rows added on the way cannot
    // change earlier results, since no label is "mode" or "absent".
    std::size_t visible = 1;  // the controller itself
    for (const Case& k : cases) {
        auto row = IntRow(k.label, 0, k.show);
        row->VisibilityRow = k.visibilityRow;
        row->VisibilityValue = k.visibilityValue;
        row->VisibilityOption = k.option;
        EXPECT_EQ(c.IsRowVisible(*row), k.visible) << k.label;
        visible += k.visible ? 1 : 0;
        c.AddRow(std::move(row));
    }
    EXPECT_EQ(c.CountVisibleRows(), visible);
}

// One destination: a (Int 1), b (Int 2, hidden), s (String "x").
// Source: a (Int 5), b (Int 2, hidden, same as own), s (Int 9: another type),
// n (Int 7, new), h (Int 8, new, hidden).
class GridRowMerge : public ::testing::Test {
protected:
    void SetUp() override {
        own.AddRow(IntRow("a", 1));
        own.AddRow(IntRow("b", 2, false));
        own.AddRow(StringRow("s", "x"));
        source.AddRow(IntRow("a", 5));
        source.AddRow(IntRow("b", 2, false));
        source.AddRow(IntRow("s", 9));
        source.AddRow(IntRow("n", 7));
        source.AddRow(IntRow("h", 8, false));
        // Name and Max differ from the destination's row as well, so a full copy can be told from
        // ValuesOnly, which leaves the name "a".
        auto& a = static_cast<KGridRowInt&>(*source.GetAt(0));
        a.Name = "renamed";
        a.Max = 100;
    }
    CGridRowContainer own, source;
};

TEST_F(GridRowMerge, FlagsAloneAndCombined) {
    using C = CGridRowContainer;
    struct Case {
        const char* label;
        unsigned flags;
        const char* values;  // the destination afterwards
        const char* result;  // Ids of the result
        const char* nameOfA;
    };
    // With flags 0, a is updated and n and h are added; b is equal and s has another type, so
    // neither is in the result. ShownOnly drops h, hidden in the source. ClearFirst empties the
    // destination, so s no longer clashes and every source row counts as new; with NoNewRows on
    // top, nothing can enter.
    const Case cases[] = {
        {"none", 0, "a=5,b=2,s=x,n=7,h=8,", "a,n,h,", "renamed"},
        {"ValuesOnly", C::ValuesOnly, "a=5,b=2,s=x,n=7,h=8,", "a,n,h,", "a"},
        {"NoNewRows", C::NoNewRows, "a=5,b=2,s=x,", "a,", "renamed"},
        {"ShownOnly", C::ShownOnly, "a=5,b=2,s=x,n=7,", "a,n,", "renamed"},
        {"ChangedOnly", C::ChangedOnly, "a=5,b=2,s=x,n=7,h=8,", "a,n,h,", "renamed"},
        {"ClearFirst", C::ClearFirst, "a=5,b=2,s=9,n=7,h=8,", "a,b,s,n,h,", "renamed"},
        {"NoNewRows|ShownOnly|ValuesOnly", C::NoNewRows | C::ShownOnly | C::ValuesOnly, "a=5,b=2,s=x,", "a,", "a"},
        {"ClearFirst|NoNewRows", C::ClearFirst | C::NoNewRows, "", "", ""},
        {"ClearFirst|ShownOnly", C::ClearFirst | C::ShownOnly, "a=5,s=9,n=7,", "a,s,n,", "renamed"},
    };
    for (const Case& k : cases) {
        CGridRowContainer dest(own);
        const CGridRowContainer result = dest.Merge(source, k.flags);
        EXPECT_EQ(Values(dest), k.values) << k.label;
        EXPECT_EQ(Ids(result), k.result) << k.label;
        const KGridRowBase* a = dest.FindRow("a");
        EXPECT_EQ(a ? a->Name : "", k.nameOfA) << k.label;
        // The result holds clones of the source rows, not the table's own.
        for (const auto& row : result.GetRows()) {
            // Holds under ValuesOnly too: the result's a is named "renamed" while the
            // destination's a stays "a".
            EXPECT_TRUE(row->Equals(*source.FindRow(row->Id))) << k.label << " " << row->Id;
            EXPECT_NE(row.get(), dest.FindRow(row->Id)) << k.label;
        }
    }
}

TEST_F(GridRowMerge, RepeatedAndIdenticalMerges) {
    CGridRowContainer dest(own);
    EXPECT_EQ(dest.Merge(source, 0).GetCount(), 3u);
    dest.FindRow("a")->Tag = 3;  // a field the merge copies
    // The altered Tag makes a differ from the source again, so it is the one row reported. n and h
    // came in with the first merge, so NoNewRows holds nothing back.
    EXPECT_EQ(dest.Merge(source, CGridRowContainer::NoNewRows).GetCount(), 1u);
    EXPECT_EQ(dest.FindRow("a")->Tag, 0);
    EXPECT_EQ(dest.Merge(source, CGridRowContainer::NoNewRows).GetCount(), 0u) << "nothing changed, still copied";

    CGridRowContainer same(own);
    const CGridRowContainer before(same);
    EXPECT_TRUE(same.Merge(own, CGridRowContainer::ChangedOnly).IsEmpty());
    EXPECT_TRUE(same.IsEqualTo(before));

    // A row whose Id exists with another type leaves both tables unchanged.
    CGridRowContainer other;
    other.AddRow(StringRow("a", "text"));
    const CGridRowContainer otherBefore(other);
    EXPECT_TRUE(same.Merge(other, 0).IsEmpty());
    EXPECT_TRUE(same.IsEqualTo(before));
    EXPECT_TRUE(other.IsEqualTo(otherBefore));
}

// Rows are paired by Id, not by position, and mineOnly and theirsOnly, which have no partner, are
// left out. With true, a pair is skipped when both sides are read-only.
TEST(GridRowContainer, DiffReportsTheOthersDifferingRows) {
    CGridRowContainer mine, theirs;
    mine.AddRow(IntRow("same", 1));
    mine.AddRow(IntRow("changed", 1));
    mine.AddRow(IntRow("locked", 1));
    mine.AddRow(IntRow("mineOnly", 1));
    theirs.AddRow(IntRow("theirsOnly", 1));
    theirs.AddRow(IntRow("locked", 2));
    theirs.AddRow(IntRow("changed", 2));
    theirs.AddRow(IntRow("same", 1));
    mine.FindRow("locked")->ReadOnly = true;
    theirs.FindRow("locked")->ReadOnly = true;

    const CGridRowContainer all = mine.Diff(theirs, false);
    EXPECT_EQ(Values(all), "changed=2,locked=2,") << "the other's rows, in own order";
    EXPECT_EQ(Values(mine.Diff(theirs, true)), "changed=2,");
    theirs.FindRow("locked")->ReadOnly = false;
    EXPECT_EQ(Values(mine.Diff(theirs, true)), "changed=2,locked=2,") << "read-only on one side only";
    EXPECT_TRUE(mine.HasDifferences(theirs));
    EXPECT_TRUE(mine.IsEqualTo(CGridRowContainer(mine)));
    EXPECT_TRUE(CGridRowContainer().IsEqualTo(mine)) << "rows only the other has are not reported";
}

TEST(GridRowContainerPacked, RoundTripAndLayout) {
    const CGridRowContainer c = SampleContainer();
    CByteArray bytes{9, 9, 9};
    ASSERT_TRUE(c.WritePacked(bytes));
    // Little-endian 32-bit values: 0, the version 4, the row count 4, then type 1 of the first
    // row, an Int. The size is asserted first because std::equal reads this many bytes from the
    // array without checking its end.
    const std::uint8_t head[] = {0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_GT(bytes.size(), sizeof head);
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), bytes.begin())) << "the array holds the form alone";

    CGridRowContainer back;
    back.AddRow(IntRow("stale", 1));
    ASSERT_TRUE(back.ReadPacked(bytes.data(), bytes.size()));
    EXPECT_EQ(back.GetVersion(), 4);
    // IsEqualTo does not report rows that only the other side has, so the Ids are compared first.
    // The loop also needs equal counts to index both containers.
    ASSERT_EQ(Ids(back), Ids(c));
    for (std::size_t i = 0; i < c.GetCount(); ++i) {
        EXPECT_EQ(back.GetAt(i)->Tag, 0);
        back.GetAt(i)->Tag = c.GetAt(i)->Tag;
    }
    EXPECT_TRUE(back.IsEqualTo(c));

    CByteArray none{1, 2};
    EXPECT_FALSE(CGridRowContainer().WritePacked(none));
    EXPECT_TRUE(none.empty()) << "an empty container writes nothing";
}

TEST(GridRowContainerPacked, BadBytesKeepTheRowsReadBefore) {
    CGridRowContainer c;
    c.AddRow(IntRow("first", 1));
    c.AddRow(IntRow("second", 2));
    CByteArray bytes;
    ASSERT_TRUE(c.WritePacked(bytes));
    CByteArray firstOnly;
    CGridRowContainer one;
    one.AddRow(IntRow("first", 1));
    one.WritePacked(firstOnly);
    // Up to here the two forms differ only in the row count, so the length of the one-row form is
    // the offset of the second row, which starts with its type.
    const std::size_t secondAt = firstOnly.size();

    // One container serves all the reads, so each must drop the rows of the read before, or the
    // Ids would grow to "first,first,".
    CGridRowContainer back;
    // Every cut inside the second row keeps the first.
    for (std::size_t n = secondAt; n < bytes.size(); ++n) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(back.ReadPacked(cut.data(), cut.size())) << n;
        EXPECT_EQ(Ids(back), "first,") << n;
    }
    CByteArray badType = bytes;
    badType[secondAt] = 5;
    EXPECT_FALSE(back.ReadPacked(badType.data(), badType.size()));
    EXPECT_EQ(Ids(back), "first,");
    // Bytes 8 to 11 hold the count, and FF FF FF 7F is 2147483647. Both real rows are read before
    // the bytes run out, so the call fails but keeps them.
    CByteArray hugeCount = bytes;
    hugeCount[8] = 0xFF;
    hugeCount[9] = 0xFF;
    hugeCount[10] = 0xFF;
    hugeCount[11] = 0x7F;
    EXPECT_FALSE(back.ReadPacked(hugeCount.data(), hugeCount.size()));
    EXPECT_EQ(Ids(back), "first,second,");
    EXPECT_FALSE(back.ReadPacked(nullptr, 0));
    EXPECT_TRUE(back.IsEmpty());
    // The header takes 12 bytes, so 11 lack the last byte of the count.
    EXPECT_FALSE(back.ReadPacked(bytes.data(), 11)) << "a header cut short";
}

}  // namespace
