// The coordinate managers and CRSs of the WKT writer as exact texts: whole
// managers against golden files, the edge cases inline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <numbers>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"
#include "geo2/manager/TransformManager.h"
#include "tests/geo2/wkt/ManagerCorpus.h"
#include "tests/geo2/wkt/ReadManager.h"
#include "tests/geo2/support/EpsgTestDataset.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"
#include "tests/support/ProjinfoCache.h"
#include "tests/support/ToolOracle.h"
#include "tests/geo2/projections/ProjectionOracle.h"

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
    {"south_orientated", corpus::south_orientated},
    {"west_lambert", corpus::west_lambert},
    {"mercator_c", [] { return corpus::mercator_variant(3); }},
    {"engineering_one_point", [] { return corpus::engineering(corpus::one_point_grid()); }},
    {"vertical_offset", corpus::vertical_offset},
    {"time_dependent", corpus::time_dependent_helmert},
    {"ntv2", corpus::ntv2_grid},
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
                writer.clock = wkt_clock::fixed(1700000000, 0);
                const std::string text = writer.manager_wkt(m, to_wgs84);
                expect_golden(std::string(c.name) + "_option" + std::to_string(option) +
                                  (to_wgs84 ? "_wgs84" : "_list") + ".wkt",
                              text);
                EXPECT_EQ(writer.manager_wkt(m, to_wgs84), text) << c.name;
            }
}

// The first number after a key of a one-line PROJJSON text, from the given
// position on; a value with its unit ({"value":...}) too. NaN without one.
double json_number(const std::string& json, const std::string& key, std::size_t from = 0) {
    static const std::regex number(R"(^:(\{"value":)?(-?[0-9.]+(e[-+]?[0-9]+)?))");
    const std::size_t at = json.find("\"" + key + "\"", from);
    std::smatch m;
    const std::string rest = at == std::string::npos ? std::string() : json.substr(at + key.size() + 2, 64);
    return std::regex_search(rest, m, number) ? std::stod(m[2]) : std::nan("");
}

// PROJ's ellipsoid and prime meridian in a PROJJSON text (the first of
// each) are the datum's.
void expect_ellipsoid_and_meridian(const std::string& json, const geodetic_datum& datum) {
    EXPECT_EQ(json_number(json, "semi_major_axis"), datum.ellipsoid().a()) << json;
    // EPSG gives some ellipsoids by their semi-minor axis.
    const double a = json_number(json, "semi_major_axis"), b = json_number(json, "semi_minor_axis");
    const double rf = std::isnan(b) ? json_number(json, "inverse_flattening") : a / (a - b);
    EXPECT_NEAR(rf, datum.ellipsoid().inverse_flattening(), 1e-9);
    const double meridian = json_number(json, "prime_meridian");
    EXPECT_NEAR(std::isnan(meridian) ? 0.0 : meridian, datum.meridian().longitude() * 180 / std::numbers::pi, 1e-12);
}

// PROJ's shift to WGS 84 in a PROJJSON text is ours: a TOWGS84 (a BoundCRS
// with its seven values in PROJ's order) or none. False, checking nothing,
// for the time-dependent Helmert inside DATUM, which PROJ passes over.
bool expect_shift_as_proj(const std::string& json, const transformation* shift) {
    const bool bound = json.find(R"("type":"BoundCRS")") != std::string::npos;
    if (dynamic_cast<const transformation_matrix_epoch*>(shift) != nullptr) {
        EXPECT_FALSE(bound) << "PROJ passes over the time-dependent Helmert inside DATUM";
        return false;
    }
    const auto* helmert = dynamic_cast<const transformation_matrix*>(shift);
    EXPECT_EQ(helmert == nullptr, shift == nullptr) << "a TOWGS84 or nothing";
    EXPECT_EQ(bound, helmert != nullptr) << json;
    if (helmert == nullptr || !bound) return true;
    const std::size_t at = json.find("\"transformation\"");
    const double ours[7] = {helmert->translations().x, helmert->translations().y, helmert->translations().z,
                            helmert->rotations().x,    helmert->rotations().y,    helmert->rotations().z,
                            helmert->scale_difference()};
    std::size_t from = json.find("\"parameters\"", at);
    for (const double v : ours) {
        from = json.find("\"value\"", from);
        if (from == std::string::npos) {
            ADD_FAILURE() << json;
            break;
        }
        EXPECT_EQ(json_number(json, "value", from), v);
        ++from;
    }
    return true;
}

