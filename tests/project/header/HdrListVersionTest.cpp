/*
 * Checks what a CHdrList reports about itself: its version from the 151 record, its survey unit
 * name from 153, its meta-data version from 233, and a text report of malformed entries. The tests
 * build small lists with the record builder, often from a table of cases, and compare the answers
 * with fixed values. Missing or undersized records matter as much as good ones, because each query
 * has its own fallback. The survey unit tests share the global unit library and reset it around
 * each test, while the integrity tests write to a folder of their own.
 */
#include "project/header/HdrList.h"

#include "platform/units/UnitLibrary.h"
#include "tests/project/header/HdrRecordBuilder.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// The two words at offsets 0 and 4 of a 151 record. Their meaning depends on the encoding: {6, 20}
// is major and minor, {700, 21} is number and build.
struct Words {
    std::int32_t first, second;
};

HdrRecord VersionRecord(Words w) { return HdrRecord(151).Int(0, w.first).Int(4, w.second); }

// A list with a Version record (or none) behind an unrelated record.
CHdrList ListWith(std::optional<Words> version, bool otherEntries = true) {
    // An empty list and a list with entries but no version give different answers, so the
    // unrelated record is optional. When present, it also keeps the version record from being the
    // first entry.
    CHdrList list;
    if (otherEntries) HdrRecord(139).Float(0, 18.0f).AddTo(list);
    if (version) VersionRecord(*version).AddTo(list);
    return list;
}

// The list must hold a 151 record of at least 8 bytes, since the pointer is used without a check.
Words WordsOf(const CHdrList& list) {
    const std::uint8_t* p = list.FindRecord(151, 1);
    Words w{};
    std::memcpy(&w.first, p, 4);
    std::memcpy(&w.second, p + 4, 4);
    return w;
}

// A first word from 1 to 99 is the old encoding: the number is first * 100 + second and the build
// is fixed at 2, so {6, 20} gives 620 and {99, 1} gives 9901. Words of 100 and up, or negative
// ones, are taken as number and build directly. The text splits the number by 100 and pads the
// build to four digits: 700 and 21 become 7.00.0021. Without a record, a list with entries counts
// as older than 6.20, an empty one as current.
TEST(HdrListVersion, NumberBuildAndTextFromTheTwoEncodings) {
    struct Case {
        const char* what;
        std::optional<Words> words;
        bool otherEntries;
        std::int32_t number, build;
        const char* text;
    };
    const Case cases[] = {
        {"old encoding", Words{6, 20}, true, 620, 2, "6.20.0002"},
        {"last old-encoding major", Words{99, 1}, true, 9901, 2, "99.01.0002"},
        {"new encoding", Words{700, 21}, true, 700, 21, "7.00.0021"},
        {"first new-encoding number", Words{100, 7}, true, 100, 7, "1.00.0007"},
        {"negative first word is the new encoding", Words{-5, 3}, true, -5, 3, "-0.05.0003"},
        {"no record, entries", std::nullopt, true, 0, 0, "< 6.20.0000"},
        {"empty list", std::nullopt, false, 700, 21, "7.00.0021"},
    };
    for (const Case& c : cases) {
        const CHdrList list = ListWith(c.words, c.otherEntries);
        EXPECT_EQ(list.GetVersionNumber(), c.number) << c.what;
        EXPECT_EQ(list.GetVersionBuild(), c.build) << c.what;
        EXPECT_EQ(list.GetVersionText(), c.text) << c.what;
    }
}

TEST(HdrListVersion, TheFirstWholeVersionRecordDecides) {
    CHdrList list = ListWith(Words{6, 20});
    VersionRecord({700, 21}).AddTo(list);
    EXPECT_EQ(list.GetVersionText(), "6.20.0002");

    // A record shorter than its 8 bytes (possible from the host) is passed by.
    CHdrList shortOnly;
    // The 700 would be readable in these 4 bytes, but the record counts as absent. As the list is
    // not empty, the answer is 0 and not the current 700.
    HdrRecord(151, 4).Int(0, 700).AddTo(shortOnly);
    EXPECT_EQ(shortOnly.GetVersionNumber(), 0);
    EXPECT_EQ(shortOnly.GetVersionText(), "< 6.20.0000");
}

