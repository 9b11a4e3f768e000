/*
 * Checks the translation between geoid keywords and integer codes in both directions, along with
 * the display texts and the predicates that sort codes into groups. A keyword is parsed to a code,
 * and the code can be turned back into a keyword or a text; input that matches nothing falls back
 * to a default instead of raising an error. The keyword "pro" is special, because its meaning
 * depends on the project geoid file extension held in the registry. Tests that parse calculation
 * or format keywords therefore create a test registry store first, and the store has to live as
 * long as the parsing does.
 */
#include "legacy_geodesy/geoid/GeoidVocabulary.h"

#include "foundation/settings/OrvRegistry.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// One table row: a keyword as a user or file might spell it, and the code it must give.
struct Parsed {
    const char* keyword;
    int code;
};

}  // namespace

TEST(GeoidVocabulary, KeywordsReadWithoutRegardToCase) {
    OrvTest::RegistryTestStore store;  // the default project geoid file extension "kgfvom"
    // Unknown and empty status words read as 3, invalid. The tables for calculation, format, unit
    // and datum fall back to 0 instead.
    const Parsed status[] = {{"fixed", 0}, {"ENABLED", 1}, {"Disabled", 2}, {"invalid", 3}, {"", 3}, {"on", 3}};
    for (const Parsed& p : status) EXPECT_EQ(ParseModelStatus(p.keyword), p.code) << p.keyword;

    // Here "pro" gives 32 because the default extension is "kgfvom", which itself reads as 32. An
    // unknown word such as "grid" becomes 0, the manual option.
    const Parsed calc[] = {{"manual", 0}, {"", 0},       {"DLL", 1},    {"bilinear", 10}, {"Spline", 11},
                           {"potent", 12}, {"clenqt", 13}, {"line", 30}, {"kgf", 32},      {"TIN", 32},
                           {"kgfvom", 32}, {"pro", 32},    {"PRO", 32},  {"grid", 0}};
    for (const Parsed& p : calc) EXPECT_EQ(ParseCalcOption(p.keyword), p.code) << p.keyword;

    // Format codes are a separate number range from calculation codes: "kgf" is 42 here but 32
    // above, so the two must not be interchanged.
    const Parsed format[] = {{"", 0},         {"manual", 0},  {"dll", 1},      {"GeoDll", 1},  {"griddll", 2},
                             {"linedll", 3},  {"lldlld", 10}, {"lllldd", 11},  {"ife", 12},    {"ngs", 13},
                             {"llh", 14},     {"ausgeoid", 15}, {"nga", 16},   {"nrcan", 17},  {"ign", 18},
                             {"dsbb", 19},    {"eednnd", 20}, {"eenndd", 21},  {"enh", 22},    {"ostn02", 23},
                             {"OSGM02", 24},  {"XXDYYD", 25}, {"xxyydd", 26},  {"nvt2", 27},   {"gtx", 28},
                             {"line", 30},    {"orv", 32},    {"simrad", 33},  {"sz", 34},     {"csv", 35},
                             {"tin", 40},     {"kgf", 42},    {"kgfvom", 42},  {"pro", 42},    {"ntv2", 0}};
    for (const Parsed& p : format) EXPECT_EQ(ParseFileOption(p.keyword), p.code) << p.keyword;

    // Only the listed spellings match. "metres" is not one of them and so reads as 0, the same as
    // degrees.
    const Parsed unit[] = {{"degrees", 0}, {"Seconds", 1}, {"meters", 2}, {"UNITS", 3}, {"metres", 0}, {"", 0}};
    for (const Parsed& p : unit) EXPECT_EQ(ParseFileUnit(p.keyword), p.code) << p.keyword;

    // Anything other than "binary", even the shortened "bin", reads as text.
    const Parsed type[] = {{"binary", 0x8000}, {"BINARY", 0x8000}, {"text", 0x4000}, {"", 0x4000}, {"bin", 0x4000}};
    for (const Parsed& p : type) EXPECT_EQ(ParseFileType(p.keyword), p.code) << p.keyword;

    // The bare name "ITRF" gives -2, while a name with a realization year, such as "ITRF2014",
    // gives -3. The comparison is not loose about spaces: "WGS 84" matches nothing and gives 0.
    const Parsed datum[] = {{"WGS84", -2},   {"wgs84", -2},  {"ITRF", -2},    {"itrf", -2},  {"GRS80", -3},
                            {"NAD83", -3},   {"etrs89", -3}, {"ITRF2014", -3}, {"itrf96", -3}, {"NAD27", 0},
                            {"", 0},         {"WGS 84", 0}};
    for (const Parsed& p : datum) EXPECT_EQ(ParseFileDatum(p.keyword), p.code) << p.keyword;
}

