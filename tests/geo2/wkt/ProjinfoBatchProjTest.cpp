// The suites' PROJ comparisons take projinfo's answers from the batch tool
// of tests/support: on a fixed set of requests of every form they ask (the
// kinds of CRS, a deprecated one, an unknown code, WKT input with and
// without identification), the tool writes what projinfo itself writes, on
// both output streams, byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"
#include "tests/support/ProjinfoCache.h"

namespace {

namespace fs = std::filesystem;

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProjinfoBatchProj, AnswersAsProjinfo) {
    if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
    const std::string tool = OrvTest::projinfo_cache_detail::BatchTool();
    if (tool.empty()) return OrvTest::SkipOrFailUnderCi("no orv_projinfo_batch under ORV_BUILD_DIR");

    const std::vector<std::string> forms{
        "-o WKT1_GDAL,WKT1_ESRI --single-line",
        "-o WKT1_GDAL,WKT1_ESRI",
        "-o WKT1_GDAL -q --single-line",
        "-o WKT1_ESRI --single-line -q",
        "-o PROJJSON --single-line -q",
        "--boundcrs-to-wgs84 -o WKT2:2019,WKT1_GDAL --single-line",
        "--boundcrs-to-wgs84 -o WKT1_GDAL --single-line -q",
    };
    // Geographic, deprecated, compound, unknown: every form; the other kinds
    // (projected on a grad base, geocentric, vertical, a datum shifted to
    // WGS 84) the first and the bound one.
    struct request {
        std::string arguments, input;
    };
    std::vector<request> requests;
    for (const char* code : {"EPSG:4326", "EPSG:3410", "EPSG:7405", "EPSG:99999999"})
        for (const std::string& form : forms) requests.push_back({form + " " + code, ""});
    for (const char* code : {"EPSG:27572", "EPSG:4978", "EPSG:5714", "EPSG:4230", "EPSG:2056"}) {
        requests.push_back({forms[0] + " " + code, ""});
        requests.push_back({forms[5] + " " + code, ""});
    }
    // WKT input: identified without its AUTHORITY nodes, in ESRI's dialect,
    // and read back to PROJJSON.
    const std::string gdal = OrvTest::CommandOutput("projinfo -o WKT1_GDAL -q --single-line EPSG:27572 2>/dev/null");
    const std::string esri = OrvTest::CommandOutput("projinfo -o WKT1_ESRI -q EPSG:2056 2>/dev/null");
    ASSERT_FALSE(gdal.empty());
    ASSERT_FALSE(esri.empty());
    std::string bare = gdal;
    for (std::size_t at; (at = bare.find(",AUTHORITY[")) != std::string::npos;)
        bare.erase(at, bare.find(']', at) + 1 - at);
    requests.push_back({"--identify -o WKT1_GDAL -q @input", bare});
    requests.push_back({"--identify -o WKT1_GDAL -q @input", esri});
    requests.push_back({"--identify -o WKT1_ESRI,WKT1_GDAL @input", bare});
    requests.push_back({"-o PROJJSON --single-line -q @input", gdal});

    char name[] = "/tmp/orv_projinfo_batch_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path folder = name;
    std::string list;
    for (std::size_t k = 0; k < requests.size(); ++k) {
        const std::string base = (folder / std::to_string(k)).string();
        const bool has_input = requests[k].arguments.find("@input") != std::string::npos;
        if (has_input) std::ofstream(base + ".in", std::ios::binary) << requests[k].input;
        list += base + ".out\t" + base + ".err\t" + (has_input ? base + ".in" : "") + "\t" + requests[k].arguments + "\n";
    }
    std::ofstream(folder / "list") << list;
    ASSERT_EQ(std::system(("'" + tool + "' < '" + (folder / "list").string() + "'").c_str()), 0);

    for (std::size_t k = 0; k < requests.size(); ++k) {
        const std::string base = (folder / std::to_string(k)).string();
        std::string arguments = requests[k].arguments;
        const std::size_t at = arguments.find("@input");
        if (at != std::string::npos) arguments.replace(at, 6, "@'" + base + ".in'");
        const std::string out = OrvTest::CommandOutput("projinfo " + arguments + " 2>'" + base + ".perr'");
        SCOPED_TRACE(requests[k].arguments);
        EXPECT_EQ(read_whole(base + ".out"), out);
        EXPECT_EQ(read_whole(base + ".err"), read_whole(base + ".perr"));
    }
    fs::remove_all(folder);
}

}  // namespace
