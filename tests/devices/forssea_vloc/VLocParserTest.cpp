// The VLOC sentence parser: the two sentence forms, its errors and what the
// three decoder views offer.

#include "devices/forssea_vloc/VLocParser.h"
#include "foundation/time/OrvTimeConversions.h"
#include "io/DataChunk.h"
#include "tests/io/IoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orv::Decode::Forssea::VLOC::CVLocParser;
using Orv::Decode::Forssea::VLOC::VLocFix;

namespace {

// Eighteen tokens, counted from 0 as in the error texts: header, time of day, month, day, year,
// target id, X, Y, Z, roll, pitch, yaw, then the six deviations in the same order as X to yaw.
const std::string kPlain = "$VLOC,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6";
// Twenty-one tokens: absolute roll, pitch and yaw stand at 12 to 14, which moves the deviations
// from 12..17 to 15..20.
const std::string kAbsolute =
    "$VLOC_ABS,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,1.25,-1.5,270.5,0.1,0.2,0.3,0.4,0.5,0.6";

// The default arrival is a fixed time, so results do not depend on the clock of the machine
// running the tests.
Orv::IO::CDataChunk Chunk(const std::string& text, const CORVTime& arrival = CORVTime(1700000000.0)) {
    return Orv::IO::CDataChunk(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), arrival);
}

// Cuts at the last comma and drops the comma too, so 18 tokens become 17. Text without a comma
// comes back whole.
std::string WithoutLastToken(const std::string& s) { return s.substr(0, s.rfind(',')); }

// One row of the table below. Rows that fail leave both channel counts at 0, because a refused
// sentence must offer no channels.
struct SentenceCase {
    const char* name;
    std::string text;
    // Empty: parses; else a part of the error line.
    std::string error;
    // The channels offered afterwards: navigation, motion.
    int navigation = 0;
    int motion = 0;
};

