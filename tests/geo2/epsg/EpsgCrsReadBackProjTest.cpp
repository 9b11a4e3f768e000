// EPSG CRSs read into a coordinate manager, against PROJ: the EPSG
// composer's texts over proj.db converted into the dataset schema, and PROJ's
// own WKT1 texts (ESRI forms, EPSG parameter names). Projected CRSs project a
// fixed-seed sample inside their area of use as cs2cs does (points given in
// the base CRS's own units and axis order, the facts taken from proj.db
// itself, not from the dataset the reader reads); methods the library does
// not build are refused with the reader's message; a datum's own shift to
// WGS 84 and a depth axis are written back as read.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"
#include "tests/support/ProjinfoCache.h"
#include "tests/support/ToolOracle.h"

namespace Orv::geo2 {
namespace {

constexpr double deg = std::numbers::pi / 180.0;

// What proj.db says of a projected CRS: the base, its prime meridian in
// degrees, the order of the projected axes, the linear unit and the area of
// use.
struct proj_crs_facts {
    epsg_code base = 0;
    double meridian = 0.0;        // Greenwich longitude of the prime meridian
    bool northing_first = false;  // the projected CRS's first axis
    double metres = 1.0;          // one unit of the projected axes
    double west = 0, south = 0, east = 0, north = 0;
};

class proj_db_facts {
public:
    explicit proj_db_facts(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) close();
    }
    ~proj_db_facts() { close(); }
    proj_db_facts(const proj_db_facts&) = delete;
    proj_db_facts& operator=(const proj_db_facts&) = delete;

    bool facts(epsg_code code, proj_crs_facts& out) {
        if (db_ == nullptr) return false;
        const std::string c = std::to_string(code);
        bool found = false;
        each("SELECT CAST(p.geodetic_crs_code AS INTEGER), 0, m.longitude, (SELECT conv_factor FROM unit_of_measure WHERE auth_name = m.uom_auth_name AND code = "
             "m.uom_code), m.uom_code, "
             "(SELECT lower(a.orientation) FROM axis a WHERE a.coordinate_system_auth_name = "
             "p.coordinate_system_auth_name AND a.coordinate_system_code = p.coordinate_system_code ORDER BY "
             "a.coordinate_system_order LIMIT 1), "
             "(SELECT u.conv_factor FROM axis a JOIN unit_of_measure u ON u.auth_name = a.uom_auth_name AND u.code = "
             "a.uom_code WHERE a.coordinate_system_auth_name = p.coordinate_system_auth_name AND "
             "a.coordinate_system_code = p.coordinate_system_code ORDER BY a.coordinate_system_order LIMIT 1), "
             "e.west_lon, e.south_lat, e.east_lon, e.north_lat "
             "FROM projected_crs p JOIN geodetic_crs g ON g.auth_name = p.geodetic_crs_auth_name AND g.code = "
             "p.geodetic_crs_code JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code "
             "JOIN prime_meridian m ON m.auth_name = d.prime_meridian_auth_name AND m.code = d.prime_meridian_code "
             "JOIN usage s ON s.object_table_name = 'projected_crs' AND s.object_auth_name = p.auth_name AND "
             "s.object_code = p.code JOIN extent e ON e.auth_name = s.extent_auth_name AND e.code = s.extent_code "
             "WHERE p.auth_name = 'EPSG' AND p.code = '" + c + "' LIMIT 1;",
             [&](sqlite3_stmt* s) {
                 found = true;
                 out.base = sqlite3_column_int64(s, 0);
                 const double longitude = sqlite3_column_double(s, 2);
                 const std::string unit = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
                 out.meridian = unit == "9110" ? test::packed_dms(longitude)
                                               : longitude * sqlite3_column_double(s, 3) / deg;
                 const unsigned char* orientation = sqlite3_column_text(s, 5);
                 out.northing_first =
                     orientation != nullptr && std::string(reinterpret_cast<const char*>(orientation)) == "north";
                 out.metres = sqlite3_column_double(s, 6);
                 out.west = sqlite3_column_double(s, 7);
                 out.south = sqlite3_column_double(s, 8);
                 out.east = sqlite3_column_double(s, 9);
                 out.north = sqlite3_column_double(s, 10);
             });
        return found;
    }

private:
    template <class F>
    void each(const std::string& sql, F&& f) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(s) == SQLITE_ROW) f(s);
        sqlite3_finalize(s);
    }
    void close() {
        if (db_ != nullptr) sqlite3_close(db_);
        db_ = nullptr;
    }
    sqlite3* db_ = nullptr;
};

