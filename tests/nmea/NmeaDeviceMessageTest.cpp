// The ADX command and ADN status message families and their field-list
// splitter.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nmea/NmeaFieldList.h"
// The readers before the contract: its templates find them by ordinary lookup.
#include "tests/nmea/NmeaReceiverReaders.h"
#include "tests/nmea/NmeaContract.h"
#include "tests/nmea/NmeaTestUtil.h"

using NmeaTest::DecodeInto;
using NmeaTest::ExpectFields;
using NmeaTest::ExpectWrittenSentence;
using NmeaTest::Fields;
using NmeaTest::Framed;
using NmeaTest::MakeAdx;
using NmeaTest::ReadAdx;

namespace {

// ---- field list ------------------------------------------------------------------

TEST(NmeaFieldList, SplitsAndRefusesAListLongerThanTheSentence) {
    // One splitter row: the text, the expected answer and the whole expected content of the output
    // list. The list holds what follows the first comma, so the address $PADX is not in it, and an
    // empty field counts: "$PADN,A,," gives "A", "" and "".
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {Framed("$PADX,DS,SPWR,1,0"), true, {"DS", "SPWR", "1", "0"}},
        {Framed("$PADN,A,,"), true, {"A", "", ""}},
        {Framed("$PADX"), true, {}},
        // Without '*' the last field ends at the line feed, CR included; with
        // neither it is not a field.
        {"$PADX,DS,1\r\n", true, {"DS", "1\r"}},
        {"$PADX,DS,1", true, {"DS"}},
        {"$PADX,DS,", true, {"DS"}},
        // A '*' before the last comma closes the last field behind its start:
        // the same fields come round again until the list is refused.
        {Framed("$PADX,DS*,SPWR,1,0"), false, {}},
        {"*$PADX,A,B", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list starts with a stale entry, so a splitter that appended to it, or left it alone
        // when refusing, would fail the comparison below.
        std::vector<std::string> fields = {"old"};
        EXPECT_EQ(Orv::Nmea::SplitFieldList(c.text, fields), c.ok);
        EXPECT_EQ(fields, c.fields);
    }
}

// ---- ADX identification ---------------------------------------------------------------

TEST(NmeaADX, IdentifiesCommandAndKind) {
    struct Case {
        std::string body;
        int result, command, kind;
    };
    // The second field is one command letter followed by the kind's name, in upper or lower case.
    // An unknown letter gives NMEA_ADX_COMMAND_NONE and an unknown name NMEA_ADX_NONE, and the
    // decode still succeeds, as with "Xfwv" and "SXYZ". The name must match whole, so "SPWRX" has
    // no kind. An empty station, or a letter with no name behind it, is refused.
    const Case cases[] = {
        {"$PADX,DS,SPWR,1,0", 1, NMEA_ADX_SET, NMEA_ADX_PWR},
        {"$PADX,MPU,gbstat", 1, NMEA_ADX_GET, NMEA_ADX_BSTAT},
        {"$PADX,DS,rUid,4", 1, NMEA_ADX_REPORT, NMEA_ADX_UID},
        {"$PADX,DS,Xfwv", 1, NMEA_ADX_COMMAND_NONE, NMEA_ADX_FWV},
        {"$PADX,DS,SXYZ", 1, NMEA_ADX_SET, NMEA_ADX_NONE},
        {"$PADX,DS,SPWRX", 1, NMEA_ADX_SET, NMEA_ADX_NONE},
        {"$PADX,DS,S", 0, 0, 0},
        {"$PADX,,SPWR", 0, 0, 0},
        {"$PADX,DS,", 0, 0, 0},
        {"$PADX", 0, 0, 0},
    };
    // One object takes the rows in turn, so the refused rows also show that a failed Decode resets
    // the command and kind left by the row before.
    CNmeaADX adx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmea0183 sentence(true);
        const bool comma = c.body.find(',') != std::string::npos;
        // The bare "$PADX" has no comma and does not get the ADX id from the tokenizer, yet Decode
        // is still called on it and must refuse it.
        EXPECT_EQ(sentence.SetSentence(Framed(c.body)), comma ? NMEA_SENTENCE_ADX : NMEA_SENTENCE_UNKNOWN);
        EXPECT_EQ(adx.Decode(sentence), c.result);
        EXPECT_EQ(adx.GetCommand(), c.command);
        EXPECT_EQ(adx.GetKind(), c.kind);
    }
    // No checksum test.
    CNmea0183 bad(true);
    bad.SetSentence("$PADX,DS,SPWR,1,0*00\r\n");
    // Makes sure that 00 really is the wrong checksum for this text, otherwise the next line would
    // prove nothing. CNmeaADXPower, in contrast, answers 0 for the same sentence.
    ASSERT_FALSE(bad.IsChecksumValid());
    EXPECT_EQ(adx.Decode(bad), 1);

