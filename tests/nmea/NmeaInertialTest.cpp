// The "$PIXSE" inertial-system sentences.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::ExpectFields;
using NmeaTest::Framed;
using NmeaTest::NmeaContract;

namespace {

// These tests decode "$PIXSE" sentences and check results, field bits and values. Most of the
// classes give each number its own bit, and an empty field clears just that bit. Two keep state
// outside the bits: CNmeaPhinsATT holds a heave that outlives the sentence it came from, and
// CNmeaPhinsSTATUS holds a word that unreadable input leaves alone. Their tables run through a
// single object, so the order of the rows matters.
INSTANTIATE_TEST_SUITE_P(
    Inertial, NmeaContract,
    ::testing::Values(
        ContractCase{"PhinsATT", [] { return std::make_unique<CNmeaPhinsATT>(); }, "CNmeaPhinsATT",
                     "$PIXSE,ATITUD,-1.25,2.5", 0x3, "$PIXSE,,,", 1},
        ContractCase{"PhinsPOS", [] { return std::make_unique<CNmeaPhinsPOS>(); }, "CNmeaPhinsPOS",
                     "$PIXSE,POSITI,48.1173,11.5167,545.4", 0x7, "$PIXSE,,,,", 1},
        ContractCase{"PhinsSPD", [] { return std::make_unique<CNmeaPhinsSPD>(); }, "CNmeaPhinsSPD",
                     "$PIXSE,SPEED_,1.5,-2.5,0.125", 0x7, "$PIXSE,,,,", 1},
        ContractCase{"PhinsSTDPOS", [] { return std::make_unique<CNmeaPhinsSTDPOS>(); }, "CNmeaPhinsSTDPOS",
                     "$PIXSE,STDPOS,0.5,0.25,1.5", 0x7, "$PIXSE,,,,", 1},
        ContractCase{"PhinsSTDSPD", [] { return std::make_unique<CNmeaPhinsSTDSPD>(); }, "CNmeaPhinsSTDSPD",
                     "$PIXSE,STDSPD,0.01,0.02,0.03", 0x7, "$PIXSE,,,,", 1},
        ContractCase{"PhinsSTDHRP", [] { return std::make_unique<CNmeaPhinsSTDHRP>(); }, "CNmeaPhinsSTDHRP",
                     "$PIXSE,STDHRP,0.1,0.01,0.02", 0x7, "$PIXSE,,,,", 1},
        ContractCase{"PhinsSTATUS", [] { return std::make_unique<CNmeaPhinsSTATUS>(); }, "CNmeaPhinsSTATUS",
                     "$PIXSE,STATUS,000000A1", 0x0, "$PIXSE,,", 1}),
    NmeaTest::ContractCaseName);

TEST(NmeaPhinsATT, HeavePersistsAcrossSentences) {
    // One step: the sentence, the result and bits Decode must give, and everything the object must
    // report afterwards. A value missing from the list must not be readable.
    struct Step {
        std::string body;
        int result;
        std::uint32_t flags;
        NmeaTest::Fields after;  // decoded in turn into one object
    };
    // Heave has no bit, so a good heave sentence returns 1 with flags 0x0, and it clears the roll
    // and pitch of the sentence before. Other sub-identifiers are read as attitude: the lower-case
    // "heave_" row yields roll 0.1 and pitch 0.2, and its 0.5 is ignored.
    const Step steps[] = {
        {"$PIXSE,ATITUD,-1.25,2.5", 1, 0x3, {{"roll", -1.25}, {"pitch", 2.5}}},
        {"$PIXSE,HEAVE_,0.1,0.2,-0.35", 1, 0x0, {{"heave", -0.35}}},
        // An attitude sentence after a heave sentence: the heave still reported.
        {"$PIXSE,ATITUD,3.5,-4.0", 1, 0x3, {{"roll", 3.5}, {"pitch", -4.0}, {"heave", -0.35}}},
        // An empty second or third field: 0, and the heave kept.
        {"$PIXSE,HEAVE_,0.1,,0.5", 0, 0x0, {{"heave", -0.35}}},
        {"$PIXSE,HEAVE_,,0.2,0.5", 0, 0x0, {{"heave", -0.35}}},
        // A missing, empty or unreadable heave field keeps the earlier heave.
        {"$PIXSE,HEAVE_,0.1,0.2", 1, 0x0, {{"heave", -0.35}}},
        {"$PIXSE,HEAVE_,0.1,0.2,", 1, 0x0, {{"heave", -0.35}}},
        {"$PIXSE,HEAVE_,0.1,0.2,x", 1, 0x0, {{"heave", -0.35}}},
        {"$PIXSE,HEAVE_,0.1,0.2,1.75", 1, 0x0, {{"heave", 1.75}}},
        // Only the exact upper-case prefix is a heave sentence.
        {"$PIXSE,heave_,0.1,0.2,0.5", 1, 0x3, {{"roll", 0.1}, {"pitch", 0.2}, {"heave", 1.75}}},
    };
    CNmeaPhinsATT att;
    double heave = 0;
    EXPECT_FALSE(att.GetHeave(heave)) << "no heave before a heave sentence";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        EXPECT_EQ(DecodeInto(att, step.body), step.result);
        EXPECT_EQ(att.GetFieldFlags(), step.flags);
        ExpectFields(NmeaTest::Read(att), step.after);
    }
    // A wrong checksum clears roll and pitch, not the heave.
    CNmea0183 bad(true);
    // 9.0 differs from the stored 1.75, so a heave taken in spite of the checksum would show.
    bad.SetSentence("$PIXSE,HEAVE_,0.1,0.2,9.0*00\r\n");
    EXPECT_EQ(att.Decode(bad), 0);
    ExpectFields(NmeaTest::Read(att), {{"heave", 1.75}});
}

