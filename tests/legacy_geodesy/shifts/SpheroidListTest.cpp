/*
 * Tests the spheroid table from the reading of its text to the look-ups that depend on it. Rows
 * given as strings are loaded into a CSpheroidList and compared field by field, then the shipped
 * file is searched by name, by number or code and by axis and flattening, and checked against
 * PROJ's database. The last tests leave the file to be found on disk: they move it between search
 * folders and watch the free functions, which take no list, follow it. Loading comes before each
 * look-up in a list, and a failed load by path leaves that list empty.
 */
#include "legacy_geodesy/shifts/SpheroidList.h"

#include "geo2/items/DatumEllipsoid.h"
#include "tests/geo2/items/ProjDatabase.h"
#include "tests/legacy_geodesy/support/FailingBuffer.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/project/support/LogCapture.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/MissingFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LegacyTest::FailingBuffer;
using LegacyTest::SearchFolders;

// What one row should give once loaded. A code of -1 means the row had no code field, while 0
// means that the field was there but was not a number.
struct Entry {
    int number;
    const char* name;
    double a;
    double inverseFlattening;
    double b;
    int code;
};

void ExpectEntries(const CSpheroidList& list, const std::vector<Entry>& expected) {
    // Ends only this helper when the counts differ, which keeps GetAt within the list; the calling
    // test goes on.
    ASSERT_EQ(list.GetCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CSpheroidInfo& got = list.GetAt(i);
        const Entry& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(got.GetNumber(), e.number);
        EXPECT_EQ(got.GetName(), e.name);
        EXPECT_DOUBLE_EQ(got.GetSemiMajorAxis(), e.a);
        EXPECT_DOUBLE_EQ(got.GetInverseFlattening(), e.inverseFlattening);
        // The minor axis is derived, not read from the row: a * (1 - 1/f), with f the inverse
        // flattening, or a itself when f is 0. For 6378137 and 1000 that is 6371758.863. The
        // tolerance is a micrometre.
        EXPECT_NEAR(got.GetSemiMinorAxis(), e.b, 1e-6);
        EXPECT_EQ(got.GetUnitFactor(), 1.0);
        EXPECT_EQ(got.GetCode(), e.code);
    }
}

// 6378137 * (1 - 1/298.257223563), in metres.
const double kWgs84B = 6356752.314245179;

TEST(SpheroidList, FileRows) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<Entry> entries;
    };
    // Without a header the first line is dropped and numbers count records, not lines: Airy 1830
    // is 1, and Bessel 1841 is 2 although a comment and a blank line stand between them. With V1
    // or V2 the number is the row's first field. Names keep their blanks there, whereas numbers
    // may have blanks around them but nothing else, so "12x" and "7030 1" both read as 0.
    const Case cases[] = {
        {"no header: the first line is no record, numbers by position",
         "Lost*1*2\nAiry 1830*6377563.396*299.3249646\n# Bessel*1*1\n\n"
         "Bessel 1841*6377397.155*299.1528128*7004\nSphere*6371000*0\n",
         {{1, "Airy 1830", 6377563.396, 299.3249646, 6356256.909237285, -1},
          {2, "Bessel 1841", 6377397.155, 299.1528128, 6356078.962818189, 7004},
          {3, "Sphere", 6371000.0, 0.0, 6371000.0, -1}}},
        {"version 1 with numbers and codes",
         "V1\n23*WGS 84*6378137.0*298.257223563*7030\r\n#\r\n\r\n30* Airy Modified 1849 *6377340.189*299.3249646\r\n",
         {{23, "WGS 84", 6378137.0, 298.257223563, kWgs84B, 7030},
          {30, " Airy Modified 1849 ", 6377340.189, 299.3249646, 6356034.447938534, -1}}},
        {"an inverse flattening above 1000 is a sphere", "V1\n5*Mistake*6378137*6378137*1\n6*Edge*6378137*1000\n",
         {{5, "Mistake", 6378137.0, 0.0, 6378137.0, 1}, {6, "Edge", 6378137.0, 1000.0, 6371758.863, -1}}},
        {"numbers that are not numbers read as 0",
         "V1\nseven*Bad*abc*0x10*nan\n8*Worse* 12x *inf*7030 1\n9*Short\n10\n",
         {{0, "Bad", 0.0, 0.0, 0.0, 0},
          {8, "Worse", 0.0, 0.0, 0.0, 0},
          {9, "Short", 0.0, 0.0, 0.0, -1},
          {10, "", 0.0, 0.0, 0.0, -1}}},
        {"a version below 1 reads the layout without numbers", "V0\nWGS 84*6378137*298.257223563*7030\n",
         {{1, "WGS 84", 6378137.0, 298.257223563, kWgs84B, 7030}}},
        {"blanks around numbers", "V2\n 24 *GRS 1980* 6378137.0 *298.257222101 * 7019 \n",
         {{24, "GRS 1980", 6378137.0, 298.257222101, 6356752.314140356, 7019}}},
        {"a header alone", "V1", {}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        CSpheroidList list;
        // Even empty text loads successfully; it just gives no records.
        EXPECT_TRUE(list.Load(in));
        ExpectEntries(list, c.entries);
    }
}