    // Both start at -1 so that a refused parse can be seen to leave the command alone. "G" is a
    // command letter with no kind behind it.
    std::int32_t command = -1, kind = -1;
    EXPECT_FALSE(CNmeaADX::ParseCommandAndKind("G", command, kind));
    EXPECT_EQ(command, -1);
    EXPECT_TRUE(CNmeaADX::ParseCommandAndKind("sDat", command, kind));
    EXPECT_EQ(command, NMEA_ADX_SET);
    EXPECT_EQ(kind, NMEA_ADX_DAT);
    // The reverse direction: command letter, then the kind's name. No command writes no letter, so
    // the link kind gives "LNK"; a kind with no name, here 99, leaves the bare "G"; an unknown
    // command with kind 0 gives the empty text.
    EXPECT_EQ(CNmeaADX::CommandAndKindText(NMEA_ADX_SET, NMEA_ADX_PWR), "SPWR");
    EXPECT_EQ(CNmeaADX::CommandAndKindText(NMEA_ADX_REPORT, NMEA_ADX_BSTAT), "RBSTAT");
    EXPECT_EQ(CNmeaADX::CommandAndKindText(NMEA_ADX_COMMAND_NONE, NMEA_ADX_LNK), "LNK");
    EXPECT_EQ(CNmeaADX::CommandAndKindText(NMEA_ADX_GET, 99), "G");
    EXPECT_EQ(CNmeaADX::CommandAndKindText(7, 0), "");
    // Every kind's text parses back to it.
    for (std::int32_t k = NMEA_ADX_PWR; k <= NMEA_ADX_BSTAT; ++k) {
        // The loop counts through the codes, so each number between the two bounds must have a
        // name. ASSERT rather than EXPECT, because after a refused parse the two variables could
        // still hold the values of the round before.
        ASSERT_TRUE(CNmeaADX::ParseCommandAndKind(CNmeaADX::CommandAndKindText(NMEA_ADX_REPORT, k), command, kind));
        EXPECT_EQ(kind, k);
        EXPECT_EQ(command, NMEA_ADX_REPORT);
    }
}

// ---- ADX decode ------------------------------------------------------------------------

struct AdxDecodeCase {
    // Rows without a response can stop after their values: the defaults, station 0, letter 0 and
    // an empty text, are then what the object must answer.
    AdxDecodeCase(const char* n, std::int32_t k, std::int32_t c, bool w, std::string b, int r, Fields v,
                  std::int32_t s = 0, char rs = 0, std::string rt = "")
        : note(n), kind(k), command(c), withStatus(w), body(std::move(b)), result(r), values(std::move(v)),
          station(s), responseStatus(rs), responseText(std::move(rt)) {}

    const char* note;
    // What the object is created for, which need not match the sentence: one row reads "SPWR,42"
    // with a unit id object and expects unitid 42.
    std::int32_t kind, command;
    bool withStatus;
    std::string body;
    int result;
    Fields values;
    // 0 for DS, 1 for MPU; compared in rows with result 1.
    std::int32_t station;
    // The recognised letter in upper case, 0 if there was none or an unknown one. It can be set in
    // a refused row: "RPWR,R,1,x" keeps 'R' and "x", then fails because one value is left where
    // two are needed.
    char responseStatus;
    std::string responseText;
};

