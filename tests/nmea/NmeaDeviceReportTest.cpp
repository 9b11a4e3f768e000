// The device report sentences: CP, NDR, PSAT and the heartbeats, with the
// CPMMSI and NDR writers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

namespace {

// Fields 1 to 8 of a debug record: the text VDBG, the time in tenths of a second, three decimals,
// a letter, an integer and the unit letter H. Each piece after this one starts with its own comma,
// so they can be joined as they are.
const std::string kDebugHead = "$PSAT,VDBG,123456,1.5,2.5,3.5,A,7,H";
// Fields 9 to 20, twelve integers that the decoder treats as one group with one flag bit.
const std::string kDebugMiddle = ",1,2,3,4,5,6,7,8,9,10,11,12";
// Fields 21 to 30, with the unit letters W in field 21 and G in field 27.
const std::string kDebugTail = ",W,22,23.5,24,25,26,G,28,29,30";

// The masks agree with the detailed tests below. Two classes use 0x2 for their one value, CPBAT
// and the PADN heartbeat; the others use 0x1.
INSTANTIATE_TEST_SUITE_P(
    DeviceReports, NmeaContract,
    ::testing::Values(
        ContractCase{"CPMMSI", [] { return std::make_unique<CNmeaNavicomCPMMSI>(); }, "CNmeaNavicomCPMMSI",
                     "$GPAUX,MMSI,227006760", 0x1, "$GPAUX,,", 1},
        ContractCase{"CPBAT", [] { return std::make_unique<CNmeaNavicomCPBAT>(); }, "CNmeaNavicomCPBAT",
                     "$GPAUX,BAT,12.6", 0x2, "$GPAUX,,", 0},
        ContractCase{"CPHTT", [] { return std::make_unique<CNmeaNavicomCPHTT>(); }, "CNmeaNavicomCPHTT",
                     "$GPAUX,HTT,42", 0x1, "$GPAUX,,", 0},
        ContractCase{"PNDR", [] { return std::make_unique<CNmeaNavicomPNDR>(); }, "CNmeaNavicomPNDR",
                     "$PNDR,BOAT,YES", 0x1, "$PNDR,,", 1},
        ContractCase{"ADQ1HeartBeat", [] { return std::make_unique<CNmeaADNavigationADQ1HeartBeat>(); },
                     "CNmeaADNavigationADQ1HeartBeat", "$ADQ1,55,OK", 0x1, "$ADQ1,,", 0},
        ContractCase{"HeartBeat", [] { return std::make_unique<CNmeaADNavigationHeartBeat>(); },
                     "CNmeaADNavigationHeartBeat", "$PADN,ADQ2,HB,1,55,OK", 0x2, "$PADN,,,,,", 0}),
    NmeaTest::ContractCaseName);

// ---- CP ----------------------------------------------------------------------------

TEST(NmeaNavicomCP, KindByCaseSensitiveText) {
    struct Step {
        const char* body;
        int result;
        std::int32_t kind;  // decoded in turn into one object
    };
    // The order of the rows matters, because a text that is not recognised answers 1 and keeps the
    // kind of the row before: "OTHER" and "BATT" still show kHtt from the HTT row. An empty text
    // answers 0 and keeps the kind as well.
    const Step steps[] = {
        {"$GPAUX,BAT,12.6", 1, CNmeaNavicomCP::kBattery},
        {"$GPAUX,bat,12.6", 1, CNmeaNavicomCP::kBattery},  // unchanged
        {"$GPAUX,MMSI,1", 1, CNmeaNavicomCP::kMmsi},
        {"$GPAUX,BAT2,1", 1, CNmeaNavicomCP::kBattery2},
        {"$GPAUX,HTT,1", 1, CNmeaNavicomCP::kHtt},
        {"$GPAUX,OTHER,1", 1, CNmeaNavicomCP::kHtt},
        {"$GPAUX,,1", 0, CNmeaNavicomCP::kHtt},
        {"$GPAUX,BATT", 1, CNmeaNavicomCP::kHtt},
    };
    // Declared outside the loop so that the kind carries over from row to row.
    CNmeaNavicomCP cp;
    EXPECT_EQ(cp.GetKind(), CNmeaNavicomCP::kNone);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        EXPECT_EQ(DecodeInto(cp, step.body), step.result);
        EXPECT_EQ(cp.GetKind(), step.kind);
    }
}

