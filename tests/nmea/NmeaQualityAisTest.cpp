// The quality, CBN and AIS sentences.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::Bare;
using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::ExpectFields;
using NmeaTest::Fields;
using NmeaTest::Letter;
using NmeaTest::NmeaContract;

namespace {

constexpr double kLat = 48 + 7.038 / 60;
constexpr double kLon = 11 + 31.0 / 60;

INSTANTIATE_TEST_SUITE_P(
    QualityAndAis, NmeaContract,
    ::testing::Values(
        ContractCase{"QUALProprietary", [] { return std::make_unique<CNmeaQUAL>(); }, "CNmeaQUAL",
                     "$PQUAL,X,1.5,2.5,3.5,7", 0xF, "$PQUAL,,,,,", 1},
        ContractCase{"QUALGQ", [] { return std::make_unique<CNmeaQUAL>(); }, "CNmeaQUAL",
                     "$GQQUAL,4,0.5,1.5,2.5,3.5,12,9.75", 0x7F, "$GQQUAL,,,,,,,", 1},
        ContractCase{"CBN", [] { return std::make_unique<CNmeaCBN>(); }, "CNmeaCBN",
                     "$GPCBN,1,123519.5,2,17,3.25,4807.038,N,01131.000,E,1.5,2.5,3.5,4.5", 0x3FD,
                     "$GPCBN,,,,,,,,,,,,,", 1},
        ContractCase{"AIS0x01", [] { return std::make_unique<CNmeaAIS0x01>(); }, "CNmeaAIS0x01",
                     "$AIAIS,01,0F,7F,3,FFFFFFFF,1C9C380,64,C8,167,3B,1,2,3,A", 0x1FFF, "$AIAIS,,,,,,,,,,,,,,", 1},
        ContractCase{"AIS0x09", [] { return std::make_unique<CNmeaAIS0x09>(); }, "CNmeaAIS0x09",
                     "$AIAIS,09,1A,B,DATA,C,42", 0x1F, "$AIAIS,,,,,,", 1},
        ContractCase{"AIS0x0A", [] { return std::make_unique<CNmeaAIS0x0A>(); }, "CNmeaAIS0x0A",
                     "$AIAIS,0A,20241231,235959", 0x3, "$AIAIS,,,", 1},
        ContractCase{"AIS0x0B", [] { return std::make_unique<CNmeaAIS0x0B>(); }, "CNmeaAIS0x0B",
                     "$AIAIS,0B,FE,10,64,C8,12C,190,ABCD", 0x7F, "$AIAIS,,,,,,,,", 1},
        ContractCase{"AIS0x0C", [] { return std::make_unique<CNmeaAIS0x0C>(); }, "CNmeaAIS0x0C",
                     "$AIAIS,0C,Z,1,2,3", 0xF, "$AIAIS,,,,,", 1},
        ContractCase{"AIS0x0E", [] { return std::make_unique<CNmeaAIS0x0E>(); }, "CNmeaAIS0x0E",
                     "$AIAIS,0E,3039,SEA EXPLORER,CALL1,1F,20,B", 0x77, "$AIAIS,,,,,,,", 1}),
    NmeaTest::ContractCaseName);

// ---- QUAL ------------------------------------------------------------------------

TEST(NmeaQUAL, TalkerFormsAndFieldFive) {
    CheckRows<CNmeaQUAL>({
        // The proprietary form: field 1 is not read, D is field 5.
        {"$PQUAL,X,1.5,2.5,3.5,7", 0xF, {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}, {"d", 7.0}}},
        {"$PQUAL,9,1.5,,3.5,-7", 0xD, {{"a", 1.5}, {"c", 3.5}, {"d", -7.0}}},
        {"$PQUAL,X,1.5,2.5,3.5,", 0x7, {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}}},
        {"$PQUAL,X,1.5,2.5,3.5,x7", 0x7, {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}}},
        // Field 4 is the last field: nothing closes it with a comma, so there is
        // no D (the checksum's digits "*hh" are not a value).
        {"$PQUAL,X,1.5,2.5,3.5", 0x7, {{"a", 1.5}, {"b", 2.5}, {"c", 3.5}}},
        {"$PQUAL,X,1.5,2.5,35", 0x7, {{"a", 1.5}, {"b", 2.5}, {"c", 35.0}}},
        // The "GQ" form: D, E, A, B, C, F, G.
        {"$GQQUAL,4,0.5,1.5,2.5,3.5,12,9.75", 0x7F,
         {{"d", 4.0}, {"e", 0.5}, {"a", 1.5}, {"b", 2.5}, {"c", 3.5}, {"f", 12.0}, {"g", 9.75}}},
        {"$GQQUAL,,0.5,,2.5,,12,", 0x32, {{"e", 0.5}, {"b", 2.5}, {"f", 12.0}}},
        {"$GQQUAL,4,0.5", 0x18, {{"d", 4.0}, {"e", 0.5}}},
        // Any other talker reads nothing and answers 1.
        {"$GPQUAL,4,0.5,1.5,2.5,3.5,12,9.75", 0x0, {}},
        {"$IIQUAL,X,1.5,2.5,3.5,7", 0x0, {}},
    });
}