// A set must bring a number of value fields that depends on the kind, and an empty field counts
// towards it: two for PWR, four for APN, five for DAT, seven for BSTAT. So "SPWR,2," passes with
// on2 unset, while "SPWR,1" is refused. The PWR get is not held to this number; the APN get needs
// its index field.
TEST(NmeaADXMessage, DecodesEachKind) {
    // The modem's dbm is derived from the signal as 2 * signal - 113: 31 gives 62 - 113 = -51 and
    // 0 gives -113, while 99 gives 0. The on flags differ between kinds: a power field of 2 counts
    // as on, a modem field of 2 as off. Whether an empty text is stored or left unset depends on
    // the field: APN drops an empty first text but keeps the second and third as "".
    const AdxDecodeCase cases[] = {
        {"station in lower case", NMEA_ADX_PWR, NMEA_ADX_SET, false, "$PADX,ds,SPWR,1,0", 1, {{"on1", 1.0}, {"on2", 0.0}}},
        {"station MPU", NMEA_ADX_PWR, NMEA_ADX_SET, false, "$PADX,Mpu,SPWR,2,", 1, {{"on1", 1.0}}, 1},
        {"unknown station", NMEA_ADX_PWR, NMEA_ADX_SET, false, "$PADX,XX,SPWR,1,0", 0, {}},
        {"station field only", NMEA_ADX_PWR, NMEA_ADX_SET, false, "$PADX,DS", 0, {}},
        {"set below its needs", NMEA_ADX_PWR, NMEA_ADX_SET, false, "$PADX,DS,SPWR,1", 0, {}},
        {"get without values", NMEA_ADX_PWR, NMEA_ADX_GET, false, "$PADX,DS,GPWR", 1, {}},
        {"get below the needs", NMEA_ADX_PWR, NMEA_ADX_GET, false, "$PADX,DS,GPWR,1", 1, {}},
        {"no command, too few", NMEA_ADX_PWR, NMEA_ADX_COMMAND_NONE, false, "$PADX,DS,XPWR,1", 0, {}},
        {"no command, enough", NMEA_ADX_PWR, NMEA_ADX_COMMAND_NONE, false, "$PADX,DS,XPWR,0,1", 1,
         {{"on1", 0.0}, {"on2", 1.0}}},
        {"the kind is the creator's", NMEA_ADX_UID, NMEA_ADX_SET, false, "$PADX,DS,SPWR,42", 1, {{"unitid", 42.0}}},
        {"unit id, leading number", NMEA_ADX_UID, NMEA_ADX_SET, false, "$PADX,DS,SUID,12ab", 1, {{"unitid", 12.0}}},
        {"unit id, no number", NMEA_ADX_UID, NMEA_ADX_SET, false, "$PADX,DS,SUID,abc", 1, {{"unitid", 0.0}}},
        {"unit id, empty", NMEA_ADX_UID, NMEA_ADX_SET, false, "$PADX,DS,SUID,", 1, {}},
        {"APN set", NMEA_ADX_APN, NMEA_ADX_SET, false, "$PADX,DS,SAPN,2,internet,user,", 1,
         {{"index", 2.0}, {"text1", "internet"}, {"text2", "user"}, {"text3", ""}}},
        {"APN set, empty texts", NMEA_ADX_APN, NMEA_ADX_SET, false, "$PADX,DS,SAPN,,,,", 1,
         {{"text2", ""}, {"text3", ""}}},
        {"APN set below its needs", NMEA_ADX_APN, NMEA_ADX_SET, false, "$PADX,DS,SAPN,2,internet,user", 0, {}},
        {"APN get reads the index only", NMEA_ADX_APN, NMEA_ADX_GET, false, "$PADX,DS,GAPN,3,a,b,c", 1,
         {{"index", 3.0}}},
        {"APN get needs the index field", NMEA_ADX_APN, NMEA_ADX_GET, false, "$PADX,DS,GAPN", 0, {}},
        {"firmware", NMEA_ADX_FWV, NMEA_ADX_REPORT, false, "$PADX,DS,RFWV,1.2.3,,B7", 1,
         {{"text1", "1.2.3"}, {"text3", "B7"}}},
        {"link", NMEA_ADX_LNK, NMEA_ADX_SET, false, "$PADX,MPU,SLNK,host,5", 1, {{"text", "host"}, {"value", 5.0}}, 1},
        {"data server", NMEA_ADX_DAT, NMEA_ADX_SET, false, "$PADX,DS,SDAT,,8080,a,,c", 1,
         {{"text1", ""}, {"value", 8080.0}, {"text2", "a"}, {"text3", ""}, {"text4", "c"}}},
        {"data server below its needs", NMEA_ADX_DAT, NMEA_ADX_SET, false, "$PADX,DS,SDAT,s,1,a,b", 0, {}},
        {"modem, signal 31", NMEA_ADX_MST, NMEA_ADX_REPORT, false, "$PADX,DS,RMST,1,1,31,4,5", 1,
         {{"value1", 1.0}, {"on", 1.0}, {"signal", 31.0}, {"value2", 4.0}, {"value3", 5.0}, {"dbm", -51.0}}},
        {"modem, signal 99", NMEA_ADX_MST, NMEA_ADX_REPORT, false, "$PADX,DS,RMST,1,2,99,4,5", 1,
         {{"value1", 1.0}, {"on", 0.0}, {"signal", 99.0}, {"value2", 4.0}, {"value3", 5.0}, {"dbm", 0.0}}},
        {"modem, signal 0", NMEA_ADX_MST, NMEA_ADX_REPORT, false, "$PADX,DS,RMST,,,0,,", 1,
         {{"signal", 0.0}, {"dbm", -113.0}}},
        {"modem get", NMEA_ADX_MST, NMEA_ADX_GET, false, "$PADX,DS,GMST,7", 1, {{"value1", 7.0}}},
        {"battery, state O", NMEA_ADX_BSTAT, NMEA_ADX_SET, false, "$PADX,DS,SBSTAT,1,2,3,4,5,6,O", 1,
         {{"value1", 1.0}, {"value2", 2.0}, {"value3", 3.0}, {"value4", 4.0}, {"value5", 5.0}, {"value6", 6.0},
          {"state", 0.0}}},
        {"battery, other state", NMEA_ADX_BSTAT, NMEA_ADX_SET, false, "$PADX,DS,SBSTAT,,,,,,-6,o", 1,
         {{"value6", -6.0}, {"state", 1.0}}},
        {"battery below its needs", NMEA_ADX_BSTAT, NMEA_ADX_SET, false, "$PADX,DS,SBSTAT,1,2,3,4,5,6", 0, {}},
        // Reports with status: the first and the last field are the response.
        {"report with status", NMEA_ADX_PWR, NMEA_ADX_REPORT, true, "$PADX,DS,RPWR,o,1,0,done", 1,
         {{"on1", 1.0}, {"on2", 0.0}}, 0, 'O', "done"},
        {"report, status letter E", NMEA_ADX_UID, NMEA_ADX_REPORT, true, "$PADX,DS,RUID,e,7,", 1, {{"unitid", 7.0}},
         0, 'E', ""},
        {"report, unknown letter", NMEA_ADX_UID, NMEA_ADX_REPORT, true, "$PADX,DS,RUID,x,7,why", 1,
         {{"unitid", 7.0}}, 0, 0, "why"},
        {"report, empty status", NMEA_ADX_PWR, NMEA_ADX_REPORT, true, "$PADX,DS,RPWR,,1,0,x", 0, {}},
        {"report, one field", NMEA_ADX_PWR, NMEA_ADX_REPORT, true, "$PADX,DS,RPWR,O", 0, {}},
        {"report, response leaves too few", NMEA_ADX_PWR, NMEA_ADX_REPORT, true, "$PADX,DS,RPWR,R,1,x", 0, {},
         0, 'R', "x"},
        {"status only for reports", NMEA_ADX_PWR, NMEA_ADX_SET, true, "$PADX,DS,SPWR,1,0", 1,
         {{"on1", 1.0}, {"on2", 0.0}}},
    };
    for (const AdxDecodeCase& c : cases) {
        SCOPED_TRACE(c.note);
        auto object = MakeAdx(c.kind, c.command);
        // A null pointer has to end the test here, as the next lines dereference the object.
        ASSERT_NE(object, nullptr);
        // Has to come before Decode, since it decides whether the first and last value fields are
        // taken off as the response. In "RPWR,o,1,0,done" that leaves 1 and 0 for on1 and on2.
        object->SetReportWithStatus(c.withStatus);
        EXPECT_EQ(DecodeInto(*object, c.body), c.result);
        // In these rows a failure and the error flag go together; a refused field list is the
        // exception, shown in the next test.
        EXPECT_EQ(object->IsError(), c.result == 0);
        EXPECT_EQ(object->GetKind(), c.kind);
        EXPECT_EQ(object->GetCommand(), c.command);
        // After a failure the station is left open: no row fixes what it holds then.
        if (c.result) {
            EXPECT_EQ(object->GetStation(), c.station);
        }
        EXPECT_EQ(object->GetResponseStatus(), c.responseStatus);
        EXPECT_EQ(object->GetResponseText(), c.responseText);
        // Every getter of the kind: the values given, no other.
        Fields expected = c.values;
        // Fills in the keys the row leaves out as unset, so a field decoded by mistake fails as
        // well. For "GPWR,1" both on1 and on2 are expected unset although a value field is there.
        for (auto& [key, value] : ReadAdx(*object)) {
            if (!expected.count(key)) expected[key] = std::nullopt;
        }
        ExpectFields(ReadAdx(*object), expected);
    }
}