TEST(NmeaPhinsATT, DecodeHeaveAloneSkipsPrefixChecksumAndFlags) {
    CNmeaPhinsATT att;
    // Roll and pitch are set first so that there is something to lose: Decode would clear them on
    // a heave sentence, DecodeHeave must not.
    ASSERT_EQ(DecodeInto(att, "$PIXSE,ATITUD,-1.25,2.5"), 1);
    // Any sub-identifier, a wrong checksum: read all the same, roll and pitch kept.
    CNmea0183 sentence(true);
    sentence.SetSentence("$PIXSE,ATITUD,0.1,0.2,0.75*00\r\n");
    ASSERT_FALSE(sentence.IsChecksumValid());
    EXPECT_EQ(att.DecodeHeave(sentence), 1);
    ExpectFields(NmeaTest::Read(att), {{"roll", -1.25}, {"pitch", 2.5}, {"heave", 0.75}});
    sentence.SetSentence(Framed("$PIXSE,HEAVE_,0.1,,0.5"));
    // The empty field is refused as in Decode: the result is 0 and the 0.5 behind it does not
    // replace 0.75.
    EXPECT_EQ(att.DecodeHeave(sentence), 0);
    ExpectFields(NmeaTest::Read(att), {{"roll", -1.25}, {"pitch", 2.5}, {"heave", 0.75}});
}

TEST(NmeaPhins, EmptyFieldLeavesOnlyItsBitClear) {
    // Latitude, longitude and altitude have the bits 0x1, 0x2 and 0x4. Unreadable text counts like
    // an empty field, so the last row keeps the latitude alone.
    CheckRows<CNmeaPhinsPOS>({
        {"$PIXSE,POSITI,48.1173,11.5167,545.4", 0x7, {{"lat", 48.1173}, {"lon", 11.5167}, {"alt", 545.4}}},
        {"$PIXSE,POSITI,,11.5167,545.4", 0x6, {{"lon", 11.5167}, {"alt", 545.4}}},
        {"$PIXSE,POSITI,48.1173,,545.4", 0x5, {{"lat", 48.1173}, {"alt", 545.4}}},
        {"$PIXSE,POSITI,48.1173,x,", 0x1, {{"lat", 48.1173}}},
    });
    CheckRows<CNmeaPhinsSPD>({
        {"$PIXSE,SPEED_,1.5,-2.5,0.125", 0x7, {{"v1", 1.5}, {"v2", -2.5}, {"v3", 0.125}}},
        {"$PIXSE,SPEED_,1.5,,0.125", 0x5, {{"v1", 1.5}, {"v3", 0.125}}},
    });
    // The standard deviations are held as float. 0.02f widened to double is not equal to 0.02, so
    // the expected values have to go through float too.
    CheckRows<CNmeaPhinsSTDSPD>({
        {"$PIXSE,STDSPD,,0.02,0.03", 0x6, {{"v2", static_cast<double>(0.02f)}, {"v3", static_cast<double>(0.03f)}}},
    });
    CheckRows<CNmeaPhinsSTDHRP>({
        {"$PIXSE,STDHRP,0.1,,0.02", 0x5, {{"heading", static_cast<double>(0.1f)}, {"pitch", static_cast<double>(0.02f)}}},
    });
}

TEST(NmeaPhins, StandardDeviationsInSinglePrecision) {
    CNmeaPhinsSTDPOS stdpos;
    ASSERT_EQ(DecodeInto(stdpos, "$PIXSE,STDPOS,0.1234567890123,2.5,"), 1);
    float value = 0;
    ASSERT_TRUE(stdpos.GetLatitudeSigma(value));
    // Equal to the float literal and, on the next line, unequal to the double: together they show
    // that the value really was narrowed.
    EXPECT_EQ(value, 0.1234567890123f);
    EXPECT_NE(static_cast<double>(value), 0.1234567890123);
    value = -1;
    EXPECT_FALSE(stdpos.GetAltitudeSigma(value));
    EXPECT_EQ(value, -1);

    CNmeaPhinsSTDSPD stdspd;
    ASSERT_EQ(DecodeInto(stdspd, "$PIXSE,STDSPD,0.1234567890123,,"), 1);
    ASSERT_TRUE(stdspd.GetSpeedSigma1(value));
    EXPECT_EQ(value, 0.1234567890123f);
}

TEST(NmeaPhinsSTATUS, HexadecimalWordWithoutBits) {
    struct Case {
        const char* body;
        std::uint32_t word;  // decoded in turn into one object
    };
    // The word is hexadecimal, takes letters of either case and may have fewer than eight digits.
    // Rows two and three expect the 0xA1 left by the first row, and the last row shows that a zero
    // is stored and not taken for a missing value.
    const Case cases[] = {
        {"$PIXSE,STATUS,00A1", 0xA1},
        {"$PIXSE,STATUS,", 0xA1},           // empty: unchanged
        {"$PIXSE,STATUS,zz", 0xA1},         // unreadable: unchanged
        {"$PIXSE,STATUS,8000ff01", 0x8000FF01},
        {"$PIXSE,STATUS,00000000", 0x0},
    };
    CNmeaPhinsSTATUS status;
    EXPECT_EQ(status.GetStatusWord(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The result is 1 and the flags are 0 whether or not the word was readable, so neither
        // tells a caller if the word is new.
        EXPECT_EQ(DecodeInto(status, c.body), 1);
        EXPECT_EQ(status.GetStatusWord(), c.word);
        EXPECT_EQ(status.GetFieldFlags(), 0u);
    }
}

}  // namespace