// Runs each sentence through a parser that already holds a good absolute fix, then checks the
// result, the three views and the log together. A case that fails has to clear the old fix, not
// just answer false.
TEST(VLocParser, SentencesParseOrFailWithTheirReason) {
    // The rows sit close to the limits. The absolute form cut before its last three numbers has 18
    // tokens, right for the plain form but wrong for its own header. The quoted "1,5" has to stay
    // one token, or the plain sentence would count 19. Where the expected text is only "Failed to
    // parse data: ", the row asks for no particular reason after that prefix.
    const std::vector<SentenceCase> cases = {
        {"plain", kPlain, "", 6, 0},
        {"absolute", kAbsolute, "", 7, 1},
        {"plain with 17 tokens", WithoutLastToken(kPlain),
         "Invalid number of tokens found in input string: " + WithoutLastToken(kPlain)},
        {"plain with 19 tokens", kPlain + ",0.7", "Invalid number of tokens found in input string: " + kPlain + ",0.7"},
        {"absolute with 18 tokens", kAbsolute.substr(0, kAbsolute.find(",0.4,0.5,0.6")),
         "Invalid number of tokens found in input string: " + kAbsolute.substr(0, kAbsolute.find(",0.4,0.5,0.6"))},
        {"header $VLOCX", "$VLOCX" + kPlain.substr(5), "Invalid header: $VLOCX"},
        {"empty text", "", "Can't split input string: "},
        {"non-numeric token", "$VLOC,123456.789,05,17,2024,3,east,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 6 is not a number: 'east'"},
        {"non-numeric target id", "$VLOC,123456.789,05,17,2024,x3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 5 is not an integer"},
        {"target id out of range",
         "$VLOC,123456.789,05,17,2024,99999999999,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 5 is out of range"},
        {"number out of range", "$VLOC,123456.789,05,17,2024,3,1e999,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 6 is out of range"},
        {"bad date", "$VLOC,123456.789,13,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: '2024' '13' '17' '123456.789'"},
        // Fields the date library would read through 16-bit numbers are
        // checked before it sees them.
        {"year beyond 16 bits", "$VLOC,123456.789,05,17,99999,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: '99999'"},
        {"month of many digits",
         "$VLOC,123456.789,0000000000000000005,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: "},
        {"hour 24", "$VLOC,243456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: "},
        {"signed day", "$VLOC,123456.789,05,-1,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: "},
        {"fraction not digits", "$VLOC,123456.7e9,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Invalid date or time: "},
        {"31 February", "$VLOC,123456.789,02,31,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Failed to parse data: "},
        {"bad escape", "$VLOC,123456.789,05,17,2024,3,1\\q5,-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Failed to parse data: "},
        {"ends in the escape character", kPlain + "\\", "Failed to parse data: "},
        // Angles beyond a full turn cannot be true; a full turn itself is kept.
        {"yaw 1e307", "$VLOC,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,1e307,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 11 is no angle within +-360 degrees: '1e307'"},
        {"roll -360.5", "$VLOC,123456.789,05,17,2024,3,1.5,-2.25,30.0,-360.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 9 is no angle within +-360 degrees: '-360.5'"},
        {"absolute yaw 361",
         "$VLOC_ABS,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,1.25,-1.5,361,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 14 is no angle within +-360 degrees: '361'"},
        {"absolute pitch 400",
         "$VLOC_ABS,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-0.25,45.0,1.25,400,270.5,0.1,0.2,0.3,0.4,0.5,0.6",
         "Token 13 is no angle within +-360 degrees: '400'"},
        {"pitch and absolute yaw of a full turn",
         "$VLOC_ABS,123456.789,05,17,2024,3,1.5,-2.25,30.0,0.5,-360,45.0,1.25,-1.5,360,0.1,0.2,0.3,0.4,0.5,0.6", "", 7, 1},
        // Device text reaches the log escaped: no line of its own.
        {"header with CR, LF and 0x1A", "$VL\rOC\n\x1a" + kPlain.substr(5), "Invalid header: $VL\\rOC\\n\\x1A"},
        {"checksum and line end after the last number", kPlain + "*3A\r\n", "", 6, 0},
        {"quoted token holding a comma",
         "$VLOC,123456.789,05,17,2024,3,\"1,5\",-2.25,30.0,0.5,-0.25,45.0,0.1,0.2,0.3,0.4,0.5,0.6", "", 6, 0},
    };
    for (const SentenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A logger and parser for each row, so that the single line expected below cannot come
        // from another row.
        OrvTest::TestLogger logger;
        CVLocParser parser(&logger);
        // A good fix first: a failed sentence must leave nothing of it.
        ASSERT_TRUE(parser.Parse(Chunk(kAbsolute), true));
        // The second argument asks for the sentence's own time, which is why the rows with a bad
        // date or time can fail here.
        const bool ok = parser.Parse(Chunk(c.text), true);
        EXPECT_EQ(ok, c.error.empty());
        EXPECT_EQ(parser.Fix().has_value(), ok);
        // The good fix before had 7 navigation channels and 1 motion channel, so a stale view
        // shows up as a wrong count in the failing and the plain rows.
        EXPECT_EQ(parser.Navigation().GetCount(), c.navigation);
        EXPECT_EQ(parser.Motion().GetCount(), c.motion);
        EXPECT_EQ(parser.Target().IsValid(0), ok);
        EXPECT_EQ(parser.Navigation().IsValid(0), ok);
        if (ok) {
            // Covers both calls: neither the good fix nor this sentence may log anything.
            EXPECT_TRUE(logger.Entries().empty());
            continue;
        }
        // Exactly one line for a refused sentence; more would mean that the same error was
        // reported twice.
        ASSERT_EQ(logger.Entries().size(), 1u);
        EXPECT_EQ(logger.Entries()[0].first, 4);
        // rfind with position 0 matches only at the start of the line, while the reason below may
        // stand anywhere in it.
        EXPECT_EQ(logger.Entries()[0].second.rfind("Failed to parse data: ", 0), 0u) << logger.Entries()[0].second;
        EXPECT_NE(logger.Entries()[0].second.find(c.error), std::string::npos) << logger.Entries()[0].second;
    }
}

