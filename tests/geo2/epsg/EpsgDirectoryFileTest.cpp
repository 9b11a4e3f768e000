#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using test::add_crs;
using test::add_extent;
using test::add_usage;
using test::epsg_dataset_builder;
using i = std::int64_t;
const test::sql_value n = test::sql_null;

void add_conversion(epsg_dataset_builder& b, i code, const char* name, i method, i extent, i usage) {
    b.add("epsg_coordoperation", {{"coord_op_code", code},
                                  {"coord_op_name", std::string(name)},
                                  {"coord_op_type", std::string("conversion")},
                                  {"coord_op_method_code", method},
                                  {"deprecated", i{0}}});
    add_usage(b, usage, "epsg_coordoperation", code, extent);
}

// The fixture with usages for its CRSs and the areas and rows whose folders,
// names and exclusions the directory file decides.
epsg_dataset_builder directory_dataset() {
    epsg_dataset_builder b = test::epsg_fixture();
    add_extent(b, 8001, "USA - Alabama - SPCS - East", -86.79, -84.89, 30.99, 35.0);
    add_extent(b, 8002, "USA - 48 states", -124.79, -66.91, 24.41, 49.38);
    add_extent(b, 8003, "Canada - Quebec", -79.85, -57.1, 44.99, 62.62);
    add_extent(b, 8004, "Netherlands - onshore (RD)", 3.2, 7.22, 50.75, 53.7);
    add_extent(b, 8005, "Czechia", 12.09, 18.86, 48.58, 51.06);
    add_extent(b, 8006, "Czechia - west", 12.09, 15.0, 48.58, 51.06);
    add_extent(b, 8007, "USA - alaska (lower case)", -180.0, -129.0, 51.0, 72.0);

    add_conversion(b, 10101, "SPCS83 Alabama East zone (meter)", 9807, 8001, 4101);
    add_conversion(b, 19914, "RD New", 9809, 8004, 4102);
    add_conversion(b, 5510, "Krovak East North", 9819, 8005, 4103);
    add_conversion(b, 8110, "Test Czech TM", 9807, 8006, 4104);

    add_crs(b, 26929, "NAD83 / Alabama East", "projected", i{4400}, n, i{4269}, i{10101});
    add_crs(b, 28992, "Amersfoort / RD New", "projected", i{4400}, n, i{4289}, i{19914});
    // The same name once with an unsupported method, once without.
    add_crs(b, 5514, "S-JTSK / Krovak East North", "projected", i{4400}, n, i{4156}, i{5510});
    add_crs(b, 8101, "S-JTSK / Krovak East North", "projected", i{4400}, n, i{4156}, i{8110});
    add_crs(b, 8201, "Test 3D without base", "geographic 3D", i{6423}, i{6326});
    add_crs(b, 8202, "Test 3D without base", "geographic 3D", i{6423}, i{6326}, i{4978});
    add_crs(b, 8301, "Test deprecated", "geographic 2D", i{6422}, i{6326}, n, n, n, n, 1);
    add_crs(b, 32767, "Test code 32767", "geographic 2D", i{6422}, i{6326});
    add_crs(b, 40000, "Test code 40000", "geographic 2D", i{6422}, i{6326});
    add_crs(b, 8401, "Test Alaska", "geographic 2D", i{6422}, i{6269});

    struct usage {
        i code, object, extent;
    };
    const usage usages[] = {
        {5001, 26929, 8001}, {5002, 4269, 8003}, {5003, 4269, 8002}, {5004, 28992, 8004}, {5005, 5514, 8005},
        {5006, 8101, 8006},  {5007, 4979, 1262}, {5008, 8201, 1262}, {5009, 8202, 1262}, {5010, 8301, 1262},
        {5011, 32767, 1262}, {5012, 40000, 1262}, {5013, 9705, 1262}, {5014, 5621, 3594}, {5015, 900913, 3544},
        {5016, 8401, 8007},
    };
    for (const usage& u : usages) add_usage(b, u.code, "epsg_coordinatereferencesystem", u.object, u.extent);
    return b;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string golden(const std::string& name) {
    return read_bytes(std::string(ORV_GEO2_TEST_SOURCE_DIR) + "/epsg/golden/" + name);
}

class EpsgDirectoryFileTest : public test::shared_reader_suite<directory_dataset> {
protected:
    test::temp_folder out;
};

TEST_F(EpsgDirectoryFileTest, FixtureMatchesTheGoldenFileByteForByte) {
    const std::string path = out.file("directory.txt");
    ASSERT_TRUE(reader().write_directory_file(path)) << reader().last_error_text();
    if (const char* keep = std::getenv("ORV_KEEP_DIRECTORY_FILE")) std::ofstream(keep, std::ios::binary) << read_bytes(path);
    const std::string expected = golden("DirectoryFile.txt");
    ASSERT_FALSE(expected.empty()) << "golden file missing";
    EXPECT_EQ(read_bytes(path), expected);
}

TEST_F(EpsgDirectoryFileTest, FoldersNamesAndExclusions) {
    const std::string path = out.file("directory.txt");
    ASSERT_TRUE(reader().write_directory_file(path));
    const std::string text = read_bytes(path);
    // Every line ends in CR LF; no bare LF anywhere.
    std::size_t lines = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\n') continue;
        ++lines;
        ASSERT_TRUE(k > 0 && text[k - 1] == '\r') << "bare LF at byte " << k;
    }
    EXPECT_GT(lines, 10U);
    struct row {
        const char* text;
        bool present;
    };
    const row rows[] = {
        {"\t<dir=\"USA - Alabama\">\r\n\t\tPROJCS[\"NAD83_Alabama_East\",AUTHORITY[\"EPSG\",\"26929\"]]\r\n", true},
        {"\t<dir=\"Canada\">\r\n\t\tGEOGCS[\"NAD83\",AUTHORITY[\"EPSG\",\"4269\"]]\r\n", true},
        // The second usage of 4269, in a later folder, carries its code.
        {"\t<dir=\"USA\">\r\n\t\tGEOGCS[\"NAD83_4269\",AUTHORITY[\"EPSG\",\"4269\"]]\r\n", true},
        // A lower-case state stays in the country's folder.
        {"\t\tGEOGCS[\"Test_Alaska\",AUTHORITY[\"EPSG\",\"8401\"]]\r\n", true},
        {"\t<dir=\"Netherlands\">\r\n\t\tPROJCS[\"Amersfoort_RD_New\",AUTHORITY[\"EPSG\",\"28992\"]]\r\n", true},
        // The geographic 3D namesake of 4326, under its geocentric base.
        {"GEOGCS[\"WGS_84_3D\",AUTHORITY[\"EPSG\",\"4978\"]]", true},
        // No entry for a 3D row without a base, but its name counts as used.
        {"AUTHORITY[\"EPSG\",\"8201\"]", false},
        {"GEOGCS[\"Test_3D_without_base_3D\",AUTHORITY[\"EPSG\",\"4978\"]]", true},
        // Deprecated, 32767 and above.
        {"8301", false}, {"32767", false}, {"40000", false}, {"900913", false},
        // The unsupported Krovak CRS is left out; its namesake keeps the name.
        {"AUTHORITY[\"EPSG\",\"5514\"]", false},
        {"\t<dir=\"Czechia\">\r\n\t\tPROJCS[\"S_JTSK_Krovak_East_North\",AUTHORITY[\"EPSG\",\"8101\"]]\r\n", true},
        // Folders with no entries are not written.
        {"<dir=\"Portugal\">", false},
    };
    for (const row& r : rows) EXPECT_EQ(text.find(r.text) != std::string::npos, r.present) << r.text;

    // The code listed for a geographic 3D CRS composes as a 3D GEOGCS, so an
    // entry read back through crs_wkt stays geographic.
    std::string error;
    const std::string base = reader().crs_wkt(4978, false, 0, error);
    EXPECT_EQ(base.rfind("GEOGCS[\"WGS 84\",", 0), 0U) << base;
}

