// PROJ's own WKT 1 texts of EPSG projected CRSs, chosen from proj.db by
// method, read through the WKT tree into a parameter list and built by the
// projection factory: the forward over each CRS's area of use matches
// PROJ's conversion (from the base geographic CRS, as cs2cs makes it)
// within 1 mm.
#include <gtest/gtest.h>
#include <proj.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktUnits.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/items/ProjDatabase.h"
#include "tests/geo2/projections/ProjectionOracle.h"
#include "tests/support/ProjWkt.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;

// How many CRSs of each EPSG method, the named ones first, then a
// fixed-seed pick of the others. Left out, because PROJ's conversion or
// text cannot serve: 1028 (PROJ's eqc is spherical), 9803 (PROJ computes
// the plain 2SP, without the Belgian 29.2985" turn), 1051 (no WKT 1),
// 9826 and 9830 (WKT 1 with the EPSG parameter names, outside the
// factory's dialect), 1027 (spherical formulas on an ellipsoid).
struct method_pick {
    int method;
    std::size_t count;
    std::vector<int> named;
    double tolerance = 1e-3;  // metres
};

const std::vector<method_pick>& Picks() {
    static const std::vector<method_pick> picks{
        {9807, 15, {32631, 27700, 31467, 2193}},
        {9808, 3, {2053, 22275}},
        {9801, 4, {}},
        {9802, 6, {2154, 2227}},
        {9804, 3, {3395}},
        {9805, 2, {3388}},
        {1024, 1, {3857}},
        {9812, 3, {3375}},
        {9815, 3, {2056}},
        {9820, 3, {3035}},
        {9822, 3, {5070}},
        {9809, 3, {28992}},
        {9810, 2, {32661, 32761}},
        {9829, 3, {3031, 3413, 3976}},
        {9811, 1, {27200}},
        {9806, 3, {}},
        // The meridian arc's series: up to about 2 mm with an origin off the equator.
        {9818, 2, {5880}, 2e-3},
    };
    return picks;
}

struct crs_case {
    int code = 0;
    int method = 0;
    int base = 0;
    double west = 0, south = 0, east = 0, north = 0;
    bool northing_first = false;
    double tolerance = 1e-3;
};

using database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// Non-deprecated EPSG CRSs of the method on a Greenwich, degree-based
// geographic 2D base, with an area of use.
std::vector<crs_case> Candidates(sqlite3* db, int method) {
    static const char* sql =
        "SELECT CAST(p.code AS INTEGER), CAST(g.code AS INTEGER), e.west_lon, e.south_lat, e.east_lon, e.north_lat, "
        "(SELECT a.name FROM axis a WHERE a.coordinate_system_auth_name = p.coordinate_system_auth_name AND "
        " a.coordinate_system_code = p.coordinate_system_code AND a.coordinate_system_order = 1) "
        "FROM projected_crs p JOIN conversion c ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
        "JOIN geodetic_crs g ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code "
        "JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code "
        "JOIN usage u ON u.object_table_name = 'projected_crs' AND u.object_auth_name = p.auth_name AND "
        " u.object_code = p.code "
        "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
        "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND c.method_auth_name = 'EPSG' AND c.method_code = ?1 "
        "AND g.auth_name = 'EPSG' AND g.type = 'geographic 2D' AND d.prime_meridian_code = '8901' "
        "AND (SELECT a.uom_code FROM axis a WHERE a.coordinate_system_auth_name = g.coordinate_system_auth_name AND "
        " a.coordinate_system_code = g.coordinate_system_code AND a.coordinate_system_order = 1) IN ('9122', '9102') "
        "AND (SELECT a.name FROM axis a WHERE a.coordinate_system_auth_name = g.coordinate_system_auth_name AND "
        " a.coordinate_system_code = g.coordinate_system_code AND a.coordinate_system_order = 1) LIKE '%atitude' "
        "GROUP BY p.code ORDER BY CAST(p.code AS INTEGER)";
    std::vector<crs_case> out;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return out;
    sqlite3_bind_int(s, 1, method);
    while (sqlite3_step(s) == SQLITE_ROW) {
        crs_case c;
        c.code = sqlite3_column_int(s, 0);
        c.method = method;
        c.base = sqlite3_column_int(s, 1);
        c.west = sqlite3_column_double(s, 2);
        c.south = sqlite3_column_double(s, 3);
        c.east = sqlite3_column_double(s, 4);
        c.north = sqlite3_column_double(s, 5);
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(s, 6));
        const std::string axis = first != nullptr ? first : "";
        c.northing_first = axis.rfind("Northing", 0) == 0 || axis.rfind("Southing", 0) == 0;
        out.push_back(c);
    }
    sqlite3_finalize(s);
    return out;
}

