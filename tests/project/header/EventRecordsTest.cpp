/*
 * Checks the lookups for event records against tables written out here: event type and version
 * name of a header type, record size, and place of the time fields. Table tests sweep the type
 * numbers -1 to 276, so numbers without an entry are checked for their empty result too. Time
 * tests fill a buffer with a marker byte, let SetEventTime or ClearEventSecondaryTime change it,
 * and compare single bytes, so a write in the wrong place shows. RecordOf sizes its buffer by
 * GetEventRecordFixedSize and therefore needs each type in kTimes to have a row in kSizes.
 */
#include "project/header/EventRecords.h"

#include "foundation/time/OrvTimeConversions.h"
#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace {

// The tables as written down for the product, independent of the code.
std::int32_t ExpectedEventType(int t, int v) {
    // Header types whose event type does not depend on the version. A type found neither here nor
    // in the switch is expected to give 0.
    static const std::map<int, int> plain = {
        {34, 85}, {183, 85}, {190, 85}, {40, 87}, {196, 87}, {218, 87}, {73, 98}, {205, 165}, {125, 83},
        {126, 104}, {215, 216}, {149, 150}, {151, 232}, {241, 242}, {249, 250}, {251, 252}, {128, 86},
        {129, 96}, {131, 115}, {132, 116}, {133, 117}, {134, 102}, {143, 146}, {144, 145}, {191, 145},
        {147, 148}, {155, 156}, {157, 158}, {170, 172}, {192, 172}, {173, 175}, {177, 178}, {185, 186},
        {207, 211}, {234, 235}, {262, 263}, {240, 239}, {243, 239}, {257, 239}, {265, 239}, {273, 239}};
    // Limits are tested from the highest down: type 220 gives 274 for versions 2 and 60, 223 for
    // 1, and 145 for 0 and -1. Type 65 is an exact match instead, so there version 2 gives 94 just
    // as 0 does.
    switch (t) {
        case 219: return v >= 1 ? 222 : 85;
        case 226: return v >= 1 ? 227 : 87;
        case 65: return v == 60 ? 152 : 94;
        case 258: return v >= 1 ? 259 : v == 0 ? 165 : 98;
        case 260: return v >= 1 ? 261 : 86;
        case 220: return v >= 2 ? 274 : v == 1 ? 223 : 145;
        case 238: return v >= 1 ? 239 : 158;
        case 221: return v >= 2 ? 275 : v == 1 ? 224 : 172;
        case 254: return v >= 1 ? 255 : 178;
        default: {
            auto it = plain.find(t);
            return it == plain.end() ? 0 : it->second;
        }
    }
}

const char* ExpectedVersionText(int t, int v) {
    switch (t) {
        case 65: return v == 60 ? "E8800" : "E52nn";
        case 207: return v < 1 ? "Initial" : "Current";
        case 219: return v < 1 ? "E14n0" : "E1475";
        case 220: return v >= 2 ? "E8596" : v == 1 ? "E8575" : "E8500";
        case 221: return v >= 2 ? "E9196" : v == 1 ? "E9175" : "E9101";
        case 226: return v < 1 ? "E17n0" : "E1775";
        case 238: return v < 1 ? "E9000" : "E9001";
        case 240: case 243: case 273: return "E9001";
        case 242: return v < 1 ? "Old" : "Current";
        case 244: return v < 1 ? "Initial" : "Suffix";
        // The limit is 0 here but 1 for type 244, so version 0 is "Suffix" for 245 and "Initial"
        // for 244.
        case 245: return v < 0 ? "Initial" : "Suffix";
        case 249: return v == 0 ? "K1007_DisableWindowsClockSync" : v == 1 ? "K1007_EnableWindowsClockSync" : "Unknown Version";
        case 254: return v < 1 ? "E8601" : "E8602";
        case 257: case 265: return v < 1 ? "K9004 E9001" : "K9005 E9001";
        case 258: return v >= 1 ? "E6282" : v == 0 ? "E62nn" : "E620n";
        case 260: return v < 1 ? "E16n0" : "E1682";
        case 262: return "E9900";
        case 264: return "Initial";
        default: return nullptr;
    }
}