// Numbers are decimal text: each token below, put in turn in place of a
// number of the absolute sentence (the target id, a position, an angle, a
// standard deviation), either reads as its decimal value or refuses the
// sentence; never a hexadecimal value, NaN or an infinity.
TEST(VLocParser, NumericTokensAreDecimalOrRefuseTheSentence) {
    // One replacement text with the outcome expected of it. Value and id differ because reading an
    // integer stops at the first character that is no digit: "1e2" is 100 as a number but 1 as the
    // target id.
    struct Token {
        const char* text;
        const char* error;  // a part of the error line; null: the token reads
        double value;       // as a number
        std::int32_t id;    // as the target id, read as an integer
    };
    // Leading blanks, a plus sign and trailing text are accepted, so "4.5x" reads as 4.5. "not a"
    // is the common start of "not a number" and "not an integer", so one entry serves number and
    // id tokens alike.
    const Token tokens[] = {
        {"12.5", nullptr, 12.5, 12},      {" -7", nullptr, -7.0, -7},        {"+3", nullptr, 3.0, 3},
        {"1e2", nullptr, 100.0, 1},       {"4.5x", nullptr, 4.5, 4},         {"0x10", "not a", 0.0, 0},
        {"0X10", "not a", 0.0, 0},        {"-0x10", "not a", 0.0, 0},        {"0x1p3", "not a", 0.0, 0},
        {"inf", "not a", 0.0, 0},         {"-inf", "not a", 0.0, 0},         {"infinity", "not a", 0.0, 0},
        {"INFINITY", "not a", 0.0, 0},    {"nan", "not a", 0.0, 0},          {"NaN", "not a", 0.0, 0},
        {"nan(1)", "not a", 0.0, 0},      {"", "not a", 0.0, 0},             {"-", "not a", 0.0, 0},
        {".", "not a", 0.0, 0},           {"1e999", "out of range", 0.0, 0},
    };
    // 5 the target id, 6 X, 11 yaw, 14 absolute yaw, 20 the yaw's deviation.
    const std::size_t indices[] = {5, 6, 11, 14, 20};
    std::vector<std::string> base;
    // Splits at every comma. For the last piece the search gives npos, which substr takes as "to
    // the end"; the step then wraps from to 0, but the condition ends the loop before it is used.
    // The result is 21 pieces.
    for (std::size_t from = 0, comma = 0; comma != std::string::npos; from = comma + 1) {
        comma = kAbsolute.find(',', from);
        base.push_back(kAbsolute.substr(from, comma == std::string::npos ? comma : comma - from));
    }
    for (const std::size_t index : indices) {
        for (const Token& token : tokens) {
            SCOPED_TRACE("token " + std::to_string(index) + " '" + token.text + "'");
            std::vector<std::string> t = base;
            t[index] = token.text;
            std::string text;
            // The comma depends on whether any text is there yet, not on the piece, so an empty
            // token keeps its place: the sentence still has 21 tokens and fails for the token, not
            // for the count. This needs a non-empty first piece, which holds because the header is
            // never replaced.
            for (const std::string& piece : t) text += (text.empty() ? "" : ",") + piece;
            OrvTest::TestLogger logger;
            CVLocParser parser(&logger);
            // "1e999" as a target id reads as 1, the digits before the 'e'.
            const bool idReadsOne = index == 5 && std::string(token.text) == "1e999";
            // The id case overrides the table, which expects "1e999" to be out of range; that
            // still holds for the other four positions.
            const bool reads = token.error == nullptr || idReadsOne;
            ASSERT_EQ(parser.Parse(Chunk(text), true), reads);
            if (!reads) {
                EXPECT_FALSE(parser.Fix().has_value());
                ASSERT_EQ(logger.Entries().size(), 1u);
                // The index is part of the expected text, so an error blamed on the wrong token
                // fails too: "0x10" at index 6 has to give "Token 6 is not a".
                EXPECT_NE(logger.Entries()[0].second.find("Token " + std::to_string(index) + " is " + token.error),
                          std::string::npos)
                    << logger.Entries()[0].second;
                continue;
            }
            // Refers to the fix held by the parser, so there must be no further Parse() while f is
            // in use.
            const VLocFix& f = *parser.Fix();
            // Exact comparison works because the values that read, such as 12.5 and 4.5, have
            // exact binary forms. None is larger than 100, so the limit of a full turn cannot
            // refuse them as angles.
            switch (index) {
            case 5: EXPECT_EQ(f.targetId, idReadsOne ? 1 : token.id); break;
            case 6: EXPECT_EQ(f.x, token.value); break;
            case 11: EXPECT_EQ(f.yaw, token.value); break;
            case 14: EXPECT_EQ(f.absYaw, token.value); break;
            default: EXPECT_EQ(f.sdYaw, token.value); break;
            }
        }
    }
}

