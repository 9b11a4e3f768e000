// The coordinate managers and CRSs of the WKT writer as exact texts: whole
// managers against golden files, the edge cases inline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"

namespace Orv::geo2::wkt {
namespace {

namespace corpus = OrvTest::wkt_corpus;

std::string golden_path(const std::string& name) {
    return std::string(ORV_GEO2_TEST_SOURCE_DIR) + "/wkt/golden/" + name;
}

std::string read_golden(const std::string& name) {
    std::ifstream in(golden_path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares with the golden file; ORV_WRITE_WKT_GOLDEN=1 writes it instead.
void expect_golden(const std::string& name, const std::string& text) {
    if (std::getenv("ORV_WRITE_WKT_GOLDEN") != nullptr) std::ofstream(golden_path(name), std::ios::binary) << text;
    const std::string expected = read_golden(name);
    ASSERT_FALSE(expected.empty()) << "golden file missing: " << name;
    EXPECT_EQ(text, expected) << name;
}

struct manager_case {
    const char* name;
    std::function<coordinate_manager()> make;
};

const manager_case golden_managers[] = {
    {"geographic", corpus::geographic},
    {"utm_towgs84", corpus::utm_towgs84},
    {"projected_geoid", corpus::projected_with_geoid},
};

// Every manager in both options, as the list and in the WGS 84 form; the
// second write of the same manager gives the same text.
TEST(WktCrsWriter, ManagersMatchTheirGoldenTexts) {
    for (const manager_case& c : golden_managers)
        for (const int option : {0, 1})
            for (const bool to_wgs84 : {false, true}) {
                coordinate_manager m = c.make();
                wkt_writer writer(option);
                writer.set_indent(true);
                const std::string text = writer.manager_wkt(m, to_wgs84);
                expect_golden(std::string(c.name) + "_option" + std::to_string(option) +
                                  (to_wgs84 ? "_wgs84" : "_list") + ".wkt",
                              text);
                EXPECT_EQ(writer.manager_wkt(m, to_wgs84), text) << c.name;
            }
}

}  // namespace
}  // namespace Orv::geo2::wkt