TEST(EpsgDirectoryFileEmpty, HeaderAndFiveEmptySections) {
    epsg_dataset_builder empty;
    test::test_reader data(empty);
    test::temp_folder out;
    const std::string path = out.file("empty.txt");
    ASSERT_TRUE(data.reader.write_directory_file(path)) << data.reader.last_error_text();
    EXPECT_EQ(read_bytes(path),
              "<Brindlemox Coordinate System File Version - Version 2.0>\r\n"
              "<dir=\"Geographic Coordinate Systems\">\r\n</dir>\r\n"
              "<dir=\"Projected Coordinate Systems\">\r\n</dir>\r\n"
              "<dir=\"Compound Coordinate Systems\">\r\n</dir>\r\n"
              "<dir=\"Vertical Coordinate Systems\">\r\n</dir>\r\n"
              "<dir=\"Geographic 3D Coordinate Systems\">\r\n</dir>\r\n");
}

TEST(EpsgDirectoryFileFailures, ReportedAsFailures) {
    test::test_reader data;
    test::temp_folder out;
    // No connection: nothing written.
    epsg_database closed(out.file("no-such-dataset.sqlite3"));
    EXPECT_FALSE(closed.write_directory_file(out.file("closed.txt")));
    EXPECT_FALSE(std::ifstream(out.file("closed.txt")).good());

    EXPECT_FALSE(data.reader.write_directory_file(out.file("missing-folder/directory.txt")));
    EXPECT_NE(data.reader.last_error_text().find("FILE_ERROR"), std::string::npos) << data.reader.last_error_text();

    if (!std::ofstream("/dev/full").is_open()) GTEST_SKIP() << "no /dev/full on this system";
    EXPECT_FALSE(data.reader.write_directory_file("/dev/full"));
    EXPECT_NE(data.reader.last_error_text().find("FILE_ERROR"), std::string::npos);
}

}  // namespace
}  // namespace Orv::geo2