// Calls the static ParseSentence() directly, without views or logger, so a failure here points to
// the reading of the tokens.
TEST(VLocParser, FieldsOfBothFormsAndTheSentenceTime) {
    const VLocFix plain = CVLocParser::ParseSentence(kPlain);
    EXPECT_FALSE(plain.absolute);
    EXPECT_EQ(plain.targetId, 3);
    EXPECT_DOUBLE_EQ(plain.x, 1.5);
    EXPECT_DOUBLE_EQ(plain.y, -2.25);
    EXPECT_DOUBLE_EQ(plain.z, 30.0);
    EXPECT_DOUBLE_EQ(plain.roll, 0.5);
    EXPECT_DOUBLE_EQ(plain.pitch, -0.25);
    EXPECT_DOUBLE_EQ(plain.yaw, 45.0);
    EXPECT_DOUBLE_EQ(plain.sdX, 0.1);
    EXPECT_DOUBLE_EQ(plain.sdYaw, 0.6);
    // The date comes as month, day, year, and 123456.789 is hours, minutes, seconds and fraction
    // run together: 12:34:56.789 on 17 May 2024.
    const SYSTEMTIME t = CORVTimeToSystemTime(plain.time);
    EXPECT_EQ(t.wYear, 2024);
    EXPECT_EQ(t.wMonth, 5);
    EXPECT_EQ(t.wDay, 17);
    EXPECT_EQ(t.wHour, 12);
    EXPECT_EQ(t.wMinute, 34);
    EXPECT_EQ(t.wSecond, 56);
    EXPECT_EQ(t.wMilliseconds, 789);

    const VLocFix absolute = CVLocParser::ParseSentence(kAbsolute);
    EXPECT_TRUE(absolute.absolute);
    EXPECT_DOUBLE_EQ(absolute.absRoll, 1.25);
    EXPECT_DOUBLE_EQ(absolute.absPitch, -1.5);
    EXPECT_DOUBLE_EQ(absolute.absYaw, 270.5);
    // Checks that the deviations moved behind the absolute angles: read at the plain form's index
    // 12, sdX would be 1.25.
    EXPECT_DOUBLE_EQ(absolute.sdX, 0.1);
    EXPECT_DOUBLE_EQ(absolute.sdRoll, 0.4);
    EXPECT_DOUBLE_EQ(absolute.sdPitch, 0.5);
    EXPECT_DOUBLE_EQ(absolute.sdYaw, 0.6);

    // What follows the last number neither changes it nor counts as a further token.
    EXPECT_DOUBLE_EQ(CVLocParser::ParseSentence(kPlain + "*3A\r\n").sdYaw, 0.6);
}

