// Coordinate managers read from WKT convert between datums as PROJ does:
// each row a source CRS and its transformation to another datum, a few
// hundred fixed-seed points through the manager and through cs2cs (one call
// per row, the grids of proj-data), every point within a millimetre, and
// PROJ's answer back to the source point within a millimetre too. Rows
// with a TOWGS84 give cs2cs the same WKT text, whose shift PROJ then takes;
// the others give it the EPSG codes, so that PROJ picks the operation (the
// grid, or the Helmert where the grid is not installed) itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kDeg = 0.017453292519943295;
constexpr std::uint16_t kProjected = 0x1014;
constexpr std::uint16_t kGeographic = 0x0112;

// ---- the texts -------------------------------------------------------------------

const std::string kGreenwichDegree =
    R"(PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]])";

std::string geogcs(const std::string& name, const std::string& datum, const std::string& spheroid,
                   const std::string& code, const std::string& towgs84 = "") {
    return "GEOGCS[\"" + name + "\",DATUM[\"" + datum + "\"," + spheroid + (towgs84.empty() ? "" : "," + towgs84) +
           "]," + kGreenwichDegree + ",AUTHORITY[\"EPSG\",\"" + code + "\"]]";
}

std::string tmerc(const std::string& name, const std::string& geographic, double lat0, double lon0, double k,
                  double fe, double fn, const std::string& code) {
    std::ostringstream s;
    s.precision(12);
    s << "PROJCS[\"" << name << "\"," << geographic << R"(,PROJECTION["Transverse_Mercator"],)"
      << R"(PARAMETER["latitude_of_origin",)" << lat0 << R"(],PARAMETER["central_meridian",)" << lon0
      << R"(],PARAMETER["scale_factor",)" << k << R"(],PARAMETER["false_easting",)" << fe
      << R"(],PARAMETER["false_northing",)" << fn << R"(],UNIT["metre",1,AUTHORITY["EPSG","9001"]],)"
      << R"(AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG",")" << code << "\"]]";
    return s.str();
}

std::string ntv2_transform(const std::string& name, const std::string& from, const std::string& to,
                           const std::string& file) {
    return "TRANSFORM[\"" + name + "\"," + from + "," + to +
           R"(,PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file",")" + file + "\"]]]";
}

const std::string kIntl = R"(SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]])";
const std::string kBessel = R"(SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]])";
const std::string kGrs80 = R"(SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]])";
const std::string kWgs84Spheroid = R"(SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]])";
const std::string kAiry = R"(SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]])";

const std::string kWgs84 = geogcs("WGS 84", "WGS_1984", kWgs84Spheroid, "4326");
const std::string kEtrs89 = geogcs("ETRS89", "European_Terrestrial_Reference_System_1989", kGrs80, "4258");

// EPSG 1133, ED50 to WGS 84 (1).
const std::string kEd50Utm31 =
    tmerc("ED50 / UTM zone 31N",
          geogcs("ED50", "European_Datum_1950", kIntl, "4230", "TOWGS84[-87,-98,-121,0,0,0,0]"), 0, 3, 0.9996,
          500000, 0, "23031");
const std::string kWgs84Utm31 = tmerc("WGS 84 / UTM zone 31N", kWgs84, 0, 3, 0.9996, 500000, 0, "32631");

// Amersfoort to ETRS89 (8), a coordinate frame rotation.
const std::string kAmersfoort = geogcs("Amersfoort", "Amersfoort", kBessel, "4289");
const std::string kRdNew =
    R"(PROJCS["Amersfoort / RD New",)" + kAmersfoort +
    R"(,PROJECTION["Oblique_Stereographic"],PARAMETER["latitude_of_origin",52.1561605555556],)"
    R"(PARAMETER["central_meridian",5.38763888888889],PARAMETER["scale_factor",0.9999079],)"
    R"(PARAMETER["false_easting",155000],PARAMETER["false_northing",463000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],)"
    R"(AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","28992"]])";
const std::string kRdToEtrs89 =
    R"w(TRANSFORM["Amersfoort to ETRS89 (8)",)w" + kAmersfoort + "," + kEtrs89 +
    R"(,PARAM_MT["Coordinate_Frame",PARAMETER["dx",565.7381],PARAMETER["dy",50.4018],PARAMETER["dz",465.2904],)"
    R"(PARAMETER["ex",0.395025981036064],PARAMETER["ey",-0.330772431242031],PARAMETER["ez",1.87607329462821],)"
    R"(PARAMETER["ppm",4.07244]]])";