TEST(NmeaNavicomCP, MmsiBatteryAndHtt) {
    // The MMSI class takes its text in any letter case, while CNmeaNavicomCP above does not
    // recognise "bat". The text must still match whole, so "MMSIX" sets no bit.
    CheckRows<CNmeaNavicomCPMMSI>({
        {"$GPAUX,MMSI,227006760", 0x1, {{"mmsi", 227006760.0}}},
        // The text MMSI in any letter case.
        {"$GPAUX,mmsi,227006760", 0x1, {{"mmsi", 227006760.0}}},
        {"$GPAUX,MmSi,12", 0x1, {{"mmsi", 12.0}}},
        // As atoi: text that is no number is 0, the bit set all the same.
        {"$GPAUX,MMSI,abc", 0x1, {{"mmsi", 0.0}}},
        {"$GPAUX,MMSI,", 0x0, {}},
        {"$GPAUX,MMSIX,12", 0x0, {}},
        {"$GPAUX,,12", 0x0, {}},
        {"$GPAUX", 0x0, {}},
    });
    // An empty value makes the battery class answer 0. Text that is no number leaves the bit
    // clear, unlike the MMSI, where "abc" is stored as 0 with its bit set.
    CheckRows<CNmeaNavicomCPBAT>({
        // Bit 0x2, not 0x1.
        {"$GPAUX,BAT,12.6", 0x2, {{"battery", 12.6}}},
        {"$GPAUX,BAT,", 0x0, {}, 0},
        {"$GPAUX,,12.6", 0x0, {}, 0},
        {"$GPAUX,BAT,x", 0x0, {}},
    });
    CheckRows<CNmeaNavicomCPHTT>({
        {"$GPAUX,HTT,42", 0x1, {{"htt", 42.0}}},
        {"$GPAUX,HTT,", 0x0, {}},
        {"$GPAUX,,42", 0x0, {}, 0},
    });
}

TEST(NmeaNavicomCPMMSI, FormatDecodesAgain) {
    // The bodies cover a plain number, a negative one with the text in lower case, and 0, which
    // must be written like any other value.
    for (const char* body : {"$GPAUX,MMSI,227006760", "$GPAUX,mmsi,-5", "$GPAUX,MMSI,0"}) {
        SCOPED_TRACE(body);
        CNmeaNavicomCPMMSI cp;
        ASSERT_EQ(DecodeInto(cp, body), 1);
        std::int32_t mmsi = 0;
        ASSERT_TRUE(cp.GetMmsi(mmsi));
        const std::string text = cp.Format("II");
        // The talker comes from the argument, not from the sentence read: "$GPAUX" goes in and
        // "$IIAUX" comes out. The text is written in upper case even if it was read as "mmsi".
        EXPECT_EQ(text, Framed("$IIAUX,MMSI," + std::to_string(mmsi)));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_AUX);
        CNmeaNavicomCPMMSI again;
        ASSERT_EQ(again.Decode(written), 1);
        ExpectFields(NmeaTest::Read(again), {{"mmsi", static_cast<double>(mmsi)}});
    }
    // An object that has decoded nothing still writes a sentence, with 0 as the number.
    EXPECT_EQ(CNmeaNavicomCPMMSI().Format("GP"), Framed("$GPAUX,MMSI,0"));
}

// ---- NDR ----------------------------------------------------------------------------

