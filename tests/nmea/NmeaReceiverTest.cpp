// The receiver position and attitude sentences: LLQ, GGK, BLM, SVI, Javad
// ATT and PPU, ADNav ATT and VN YCM.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The readers before the contract: its templates find them by ordinary lookup.
#include "tests/nmea/NmeaReceiverReaders.h"
#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::ExpectFields;
using NmeaTest::Fields;
using NmeaTest::Framed;
using NmeaTest::Letter;
using NmeaTest::NmeaContract;
using NmeaTest::Row;

namespace {

// hh:mm:ss as seconds of the day.
constexpr double Hms(int h, int m, double s) { return h * 3600.0 + m * 60.0 + s; }

// Milliradians in degrees.
constexpr double Mrad(double v) { return v / 3.141592653589793 * 180.0 * 0.001; }

// The head carries fields 1 to 19 and ends with a comma, so whatever is appended first becomes
// field 20. A row that varies the status or a later field can therefore leave the head alone, and
// a field added or dropped here would shift everything after it.
const std::string kPpuHead = "$PJPPU,0123,12;34;56.125,51;30;15.5,N,000;07;30.25,W,12.5,0.75,D,08,06,"
                             "1.1,1.2,1.3,1.4,1.5,1.6,R,45.5,";
// Fields 20 to 26 after the head.
std::string Ppu(const std::string& status, const std::string& letter22 = "G", const std::string& angles = "1000,500") {
    // The last argument holds two fields at once: "1000,500" is field 25 and field 26. A caller
    // that changes it must keep the comma, as "1000,0" does, or the sentence ends one field early.
    return kPpuHead + status + ",123," + letter22 + ",045,067," + angles;
}

// Each case pairs a fully filled sentence with its presence mask and adds a sentence of the same
// kind with blank fields. The mask has one bit per value, not per field: GGK has 11 fields but
// 0xFF, since hemisphere and unit letters have no bit of their own, and the 26 fields of PPU give
// the 24 bits of 0xFFFFFF. The blank Javad ATT sentence still belongs with the accepted ones
// because an empty status is allowed.
INSTANTIATE_TEST_SUITE_P(
    ReceiverSentences, NmeaContract,
    ::testing::Values(
        ContractCase{"GGK", [] { return std::make_unique<CNmeaGGK>(); }, "CNmeaGGK",
                     "$PTNL,GGK,102939.00,051910,5000.97323841,N,00827.62010742,E,5,09,1.9,EHT150.790,M", 0xFF,
                     "$PTNL,GGK,,,,,,,,,,,", 1},
        ContractCase{"BLM", [] { return std::make_unique<CNmeaBLM>(); }, "CNmeaBLM", "$GPBLM,123456.5,1.5,2.5,3,4",
                     0x1F, "$GPBLM,,,,,", 1},
        ContractCase{"SVI", [] { return std::make_unique<CNmeaSVI>(); }, "CNmeaSVI",
                     "$GPSVI,ABC,DEF,1,2,3,4,5,6,7,8,9,10", 0xFFF, "$GPSVI,,,,,,,,,,,,", 1},
        ContractCase{"JavadATT", [] { return std::make_unique<CNmeaJavadATT>(); }, "CNmeaJavadATT",
                     "$PJATT,1,V,123456.5,1.25,-0.5,D", 0xF, "$PJATT,,,,,,", 1},
        ContractCase{"ADNavATT", [] { return std::make_unique<CNmeaADNavATT>(); }, "CNmeaADNavATT",
                     "$PADNA,ATT,12;34;56.5,1.5,-2.5,270.25,0.05,0.08", 0x3F, "$PADNA,,,,,,,", 1},
        ContractCase{"VNYCM", [] { return std::make_unique<CNmeaVNYCM>(); }, "CNmeaVNYCM",
                     "$VNYCM,+012.345,-001.234,+000.567,4,5,6,7,8,9,10,11,12,+25.5", 0xF, "$VNYCM,,,,,,,,,,,,,", 1},
        ContractCase{"JavadPPU", [] { return std::make_unique<CNmeaJavadPPU>(); }, "CNmeaJavadPPU", Ppu("4:4"),
                     0xFFFFFF, "$PJPPU,,,,,,,,,,,,,,,,,,,,,,,,,,", 1}),
    NmeaTest::ContractCaseName);

// ---- LLQ ---------------------------------------------------------------------------

TEST(NmeaLLQ, FieldsDateOrderAndNorthingWidth) {
    // The tail starts at the unit of the northing, so the text just before it in a row is the
    // northing itself and its width can be varied alone.
    const std::string tail = ",M,3,15,0.1234567891,140.231,M";
    // These are the values of the fully filled sentence; the other expectations are copies of this
    // map with one entry changed. The time 034137.125 is 3 * 3600 + 41 * 60 + 37.125 = 13297.125
    // s, and the date packs its three numbers as 12 * 10000 + 21 * 100 + 7.
    const Fields all = {{"timems", Hms(3, 41, 37.125)},
                        // 21 07 12 answered as 12, 21, 07
                        {"date", 122107.0},
                        {"easting", 257424.838},
                        {"northing", 6901968.477},
                        {"gpsquality", 3.0},
                        {"satellites", 15.0},
                        // answered in single precision
                        {"posquality", static_cast<double>(static_cast<float>(0.1234567891))},
                        {"height", 140.231}};
    // A value that must not be answered is left out of the map, and its bit must be clear as well:
    // the northing is bit 3, so 0xFF becomes 0xF7.
    Fields noNorthing = all;
    noNorthing.erase("northing");
    Fields sixNorthing = all;
    sixNorthing["northing"] = 1234.5;
    // Bit 0 is the time and bit 4 the quality, hence 0x11 for the row with just those two. The
    // seconds 59.9999 must give 59.999, where rounding would carry to 60.000, and the quality text
    // "34" gives 3. The four-character date "0712" sets no bit although the time beside it is
    // taken.
    CheckRows<CNmeaLLQ>({
        {"$GPLLQ,034137.125,210712,257424.838,M,6901968.477" + tail, 0xFF, all},
        // A northing of five characters is not taken; of six it is.
        {"$GPLLQ,034137.125,210712,257424.838,M,123.4" + tail, 0xF7, noNorthing},
        {"$GPLLQ,034137.125,210712,257424.838,M,1234.5" + tail, 0xFF, sixNorthing},
        // Whole seconds and milliseconds are both truncated; a time of any
        // length is read; "%1d" takes one digit.
        {"$GPLLQ,034159.9999,,,,,,34,,,", 0x11, {{"timems", Hms(3, 41, 59.999)}, {"gpsquality", 3.0}}},
        {"$GPLLQ,034137.0999,0712,,,,,,,,", 0x1, {{"timems", Hms(3, 41, 37.099)}}},
        {"$GPLLQ,0341,,,,,,,,,", 0x0, {}},
        {"$GPLLQ,,,,,,,,,,", 0x0, {}},
    });

    // No checksum test: a wrong checksum decodes all the same.
    CNmea0183 bad(true);
    // The trailer is written by hand because the sentence needs a checksum that does not match.
    bad.SetSentence("$GPLLQ,034137.125,210712,257424.838,M,6901968.477" + tail + "*00\r\n");
    // This guards the premise: if the text above were edited so that its checksum happened to be
    // 00, the checks below would pass without showing anything.
    ASSERT_FALSE(bad.IsChecksumValid());
    CNmeaLLQ llq;
    EXPECT_EQ(llq.Decode(bad), 1);
    EXPECT_EQ(llq.GetFieldFlags(), 0xFFu);
    EXPECT_STREQ(llq.GetRuntimeClass()->className, "CNmeaLLQ");
    // The descriptors are compared by address, so this holds just when CNmeaBase is the direct
    // base in the runtime class chain.
    EXPECT_EQ(llq.GetRuntimeClass()->baseClass, CNmeaBase::GetThisClass());
}

// ---- GGK ---------------------------------------------------------------------------

TEST(NmeaGGK, YearsHeightAndTime) {
    // Fields 3 to 9 with a comma at both ends, so the rows below spell out just the time, the
    // date, and the height with its unit.
    const std::string position = ",5000.97323841,N,00827.62010742,E,5,09,1.9,";
    // Positions are degrees followed by minutes: 5000.97323841 is 50 degrees and 0.97323841
    // minutes, and 00827.62010742 is 8 degrees and 27.62010742 minutes.
    const double lat = 50 + 0.97323841 / 60, lon = 8 + 27.62010742 / 60;
    const Fields all = {{"time", Hms(10, 29, 39.0)}, {"date", 20100519.0}, {"lat", lat},  {"lon", lon},
                        {"quality", 5.0},            {"satellites", 9.0},  {"dop", 1.9}, {"height", 150.79}};
    // Works on a copy of the full map, so rows do not affect each other. Passing nullopt keeps the
    // key but expects no answer for it.
    auto with = [&](const char* key, std::optional<NmeaTest::Field> value) {
        Fields f = all;
        f[key] = std::move(value);
        return f;
    };
    // A field that fails its rule costs its own bit and nothing else: 0x7F lacks the height (bit
    // 7), 0xFE the time (bit 0) and 0xFD the date (bit 1), while the decode goes on. The date
    // 051910 is May 19, 2010, packed as 20100519; the rows ending in 80 and 81 sit on both sides
    // of the century change and give 2080 and 1981.
    CheckRows<CNmeaGGK>({
        {"$GPGGK,102939.00,051910" + position + "EHT150.790,M", 0xFF, all},
        // Month, day, year: answered as day, month and a four-digit year, 80 or
        // less in this century.
        {"$GPGGK,102939.00,051980" + position + "EHT150.790,M", 0xFF, with("date", 20800519.0)},
        {"$GPGGK,102939.00,051981" + position + "EHT150.790,M", 0xFF, with("date", 19810519.0)},
        {"$GPGGK,102939.00,123100" + position + "EHT150.790,M", 0xFF, with("date", 20001231.0)},
        {"$GPGGK,102939.00,010199" + position + "EHT150.790,M", 0xFF, with("date", 19990101.0)},
        // The height needs its "EHT" and the unit 'M'.
        {"$GPGGK,102939.00,051910" + position + "150.790,M", 0x7F, with("height", std::nullopt)},
        {"$GPGGK,102939.00,051910" + position + "eht150.790,M", 0x7F, with("height", std::nullopt)},
        {"$GPGGK,102939.00,051910" + position + "EHT150.790,m", 0x7F, with("height", std::nullopt)},
        {"$GPGGK,102939.00,051910" + position + "EHT-12.5,M", 0xFF, with("height", -12.5)},
        // A time needs six characters.
        {"$GPGGK,10293,051910" + position + "EHT150.790,M", 0xFE, with("time", std::nullopt)},
        {"$GPGGK,102939.00,0519" + position + "EHT150.790,M", 0xFD, with("date", std::nullopt)},
    });
}

// The head with a comma in it would shift every field by one if fields were counted from the start
// of the sentence. Decoding all heads with one tail shows that the shift is compensated.
TEST(NmeaGGK, PtPrefixAndTwoLetterTalkerDecodeTheSameFields) {
    const std::string tail = ",102939.00,051910,5000.97323841,S,00827.62010742,W,5,09,1.9,EHT150.790,M";
    struct Head {
        std::string head;
        std::int32_t talker;
    };
    // The talker differs between "$PTNL" and "$ptnl", yet both must lead to the same fields, so
    // decoding may not depend on the talker id alone.
    const Head heads[] = {
        {"$GPGGK", NMEA_TALKER_GPS},
        {"$GNGGK", NMEA_TALKER_GNSS},
        {"$PTNL,GGK", NMEA_TALKER_PROPRIETARY},  // the tokenizer's proprietary rule
        {"$ptnl,GGK", NMEA_TALKER_PT},
    };
    CNmeaGGK reference;
    ASSERT_EQ(DecodeInto(reference, heads[0].head + tail), 1);
    const Fields expected = NmeaTest::Read(reference);
    double lat = 0;
    // The tail uses S and W. Checking the sign on the reference object keeps the comparison below
    // from passing when all heads lose the hemisphere alike.
    ASSERT_TRUE(reference.GetLatitude(lat));
    EXPECT_LT(lat, 0.0);
    for (const Head& h : heads) {
        SCOPED_TRACE(h.head);
        CNmea0183 sentence(true);
        sentence.SetSentence(Framed(h.head + tail));
        EXPECT_EQ(sentence.GetTalkerId(), h.talker);
        // The six-character heads are searched from 0. For "$PTNL,GGK" the search starts at 6,
        // just past "$PTNL,", so the next comma is the one before the time and the time is field 1
        // in both forms.
        EXPECT_EQ(CNmeaGGK::FieldSearchStart(sentence), h.head.size() > 6 ? 6 : 0);
        CNmeaGGK ggk;
        ASSERT_EQ(ggk.Decode(sentence), 1);
        EXPECT_EQ(ggk.GetFieldFlags(), 0xFFu);
        ExpectFields(NmeaTest::Read(ggk), expected);
    }
}

// ---- BLM, SVI, VN YCM -----------------------------------------------------------------

TEST(NmeaBLM, ValuesTogetherAndCounts) {
    // The presence bits and the answers part ways here: 0xA has value1 (bit 1) and count1 (bit 3)
    // set, yet value1 is not answered because value2 is missing. The 0x14 row is the mirror case,
    // and its four-character time sets no bit.
    CheckRows<CNmeaBLM>({
        {"$GPBLM,123456.5,1.5,-2.5,3,4", 0x1F,
         {{"timems", Hms(12, 34, 56.5)}, {"value1", 1.5}, {"value2", -2.5}, {"count1", 3.0}, {"count2", 4.0}}},
        // One value alone is not answered.
        {"$GPBLM,,1.5,,3,", 0xA, {{"count1", 3.0}}},
        {"$GPBLM,1234,,2.5,,4", 0x14, {{"count2", 4.0}}},
    });
}

// Field n owns bit n - 1: two texts, nine values, then the count. In the sparse row 0x412 is bits
// 1, 4 and 10, that is fields 2, 5 and 11, and the count "x" leaves bit 11 clear because it is no
// number.
TEST(NmeaSVI, TextsValuesAndCount) {
    Fields all = {{"text1", "ABC"}, {"text2", "D E"}, {"count", 10.0}};
    // Value n is n + 0.5, from 1.5 to 9.5, so two values swapped or shifted by a field would show
    // up.
    for (int n = 1; n <= 9; ++n) all["value" + std::to_string(n)] = n + 0.5;
    Fields some = {{"text2", "X"}, {"value3", 3.5}, {"value9", -9.0}};
    CheckRows<CNmeaSVI>({
        {"$GPSVI,ABC,D E,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10", 0xFFF, all},
        {"$GPSVI,,X,,,3.5,,,,,,-9,x", 0x412, some},
    });
}

// The width rule concerns the first value alone: "12.34" is refused, while the single digits in
// fields 2 and 3 are taken. The fourth value comes from field 13 but uses bit 3, so a sentence
// ending after field 3 gives 0x7.
TEST(NmeaVNYCM, FirstValueWidthAndFieldThirteen) {
    CheckRows<CNmeaVNYCM>({
        {"$VNYCM,+012.345,-001.234,+000.567,4,5,6,7,8,9,10,11,12,+25.5", 0xF,
         {{"value1", 12.345}, {"value2", -1.234}, {"value3", 0.567}, {"value4", 25.5}}},
        // A first value of five characters is not taken; fields 4 to 12 are
        // never read.
        {"$VNYCM,12.34,1,2,x,x,x,x,x,x,x,x,x,7", 0xE, {{"value2", 1.0}, {"value3", 2.0}, {"value4", 7.0}}},
        {"$VNYCM,123.45,1,2", 0x7, {{"value1", 123.45}, {"value2", 1.0}, {"value3", 2.0}}},
    });
}

// ---- Javad ATT and ADNav ATT -----------------------------------------------------------

TEST(NmeaJavadATT, StatusVTimeAndMode) {
    const Fields all = {{"time", Hms(12, 34, 56.5)}, {"timems", Hms(12, 34, 56.5)}, {"value1", 1.25},
                        {"value2", -0.5},           {"mode", Letter('D')},         {"modecode", 2.0}};
    // The status is tested by exact text: empty or "V" passes, while "VV" and "v" fail. In the
    // last row the status passes but the time is too short and both values are empty, which leaves
    // just the mode, bit 3.
    CheckRows<CNmeaJavadATT>({
        {"$PJATT,1,V,123456.5,1.25,-0.5,D", 0xF, all},
        {"$PJATT,1,,123456.5,1.25,-0.5,D", 0xF, all},
        // Any other status rejects the sentence before a field is read.
        {"$PJATT,1,A,123456.5,1.25,-0.5,D", 0x0, {}, 0},
        {"$PJATT,1,VV,123456.5,1.25,-0.5,D", 0x0, {}, 0},
        {"$PJATT,1,v,123456.5,1.25,-0.5,D", 0x0, {}, 0},
        {"$PJATT,1,V,1234,,,N", 0x8, {{"mode", Letter('N')}, {"modecode", 0.0}}},
    });

    CNmeaJavadATT att;
    ASSERT_EQ(DecodeInto(att, "$PJATT,1,V,123456.5,1.25,-0.5,D"), 1);
    EXPECT_TRUE(att.IsSameTime(12, 34, 56.5));
    EXPECT_FALSE(att.IsSameTime(12, 34, 56.0));
    EXPECT_FALSE(att.IsSameTime(12, 35, 56.5));
    // The same object is decoded again on purpose. It still holds 12:34:56.5 from the first
    // sentence, so IsSameTime has to consult the presence bit, or a stale time would match.
    ASSERT_EQ(DecodeInto(att, "$PJATT,1,V,,1.25,-0.5,D"), 1);
    EXPECT_FALSE(att.IsSameTime(12, 34, 56.5)) << "the time bit is clear, the member is not";
}

TEST(NmeaADNavATT, AccuracyByKind) {
    // The sentence from its start up to the comma before field 6, so each row appends the two
    // accuracies. The milliseconds .125 are exact in binary, so the full time and the truncated
    // one agree.
    const std::string head = "$PADNA,ATT,12;34;56.125,1.5,-2.5,270.25,";
    const Fields values = {{"time", Hms(12, 34, 56.125)}, {"timems", Hms(12, 34, 56.125)},
                           {"value1", 1.5},              {"value2", -2.5},
                           {"value3", 270.25}};
    auto with = [&](Fields extra) {
        Fields f = values;
        for (auto& [k, v] : extra) f[k] = v;
        return f;
    };
    // The accuracies are bits 4 and 5. With one of them the mask shows it (0x1F or 0x2F), but all
    // three kinds stay unanswered. The last row separates the two time getters: one keeps 59.9999,
    // the other cuts it to 59.999.
    CheckRows<CNmeaADNavATT>({
        // Kind 0 the larger, 1 field 7, 2 field 6, any other none.
        {head + "0.05,0.08", 0x3F, with({{"accuracy0", 0.08}, {"accuracy1", 0.08}, {"accuracy2", 0.05}})},
        {head + "0.09,0.08", 0x3F, with({{"accuracy0", 0.09}, {"accuracy1", 0.08}, {"accuracy2", 0.09}})},
        // One accuracy alone answers no kind.
        {head + "0.05,", 0x1F, values},
        {head + ",0.08", 0x2F, values},
        // The time is written with ';'.
        {"$PADNA,ATT,123456.125,,,,,", 0x0, {}},
        {"$PADNA,ATT,12;34;59.9999,,,,,", 0x1, {{"time", Hms(12, 34, 59.9999)}, {"timems", Hms(12, 34, 59.999)}}},
    });
}

// ---- Javad PPU ---------------------------------------------------------------------------

TEST(NmeaJavadPPU, AllTwentySixFields) {
    // Several entries are derived from the same fields. The total is 8 + 6 = 14, the pair "4:4" is
    // packed as 4 * 100 + 4 = 404, and the west longitude is negative. The code number is 0
    // because field 20 holds a pair here and not a known code.
    Fields all = {{"number", 123.0},
                  {"time", Hms(12, 34, 56.125)},
                  {"timems", Hms(12, 34, 56.125)},
                  {"lat", 51 + 30 / 60.0 + 15.5 / 3600},
                  {"lon", -(7 / 60.0 + 30.25 / 3600)},
                  {"value7", 12.5},
                  {"value8", 0.75},
                  {"mode", Letter('D')},
                  {"modecode", 2.0},
                  {"sats1", 8.0},
                  {"sats2", 6.0},
                  {"satstotal", 14.0},
                  {"mode2", Letter('R')},
                  {"mode2code", 4.0},
                  {"value19", 45.5},
                  {"codenumber", 0.0},
                  {"pair", 404.0},
                  {"int21", 123.0},
                  {"letter22", Letter('G')},
                  {"letter22code", 2.0},
                  {"int23", 45.0},
                  {"int24", 67.0},
                  {"angle25", Mrad(1000)},
                  {"angle26", Mrad(500)},
                  {"combined", 4.0},
                  {"status0", 4.0},
                  {"status1", 4.0},
                  {"status2", 4.0}};
    // Fields 12 to 17 hold 1.1 to 1.6: field 12 gives 1.0 + 1 / 10 and field 17 gives 1.0 + 6 /
    // 10.
    for (int field = 12; field <= 17; ++field) all["value" + std::to_string(field)] = 1.0 + (field - 11) / 10.0;
    auto with = [&](Fields changes) {
        Fields f = all;
        for (auto& [k, v] : changes) f[k] = v;
        return f;
    };
    constexpr std::uint32_t kAll = 0xFFFFFF;
    // Everything read from the pair in field 20 goes unanswered together, the combined status
    // included.
    const Fields noPair = {{"pair", std::nullopt},    {"status0", std::nullopt}, {"status1", std::nullopt},
                           {"status2", std::nullopt}, {"combined", std::nullopt}};
    // Builds a row whose field 20 is a code: the pair's bit is clear, its readings are gone and
    // the code's number takes their place. An unknown code is still answered, with 0. "D" ends up
    // there too, since two characters are taken and "D," matches nothing.
    auto codeRow = [&](const char* code, double number) {
        Fields f = with(noPair);
        f["codenumber"] = number;
        return Row{Ppu(code), kAll & ~CNmeaJavadPPU::kStatusPair, f};
    };
    CheckRows<CNmeaJavadPPU>({
        {Ppu("4:4"), kAll, all},
        // Field 26 of 0 leaves its bit clear; field 25 of 0 sets it.
        {Ppu("4:4", "G", "1000,0"), kAll & ~CNmeaJavadPPU::kSecondAngle, with({{"angle26", std::nullopt}})},
        {Ppu("4:4", "G", "0,500"), kAll, with({{"angle25", 0.0}})},
        // A field 20 shorter than three characters is the two-letter code.
        codeRow("DM", 2.0),
        codeRow("NM", 1.0),
        codeRow("XY", 0.0),
        codeRow("D", 0.0),  // "D" and the comma after it
        // Field 22 as a code.
        {Ppu("4:4", "R"), kAll, with({{"letter22", Letter('R')}, {"letter22code", 1.0}})},
        {Ppu("4:4", "U"), kAll, with({{"letter22", Letter('U')}, {"letter22code", 1.0}})},
        {Ppu("4:4", "D"), kAll, with({{"letter22", Letter('D')}, {"letter22code", 2.0}})},
        {Ppu("4:4", "X"), kAll, with({{"letter22", Letter('X')}, {"letter22code", 0.0}})},
    });

    // One satellite count is a total; the hemisphere letters in lower case
    // turn the position too.
    CNmeaJavadPPU ppu;
    // Field 10 is filled and field 11 is empty, so the total is 8 + 0. Unlike the paired values of
    // BLM, one count is enough for an answer.
    ASSERT_EQ(DecodeInto(ppu, "$PJPPU,,,51;30;15.5,s,000;07;30.25,w,,,,08,,"), 1);
    std::int32_t total = 0;
    ASSERT_TRUE(ppu.GetTotalSatellites(total));
    EXPECT_EQ(total, 8);
    double lat = 0, lon = 0;
    ASSERT_TRUE(ppu.GetLatitude(lat));
    ASSERT_TRUE(ppu.GetLongitude(lon));
    EXPECT_LT(lat, 0);
    EXPECT_LT(lon, 0);
    // Without field 18 the two-letter code is not answered.
    ASSERT_EQ(DecodeInto(ppu, "$PJPPU,,,,,,,,,,,,,,,,,,,,DM,,,,,,"), 1);
    EXPECT_EQ(ppu.GetTwoLetterCode(), "DM");
    std::int32_t number = -1;
    // The text of the code is still returned, but its number depends on field 18, which is empty
    // here. A refused getter leaves its argument alone, so -1 must survive.
    EXPECT_FALSE(ppu.GetTwoLetterCodeNumber(number));
    EXPECT_EQ(number, -1);
}

// The cases fit one rule: two 4s give 4, a single 4 yields to the other number, and otherwise the
// larger wins. So "4:2" gives 2, where a plain maximum would give 4, and "3:9" gives 9.
TEST(NmeaJavadPPU, CombinedStatus) {
    struct Case {
        const char* pair;
        int combined;
        bool bothFour;
    };
    const Case cases[] = {{"4:4", 4, true}, {"4:2", 2, false}, {"3:9", 9, false}, {"5:4", 5, false},
                          {"9:4", 9, false}, {"0:0", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pair);
        CNmeaJavadPPU ppu;
        ASSERT_EQ(DecodeInto(ppu, Ppu(c.pair)), 1);
        std::int32_t first = 0, second = 0, status = -1;
        // The pair is read first because the checks of status 1 and 2 below compare against it;
        // index 0 is the combined value and 3 is out of range.
        ASSERT_TRUE(ppu.GetStatusPair(first, second));
        ASSERT_TRUE(ppu.GetStatus(0, status));
        EXPECT_EQ(status, c.combined);
        ASSERT_TRUE(ppu.GetStatus(1, status));
        EXPECT_EQ(status, first);
        ASSERT_TRUE(ppu.GetStatus(2, status));
        EXPECT_EQ(status, second);
        EXPECT_FALSE(ppu.GetStatus(3, status));
        // Reset so that the next call is seen to write the value itself and does not pass on what
        // GetStatus left behind.
        status = -1;
        EXPECT_EQ(ppu.GetCombinedStatus(status), c.bothFour);
        EXPECT_EQ(status, c.combined) << "written whatever the answer";
    }
    // The second operation needs no bit: a sentence without a pair combines
    // the members as they are (0 and 0 for a new object).
    CNmeaJavadPPU fresh;
    // Starts at -1 to tell the two getters apart: GetStatus refuses without a pair, while
    // GetCombinedStatus also answers false but still writes 0.
    std::int32_t status = -1;
    EXPECT_FALSE(fresh.GetStatus(0, status));
    EXPECT_FALSE(fresh.GetCombinedStatus(status));
    EXPECT_EQ(status, 0);
}

}  // namespace