// The golden texts without a map projection, read by PROJ (projinfo) and by
// our reader: every GEOGCS gives PROJ the ellipsoid, prime meridian and
// shift to WGS 84 that our reader takes from it, and the ellipsoid and
// meridian are those of PROJ's definition of the EPSG code it names. What PROJ cannot read is
// named: the TRANSFORM and METADATA objects, which WKT 1 has not, and a
// time-dependent Helmert inside DATUM, which it passes over (it reads that
// GEOGCS without a shift).
TEST(WktCrsWriter, GoldenGeographicTextsReadByProjAsByOurs) {
    if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
    struct object {
        std::string file, keyword;
        wkt_object node;
    };
    std::vector<object> objects;
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const char* name : {"geographic", "ntv2", "time_dependent"})
        for (const char* form : {"_option0_list", "_option1_list", "_option0_wgs84", "_option1_wgs84"}) {
            const std::string file = std::string(name) + form + ".wkt";
            const wkt_object tree(read_golden(file));
            ASSERT_GT(tree.child_count() + tree.value_count(), 0u) << file;
            const std::vector<wkt_object> single{tree};
            for (const wkt_object& node : tree.is_root() ? tree.children() : single) {
                objects.push_back({file, node.keyword(), node});
                requests.push_back({"-o PROJJSON --single-line -q @input", node.to_string()});
            }
        }
    // PROJ's definition of the code each GEOGCS names: its numbers come from
    // the EPSG dataset, not from our writer.
    const std::size_t read_from_text = requests.size();
    for (const object& o : objects) {
        const wkt_object* id = o.node.child("AUTHORITY");
        requests.push_back({"-o PROJJSON --single-line -q EPSG:" + (id ? id->value_string(1) : std::string("0")), ""});
    }
    const std::vector<std::string> answers = OrvTest::ProjinfoOutputs(requests);
    std::set<std::string> unread;
    std::size_t shifts_passed_over = 0, read = 0;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        const object& o = objects[k];
        const std::string& json = answers[k];
        SCOPED_TRACE(o.file + ": " + o.keyword + " " + o.node.name());
        if (json.find("\"type\"") == std::string::npos) {
            unread.insert(o.keyword);
            continue;
        }
        ASSERT_EQ(o.keyword, "GEOGCS");
        ++read;
        wkt_reader reader;
        geodetic_datum datum;
        unit_of_measure unit;
        std::unique_ptr<transformation> shift;
        ASSERT_TRUE(reader.read_geographic_datum(o.node, datum, unit, shift)) << reader.message;
        const std::string& epsg = answers[read_from_text + k];
        expect_ellipsoid_and_meridian(json, datum);
        expect_ellipsoid_and_meridian(epsg, datum);
        if (!expect_shift_as_proj(json, shift.get())) {
            EXPECT_NE(o.node.find("PARAM_MT", "time_dependent_position_vector"), nullptr);
            ++shifts_passed_over;
        }
    }
    EXPECT_EQ(read, 18u);
    EXPECT_EQ(shifts_passed_over, 2u) << "the two WGS 84 forms of the time-dependent Helmert";
    EXPECT_EQ(unread, (std::set<std::string>{"METADATA", "TRANSFORM"}));
}

std::string number_text(double v) { return Orv::geo2::test::number(v); }

// The value of the parameter PROJ read under one of the names, from a
// PROJJSON text; NaN without one.
double json_parameter(const std::string& json, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const std::size_t at = json.find("{\"name\":\"" + std::string(name) + "\"");
        if (at != std::string::npos) return json_number(json, "value", at);
    }
    return std::nan("");
}