TEST(NmeaADXMessage, FailuresAndRecovery) {
    // One object goes through the whole sequence, and the order matters: the good sentence between
    // the two failures clears the error and sets field flags, without which the checks after the
    // refused list would show nothing.
    CNmeaADXPower power(NMEA_ADX_SET);
    // A bad checksum is an error.
    CNmea0183 bad(true);
    bad.SetSentence("$PADX,DS,SPWR,1,0*00\r\n");
    EXPECT_EQ(power.Decode(bad), 0);
    EXPECT_TRUE(power.IsError());
    EXPECT_EQ(power.Format(), "") << "no writer while the error is set";
    // The next good sentence decodes.
    EXPECT_EQ(DecodeInto(power, "$PADX,DS,SPWR,1,0"), 1);
    EXPECT_FALSE(power.IsError());
    // A refused over-long list fails without the error flag.
    EXPECT_EQ(DecodeInto(power, "$PADX,DS*,SPWR,1,0"), 0);
    EXPECT_FALSE(power.IsError());
    EXPECT_EQ(power.GetFieldFlags(), 0u);

    EXPECT_FALSE(power.IsReserved());
    EXPECT_EQ(power.GetText(), "");
    // The class records form a chain from CNmeaADXPower over CNmeaADXMessage to CNmeaBase, and
    // IsKindOf must agree with it. A class put in between, or a changed base, fails here.
    const auto* cls = power.GetRuntimeClass();
    EXPECT_STREQ(cls->className, "CNmeaADXPower");
    EXPECT_EQ(cls->schema, 0xFFFFu);
    EXPECT_EQ(cls->baseClass, CNmeaADXMessage::GetThisClass());
    EXPECT_EQ(CNmeaADXMessage::GetThisClass()->baseClass, CNmeaBase::GetThisClass());
    EXPECT_TRUE(power.IsKindOf(CNmeaBase::GetThisClass()));
    EXPECT_STREQ(CNmeaADX::GetThisClass()->className, "CNmeaADX");
}