struct geographic_point {
    double lon, lat;  // degrees from Greenwich
};

// A fixed-seed sample inside the middle of the area of use.
std::vector<geographic_point> sample_points(const proj_crs_facts& f, unsigned seed) {
    double east = f.east;
    if (east < f.west) east += 360.0;
    const double margin_x = 0.2 * (east - f.west);
    const double margin_y = 0.2 * (f.north - f.south);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> lon(f.west + margin_x, east - margin_x);
    std::uniform_real_distribution<double> lat(f.south + margin_y, f.north - margin_y);
    std::vector<geographic_point> points;
    for (int i = 0; i < 40; ++i) points.push_back({std::remainder(lon(random), 360.0), lat(random)});
    return points;
}

std::string number(double x) {
    std::ostringstream out;
    out.precision(17);
    out << x;
    return out.str();
}

// One CRS of a test: its code, the text read and the manager built from it.
struct crs_case {
    epsg_code code = 0;
    std::string text;
    coordinate_manager manager;
    proj_crs_facts facts;
    std::vector<geographic_point> points;
    std::vector<std::vector<double>> proj;  // cs2cs's easting, northing per point, in metres
};

// cs2cs once for the whole set of CRSs (one shell run, a cs2cs per CRS);
// the codes it did not answer for every point.
std::string run_cs2cs(std::vector<crs_case>& cases) {
    test::temp_folder folder;
    std::string script;
    for (const crs_case& c : cases) {
        const std::string name = std::to_string(c.code);
        std::ofstream in(folder.file(name + ".in"));
        // The base's own axis order (latitude first for EPSG geographic
        // CRSs) and prime meridian; cs2cs takes angles in degrees whatever
        // the base's unit.
        for (const geographic_point& p : c.points)
            in << number(p.lat) << " " << number(std::remainder(p.lon - c.facts.meridian, 360.0)) << "\n";
        script += "cs2cs -d 10 EPSG:" + std::to_string(c.facts.base) + " EPSG:" + name + " < " + name + ".in > " +
                  name + ".out 2>/dev/null;";
    }
    // Codes are integers and the folder is our own: no outside text reaches the shell.
    std::string unanswered;
    if (std::system(("cd \"" + folder.path() + "\" && " + script).c_str()) != 0) return "all";
    for (crs_case& c : cases) {
        std::ifstream out(folder.file(std::to_string(c.code) + ".out"));
        for (std::string line; std::getline(out, line);) {
            std::istringstream words(line);
            double a = 0, b = 0;
            if (!(words >> a >> b)) break;
            if (c.facts.northing_first) std::swap(a, b);
            c.proj.push_back({a * c.facts.metres, b * c.facts.metres});
        }
        if (c.proj.size() != c.points.size()) unanswered += " " + std::to_string(c.code);
    }
    return unanswered;
}

// The largest distance, in metres, of the manager's projection from cs2cs;
// where, in the text.
double largest_difference(const crs_case& c, std::string* where = nullptr) {
    const map_projection* p = c.manager.get_map_projection();
    if (p == nullptr || c.proj.size() != c.points.size()) return INFINITY;
    // The projection computes from the datum's prime meridian, in metres.
    const double meridian = c.manager.current_datum()->meridian().longitude();
    double worst = 0.0;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        vertex<double> grid{};
        p->apply(grid, {std::remainder(c.points[i].lon * deg - meridian, 2 * std::numbers::pi), c.points[i].lat * deg, 0.0});
        const double d = std::hypot(grid.x - c.proj[i][0], grid.y - c.proj[i][1]);
        if (d > worst && where != nullptr)
            *where = "at " + number(c.points[i].lon) + " " + number(c.points[i].lat) + ": " + number(grid.x) + " " +
                     number(grid.y) + ", PROJ " + number(c.proj[i][0]) + " " + number(c.proj[i][1]);
        worst = std::max(worst, d);
    }
    return worst;
}