// Every golden text's CRS (the first object; for FITTED_CS the CRS it is
// fitted to) read by PROJ is the CRS our reader reads: its geographic CRS
// has the ellipsoid, prime meridian and shift to WGS 84 ours takes, and it
// projects a fixed-seed sample around the origin as ours does, the WGS 84
// forms too. PROJ 9.1 builds no PROJ string for Mercator variant C, the
// west-orientated Lambert and a south-orientated TM with a false origin
// (its PROJ forms of these apply the false origin before turning the axes):
// those project as a pipeline of PROJ's steps from the parameters PROJ read
// (EPSG's W = FE − x, S = FN − y and N = FN + y − y(φF)).
TEST(WktCrsWriter, GoldenTextsAreTheCrsProjReads) {
    if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
    constexpr double deg = std::numbers::pi / 180.0;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(golden_path("")))
        if (entry.path().extension() == ".wkt") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 40u);
    std::vector<wkt_object> crs;
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const std::string& file : files) {
        const wkt_object tree(read_golden(file));
        wkt_object first = tree.is_root() ? tree.children().front() : tree;
        if (first.keyword() == "FITTED_CS") {
            const wkt_object* fitted = first.find("PROJCS");
            ASSERT_NE(fitted, nullptr) << file;
            first = wkt_object(*fitted);
        }
        requests.push_back({"-o PROJJSON --single-line -q @input", first.to_string()});
        requests.push_back({"-o PROJ -q @input", first.to_string()});
        crs.push_back(std::move(first));
    }
    const std::vector<OrvTest::ProjinfoAnswer> answers = OrvTest::ProjinfoAnswers(requests);
    std::size_t projected = 0, by_pipeline = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        const std::string& json = answers[2 * k].out;
        ASSERT_NE(json.find("\"type\""), std::string::npos) << "PROJ did not read it: " << answers[2 * k].err;
        const wkt_object* geogcs = crs[k].keyword() == "GEOGCS" ? &crs[k] : crs[k].find("GEOGCS");
        ASSERT_NE(geogcs, nullptr);
        wkt_reader reader;
        geodetic_datum datum;
        unit_of_measure unit;
        std::unique_ptr<transformation> shift;
        ASSERT_TRUE(reader.read_geographic_datum(*geogcs, datum, unit, shift)) << reader.message;
        expect_ellipsoid_and_meridian(json, datum);
        expect_shift_as_proj(json, shift.get());

        coordinate_manager manager;
        ASSERT_TRUE(reader.read_coordinate_manager(read_golden(files[k]), manager, true)) << reader.message;
        const map_projection* p = manager.get_map_projection();
        if (p == nullptr) continue;
        ++projected;
        std::mt19937 random(105);
        std::uniform_real_distribution<double> spread(-2.0, 2.0);
        std::vector<vertex<double>> points;
        for (int i = 0; i < 30; ++i)
            points.push_back({(p->origin().longitude / deg + spread(random)) * deg,
                              (std::clamp(p->origin().latitude / deg, -70.0, 70.0) + spread(random)) * deg, 0.0});
        const std::string& proj = answers[2 * k + 1].out;
        std::vector<vertex<double>> expected;
        if (proj.rfind("+proj=", 0) == 0) {
            expected = Orv::geo2::test::ProjPipeline(OrvTest::ProjProjectionSteps(proj), PJ_FWD, points);
        } else {
            // The parameters PROJ read, by the names it keeps for each.
            auto value = [&](std::initializer_list<const char*> names) {
                const double v = json_parameter(json, names);
                EXPECT_FALSE(std::isnan(v)) << *names.begin() << " in " << json;
                return number_text(v);
            };
            const std::string ellps = " +a=" + number_text(datum.ellipsoid().a()) +
                                      " +rf=" + number_text(datum.ellipsoid().inverse_flattening());
            const std::string fe = value({"false_easting", "False easting", "Easting at false origin"});
            const std::string fn = value({"false_northing", "False northing", "Northing at false origin"});
            const std::string lon0 = value({"central_meridian", "Longitude of natural origin"});
            std::string steps;
            if (json.find("\"Transverse Mercator (South Orientated)\"") != std::string::npos)
                steps = "+proj=tmerc +lat_0=" + value({"Latitude of natural origin"}) + " +lon_0=" + lon0 +
                        " +k=" + value({"Scale factor at natural origin"}) + ellps +
                        " +step +proj=axisswap +order=-1,-2 +step +proj=affine +xoff=" + fe + " +yoff=" + fn;
            else if (json.find("\"Lambert Conformal Conic 1SP West\"") != std::string::npos)
                steps = "+proj=lcc +lat_1=" + value({"latitude_of_origin"}) + " +lat_0=" +
                        value({"latitude_of_origin"}) + " +lon_0=" + lon0 + " +k_0=" + value({"scale_factor"}) +
                        ellps + " +step +proj=axisswap +order=-1,2 +step +proj=affine +xoff=" + fe + " +yoff=" + fn;
            else if (json.find("\"Mercator (Variant C)\"") != std::string::npos) {
                const std::string merc = "+proj=merc +lat_ts=" + value({"standard_parallel_1"}) + " +lon_0=" + lon0 + ellps;
                const double lat_f = json_parameter(json, {"latitude_of_false_origin"});
                const auto origin = Orv::geo2::test::ProjPipeline(
                    merc, PJ_FWD, {{std::stod(lon0) * deg, lat_f * deg, 0.0}});
                ASSERT_EQ(origin.size(), 1u);
                steps = merc + " +step +proj=affine +xoff=" + fe + " +yoff=" +
                        number_text(std::stod(fn) - origin[0].y);
            }
            ASSERT_FALSE(steps.empty()) << "PROJ builds no PROJ string: " << answers[2 * k + 1].err;
            expected = Orv::geo2::test::ProjPipeline(steps, PJ_FWD, points);
            ++by_pipeline;
        }
        ASSERT_EQ(expected.size(), points.size()) << proj;
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            vertex<double> grid{};
            p->apply(grid, points[i]);
            worst = std::max(worst, std::hypot(grid.x - expected[i].x, grid.y - expected[i].y));
        }
        EXPECT_LT(worst, 1e-6) << proj;
    }
    // Every form of the seven projected managers; the three methods PROJ
    // writes no PROJ string for, four files each.
    EXPECT_EQ(projected, 28u);
    EXPECT_EQ(by_pipeline, 12u);
}