// Without force an existing record is left alone, yet a missing one is added either way. The
// result tells whether the list changed. The stored words are compared, not the decoded number:
// {7, 0} also decodes to 700, but with build 2, so it is rewritten.
TEST(HdrListVersion, StampingTheCurrentVersion) {
    struct Case {
        const char* what;
        std::optional<Words> words;
        bool otherEntries;
        bool force;
        bool changed;
        Words after;
    };
    const Case cases[] = {
        {"older record, no force", Words{6, 20}, true, false, false, {6, 20}},
        {"older record, force", Words{6, 20}, true, true, true, {700, 21}},
        {"current record, force", Words{700, 21}, true, true, false, {700, 21}},
        {"old encoding of 7.00 is not the current pair", Words{7, 0}, true, true, true, {700, 21}},
        {"no record, no force", std::nullopt, true, false, true, {700, 21}},
        {"empty list", std::nullopt, false, false, true, {700, 21}},
    };
    for (const Case& c : cases) {
        CHdrList list = ListWith(c.words, c.otherEntries);
        const std::size_t before = list.GetCount();
        EXPECT_EQ(list.SetCurrentVersion(c.force), c.changed) << c.what;
        const Words w = WordsOf(list);
        EXPECT_EQ(w.first, c.after.first) << c.what;
        EXPECT_EQ(w.second, c.after.second) << c.what;
        // An existing record is overwritten in place. A second one behind it would have no effect,
        // because the first decides.
        EXPECT_EQ(list.CountRecords(151), 1) << c.what;
        if (!c.words) {
            // Appended at the end, without events.
            ASSERT_EQ(list.GetCount(), before + 1) << c.what;
            EXPECT_EQ(list.GetAt(before)->type, 151);
            EXPECT_EQ(list.GetAt(before)->eventOffset, -1);
        }
    }
}

// Writing the pair that is already there reports false. Another pair replaces the words of the
// existing record, and a list without one gains it.
TEST(HdrListVersion, SetVersionWritesOnlyAnotherPair) {
    CHdrList list = ListWith(Words{620, 2});
    EXPECT_FALSE(list.SetVersion(620, 2));
    EXPECT_TRUE(list.SetVersion(650, 9));
    EXPECT_EQ(list.GetVersionText(), "6.50.0009");
    EXPECT_EQ(list.CountRecords(151), 1);

    CHdrList none = ListWith(std::nullopt);
    EXPECT_TRUE(none.SetVersion(640, 3));
    EXPECT_EQ(none.GetVersionNumber(), 640);
    EXPECT_EQ(none.GetVersionBuild(), 3);
}

// ---- survey unit ----

class HdrListSurveyUnit : public ::testing::Test {
protected:
    // The unit library is global, and a test below makes the foot current, so every test starts
    // and ends with the default.
    void SetUp() override { Orv::Platform::Units::ResetUnitLibrary(); }
    void TearDown() override { Orv::Platform::Units::ResetUnitLibrary(); }
};

TEST_F(HdrListSurveyUnit, NameOfTheFirstRecordBoundedByItsField) {
    CHdrList list;
    HdrRecord(153).FieldText(0, 40, "Survey feet").Double(40, 0.3048006096).AddTo(list);
    HdrRecord(153).FieldText(0, 40, "Second").AddTo(list);
    EXPECT_EQ(list.GetSurveyUnitName(), "Survey feet");

    // A name filling its field without a NUL ends where the factor begins.
    CHdrList full;
    // The factor's bytes follow directly after the 40 letters, so a search for a NUL that ignored
    // the field's end would take them into the name.
    HdrRecord(153).Fill(0, 40, 'u').Double(40, 2.0).AddTo(full);
    EXPECT_EQ(full.GetSurveyUnitName(), std::string(40, 'u'));
}

// The fallback asks the library for unit 1 by number. Making the foot current first would expose a
// fallback that used the current unit instead.
TEST_F(HdrListSurveyUnit, WithoutRecordTheLibraryNameOfUnitOne) {
    Orv::Platform::Units::SetUnit(Orv::Platform::Units::kFoot);  // the current unit is not what counts
    CHdrList list;
    HdrRecord(139).AddTo(list);
    HdrRecord(153, 20).FieldText(0, 20, "too short").AddTo(list);  // shorter than its type: passed by
    EXPECT_EQ(list.GetSurveyUnitName(), Orv::Platform::Units::GetUnitName(1));
    EXPECT_EQ(list.GetSurveyUnitName(), "Meters");
}

// ---- meta-data version ----

CHdrList MetaData(std::string_view version) {
    CHdrList list;
    // The version text starts at 608 and its field runs to 1280, the same end that the
    // unterminated case below fills up to.
    HdrRecord(233).FieldText(608, 672, version).AddTo(list);
    return list;
}

