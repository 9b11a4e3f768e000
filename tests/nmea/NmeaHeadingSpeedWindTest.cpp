// The heading, depth, speed and wind sentences and the HDT and ROT writers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaReaders.h"
#include "tests/nmea/NmeaReceiverReaders.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::CheckRows;
using NmeaTest::ContractCase;
using NmeaTest::DecodeInto;
using NmeaTest::ExpectWrittenSentence;
using NmeaTest::Framed;
using NmeaTest::Letter;
using NmeaTest::NmeaContract;
using NmeaTest::Row;

namespace {

// These tests feed sentence text to the decoder classes and check the field bits and values that
// come out. One row per class goes into the shared contract suite, with a filled sentence, the
// bits it sets and a sentence of empty fields. The tables then cover what is peculiar to each
// sentence: which letter a value needs, which field has which bit, how signs and units are
// applied. For ROT and HDT the path also runs backwards: a decoded object is written with Format,
// the text is compared, and a second object decodes it to show that the values survive.
INSTANTIATE_TEST_SUITE_P(
    HeadingDepthSpeedWind, NmeaContract,
    ::testing::Values(
        ContractCase{"DBT", [] { return std::make_unique<CNmeaDBT>(); }, "CNmeaDBT", "$SDDBT,12.3,f,3.75,M,2.05,F",
                     0x7, "$SDDBT,,,,,,", 1},
        ContractCase{"DPT", [] { return std::make_unique<CNmeaDPT>(); }, "CNmeaDPT", "$SDDPT,3.6,-0.5,100", 0x7,
                     "$SDDPT,,,", 1},
        ContractCase{"HDT", [] { return std::make_unique<CNmeaHDT>(); }, "CNmeaHDT", "$GPHDT,274.07,T", 0x1,
                     "$GPHDT,,", 1},
        ContractCase{"HDM", [] { return std::make_unique<CNmeaHDM>(); }, "CNmeaHDM", "$HCHDM,238.5,M", 0x1,
                     "$HCHDM,,", 1},
        ContractCase{"HDG", [] { return std::make_unique<CNmeaHDG>(); }, "CNmeaHDG", "$HCHDG,10.0,2.0,W,3.0,E", 0x7,
                     "$HCHDG,,,,,", 1},
        ContractCase{"ROT", [] { return std::make_unique<CNmeaROT>(); }, "CNmeaROT", "$TIROT,-3.5,A", 0x3,
                     "$TIROT,,", 1},
        ContractCase{"MWD", [] { return std::make_unique<CNmeaMWD>(); }, "CNmeaMWD",
                     "$WIMWD,270.0,T,265.5,M,12.4,N,6.4,M", 0xF, "$WIMWD,,,,,,,,", 1},
        ContractCase{"MWV", [] { return std::make_unique<CNmeaMWV>(); }, "CNmeaMWV", "$WIMWV,045.0,R,10.0,N,A", 0x1F,
                     "$WIMWV,,,,,", 1},
        ContractCase{"VBW", [] { return std::make_unique<CNmeaVBW>(); }, "CNmeaVBW",
                     "$VMVBW,12.3,-0.4,A,12.1,0.2,A,,,,", 0x3F, "$VMVBW,,,,,,,,,,", 1},
        ContractCase{"VHW", [] { return std::make_unique<CNmeaVHW>(); }, "CNmeaVHW",
                     "$VWVHW,090.0,T,085.0,M,6.5,N,12.0,K", 0xF, "$VWVHW,,,,,,,,", 1},
        ContractCase{"VTG", [] { return std::make_unique<CNmeaVTG>(); }, "CNmeaVTG",
                     "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A", 0x1F, "$GPVTG,,,,,,,,,", 1}),
    NmeaTest::ContractCaseName);

// ---- depth -----------------------------------------------------------------------

TEST(NmeaDBT, UnitLettersMustMatchExactly) {
    // Feet, metres and fathoms have the bits 0x1, 0x2 and 0x4, and each is accepted on its own
    // letter alone. In the third row 'F' and 'f' have changed places, so both outer values are
    // dropped and 0x2 remains; in the fifth the missing 'f' costs the feet and nothing else.
    CheckRows<CNmeaDBT>({
        {"$SDDBT,12.3,f,3.75,M,2.05,F", 0x7, {{"feet", 12.3}, {"metres", 3.75}, {"fathoms", 2.05}}},
        // Lower-case 'm' is not metres; the fathoms after it are still read.
        {"$SDDBT,12.3,f,3.75,m,2.05,F", 0x5, {{"feet", 12.3}, {"fathoms", 2.05}}},
        {"$SDDBT,12.3,F,3.75,M,2.05,f", 0x2, {{"metres", 3.75}}},
        {"$SDDBT,,f,3.75,M,,F", 0x2, {{"metres", 3.75}}},
        {"$SDDBT,12.3,,3.75,M,2.05,F", 0x6, {{"metres", 3.75}, {"fathoms", 2.05}}},
        {"$SDDBT,12.3", 0x0, {}},  // a value without its unit field
    });
}

TEST(NmeaDPT, PlainValues) {
    // There are no unit letters here, so a readable number is enough to set its bit: depth 0x1,
    // offset 0x2, range 0x4. A sentence may stop early, and an unreadable depth does not keep the
    // offset from being read.
    CheckRows<CNmeaDPT>({
        {"$SDDPT,3.6,-0.5,100", 0x7, {{"depth", 3.6}, {"offset", -0.5}, {"range", 100.0}}},
        {"$SDDPT,3.6,,100", 0x5, {{"depth", 3.6}, {"range", 100.0}}},
        {"$SDDPT,3.6", 0x1, {{"depth", 3.6}}},
        {"$SDDPT,x,0.5", 0x2, {{"offset", 0.5}}},
    });
}

// ---- heading ---------------------------------------------------------------------

TEST(NmeaHDT, HeadingNeedsTheLetterT) {
    // The bit needs both a readable number and an upper-case 'T'; a refused heading still counts
    // as a decoded sentence with no bits. 1e999 is decimal in form but too large for a double, and
    // is refused as well.
    CheckRows<CNmeaHDT>({
        {"$GPHDT,274.07,T", 0x1, {{"heading", 274.07}}},
        {"$GPHDT,274.07,", 0x0, {}},
        {"$GPHDT,274.07,M", 0x0, {}},
        {"$GPHDT,274.07,t", 0x0, {}},
        {"$GPHDT,,T", 0x0, {}},
        // Numbers are decimal: no hexadecimal form, NaN or infinity.
        {"$GPHDT,nan,T", 0x0, {}},
        {"$GPHDT,-inf,T", 0x0, {}},
        {"$GPHDT,0x10,T", 0x0, {}},
        {"$GPHDT,1e999,T", 0x0, {}},
    });
}

// A heading, roll, pitch or yaw beyond a full turn either way cannot be true:
// it is refused like unreadable text (its bit stays clear), the other fields
// of the sentence are still read. +-360 itself is kept.
TEST(NmeaAngles, BeyondAFullTurnTheAngleIsRefused) {
    // One row stands for one angle field. Classes with two angles in the table have a row for
    // each, so a limit missing from one of them is noticed.
    struct Case {
        std::function<std::unique_ptr<CNmeaBase>()> make;
        std::string good;       // the angle field holds "%s" ...
        std::uint32_t angleBit; // ... and has this bit
    };
    const std::vector<Case> cases = {
        {[] { return std::make_unique<CNmeaHDT>(); }, "$GPHDT,%s,T", CNmeaHDT::kHeading},
        {[] { return std::make_unique<CNmeaHDM>(); }, "$HCHDM,%s,M", CNmeaHDM::kHeading},
        {[] { return std::make_unique<CNmeaHDG>(); }, "$HCHDG,%s,2.0,W,3.0,E", CNmeaHDG::kHeading},
        {[] { return std::make_unique<CNmeaVHW>(); }, "$VWVHW,%s,T,085.0,M,6.5,N,12.0,K", CNmeaVHW::kHeadingTrue},
        {[] { return std::make_unique<CNmeaVHW>(); }, "$VWVHW,090.0,T,%s,M,6.5,N,12.0,K", CNmeaVHW::kHeadingMagnetic},
        {[] { return std::make_unique<CNmeaPhinsATT>(); }, "$PIXSE,ATITUD,%s,1.5", CNmeaPhinsATT::kRoll},
        {[] { return std::make_unique<CNmeaPhinsATT>(); }, "$PIXSE,ATITUD,1.5,%s", CNmeaPhinsATT::kPitch},
        {[] { return std::make_unique<CNmeaNavicomPitchRoll>(); }, "$PSAT,HPR,123456.7,%s,1.0,2.0,N",
         CNmeaNavicomPitchRoll::kHeading},
        {[] { return std::make_unique<CNmeaNavicomPitchRoll>(); }, "$PSAT,HPR,123456.7,10.0,1.0,%s,N",
         CNmeaNavicomPitchRoll::kRoll},
        {[] { return std::make_unique<CNmeaADNavATT>(); }, "$PADNA,ATT,12;34;56.5,1.5,-2.5,%s,0.05,0.08",
         CNmeaADNavATT::kThirdValue},
        {[] { return std::make_unique<CNmeaJavadATT>(); }, "$PJATT,1,V,123456.5,1.25,%s,D", CNmeaJavadATT::kSecondValue},
    };
    // The text put into the angle field, and whether the angle's bit is expected to be set
    // afterwards.
    struct Value {
        const char* text;
        bool kept;
    };
    // The limit is inclusive and holds in both directions: 360 and -360.0 pass, 360.001 and -361
    // do not. 1e307 still fits a double and must fail on the range, whereas 1e999 does not fit at
    // all.
    const std::vector<Value> values = {{"359.9", true},  {"360", true},     {"-360.0", true}, {"360.001", false},
                                       {"-361", false},  {"1e307", false},  {"1e999", false}, {"inf", false},
                                       {"nan", false},   {"0x10", false},   {"", false}};
    for (const Case& c : cases) {
        for (const Value& v : values) {
            std::string body = c.good;
            // The two characters "%s" are replaced as plain text, no printf is involved. A row
            // without them would make replace throw std::out_of_range, since find would return
            // npos.
            body.replace(body.find("%s"), 2, v.text);
            SCOPED_TRACE(body);
            std::string reference = c.good;
            reference.replace(reference.find("%s"), 2, "10.5");
            // The same sentence with a harmless 10.5 supplies the bits to expect, so the table
            // need not list them. For HDG the reference gives 0x7, and a refused heading must then
            // leave 0x6.
            const std::unique_ptr<CNmeaBase> good = c.make();
            ASSERT_EQ(NmeaTest::DecodeInto(*good, reference), 1);
            // If the reference did not set this bit, masking it out below would change nothing and
            // the refused values would pass without testing anything.
            ASSERT_NE(good->GetFieldFlags() & c.angleBit, 0u);
            // A new object for each value, so that no bit from the reference can be mistaken for
            // one set by this sentence.
            const std::unique_ptr<CNmeaBase> object = c.make();
            // Refusing the angle does not fail the sentence: the result stays 1 even for HDT,
            // where no bit is left.
            EXPECT_EQ(NmeaTest::DecodeInto(*object, body), 1);
            const std::uint32_t expected = v.kept ? good->GetFieldFlags() : good->GetFieldFlags() & ~c.angleBit;
            EXPECT_EQ(object->GetFieldFlags(), expected);
        }
    }
    // RDID answers its bits and reads absent values as 0.
    CNmeaRDID rdid;
    // 1.5 is within the range, 1e307 and -720 are not, so the pitch bit alone may come back as the
    // result instead of the usual 1.
    EXPECT_EQ(NmeaTest::DecodeInto(rdid, "$PRDID,1.5,1e307,-720"), static_cast<int>(CNmeaRDID::kPitch));
    double roll = -1.0;
    EXPECT_FALSE(rdid.GetRoll(roll));
}

TEST(NmeaHDM, HeadingNeedsTheLetterM) {
    // The counterpart of the HDT rule: a 'T' here must not let a true heading pass as a magnetic
    // one, and a lower-case 'm' does not count either.
    CheckRows<CNmeaHDM>({
        {"$HCHDM,238.5,M", 0x1, {{"heading", 238.5}}},
        {"$HCHDM,238.5,T", 0x0, {}},
        {"$HCHDM,238.5,m", 0x0, {}},
        {"$HCHDM,238.5,", 0x0, {}},
    });
}

TEST(NmeaHDG, DeviationVariationAndCombinedHeadings) {
    // 'W' makes deviation and variation negative, 'E' leaves them positive. Unlike a unit letter,
    // the direction letter does not decide over the bit: in the second row 'w' negates like 'W',
    // and the value before 'X' is kept as positive.
    CheckRows<CNmeaHDG>({
        {"$HCHDG,10.0,2.0,W,3.0,E", 0x7, {{"heading", 10.0}, {"deviation", -2.0}, {"variation", 3.0}}},
        {"$HCHDG,10.0,2.0,w,3.0,X", 0x7, {{"heading", 10.0}, {"deviation", -2.0}, {"variation", 3.0}}},
        {"$HCHDG,10.0,2.0,W,,", 0x3, {{"heading", 10.0}, {"deviation", -2.0}}},
        {"$HCHDG,10.0,,,3.0,W", 0x5, {{"heading", 10.0}, {"variation", -3.0}}},
        {"$HCHDG,,2.0,E,3.0,E", 0x6, {{"deviation", 2.0}, {"variation", 3.0}}},
    });

    struct Case {
        const char* body;
        bool ok;
        double magnetic, truth;
    };
    // The magnetic heading is the sensor heading plus the signed deviation, and the true heading
    // adds the signed variation to that: 10 - 2 = 8, then 8 + 3 = 11. An absent correction counts
    // as 0, but without the sensor heading neither can be given.
    const Case cases[] = {
        {"$HCHDG,10.0,2.0,W,3.0,E", true, 8.0, 11.0},
        {"$HCHDG,10.0,2.0,W,,", true, 8.0, 8.0},
        {"$HCHDG,10.0,,,3.0,E", true, 10.0, 13.0},
        {"$HCHDG,,2.0,W,3.0,E", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmeaHDG hdg;
        ASSERT_EQ(DecodeInto(hdg, c.body), 1);
        // -99 is no possible result here, so finding it again after a failed call proves that the
        // argument was not written.
        double magnetic = -99, truth = -99;
        EXPECT_EQ(hdg.GetMagneticHeading(magnetic), c.ok);
        EXPECT_EQ(hdg.GetTrueHeading(truth), c.ok);
        EXPECT_DOUBLE_EQ(magnetic, c.ok ? c.magnetic : -99);
        EXPECT_DOUBLE_EQ(truth, c.ok ? c.truth : -99);
    }
}

// ---- rate of turn ----------------------------------------------------------------

TEST(NmeaROT, RateAndStatus) {
    // Rate (0x1) and status (0x2) are read independently: status 'V' does not suppress the rate,
    // and an empty rate does not suppress the status. The explicit plus sign and leading zero must
    // be readable because Format writes them.
    CheckRows<CNmeaROT>({
        {"$TIROT,-3.5,A", 0x3, {{"rate", -3.5}, {"status", Letter('A')}}},
        {"$TIROT,+03.5,V", 0x3, {{"rate", 3.5}, {"status", Letter('V')}}},
        {"$TIROT,,V", 0x2, {{"status", Letter('V')}}},
        {"$TIROT,12.0", 0x1, {{"rate", 12.0}}},
    });
}

TEST(NmeaROT, FormatWithAndWithoutSignDecodesAgain) {
    struct Case {
        const char* body;
        bool withSign;
        const char* written;
    };
    // The rate is written with one decimal and padded with zeros to five characters: 3.5 becomes
    // "+03.5" with the sign and "003.5" without. withSign affects the plus sign only; a minus is
    // written either way. A longer number is not cut, as "-123.5" shows.
    const Case cases[] = {
        {"$TIROT,3.5,A", true, "$GPROT,+03.5,A"},
        {"$TIROT,3.5,A", false, "$GPROT,003.5,A"},
        {"$TIROT,-3.5,V", true, "$GPROT,-03.5,V"},
        {"$TIROT,-3.5,V", false, "$GPROT,-03.5,V"},
        {"$TIROT,-123.45,A", true, "$GPROT,-123.5,A"},
        // No status read: an empty field, not a NUL byte.
        {"$TIROT,7.0,", true, "$GPROT,+07.0,"},
        {"$TIROT,7.0,", false, "$GPROT,007.0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmeaROT rot;
        ASSERT_EQ(DecodeInto(rot, c.body), 1);
        const std::string text = rot.Format("GP", c.withSign);
        EXPECT_EQ(text, Framed(c.written));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_ROT);
        CNmeaROT again;
        ASSERT_EQ(again.Decode(written), 1);
        double rate = 0, rateAgain = 0;
        ASSERT_TRUE(rot.GetRate(rate));
        ASSERT_TRUE(again.GetRate(rateAgain));
        // Writing one decimal may move the value by up to 0.05, and -123.45 written as -123.5 uses
        // all of it. The extra 1e-12 absorbs the binary rounding in that case.
        EXPECT_NEAR(rateAgain, rate, 0.05 + 1e-12);
        char status = 0, statusAgain = 0;
        // Comparing the two return values also covers the rows without a status: both calls must
        // then fail, and both characters keep their initial 0.
        EXPECT_EQ(again.GetStatus(statusAgain), rot.GetStatus(status));
        EXPECT_EQ(statusAgain, status);
    }

    // Never decoded: the status is 0 and written as an empty field.
    const std::string fresh = CNmeaROT().Format("GP", true);
    EXPECT_EQ(fresh, Framed("$GPROT,+00.0,"));
    CNmea0183 written = ExpectWrittenSentence(fresh, NMEA_SENTENCE_ROT);
    CNmeaROT again;
    ASSERT_EQ(again.Decode(written), 1);
    // The rate of the untouched object was written as a number, so it reads back as present with
    // the value 0; the empty status field sets no bit.
    EXPECT_EQ(again.GetFieldFlags(), CNmeaROT::kRate);
}

TEST(NmeaHDT, FormatDecodesAgain) {
    struct Case {
        const char* body;
        const char* written;
    };
    // The same layout as for ROT, one decimal and zeros up to five characters: 5.0 becomes
    // "005.0", while 0.04 rounds down to "000.0".
    const Case cases[] = {
        {"$GPHDT,274.07,T", "$HEHDT,274.1,T"},
        {"$GPHDT,5.0,T", "$HEHDT,005.0,T"},
        {"$GPHDT,0.04,T", "$HEHDT,000.0,T"},
        // The heading is written whatever its bit: here the one of the
        // sentence before, which had its letter.
        {"$GPHDT,123.0,M", "$HEHDT,000.0,T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each row has its own object, so nothing carries over from the row before. After the 'M'
        // row the heading was refused and is still 0, which is what Format writes.
        CNmeaHDT hdt;
        ASSERT_EQ(DecodeInto(hdt, c.body), 1);
        const std::string text = hdt.Format("HE");
        EXPECT_EQ(text, Framed(c.written));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_HDT);
        CNmeaHDT again;
        ASSERT_EQ(again.Decode(written), 1);
        double heading = -1, headingAgain = -1;
        // The second object must have a heading in every row, since Format writes a number and 'T'
        // regardless. The first one lacks it in the 'M' row, hence the condition before the
        // comparison.
        ASSERT_TRUE(again.GetHeading(headingAgain));
        if (hdt.GetHeading(heading)) {
            EXPECT_NEAR(headingAgain, heading, 0.05 + 1e-12);
        }
    }
    EXPECT_EQ(CNmeaHDT().Format("GP"), Framed("$GPHDT,000.0,T"));
}

// ---- wind ------------------------------------------------------------------------

TEST(NmeaMWD, Pairs) {
    // The letter 'M' means magnetic in the second pair and metres per second in the fourth, so it
    // is judged by its position. The third row has plausible letters in the wrong places and keeps
    // only the knots, 0x4.
    CheckRows<CNmeaMWD>({
        {"$WIMWD,270.0,T,265.5,M,12.4,N,6.4,M",
         0xF,
         {{"dirtrue", 270.0}, {"dirmag", 265.5}, {"knots", 12.4}, {"mps", 6.4}}},
        {"$WIMWD,270.0,T,265.5,M,12.4,n,6.4,M", 0xB, {{"dirtrue", 270.0}, {"dirmag", 265.5}, {"mps", 6.4}}},
        {"$WIMWD,270.0,M,265.5,T,12.4,N,6.4,N", 0x4, {{"knots", 12.4}}},
        {"$WIMWD,,T,,M,12.4,N,,M", 0x4, {{"knots", 12.4}}},
    });
}

TEST(NmeaMWV, FieldsAndSpeedConversions) {
    // These are five separate fields rather than value and letter pairs: angle 0x1, reference 0x2,
    // speed 0x4, units 0x8, status 0x10. A speed without units therefore keeps its bit, and the
    // second row gives 0x17.
    CheckRows<CNmeaMWV>({
        {"$WIMWV,045.0,R,10.0,N,A",
         0x1F,
         {{"angle", 45.0}, {"reference", Letter('R')}, {"speed", 10.0}, {"units", Letter('N')},
          {"status", Letter('A')}}},
        {"$WIMWV,045.0,T,10.0,,V",
         0x17,
         {{"angle", 45.0}, {"reference", Letter('T')}, {"speed", 10.0}, {"status", Letter('V')}}},
        {"$WIMWV,,,10.0,K,", 0xC, {{"speed", 10.0}, {"units", Letter('K')}}},
    });

    struct Case {
        const char* units;
        double knots, mps, kmh;
    };
    // One knot is 1.852 km/h, and m/s is km/h divided by 3.6: 10 knots are 18.52 km/h or 5.144
    // m/s. Only upper-case 'N', 'K' and 'M' are converted; for other letters, 'n' included, all
    // three getters return the number unchanged.
    const Case cases[] = {
        {"N", 10.0, 5.144444444444445, 18.52},
        {"", 10.0, 10.0, 10.0},  // without units the speed is returned as read
        {"K", 10.0 / 1.852, 2.777777777777778, 10.0},
        {"M", 19.438444924406046, 10.0, 36.0},
        {"X", 10.0, 10.0, 10.0},
        {"n", 10.0, 10.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        CNmeaMWV mwv;
        ASSERT_EQ(DecodeInto(mwv, std::string("$WIMWV,045.0,R,10.0,") + c.units + ",A"), 1);
        double knots = 0, mps = 0, kmh = 0;
        ASSERT_TRUE(mwv.GetSpeedKnots(knots));
        ASSERT_TRUE(mwv.GetSpeedMetresPerSecond(mps));
        ASSERT_TRUE(mwv.GetSpeedKmh(kmh));
        EXPECT_NEAR(knots, c.knots, 1e-12);
        EXPECT_NEAR(mps, c.mps, 1e-12);
        EXPECT_NEAR(kmh, c.kmh, 1e-12);
    }

    CNmeaMWV mwv;
    ASSERT_EQ(DecodeInto(mwv, "$WIMWV,045.0,R,,N,A"), 1);
    // One variable serves all three calls, so the final check for -1 shows that none of them wrote
    // to it.
    double speed = -1;
    EXPECT_FALSE(mwv.GetSpeedKnots(speed));
    EXPECT_FALSE(mwv.GetSpeedMetresPerSecond(speed));
    EXPECT_FALSE(mwv.GetSpeedKmh(speed));
    EXPECT_EQ(speed, -1);
}

TEST(NmeaMWV, TrueWind) {
    struct Case {
        const char* body;
        double shipSpeed, shipCourse, shipHeading;
        bool ok;
        double speed, direction;  // -1: left untouched
    };
    // With the ship heading north, wind from 90 degrees moves as (-10, 0). Adding the ship's own
    // (0, 10) gives (-10, 10), a speed of sqrt(100 + 100) towards the north-west, so it comes from
    // 135.
    const double root200 = std::sqrt(200.0);
    const Case cases[] = {
        // A ship making the wind's own speed into it: no true wind.
        {"$WIMWV,000.0,R,10.0,N,A", 10, 0, 0, true, 0, 0},
        // Relative to the bow: turned by the heading.
        {"$WIMWV,090.0,R,10.0,N,A", 0, 0, 30, true, 10, 120},
        // Wind abeam while making 10 knots north: x = -10, y = 10.
        {"$WIMWV,090.0,R,10.0,N,A", 10, 0, 0, true, root200, 135},
        // True wind is handed out as read, the ship does not count.
        {"$WIMWV,045.0,T,10.0,N,A", 10, 90, 90, true, 10, 45},
        {"$WIMWV,000.0,T,18.52,K,A", 0, 0, 0, true, 10, 0},
        // Status 'V' or missing, a missing reference or speed: nothing written.
        {"$WIMWV,045.0,R,10.0,N,V", 0, 0, 0, false, -1, -1},
        {"$WIMWV,045.0,R,10.0,N,", 0, 0, 0, false, -1, -1},
        {"$WIMWV,045.0,,10.0,N,A", 0, 0, 0, false, -1, -1},
        {"$WIMWV,045.0,R,,N,A", 0, 0, 0, false, -1, -1},
        // No angle: the speed is written, then false.
        {"$WIMWV,,R,10.0,N,A", 0, 0, 0, false, 10, -1},
        // An unknown reference: speed and angle written, then false.
        {"$WIMWV,045.0,X,10.0,N,A", 0, 0, 0, false, 10, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmeaMWV mwv;
        ASSERT_EQ(DecodeInto(mwv, c.body), 1);
        double speed = -1, direction = -1;
        // A false result does not mean untouched arguments. Status and the presence of reference
        // and speed are checked before anything is written; then comes the speed in knots (18.52
        // km/h gives 10), then the angle, and the reference letter is judged last. Callers must
        // test the result before using either value.
        EXPECT_EQ(mwv.GetTrueWind(c.shipSpeed, c.shipCourse, c.shipHeading, speed, direction), c.ok);
        EXPECT_NEAR(speed, c.speed, 1e-9);
        EXPECT_NEAR(direction, c.direction, 1e-9);
    }
    // With status 'V' the speed still answers.
    CNmeaMWV mwv;
    ASSERT_EQ(DecodeInto(mwv, "$WIMWV,045.0,R,10.0,N,V"), 1);
    double speed = 0;
    EXPECT_TRUE(mwv.GetSpeed(speed));
    EXPECT_DOUBLE_EQ(speed, 10.0);
}

// ---- speed and course ------------------------------------------------------------

TEST(NmeaVBW, WaterAndGroundSpeeds) {
    // Each speed and each status has its own bit, and a status of 'V' leaves the speeds beside it
    // readable. A sentence that ends after the water half gives 0x7, the three low bits.
    CheckRows<CNmeaVBW>({
        {"$VMVBW,12.3,-0.4,A,12.1,0.2,V,,,,",
         0x3F,
         {{"waterlon", 12.3}, {"watertrans", -0.4}, {"waterstatus", Letter('A')}, {"groundlon", 12.1},
          {"groundtrans", 0.2}, {"groundstatus", Letter('V')}}},
        {"$VMVBW,,,V,12.1,0.2,A",
         0x3C,
         {{"waterstatus", Letter('V')}, {"groundlon", 12.1}, {"groundtrans", 0.2}, {"groundstatus", Letter('A')}}},
        {"$VMVBW,12.3,-0.4,A", 0x7, {{"waterlon", 12.3}, {"watertrans", -0.4}, {"waterstatus", Letter('A')}}},
    });
}

TEST(NmeaVHW, Pairs) {
    // Each value depends on its own letter: the lower-case 'k' drops 0x8 and leaves 0x7. A letter
    // without a number sets nothing.
    CheckRows<CNmeaVHW>({
        {"$VWVHW,090.0,T,085.0,M,6.5,N,12.0,K",
         0xF,
         {{"headtrue", 90.0}, {"headmag", 85.0}, {"knots", 6.5}, {"kmh", 12.0}}},
        {"$VWVHW,090.0,T,085.0,M,6.5,N,12.0,k", 0x7, {{"headtrue", 90.0}, {"headmag", 85.0}, {"knots", 6.5}}},
        {"$VWVHW,,T,,M,6.5,N,,K", 0x4, {{"knots", 6.5}}},
    });
}

TEST(NmeaVTG, PairsAndModeFromField9) {
    // The mode has no letter to guard it and is found by position alone. In the fourth row all
    // four pairs fail on their lower-case letters, and 0x10 for the mode is still set.
    CheckRows<CNmeaVTG>({
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A",
         0x1F,
         {{"coursetrue", 54.7}, {"coursemag", 34.4}, {"knots", 5.5}, {"kmh", 10.2}, {"mode", Letter('A')}}},
        // Only the knots pair: bit 0x4 alone.
        {"$GPVTG,,,,,005.5,N,,,", 0x4, {{"knots", 5.5}}},
        // The mode is field 9 also when fields 7 and 8 are empty.
        {"$GPVTG,,,,,005.5,N,,,D", 0x14, {{"knots", 5.5}, {"mode", Letter('D')}}},
        {"$GPVTG,054.7,t,034.4,m,005.5,n,010.2,k,A", 0x10, {{"mode", Letter('A')}}},
        // An older VTG without the mode field.
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", 0xF,
         {{"coursetrue", 54.7}, {"coursemag", 34.4}, {"knots", 5.5}, {"kmh", 10.2}}},
    });
}

}  // namespace