const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])";
const std::string metre = R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])";

geodetic_datum plain_datum(const std::string& name) {
    geodetic_datum d(name, datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    d.datum().set_name(name + " datum");
    return d;
}

std::string geogcs_of(const std::string& name) {
    return "GEOGCS[\"" + name + "\",DATUM[\"" + name +
           R"( datum",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]])";
}

// The current datum's CRS comes first, then the others in index order.
TEST(WktCrsWriter, CurrentDatumFirst) {
    coordinate_manager m = corpus::with_datums({plain_datum("B"), plain_datum("A")});
    m.select_current_datum(1);
    wkt_writer writer(0);
    wkt_object node;
    ASSERT_TRUE(writer.write_manager(m, node, false));
    EXPECT_EQ(node.to_string(), geogcs_of("A") + "," + geogcs_of("B"));
}

// Without a way from the current datum to WGS 84 the WGS 84 form is the list.
TEST(WktCrsWriter, Wgs84FormWithoutAWayToWgs84) {
    coordinate_manager m = corpus::ntv2_grid();
    wkt_writer writer(0);
    const std::string list = writer.manager_wkt(m, false);
    EXPECT_EQ(list.rfind(R"(GEOGCS["NAD27",)", 0), 0u);
    EXPECT_EQ(writer.manager_wkt(m, true), list);
}