TEST(NmeaQUAL, ProprietaryEndingAfterFieldFourNeverReadsPastTheText) {
    // With and without a checksum. The digits after '*' are decimal ones here
    // so that a read that reached them would set D.
    std::string body;
    for (int k = 0; k < 100; ++k) {
        body = "$PQUAL,X,1.5,2.5,3." + std::to_string(k);
        if (NmeaTest::Hex2(NmeaTest::Xor(body)).find_first_not_of("0123456789") == std::string::npos) break;
    }
    ASSERT_EQ(NmeaTest::Hex2(NmeaTest::Xor(body)).find_first_not_of("0123456789"), std::string::npos);
    for (const std::string& text : {NmeaTest::Framed(body), Bare(body)}) {
        SCOPED_TRACE(text);
        CNmea0183 sentence(true);
        sentence.SetSentence(text);
        ASSERT_EQ(sentence.GetTalkerId(), NMEA_TALKER_PROPRIETARY);
        CNmeaQUAL qual;
        EXPECT_EQ(qual.Decode(sentence), 1);
        std::int32_t d = -5;
        EXPECT_FALSE(qual.GetValueD(d));
        EXPECT_EQ(d, -5);
        double c = 0;
        EXPECT_TRUE(qual.GetValueC(c));
    }
    // The text held exactly, with nothing after it: no read past its end.
    const std::string bare = Bare(body);
    CNmea0183 sentence(true);
    sentence.SetSentence(bare.data(), bare.size());
    CNmeaQUAL qual;
    EXPECT_EQ(qual.Decode(sentence), 1);
    EXPECT_EQ(qual.GetFieldFlags(), 0x7u);
}

// ---- CBN -------------------------------------------------------------------------

TEST(NmeaCBN, SkipsFieldsOneAndThree) {
    const double time = 12 * 3600 + 35 * 60 + 19.5;
    CheckRows<CNmeaCBN>({
        {"$GPCBN,1,123519.5,2,17,3.25,4807.038,N,01131.000,E,1.5,2.5,3.5,4.5", 0x3FD,
         {{"time", time}, {"f4", 17.0}, {"f5", 3.25}, {"lat", kLat}, {"lon", kLon}, {"f10", 1.5}, {"f11", 2.5},
          {"f12", 3.5}, {"f13", 4.5}}},
        // Fields 1 and 3 are never read, whatever they hold; hemispheres turn the sign.
        {"$GPCBN,123519.5,x,999,17,,4807.038,S,01131.000,W,,,,", 0x34, {{"f4", 17.0}, {"lat", -kLat}, {"lon", -kLon}}},
        {"$GPCBN,,,,,,,,,,,,,4.5", 0x200, {{"f13", 4.5}}},
        // A short time is no time; the rest still reads.
        {"$GPCBN,1,12351,2,17", 0x4, {{"f4", 17.0}}},
    });
}

// ---- AIS -------------------------------------------------------------------------

TEST(NmeaAIS, MessageTypeOfFieldOneMustBeTheClasses) {
    // A 0x0B sentence offered to the 0x01 class, and the other way round.
    CNmeaAIS0x01 ais01;
    EXPECT_EQ(DecodeInto(ais01, "$AIAIS,0B,FE,10,64,C8,12C,190,ABCD"), 0);
    EXPECT_EQ(ais01.GetFieldFlags(), 0u);
    CNmeaAIS0x0B ais0b;
    EXPECT_EQ(DecodeInto(ais0b, "$AIAIS,01,0F,7F,3,FFFFFFFF,1C9C380,64,C8,167,3B,1,2,3,A"), 0);
    EXPECT_EQ(ais0b.GetFieldFlags(), 0u);
    // The sentence id holds for every message type: the class decides.
    CNmea0183 sentence(true);
    EXPECT_EQ(sentence.SetSentence(NmeaTest::Framed("$AIAIS,0B,FE")), NMEA_SENTENCE_AIS);
    EXPECT_EQ(sentence.GetAisMessageType(), 0x0B);
    // A missing or unreadable field 1 does not reject the sentence.
    CheckRows<CNmeaAIS0x01>({
        {"$AIAIS,,0F", 0x1, {{"f2", 15.0}}},
        {"$AIAIS,ZZ,0F", 0x1, {{"f2", 15.0}}},
        {"$AIAIS,1,0F", 0x1, {{"f2", 15.0}}},
    });
}

