// PROJ's WKT1_GDAL GEOGCS texts (projinfo) read by the datum builders give
// proj.db's ellipsoids and prime meridians: one geographic CRS for every
// EPSG ellipsoid and every EPSG prime meridian that one uses.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Transformation.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/geo2/items/ProjDatabase.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// One database row: `crs` picks the text to ask projinfo for, and the other two fields are what
// the reader must return for it. The axis is in metres, and an inverse flattening of 0 stands for
// a sphere.
struct expected_ellipsoid {
    int crs = 0;
    double a = 0.0;
    double inverse_flattening = 0.0;
};

// The longitude is kept in radians because that is what the reader's meridian returns.
struct expected_meridian {
    int crs = 0;
    double radians = 0.0;
};

using database = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// The lowest EPSG geographic 2D CRS on a datum whose column equals the code.
constexpr const char* crs_of = "(SELECT MIN(CAST(c.code AS INTEGER)) FROM geodetic_crs c JOIN geodetic_datum d "
                               "ON c.datum_auth_name = d.auth_name AND c.datum_code = d.code "
                               "WHERE c.auth_name = 'EPSG' AND c.type = 'geographic 2D' AND d.%s = x.code "
                               "AND d.%s = 'EPSG')";

// The finished subquery is the last selected column, so its index is the number of columns in
// `select`. The text stops after FROM: the caller must continue with a table aliased as x, since
// the subquery refers to x.code.
std::string with_crs(const char* select, const char* column, const char* authority_column) {
    char sub[600];
    std::snprintf(sub, sizeof sub, crs_of, column, authority_column);
    return std::string(select) + ", " + sub + " FROM ";
}

std::vector<expected_ellipsoid> ellipsoids(sqlite3* db) {
    std::vector<expected_ellipsoid> out;
    const std::string sql = with_crs("SELECT x.semi_major_axis * u.conv_factor, x.inv_flattening, "
                                     "x.semi_minor_axis * u.conv_factor",
                                     "ellipsoid_code", "ellipsoid_auth_name") +
                            "ellipsoid x JOIN unit_of_measure u ON u.auth_name = x.uom_auth_name AND "
                            "u.code = x.uom_code WHERE x.auth_name = 'EPSG'";
    sqlite3_stmt* s = nullptr;
    // An empty result is enough to report a failed query, because each test asserts a minimum row
    // count. On error SQLite sets the statement to null, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 3) == SQLITE_NULL) continue;  // no geographic CRS uses it
        expected_ellipsoid e;
        e.a = sqlite3_column_double(s, 0);
        if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
            e.inverse_flattening = sqlite3_column_double(s, 1);
        } else {
            const double b = sqlite3_column_double(s, 2);
            // Equal axes are tested first because a sphere would divide by zero. Otherwise 1/f = a
            // / (a - b): 6378206.4 and 6356583.8 give 6378206.4 / 21622.6, about 294.9787.
            e.inverse_flattening = e.a == b ? 0.0 : e.a / (e.a - b);
        }
        e.crs = sqlite3_column_int(s, 3);
        out.push_back(e);
    }
    // The statement has to be finalized before the fixture closes the database, as sqlite3_close
    // refuses a connection with open statements.
    sqlite3_finalize(s);
    return out;
}

std::vector<expected_meridian> meridians(sqlite3* db) {
    std::vector<expected_meridian> out;
    const std::string sql = with_crs("SELECT x.longitude, CAST(x.uom_code AS INTEGER)", "prime_meridian_code",
                                     "prime_meridian_auth_name") +
                            "prime_meridian x WHERE x.auth_name = 'EPSG' AND x.uom_auth_name = 'EPSG'";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 2) == SQLITE_NULL) continue;
        // The stored longitude goes through its EPSG unit code to degrees and only then to
        // radians: 2.33722917 degrees becomes about 0.0407923.
        const double degrees = OrvTest::database_degrees(sqlite3_column_double(s, 0), sqlite3_column_int(s, 1));
        out.push_back({sqlite3_column_int(s, 2), degrees * M_PI / 180.0});
    }
    sqlite3_finalize(s);
    return out;
}