// A manager that cannot be prepared, or has no current datum, writes nothing.
TEST(WktCrsWriter, NothingToWrite) {
    wkt_writer writer(0);
    coordinate_manager empty;
    wkt_object node("GEOGCS[\"old\"]");
    EXPECT_FALSE(writer.write_manager(empty, node, false));
    EXPECT_EQ(node.to_string(), "");
    EXPECT_EQ(writer.manager_wkt(empty, true), "");

    transform_manager none;
    EXPECT_EQ(writer.first_manager_wkt(none), "");
    EXPECT_FALSE(writer.write_first_manager(none, node));
    transform_manager two;
    two.add(corpus::utm_towgs84());
    two.add(corpus::geographic());
    coordinate_manager first = corpus::utm_towgs84();
    // The list form even where the manager has a way to WGS 84.
    EXPECT_EQ(writer.first_manager_wkt(two), writer.manager_wkt(first, false));
}

// A projected CRS without a name of its own is named after its geographic
// CRS and its map projection, and the manager keeps that name; with it the
// compound's name is made and kept too.
TEST(WktCrsWriter, GeneratedNamesAreStoredBack) {
    coordinate_manager m = corpus::geographic();
    auto tm = std::make_unique<transverse_mercator>(datum_ellipsoid::wgs_84(), geographic_origin{3 * corpus::deg, 0},
                                                    grid_origin{500000, 0}, 0.9996);
    tm->set_name("UTM zone 31N");
    m.set_projection(std::move(tm));
    ASSERT_EQ(m.get_name(coordinate_manager::component_projection, false), "");
    wkt_writer writer(0);
    const std::string projcs = R"(PROJCS["WGS 84 / UTM zone 31N",)" + wgs84_geogcs +
                               R"(,PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",0.9996],)" +
                               metre + "]";
    EXPECT_EQ(writer.manager_wkt(m, false), projcs);
    EXPECT_EQ(m.get_name(coordinate_manager::component_projection, false), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(writer.manager_wkt(m, false), projcs);

    // Projected compound: CRS name, " / ", the projection entry's name, " + "
    // and the vertical CRS's name.
    vertical_datum v("MSL height");
    v.datum().set_name("Mean Sea Level");
    v.set_reference_datum_name("WGS 84");
    m.add_vertical_datum(v);
    const std::string vert_cs =
        R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005],AXIS["height",UP],)" + metre + "]";
    const std::string compound = R"(COMPD_CS["WGS 84 / WGS 84 / UTM zone 31N + MSL height",)" + projcs + "," + vert_cs + "]";
    EXPECT_EQ(writer.manager_wkt(m, false), compound);
    EXPECT_EQ(m.get_name(coordinate_manager::component_system, false), "WGS 84 / WGS 84 / UTM zone 31N + MSL height");
    EXPECT_EQ(writer.manager_wkt(m, false), compound);

    // Geographic compound: CRS name, " + ", vertical CRS name.
    coordinate_manager g = corpus::geographic();
    g.add_vertical_datum(v);
    const std::string geographic_compound = R"(COMPD_CS["WGS 84 + MSL height",)" + wgs84_geogcs + "," + vert_cs + "]";
    EXPECT_EQ(writer.manager_wkt(g, false), geographic_compound);
    EXPECT_EQ(g.get_name(coordinate_manager::component_system, false), "WGS 84 + MSL height");
    // A name the manager has stands, and so does its authority.
    g.set_name(coordinate_manager::component_system, "Survey");
    g.set_authority(authority("ORV", 12));
    const std::string survey = R"(COMPD_CS["Survey",)" + wgs84_geogcs + "," + vert_cs + R"(,AUTHORITY["ORV","12"]])";
    EXPECT_EQ(writer.manager_wkt(g, false), survey);
    EXPECT_EQ(writer.geographic_compound_crs_wkt(g, v, corpus::wgs84(), nullptr), survey);
    EXPECT_EQ(writer.datum_crs_wkt(g, corpus::wgs84(), nullptr, false), survey);
    m.set_name(coordinate_manager::component_system, "Projected");
    EXPECT_EQ(writer.projected_compound_crs_wkt(m, v, m.get_projection(), corpus::wgs84(), nullptr),
              R"(COMPD_CS["Projected",)" + projcs + "," + vert_cs + "]");
}