// Reads a plain and then an absolute sentence with one parser and checks that the views follow.
TEST(VLocParser, TheViewsOfARelativeAndAnAbsoluteFix) {
    CVLocParser parser(nullptr);
    ASSERT_TRUE(parser.Parse(Chunk(kPlain), true));
    // Taken once and used for both sentences: the views belong to the parser and show its latest
    // fix.
    INavObsDecoder& nav = parser.Navigation();
    IVruObsDecoder& motion = parser.Motion();
    IUsblTargetDecoder& target = parser.Target();
    EXPECT_EQ(nav.GetCount(), 6);
    EXPECT_EQ(motion.GetCount(), 0);
    EXPECT_FALSE(nav.IsValid(6));
    // Channel names begin with the target id. Pitch comes before roll here, the reverse of the
    // sentence, so 0.5 stands before 0.4. The seventh name belongs to the absolute form and is not
    // reached by the loop.
    const std::vector<std::string> names = {"3SDX", "3SDY", "3SDZ", "3SDPITCH", "3SDROLL", "3SDYAW", "3YAW"};
    const std::vector<double> values = {0.1, 0.2, 0.3, 0.5, 0.4, 0.6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(nav.GetName(i), names[i]);
        EXPECT_DOUBLE_EQ(nav.GetValue(i), values[i]) << names[i];
        // These channels have a deviation as their value, so they carry none of their own.
        EXPECT_DOUBLE_EQ(nav.GetStdDev(i), 0.0);
        EXPECT_TRUE(nav.IsValid(i));
    }
    // Index 7 is past the end in both forms; it answers with an empty name and zero.
    EXPECT_EQ(nav.GetName(7), "");
    EXPECT_DOUBLE_EQ(nav.GetValue(7), 0.0);

    EXPECT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.GetName(0), "3");
    EXPECT_TRUE(target.IsValid(0));
    EXPECT_DOUBLE_EQ(target.GetDeltaX(0), 1.5);
    EXPECT_DOUBLE_EQ(target.GetDeltaZ(0), 30.0);
    // The three free values hold the relative angles in the order yaw, roll, pitch, not in the
    // order of the sentence.
    EXPECT_DOUBLE_EQ(target.GetTargetValue1(0), 45.0);   // yaw
    EXPECT_DOUBLE_EQ(target.GetTargetValue2(0), 0.5);    // roll
    EXPECT_DOUBLE_EQ(target.GetTargetValue3(0), -0.25);  // pitch
    EXPECT_DOUBLE_EQ(target.GetTargetQuality(0), 0.0);
    // The expected value goes through float because this deviation has only float precision; the
    // double 0.2 would lie outside the tolerance of the comparison.
    EXPECT_DOUBLE_EQ(target.GetDeltaYStdDev(0), static_cast<float>(0.2));

    ASSERT_TRUE(parser.Parse(Chunk(kAbsolute), true));
    EXPECT_EQ(nav.GetCount(), 7);
    EXPECT_EQ(nav.GetName(6), "3YAW");
    EXPECT_TRUE(nav.IsValid(6));
    // The heading is the absolute yaw, not the relative 45.0, and the one yaw deviation of the
    // sentence, 0.6, goes with it.
    EXPECT_DOUBLE_EQ(nav.GetValue(6), 270.5);
    EXPECT_DOUBLE_EQ(nav.GetStdDev(6), 0.6);
    EXPECT_EQ(motion.GetCount(), 1);
    EXPECT_EQ(motion.GetName(0), "3");
    // Motion likewise takes the absolute roll and pitch, so 0.5 or -0.25 here would be the
    // relative angles.
    EXPECT_DOUBLE_EQ(motion.GetRoll(0), 1.25);
    EXPECT_DOUBLE_EQ(motion.GetPitch(0), -1.5);
    EXPECT_DOUBLE_EQ(motion.GetRollStdDev(0), 0.4);
    EXPECT_DOUBLE_EQ(motion.GetPitchStdDev(0), 0.5);
    EXPECT_FALSE(motion.HasHeave(0));
}

// Parses the same sentence twice and changes only the flag that chooses between its own time and
// the arrival time.
TEST(VLocParser, TheFixTimeIsTheSentencesOwnOrTheArrival) {
    CVLocParser parser(nullptr);
    // The quarter second is exact in binary and differs from the sentence's 789 ms, and the date
    // falls in 2023, not 2024, so the two times cannot be mistaken for each other.
    const CORVTime arrival(1700000000.25);
    ASSERT_TRUE(parser.Parse(Chunk(kPlain, arrival), true));
    EXPECT_EQ(parser.Target().GetTime(0).wYear, 2024);
    EXPECT_EQ(parser.Navigation().GetTime(3).wMilliseconds, 789);
    ASSERT_TRUE(parser.Parse(Chunk(kPlain, arrival), false));
    const SYSTEMTIME t = parser.Target().GetTime(0);
    const SYSTEMTIME expected = CORVTimeToSystemTime(arrival);
    EXPECT_EQ(t.wYear, expected.wYear);
    EXPECT_EQ(t.wDay, expected.wDay);
    EXPECT_EQ(t.wSecond, expected.wSecond);
    EXPECT_EQ(t.wMilliseconds, 250);
    // A plain sentence offers no motion channel, yet this view's time still follows the fix.
    EXPECT_EQ(parser.Motion().GetTime(0).wMilliseconds, 250);
}

}  // namespace
