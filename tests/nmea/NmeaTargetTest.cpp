// The target sentences TLL, TTM and TMQ.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::Letter;
using NmeaTest::NmeaContract;
using NmeaTest::Row;

namespace {

// The position 4807.038 and 01131.000 in degrees, 48.1173 and about 11.5167. The rows put a minus
// in front for S and W.
constexpr double kLat = 48 + 7.038 / 60;
constexpr double kLon = 11 + 31.0 / 60;

// Feeds the target classes into the TEST_P body in NmeaSentencesTest.cpp, so both files must be
// linked into one program. The prefix has to differ from the one used there, or the test names
// would collide.
INSTANTIATE_TEST_SUITE_P(
    Targets, NmeaContract,
    ::testing::Values(
        ContractCase{"TLL", [] { return std::make_unique<CNmeaTLL>(); }, "CNmeaTLL",
                     "$RATLL,01,4807.038,N,01131.000,E,ALPHA,123519.50,T,R", 0x7F, "$RATLL,,,,,,,,,", 1},
        ContractCase{"TTM", [] { return std::make_unique<CNmeaTTM>(); }, "CNmeaTTM",
                     "$RATTM,11,1.5,45.0,T,12.3,270.0,R,0.8,-3.5,N,TARGET1,T,R,123519.00,A", 0x7FFF,
                     "$RATTM,,,,,,,,,,,,,,,", 1},
        ContractCase{"TMQ", [] { return std::make_unique<CNmeaTMQ>(); }, "CNmeaTMQ",
                     "$GPTMQ,7,4807.038,N,01131.000,W,123519.5,1.5,-2.25,3e2", 0x7F, "$GPTMQ,,,,,,,,,", 1}),
    NmeaTest::ContractCaseName);

// ---- TLL -------------------------------------------------------------------------

TEST(NmeaTLL, FieldsAndNames) {
    // Times are compared as seconds of the day: 12:35:19.5 is 45319.5.
    const double time = 12 * 3600 + 35 * 60 + 19.5;
    // A row holds the sentence, its mask and the values to be read. Bits follow the order of the
    // values, with a coordinate and its hemisphere sharing one. In the second row 0x37 lacks 0x8
    // for the name and 0x40 for the reference; in the last, 0x69 lacks both coordinates and the
    // five-character time.
    CheckRows<CNmeaTLL>({
        {"$RATLL,01,4807.038,N,01131.000,E,ALPHA,123519.50,T,R",
         0x7F,
         {{"target", 1.0}, {"lat", kLat}, {"lon", kLon}, {"name", "ALPHA"}, {"time", time}, {"status", Letter('T')},
          {"reference", Letter('R')}}},
        // An empty name leaves its bit clear; the fields after it are read.
        {"$RATLL,01,4807.038,S,01131.000,W,,123519.50,L,",
         0x37,
         {{"target", 1.0}, {"lat", -kLat}, {"lon", -kLon}, {"time", time}, {"status", Letter('L')}}},
        // Fifteen characters fit; a longer name is cut to its first fifteen.
        {"$RATLL,02,,,,,ABCDEFGHIJKLMNO,,,", 0x9, {{"target", 2.0}, {"name", "ABCDEFGHIJKLMNO"}}},
        {"$RATLL,02,,,,,ABCDEFGHIJKLMNOP,,,", 0x9, {{"target", 2.0}, {"name", "ABCDEFGHIJKLMNO"}}},
        {"$RATLL,02,,,,,A TARGET NAME OF 30 CHARACTERS,,,", 0x9, {{"target", 2.0}, {"name", "A TARGET NAME O"}}},
        {"$RATLL,03,,,,,X,12351,T,R", 0x69,
         {{"target", 3.0}, {"name", "X"}, {"status", Letter('T')}, {"reference", Letter('R')}}},
    });
}

// GetName fills the whole buffer of kNameSize bytes, not just the name and one zero, so a caller
// must never pass a smaller array.
TEST(NmeaTLL, NameBufferEndsInZeros) {
    // A long name, then a short one: every byte after the short name is zero,
    // and the cut name of an over-long field still ends in a zero.
    CNmeaTLL tll;
    ASSERT_EQ(DecodeInto(tll, "$RATLL,02,,,,,ABCDEFGHIJKLMNOPQRSTUVWXYZ,,,"), 1);
    char name[CNmeaTLL::kNameSize];
    // Filling with x first makes the zeros that GetName writes distinguishable from bytes it did
    // not touch.
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(tll.GetName(name));
    EXPECT_EQ(std::string(name, 15), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(name[15], '\0');

    ASSERT_EQ(DecodeInto(tll, "$RATLL,02,,,,,XY,,,"), 1);
    std::memset(name, 'x', sizeof name);
    ASSERT_TRUE(tll.GetName(name));
    // The remaining elements are zero by the rules of array initialisation, so comparing the full
    // size also catches leftovers such as the C and D of the earlier name.
    const char expected[CNmeaTLL::kNameSize] = {'X', 'Y'};
    EXPECT_EQ(std::memcmp(name, expected, sizeof name), 0);

    ASSERT_EQ(DecodeInto(tll, "$RATLL,02,,,,,,,,"), 1);
    std::memset(name, 'x', sizeof name);
    EXPECT_FALSE(tll.GetName(name));
    EXPECT_EQ(name[0], 'x') << "a clear bit writes nothing";
}

// ---- TTM -------------------------------------------------------------------------

TEST(NmeaTTM, FieldsCodeCheckAndUnitsBit) {
    // Kept apart from the code so that the rejected rows carry the same good fields and can fail
    // on the code alone.
    const std::string fields = ",11,1.5,45.0,T,12.3,270.0,R,0.8,-3.5,N,TARGET1,T,R,123519.00,A";
    // The fourth member of a row is the expected decode result, given as 0 for the refused
    // sentences. Speed units sit in field 10 but take the top bit, so field 9 has 0x100 and the
    // name in field 11 has 0x200: 0x4300 is those three together. In the last row 0x75FF is 0x7FFF
    // without 0x200 for the name and 0x800 for the reference.
    CheckRows<CNmeaTTM>({
        {"$RATTM" + fields,
         0x7FFF,
         {{"target", 11.0},       {"distance", 1.5},         {"bearing", 45.0},   {"bearingunits", Letter('T')},
          {"speed", 12.3},        {"course", 270.0},         {"courseunits", Letter('R')}, {"cpadistance", 0.8},
          {"cpatime", -3.5},      {"speedunits", Letter('N')}, {"name", "TARGET1"}, {"status", Letter('T')},
          {"reference", Letter('R')}, {"time", 12 * 3600 + 35 * 60 + 19.0}, {"acquisition", Letter('A')}}},
        // The code before the first comma must be exactly "TTM".
        {"$RAttm" + fields, 0x0, {}, 0},
        {"$RATTL" + fields, 0x0, {}, 0},
        {"$RATTM", 0x0, {}, 0},
        // The units of field 10 have bit 0x4000, between the bits of fields 9 and 11.
        {"$RATTM,,,,,,,,,,K,,,,,", 0x4000, {{"speedunits", Letter('K')}}},
        {"$RATTM,,,,,,,,,4.0,S,NAME,,,,", 0x4300, {{"cpatime", 4.0}, {"speedunits", Letter('S')}, {"name", "NAME"}}},
        // An empty name: no name bit, the rest still read.
        {"$RATTM,11,1.5,45.0,T,12.3,270.0,R,0.8,-3.5,N,,Q,,123519,M",
         0x75FF,
         {{"target", 11.0}, {"distance", 1.5}, {"bearing", 45.0}, {"bearingunits", Letter('T')}, {"speed", 12.3},
          {"course", 270.0}, {"courseunits", Letter('R')}, {"cpadistance", 0.8}, {"cpatime", -3.5},
          {"speedunits", Letter('N')}, {"status", Letter('Q')}, {"time", 12 * 3600 + 35 * 60 + 19.0},
          {"acquisition", Letter('M')}}},
    });
}

// The second sentence has an empty name, so FIRST must no longer be returned, and the caller's
// string must stay as it was.
TEST(NmeaTTM, NameIsEmptiedByEachSentence) {
    CNmeaTTM ttm;
    ASSERT_EQ(DecodeInto(ttm, "$RATTM,11,,,,,,,,,,FIRST,T,,,"), 1);
    std::string name;
    ASSERT_TRUE(ttm.GetName(name));
    EXPECT_EQ(name, "FIRST");
    ASSERT_EQ(DecodeInto(ttm, "$RATTM,11,,,,,,,,,,,T,,,"), 1);
    name = "kept";
    EXPECT_FALSE(ttm.GetName(name));
    EXPECT_EQ(name, "kept");
}

TEST(NmeaTTM, StatusText) {
    struct Case {
        const char* status;
        bool ok;
        const char* text;
    };
    // Status letters are case-sensitive, unlike the hemisphere letters: t gives Unknown and not
    // Tracking. An unknown letter still succeeds; just an empty field makes the call fail and
    // leaves the text alone.
    const Case cases[] = {
        {"L", true, "Lost"}, {"Q", true, "Querying"}, {"T", true, "Tracking"},
        {"X", true, "Unknown"}, {"t", true, "Unknown"}, {"", false, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CNmeaTTM ttm;
        ASSERT_EQ(DecodeInto(ttm, std::string("$RATTM,11,,,,,,,,,,NAME,") + c.status + ",,,"), 1);
        std::string text = "untouched";
        EXPECT_EQ(ttm.GetStatusText(text), c.ok);
        EXPECT_EQ(text, c.text);
    }
}

// ---- TMQ -------------------------------------------------------------------------

TEST(NmeaTMQ, Fields) {
    // The values accept an exponent, so 3e2 is 300. With the time refused, 0x77 is 0x7F without
    // 0x8. The last row fills field 9 alone, which is the seventh value and so has bit 0x40, as
    // each coordinate uses two fields.
    CheckRows<CNmeaTMQ>({
        {"$GPTMQ,7,4807.038,N,01131.000,W,123519.5,1.5,-2.25,3e2",
         0x7F,
         {{"number", 7.0}, {"lat", kLat}, {"lon", -kLon}, {"time", 12 * 3600 + 35 * 60 + 19.5}, {"value1", 1.5},
          {"value2", -2.25}, {"value3", 300.0}}},
        // A five-character time is no time; the three values are still read.
        {"$GPTMQ,7,4807.038,N,01131.000,W,12351,1.5,-2.25,3e2",
         0x77,
         {{"number", 7.0}, {"lat", kLat}, {"lon", -kLon}, {"value1", 1.5}, {"value2", -2.25}, {"value3", 300.0}}},
        {"$GPTMQ,,,,,,,,,0.5", 0x40, {{"value3", 0.5}}},
    });
}

}  // namespace