struct SizeRow {
    int fixed;
    bool variable;
    std::vector<int> types;
};
// Types of equal fixed size stand in two rows when only some have a variable part. A type in no
// row is expected to have size 0.
const std::vector<SizeRow> kSizes = {
    {24, false, {85, 104, 150, 156}}, {32, true, {158, 175, 186}},   {40, false, {94, 117}},
    {40, true, {145, 172, 255}},      {48, false, {152}},             {56, false, {216}},
    {64, false, {83, 86, 87, 96}},    {72, false, {102}},             {88, true, {239}},
    {92, true, {263}},                {96, false, {252}},             {104, false, {98}},
    {112, false, {222, 232}},         {112, true, {223, 224}},        {120, false, {116}},
    {128, false, {261}},              {136, true, {148}},             {152, false, {211, 227, 242}},
    {160, false, {165}},              {160, true, {274, 275}},        {216, false, {146, 250}},
    {256, false, {115}},              {288, false, {259}},            {312, false, {178}},
    {320, true, {235}}};

// Values on both sides of each limit in the expected tables, and 60, which type 65 singles out and
// which also falls under open-ended branches such as v >= 2.
const int kVersions[] = {-1, 0, 1, 2, 60};

TEST(EventRecordTables, EveryHeaderTypeAtEveryVersion) {
    std::map<int, SizeRow> sizes;
    for (const auto& row : kSizes)
        for (int t : row.types) sizes[t] = row;
    // The same number serves as a header type for the event type and version name, and as an event
    // type for the sizes.
    for (int t = -1; t <= 276; ++t) {
        for (int v : kVersions) {
            SCOPED_TRACE(testing::Message() << "type " << t << " version " << v);
            EXPECT_EQ(GetEventType(t, v), ExpectedEventType(t, v));
            const char* text = ExpectedVersionText(t, v);
            const std::string number = std::to_string(v);
            if (text) {
                // The mode picks the form: 0 the text alone, 1 the number first, -1 the text
                // first. Type 258 at version 0 gives "E62nn", "0 (E62nn)" and "E62nn (0)".
                EXPECT_EQ(GetRecordVersionName(t, v, 0), text);
                EXPECT_EQ(GetRecordVersionName(t, v, 1), number + " (" + text + ")");
                EXPECT_EQ(GetRecordVersionName(t, v, -1), std::string(text) + " (" + number + ")");
            } else {
                for (int mode : {-1, 0, 1}) EXPECT_EQ(GetRecordVersionName(t, v, mode), number);
            }
        }
        // Start values that no type has: a call that leaves the outputs alone for an unknown type
        // fails, since both must come back as 0 there.
        std::int32_t fixed = -7, variable = -7;
        GetEventRecordSizeInfo(t, fixed, variable);
        const auto it = sizes.find(t);
        EXPECT_EQ(fixed, it == sizes.end() ? 0 : it->second.fixed) << t;
        EXPECT_EQ(variable != 0, it != sizes.end() && it->second.variable) << t;
        EXPECT_EQ(GetEventRecordFixedSize(t), fixed);
        EXPECT_EQ(GetEventRecordSize(t, nullptr), fixed);
    }
}

TEST(EventRecordTables, EdgeCases) {
    EXPECT_EQ(GetRecordVersionName(249, 2, 1), "2 (Unknown Version)");
    EXPECT_EQ(GetRecordVersionName(13, 4, 1), "4");
    std::vector<std::uint8_t> r(40, 0);
    PutLE<std::uint16_t>(r, 20, 3);
    EXPECT_EQ(GetEventRecordSize(145, r.data()), 136);
    EXPECT_EQ(GetEventRecordSize(145, nullptr), 40);
}