class EpsgCrsProjection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { converted = std::make_unique<test::converted_proj_db>(); }
    static void TearDownTestSuite() { converted.reset(); }

    void SetUp() override {
        if (converted->proj_db.empty()) return OrvTest::SkipOrFailUnderCi("proj.db (package proj-data) not found");
        if (!OrvTest::ToolAvailable("cs2cs") || !OrvTest::ProjinfoAvailable())
            return OrvTest::SkipOrFailUnderCi("no cs2cs or projinfo (package proj-bin)");
        ASSERT_FALSE(converted->path.empty()) << "converting " << converted->proj_db << ": " << converted->error;
        reader = std::make_unique<epsg_database>(converted->path);
        ASSERT_TRUE(reader->is_open()) << reader->last_error_text();
        facts = std::make_unique<proj_db_facts>(converted->proj_db);
    }

    // Reads each text, samples its points and runs cs2cs; the cases whose
    // text does not read fail here.
    std::vector<crs_case> prepared(const std::vector<std::pair<epsg_code, std::string>>& texts) {
        std::vector<crs_case> cases;
        for (const auto& [code, text] : texts) {
            crs_case c;
            c.code = code;
            c.text = text;
            wkt::wkt_reader wkt;
            if (!wkt.read_coordinate_manager(text, c.manager, true) || c.manager.get_map_projection() == nullptr) {
                ADD_FAILURE() << "EPSG:" << code << " does not read: " << wkt.message << "\n" << text;
                continue;
            }
            if (!facts->facts(code, c.facts)) {
                ADD_FAILURE() << "EPSG:" << code << " is not in proj.db";
                continue;
            }
            c.points = sample_points(c.facts, static_cast<unsigned>(code));
            cases.push_back(std::move(c));
        }
        EXPECT_EQ(run_cs2cs(cases), "") << "cs2cs did not answer every point of these";
        return cases;
    }

    std::string composed(epsg_code code) {
        std::string error;
        const std::string text = reader->crs_wkt(code, false, 0, error);
        EXPECT_FALSE(text.empty()) << "EPSG:" << code << ": " << error;
        return text;
    }

    static std::unique_ptr<test::converted_proj_db> converted;
    std::unique_ptr<epsg_database> reader;
    std::unique_ptr<proj_db_facts> facts;
};
std::unique_ptr<test::converted_proj_db> EpsgCrsProjection::converted;

// Grads on a grad base (the NTF and Tananarive families) keep the stored
// value under UNIT["grad"]; grads on a degree base (Carthage, Merchich,
// Voirol, Nord Sahara, Deir ez Zor) are written in degrees; the oblique
// Mercator of the Swiss grids and the west-orientated Lambert and polar
// stereographic variant C take their parameters as composed.
TEST_F(EpsgCrsProjection, ComposedCrssProjectAsProj) {
    const std::vector<epsg_code> codes{27500, 27561, 27562, 27563, 27564, 27571, 27572, 27573, 27574, 29702,
                                       22391, 22392, 22780, 26191, 26192, 26193, 26194, 26195, 30491, 30492,
                                       30493, 30494, 30791, 30792, 2056,  21781};
    std::vector<std::pair<epsg_code, std::string>> texts;
    for (const epsg_code code : codes) texts.emplace_back(code, composed(code));
    for (const crs_case& c : prepared(texts)) {
        std::string where;
        EXPECT_LT(largest_difference(c, &where), 1e-3) << "EPSG:" << c.code << " " << where << "\n" << c.text;
    }
}

// projinfo's one-line text of each code in the form, in order.
std::vector<std::string> projinfo_texts(const std::vector<epsg_code>& codes, const std::string& form) {
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const epsg_code code : codes)
        requests.push_back({"-o " + form + " --single-line -q EPSG:" + std::to_string(code), ""});
    std::vector<std::string> texts = OrvTest::ProjinfoOutputs(requests);
    for (std::string& text : texts) OrvTest::TrimLineBreaks(text);
    return texts;
}

std::string projinfo_text(epsg_code code, const std::string& form) { return projinfo_texts({code}, form).front(); }

// The forms other producers write: ESRI's Hotine azimuth centre without a
// grid angle (2056, 21781) and New Zealand Map Grid with its
// Longitude_Of_Origin (27200).
TEST_F(EpsgCrsProjection, ProjWrittenTextsProjectAsProj) {
    const std::vector<epsg_code> codes{2056, 21781, 27200};
    const std::vector<std::string> esri = projinfo_texts(codes, "WKT1_ESRI");
    std::vector<std::pair<epsg_code, std::string>> texts;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        texts.emplace_back(codes[k], esri[k]);
        ASSERT_FALSE(texts.back().second.empty()) << "projinfo wrote no WKT1_ESRI for EPSG:" << codes[k];
    }
    for (const crs_case& c : prepared(texts)) {
        std::string where;
        EXPECT_LT(largest_difference(c, &where), 1e-3) << "EPSG:" << c.code << " " << where << "\n" << c.text;
    }
}