TEST(NmeaNavicomPNDR, NameOnYesAndNoIndicator) {
    struct Step {
        const char* body;
        std::uint32_t flags;
        bool no;
        NmeaTest::Fields after;  // decoded in turn into one object
    };
    // The name and the "NO" indicator share bit 0x1, and the name can be read when that bit is
    // set. So after "$PNDR,NO" the older name BOAT is readable again, though the two rows before
    // it had hidden it.
    const Step steps[] = {
        {"$PNDR,BOAT,YES", 0x1, false, {{"name", "BOAT"}}},
        // A name with a second field other than YES: nothing set.
        {"$PNDR,OTHER,NO", 0x0, false, {}},
        {"$PNDR,OTHER,yes", 0x0, false, {}},
        // "NO" without a second field: bit and indicator, the name unchanged.
        {"$PNDR,NO", 0x1, true, {{"name", "BOAT"}}},
        {"$PNDR,NO,", 0x1, true, {{"name", "BOAT"}}},
        // No sentence clears the indicator.
        {"$PNDR,SHIP,YES", 0x1, true, {{"name", "SHIP"}}},
        {"$PNDR,SHIP", 0x0, true, {}},
        {"$PNDR,,YES", 0x1, true, {{"name", ""}}},
    };
    CNmeaNavicomPNDR ndr;
    EXPECT_FALSE(ndr.GetNoIndicator());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        // Decode answers 1 in each of these rows, even where no bit is set, so the flags and not
        // the result tell whether something was read.
        EXPECT_EQ(DecodeInto(ndr, step.body), 1);
        EXPECT_EQ(ndr.GetFieldFlags(), step.flags);
        EXPECT_EQ(ndr.GetNoIndicator(), step.no);
        ExpectFields(NmeaTest::Read(ndr), step.after);
    }
}

TEST(NmeaNavicomPNDR, FormatDecodesAgain) {
    CNmeaNavicomPNDR ndr;
    // Without a name the comma is still written, with nothing behind it.
    EXPECT_EQ(ndr.Format(), Framed("$PNDR,"));
    ASSERT_EQ(DecodeInto(ndr, "$PNDR,SURVEY BOAT 2,YES"), 1);
    const std::string text = ndr.Format();
    EXPECT_EQ(text, Framed("$PNDR,SURVEY BOAT 2"));
    CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_NDR);
    EXPECT_EQ(written.GetTalkerId(), NMEA_TALKER_PROPRIETARY);
    // The written sentence has no YES: read back, it keeps the name it had.
    CNmeaNavicomPNDR again;
    // Gives the reader the name first, so that the zero flags after the next decode come from the
    // written sentence: it lacks the YES field and sets no bit.
    ASSERT_EQ(DecodeInto(again, "$PNDR,SURVEY BOAT 2,YES"), 1);
    ASSERT_EQ(again.Decode(written), 1);
    EXPECT_EQ(again.GetFieldFlags(), 0u);
    // The "NO" name writes a sentence that reads as "NO".
    CNmeaNavicomPNDR no;
    // With YES behind it, "NO" is taken as a name. Format writes the name without YES, giving
    // "$PNDR,NO", which the reader below takes for the indicator.
    ASSERT_EQ(DecodeInto(no, "$PNDR,NO,YES"), 1);
    CNmea0183 noWritten = ExpectWrittenSentence(no.Format(), NMEA_SENTENCE_NDR);
    CNmeaNavicomPNDR reader;
    ASSERT_EQ(reader.Decode(noWritten), 1);
    EXPECT_TRUE(reader.GetNoIndicator());
}

// ---- PSAT ---------------------------------------------------------------------------

TEST(NmeaNavicomPSAT, IdentifyAndClassRecords) {
    struct Case {
        const char* text;
        std::int32_t kind;
    };
    // The text must match exactly, letter case included. Identify works on the tokenized sentence
    // alone, with no record object, so it can be used to choose the class before one is created.
    const Case cases[] = {
        {"$PSAT,HPR,123456.5,1,2,3,N*00\r\n", CNmeaNavicomPSAT::kPitchRoll},  // no checksum test
        {"$PSAT,VDBG,1*00\r\n", CNmeaNavicomPSAT::kDebug},
        {"$PSAT,hpr,1\r\n", CNmeaNavicomPSAT::kUnknown},
        {"$PSAT,,1\r\n", CNmeaNavicomPSAT::kUnknown},
        {"$PSAT\r\n", CNmeaNavicomPSAT::kUnknown},
    };
    for (const Case& c : cases) {
        CNmea0183 sentence(true);
        sentence.SetSentence(c.text);
        EXPECT_EQ(CNmeaNavicomPSAT::Identify(sentence), c.kind) << c.text;
    }
    CNmeaNavicomPitchRoll hpr;
    CNmeaNavicomDebug debug;
    // The kinds are compared with plain numbers, so a renumbering fails here even if classes and
    // enumerators change together.
    EXPECT_EQ(hpr.GetKind(), 1);
    EXPECT_EQ(debug.GetKind(), 2);
    // The casts give both pointers the same type, which the braced list in the range-for needs.
    for (const CNmeaBase* object : {static_cast<const CNmeaBase*>(&hpr), static_cast<const CNmeaBase*>(&debug)}) {
        EXPECT_EQ(object->GetRuntimeClass()->baseClass, CNmeaNavicomPSAT::GetThisClass());
        EXPECT_TRUE(object->IsKindOf(CNmeaBase::GetThisClass()));
    }
    EXPECT_STREQ(hpr.GetRuntimeClass()->className, "CNmeaNavicomPitchRoll");
    EXPECT_STREQ(debug.GetRuntimeClass()->className, "CNmeaNavicomDebug");
    EXPECT_EQ(CNmeaNavicomPSAT::GetBaseClass(), CNmeaBase::GetThisClass());
}

