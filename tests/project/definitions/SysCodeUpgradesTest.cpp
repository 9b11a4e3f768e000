/*
 * Checks how system records with outdated driver codes are brought up to date and how the default
 * logger system is added. UpgradeSysDefCode works on one record and depends on its version, while
 * RenumberSysDefCodes replaces retired codes throughout a list. AddDefaultLoggerSystem appends a
 * record and hands its id back through a reference. The tests build their records with Sys, whose
 * default version 0 is the one the upgrade acts on.
 */
#include "project/definitions/SysCodeUpgrades.h"

#include "project/common/FixedText.h"
#include "project/definitions/SysDefList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using Orv::Project::FieldText;

namespace {

sSysDef Sys(std::int32_t id, std::int32_t type, std::int32_t code, std::uint8_t version = 0) {
    sSysDef s{};
    s.recordSize = 776;
    s.version = version;
    s.systemId = id;
    s.systemType = type;
    s.driverCode = code;
    return s;
}

// Every row of the old-code table: the old code (four- or six-digit form),
// the new code and the new type (0: the record's type stays).
struct CodeRow {
    std::int32_t oldCode;
    std::int32_t newCode;
    std::int32_t newType;
};

// Most old codes appear twice, as TTNN and as TT00NN, such as 1010 and 100010. 100072 and 100083
// have the long form only; 100083 shares its new code with 1070, and 100072 is the row that keeps
// the type.
const CodeRow kCodeTable[] = {
    {1010, 310001, 31}, {100010, 310001, 31}, {1054, 310002, 31}, {100054, 310002, 31},
    {1055, 300001, 30}, {100055, 300001, 30}, {1056, 300002, 30}, {100056, 300002, 30},
    {1057, 300003, 30}, {100057, 300003, 30}, {1058, 300004, 30}, {100058, 300004, 30},
    {1064, 310003, 31}, {100064, 310003, 31}, {1066, 310004, 31}, {100066, 310004, 31},
    {1069, 310005, 31}, {100069, 310005, 31}, {1070, 310006, 31}, {100070, 310006, 31},
    {100083, 310006, 31}, {1071, 310007, 31}, {100071, 310007, 31}, {100072, 312001, 0},
    {1073, 310008, 31}, {100073, 310008, 31}, {1081, 310009, 31}, {100081, 310009, 31},
    {1082, 310010, 31}, {100082, 310010, 31}, {1084, 310011, 31}, {100084, 310011, 31},
    {1085, 310012, 31}, {100085, 310012, 31}, {1086, 310013, 31}, {100086, 310013, 31},
    {1087, 310014, 31}, {100087, 310014, 31}, {1088, 310015, 31}, {100088, 310015, 31},
    {1089, 300005, 30}, {100089, 300005, 30}, {1090, 310016, 31}, {100090, 310016, 31},
    {1091, 310017, 31}, {100091, 310017, 31}, {1092, 310018, 31}, {100092, 310018, 31},
    {1093, 310019, 31}, {100093, 310019, 31}, {1094, 310020, 31}, {100094, 310020, 31},
    {1096, 300007, 30}, {100096, 300007, 30}, {1097, 310022, 31}, {100097, 310022, 31},
};

}  // namespace

TEST(SysCodeUpgrade, EveryRowOfTheOldCodeTable) {
    for (const CodeRow& row : kCodeTable) {
        SCOPED_TRACE(row.oldCode);
        sSysDef s = Sys(1, 10, row.oldCode);
        // False does not mean that nothing changed: the result tells whether the record was
        // already of the current version.
        EXPECT_FALSE(UpgradeSysDefCode(&s));
        EXPECT_EQ(s.driverCode, row.newCode);
        EXPECT_EQ(s.systemType, row.newType == 0 ? 10 : row.newType);
        // The upgrade leaves the version alone, so a caller cannot tell from it that the code was
        // converted.
        EXPECT_EQ(s.version, 0);
    }
}

