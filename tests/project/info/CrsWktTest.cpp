#include "geo2/db/CrsReference.h"

#include "tests/platform/CrossProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(CrsWktTest, TextFilesAndWhatCannotBeRead) {
    const fs::path folder = fs::temp_directory_path() / OrvTest::UniqueName("crs");
    fs::create_directories(folder);
    // A reference is normalised: a bare WGS 84 comes back as the catalogue's whole definition,
    // the same from a text and from a file holding it; a definition that cannot be completed
    // gives nothing.
    const std::string wkt = "GEOGCS[\"WGS 84\"]";
    const std::string incomplete = "PROJCS[\"UTM 31N\",GEOGCS[\"WGS 84\"]]";
    std::ofstream(folder / "crs.wkt") << "\n  " << wkt << "\r\n";
    std::ofstream(folder / "incomplete.wkt") << incomplete << "\n";
    std::ofstream(folder / "crs.kdb", std::ios::binary) << std::string("\x01\x02KDB\x00\x7f", 7);

    const std::string normalised = Orv::geo2::crs_reference_to_wkt(u" " + fs::path(wkt).u16string(), 0);
    EXPECT_EQ(normalised.rfind("GEOGCS[\"WGS 84\",DATUM[\"WGS 84\",SPHEROID[\"WGS 84\",6378137,", 0), 0u)
        << normalised;
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt((folder / "crs.wkt").u16string(), 0), normalised);
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(fs::path(incomplete).u16string(), 0), "");
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt((folder / "incomplete.wkt").u16string(), 0), "");
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt((folder / "crs.kdb").u16string(), 0), "");
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt((folder / "missing.kdb").u16string(), 0), "");
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(folder.u16string(), 0), "");  // a folder
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(u"", 0), "");
    EXPECT_EQ(Orv::geo2::crs_reference_to_wkt(std::u16string(1, char16_t(0xD800)), 0), "");  // broken UTF-16
    fs::remove_all(folder);
}

}  // namespace