TEST(EventRecordTables, TypeOfEntryTakesTheVersionOfVersionedTypes) {
    sHdrEntry gnss(258, 712);
    std::memcpy(gnss.data.get(), "\x05\0\0\0", 4);
    EXPECT_EQ(GetEventTypeOfEntry(gnss), 259);
    sHdrEntry observation(65, 100);
    Orv::Project::StoreLE<std::int32_t>(observation.data.get(), 60);
    EXPECT_EQ(GetEventTypeOfEntry(observation), 152);
    sHdrEntry unversioned(73, 72);   // its +0 is a key, not a version
    Orv::Project::StoreLE<std::int32_t>(unversioned.data.get(), 5);
    EXPECT_EQ(GetEventTypeOfEntry(unversioned), 98);
    // An entry of size 0 has no version to read and gives the result of version 0 (165), not that
    // of a negative version (98).
    sHdrEntry empty(258, 0);
    EXPECT_EQ(GetEventTypeOfEntry(empty), 165);
}

// Each variable type's whole size from its own fields.
TEST(EventRecordSizes, VariablePartFromFields) {
    struct Row {
        int type;
        std::size_t offset;
        bool u16;
        std::int64_t count;
        std::int32_t size;
    };
    // The count is not simply added to the fixed size. Type 223 has 112 fixed bytes but counts
    // from byte 32, so 90 gives 32 + 90 = 122; type 235 counts from byte 40, so 300 gives 340 over
    // a fixed size of 320. For type 172, 0xFFFF must be read unsigned: as -1 it would give 40 - 24
    // = 16, less than the fixed 40, and so 0. The last row gives the largest size that fits: 32 +
    // (max - 32).
    const Row rows[] = {
        {145, 20, true, 3, 136},  {172, 18, true, 2, 88},   {158, 24, false, 10, 42}, {175, 28, false, 8, 40},
        {186, 28, false, 8, 40},  {223, 28, false, 90, 122}, {224, 28, false, 90, 122}, {263, 28, false, 70, 102},
        {274, 28, false, 200, 232}, {275, 28, false, 200, 232}, {235, 32, false, 300, 340}, {255, 32, false, 4, 44},
        {239, 80, false, 12, 100}, {172, 18, true, 0xFFFF, 0xFFFF * 24 + 40},
        // Counts that give a size below the fixed part give 0.
        {158, 24, false, -1, 0},  {175, 28, false, -4, 0},   {235, 32, false, -1, 0},  {239, 80, false, -1, 0},
        {263, 28, false, -100, 0}, {274, 28, false, std::numeric_limits<std::int32_t>::min(), 0},
        // Beyond int32.
        {239, 80, false, std::numeric_limits<std::int32_t>::max(), 0},
        {186, 28, false, std::numeric_limits<std::int32_t>::max() - 32, std::numeric_limits<std::int32_t>::max()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " count " << row.count);
        // Just the fixed part is allocated, although the expected size may be larger, so
        // GetEventRecordSize has to work from fields inside it.
        std::vector<std::uint8_t> r(static_cast<std::size_t>(GetEventRecordFixedSize(row.type)), 0);
        if (row.u16) PutLE<std::uint16_t>(r, row.offset, static_cast<std::uint16_t>(row.count));
        else PutLE<std::int32_t>(r, row.offset, static_cast<std::int32_t>(row.count));
        EXPECT_EQ(GetEventRecordSize(row.type, r.data()), row.size);
    }
}