// PROJ's one-line WKT 1 of each CRS, in order.
template <class Row>
std::vector<std::string> geogcs_texts(const std::vector<Row>& rows) {
    // Only `row.crs` is used, so one template serves both row types. All requests go out in one
    // call, and the tests index the result by row number, so it must hold one text per row.
    std::vector<OrvTest::ProjinfoRequest> requests;
    for (const Row& row : rows)
        requests.push_back({"-o WKT1_GDAL -q --single-line EPSG:" + std::to_string(row.crs), ""});
    std::vector<std::string> texts = OrvTest::ProjinfoOutputs(requests);
    for (std::string& text : texts) OrvTest::TrimLineBreaks(text);
    return texts;
}

class DatumBuildersProj : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OrvTest::ProjinfoAvailable()) return OrvTest::SkipOrFailUnderCi("no projinfo (package proj-bin)");
        const auto path = OrvTest::find_proj_db();
        if (!path) return OrvTest::SkipOrFailUnderCi("no proj.db (package proj-data)");
        sqlite3* raw = nullptr;
        // SQLite can hand back a handle even when opening fails, so the failure branch closes it.
        // `db_` then stays null and the assertion stops the test.
        if (sqlite3_open_v2(path->c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) db_.reset(raw);
        else sqlite3_close(raw);
        ASSERT_NE(db_, nullptr) << *path;
    }
    // The deleter is a plain function pointer, so it must be given here; a default-constructed one
    // would be null.
    database db_{nullptr, &sqlite3_close};
};

TEST_F(DatumBuildersProj, EverySpheroidGivesTheDatabaseEllipsoid) {
    const auto rows = ellipsoids(db_.get());
    // Without a minimum count, a failed or empty query would let the loop run zero times and the
    // test pass.
    ASSERT_GT(rows.size(), 30u);
    const std::vector<std::string> texts = geogcs_texts(rows);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const expected_ellipsoid& row = rows[k];
        SCOPED_TRACE("EPSG:" + std::to_string(row.crs));
        const std::string& text = texts[k];
        ASSERT_FALSE(text.empty());
        // `spheroid` points into this tree, so the tree must outlive the read.
        const wkt_object tree(text);
        const const_wkt_object_interface* spheroid = tree.find("SPHEROID");
        ASSERT_NE(spheroid, nullptr) << text;
        wkt_reader reader;
        datum_ellipsoid e;
        ASSERT_TRUE(reader.read_spheroid(*spheroid, e)) << reader.message;
        EXPECT_NEAR(e.a(), row.a, 1e-12 * row.a);
        // The tolerance is relative, so for a sphere it is 0 and the reader must return exactly 0.
        EXPECT_NEAR(e.inverse_flattening(), row.inverse_flattening, 1e-12 * row.inverse_flattening);
    }
}

TEST_F(DatumBuildersProj, EveryGeogcsPrimemGivesTheDatabaseLongitude) {
    const auto rows = meridians(db_.get());
    ASSERT_GT(rows.size(), 10u);
    const std::vector<std::string> texts = geogcs_texts(rows);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const expected_meridian& row = rows[k];
        SCOPED_TRACE("EPSG:" + std::to_string(row.crs));
        const std::string& text = texts[k];
        ASSERT_FALSE(text.empty());
        wkt_reader reader;
        geodetic_datum datum;
        unit_of_measure unit;
        std::unique_ptr<transformation> slot;
        ASSERT_TRUE(reader.read_geographic_datum(wkt_object(text), datum, unit, slot)) << reader.message;
        // The tolerance is absolute because Greenwich's longitude is 0, which would make a
        // relative one vanish. 1e-12 radians is about 6 micrometres along the equator.
        EXPECT_NEAR(datum.meridian().longitude(), row.radians, 1e-12) << text;
    }
}

}  // namespace