// OSGB36 to WGS 84 (6).
const std::string kBritishGrid =
    tmerc("OSGB36 / British National Grid",
          geogcs("OSGB36", "Ordnance_Survey_of_Great_Britain_1936", kAiry, "4277",
                 "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]"),
          49, -2, 0.9996012717, 400000, -100000, "27700");

const std::string kNzgd49 = geogcs("NZGD49", "New_Zealand_Geodetic_Datum_1949", kIntl, "4272");
const std::string kNzgd2000 = geogcs("NZGD2000", "New_Zealand_Geodetic_Datum_2000", kGrs80, "4167");

const std::string kDhdn = geogcs("DHDN", "Deutsches_Hauptdreiecksnetz", kBessel, "4314");
const std::string kDhdnGk3 = tmerc("DHDN / 3-degree Gauss-Kruger zone 3", kDhdn, 0, 9, 1, 3500000, 0, "31467");
const std::string kEtrs89Utm32 = tmerc("ETRS89 / UTM zone 32N", kEtrs89, 0, 9, 0.9996, 500000, 0, "25832");

// PROJ's own WKT1 of EPSG 27572: angles in grads, the prime meridian in
// degrees. PROJ's pipeline turns Paris by its own 2°20'14.025" (3.3e-9° off
// EPSG's 2.33722917°), a quarter of a millimetre of the row's gap.
const std::string kNtfParis =
    R"w(GEOGCS["NTF (Paris)",DATUM["Nouvelle_Triangulation_Francaise_Paris",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.466021293627,AUTHORITY["EPSG","7011"]],AUTHORITY["EPSG","6807"]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","4807"]])w";
const std::string kLambertII =
    R"w(PROJCS["NTF (Paris) / Lambert zone II",)w" + kNtfParis +
    R"(,PROJECTION["Lambert_Conformal_Conic_1SP"],PARAMETER["latitude_of_origin",52],PARAMETER["central_meridian",0],)"
    R"(PARAMETER["scale_factor",0.99987742],PARAMETER["false_easting",600000],PARAMETER["false_northing",2200000],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","27572"]])";
const std::string kRgf93 = geogcs("RGF93 v1", "Reseau_Geodesique_Francais_1993_v1", kGrs80, "4171");

// Another datum on the WGS 84 ellipsoid, WGS 84 by none of its names.
const std::string kWgs84Shifted =
    R"(GEOGCS["shifted",DATUM["WGS_1984_shifted",SPHEROID["WGS 84",6378137,298.257223563],)"
    R"(TOWGS84[1,2,3,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

const std::string kCh1903 = geogcs("CH1903", "CH1903", kBessel, "4149");
const std::string kCh1903Plus = geogcs("CH1903+", "CH1903+", kBessel, "4150");

// ---- the rows --------------------------------------------------------------------

struct Row {
    const char* what;
    std::string source_wkt;      // the manager's text, with its transformation
    std::string target_datum;    // the datum the manager converts to
    std::string target_wkt;      // a projected target: its own manager, else empty
    const char* grid;            // the proj-data file of the transformation, else null
    std::string proj_source;     // cs2cs's source and target
    std::string proj_target;
    bool source_north_first;     // cs2cs's axis order of the source
    bool target_north_first;     // and of the target
    bool source_projected;
    double x_min, x_max, y_min, y_max;  // the sample, in the source's units (metres or degrees)
};

// "EPSG:n", or the text itself in quotes for cs2cs.
std::string quoted(const std::string& wkt) { return "'" + wkt + "'"; }

