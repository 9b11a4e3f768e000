#pragma once
// The chart datum tests' world: the two-datum project (ED50 survey datum in
// UTM zone 31, WGS 84 linked by a Helmert shift), the model catalogue with
// regional geoid and level grids of the test's own and entries whose files
// are missing, and PROJ's EGM96 grid where proj-data holds it.

#include "legacy_geodesy/trafo/ChartDatum.h"
#include "tests/legacy_geodesy/support/EnGridFiles.h"
#include "tests/legacy_geodesy/support/GeoidTestWorld.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/legacy_geodesy/trafo/TrafoOracle.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/ToolOracle.h"

#include <filesystem>
#include <string>

namespace ChartTest {

// Catalogue ids.
inline constexpr int kEgm96 = 40;         // egm96_15.gtx, WGS 84
inline constexpr int kRegional = 20;      // regional.gtx, WGS 84
inline constexpr int kMissing = 21;       // its file does not exist
inline constexpr int kLevel = 1020;       // level.gtx on the survey datum
inline constexpr int kMissingLevel = 1021;
inline constexpr int kSlopedLevel = 1022;  // level_wgs84.gtx on WGS 84

// The regional grids: latitude 50 to 54, longitude 2 to 6 degrees, half a
// degree apart; the geoid 40 m, the level 1.5 m everywhere, the sloped
// level kSlope metres per degree east of 4 E.
inline constexpr double kRegionalGeoid = 40.0;
inline constexpr double kRegionalLevel = 1.5;
inline constexpr double kSlope = 1000.0;
inline double SlopedLevel(double longitude) { return kSlope * (longitude - 4.0); }

inline std::string Element(const char* tag, int id, const std::string& children) {
    return std::string("\t<") + tag + " id=\"" + std::to_string(id) + "\" status=\"enabled\">" + children + "</" +
           tag + ">\r\n";
}

inline std::string GridEntry(const char* name, const char* file, const char* datum) {
    return std::string("<GeoidName>") + name + "</GeoidName><CalcOption>bilinear</CalcOption><GeoidFile>" + file +
           "</GeoidFile><FileOption>gtx</FileOption>" + (*datum ? std::string("<FileDatum>") + datum + "</FileDatum>" : "");
}

// PROJ's EGM96 grid; "" when proj-data is not installed.
inline std::string Egm96Grid() { return OrvTest::proj_data_file("egm96_15.gtx"); }

class World {
public:
    World() : models(0) {
        models.WriteCatalogue(LegacyTest::CatalogueText(
            Element("GeoidModel", kEgm96, GridEntry("EGM96", "egm96_15.gtx", "WGS84")) +
                Element("GeoidModel", kRegional, GridEntry("Regional", "regional.gtx", "WGS84")) +
                Element("GeoidModel", kMissing, GridEntry("Missing", "missing.gtx", "WGS84")),
            Element("LevelModel", kLevel, GridEntry("Level", "level.gtx", "")) +
                Element("LevelModel", kMissingLevel, GridEntry("Missing level", "missing_level.gtx", "")) +
                Element("LevelModel", kSlopedLevel, GridEntry("Sloped level", "level_wgs84.gtx", "WGS84"))));
        WriteRegional("regional.gtx", [](double) { return kRegionalGeoid; });
        WriteRegional("level.gtx", [](double) { return kRegionalLevel; });
        WriteRegional("level_wgs84.gtx", SlopedLevel);
    }

    // A regional grid of the longitude in the program's model folder.
    void WriteRegional(const std::string& name, double (*value)(double longitude)) const {
        const double d = LegacyTest::kPseudoDegree;
        const LegacyTest::EnGridHeader header{float(2 * d), float(6 * d), float(0.5 * d),
                                              float(50 * d), float(54 * d), float(0.5 * d)};
        const LegacyTest::EnGridNodes nodes(header, [&](double east, double, float& e, float& n) {
            e = n = static_cast<float>(value(east / d));
        });
        std::filesystem::create_directories(ModelFolder());
        LegacyTest::WriteGtx(ModelFolder() + "/" + name, nodes, nodes.east, LegacyTest::kGtxNoData);
    }
    // EGM96 linked into the model folder; false (skipped, or failed in CI)
    // without proj-data.
    bool LinkEgm96() const {
        const std::string grid = Egm96Grid();
        if (grid.empty()) {
            OrvTest::SkipOrFailUnderCi("no egm96_15.gtx in PROJ's search paths (package proj-data)");
            return false;
        }
        std::error_code ec;
        std::filesystem::create_symlink(grid, ModelFolder() + "/egm96_15.gtx", ec);
        return true;
    }
    std::string ModelFolder() const { return models.folders.ProgramGeo() + "/Geoid"; }

    LegacyTest::GeoidTestWorld models;
    CHdrList project = TrafoTest::Project(false);
};

}  // namespace ChartTest