TEST(NmeaNavicomPitchRoll, FieldsAndTypeLetter) {
    // The time field reads as hhmmss.s: 123456.5 is 12:34:56.5, which is 43200 + 2040 + 56.5 =
    // 45296.5 seconds.
    const double time = 12 * 3600 + 34 * 60 + 56.5;
    // The bits follow the field order: time 0x1, heading 0x2, pitch 0x4, roll 0x8, type 0x10. With
    // time and pitch empty, 0x2 + 0x8 + 0x10 leaves 0x1A; the type bit is set even though its
    // field is empty.
    CheckRows<CNmeaNavicomPitchRoll>({
        {"$PSAT,HPR,123456.5,274.5,-1.25,2.5,N", 0x1F,
         {{"time", time}, {"heading", 274.5}, {"pitch", -1.25}, {"roll", 2.5}, {"type", Letter('N')}}},
        // Without a type field (or with an empty one): 'X', bit set.
        {"$PSAT,HPR,123456.5,274.5,-1.25,2.5", 0x1F,
         {{"time", time}, {"heading", 274.5}, {"pitch", -1.25}, {"roll", 2.5}, {"type", Letter('X')}}},
        {"$PSAT,HPR,,274.5,,2.5,", 0x1A, {{"heading", 274.5}, {"roll", 2.5}, {"type", Letter('X')}}},
        // Field 1 exactly "HPR".
        {"$PSAT,HPRX,123456.5,274.5,-1.25,2.5,N", 0x0, {}, 0},
        {"$PSAT,,123456.5,274.5,-1.25,2.5,N", 0x0, {}, 0},
    });
    // A type read earlier is replaced by 'X'.
    CNmeaNavicomPitchRoll hpr;
    ASSERT_EQ(DecodeInto(hpr, "$PSAT,HPR,,,,,G"), 1);
    ASSERT_EQ(DecodeInto(hpr, "$PSAT,HPR,,,,"), 1);
    char type = 0;
    ASSERT_TRUE(hpr.GetType(type));
    EXPECT_EQ(type, 'X');
}