// The text is cut before its second point and the rest parsed as a number, so 7.3.1 gives 7.3.
// Without any point the result is 0.0, even for 8. Leading blanks are skipped and parsing stops at
// the first foreign character, as in 7.3x.
TEST(HdrListMetaData, VersionNumberOfTheFirstTwoParts) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"7.3.1", 7.3}, {"12.04", 12.04}, {"8", 0.0}, {"", 0.0}, {"7.", 7.0},
                          {".5", 0.5}, {"7.3x.1", 7.3}, {" 9.25", 9.25}};
    for (const Case& c : cases) EXPECT_EQ(MetaData(c.text).GetMetaDataVersion(), c.value) << c.text;
    EXPECT_EQ(CHdrList().GetMetaDataVersion(), 0.0);

    // A text that fills the payload to its end without a NUL is read to there.
    CHdrList unterminated;
    // Gives 1. followed by 670 fives, which rounds to 1.5555555555555556 as a double.
    HdrRecord(233).Text(608, "1.").Fill(610, 670, '5').AddTo(unterminated);
    EXPECT_DOUBLE_EQ(unterminated.GetMetaDataVersion(), 1.5555555555555556);
}

// Every text here contains a point, because one without it yields 0.0 before any parsing. No
// leading number means invalid_argument; an exponent beyond the range of double means
// out_of_range. The message is checked along with the type, so both are fixed for callers.
TEST(HdrListMetaData, TextsThatAreNoNumberThrowAsStod) {
    struct Case {
        const char* text;
        bool outOfRange;
    };
    const Case cases[] = {{"abc.def", false}, {"v7.3", false}, {".", false}, {"1e999.0", true}, {"-1e999.5", true}};
    for (const Case& c : cases) {
        try {
            (void)MetaData(c.text).GetMetaDataVersion();
            ADD_FAILURE() << c.text << " did not throw";
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.outOfRange) << c.text;
            EXPECT_STREQ(e.what(), "stod argument out of range");
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.outOfRange) << c.text;
            EXPECT_STREQ(e.what(), "invalid stod argument");
        }
    }
}

TEST(HdrListVersion, TextAndParseKeepThePointUnderACommaLocale) {
    OrvTest::CommaLocale comma;
    // Where no comma locale can be entered, the test ends here and passes without checking
    // anything.
    if (!comma.Enter()) return;
    EXPECT_EQ(ListWith(Words{6, 20}).GetVersionText(), "6.20.0002");
    EXPECT_EQ(MetaData("7.3.1").GetMetaDataVersion(), 7.3);
    // The comma must end the number at 12. A parser that followed the locale would read 12.5.
    EXPECT_EQ(MetaData("12,5.1").GetMetaDataVersion(), 12.0);
}

// ---- integrity report ----

class HdrListIntegrity : public ::testing::Test {
protected:
    // Reads in binary so that line ends are compared exactly as written. A file that cannot be
    // opened also yields an empty string, so an empty report alone does not prove that the file
    // exists.
    std::string Report() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must be declared before path_, whose initialiser uses it; members are initialised in
    // declaration order.
    OrvTest::TestFolder folder_{"integrity"};
    std::string path_ = folder_.File("report.txt");
};

TEST_F(HdrListIntegrity, OneLinePerBadEntryInListOrder) {
    CHdrList list;
    HdrRecord(139).AddTo(list);
    list.AddRecord(0, 8, nullptr, -1);     // type 0
    list.AddRecord(153, 0, nullptr, -1);   // empty payload
    HdrRecord(151).AddTo(list);
    list.AddRecord(-7, 0, nullptr, -1);    // both
    // Entry numbers in the report count from 0 over the whole list, so the good records at 0 and 3
    // leave gaps. An entry with both faults still gets one line.
    EXPECT_FALSE(list.CheckIntegrity(path_));
    EXPECT_EQ(Report(),
              "pHdrEntry 1 Size 8 RecId 0 \n"
              "pHdrEntry 2 Size 0 RecId 153 \n"
              "pHdrEntry 4 Size 0 RecId -7 \n");
}

TEST_F(HdrListIntegrity, AGoodListTruncatesTheFile) {
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the check runs and has to be removed by it.
    std::ofstream(path_) << "an earlier report\n";
    CHdrList list;
    HdrRecord(139).AddTo(list);
    HdrRecord(151).AddTo(list);
    EXPECT_TRUE(list.CheckIntegrity(path_));
    EXPECT_TRUE(fs::exists(path_));
    EXPECT_EQ(Report(), "");
    EXPECT_TRUE(CHdrList().CheckIntegrity(path_));
}

TEST_F(HdrListIntegrity, AFileThatCannotBeCreatedIsLoggedAndFalse) {
    LogCapture capture;
    // The folder in between was not created, so opening the report fails. The list itself is good,
    // which shows that false can also mean that no report was written.
    const std::string path = folder_.File("missing/report.txt");
    CHdrList list;
    HdrRecord(139).AddTo(list);
    EXPECT_FALSE(list.CheckIntegrity(path));
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].first, KLog::Warning);
    EXPECT_NE(capture.lines[0].second.find(path), std::string::npos);
}

}  // namespace