TEST(SpheroidList, NumbersReadTheSameInADecimalCommaLocale) {
    OrvTest::CommaLocale comma;
    // If the locale can't be entered the test passes without checking anything.
    if (!comma.Enter()) return;
    // A parser that followed the locale would stop at the point and read 6377563 for the axis.
    std::istringstream in("V1\n1*A*6377563.396*299.3249646\n");
    CSpheroidList list;
    ASSERT_TRUE(list.Load(in));
    ExpectEntries(list, {{1, "A", 6377563.396, 299.3249646, 6356256.909237285, -1}});
}

TEST(SpheroidList, LookUps) {
    CSpheroidList list;
    ASSERT_TRUE(list.Load(ORV_SHIPPED_SPHEROID_DAT));
    // Case and outer blanks don't count in a name, but the whole name must match: "WGS" alone
    // finds nothing.
    EXPECT_EQ(list.FindByName(" grs 1980 ")->GetNumber(), 24);
    EXPECT_EQ(list.FindByName("WGS 84")->GetNumber(), 23);
    EXPECT_EQ(list.FindByName("WGS"), nullptr);

    struct Key {
        int key;
        int number;  // -1: none
    };
    // One look-up takes either the list's own number or the EPSG code, so 23 and 7030 lead to the
    // same entry.
    for (const Key& k : {Key{23, 23}, Key{7030, 23}, Key{7019, 24}, Key{1, 1}, Key{7001, 1}, Key{10, -1}, Key{0, -1}})
        EXPECT_EQ(list.FindById(k.key) ? list.FindById(k.key)->GetNumber() : -1, k.number) << k.key;

    struct Parameters {
        double a;
        double inverseFlattening;
        int number;
    };
    const double wgsA = 6378137.0;
    const double wgsF = 298.257223563;
    // The factors bracket the relative tolerances: the axis may be off by 0.9e-10 but not 1.1e-10
    // (about 0.6 mm on this axis), the inverse flattening by 2.9e-9 but not 3.1e-9. WGS 84 and GRS
    // 1980 share an axis and differ by about 4.9e-9 in inverse flattening, so a looser limit could
    // confuse them.
    const Parameters parameters[] = {
        {wgsA, wgsF, 23},
        {wgsA, 298.257222101, 24},
        {wgsA * (1 + 0.9e-10), wgsF * (1 - 2.9e-9), 23},
        {wgsA * (1 + 1.1e-10), wgsF, -1},
        {wgsA, wgsF * (1 + 3.1e-9), -1},
        {wgsA, 0.0, -1},
        {6377563.396, 299.3249646, 1},
    };
    for (const Parameters& p : parameters) {
        const CSpheroidInfo* found = list.FindByParameters(p.a, p.inverseFlattening);
        EXPECT_EQ(found ? found->GetNumber() : -1, p.number) << p.a << " " << p.inverseFlattening;
    }

    // An axis in feet with its factor; a sphere matches only a sphere.
    const CSpheroidInfo& wgs = *list.FindById(23);
    EXPECT_TRUE(wgs.Matches(wgsA / 0.3048, wgsF, 0.3048));
    // The same axis in metres, taken as feet, would be about 1944056 m.
    EXPECT_FALSE(wgs.Matches(wgsA, wgsF, 0.3048));
    const CSpheroidInfo sphere(40, "Sphere", 6371000.0, 0.0, 0);
    EXPECT_TRUE(sphere.Matches(6371000.0, 0.0, 1.0));
    EXPECT_FALSE(sphere.Matches(6371000.0, 1e-12, 1.0));
}