// PROJ's WKT1 names the parameters of the west-orientated Lambert (3053)
// and of polar stereographic variant C (2985) with EPSG's names; PROJ 9.1
// computes neither, so the composed text of the same code is the
// reference: both give the same projection.
TEST_F(EpsgCrsProjection, EpsgParameterNamesReadAsTheirWkt1Names) {
    const std::vector<epsg_code> codes{3053, 2985};
    const std::vector<std::string> gdal = projinfo_texts(codes, "WKT1_GDAL");
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const epsg_code code = codes[k];
        const std::string& proj = gdal[k];
        ASSERT_TRUE(proj.find("PARAMETER[\"False easting\"") != std::string::npos ||
                    proj.find("PARAMETER[\"Easting at false origin\"") != std::string::npos)
            << "EPSG's names expected in " << proj;
        coordinate_manager theirs;
        coordinate_manager ours;
        wkt::wkt_reader wkt;
        ASSERT_TRUE(wkt.read_coordinate_manager(proj, theirs, true)) << wkt.message << "\n" << proj;
        ASSERT_TRUE(wkt.read_coordinate_manager(composed(code), ours, true)) << wkt.message;
        proj_crs_facts f;
        ASSERT_TRUE(facts->facts(code, f));
        const map_projection* a = theirs.get_map_projection();
        const map_projection* b = ours.get_map_projection();
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        double worst = 0.0;
        for (const geographic_point& p : sample_points(f, static_cast<unsigned>(code))) {
            const vertex<double> g{std::remainder((p.lon - f.meridian) * deg, 2 * std::numbers::pi), p.lat * deg, 0.0};
            vertex<double> x{};
            vertex<double> y{};
            a->apply(x, g);
            b->apply(y, g);
            worst = std::max(worst, std::hypot(x.x - y.x, x.y - y.y));
        }
        EXPECT_LT(worst, 1e-6) << "EPSG:" << code << "\n" << proj;
    }
}

// The first CRS of what the writer writes for the manager, in the option.
std::string written_crs(coordinate_manager& manager, std::int32_t option) {
    wkt::wkt_writer writer(option);
    const wkt::wkt_object tree(writer.manager_wkt(manager, false));
    return tree.children().empty() ? std::string() : tree.children().front().to_string();
}

// What the composer and the writer write is the same CRS to PROJ and to
// our reader: polar stereographic variant B (PROJ took its standard
// parallel for none and put the origin elsewhere, up to 1.7e9 m off on
// these samples), the Hotine forms with the false origin at the centre,
// Swiss among them (refused by PROJ under the names "Oblique Mercator" and
// "Swiss Oblique Cylindrical"), and the two-parallel Lambert with
// Michigan's scale, composed (refused) or as ESRI writes it (PROJ dropped
// the scale, 9.6-12.4 m); the Hotine variant A is there to stay as it was.
// Each composed text (or PROJ's ESRI text) is read and written in both
// options; the composed and the written texts go to projinfo, and project a
// fixed-seed sample as cs2cs does through PROJ's reading and through ours.
TEST_F(EpsgCrsProjection, WrittenTextsAreTheCrsProjReads) {
    const std::vector<epsg_code> composed_codes{3031,  3032,  3275,  3293,  3413,  3976,  3995,  3996,
                                                2056,  2057,  8065,  20050, 21781, 23700, 29702, 29871,
                                                29872, 29873, 6201,  6202,  6966,  3078,  29874};
    const std::vector<epsg_code> esri_codes{6201, 6202, 6966, 2056, 3031};
    std::vector<std::pair<epsg_code, std::string>> sources;
    for (const epsg_code code : composed_codes) sources.emplace_back(code, composed(code));
    const std::vector<std::string> esri = projinfo_texts(esri_codes, "WKT1_ESRI");
    for (std::size_t k = 0; k < esri_codes.size(); ++k) sources.emplace_back(esri_codes[k], esri[k]);
    std::vector<std::pair<epsg_code, std::string>> written;
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (std::size_t k = 0; k < composed_codes.size(); ++k) {
        written.push_back(sources[k]);
        requests.push_back({"-o PROJ -q @input", sources[k].second});
    }
    for (const auto& [code, text] : sources) {
        coordinate_manager manager;
        wkt::wkt_reader wkt;
        ASSERT_TRUE(wkt.read_coordinate_manager(text, manager, true)) << "EPSG:" << code << ": " << wkt.message;
        for (const std::int32_t option : {0, 1}) {
            written.emplace_back(code, written_crs(manager, option));
            ASSERT_FALSE(written.back().second.empty()) << "EPSG:" << code;
            requests.push_back({"-o PROJ -q @input", written.back().second});
        }
    }
    const std::vector<OrvTest::ProjinfoAnswer> answers = OrvTest::ProjinfoAnswers(requests);
    ASSERT_EQ(answers.size(), written.size());
    std::vector<crs_case> cases = prepared(written);
    ASSERT_EQ(cases.size(), written.size());
    double worst_proj = 0.0, worst_ours = 0.0;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const crs_case& c = cases[k];
        SCOPED_TRACE("EPSG:" + std::to_string(c.code) + "\n" + c.text);
        std::string where;
        const double ours = largest_difference(c, &where);
        EXPECT_LT(ours, 1e-3) << "our reading of the text: " << where;
        worst_ours = std::max(worst_ours, ours);
        const std::string& proj = answers[k].out;
        if (proj.rfind("+proj=", 0) != 0) {
            ADD_FAILURE() << "PROJ does not read it: " << answers[k].err;
            continue;
        }
        std::vector<vertex<double>> points;
        for (const geographic_point& p : c.points) points.push_back({p.lon * deg, p.lat * deg, 0.0});
        const auto theirs = test::ProjPipeline(OrvTest::ProjProjectionSteps(proj, true), PJ_FWD, points);
        if (theirs.size() != points.size()) {
            ADD_FAILURE() << "PROJ builds no pipeline of " << proj;
            continue;
        }
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i)
            worst = std::max(worst, std::hypot(theirs[i].x - c.proj[i][0], theirs[i].y - c.proj[i][1]));
        EXPECT_LT(worst, 1e-3) << "PROJ's reading of the text: " << proj;
        worst_proj = std::max(worst_proj, worst);
    }
    RecordProperty("worst_proj_reading_m", number(worst_proj));
    RecordProperty("worst_our_reading_m", number(worst_ours));
}