TEST(GeoidVocabulary, ProReadsAsTheProjectExtensionsFirstLetters) {
    struct Case {
        const char* stored;  // the registry value, null for none
        int calc, format;
    };
    // The stored extension is judged by how it begins. "project" and "PROX" start with "pro" and
    // give 31 for both codes, "tin" gives 32 and 40, and "xy" matches nothing and gives 0 for
    // both.
    const Case cases[] = {{nullptr, 32, 42}, {"kgfvom", 32, 42}, {"project", 31, 31}, {"PROX", 31, 31}, {"tin", 32, 40},
                          {"xy", 0, 0}};
    for (const Case& c : cases) {
        // A new store for each case keeps one stored extension from reaching the next; the null
        // case relies on this to see the default.
        OrvTest::RegistryTestStore store;
        if (c.stored != nullptr) {
            ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string(c.stored)));
        }
        EXPECT_EQ(ParseCalcOption("pro"), c.calc) << (c.stored ? c.stored : "default");
        EXPECT_EQ(ParseFileOption("pro"), c.format) << (c.stored ? c.stored : "default");
        // Only the keyword "pro" itself stands for the extension.
        EXPECT_EQ(ParseFileOption("kgf"), 42);
    }
}

TEST(GeoidVocabulary, WrittenKeywordsReadBackAsTheirCode) {
    OrvTest::RegistryTestStore store;
    // The range runs past both ends of the table so that the gaps are tested too: -1, 4 to 9, 29,
    // 36 to 39 and 43 to 45 must all write "manual".
    for (int code = -1; code <= 45; ++code) {
        const int read = ParseFileOption(FileOptionKeyword(code));
        const bool hasRow = code == 0 || (code >= 1 && code <= 3) || (code >= 10 && code <= 28) ||
                            (code >= 30 && code <= 35) || (code >= 40 && code <= 42);
        // These two codes do not survive the round trip: they are written as "pro", which is then
        // resolved through the registry setting and comes back as 42.
        if (code == 41 || code == 31) {
            // "pro" reads as the default project extension "kgf".
            EXPECT_EQ(read, 42) << code;
        } else if (hasRow) {
            EXPECT_EQ(read, code) << code;
        } else {
            EXPECT_EQ(FileOptionKeyword(code), "manual") << code;
            EXPECT_EQ(FileOptionText(code), "manual geoid height value") << code;
        }
    }
    // Code 31 is left out because its keyword "pro" would read back as 32 under the default
    // extension.
    for (int code : {0, 1, 10, 11, 12, 13, 30, 32}) EXPECT_EQ(ParseCalcOption(CalcOptionKeyword(code)), code) << code;
    EXPECT_EQ(CalcOptionKeyword(31), "pro");
    EXPECT_EQ(CalcOptionKeyword(5), "manual");
    for (int code = 0; code <= 3; ++code) {
        EXPECT_EQ(ParseModelStatus(ModelStatusKeyword(code)), code);
        EXPECT_EQ(ParseFileUnit(FileUnitKeyword(code)), code);
    }
    EXPECT_EQ(ModelStatusKeyword(7), "invalid");
    for (int code : {0x8000, 0x4000}) EXPECT_EQ(ParseFileType(FileTypeKeyword(code)), code);
    EXPECT_EQ(FileTypeKeyword(0), "text");
    for (int code : {0, -2, -3}) EXPECT_EQ(ParseFileDatum(FileDatumKeyword(code)), code);
    // A datum code without a keyword writes an empty string, which reads back as 0.
    EXPECT_EQ(FileDatumKeyword(-1), "");
}