TEST(NmeaNavicomDebug, RecordGroupsAndUnitLetters) {
    const std::string full = kDebugHead + kDebugMiddle + kDebugTail;
    // The f keys carry the field's number in the sentence, g0 to g2 are fields 24 to 26, and m0 to
    // m11 are fields 9 to 20. The unit letters in fields 8, 21 and 27 are checked but have no key.
    // The time 123456 is in tenths, hence 12345.6.
    NmeaTest::Fields all = {{"time", 12345.6}, {"f3", 1.5},   {"f4", 2.5},  {"f5", 3.5}, {"f6", Letter('A')},
                            {"f7", 7.0},       {"f22", 22.0}, {"f23", 23.5}, {"f28", 28.0}, {"f29", 29.0},
                            {"f30", 30.0},     {"g0", 24.0},  {"g1", 25.0}, {"g2", 26.0}};
    for (int n = 0; n < 12; ++n) all["m" + std::to_string(n)] = n + 1.0;
    NmeaTest::Fields noMiddle = all;
    for (int n = 0; n < 12; ++n) noMiddle.erase("m" + std::to_string(n));
    // What remains when field 8 holds a wrong unit letter: six values, bits 0x01 to 0x20, together
    // 0x3F.
    NmeaTest::Fields head = {{"time", 12345.6}, {"f3", 1.5}, {"f4", 2.5}, {"f5", 3.5}, {"f6", Letter('A')},
                             {"f7", 7.0}};
    NmeaTest::Fields headAndMiddle = head;
    for (int n = 0; n < 12; ++n) headAndMiddle["m" + std::to_string(n)] = n + 1.0;
    // One bit per value, but one for the twelve middle integers (0x40) and one for fields 24 to 26
    // (0x200). A stop at field 21 leaves 0x3F + 0x40 = 0x7F, and one at field 27 adds 0x80, 0x100
    // and 0x200 to make 0x3FF. The substr calls cut out the H and the W while keeping the commas,
    // so the unit fields are empty and the later fields stay in place.
    CheckRows<CNmeaNavicomDebug>({
        {full, 0x1FFF, all},
        // Eleven of the twelve middle ints: the group's bit clear.
        {kDebugHead + ",1,2,3,4,5,,7,8,9,10,11,12" + kDebugTail, 0x1FBF, noMiddle},
        // Unit letters: empty is fine, a wrong one ends the decoding with 0.
        {kDebugHead.substr(0, kDebugHead.size() - 1) + kDebugMiddle + "," + kDebugTail.substr(2), 0x1FFF, all},
        {kDebugHead.substr(0, kDebugHead.size() - 1) + "K" + kDebugMiddle + kDebugTail, 0x3F, head, 0},
        {kDebugHead + kDebugMiddle + ",K,22,23.5,24,25,26,G,28,29,30", 0x7F, headAndMiddle, 0},
        {kDebugHead + kDebugMiddle + ",W,22,23.5,24,25,26,g,28,29,30", 0x3FF,
         [&] {
             // The lower case 'g' in field 27 ends the decoding, so the three fields behind it are
             // not read.
             NmeaTest::Fields f = all;
             for (const char* k : {"f28", "f29", "f30"}) f.erase(k);
             return f;
         }(),
         0},
        // Field 1 exactly "VDBG".
        {"$PSAT,vdbg,1", 0x0, {}, 0},
        // A record cut short: what was there is read.
        {"$PSAT,VDBG,10,,,,,", 0x1, {{"time", 1.0}}},
    });

    // A wrong unit letter answers 0 and keeps what was read before it.
    CNmeaNavicomDebug debug;
    ASSERT_EQ(DecodeInto(debug, kDebugHead + ",1,2,3,4,5,,7,8,9,10,11,12" + kDebugTail), 1);
    // The first sentence left the group's bit clear. This one stops at the K in field 21, behind
    // the group, so all twelve new integers must be readable although the answer is 0.
    ASSERT_EQ(DecodeInto(debug, kDebugHead + ",91,92,93,94,95,96,97,98,99,910,911,912,K"), 0);
    std::int32_t value = 0;
    ASSERT_TRUE(debug.GetField9To20(11, value));
    EXPECT_EQ(value, 912);
    // The index runs from 0 to 11 for fields 9 to 20; 12 and -1 are refused.
    EXPECT_FALSE(debug.GetField9To20(12, value));
    EXPECT_FALSE(debug.GetField9To20(-1, value));
    // Eleven empty fields and a 1 in field 20: the incomplete group clears the bit, so the
    // integers of the sentence before can no longer be read.
    ASSERT_EQ(DecodeInto(debug, kDebugHead + ",,,,,,,,,,,,1" + kDebugTail), 1);
    EXPECT_FALSE(debug.GetField9To20(0, value));
}

TEST(NmeaNavicomDebug, TimeOfDayFromTenths) {
    struct Case {
        const char* tenths;
        double seconds;
        std::int32_t hour, minute;
        double second;
    };
    // The seconds keep counting past midnight, while the time of day drops whole days. 1727995
    // tenths are 172799.5 s; less 86400 that is 86399.5 s, or 23:59:59.5. 123456 tenths are
    // 12345.6 s, which is 3 h (10800), 25 min (1500) and 45.6 s.
    const Case cases[] = {
        {"0", 0.0, 0, 0, 0.0},
        {"123456", 12345.6, 3, 25, 45.6},
        {"864000", 86400.0, 0, 0, 0.0},
        {"1727995", 172799.5, 23, 59, 59.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tenths);
        CNmeaNavicomDebug debug;
        ASSERT_EQ(DecodeInto(debug, std::string("$PSAT,VDBG,") + c.tenths), 1);
        double seconds = 0, second = 0;
        std::int32_t hour = -1, minute = -1;
        ASSERT_TRUE(debug.GetTimeSeconds(seconds));
        EXPECT_NEAR(seconds, c.seconds, 1e-9);
        ASSERT_TRUE(debug.GetTimeOfDay(hour, minute, second));
        EXPECT_EQ(hour, c.hour);
        EXPECT_EQ(minute, c.minute);
        EXPECT_NEAR(second, c.second, 1e-6);
    }
}