TEST(SysCodeUpgrade, FourDigitCodesAndLaterVersions) {
    struct Case {
        std::int32_t code;
        std::int32_t expected;
    };
    // The upgrade computes code / 100 * 10000 + code % 100: 1234 gives 12 * 10000 + 34 = 120034.
    // It applies below 10000 only, so 10000 itself stays.
    const Case cases[] = {
        {150, 10050},        // TTNN -> TT00NN
        {1234, 120034},
        {9999, 990099},
        {0, 0},
        {10000, 10000},
        {150133, 150133},    // already six digits
        {1011, 100011},      // four digits but not in the table
        {-150, -10050},      // truncated toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sSysDef s = Sys(1, 10, c.code);
        EXPECT_FALSE(UpgradeSysDefCode(&s));
        EXPECT_EQ(s.driverCode, c.expected);
        EXPECT_EQ(s.systemType, 10);
    }
    // A damaged code whose upgrade would not fit 32 bits stays as it is.
    sSysDef low = Sys(1, 10, std::numeric_limits<std::int32_t>::min());
    // The minimum divided by 100 is -21474836, and 10000 times that lies far outside 32 bits.
    UpgradeSysDefCode(&low);
    EXPECT_EQ(low.driverCode, std::numeric_limits<std::int32_t>::min());

    // 1057 is in the table, but version 2 protects the record from the upgrade.
    sSysDef current = Sys(1, 10, 1057, 2);
    EXPECT_TRUE(UpgradeSysDefCode(&current));
    EXPECT_EQ(current.driverCode, 1057);
    EXPECT_EQ(current.systemType, 10);
    EXPECT_FALSE(UpgradeSysDefCode(nullptr));
}

TEST(SysCodeUpgrade, RenumbersRetiredCodes) {
    CSysDefList list;
    list.AddTail(Sys(1, 3, 30181));
    list.AddTail(Sys(2, 3, 30169));
    list.AddTail(Sys(3, 20, 200188));
    list.AddTail(Sys(4, 18, 180083));
    list.AddTail(Sys(5, 12, 120245));
    list.AddTail(Sys(6, 5, 50203));
    // True means that at least one code was replaced. The second record already has the new code
    // 30169, so two systems may end up with the same one.
    EXPECT_TRUE(RenumberSysDefCodes(list));
    std::vector<std::int32_t> codes;
    for (const sSysDef& s : list) codes.push_back(s.driverCode);
    EXPECT_EQ(codes, (std::vector<std::int32_t>{30169, 30169, 200057, 180076, 120231, 50185}));
    // No replacement is itself a retired code, so a second pass finds nothing to do.
    EXPECT_FALSE(RenumberSysDefCodes(list));
    CSysDefList empty;
    EXPECT_FALSE(RenumberSysDefCodes(empty));
}

TEST(SysCodeUpgrade, DefaultLoggerSystem) {
    CSysDefList empty;
    // A value the function would not assign, which shows later whether the id was written.
    std::int32_t id = -7;
    AddDefaultLoggerSystem(empty, id);
    ASSERT_EQ(empty.GetCount(), 1u);
    EXPECT_EQ(id, 1);
    // The record is all zero but for its named fields.
    sSysDef expected{};
    expected.recordSize = 776;
    expected.version = 2;
    expected.systemType = 15;
    expected.driverCode = 150133;
    expected.value1 = 1.0f;
    expected.systemId = 1;
    std::memcpy(expected.name, "ASCII Logger", 12);
    expected.enabled = 1;
    // Comparing the whole record also catches a stray byte in a field that is not named above.
    EXPECT_EQ(std::memcmp(empty.GetHead(), &expected, sizeof expected), 0);

    CSysDefList two;
    two.AddTail(Sys(4, 1, 10001, 2));
    two.AddTail(Sys(9, 2, 20001, 2));
    AddDefaultLoggerSystem(two, id);
    // The new id is the highest one in the list plus 1: 9 + 1 = 10.
    EXPECT_EQ(id, 10);
    EXPECT_EQ(two.GetTail()->systemId, 10);
    EXPECT_EQ(FieldText(two.GetTail()->name), "ASCII Logger");

    id = -7;
    // The id is left untouched when the logger exists, so a caller has to give it a value
    // beforehand.
    AddDefaultLoggerSystem(two, id);  // already there
    EXPECT_EQ(two.GetCount(), 3u);
    EXPECT_EQ(id, -7);

    // Negative ids count as 0; an id at the top of the range does not wrap.
    CSysDefList negative;
    negative.AddTail(Sys(-5, 1, 10001, 2));
    AddDefaultLoggerSystem(negative, id);
    EXPECT_EQ(id, 1);
    CSysDefList top;
    top.AddTail(Sys(std::numeric_limits<std::int32_t>::max(), 1, 10001, 2));
    top.AddTail(Sys(1, 1, 10002, 2));
    AddDefaultLoggerSystem(top, id);
    // The highest id plus 1 would overflow here; 2 follows the other id and is free.
    EXPECT_EQ(id, 2);
}