// The axis points down only for a datum name holding "depth" in lower case.
TEST(WktCrsWriter, VerticalAxis) {
    const struct {
        const char* datum_name;
        const char* axis;
    } cases[] = {{"Chart depth datum", R"(AXIS["depth",DOWN])"},
                 {"Mean Sea Level", R"(AXIS["height",UP])"},
                 {"Depth datum", R"(AXIS["height",UP])"}};
    const wkt_writer writer(0);
    for (const auto& c : cases) {
        vertical_datum v("V");
        v.datum().set_name(c.datum_name);
        v.datum().set_authority(authority("EPSG", 5100));
        v.authorized_item::set_authority(authority("EPSG", 5714));
        v.set_unit(unit_of_measure::foot());
        EXPECT_EQ(writer.vertical_crs_wkt(v, true),
                  std::string(R"(VERT_CS["V",VERT_DATUM[")") + c.datum_name + R"(",2005,AUTHORITY["EPSG","5100"]],)" +
                      c.axis + R"(,UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]],AUTHORITY["EPSG","5714"]])")
            << c.datum_name;
        EXPECT_EQ(writer.vertical_crs_wkt(v, false), R"(VERT_CS["V",AUTHORITY["EPSG","5714"]])");
    }
}

// Class rules of the parameters as they appear in a PROJCS.
TEST(WktCrsWriter, ProjectedParametersByClass) {
    const datum_ellipsoid e = datum_ellipsoid::wgs_84();
    const double deg = corpus::deg;
    const struct {
        const char* what;
        std::function<std::unique_ptr<map_projection>()> make;
        const char* parameters;
    } cases[] = {
        // "W S" holds the definition's false origin negated: a held false
        // easting of 500000 is written as the definition's -500000.
        {"south-orientated TM: the false easting negated",
         [&] { return std::make_unique<transverse_mercator_south>(e, geographic_origin{29 * deg, 0}, grid_origin{-500000, 0}, 1.0); },
         R"(PROJECTION["Transverse Mercator South Orientated",AUTHORITY["EPSG","9808"]],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",29],PARAMETER["false_easting",-500000],PARAMETER["false_northing",0],PARAMETER["scale_factor",1])"},
        {"LCC 2SP of scale 1: no scale_factor",
         [&] { return std::make_unique<lambert_conic_conformal_2sp>(e, geographic_origin{3 * deg, 46.5 * deg}, grid_origin{700000, 6600000}, 1.0, 49 * deg, 44 * deg); },
         R"~(PROJECTION["Lambert Conformal Conic 2SP",AUTHORITY["EPSG","9802"]],PARAMETER["latitude_of_origin",46.5],PARAMETER["central_meridian",3],PARAMETER["false_easting",700000],PARAMETER["false_northing",6600000],PARAMETER["standard_parallel_1",49],PARAMETER["standard_parallel_2",44])~"},
        {"Mercator variant B: no scale_factor",
         [&] { return std::make_unique<mercator>(e, 51 * deg, 42 * deg, grid_origin{0, 0}); },
         R"~(PROJECTION["Mercator 2SP",AUTHORITY["EPSG","9805"]],PARAMETER["central_meridian",51],PARAMETER["false_easting",0],PARAMETER["false_northing",0],PARAMETER["standard_parallel_1",42])~"},
    };
    for (const auto& c : cases) {
        coordinate_manager m = corpus::geographic();
        corpus::set_projection(m, c.make(), "P", 0);
        wkt_writer writer(0);
        EXPECT_EQ(writer.manager_wkt(m, false), R"(PROJCS["P",)" + wgs84_geogcs + "," + c.parameters + "," + metre + "]")
            << c.what;
    }
}