TEST(GeoidVocabulary, DisplayTexts) {
    // Codes outside a table take the text of its default row: status -4 shows as invalid,
    // calculation option 99 as manual, and unit 9 as degrees.
    const std::pair<std::string, std::string> texts[] = {
        {ModelStatusText(1), "Enabled"},
        {ModelStatusText(-4), "Invalid"},
        {CalcOptionText(31), "RazedErero project support"},
        {CalcOptionText(32), "triangulated irregular network"},
        {CalcOptionText(99), "manual geoid height value"},
        {FileOptionText(28), "binary GTX grid (National Geodetic Survey, USA)"},
        {FileOptionText(41), "TIN triangle mesh from RazedErero project file"},
        {FileOptionText(42), "TIN triangle mesh from ORV Kavex graphics file"},
        {FileOptionText(23), "ASCII east north height (OSTNO2 format, Ordnance Survey UK)"},
        {FileUnitText(2), "eastings northings in meters"},
        {FileUnitText(9), "latitude longitude in degrees"},
        {FileTypeText(0x8000), "Binary Data"},
        {FileTypeText(0x4000), "ASCII Text"},
        {FileDatumText(-2), "WGS84 Datum"},
        {FileDatumText(-3), "GRS80 Datum"},
        {FileDatumText(5), "Survey Datum"},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

TEST(GeoidVocabulary, CodePredicates) {
    using Predicate = bool (*)(int);
    // The list holds the complete set of codes for which the predicate is true; the loop requires
    // false for each other code from -5 to 45.
    struct Case {
        const char* name;
        Predicate predicate;
        std::vector<int> trueFor;
    };
    // The groups overlap, so a format can satisfy several predicates. Codes 1, 2 and 3 are all DLL
    // formats, yet 1 is also a geographic grid, 2 a projected grid and 3 a line format.
    const Case cases[] = {
        {"geographic grid", IsGeographicGridFormat, {0, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 27, 28}},
        {"projected grid", IsProjectedGridFormat, {2, 20, 21, 22, 23, 24, 25, 26}},
        {"line format", IsLineFormat, {3, 30, 31, 32, 33, 34, 35}},
        {"tin format", IsTinFormat, {40, 41, 42}},
        {"dll format", IsDllFormat, {1, 2, 3}},
        {"dll calc", IsDllCalcOption, {1}},
        {"manual bilinear line", IsManualBilinearOrLineCalcOption, {0, 10, 30}},
        {"dll or spline", IsDllOrSplineCalcOption, {1, 11}},
        {"line calc", IsLineCalcOption, {30, 31}},
        {"tin calc", IsTinCalcOption, {32}},
        {"project file calc", IsProjectFileCalcOption, {31, 32}},
        {"linear unit", IsLinearFileUnit, {2, 3}},
        {"fixed", IsFixedStatus, {0}},
        {"usable", IsUsableStatus, {0, 1}},
        {"valid", IsValidStatus, {0, 1, 2}},
        {"unusable", IsUnusableStatus, {2, 3}},
        {"invalid", IsInvalidStatus, {3}},
    };
    for (const Case& c : cases) {
        for (int code = -5; code <= 45; ++code) {
            const bool expected = std::find(c.trueFor.begin(), c.trueFor.end(), code) != c.trueFor.end();
            EXPECT_EQ(c.predicate(code), expected) << c.name << " " << code;
        }
    }
    // Angular is the exact complement of linear, so unknown unit codes count as angular, in line
    // with the fallback to degrees.
    for (int code = -5; code <= 45; ++code) EXPECT_EQ(IsAngularFileUnit(code), !IsLinearFileUnit(code)) << code;

    // With 1 as the second argument only the datum's own code matches. With 0 either of -2 and -3
    // is accepted for both datums, but 0, the survey datum, still is not.
    EXPECT_TRUE(IsWgs84FileDatum(-2, 1));
    EXPECT_FALSE(IsWgs84FileDatum(-3, 1));
    EXPECT_TRUE(IsWgs84FileDatum(-3, 0));
    EXPECT_FALSE(IsWgs84FileDatum(0, 0));
    EXPECT_TRUE(IsGrs80FileDatum(-3, 1));
    EXPECT_FALSE(IsGrs80FileDatum(-2, 1));
    EXPECT_TRUE(IsGrs80FileDatum(-2, 0));

    // The extension is taken from the last path component and needs its dot: a bare "kgfvom" does
    // not count, nor does ".pro" in a folder name.
    const std::pair<const char*, bool> modelFiles[] = {
        {"C:\\x\\a.kgfvom", true}, {"a.KGF", true}, {"survey.Pro", true}, {"a.gtx", false},
        {"", false},               {"kgfvom", false}, {"C:\\a.pro\\grid", false}};
    for (const auto& [path, expected] : modelFiles) EXPECT_EQ(IsModelFileExtension(path), expected) << path;
    EXPECT_TRUE(IsProjectFileExtension("survey.PRO"));
    EXPECT_FALSE(IsProjectFileExtension("survey.kgf"));
    EXPECT_FALSE(IsProjectFileExtension(""));
}