std::vector<crs_case> Chosen(sqlite3* db) {
    std::vector<crs_case> chosen;
    std::mt19937 random(20261216);
    for (const method_pick& pick : Picks()) {
        std::vector<crs_case> all = Candidates(db, pick.method);
        std::vector<crs_case> named, others;
        for (const crs_case& c : all)
            (std::find(pick.named.begin(), pick.named.end(), c.code) != pick.named.end() ? named : others)
                .push_back(c);
        std::shuffle(others.begin(), others.end(), random);
        for (const crs_case& c : others)
            if (named.size() < pick.count) named.push_back(c);
        for (crs_case& c : named) {
            c.tolerance = pick.tolerance;
            chosen.push_back(c);
        }
    }
    return chosen;
}

const wkt_object* Child(const wkt_object& node, const char* keyword) {
    for (const wkt_object& c : node.children())
        if (c.keyword_is(keyword)) return &c;
    return nullptr;
}

unit_of_measure UnitOf(const wkt_object* node, const unit_of_measure& fallback) {
    const wkt_object* u = node == nullptr ? nullptr : Child(*node, "UNIT");
    unit_of_measure read(1.0, 0);
    return u != nullptr && wkt::wkt_read_unit(*u, read) ? read : fallback;
}

// A grid over the area of use, in degrees (longitude, latitude).
std::vector<std::pair<double, double>> AreaGrid(const crs_case& c) {
    double east = c.east;
    if (east < c.west) east += 360.0;
    const double south = std::max(c.south, -89.0), north = std::min(c.north, 89.0);
    std::vector<std::pair<double, double>> points;
    constexpr int n = 6;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double lon = c.west + (east - c.west) * i / (n - 1);
            if (lon > 180.0) lon -= 360.0;
            points.emplace_back(lon, south + (north - south) * j / (n - 1));
        }
    return points;
}

struct outcome {
    std::string failure;  // empty when the CRS agrees
    double worst = 0.0;   // metres
};

// PROJ's conversion of the case's points (longitude, latitude in degrees)
// as cs2cs from the base CRS makes it: both CRSs in their own axis order, so
// latitude first and the projected axes as EPSG orders them. In the library,
// so that the whole sample costs no process; empty when PROJ refuses the pair.
std::vector<PJ_COORD> ProjConversion(PJ_CONTEXT* context, const crs_case& c,
                                     const std::vector<std::pair<double, double>>& points) {
    PJ* op = proj_create_crs_to_crs(context, ("EPSG:" + std::to_string(c.base)).c_str(),
                                    ("EPSG:" + std::to_string(c.code)).c_str(), nullptr);
    if (op == nullptr) return {};
    std::vector<PJ_COORD> coords;
    for (const auto& [lon, lat] : points) coords.push_back(proj_coord(lat, lon, 0.0, HUGE_VAL));
    proj_trans_array(op, PJ_FWD, coords.size(), coords.data());
    proj_destroy(op);
    return coords;
}