// ---- ADX writers --------------------------------------------------------------------------

struct AdxWriteCase {
    const char* note;
    // Builds the object when the row is run, so it is constructed under that row's trace, and
    // hands its ownership to the loop.
    std::function<std::unique_ptr<CNmeaADXMessage>()> make;
    std::string written;  // the body, empty for no message
};

// Returns a builder for one table row. The caller has to name T, since it cannot be deduced from a
// lambda passed as std::function. The capture is by value because command, station and setup no
// longer exist when the builder is called.
template <class T>
std::function<std::unique_ptr<CNmeaADXMessage>()> Make(std::int32_t command, std::function<void(T&)> setup,
                                                        std::int32_t station = 0) {
    return [=] {
        auto object = std::make_unique<T>(command);
        object->SetStation(station);
        setup(*object);
        return std::unique_ptr<CNmeaADXMessage>(std::move(object));
    };
}

// Two checks per message: the exact text, which fixes the format, and a decode of that text, which
// shows that writer and reader agree. Without the literal text, a mistake made alike in both
// directions would pass.
TEST(NmeaADXMessage, WritersDecodeAgainToTheSameValues) {
    using P = CNmeaADXPower;
    using A = CNmeaADXAPN;
    using D = CNmeaADXDataServer;
    using B = CNmeaADXBatteryStatus;
    // Some rows capture these helpers by reference. That holds because the builders are called
    // within the same test body, while the helpers still exist.
    auto power = [](P& p) { p.SetFirstOn(true); p.SetSecondOn(false); };
    auto apn = [](A& a) { a.SetIndex(2); a.SetFirstText("internet"); a.SetSecondText("user"); a.SetThirdText("pw"); };
    auto data = [](D& d) {
        // The value stands between the first and second text in the sentence too: srv, 8080, a, b,
        // c.
        d.SetFirstText("srv");
        d.SetValue(8080);
        d.SetSecondText("a");
        d.SetThirdText("b");
        d.SetFourthText("c");
    };
    auto battery = [](B& b) {
        // Each value equals its number, so two swapped fields would change the written text.
        for (int n = 1; n <= 6; ++n) b.SetValue(n, n);
        // State 0 is written as 'O' and state 1 as 'E'. Letter case matters on the way back: a
        // lower case 'o' is read as 1.
        b.SetState(0);
    };
    // An empty text means that Format refuses: no command, a kind without a text for that command,
    // or a missing value the message needs. DAT wants a first or second text, so its value alone
    // is not enough. A PWR or DAT get leaves out values even when they are set; APN writes its
    // index and MST its first value.
    const AdxWriteCase cases[] = {
        {"PWR set", Make<P>(NMEA_ADX_SET, power), "$PADX,DS,SPWR,1,0"},
        {"PWR set from MPU", Make<P>(NMEA_ADX_SET, power, 1), "$PADX,MPU,SPWR,1,0"},
        {"PWR set needs both", Make<P>(NMEA_ADX_SET, [](P& p) { p.SetFirstOn(true); }), ""},
        {"PWR get writes no values", Make<P>(NMEA_ADX_GET, power), "$PADX,DS,GPWR"},
        {"PWR report", Make<P>(NMEA_ADX_REPORT, power), "$PADX,DS,RPWR,1,0"},
        {"PWR report with status", Make<P>(NMEA_ADX_REPORT, [&](P& p) {
             power(p);
             p.SetReportWithStatus(true);
             p.SetResponse('E', "busy");
         }),
         "$PADX,DS,RPWR,E,1,0,busy"},
        {"no command", Make<P>(NMEA_ADX_COMMAND_NONE, power), ""},
        {"UID set", Make<CNmeaADXUnitID>(NMEA_ADX_SET, [](CNmeaADXUnitID& u) { u.SetUnitId(42); }),
         "$PADX,DS,SUID,42"},
        {"APN get", Make<A>(NMEA_ADX_GET, [](A& a) { a.SetIndex(3); }), "$PADX,DS,GAPN,3"},
        {"APN set", Make<A>(NMEA_ADX_SET, apn), "$PADX,DS,SAPN,2,internet,user,pw"},
        {"APN set needs the index", Make<A>(NMEA_ADX_SET, [](A& a) { a.SetFirstText("internet"); }), ""},
        {"FWV get", Make<CNmeaADXFirmware>(NMEA_ADX_GET, [](CNmeaADXFirmware&) {}), "$PADX,DS,GFWV"},
        {"FWV has no set text", Make<CNmeaADXFirmware>(NMEA_ADX_SET, [](CNmeaADXFirmware&) {}), ""},
        {"FWV writes no report", Make<CNmeaADXFirmware>(NMEA_ADX_REPORT, [](CNmeaADXFirmware&) {}), ""},
        {"LNK set", Make<CNmeaADXLinQup>(NMEA_ADX_SET, [](CNmeaADXLinQup& l) { l.SetLinkText("host"); l.SetValue(5); }),
         "$PADX,DS,SLNK,host,5"},
        {"LNK set needs both", Make<CNmeaADXLinQup>(NMEA_ADX_SET, [](CNmeaADXLinQup& l) { l.SetLinkText("h"); }), ""},
        {"DAT get", Make<D>(NMEA_ADX_GET, data), "$PADX,DS,GDAT"},
        {"DAT set", Make<D>(NMEA_ADX_SET, data), "$PADX,DS,SDAT,srv,8080,a,b,c"},
        {"DAT report with status", Make<D>(NMEA_ADX_REPORT, [&](D& d) {
             data(d);
             d.SetReportWithStatus(true);
             // An empty response text still gets its comma, so the sentence ends in ",c,". The
             // reader takes the last field as the response text, and without that comma it would
             // take the "c".
             d.SetResponse('O', "");
         }),
         "$PADX,DS,RDAT,O,srv,8080,a,b,c,"},
        {"DAT set needs a first or second text", Make<D>(NMEA_ADX_SET, [](D& d) { d.SetValue(1); }), ""},
        {"MST get", Make<CNmeaADXModemStatus>(NMEA_ADX_GET, [](CNmeaADXModemStatus& m) { m.SetFirstValue(7); }),
         "$PADX,DS,GMST,7"},
        {"MST has no set text", Make<CNmeaADXModemStatus>(NMEA_ADX_SET, [](CNmeaADXModemStatus&) {}), ""},
        {"BSTAT set", Make<B>(NMEA_ADX_SET, battery), "$PADX,DS,SBSTAT,1,2,3,4,5,6,O"},
        {"BSTAT set, state E", Make<B>(NMEA_ADX_SET, [&](B& b) { battery(b); b.SetState(1); }),
         "$PADX,DS,SBSTAT,1,2,3,4,5,6,E"},
        {"BSTAT set, nothing but commas", Make<B>(NMEA_ADX_SET, [](B&) {}), ""},
    };
    for (const AdxWriteCase& c : cases) {
        SCOPED_TRACE(c.note);
        auto object = c.make();
        const std::string text = object->Format();
        if (c.written.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(text, Framed(c.written));
        CNmea0183 written = ExpectWrittenSentence(text, NMEA_SENTENCE_ADX);
        // Kind and command are taken from the written text, not from the original object, so the
        // class is picked as a receiver has to do it: identify, create, decode.
        CNmeaADX id;
        ASSERT_EQ(id.Decode(written), 1);
        EXPECT_EQ(id.GetKind(), object->GetKind());
        EXPECT_EQ(id.GetCommand(), object->GetCommand());
        auto again = MakeAdx(id.GetKind(), id.GetCommand());
        // The sentence does not say that it carries a response, so the reader has to be told
        // before it decodes. Otherwise the 'E' of "RPWR,E,1,0,busy" would be taken for the first
        // power value.
        again->SetReportWithStatus(object->GetReportWithStatus());
        ASSERT_EQ(again->Decode(written), 1);
        EXPECT_EQ(again->GetStation(), object->GetStation());
        EXPECT_EQ(again->GetResponseStatus(), object->GetResponseStatus());
        EXPECT_EQ(again->GetResponseText(), object->GetResponseText());
        // A get carries at most its one value; the other messages all of them.
        Fields expected = ReadAdx(*object);
        // The original may hold values that a get does not write, so the expected values are cut
        // down. For "PWR get" the object has on1 and on2 set, the text is "$PADX,DS,GPWR", and
        // both must come back unset.
        if (object->GetCommand() == NMEA_ADX_GET) {
            for (auto& [key, value] : expected) {
                if (key != "index" && key != "value1") value = std::nullopt;
            }
            // The loop above goes by key name alone, and value1 is a battery key too. For kinds
            // other than APN and MST nothing is expected back from a get, so the rest is cleared
            // here.
            if (object->GetKind() != NMEA_ADX_APN && object->GetKind() != NMEA_ADX_MST) {
                for (auto& [key, value] : expected) value = std::nullopt;
            }
        }
        ExpectFields(ReadAdx(*again), expected);
    }
}

// ---- ADN -------------------------------------------------------------------------------------

TEST(NmeaADN, IdentifiesTheMessage) {
    struct Case {
        const char* body;
        int result, code;
    };
    // Device name and message text must both be there, and the message text must match exactly:
    // unlike the ADX names, "hb" is refused, and so is the longer "HBX". The tokenizer gives these
    // rows the ADN id all the same, so that id does not say that the message is known.
    const Case cases[] = {
        {"$PADN,ADQ2,HB,1,2,3", 1, NMEA_ADN_HB}, {"$PADN,DUO,BATT,1", 1, NMEA_ADN_BATT},
        {"$PADN,DUO,hb,1", 0, 0},                {"$PADN,DUO,HBX", 0, 0},
        {"$PADN,,HB,1", 0, 0},                   {"$PADN,DUO,,1", 0, 0},
    };
    // Shared by the rows, so the code has to go back to 0 after the two recognised messages.
    CNmeaADN adn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        CNmea0183 sentence(true);
        EXPECT_EQ(sentence.SetSentence(Framed(c.body)), NMEA_SENTENCE_ADN);
        EXPECT_EQ(adn.Decode(sentence), c.result);
        EXPECT_EQ(adn.GetMessageCode(), c.code);
    }
}

