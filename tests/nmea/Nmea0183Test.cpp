// The tokenizer: frame rule, talker and sentence identification, checksum
// verification, field finding and the sentence text helpers.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "nmea/Nmea0183.h"
#include "nmea/NmeaGGA.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::Bare;
using NmeaTest::Framed;

namespace {

// One row for the identification test: a complete input text and what the tokenizer must report
// for it. In station and aisType, -1 stands for "none", so station 0 stays a real value (see
// SpTalkerStationZero). The name becomes part of the test name, so it must be unique and made of
// letters and digits.
struct IdentifyCase {
    const char* name;
    std::string text;
    int talker;
    int sentence;
    int station;
    int aisType;
    bool checksumValid;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of a dump of the struct's bytes.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class Nmea0183Identify : public ::testing::TestWithParam<IdentifyCase> {};

// Each row gets a fresh tokenizer with checksum checking on, so no state passes between rows.
// SetSentence must return the same id that GetSentenceId reports afterwards.
TEST_P(Nmea0183Identify, TalkerSentenceStationAndChecksum) {
    const IdentifyCase& c = GetParam();
    CNmea0183 s(true);
    EXPECT_EQ(s.SetSentence(c.text), c.sentence);
    EXPECT_EQ(s.GetTalkerId(), c.talker);
    EXPECT_EQ(s.GetSentenceId(), c.sentence);
    EXPECT_EQ(s.GetStationNumber(), c.station);
    EXPECT_EQ(s.GetAisMessageType(), c.aisType);
    EXPECT_EQ(s.IsChecksumValid(), c.checksumValid);
}

// The XOR of the characters between '$' and '*' is 0x31 here; the rows and tests that write "*31",
// "*32" or "*00" after this body rely on that, so a changed body needs new digits there.
const std::string kHdt = "$GPHDT,123.4,T";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";  // xor 0x6A

// A text that fails the frame, such as HdtWithoutCrLf, gives talker and sentence 0 but still
// counts as checksum valid, as does one without '*'. The checksum rows treat what follows the last
// '*' as a hex number that stops at the first other character: "6AXY" gives 0x6A and passes, "6A7"
// gives 0x6A7 and fails, and no digits give 0, which differs from 0x6A. The AIS type is hex too,
// so "0B" is 11. An SP station needs a number between two commas.
INSTANTIATE_TEST_SUITE_P(
    Table, Nmea0183Identify,
    ::testing::Values(
        IdentifyCase{"Hdt", Framed(kHdt), 15, 9, -1, -1, true},
        IdentifyCase{"HdtWithoutCrLf", kHdt + "*31", 0, 0, -1, -1, true},
        IdentifyCase{"LowerCaseTalkerAndCode", Framed("$gpgga,1"), 15, 6, -1, -1, true},
        IdentifyCase{"ShortestFrame", "$GPGGA,\r\n", 15, 6, -1, -1, true},
        IdentifyCase{"TooShortFrame", "$GP,\r\n", 0, 0, -1, -1, true},
        IdentifyCase{"EncapsulatedAis", Framed("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0"), 0, 0, -1, -1, true},
        IdentifyCase{"ProprietaryUnknownCode", Framed("$PTNL,GGK,102939.00,051910,5000.97323841,N"), 39, 0, -1, -1, true},
        IdentifyCase{"ProprietaryTpsr", Framed("$PTPSR,1,2"), 39, 1012, -1, -1, true},
        IdentifyCase{"ProprietarySxrad", Framed("$PSXRAD,1,2"), 39, 1008, -1, -1, true},
        IdentifyCase{"ProprietaryAdx", Framed("$PADX,1,2"), 39, 1010, -1, -1, true},
        IdentifyCase{"PtTalkerWithTpsrInside", Framed("$PTNLXXX,PTPSR,1"), 43, 1012, -1, -1, true},
        IdentifyCase{"Adq1ByRule", Framed("$ADQ1,123,456,7"), 0, 1015, -1, -1, true},
        IdentifyCase{"Adq1TooShort", "$ADQ1,1\r\n", 0, 0, -1, -1, true},
        IdentifyCase{"DigitTalkerIsStation", Framed("$12GGA,123519,4807.038,N"), 44, 6, 12, -1, true},
        IdentifyCase{"SpTalkerStation", Framed("$SPxxx,5,1"), 44, 0, 5, -1, true},
        IdentifyCase{"SpTalkerStationZero", Framed("$SPxxx,0,1"), 44, 0, 0, -1, true},
        IdentifyCase{"SpTalkerStationNotANumber", Framed("$SPxxx,abc,1"), 44, 0, -1, -1, true},
        IdentifyCase{"SpTalkerWithoutSecondComma", Bare("$SPxxx,5"), 44, 0, -1, -1, true},
        IdentifyCase{"AisMessageType", Framed("$xxAIS,0B,1,2"), 0, 2, -1, 11, true},
        IdentifyCase{"AisEmptyType", Framed("$AIAIS,,1,2"), 0, 2, -1, -1, true},
        IdentifyCase{"TextBeforeLastDollarDropped", "xx" + Framed(kHdt), 15, 9, -1, -1, true},
        IdentifyCase{"SecondSentenceKept", Framed("$GPGGA,1") + Framed(kHdt), 15, 9, -1, -1, true},
        IdentifyCase{"NoChecksum", Bare(kHdt), 15, 9, -1, -1, true},
        IdentifyCase{"WrongChecksum", kHdt + "*32\r\n", 15, 9, -1, -1, false},
        IdentifyCase{"LowerCaseHexDigits", kRmc + "*6a\r\n", 15, 15, -1, -1, true},
        IdentifyCase{"CharactersAfterDigitsIgnored", kRmc + "*6AXY\r\n", 15, 15, -1, -1, true},
        IdentifyCase{"ThirdHexDigitFails", kRmc + "*6A7\r\n", 15, 15, -1, -1, false},
        IdentifyCase{"NoHexDigitsReadsZero", kRmc + "*\r\n", 15, 15, -1, -1, false},
        IdentifyCase{"StarInsideAField", Framed("$GPTXT,a*b,c"), 15, 0, -1, -1, true}),
    [](const ::testing::TestParamInfo<IdentifyCase>& info) { return std::string(info.param.name); });

// The body's XOR is 0x31, so "*00" is wrong, yet with checking off the sentence still counts as
// valid.
TEST(Nmea0183Checksum, OffAcceptsAnyChecksum) {
    CNmea0183 s(false);
    s.SetSentence(kHdt + "*00\r\n");
    EXPECT_FALSE(s.GetCheckChecksum());
    EXPECT_TRUE(s.IsChecksumValid());
    s.Reset();
    EXPECT_FALSE(s.GetCheckChecksum()) << "a reset keeps the checksum setting";
}

// The first literal is split before the "C" because a hex escape takes in every hex digit that
// follows: "\xB0C" would be one escape instead of two characters. The second body has three high
// bytes, again an odd number, so their sign bits would not cancel out.
TEST(Nmea0183Checksum, BytesFrom0x80VerifyWithTwoDigits) {
    // One byte from 0x80 upwards (an odd count): taken signed, the XOR would
    // have its high bits set and never equal the two transmitted digits.
    for (const std::string& body : {std::string("$GPTXT,01,01,02,25\xB0") + "C", std::string("$GPTXT,\xE9t\xE9,\xFF")}) {
        // AppendChecksum changes its argument in place, so the copy leaves body untouched for the
        // size and digit comparisons below.
        std::string sentence = body;
        CNmea0183::AppendChecksum(sentence);
        ASSERT_EQ(sentence.size(), body.size() + 5) << "'*', two digits and CR LF";
        EXPECT_EQ(sentence.substr(body.size()), "*" + NmeaTest::Hex2(NmeaTest::Xor(body)) + "\r\n");
        CNmea0183 s(true);
        s.SetSentence(sentence);
        EXPECT_TRUE(s.IsChecksumValid()) << sentence;
    }
}

// The four overloads take a std::string, a C string, a pointer with a length, and a byte array.
// All must store the same text and find the same id, 9.
TEST(Nmea0183Frame, FormsOfSetSentenceAgree) {
    const std::string text = Framed(kHdt);
    CNmea0183 a(true), b(true), c(true), d(true);
    const CByteArray bytes(text.begin(), text.end());
    EXPECT_EQ(a.SetSentence(text), 9);
    EXPECT_EQ(b.SetSentence(text.c_str()), 9);
    EXPECT_EQ(c.SetSentence(text.data(), text.size()), 9);
    EXPECT_EQ(d.SetSentence(bytes), 9);
    EXPECT_EQ(b.GetSentence(), text);
    EXPECT_EQ(c.GetSentence(), text);
    EXPECT_EQ(d.GetSentence(), text);
    // This object still holds the HDT sentence from above, so the call also shows that a null
    // pointer clears the old text instead of keeping it.
    EXPECT_EQ(a.SetSentence(static_cast<const char*>(nullptr)), 0);
    EXPECT_TRUE(a.GetSentence().empty());
}

// One object is used throughout on purpose: station 12 from the first sentence must be gone after
// the second, even though that one fails the frame. The rejected text is still stored, cut at its
// last '$'.
TEST(Nmea0183Frame, CutsAtLastDollarAndResetsEachTime) {
    CNmea0183 s(true);
    s.SetSentence(Framed("$12GGA,1"));
    ASSERT_EQ(s.GetStationNumber(), 12);
    EXPECT_EQ(s.SetSentence("noise$GP,\r\n"), 0);
    EXPECT_EQ(s.GetSentence(), "$GP,\r\n");
    EXPECT_EQ(s.GetTalkerId(), 0);
    EXPECT_EQ(s.GetStationNumber(), -1);
    EXPECT_FALSE(s.IsFrameValid());
    // A text without '$' is kept whole and fails the frame.
    EXPECT_EQ(s.SetSentence("GPHDT,1,T\r\n"), 0);
    EXPECT_EQ(s.GetSentence(), "GPHDT,1,T\r\n");
}

// start and end are the offsets of the delimiters around a field, so its length is end - start -
// 1: the commas at 6 and 9 enclose the two characters of "12". The comma that ends one field opens
// the next, which is why end is passed back as the index.
TEST(Nmea0183Fields, NextFieldWalk) {
    CNmea0183 s(true);
    s.SetSentence(Framed("$GPGGA,12,,abc"));  // "$GPGGA,12,,abc*hh\r\n"
    int start = 0, end = 0;
    EXPECT_EQ(s.NextField(0, start, end), 2);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(s.NextField(end, start, end), 0) << "empty field";
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(s.NextField(end, start, end), 3) << "the last field ends at '*'";
    EXPECT_EQ(end, 14);
    // The return value 0 also means an empty field; only start and end at -1 tell that the field
    // is missing.
    EXPECT_EQ(s.NextField(end, start, end), 0) << "no comma after the '*'";
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // A missing field leaves end at -1, so a caller that keeps stepping passes -1 as the index and
    // must get "missing" again, not a new walk from the start.
    EXPECT_EQ(s.NextField(-1, start, end), 0);
    EXPECT_EQ(s.NextField(1000, start, end), 0);
}

// A caller stepping from each field's end to the next: the fields it sees,
// in order, before the first missing one.
struct FieldWalkCase {
    const char* name;
    std::string text;
    // The expected field contents without their delimiters; an empty string is a field that is
    // present but empty, while an empty list means that no field is found.
    std::vector<std::string> fields;
};

void PrintTo(const FieldWalkCase& c, std::ostream* os) { *os << c.name; }

class Nmea0183FieldWalk : public ::testing::TestWithParam<FieldWalkCase> {};

TEST_P(Nmea0183FieldWalk, FieldsUpToTheFirstStarThenMissing) {
    const FieldWalkCase& c = GetParam();
    CNmea0183 s(true);
    s.SetSentence(c.text);
    // The offsets refer to the text the tokenizer has stored, which can be shorter than c.text
    // when something precedes the last '$'.
    const std::string& text = s.GetSentence();
    std::vector<std::string> seen;
    int index = 0, start = 0, end = 0;
    // Bounded, so that a walk that does not advance fails instead of hanging.
    for (std::size_t n = 0; n <= text.size(); ++n) {
        const int length = s.NextField(index, start, end);
        ASSERT_GE(length, 0) << "after " << seen.size() << " fields";
        if (start < 0) {
            EXPECT_EQ(end, -1);
            EXPECT_EQ(length, 0);
            break;
        }
        // Equality is the normal case from the second step on, since index is then the very comma
        // that opens the next field.
        ASSERT_GE(start, index);
        // This guarantees progress: each step moves index forward by at least one character, so
        // the loop's bound is enough for any text.
        ASSERT_GT(end, start);
        ASSERT_LT(end, static_cast<int>(text.size()));
        EXPECT_EQ(length, end - start - 1);
        seen.push_back(text.substr(static_cast<std::size_t>(start) + 1, static_cast<std::size_t>(length)));
        index = end;
    }
    EXPECT_EQ(seen, c.fields);
    // The break leaves index at the end of the last field found, so this repeats the failed call
    // and must give the same answer.
    EXPECT_EQ(s.NextField(index, start, end), 0) << "a missing field stays missing";
    EXPECT_EQ(start, -1);
}

// The checksum 79 covers the first '*' as an ordinary character, so the sentence verifies although
// its fields stop inside the latitude.
const std::string kGgaStarInLatitude = "$GPGGA,123519,48*07.038,N,01131.000,E,1*79";

// A field ends at a comma, '*' or LF, and the first '*' or LF closes the whole walk. Without a '*'
// the last field runs up to the LF and so keeps the CR, as in "T\r". If nothing closes it, as with
// the T of "$GPHDT,1,T", the field is missing, not cut short. Rows without CR LF show that the
// walk does not need a valid frame.
INSTANTIATE_TEST_SUITE_P(
    Table, Nmea0183FieldWalk,
    ::testing::Values(
        FieldWalkCase{"EmptyAndLastField", Framed("$GPGGA,12,,abc"), {"12", "", "abc"}},
        FieldWalkCase{"LastFieldWithoutStarIncludesCr", Bare(kHdt), {"123.4", "T\r"}},
        FieldWalkCase{"CommaAsLastCharacterHasNoField", "$GPHDT,1,", {"1"}},
        FieldWalkCase{"LastFieldWithoutEndIsMissing", "$GPHDT,1,T", {"1"}},
        FieldWalkCase{"StarInsideAFieldEndsTheFields", Framed("$GPTXT,a*b,c"), {"a"}},
        FieldWalkCase{"StarInsideGgaLatitude", kGgaStarInLatitude + "\r\n", {"123519", "48"}},
        FieldWalkCase{"StarInsideGgaWithoutCrLf", kGgaStarInLatitude, {"123519", "48"}},
        FieldWalkCase{"EmptyFieldBeforeStar", "$GPGGA,1,*00\r\n", {"1", ""}},
        FieldWalkCase{"CommaRightAfterStar", "$GPXXX,1*,2,3\r\n", {"1"}},
        FieldWalkCase{"LfInsideAFieldEndsTheFields", "$GPTXT,a\nb,c*00\r\n", {"a"}},
        FieldWalkCase{"StarBeforeFirstComma", "$GP*GA,1,2\r\n", {}},
        FieldWalkCase{"NoCommaAtAll", "$GPGGA*00\r\n", {}},
        FieldWalkCase{"EmptyText", "", {}}),
    [](const ::testing::TestParamInfo<FieldWalkCase>& info) { return std::string(info.param.name); });

TEST(Nmea0183Fields, StarInsideAFieldLeavesLaterGgaFieldsUnset) {
    CNmea0183 s(true);
    ASSERT_EQ(s.SetSentence(kGgaStarInLatitude + "\r\n"), NMEA_SENTENCE_GGA);
    ASSERT_TRUE(s.IsChecksumValid()) << "the XOR runs up to the last '*'";
    CNmeaGGA gga;
    // Decode accepts the sentence although most of its fields are missing; what is absent shows
    // only in the getters' answers.
    ASSERT_EQ(gga.Decode(s), 1);
    std::int32_t h = 0, m = 0, quality = 0;
    double sec = 0, value = 0;
    EXPECT_TRUE(gga.GetTime(h, m, sec));
    // Hour and minute are packed into one number: 12 * 10000 + 35 * 100 = 123500.
    EXPECT_EQ(h * 10000 + m * 100, 123500);
    EXPECT_FALSE(gga.GetLatitude(value)) << value;
    EXPECT_FALSE(gga.GetLongitude(value)) << value;
    EXPECT_FALSE(gga.GetQuality(quality)) << quality;
    EXPECT_FALSE(gga.GetHdop(value)) << "read from a field after the '*': " << value;
}

// IsSentenceType accepts any tail of "GPHDT" tried here and is case-sensitive; "XGPHDT" would need
// an X where the '$' stands. A negative index to GetCharAt counts from the end, so -1 is the
// closing LF, and an index outside the text gives 0.
TEST(Nmea0183Text, SentenceTypeCharAtAndAssignment) {
    CNmea0183 s(true);
    s.SetSentence(Framed(kHdt));
    EXPECT_TRUE(s.IsSentenceType("HDT"));
    EXPECT_TRUE(s.IsSentenceType("PHDT"));
    EXPECT_FALSE(s.IsSentenceType("hdt"));
    EXPECT_FALSE(s.IsSentenceType("XGPHDT"));
    EXPECT_EQ(s.GetCharAt(0), '$');
    EXPECT_EQ(s.GetCharAt(-1), '\n');
    EXPECT_EQ(s.GetCharAt(1000), 0);

    // Built with checking off, so that the later check on GetCheckChecksum proves the setting is
    // copied along with the text and the ids.
    CNmea0183 copy(false);
    copy = s;
    EXPECT_EQ(copy.GetSentence(), s.GetSentence());
    EXPECT_EQ(copy.GetSentenceId(), 9);
    EXPECT_EQ(copy.GetTalkerId(), 15);
    EXPECT_TRUE(copy.GetCheckChecksum());
    // The copies' fields end where the original's do, at the '*'; a copy of
    // a reset one has none.
    const CNmea0183 constructed(s);
    const CNmea0183& assigned = copy;
    for (const CNmea0183* c : {&assigned, &constructed}) {
        int start = 0, end = 0;
        ASSERT_EQ(c->NextField(0, start, end), 5);
        ASSERT_EQ(c->NextField(end, start, end), 1);
        EXPECT_EQ(c->GetSentence()[static_cast<std::size_t>(end)], '*');
    }

    // The copy already holds a sentence with fields, so assigning the reset object must also clear
    // the old end of its fields, not just the text.
    s.Reset();
    copy = s;
    int start = 0, end = 0;
    EXPECT_EQ(copy.NextField(0, start, end), 0);
    EXPECT_EQ(end, -1);
    EXPECT_EQ(s.GetCharAt(0), 0);
    EXPECT_EQ(s.GetCharAt(-1), 0);
    EXPECT_FALSE(s.IsSentenceType("HDT"));
    EXPECT_EQ(s.GetSentenceId(), 0);
    EXPECT_EQ(s.GetAisMessageType(), -1);
}

// The sizes are fixed here so that an entry added or lost is noticed. GN, GL and GA share id 14,
// so a talker id cannot always be turned back into its two letters.
TEST(Nmea0183Tables, SizesSharedIdsAndRunTimeClass) {
    EXPECT_EQ(CNmea0183::TalkerTable().size(), 45u);
    EXPECT_EQ(CNmea0183::SentenceTable().size(), 43u);
    EXPECT_EQ(CNmea0183::TalkerTable().at("GN"), 14);
    EXPECT_EQ(CNmea0183::TalkerTable().at("GL"), 14);
    EXPECT_EQ(CNmea0183::TalkerTable().at("GA"), 14);
    // The proprietary rows above expect talker 39 for sentences such as "$PADX", but that id is
    // not stored under a plain "P" key.
    EXPECT_EQ(CNmea0183::TalkerTable().count("P"), 0u);
    EXPECT_EQ(CNmea0183::SentenceTable().at("RRT"), 1019);
    EXPECT_EQ(CNmea0183::SentenceTable().count("ADQ1"), 0u) << "1015 is given by rule only";

    CNmea0183 s(true);
    const auto* cls = s.GetRuntimeClass();
    EXPECT_STREQ(cls->className, "CNmea0183");
    EXPECT_EQ(cls->schema, 0xFFFFu);
    // The null pointer means that no object can be created through this run-time class record.
    EXPECT_EQ(cls->createObject, nullptr);
    EXPECT_EQ(cls->objectSize, static_cast<int>(sizeof(CNmea0183)));
    EXPECT_EQ(cls->baseClass, Orv::Nmea::ObjectRoot::GetThisClass());
}

TEST(Nmea0183Helpers, FormatLatitudeAndLongitude) {
    struct Case {
        double degrees;
        bool latitude;
        const char* text;
    };
    // Latitudes have two degree digits and longitudes three, followed by minutes with six
    // decimals: 48.1173 leaves 0.1173 * 60 = 7.038, written "07.038000". The sign only selects the
    // letter, and zero counts as N. For 359.999999999 the minutes are 59.99999994, which round to
    // 60.
    const Case cases[] = {
        {-0.5, true, "0030.000000,S"},
        {48.1173, true, "4807.038000,N"},
        {0.0, true, "0000.000000,N"},
        {10.99999999, true, "1100.000000,N"},  // minutes come to 60 and carry
        {-123.5, false, "12330.000000,W"},
        {7.25, false, "00715.000000,E"},
        {359.999999999, false, "00000.000000,E"},  // carried to 360, written modulo 360
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.latitude ? CNmea0183::FormatLatitude(c.degrees) : CNmea0183::FormatLongitude(c.degrees), c.text)
            << c.degrees;
    }
    // Values no device sends still give text, never undefined behaviour.
    EXPECT_FALSE(CNmea0183::FormatLatitude(std::numeric_limits<double>::quiet_NaN()).empty());
    EXPECT_FALSE(CNmea0183::FormatLongitude(1e300).empty());
}

// The '$' is left out of the XOR: G (0x47) with P (0x50) gives 0x17, and so on up to the last T,
// which brings it to 0x31.
TEST(Nmea0183Helpers, AppendChecksumFormat) {
    std::string s = "$GPHDT,123.4,T";
    CNmea0183::AppendChecksum(s);
    EXPECT_EQ(s, "$GPHDT,123.4,T*31\r\n");
}

// The result is 1 if the first mode is better, 2 if the second is, 0 if they are equal and -1 if
// there is no ranking. The rows rank 4, 5, 3, 2, 1, 6 from best to worst, so the larger number
// does not always win. Equal modes still give -1 for 0 and 8.
TEST(Nmea0183Helpers, CompareModes) {
    struct Case {
        int first, second, result;
    };
    const Case cases[] = {
        {4, 4, 0}, {0, 7, -1}, {6, 1, 2}, {1, 0, 1}, {0, 0, -1}, {8, 8, -1}, {4, 5, 1}, {5, 4, 2},
        {5, 3, 1}, {3, 5, 2}, {3, 2, 1}, {2, 3, 2}, {2, 1, 1}, {1, 2, 2}, {1, 6, 1}, {7, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CNmea0183::CompareModes(c.first, c.second), c.result) << c.first << " vs " << c.second;
    }
}

TEST(Nmea0183Helpers, ModesQualitiesAndNavStatus) {
    // A letter's position is its mode number, for example 'R' at 4, so the loop checks both
    // directions with one string. Reordering it changes the expected numbers.
    const std::string chars = "NADPRFEMS";
    for (int q = 0; q <= 8; ++q) {
        EXPECT_EQ(CNmea0183::ModeFromChar(chars[q]), q);
        EXPECT_EQ(CNmea0183::CharFromMode(q), chars[q]);
    }
    // Letters are case-sensitive: 'A' is mode 1, but 'a' falls back to 0. In the other direction,
    // numbers outside 0 to 8 fall back to 'N'.
    EXPECT_EQ(CNmea0183::ModeFromChar('a'), 0);
    EXPECT_EQ(CNmea0183::CharFromMode(9), 'N');
    EXPECT_EQ(CNmea0183::CharFromMode(-1), 'N');
    EXPECT_STREQ(CNmea0183::GetQualityName(0), "Fix not available or invalid");
    EXPECT_STREQ(CNmea0183::GetQualityName(4), "RTK, fixed integers");
    EXPECT_STREQ(CNmea0183::GetQualityName(8), "Simulator mode");
    EXPECT_STREQ(CNmea0183::GetQualityName(9), "Unknown quality indicator");
    EXPECT_STREQ(CNmea0183::GetModeName('D'), "Differential, GPS SPS Mode, fix valid");
    EXPECT_STREQ(CNmea0183::GetModeName('x'), "Fix not available or invalid");
    EXPECT_EQ(CNmea0183::NavStatusFromChar('S'), 0);
    EXPECT_EQ(CNmea0183::NavStatusFromChar('C'), 1);
    EXPECT_EQ(CNmea0183::NavStatusFromChar('U'), 2);
    EXPECT_EQ(CNmea0183::NavStatusFromChar('V'), 3);
    EXPECT_EQ(CNmea0183::CharFromNavStatus(0), 'S');
    EXPECT_EQ(CNmea0183::CharFromNavStatus(2), 'U');
    EXPECT_EQ(CNmea0183::CharFromNavStatus(3), 'V');
}

}  // namespace