// `text` is projinfo's one-line WKT 1 of the case's CRS.
outcome CompareOne(PJ_CONTEXT* context, const crs_case& c, std::string text) {
    outcome result;
    OrvTest::TrimLineBreaks(text);
    const wkt_object tree(text);
    const wkt_object* projcs = tree.find("PROJCS");
    if (projcs == nullptr) return {"no PROJCS in projinfo's text: " + text};
    const wkt_object* geogcs = Child(*projcs, "GEOGCS");
    const wkt_object* spheroid = geogcs != nullptr ? geogcs->find("SPHEROID") : nullptr;
    const wkt_object* method = Child(*projcs, "PROJECTION");
    if (spheroid == nullptr || spheroid->value_count() < 3 || method == nullptr) return {"incomplete text: " + text};
    const ellipsoid e(spheroid->value_double(1), spheroid->value_double(2));
    const unit_of_measure angular = UnitOf(geogcs, unit_of_measure::degree());
    const unit_of_measure linear = UnitOf(projcs, unit_of_measure::meter());
    const wkt_parameter_list parameters(projcs->children());
    const auto p = make_map_projection(e, method->name(), parameters, angular, linear, unit_of_measure::unity(),
                                       wkt::has_web_mercator_hint(projcs->children()));
    if (p == nullptr) return {"no projection for " + method->name()};

    const auto points = AreaGrid(c);
    const std::vector<PJ_COORD> rows = ProjConversion(context, c, points);
    if (rows.size() != points.size()) return {"PROJ has no conversion from EPSG:" + std::to_string(c.base)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(rows[i].xy.x) || !std::isfinite(rows[i].xy.y))
            return {"PROJ did not convert " + number(points[i].first) + " " + number(points[i].second)};
        vertex<double> grid{};
        try {
            p->apply(grid, {points[i].first * deg, points[i].second * deg, 0.0});
        } catch (const std::exception& ex) {
            return {std::string("forward threw ") + ex.what() + " at " + number(points[i].first) + " " +
                    number(points[i].second)};
        }
        const double x = c.northing_first ? rows[i].xy.y : rows[i].xy.x;
        const double y = c.northing_first ? rows[i].xy.x : rows[i].xy.y;
        const double d = std::max(std::fabs(grid.x - x * linear.factor()), std::fabs(grid.y - y * linear.factor()));
        if (!(d <= result.worst)) result.worst = d;
        if (!(d <= c.tolerance) && result.failure.empty())
            result.failure = "off by " + number(d) + " m at " + number(points[i].first) + " " +
                             number(points[i].second) + " (" + method->name() + ")";
    }
    return result;
}

TEST(ProjectionFactoryProj, EpsgCrssAgreeWithCs2cs) {
    if (!HaveTool("projinfo", "proj-bin")) return;
    const auto path = OrvTest::find_proj_db();
    if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (Debian package proj-data)");
    database db(nullptr, &sqlite3_close);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path->c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        db.reset(raw);
    }
    const std::vector<crs_case> chosen = Chosen(db.get());
    // Every pick found its CRSs, the named ones among them.
    std::map<int, std::size_t> per_method;
    for (const crs_case& c : chosen) ++per_method[c.method];
    for (const method_pick& pick : Picks()) {
        EXPECT_EQ(per_method[pick.method], pick.count) << "method " << pick.method;
        for (const int code : pick.named)
            EXPECT_TRUE(std::any_of(chosen.begin(), chosen.end(), [code](const crs_case& c) { return c.code == code; }))
                << "EPSG:" << code << " is not among the candidates";
    }
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const crs_case& c : chosen)
        requests.push_back({"-o WKT1_GDAL --single-line -q EPSG:" + std::to_string(c.code), ""});
    const std::vector<std::string> texts = OrvTest::ProjinfoOutputs(requests);
    const std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> context(proj_context_create(),
                                                                               &proj_context_destroy);
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const crs_case& c = chosen[k];
        const outcome o = CompareOne(context.get(), c, texts[k]);
        EXPECT_EQ(o.failure, "") << "EPSG:" << c.code << " (method " << c.method << ")";
        RecordProperty("EPSG_" + std::to_string(c.code), number(o.worst));
    }
}

}  // namespace
}  // namespace Orv::geo2::test