TEST(NmeaAIS0x01, RangesAndEncodings) {
    const std::string tail = ",,3,0,0,0,0,0,0,0,0,0,A";
    CheckRows<CNmeaAIS0x01>({
        {"$AIAIS,01,0F,7F,3,FFFFFFFF,1C9C380,64,C8,167,3B,1,2,3,A", 0x1FFF,
         {{"f2", 15.0}, {"f3", 127.0}, {"f4", 3.0}, {"f5", -1.0 / 600000}, {"f6", 50.0}, {"f7", 10.0},
          {"f8", 20.0}, {"f9", 359.0}, {"f10", 59.0}, {"f11", 1.0}, {"f12", 2.0}, {"f13", 3.0},
          {"f14", Letter('A')}}},
        // Rate of turn: a signed byte; -128 (0x80) is "not available".
        {"$AIAIS,01,,80", 0x0, {}},
        {"$AIAIS,01,,FF", 0x2, {{"f3", -1.0}}},
        {"$AIAIS,01,,81", 0x2, {{"f3", -127.0}}},
        // Only 128 to 255 wrap: 0x100 is 256 - 256.
        {"$AIAIS,01,,100", 0x2, {{"f3", 0.0}}},
        // True heading below 360, time stamp second below 60.
        {"$AIAIS,01,,,,,,,,168,3C", 0x0, {}},
        {"$AIAIS,01,,,,,,,,0,0", 0x180, {{"f9", 0.0}, {"f10", 0.0}}},
        // Positions in 1/10000 minute, two's complement.
        {"$AIAIS,01,,,,FFFFFFFF,80000000", 0x18, {{"f5", -1.0 / 600000}, {"f6", -2147483648.0 / 600000}}},
        {"$AIAIS,01,,,,3C,-3C", 0x18, {{"f5", 60.0 / 600000}, {"f6", -60.0 / 600000}}},
        // hex16: the lower 16 bits without sign, then tenths.
        {"$AIAIS,01,,,,,,1FFFF,FFFFFFFF", 0x60, {{"f7", 6553.5}, {"f8", 6553.5}}},
        {"$AIAIS,01,,,,,,,,10168", 0x0, {}},
        // Eight digits are the int32's two's complement.
        {"$AIAIS,01,FFFFFFFE" + tail, 0x1FFD,
         {{"f2", -2.0}, {"f4", 3.0}, {"f5", 0.0}, {"f6", 0.0}, {"f7", 0.0}, {"f8", 0.0}, {"f9", 0.0},
          {"f10", 0.0}, {"f11", 0.0}, {"f12", 0.0}, {"f13", 0.0}, {"f14", Letter('A')}}},
        // Not hexadecimal: only that field's bit clear.
        {"$AIAIS,01,XY,7F,G", 0x2, {{"f3", 127.0}}},
    });
}

TEST(NmeaAIS0x09, DataBytesAndCharacters) {
    CheckRows<CNmeaAIS0x09>({
        {"$AIAIS,09,1A,B,DATA,C,42", 0x1F,
         {{"f2", 26.0}, {"f3", Letter('B')}, {"data", "DATA"}, {"f5", Letter('C')}, {"f6", 42.0}}},
        // Field 6 is decimal.
        {"$AIAIS,09,,,X,,1A", 0x14, {{"data", "X"}, {"f6", 1.0}}},
        {"$AIAIS,09,,,,,", 0x0, {}},
    });
    // The array is resized to the bytes, whatever it held.
    CNmeaAIS0x09 ais;
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,09,1A,B,\x7F 0@z,C,42"), 1);
    CByteArray data(100, 0xEE);
    ASSERT_TRUE(ais.GetData(data));
    EXPECT_EQ(data, (CByteArray{0x7F, ' ', '0', '@', 'z'}));
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,09,1A,B,,C,42"), 1);
    EXPECT_FALSE(ais.GetData(data));
    EXPECT_EQ(data.size(), 5u) << "a clear bit writes nothing";
}