TEST(SpheroidList, AReadErrorIsLoggedAndKeepsTheRecordsBefore) {
    LogCapture log;
    // The buffer throws once its text is used up, which the stream turns into its bad state. The
    // third line is cut off in mid-record and must not become an entry.
    FailingBuffer buffer("V1\n1*Airy 1830*6377563.396*299.3249646\n2*Bessel");
    std::istream in(&buffer);
    CSpheroidList list;
    EXPECT_FALSE(list.Load(in));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0).GetName(), "Airy 1830");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);

    EXPECT_FALSE(list.Load("/nonexistent/SPHEROID.DAT"));
    // The record kept from the earlier load is gone: a file that can't be opened empties the list.
    EXPECT_EQ(list.GetCount(), 0u);
}

// The shipped file's numbers are those of PROJ's EPSG ellipsoids.
TEST(SpheroidList, ShippedFileAgreesWithProjDatabase) {
    const auto path = OrvTest::find_proj_db();
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    const OrvTest::ProjDatabase db(*path);
    ASSERT_TRUE(db.is_open());
    CSpheroidList list;
    ASSERT_TRUE(list.Load(ORV_SHIPPED_SPHEROID_DAT));
    ASSERT_GE(list.GetCount(), 12u);
    // Ties numbers to codes here, because the loop below goes by each entry's code and would not
    // notice two swapped numbers.
    for (const auto& [number, code] : {std::pair{1, 7001}, std::pair{2, 7004}, std::pair{7, 7022},
                                       std::pair{23, 7030}, std::pair{24, 7019}, std::pair{30, 7002}})
        EXPECT_EQ(list.FindById(number)->GetCode(), code) << number;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const CSpheroidInfo& entry = list.GetAt(i);
        SCOPED_TRACE(entry.GetName());
        const auto oracle = db.ellipsoid(entry.GetCode());
        // Each shipped entry therefore needs a code that the database knows.
        ASSERT_TRUE(oracle.has_value());
        EXPECT_EQ(entry.GetName(), oracle->name);
        EXPECT_EQ(entry.GetSemiMajorAxis(), oracle->a);
        // The database may give the minor axis instead of the inverse flattening, which is then a
        // / (a - b).
        const double inverseFlattening =
            oracle->inverse_flattening ? *oracle->inverse_flattening : oracle->a / (oracle->a - *oracle->b);
        EXPECT_NEAR(entry.GetInverseFlattening(), inverseFlattening, 1e-12 * inverseFlattening);
        // Each is found again by its parameters, as the geo2 side looks it up.
        EXPECT_EQ(list.FindByParameters(oracle->a, inverseFlattening), &entry);
    }
    // Every ellipsoid of the geo2 catalogue has a number.
    for (const Orv::geo2::datum_ellipsoid& e : Orv::geo2::datum_ellipsoid::predefined())
        EXPECT_NE(list.FindById(e.authority_code()), nullptr) << e.name();
}