TEST(NmeaADNMessage, BatteryAndFailures) {
    CNmeaADNBatteryStatus battery;
    // Six value fields are needed, but one may be empty, as the third is here. "5x" gives 5, the
    // number at its start.
    ASSERT_EQ(DecodeInto(battery, "$PADN,DUO,BATT,1,2,,4,5x,-6"), 1);
    EXPECT_EQ(battery.GetDeviceName(), "DUO");
    ExpectFields(NmeaTest::Read(battery),
                 {{"value1", 1.0}, {"value2", 2.0}, {"value4", 4.0}, {"value5", 5.0}, {"value6", -6.0}});
    EXPECT_EQ(DecodeInto(battery, "$PADN,DUO,BATT,1,2,3,4,5"), 0);
    EXPECT_TRUE(battery.IsError());
    // Takes away the error of the short sentence, so the one seen after the next decode comes from
    // the wrong message text.
    battery.ClearFlags();
    EXPECT_FALSE(battery.IsError()) << "ClearFlags clears the error too";
    EXPECT_EQ(DecodeInto(battery, "$PADN,DUO,HB,1,2,3,4,5,6"), 0);
    EXPECT_TRUE(battery.IsError());

    // A BATT sentence offered to the heartbeat class: code 1 against 2.
    CNmeaADNHeartBeat heartbeat;
    EXPECT_EQ(DecodeInto(heartbeat, "$PADN,ADQ2,BATT,1,2,3,4,5,6"), 0);
    EXPECT_TRUE(heartbeat.IsError());
    EXPECT_EQ(heartbeat.GetFieldFlags(), 0u);
    // A bad checksum; a sentence without its message field; a refused list.
    CNmea0183 bad(true);
    bad.SetSentence("$PADN,ADQ2,HB,1,2,3*00\r\n");
    EXPECT_EQ(heartbeat.Decode(bad), 0);
    EXPECT_TRUE(heartbeat.IsError());
    EXPECT_EQ(DecodeInto(heartbeat, "$PADN,ADQ2"), 0);
    EXPECT_TRUE(heartbeat.IsError());
    // The sentence before left the error set. Finding it clear afterwards shows that decoding
    // resets it and that a refused list does not set it again.
    EXPECT_EQ(DecodeInto(heartbeat, "$PADN,ADQ2*,HB,1,2,3"), 0);
    EXPECT_FALSE(heartbeat.IsError());

    EXPECT_EQ(heartbeat.GetRuntimeClass()->baseClass, CNmeaADNMessage::GetThisClass());
    EXPECT_EQ(CNmeaADNMessage::GetThisClass()->baseClass, CNmeaBase::GetThisClass());
}