TEST(EventRecordSizes, Type148CountsNearTheLimits) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Row {
        std::int32_t at80, at76, size;
    };
    // The size is (9 * at80 + at76) * 4 + 136, and a result under 136 or beyond int32 gives 0. The
    // sum must not wrap: with both fields at kMin, 32-bit arithmetic would end at 0 + 136 and look
    // valid. The pair -1 and 9 cancels out and gives 136. For 59652323 the product is 2147483628,
    // still within int32, and only adding 136 takes it over.
    const Row rows[] = {{2, 3, (2 * 9 + 3) * 4 + 136}, {0, 0, 136},      {kMax, 0, 0}, {kMax, kMax, 0},
                        {0, kMax, 0},                  {-1, 0, 0},       {0, -1, 0},   {kMin, kMin, 0},
                        {kMin, kMax, 0},               {-1, 9, 136},     {59652323, 0, 0}};
    for (const Row& row : rows) {
        std::vector<std::uint8_t> r(136, 0);
        PutLE<std::int32_t>(r, 80, row.at80);
        PutLE<std::int32_t>(r, 76, row.at76);
        EXPECT_EQ(GetEventRecordSize(148, r.data()), row.size) << row.at80 << " " << row.at76;
    }
}

// ---- time fields ----

struct TimeRow {
    int type;
    // Start of 16 bytes: the day as int32 at +0 and the seconds of the day as double at +8.
    int mjdAt;
    int systemTimeAt;  // -1 none
};
const TimeRow kTimes[] = {
    {83, 8, -1},   {85, 8, -1},   {104, 8, -1},  {150, 8, -1},  {156, 8, -1},  {158, 8, -1},  {175, 8, -1},
    {186, 8, -1},  {232, 8, -1},  {239, 8, -1},  {255, 8, -1},  {148, 8, 24},  {227, 8, 32},  {259, 8, 32},
    {261, 8, 32},  {211, 8, 34},  {222, 8, 34},  {223, 8, 34},  {224, 8, 34},  {263, 8, 34},  {274, 8, 34},
    {275, 8, 34},  {235, 8, 42},  {94, 24, -1},  {117, 24, -1}, {145, 24, -1}, {172, 24, -1}, {252, 24, -1},
    {152, 32, -1}, {216, 32, -1}, {250, 40, -1}, {86, 48, -1},  {87, 48, -1},  {96, 48, -1},  {242, 48, -1},
    {102, 56, -1}, {98, 72, -1},  {116, 104, -1}, {165, 128, -1}, {146, 200, -1}, {115, 240, -1},
    {178, 296, -1}};

std::vector<std::uint8_t> RecordOf(int type, std::uint8_t fill) {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(GetEventRecordFixedSize(type)), fill);
}

TEST(EventTime, SetThenGetForEveryTimedType) {
    const CORVTime time(2024, 3, 5, 12, 30, 15.25);
    for (const TimeRow& row : kTimes) {
        SCOPED_TRACE(row.type);
        auto r = RecordOf(row.type, 0xAB);
        PutLE<std::int32_t>(r, 4, 1);   // type 242's current layout
        SetEventTime(row.type, r.data(), time);
        EXPECT_EQ(GetEventTime(row.type, r.data()), time);
        EXPECT_EQ(GetLE<std::int32_t>(r, row.mjdAt), time.GetDay());
        // 12:30:15.25 in seconds of the day: 43200 + 1800 + 15.25.
        EXPECT_EQ(GetLE<double>(r, row.mjdAt + 8), 45015.25);
        if (row.systemTimeAt >= 0) {
            const auto st = GetLE<SYSTEMTIME>(r, static_cast<std::size_t>(row.systemTimeAt));
            EXPECT_EQ(st.wYear, 2024);
            EXPECT_EQ(st.wMonth, 3);
            EXPECT_EQ(st.wDay, 5);
            EXPECT_EQ(st.wHour, 12);
            EXPECT_EQ(st.wSecond, 15);
            EXPECT_EQ(st.wMilliseconds, 250);
        }
        // Nothing else was written.
        std::set<std::size_t> written;
        for (int k = 0; k < 16; ++k) written.insert(static_cast<std::size_t>(row.mjdAt + k));
        for (int k = 0; row.systemTimeAt >= 0 && k < 16; ++k) written.insert(static_cast<std::size_t>(row.systemTimeAt + k));
        // These hold the 1 stored before the call, so they no longer carry the fill byte.
        written.insert({4, 5, 6, 7});
        for (std::size_t i = 0; i < r.size(); ++i)
            if (!written.count(i)) {
                ASSERT_EQ(r[i], 0xAB) << "byte " << i;
            }

        // An invalid time is written as zeros, the copy too.
        SetEventTime(row.type, r.data(), CORVTime());
        for (int k = 0; k < 16; ++k) EXPECT_EQ(r[static_cast<std::size_t>(row.mjdAt + k)], 0);
        for (int k = 0; row.systemTimeAt >= 0 && k < 16; ++k) EXPECT_EQ(r[static_cast<std::size_t>(row.systemTimeAt + k)], 0);
    }
}