std::vector<Row> rows() {
    return {
        {"ED50 / UTM 31N to WGS 84 / UTM 31N", kEd50Utm31, "WGS 84", kWgs84Utm31, nullptr, quoted(kEd50Utm31),
         quoted(kWgs84Utm31), false, false, true, 300000, 700000, 4400000, 6600000},
        {"RD New to ETRS89", kRdNew + "," + kRdToEtrs89, "ETRS89", "", nullptr, "EPSG:28992", "EPSG:4258", false, true,
         true, 10000, 280000, 300000, 620000},
        {"British National Grid to WGS 84", kBritishGrid, "WGS 84", "", nullptr, quoted(kBritishGrid),
         "EPSG:4326", false, true, true, 100000, 650000, 10000, 1200000},
        {"NZGD49 to NZGD2000", kNzgd49 + "," + ntv2_transform("NZGD49 to NZGD2000 (3)", kNzgd49, kNzgd2000, "nzgd2kgrid0005.gsb"),
         "NZGD2000", "", "nzgd2kgrid0005.gsb", "EPSG:4272", "EPSG:4167", true, true, false, 167.5, 178.0, -46.5,
         -35.0},
        {"DHDN / GK 3 to ETRS89 / UTM 32N", kDhdnGk3 + "," + ntv2_transform("DHDN to ETRS89 (8)", kDhdn, kEtrs89, "BETA2007.gsb"),
         "ETRS89", kEtrs89Utm32, "BETA2007.gsb", "EPSG:31467", "EPSG:25832", true, false, true, 3420000, 3580000,
         5300000, 6050000},
        {"NTF (Paris) / Lambert II to RGF93", kLambertII + "," + ntv2_transform("NTF to RGF93 v1 (1)", kNtfParis, kRgf93, "ntf_r93.gsb"),
         "RGF93 v1", "", "ntf_r93.gsb", "EPSG:27572", "EPSG:4171", false, true, true, 150000, 1050000, 1750000,
         2650000},
        {"CH1903 to CH1903+", kCh1903 + "," + ntv2_transform("CH1903 to CH1903+ (1)", kCh1903, kCh1903Plus, "CHENYX06a.gsb"),
         "CH1903+", "", "CHENYX06a.gsb", "EPSG:4149", "EPSG:4150", true, true, false, 6.0, 10.4, 45.9, 47.7},
        {"WGS_1984_shifted to WGS 84", kWgs84Shifted, "WGS 84", "", nullptr, quoted(kWgs84Shifted), "EPSG:4326",
         false, true, false, -10.0, 30.0, 35.0, 70.0},
    };
}

// The grid file's name replaced by its path in proj-data.
std::string with_grid_path(std::string text, const char* grid, const std::string& path) {
    const std::string quoted_name = std::string("\"") + grid + "\"";
    const auto at = text.find(quoted_name);
    if (at != std::string::npos) text.replace(at, quoted_name.size(), "\"" + path + "\"");
    return text;
}