// The prime meridian is written in degrees whatever the CRS's angular unit.
TEST(WktCrsWriter, PrimeMeridianInDegrees) {
    geodetic_datum ntf("NTF (Paris)", datum_ellipsoid::clarke_1880_ign(), datum_meridian::paris());
    ntf.datum().set_name("Nouvelle_Triangulation_Francaise_Paris");
    coordinate_manager m = corpus::with_datums({ntf});
    m.angular_unit = unit_of_measure::grad();
    wkt_writer writer(0);
    EXPECT_EQ(writer.manager_wkt(m, false),
              R"~(GEOGCS["NTF (Paris)",DATUM["Nouvelle_Triangulation_Francaise_Paris",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936,AUTHORITY["EPSG","7011"]]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],UNIT["grad",0.015707963267949,AUTHORITY["EPSG","9105"]]])~");
    EXPECT_EQ(writer.prime_meridian_wkt(datum_meridian::paris(), unit_of_measure::grad()),
              R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])");
}

// Option 0: the semi-major axis in metres with four decimals; option 1 in
// the ellipsoid's own unit with six and its UNIT.
TEST(WktCrsWriter, EllipsoidOptions) {
    datum_ellipsoid clarke = datum_ellipsoid::clarke_1866();
    clarke.set_unit(unit_of_measure::us_survey_foot());
    EXPECT_EQ(wkt_writer(0).ellipsoid_wkt(clarke), R"(SPHEROID["Clarke 1866",6378206.4,294.9786982139,AUTHORITY["EPSG","7008"]])");
    EXPECT_EQ(wkt_writer(1).ellipsoid_wkt(clarke),
              R"(SPHEROID["Clarke 1866",20925832.164,294.9786982139,UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]],AUTHORITY["EPSG","7008"]])");
    const datum_ellipsoid sphere("Sphere", 6371000.123456, 0.0);
    EXPECT_EQ(wkt_writer(0).ellipsoid_wkt(sphere), R"(SPHEROID["Sphere",6371000.1235,0])");
}

// write_crs_for_datum by name and kind flags.
TEST(WktCrsWriter, CrsForDatum) {
    const auto make = [] {
        coordinate_manager m = corpus::utm_towgs84();
        m.add_datum(plain_datum("Other"));
        return m;
    };
    coordinate_manager probe = make();
    const std::uint16_t own_flags = probe.crs_kind_flags();
    wkt_writer writer(0);
    const std::string ed50_geogcs = writer.geographic_crs_wkt(corpus::ed50(), nullptr, true);
    const struct {
        const char* what;
        const char* datum;
        std::uint16_t flags;
        bool ok;
        std::string expected;
    } cases[] = {
        {"current, the manager's flags", "ED50", own_flags, true, writer.projected_crs_wkt(probe, probe.get_projection(), corpus::ed50(), nullptr, true)},
        {"current, projected", "ED50", 4, true, writer.projected_crs_wkt(probe, probe.get_projection(), corpus::ed50(), nullptr, true)},
        {"current, geographic", "ED50", 2, true, ed50_geogcs},
        {"current, neither", "ED50", 0x10, false, ""},
        // Not the current name exactly: the datum found without case, as
        // another datum, gives its whole CRS.
        {"current name compared exactly", "ed50", 2, true, writer.projected_crs_wkt(probe, probe.get_projection(), corpus::ed50(), nullptr, true)},
        {"another datum, geographic", "Other", 2, true, geogcs_of("Other")},
        {"another datum, projected", "Other", 4, false, ""},
        {"no such datum", "Nowhere", 2, false, ""},
    };
    for (const auto& c : cases) {
        coordinate_manager m = make();
        wkt_object node;
        EXPECT_EQ(writer.write_crs_for_datum(m, c.datum, c.flags, node), c.ok) << c.what;
        EXPECT_EQ(node.to_string(), c.expected) << c.what;
    }
    // Projected asked for where the manager has no map projection.
    coordinate_manager g = corpus::geographic();
    EXPECT_EQ(writer.crs_for_datum_wkt(g, "WGS 84", 4), "");
    EXPECT_EQ(writer.crs_for_datum_wkt(g, "WGS 84", g.crs_kind_flags()), wgs84_geogcs);
}