// The device name decides which items the value fields stand for, and item numbers are not field
// positions. DUO has no items 1, 5 and 8, so its fourth value, 6.5, is item 6; XR has item 5
// there. For other devices the list starts at item 1 and skips item 3. ADQ2 needs its three
// fields, while XR may stop after four.
TEST(NmeaADNHeartBeat, ItemsByDeviceKind) {
    struct Case {
        std::string body;
        int result;
        Fields items;
    };
    // The mode letter in item 11 becomes a number: the 'R' of RTK gives 4 and 'F' gives 5. In the
    // last row "adq2" in lower case is not ADQ2 but any other device, so its seventh value, 9, is
    // item 8 with class 4.
    const std::vector<Case> cases = {
        // ADQ2: items 2, 3 and 4; a fourth value field is not read.
        {"$PADN,ADQ2,HB,20,30,40,50", 1, {{"item2", 20.0}, {"item3", 30.0}, {"item4", 40.0}}},
        {"$PADN,ADQ2,HB,20,,40", 1, {{"item2", 20.0}, {"item4", 40.0}}},
        {"$PADN,ADQ2,HB,20,30", 0, {}},
        // DUO: item 11 is the mode code of its first letter.
        {"$PADN,DUO,HB,2,3,4,6.5,7,9.5,10.5,RTK,12,13,14,99",
         1,
         {{"item2", 2.0}, {"item3", 3.0}, {"item4", 4.0}, {"item6", 6.5}, {"item7", 7.0}, {"item9", 9.5},
          {"item10", 10.5}, {"item11", 4.0}, {"item12", 12.0}, {"item13", 13.0}, {"item14", 14.0}}},
        // XR: item 5 as well; a sentence that ends early leaves the rest.
        {"$PADN,XR,HB,2,3,4,5.5,6.5,7,9.5,10.5,F,12,13,14",
         1,
         {{"item2", 2.0}, {"item3", 3.0}, {"item4", 4.0}, {"item5", 5.5}, {"item6", 6.5}, {"item7", 7.0},
          {"item9", 9.5}, {"item10", 10.5}, {"item11", 5.0}, {"item12", 12.0}, {"item13", 13.0}, {"item14", 14.0}}},
        {"$PADN,XR,HB,2,3,4,5.5", 1, {{"item2", 2.0}, {"item3", 3.0}, {"item4", 4.0}, {"item5", 5.5}}},
        // Any other device: items 1, 8 and 11 as fix values with their class.
        {"$PADN,ADQ3,HB,1,2,4,5.5,6.5,7,3,9.5,10.5,11,12,13,14,15.5,16.5",
         1,
         {{"item1", 1.0}, {"item2", 2.0}, {"item4", 4.0}, {"item5", 5.5}, {"item6", 6.5}, {"item7", 7.0},
          {"item8", 3.0}, {"class8", 2.0}, {"item9", 9.5}, {"item10", 10.5}, {"item11", 11.0}, {"class11", 6.0},
          {"item12", 12.0}, {"item13", 13.0}, {"item14", 14.0}, {"item15", 15.5}, {"item16", 16.5}}},
        {"$PADN,adq2,HB,1,2,4,,,,9", 1, {{"item1", 1.0}, {"item2", 2.0}, {"item4", 4.0}, {"item8", 9.0}, {"class8", 4.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new object per row, so items of a longer sentence cannot carry over into a shorter
        // one.
        CNmeaADNHeartBeat heartbeat;
        EXPECT_EQ(DecodeInto(heartbeat, c.body), c.result);
        EXPECT_EQ(heartbeat.IsError(), c.result == 0);
        Fields expected = c.items;
        // Items the row does not name must be unset, which catches a value read beyond the list,
        // such as the 50 in the first row.
        for (auto& [key, value] : NmeaTest::Read(heartbeat)) {
            if (!expected.count(key)) expected[key] = std::nullopt;
        }
        ExpectFields(NmeaTest::Read(heartbeat), expected);
    }

    EXPECT_EQ(CNmeaADNHeartBeat::DeviceKind("ADQ2"), 'A');
    EXPECT_EQ(CNmeaADNHeartBeat::DeviceKind("DUO"), 'D');
    EXPECT_EQ(CNmeaADNHeartBeat::DeviceKind("XR"), 'X');
    EXPECT_EQ(CNmeaADNHeartBeat::DeviceKind("xr"), 'O');
    // The pairs sit at the ends of the ranges: 2 and 4 give 2, 5 and 7 give 5, 8 and 10 give 4. 12
    // and -1 fall outside and give 0. When a range moves, both of its ends have to move here.
    const std::pair<int, int> classes[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 5}, {7, 5},
                                           {8, 4}, {10, 4}, {11, 6}, {12, 0}, {-1, 0}};
    for (const auto& [value, fixClass] : classes) EXPECT_EQ(CNmeaADNHeartBeat::FixClass(value), fixClass) << value;
}

}  // namespace
