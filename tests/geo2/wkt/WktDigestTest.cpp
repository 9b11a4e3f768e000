#include "geo2/wkt/WktDigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/manager/CoordinateManager.h"
#include "tests/geo2/support/Md5Sum.h"
#include "tests/geo2/support/Rfc1321Suite.h"
#include "tests/geo2/wkt/ReadManager.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

TEST(WktDigest, Rfc1321TestSuite) {
    for (const auto& c : Orv::geo2::test::rfc1321_suite) {
        EXPECT_EQ(wkt_digest(c.message), c.digest) << '"' << c.message << '"';
        // The bytes are the digits' value, in order.
        const std::vector<std::uint8_t> bytes = wkt_md5(c.message);
        ASSERT_EQ(bytes.size(), 16u);
        EXPECT_EQ(bytes[0], std::stoul(std::string(c.digest, 2), nullptr, 16));
        EXPECT_EQ(bytes[15], std::stoul(std::string(c.digest + 30, 2), nullptr, 16));
    }
}

// The lengths where the final block changes: 55 needs one final block, 56
// two, 63 and 64 a full block more; 65 and 1000 span several blocks. The
// bytes are arbitrary, a NUL and the padding byte 0x80 among them.
TEST(WktDigest, BlockBoundariesAgreeWithMd5sum) {
    if (!OrvTest::ToolAvailable("md5sum")) return OrvTest::SkipOrFailUnderCi("md5sum (coreutils) is not installed");
    std::mt19937 random(1321);
    OrvTest::TestFolder folder("wkt_digest");
    std::map<std::string, std::string> texts;  // file -> text
    std::vector<std::string> files;
    for (const std::size_t length : {55u, 56u, 63u, 64u, 65u, 1000u}) {
        std::string text(length, '\0');
        for (char& c : text) c = static_cast<char>(random() & 0xffu);
        text[0] = '\0';
        text[1] = static_cast<char>(0x80);
        const std::string file = folder.File("text" + std::to_string(length));
        std::ofstream(file, std::ios::binary) << text;
        texts[file] = text;
        files.push_back(file);
    }
    const std::map<std::string, std::string> expected = Orv::geo2::test::md5sum_digests(files);
    ASSERT_EQ(expected.size(), texts.size());
    for (const auto& [file, text] : texts) EXPECT_EQ(wkt_digest(text), expected.at(file)) << text.size() << " bytes";
}

std::string geogcs(const std::string& crs_name, const std::string& datum_name, const std::string& flattening) {
    return R"(GEOGCS[")" + crs_name + R"(",DATUM[")" + datum_name + R"(",SPHEROID["WGS 84",6378137,)" + flattening +
           R"(,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],)"
           R"(UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";
}

TEST(WktDigest, TreesDigestedWithTheirNamesBlanked) {
    const std::string flattening = "298.257223563";
    const std::string digest = wkt_digest(wkt_object(geogcs("WGS 84", "WGS_1984", flattening)));
    // The digest is that of the one-line text with the names of the CS,
    // of the nodes with an AUTHORITY and nothing else blanked.
    EXPECT_EQ(digest,
              wkt_digest(R"(GEOGCS["",DATUM["",SPHEROID["",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
                         R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],)"
                         R"(AUTHORITY["EPSG","4326"]])"));
    EXPECT_EQ(wkt_digest(wkt_object(geogcs("World Geodetic System", "D_WGS_1984", flattening))), digest);
    EXPECT_NE(wkt_digest(wkt_object(geogcs("WGS 84", "WGS_1984", "298.257222101"))), digest);
    // Indentation and spacing of the text read do not count.
    EXPECT_EQ(wkt_digest(wkt_object("GEOGCS[ \"x\" ,\n DATUM[\"y\",SPHEROID[\"WGS 84\", 6378137, 298.257223563,"
                                    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],\n"
                                    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],"
                                    "AUTHORITY[\"EPSG\",\"4326\"]]")),
              digest);
    // The tree is taken by value: the caller's keeps its names.
    const wkt_object tree(geogcs("WGS 84", "WGS_1984", flattening));
    (void)wkt_digest(tree);
    EXPECT_EQ(tree.children().front().name(), "WGS 84");
}

using OrvTest::read_manager;

TEST(WktDigest, CoordinateManagerDefinitions) {
    const std::string flattening = "298.257223563";
    const coordinate_manager a = read_manager(geogcs("WGS 84", "WGS_1984", flattening));
    const std::string digest = coordinate_manager_digest(a);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_EQ(coordinate_manager_digest(read_manager(geogcs("Survey CRS", "Survey datum", flattening))), digest);
    EXPECT_NE(coordinate_manager_digest(read_manager(geogcs("WGS 84", "WGS_1984", "298.257222101"))), digest);
    EXPECT_EQ(coordinate_manager_digest(a), digest);

    // Written at precision level 0: a translation to 0.1 mm, so what lies
    // below that does not count.
    const auto with_shift = [&](const char* dx) {
        const std::string other = R"(GEOGCS["B",DATUM["B",SPHEROID["B",6378137,298.257222101]],PRIMEM["Greenwich",0],)"
                                  R"(UNIT["degree",0.0174532925199433]])";
        return coordinate_manager_digest(read_manager(
            geogcs("WGS 84", "WGS_1984", flattening) + R"(,TRANSFORM["t",)" + geogcs("WGS 84", "WGS_1984", flattening) +
            "," + other + R"(,PARAM_MT["position_vector",PARAMETER["dx",)" + dx + "]]]"));
    };
    EXPECT_EQ(with_shift("1.12345678"), with_shift("1.12347"));
    EXPECT_NE(with_shift("1.12345678"), with_shift("1.1236"));

    // A manager without datums is not written.
    const coordinate_manager empty;
    EXPECT_EQ(coordinate_manager_digest(empty), "");
}

}  // namespace