TEST(EventTime, TypesWithoutTimeAreUntouched) {
    std::set<int> timed;
    for (const TimeRow& row : kTimes) timed.insert(row.type);
    for (int t = -1; t <= 276; ++t) {
        if (timed.count(t)) continue;
        // These types have no fixed size, so RecordOf would give an empty buffer. 400 bytes reach
        // past the highest time field, which ends at 296 + 16 = 312.
        std::vector<std::uint8_t> r(400, 0x5A);
        SetEventTime(t, r.data(), CORVTime(2024, 1, 1, 0, 0, 1.0));
        EXPECT_EQ(r, std::vector<std::uint8_t>(400, 0x5A)) << t;
        EXPECT_FALSE(GetEventTime(t, r.data()).IsValid()) << t;
    }
}

TEST(EventTime, Type242InBothLayouts) {
    auto r = RecordOf(242, 0);
    SYSTEMTIME st{};
    st.wYear = 2023;
    st.wMonth = 7;
    st.wDay = 14;
    st.wHour = 1;
    st.wMinute = 2;
    st.wSecond = 3;
    st.wMilliseconds = 500;
    PutLE<SYSTEMTIME>(r, 48, st);
    EXPECT_EQ(GetEventTime(242, r.data()), CORVTime(2023, 7, 14, 1, 2, 3.5));   // old layout: +4 = 0

    // With 1 at +4 GetEventTime reads the same 16 bytes as an MjdTime, so the SYSTEMTIME is
    // overwritten whole: the day at 48, the gap at 52, the seconds at 56.
    PutLE<std::int32_t>(r, 4, 1);
    PutLE<std::int32_t>(r, 48, 60000);
    PutLE<std::int32_t>(r, 52, 0);
    PutLE<double>(r, 56, 120.5);
    MjdTime expected;
    expected.day = 60000;
    expected.seconds = 120.5;
    EXPECT_EQ(GetEventTime(242, r.data()), CORVTime(expected));

    // SetEventTime writes an MjdTime whatever the layout.
    PutLE<std::int32_t>(r, 4, 0);
    SetEventTime(242, r.data(), CORVTime(expected));
    // Compared as raw fields, since +4 is 0 again and GetEventTime would take these bytes for a
    // SYSTEMTIME.
    EXPECT_EQ(GetLE<std::int32_t>(r, 48), 60000);
    EXPECT_EQ(GetLE<double>(r, 56), 120.5);
}

TEST(EventTime, ClearSecondaryTime) {
    // Offsets of a second 16-byte time. Except in type 259 it ends the fixed part, such as 120 +
    // 16 = 136 for type 148; in 259 it lies at 48, right behind the SYSTEMTIME copy at 32.
    const std::map<int, int> secondary = {{98, 88}, {148, 120}, {165, 144}, {227, 136}, {259, 48}, {261, 112}};
    for (int t = -1; t <= 276; ++t) {
        std::vector<std::uint8_t> r(400, 0x77);
        const auto it = secondary.find(t);
        EXPECT_EQ(ClearEventSecondaryTime(t, r.data()), it != secondary.end()) << t;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const bool cleared = it != secondary.end() && i >= static_cast<std::size_t>(it->second) &&
                                 i < static_cast<std::size_t>(it->second + 16);
            ASSERT_EQ(r[i], cleared ? 0 : 0x77) << t << " byte " << i;
        }
    }
}

}  // namespace