TEST(NmeaAIS0x0A, DateAndTimeWithGetDateTime) {
    CheckRows<CNmeaAIS0x0A>({
        {"$AIAIS,0A,20241231,235959", 0x3, {{"date", 20241231.0}, {"time", 23 * 3600 + 59 * 60 + 59.0}}},
        // A date of zeros; a time of 99s: the date written, GetDateTime false.
        {"$AIAIS,0A,00000000,235959", 0x2, {}},
        {"$AIAIS,0A,20241231,999999", 0x1, {{"date", 20241231.0}}},
        {"$AIAIS,0A,20240031,990000", 0x0, {}},
        {"$AIAIS,0A,20241231,120099", 0x1, {{"date", 20241231.0}}},
        {"$AIAIS,0A,2024,1200", 0x0, {}},
    });
    CNmeaAIS0x0A ais;
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,0A,20241231,999999"), 1);
    std::int32_t y = 0, mo = 0, d = 0, h = -1, mi = -1, s = -1;
    EXPECT_FALSE(ais.GetDateTime(y, mo, d, h, mi, s));
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20241231);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(mi, -1);
    EXPECT_EQ(s, -1);
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,0A,00000000,235959"), 1);
    y = mo = d = -1;
    EXPECT_FALSE(ais.GetDateTime(y, mo, d, h, mi, s));
    EXPECT_EQ(y, -1);
    EXPECT_EQ(h, -1) << "without a date nothing is written";
}

TEST(NmeaAIS0x0B, NumbersBelow255AndTenths) {
    CheckRows<CNmeaAIS0x0B>({
        {"$AIAIS,0B,FE,10,64,C8,12C,190,ABCD", 0x7F,
         {{"f2", 254.0}, {"f3", 16.0}, {"f4", 10.0}, {"f5", 20.0}, {"f6", 30.0}, {"f7", 40.0}, {"f8", 43981.0}}},
        {"$AIAIS,0B,FF,FF,1,,,3,", 0x24, {{"f4", static_cast<double>(0.1f)}, {"f7", static_cast<double>(0.3f)}}},
        {"$AIAIS,0B,FF,0,,,,,-1", 0x42, {{"f3", 0.0}, {"f8", -1.0}}},
    });
}

TEST(NmeaAIS0x0C, CharacterAndNumbers) {
    CheckRows<CNmeaAIS0x0C>({
        {"$AIAIS,0C,Z,1,2,3", 0xF, {{"f2", Letter('Z')}, {"f3", 1.0}, {"f4", 2.0}, {"f5", 3.0}}},
        {"$AIAIS,0C,,FFFFFFFF,,10", 0xA, {{"f3", -1.0}, {"f5", 16.0}}},
    });
}

TEST(NmeaAIS0x0E, FillCharactersAndHexadecimalFields) {
    const std::string fill20(20, '@'), fill7(7, '@');
    CheckRows<CNmeaAIS0x0E>({
        {"$AIAIS,0E,3039,SEA EXPLORER,CALL1,1F,20,B", 0x77,
         {{"f2", 12345.0}, {"name", "SEA EXPLORER"}, {"callsign", "CALL1"}, {"f5", 31.0}, {"f6", 32.0},
          {"f7", Letter('B')}}},
        // Fill only: stored, but the bits stay clear.
        {"$AIAIS,0E,1," + fill20 + "," + fill7 + ",A,B,C", 0x71,
         {{"f2", 1.0}, {"f5", 10.0}, {"f6", 11.0}, {"f7", Letter('C')}}},
        // Other lengths of fill are names.
        {"$AIAIS,0E,," + std::string(19, '@') + "," + std::string(8, '@') + ",,,", 0x6,
         {{"name", std::string(19, '@')}, {"callsign", std::string(8, '@')}}},
        {"$AIAIS,0E,,NAME@@@@@@@@@@@@@@@@,AB@@@@@,ff,FFFFFFFF,", 0x36,
         {{"name", "NAME@@@@@@@@@@@@@@@@"}, {"callsign", "AB@@@@@"}, {"f5", 255.0}, {"f6", -1.0}}},
        // Fields 5 and 6 are hexadecimal: "G" is no number.
        {"$AIAIS,0E,,,,G,1A,", 0x20, {{"f6", 26.0}}},
    });
    // The fill name replaces the earlier name, though only its bit says it counts.
    CNmeaAIS0x0E ais;
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,0E,1,FIRST,CALL,,,"), 1);
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,0E,1," + fill20 + ",CALL,,,"), 1);
    std::string name = "kept";
    EXPECT_FALSE(ais.GetName(name));
    EXPECT_EQ(name, "kept");
    ASSERT_EQ(DecodeInto(ais, "$AIAIS,0E,1,,CALL,,,"), 1);
    EXPECT_FALSE(ais.GetName(name));
}

}  // namespace