// Laborde (29701, 8441), the zoned Transverse Mercator grid (32600), the
// hyperbolic Cassini-Soldner (3139) and the near-conformal Lambert (22700):
// neither the composer's text nor PROJ's is built as a neighbouring method.
TEST_F(EpsgCrsProjection, MethodsNotBuiltAreRefusedWithTheirName) {
    std::vector<std::pair<std::string, std::string>> texts;  // where from, text
    for (const epsg_code code : {29701, 32600, 3139, 22700}) {
        texts.emplace_back("composed EPSG:" + std::to_string(code), composed(code));
    }
    const std::vector<epsg_code> proj_codes{8441, 32600, 22700};
    const std::vector<std::string> gdal = projinfo_texts(proj_codes, "WKT1_GDAL");
    for (std::size_t k = 0; k < proj_codes.size(); ++k) {
        const epsg_code code = proj_codes[k];
        const std::string& text = gdal[k];
        ASSERT_FALSE(text.empty()) << "projinfo wrote no WKT1 for EPSG:" << code;
        texts.emplace_back("PROJ's EPSG:" + std::to_string(code), text);
    }
    for (const auto& [from, text] : texts) {
        coordinate_manager manager;
        wkt::wkt_reader wkt;
        EXPECT_FALSE(wkt.read_coordinate_manager(text, manager, true)) << from << "\n" << text;
        EXPECT_NE(wkt.message.find("is not supported"), std::string::npos) << from << ": " << wkt.message;
        EXPECT_EQ(manager.get_map_projection(), nullptr) << from;
    }
}

// The seven values of the first TOWGS84 of a text; empty when none.
std::vector<double> towgs84_of(const std::string& text) {
    std::vector<double> values;
    const wkt::wkt_object tree(text);
    if (const wkt::wkt_object* shift = tree.find("TOWGS84"))
        for (std::size_t i = 0; i < shift->value_count(); ++i) values.push_back(shift->value_double(i));
    return values;
}