TEST(WktCrsWriter, MetadataComesLast) {
    for (const bool to_wgs84 : {false, true}) {
        coordinate_manager m = corpus::utm_towgs84();
        wkt_writer writer(0);
        writer.clock = wkt_clock::fixed(1700000000, 3600);
        writer.settings.name = "given";
        writer.settings.version = 2;
        wkt_object node;
        ASSERT_TRUE(writer.write_manager(m, node, to_wgs84));
        ASSERT_FALSE(node.children().empty());
        EXPECT_EQ(node.children().back().to_string(),
                  R"(METADATA["ED50",PARAMETER["version",2],PARAMETER["timestamp","2023-11-14T23:13:20"]])");
        EXPECT_EQ(node.keyword(), to_wgs84 ? "PROJCS" : "");
    }
    // Without a name asked for, no METADATA.
    coordinate_manager m = corpus::utm_towgs84();
    wkt_writer writer(0);
    writer.settings.version = 2;
    EXPECT_EQ(writer.manager_wkt(m, false).find("METADATA"), std::string::npos);
}

// One writer over several managers writes each the same text each time: the
// name of the manager written goes into its METADATA only, never into the
// writer's own record (an unnamed CRS left every later write without
// METADATA, a named one renamed the request).
TEST(WktCrsWriter, WriterKeepsItsSettingsOverManagers) {
    const std::string unnamed =
        R"(GEOGCS["",DATUM["D",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433]])";
    wkt_writer writer(0);
    writer.clock = wkt_clock::fixed(1700000000, 0);
    writer.settings.name = "asked";
    std::vector<std::function<coordinate_manager()>> makers = {
        corpus::utm_towgs84, [&] { return OrvTest::read_manager(unnamed); }, corpus::geographic};
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < makers.size(); ++i) {
            coordinate_manager m = makers[i]();
            const std::string text = writer.manager_wkt(m, false);
            EXPECT_NE(text.find("METADATA["), std::string::npos) << round << " " << i << ": " << text;
            if (round == 0) first.push_back(text);
            else EXPECT_EQ(text, first[i]) << i;
        }
    EXPECT_EQ(writer.settings.name, "asked");
    EXPECT_NE(first[0].find(R"(METADATA["ED50")"), std::string::npos) << first[0];
}

TEST(WktCrsWriter, CollectedParameters) {
    const transverse_mercator tm(datum_ellipsoid::wgs_84(), geographic_origin{3 * corpus::deg, 0},
                                 grid_origin{500000, 0}, 0.9996);
    const auto texts = collect_set_parameters(tm);
    std::vector<std::int32_t> ids;
    for (const auto& [id, text] : texts) ids.push_back(id);
    // The unit names and factors are set too, but have no kind.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(texts[5], (std::pair<std::int32_t, std::string>{19, "meter"}));
    std::vector<std::pair<std::int32_t, double>> values;
    ASSERT_TRUE(collect_parameter_values(tm, values));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1], (std::pair<std::int32_t, double>{8, 3 * corpus::deg}));
    EXPECT_EQ(values[4], (std::pair<std::int32_t, double>{11, 0.9996}));
    std::vector<std::pair<std::int32_t, std::string>> collected;
    ASSERT_TRUE(collect_parameter_texts(tm, true, collected));
    EXPECT_EQ(collected, texts);
    const transverse_mercator bare;
    EXPECT_FALSE(collect_parameter_values(bare, values));
    EXPECT_TRUE(values.empty());
}

// The linear unit as a length: an unnamed unit of the foot's factor is the foot.
TEST(WktCrsWriter, ResolvedLinearUnit) {
    coordinate_manager m;
    m.linear_unit = unit_of_measure(0.3048, 1);
    EXPECT_EQ(m.resolved_linear_unit().name(), "foot");
    m.linear_unit = unit_of_measure::us_survey_foot();
    EXPECT_EQ(m.resolved_linear_unit().authority_code(), 9003);
}

}  // namespace
}  // namespace Orv::geo2::wkt