// ---- heartbeats ---------------------------------------------------------------------

TEST(NmeaADNavigationHeartBeat, ValueLimitAndFollowingField) {
    // The value may be at most 100, and there is no lower limit, as -4 shows. Answer 1 also takes
    // a field behind the value. In a new object, text that is no number still answers 1, because
    // the value already stored is within the limit.
    CheckRows<CNmeaADNavigationADQ1HeartBeat>({
        {"$ADQ1,100,OK", 0x1, {{"value", 100.0}}},
        // The last field: stored with its bit, but 0.
        {"$ADQ1,100", 0x1, {{"value", 100.0}}, 0},
        {"$ADQ1,100,", 0x1, {{"value", 100.0}}, 0},
        {"$ADQ1,101,OK", 0x0, {}, 0},
        {"$ADQ1,101", 0x0, {}, 0},
        {"$ADQ1,-4,OK", 0x1, {{"value", -4.0}}},
        {"$ADQ1,,OK", 0x0, {}, 0},
        {"$ADQ1,x,OK", 0x0, {}, 1},
    });
    // The value is field 4 here, and the fields before it are conditions: "ADQ2" and "HB" exactly,
    // and field 3 not empty. If one fails, the value is not taken.
    CheckRows<CNmeaADNavigationHeartBeat>({
        {"$PADN,ADQ2,HB,1,100,OK", 0x2, {{"value", 100.0}}},
        {"$PADN,ADQ2,HB,1,100", 0x2, {{"value", 100.0}}, 0},
        {"$PADN,ADQ2,HB,1,101,OK", 0x0, {}, 0},
        {"$PADN,ADQ2,HB,1,101", 0x0, {}, 0},
        {"$PADN,ADQ2,HB,,100,OK", 0x0, {}, 0},
        {"$PADN,ADQ2,HB,1,,OK", 0x0, {}, 0},
        {"$PADN,ADQ2,hb,1,100,OK", 0x0, {}, 0},
        {"$PADN,ADQ1,HB,1,100,OK", 0x0, {}, 0},
    });
    // An unreadable value leaves the stored one, and the stored one decides.
    CNmeaADNavigationADQ1HeartBeat adq1;
    // A value over the limit is stored although the answer is 0 and its bit stays clear. So the
    // unreadable "x" after 200 answers 0, while after 50 the same sentence answers 1.
    ASSERT_EQ(DecodeInto(adq1, "$ADQ1,200,OK"), 0);
    EXPECT_EQ(DecodeInto(adq1, "$ADQ1,x,OK"), 0);
    ASSERT_EQ(DecodeInto(adq1, "$ADQ1,50,OK"), 1);
    EXPECT_EQ(DecodeInto(adq1, "$ADQ1,x,OK"), 1);
    EXPECT_EQ(adq1.GetFieldFlags(), 0u);
    CNmeaADNavigationHeartBeat hb;
    ASSERT_EQ(DecodeInto(hb, "$PADN,ADQ2,HB,1,300,OK"), 0);
    EXPECT_EQ(DecodeInto(hb, "$PADN,ADQ2,HB,1,x,OK"), 0);
    // The sentence ids the tokenizer gives them.
    CNmea0183 sentence(true);
    // Both heartbeats are told apart by id, but NMEA_SENTENCE_ADN is also the id of the ADN status
    // messages, so it does not decide which class has to read a "$PADN" sentence.
    EXPECT_EQ(sentence.SetSentence(Framed("$ADQ1,100,OK")), NMEA_SENTENCE_ADQ1);
    EXPECT_EQ(sentence.SetSentence(Framed("$PADN,ADQ2,HB,1,100,OK")), NMEA_SENTENCE_ADN);
}

}  // namespace