TEST(SpheroidList, FoundInTheSearchFoldersThenTheCurrentDirectory) {
    SearchFolders folders;
    LogCapture log;
    const auto warnings = [&log] {
        int n = 0;
        for (const auto& line : log.lines) n += line.first == KLog::Warning ? 1 : 0;
        return n;
    };
    namespace fs = std::filesystem;
    const std::string inResources = folders.Resources() + "/Shift/SPHEROID.DAT";
    fs::create_directories(folders.Resources() + "/Shift");
    fs::copy_file(ORV_SHIPPED_SPHEROID_DAT, inResources);
    EXPECT_EQ(FindSpheroidFile(), inResources);
    CSpheroidList list;
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(GetSpheroidName(24), "GRS 1980");
    EXPECT_EQ(GetSpheroidName(7022), "International 1924");
    EXPECT_EQ(GetSpheroidName(99), "");
    // Gives the list's number, 2, not the EPSG code 7004.
    EXPECT_EQ(SpheroidIdForEllipsoid(Orv::geo2::datum_ellipsoid::bessel_1841()), 2);
    // Without an authority code, by the geometry.
    EXPECT_EQ(SpheroidIdForEllipsoid(Orv::geo2::datum_ellipsoid("mine", 6378388.0, 297.0)), 7);
    EXPECT_EQ(SpheroidIdForEllipsoid(Orv::geo2::datum_ellipsoid("other", 6378000.0, 297.0)), -1);

    // Only in the current directory, spelled otherwise.
    fs::remove(inResources);
    // The search ignores case, and the name comes back as it is spelled on disk.
    SearchFolders::Touch(folders.Current() + "/Spheroid.dat", "V1\n3*Here*6378000*300\n");
    EXPECT_EQ(FindSpheroidFile(), "Spheroid.dat");
    // The new file's content is seen at once, though the earlier one had already been read.
    EXPECT_EQ(GetSpheroidName(3), "Here");
    EXPECT_TRUE(SpheroidFileExists());
    EXPECT_EQ(warnings(), 0);

    // Nowhere: one warning however often it is asked for, until it is back.
    fs::remove(folders.Current() + "/Spheroid.dat");
    EXPECT_FALSE(SpheroidFileExists());
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(GetSpheroidName(24), "");
    EXPECT_EQ(SpheroidIdForEllipsoid(Orv::geo2::datum_ellipsoid::bessel_1841()), -1);
    // The four calls since the file was removed share this one warning.
    EXPECT_EQ(warnings(), 1);
    SearchFolders::Touch(folders.SharedGeo() + "/shift/spheroid.dat", "V1\n3*Back*6378000*300\n");
    // Finding the file again in between lets the next miss warn anew, which takes the count from 1
    // to 2.
    EXPECT_EQ(GetSpheroidName(3), "Back");
    fs::remove(folders.SharedGeo() + "/shift/spheroid.dat");
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(warnings(), 2);
}

// The build puts the shipped file where the program's geodesy data lie, in
// the build tree's own program files folder: pointed there, the look-up
// finds it, and it is the shipped file as it stands.
TEST(SpheroidList, TheBuildTreeCopyIsFoundInTheProgramsGeodesyData) {
    const SearchFolders folders;
    ::setenv("ORV_COMMON_PROGRAM_FILES", ORV_PROGRAM_FILES_BUILD_DIR, 1);  // put back with the folders
    const std::string copy = std::string(ORV_PROGRAM_FILES_BUILD_DIR) + "/ORV/Geo/Shift/SPHEROID.DAT";
    EXPECT_EQ(FindSpheroidFile(), copy);
    const auto bytes = [](const std::string& path) {
        // Binary mode, so that line ends are compared as they are stored.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(copy), bytes(ORV_SHIPPED_SPHEROID_DAT));
    CSpheroidList list;
    EXPECT_TRUE(list.Load());
    EXPECT_EQ(GetSpheroidName(24), "GRS 1980");
}

}  // namespace