// Datums of their own on the WGS 84 ellipsoid keep their shift through a
// read and a write: VN-2000 (about 225 m), ST87 Ouvea, NGN, Nakhl-e Ghanem,
// CGRS93, CR05, POSGAR 2007. PROJ's bound CRS has a shift for VN-2000,
// ST87 Ouvea, NGN and CGRS93; PROJ's data has none for the other three.
TEST_F(EpsgCrsProjection, OwnShiftOnTheWgs84EllipsoidIsWrittenBack) {
    const std::vector<epsg_code> codes{4756, 4750, 4318, 4693, 6311, 5365, 5340};
    const std::set<epsg_code> shifted_by_proj{4756, 4750, 4318, 6311};
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const epsg_code code : codes)
        requests.push_back({"--boundcrs-to-wgs84 -o WKT1_GDAL --single-line -q EPSG:" + std::to_string(code), ""});
    const std::vector<std::string> proj = OrvTest::ProjinfoOutputs(requests);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const epsg_code code = codes[k];
        std::string error;
        const std::string text = reader->crs_wkt(code, true, 0, error);
        // PROJ too takes the datum for one with a shift of its own (its
        // choice of transformation may differ from the search's).
        const std::vector<double> theirs = towgs84_of(proj[k]);
        if (shifted_by_proj.count(code) != 0) {
            ASSERT_EQ(theirs.size(), 7u) << "EPSG:" << code << " from PROJ:\n" << proj[k];
            EXPECT_NE(theirs, std::vector<double>(7, 0.0)) << proj[k];
        }
        const std::vector<double> expected = towgs84_of(text);
        ASSERT_EQ(expected.size(), 7u) << "composed EPSG:" << code << "\n" << error;
        EXPECT_NE(expected, std::vector<double>(7, 0.0)) << text;
        coordinate_manager manager;
        wkt::wkt_reader wkt;
        ASSERT_TRUE(wkt.read_coordinate_manager(text, manager, true)) << wkt.message;
        wkt::wkt_writer writer(0);
        const std::string written = writer.manager_wkt(manager, true);
        const std::vector<double> back = towgs84_of(written);
        ASSERT_EQ(back.size(), 7u) << "EPSG:" << code << " written back without its shift:\n" << written;
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_NEAR(back[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i])))
                << "EPSG:" << code << " value " << i << "\n" << written;
    }
}

// ETRS89 + LAT NL depth (EPSG:9289): the vertical part's axis points down,
// as PROJ says, and the CRS is written back with a depth axis, from the
// composed text and from PROJ's, which reads back as depth again.
TEST_F(EpsgCrsProjection, DepthAxisIsWrittenBack) {
    const std::string proj = projinfo_text(9289, "WKT1_GDAL");
    const wkt::wkt_object proj_tree(proj);
    const wkt::wkt_object* proj_vertical = proj_tree.find("VERT_CS");
    ASSERT_NE(proj_vertical, nullptr) << proj;
    ASSERT_NE(proj_vertical->find("AXIS"), nullptr) << proj;
    ASSERT_EQ(proj_vertical->find("AXIS")->value_string(1), "DOWN") << proj;
    for (const std::string& text : {composed(9289), proj}) {
        coordinate_manager manager;
        wkt::wkt_reader wkt;
        ASSERT_TRUE(wkt.read_coordinate_manager(text, manager, true)) << wkt.message << "\n" << text;
        ASSERT_EQ(manager.vertical_datums().size(), 1u) << text;
        EXPECT_TRUE(manager.vertical_datums()[0].depth_axis()) << text;
        wkt::wkt_writer writer(0);
        const std::string written = writer.manager_wkt(manager, false);
        const wkt::wkt_object tree(written);
        const wkt::wkt_object* vertical = tree.find("VERT_CS");
        ASSERT_NE(vertical, nullptr) << written;
        const wkt::wkt_object* axis = vertical->find("AXIS");
        ASSERT_NE(axis, nullptr) << written;
        EXPECT_EQ(axis->value_string(1), "DOWN") << written;
        coordinate_manager back;
        ASSERT_TRUE(wkt.read_coordinate_manager(written, back, true)) << wkt.message << "\n" << written;
        ASSERT_EQ(back.vertical_datums().size(), 1u) << written;
        EXPECT_TRUE(back.vertical_datums()[0].depth_axis()) << "read back from\n" << written;
        // PROJ from EPSG:9289 to the written text: depths stay depths (a
        // height axis turned 10 m deep into -10).
        std::string quoted = "'";
        for (const char c : written) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
        const std::vector<double> depths{10.0, 0.5, -3.25};
        std::string input;
        for (const double d : depths) input += "52.1 4.3 " + number(d) + "\n";
        const auto rows = OrvTest::RunToolOnLines("cs2cs -d 6 EPSG:9289 " + quoted, input);
        ASSERT_EQ(rows.size(), depths.size()) << "cs2cs on\n" << written;
        for (std::size_t i = 0; i < depths.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 3u);
            EXPECT_NEAR(rows[i][2], depths[i], 1e-6) << written;
        }
    }
}

}  // namespace
}  // namespace Orv::geo2
