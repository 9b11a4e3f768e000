// The tide, text, attitude-report, transducer and route sentences and the
// XDR and RRT writers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nmea/NmeaRRT.h"
#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::ExpectFields;
using NmeaTest::ExpectWrittenSentence;
using NmeaTest::Framed;
using NmeaTest::Letter;
using NmeaTest::NmeaContract;
using NmeaTest::Row;

namespace {

INSTANTIATE_TEST_SUITE_P(
    ReportsAndTransducers, NmeaContract,
    ::testing::Values(
        ContractCase{"TID", [] { return std::make_unique<CNmeaTID>(); }, "CNmeaTID",
                     "$SPTID,012,15122026,123456,1.234,M,0,12.6,V,1013.2,hPA", 0x7F, "$SPTID,,,,,,,,,,", 1},
        ContractCase{"TXT", [] { return std::make_unique<CNmeaTXT>(); }, "CNmeaTXT", "$GPTXT,01,01,ANTENNA OK", 0x7,
                     "$GPTXT,,,", 1},
        // The unit is the one field whose emptiness sets its bit.
        ContractCase{"XDR", [] { return std::make_unique<CNmeaXDR>(); }, "CNmeaXDR", "$IIXDR,C,19.52,C,TEMP", 0xF,
                     "$IIXDR,,,,", 1, CNmeaXDR::kUnit}),
    NmeaTest::ContractCaseName);

// ---- TID -------------------------------------------------------------------------

TEST(NmeaTID, FieldWidthsAndUnits) {
    const std::string tail = ",15122026,123456,1.234,M,0,12.6,V,1013.2,";
    const NmeaTest::Fields all = {{"station", 12.0}, {"date", 20261215.0}, {"time", 12 * 3600 + 34 * 60 + 56.0},
                                  {"level", 1.234},  {"status", 0.0},      {"voltage", 12.6},
                                  {"pressure", 1013.2}};
    NmeaTest::Fields noStation = all, noPressure = all;
    noStation.erase("station");
    noPressure.erase("pressure");
    CheckRows<CNmeaTID>({
        {"$SPTID,012" + tail + "hPA", 0x7F, all},
        // A two-character station: its bit clear, the other fields decoded.
        {"$SPTID,12" + tail + "hPA", 0x7E, noStation},
        {"$SPTID,0012" + tail + "hPA", 0x7E, noStation},
        // The pressure unit is exactly "hPA".
        {"$SPTID,012" + tail + "hPa", 0x3F, noPressure},
        {"$SPTID,012" + tail + "HPA", 0x3F, noPressure},
        {"$SPTID,012" + tail + "hP", 0x3F, noPressure},
        // Date and time only at their exact widths; level and voltage with their letters.
        {"$SPTID,012,151226,1234567,1.234,m,1,12.6,v,1013.2,hPA", 0x51,
         {{"station", 12.0}, {"status", 1.0}, {"pressure", 1013.2}}},
        {"$SPTID,,,,-0.25,M,,,,,", 0x8, {{"level", -0.25}}},
    });
}

// ---- TXT -------------------------------------------------------------------------

TEST(NmeaTXT, NumbersAndText) {
    CheckRows<CNmeaTXT>({
        {"$GPTXT,01,01,ANTENNA OK", 0x7, {{"count", 1.0}, {"number", 1.0}, {"text", "ANTENNA OK"}}},
        // Field 3 is the text; what follows it is not read.
        {"$GPTXT,02,01,02,u-blox ag", 0x7, {{"count", 2.0}, {"number", 1.0}, {"text", "02"}}},
        {"$GPTXT,a,2,", 0x2, {{"number", 2.0}}},
        {"$GPTXT,,,HELLO", 0x4, {{"text", "HELLO"}}},
    });
}

// ---- RDID ------------------------------------------------------------------------

TEST(NmeaRDID, AnswersItsBitsWithoutChecksumTest) {
    CheckRows<CNmeaRDID>({
        {"$PRDID,-1.50,2.25,274.10", 0x7, {{"pitch", -1.5}, {"roll", 2.25}, {"heading", 274.1}}, 7},
        {"$PRDID", 0x0, {}, 0},
        {"$PRDID,,,", 0x0, {}, 0},
        {"$PRDID,,2.25,", 0x2, {{"roll", 2.25}}, 2},
        {"$PRDID,1.0,,x", 0x1, {{"pitch", 1.0}}, 1},
    });

    // A wrong checksum does not stop it.
    CNmea0183 sentence(true);
    ASSERT_EQ(sentence.SetSentence("$PRDID,-1.50,2.25,274.10*00\r\n"), NMEA_SENTENCE_RDID);
    ASSERT_FALSE(sentence.IsChecksumValid());
    CNmeaRDID rdid;
    EXPECT_EQ(rdid.Decode(sentence), 7);
    double heading = 0;
    ASSERT_TRUE(rdid.GetHeading(heading));
    EXPECT_DOUBLE_EQ(heading, 274.1);

    const auto* cls = rdid.GetRuntimeClass();
    EXPECT_STREQ(cls->className, "CNmeaRDID");
    EXPECT_EQ(cls->baseClass, CNmeaBase::GetThisClass());
}

// ---- XDR -------------------------------------------------------------------------

TEST(NmeaXDR, FirstMeasurementAndEmptyUnit) {
    CheckRows<CNmeaXDR>({
        {"$IIXDR,C,19.52,C,TEMP", 0xF,
         {{"type", Letter('C')}, {"value", 19.52}, {"unit", Letter('C')}, {"name", "TEMP"}}},
        // An empty unit field is the unit 0, with its bit set.
        {"$IIXDR,C,19.52,,TEMP", 0xF,
         {{"type", Letter('C')}, {"value", 19.52}, {"unit", Letter('\0')}, {"name", "TEMP"}}},
        // Only the first quadruple is read.
        {"$IIXDR,P,1.02,B,BARO,C,19.5,C,TEMP", 0xF,
         {{"type", Letter('P')}, {"value", 1.02}, {"unit", Letter('B')}, {"name", "BARO"}}},
        {"$IIXDR,,19.52,C,", 0x6, {{"value", 19.52}, {"unit", Letter('C')}}},
        // A sentence that ends before the unit field has no unit.
        {"$IIXDR,C,19.52", 0x3, {{"type", Letter('C')}, {"value", 19.52}}},
    });
}

TEST(NmeaXDR, FormatDecodesAgainWithoutNulBytes) {
    struct Case {
        const char* body;
        const char* written;
        NmeaTest::Fields again;  // the written sentence decoded
    };
    const Case cases[] = {
        {"$IIXDR,C,19.52,C,TEMP", "$WIXDR,C,19.52,C,TEMP",
         {{"type", Letter('C')}, {"value", 19.52}, {"unit", Letter('C')}, {"name", "TEMP"}}},
        {"$IIXDR,A,-2.456,D,PITCH", "$WIXDR,A,-2.46,D,PITCH",
         {{"type", Letter('A')}, {"value", -2.46}, {"unit", Letter('D')}, {"name", "PITCH"}}},
        // The unit 0 of an empty unit field goes out as an empty field and
        // comes back as the unit 0 with its bit set.
        {"$IIXDR,C,19.52,,TEMP", "$WIXDR,C,19.52,,TEMP",
         {{"type", Letter('C')}, {"value", 19.52}, {"unit", Letter('\0')}, {"name", "TEMP"}}},
        // Members never read are written as they are: 0 and empty.
        {"$IIXDR,,,,", "$WIXDR,,0.00,,", {{"value", 0.0}, {"unit", Letter('\0')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmeaXDR xdr;
        ASSERT_EQ(DecodeInto(xdr, c.body), 1);
        const std::string text = xdr.Format("WI");
        EXPECT_EQ(text, Framed(c.written));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_XDR);
        CNmeaXDR again;
        ASSERT_EQ(again.Decode(written), 1);
        ExpectFields(NmeaTest::Read(again), c.again);
    }
    EXPECT_EQ(CNmeaXDR().Format("II"), Framed("$IIXDR,,0.00,,"));
}

// ---- RRT -------------------------------------------------------------------------

struct RrtValues {
    int kind;
    std::string first, second, third;
    int firstState, secondState;
};

void ExpectRrt(const CNmeaRRT& rrt, const RrtValues& v) {
    EXPECT_EQ(rrt.GetMessageKind(), v.kind);
    EXPECT_EQ(rrt.GetFirstText(), v.first);
    EXPECT_EQ(rrt.GetSecondText(), v.second);
    EXPECT_EQ(rrt.GetThirdText(), v.third);
    EXPECT_EQ(rrt.GetFirstState(), v.firstState);
    EXPECT_EQ(rrt.GetSecondState(), v.secondState);
    EXPECT_EQ(rrt.GetFieldFlags(), 0u) << "RRT keeps no presence bits";
}

TEST(NmeaRRT, DecodeKeepsMembersOfEmptyFields) {
    const std::string text35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    ASSERT_EQ(text35.size(), 35u);
    struct Case {
        std::string body;
        int result;
        RrtValues after;  // decoded in turn into one object
    };
    const std::vector<Case> cases = {
        {"$ECRRT,A,ROUTE ONE,WAYPOINT 7,LEG 3,E,P", 1, {1, "ROUTE ONE", "WAYPOINT 7", "LEG 3", 2, 3}},
        // Empty fields keep what was there.
        {"$ECRRT,,,,,,", 1, {1, "ROUTE ONE", "WAYPOINT 7", "LEG 3", 2, 3}},
        {"$ECRRT,Q,,NEW,,A,", 1, {2, "ROUTE ONE", "NEW", "LEG 3", 1, 3}},
        // Texts are cut to 30, 20 and 10 characters.
        {"$ECRRT,X," + text35 + "," + text35 + "," + text35 + ",X,N", 1,
         {0, text35.substr(0, 30), text35.substr(0, 20), text35.substr(0, 10), 0, 4}},
        {"$ECRRT,A,,,,E,V", 1, {1, text35.substr(0, 30), text35.substr(0, 20), text35.substr(0, 10), 2, 2}},
        {"$ECRRT,A,,,,,Z", 1, {1, text35.substr(0, 30), text35.substr(0, 20), text35.substr(0, 10), 2, 0}},
    };
    CNmeaRRT rrt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(DecodeInto(rrt, c.body), c.result);
        ExpectRrt(rrt, c.after);
    }
    // A wrong checksum is refused and changes nothing.
    CNmea0183 bad(true);
    bad.SetSentence("$ECRRT,Q,OTHER,OTHER,OTHER,A,A*00\r\n");
    EXPECT_EQ(rrt.Decode(bad), 0);
    ExpectRrt(rrt, cases.back().after);

    EXPECT_STREQ(rrt.GetRuntimeClass()->className, "CNmeaRRT");
    EXPECT_EQ(rrt.GetRuntimeClass()->baseClass, CNmeaBase::GetThisClass());
    EXPECT_EQ(rrt.GetText(), "");
}

TEST(NmeaRRT, SettersCutAndFormatDecodesAgain) {
    const std::string long40(40, 'L');
    CNmeaRRT rrt;
    rrt.SetFirstText(long40);
    rrt.SetSecondText(long40);
    rrt.SetThirdText(long40);
    ExpectRrt(rrt, {0, std::string(30, 'L'), std::string(20, 'L'), std::string(10, 'L'), 0, 0});
    // Set may be given the object's own texts, here rotated.
    rrt.Set(1, "FIRST", "SECOND", "THIRD", 1, 2);
    rrt.Set(rrt.GetMessageKind(), rrt.GetThirdText(), rrt.GetFirstText(), rrt.GetSecondText(), 2, 1);
    ExpectRrt(rrt, {1, "THIRD", "FIRST", "SECOND", 2, 1});

    struct Case {
        RrtValues set;
        const char* written;
    };
    const Case cases[] = {
        {{1, "ROUTE ONE", "WAYPOINT 7", "LEG 3", 2, 3}, "$ECRRT,A,ROUTE ONE,WAYPOINT 7,LEG 3,E,P"},
        {{2, "R", "W", "L", 1, 1}, "$ECRRT,Q,R,W,L,A,A"},
        {{2, "R", "W", "L", 1, 2}, "$ECRRT,Q,R,W,L,A,V"},
        {{1, "R", "W", "L", 1, 4}, "$ECRRT,A,R,W,L,A,N"},
        // Kind 0 (or any other) is written 'M'; states out of range are empty.
        {{0, "R", "W", "L", 0, 0}, "$ECRRT,M,R,W,L,,"},
        {{7, "", "", "", 3, -1}, "$ECRRT,M,,,,,"},
        {{1, long40, long40, long40, 1, 1},
         "$ECRRT,A,LLLLLLLLLLLLLLLLLLLLLLLLLLLLLL,LLLLLLLLLLLLLLLLLLLL,LLLLLLLLLL,A,A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CNmeaRRT out;
        out.Set(c.set.kind, c.set.first, c.set.second, c.set.third, c.set.firstState, c.set.secondState);
        const std::string text = out.Format("EC");
        EXPECT_EQ(text, Framed(c.written));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_RRT);
        CNmeaRRT again;
        ASSERT_EQ(again.Decode(written), 1);
        // What the writer cannot say reads back as 0: kind 'M', empty states.
        auto known = [](int code, int count) { return code >= 1 && code <= count ? code : 0; };
        ExpectRrt(again, {known(out.GetMessageKind(), 2), out.GetFirstText(), out.GetSecondText(), out.GetThirdText(),
                          known(out.GetFirstState(), 2), known(out.GetSecondState(), 4)});
    }

    // Kind 'X' read, written back as 'M'; a 35-character first text written as its first 30.
    CNmeaRRT rrt2;
    ASSERT_EQ(DecodeInto(rrt2, "$ECRRT,X,ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678,B,C,A,A"), 1);
    EXPECT_EQ(rrt2.Format("EC"), Framed("$ECRRT,M,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123,B,C,A,A"));
}

}  // namespace