// A folder where PROJ finds a grid of proj-data under the name its database
// gives it: Debian ships "CHENYX06a.gsb" where PROJ asks for "CHENyx06a.gsb".
class ProjDataAliases {
public:
    ProjDataAliases() {
        folder_ = std::filesystem::temp_directory_path() / ("orv_proj_aliases_" + std::to_string(::getpid()));
        std::error_code e;
        std::filesystem::create_directories(folder_, e);
        const std::string swiss = OrvTest::proj_data_file("CHENYX06a.gsb");
        if (!swiss.empty()) std::filesystem::create_symlink(swiss, folder_ / "CHENyx06a.gsb", e);
    }
    ~ProjDataAliases() {
        std::error_code e;
        std::filesystem::remove_all(folder_, e);
    }
    std::string folder() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

double metres_apart(double lon_a, double lat_a, double lon_b, double lat_b) {
    constexpr double earth = 6378137.0;
    return std::hypot((lon_a - lon_b) * kDeg * std::cos(lat_a * kDeg) * earth, (lat_a - lat_b) * kDeg * earth);
}

TEST(ManagerConversionsOracle, EachDatumChainAsPROJsChosenOperation) {
    if (!OrvTest::ToolAvailable("cs2cs")) return OrvTest::SkipOrFailUnderCi("no cs2cs (package proj-bin)");
    const ProjDataAliases aliases;
    // PROJ's own folders after the aliases: PROJ_DATA replaces its search paths.
    const std::string proj_db = OrvTest::proj_data_file("proj.db");
    if (proj_db.empty()) return OrvTest::SkipOrFailUnderCi("no proj.db (package proj-data)");
    const std::string proj_folder = std::filesystem::path(proj_db).parent_path().string();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        std::string source_wkt = row.source_wkt;
        if (row.grid != nullptr) {
            const std::string path = OrvTest::proj_data_file(row.grid);
            if (path.empty()) return OrvTest::SkipOrFailUnderCi(std::string("no ") + row.grid + " (package proj-data)");
            source_wkt = with_grid_path(source_wkt, row.grid, path);
        }
        coordinate_manager source;
        wkt::wkt_reader reader;
        ASSERT_TRUE(reader.read_coordinate_manager(source_wkt, source, true)) << reader.message;
        const std::int32_t target = source.find_datum_index(row.target_datum);
        ASSERT_GE(target, 0);
        coordinate_manager projected;
        if (!row.target_wkt.empty()) {
            wkt::wkt_reader target_reader;
            ASSERT_TRUE(target_reader.read_coordinate_manager(row.target_wkt, projected, true))
                << target_reader.message;
        }

        std::mt19937 random(20261218);
        std::uniform_real_distribution<double> ux(row.x_min, row.x_max), uy(row.y_min, row.y_max);
        std::vector<vertex<double>> points;
        std::ostringstream input;
        input.precision(15);
        for (int i = 0; i < 300; ++i) {
            const vertex<double> p{ux(random), uy(random), 0.0};
            points.push_back(p);
            if (row.source_north_first)
                input << p.y << ' ' << p.x << '\n';
            else
                input << p.x << ' ' << p.y << '\n';
        }
        const std::string command = "PROJ_NETWORK=OFF PROJ_DATA=" + aliases.folder() + ":" + proj_folder +
                                    " cs2cs -f %.12f " + row.proj_source + " " + row.proj_target;
        const auto expected = OrvTest::RunToolOnLines(command, input.str());
        ASSERT_EQ(expected.size(), points.size()) << command;

        double worst = 0.0, worst_back = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_GE(expected[i].size(), 2u);
            const bool out_north_first = row.target_north_first;
            const double ex = out_north_first ? expected[i][1] : expected[i][0];
            const double ey = out_north_first ? expected[i][0] : expected[i][1];
            ASSERT_TRUE(std::isfinite(ex) && std::isfinite(ey)) << "PROJ refused " << points[i].x << " " << points[i].y;

            const vertex<double>& p = points[i];
            if (row.source_projected)
                source.set_source(p, 0, kProjected);
            else
                source.set_source({p.x * kDeg, p.y * kDeg, 0.0}, 0, kGeographic);
            vertex<double> geographic;
            std::uint16_t state = 0;
            ASSERT_TRUE(source.get_result(geographic, target, kGeographic, state)) << p.x << " " << p.y;
            ASSERT_LT(state, 256) << p.x << " " << p.y;
            double gap = 0.0;
            if (row.target_wkt.empty()) {
                gap = metres_apart(geographic.x / kDeg, geographic.y / kDeg, ex, ey);
            } else {
                projected.set_source(geographic, 0, kGeographic);
                vertex<double> grid;
                ASSERT_TRUE(projected.get_result(grid, 0, kProjected, state));
                gap = std::hypot(grid.x - ex, grid.y - ey);
            }
            EXPECT_LT(gap, 0.001) << p.x << " " << p.y;
            worst = std::max(worst, gap);

            // Back from PROJ's answer to the source point, through the
            // reverse of each step.
            // PROJ keeps the height of its 2D pipelines; the manager's
            // height on the target datum goes back with the point.
            vertex<double> proj_geographic{ex * kDeg, ey * kDeg, geographic.z};
            if (!row.target_wkt.empty()) {
                projected.set_source({ex, ey, geographic.z}, 0, kProjected);
                ASSERT_TRUE(projected.get_result(proj_geographic, 0, kGeographic, state));
            }
            source.set_source(proj_geographic, target, kGeographic);
            vertex<double> back;
            ASSERT_TRUE(source.get_result(back, 0, row.source_projected ? kProjected : kGeographic, state));
            ASSERT_LT(state, 256) << "back to " << p.x << " " << p.y;
            const double back_gap = row.source_projected ? std::hypot(back.x - p.x, back.y - p.y)
                                                         : metres_apart(back.x / kDeg, back.y / kDeg, p.x, p.y);
            EXPECT_LT(back_gap, 0.001) << "back to " << p.x << " " << p.y;
            worst_back = std::max(worst_back, back_gap);
        }
        std::printf("%s: worst %.3g m, back %.3g m, over %zu points\n", row.what, worst, worst_back, points.size());
    }
}

}  // namespace
