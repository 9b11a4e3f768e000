// The reader over PROJ's proj.db converted into the dataset schema: every
// cached unit factor, ellipsoid and prime meridian equals proj.db's own
// value, converted here from proj.db's units.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>

#include "geo2/epsg/EpsgDatabase.h"
#include "tests/geo2/support/EpsgCacheAccess.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

// Holds the EPSG reader to the values in proj.db, the database its test dataset was converted
// from. The conversion runs once for the suite; each test then opens its own read-only connection
// to proj.db, walks the rows through each_row and compares them with what a reader on the
// converted copy returns. Both CRS tests index that copy before opening their reader. Lower bounds
// on the row counts keep a walk that found nothing from passing. The constant here turns meridian
// degrees into radians.
constexpr double pi = 3.14159265358979323846;

// The tolerance scales with the expected value: for a semi-major axis of 6378137 it allows about
// 6.4e-6. A NaN fails, because its comparison is false.
void expect_relative(double actual, double expected, const std::string& what) {
    // The floor avoids dividing by zero. With an expected 0 a tiny difference still becomes a huge
    // ratio, so callers compare an expected zero with EXPECT_EQ instead.
    const double scale = std::max(std::fabs(expected), 1e-300);
    EXPECT_LE(std::fabs(actual - expected) / scale, 1e-12) << what << ": " << actual << " vs " << expected;
}

class EpsgProjDb : public ::testing::Test {
protected:
    // Converts once for all tests and copies the paths and the error text into statics. Nothing is
    // asserted here; SetUp judges the outcome for each test.
    static void SetUpTestSuite() {
        converted = std::make_unique<test::converted_proj_db>();
        proj_db = converted->proj_db;
        dataset = converted->path;
        error = converted->error;
    }
    static void TearDownTestSuite() { converted.reset(); }

    // A missing proj.db fails in CI but only skips elsewhere, while a proj.db that was found and
    // not converted fails everywhere. After a skip or a fatal failure here GoogleTest leaves out
    // the test body but still calls TearDown.
    void SetUp() override {
        if (proj_db.empty()) {
            if (test::running_in_ci()) FAIL() << "proj.db (package proj-data) is missing";
            GTEST_SKIP() << "proj.db (package proj-data) not found: the proj.db oracle is not run";
        }
        ASSERT_FALSE(dataset.empty()) << "converting " << proj_db << ": " << error;
        // Opened read-only, so a test cannot alter the reference data and a wrong path is an error
        // instead of a new empty database.
        ASSERT_EQ(sqlite3_open_v2(proj_db.c_str(), &oracle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    // The handle is still null when SetUp stopped early, and sqlite3_close accepts null. Closing
    // also needs all statements finalized, which each_row sees to.
    void TearDown() override { sqlite3_close(oracle); }

    // Calls f once for each result row and returns the number of rows. The statement belongs to
    // this function, so f must not keep or finalize it. An ASSERT inside a callback leaves only
    // that callback, and the walk goes on with the next row.
    template <class F>
    int each_row(const char* sql, F&& f) {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(oracle, sql, -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(oracle);
        int rows = 0;
        // A statement that failed to prepare stays null: the loop is skipped, finalizing null does
        // nothing, and the caller gets 0 rows.
        while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
            f(s);
            ++rows;
        }
        sqlite3_finalize(s);
        return rows;
    }

    // Static because GoogleTest builds a new fixture object for each test, while the conversion
    // must outlive them all.
    static std::unique_ptr<test::converted_proj_db> converted;
    static std::string proj_db, dataset, error;
    sqlite3* oracle = nullptr;
};
std::unique_ptr<test::converted_proj_db> EpsgProjDb::converted;
std::string EpsgProjDb::proj_db, EpsgProjDb::dataset, EpsgProjDb::error;

TEST_F(EpsgProjDb, CachesEqualProjDb) {
    const epsg_database reader(dataset);
    const epsg_cache_access look(reader);
    // Stops here if nothing was loaded, since otherwise the row checks below would repeat the same
    // failure for each code.
    ASSERT_TRUE(look.loaded()) << reader.last_error_text();
    EXPECT_EQ(reader.last_error_text(), "");
    const auto units = look.units();
    const auto ellipsoids = look.ellipsoids();
    const auto meridians = look.prime_meridians();

    // Units: proj.db's factor, 1.0 where it has none.
    const int unit_rows = each_row(
        "SELECT CAST(code AS INTEGER), conv_factor, name FROM unit_of_measure WHERE auth_name = 'EPSG';",
        [&](sqlite3_stmt* s) {
            const epsg_code code = sqlite3_column_int64(s, 0);
            // Leaves the callback for a missing code, so that the at() below cannot throw.
            ASSERT_EQ(units.count(code), 1u) << code;
            // The type is asked first because SQLite reads a NULL as 0.0, which would pass for a
            // real factor.
            const double factor = sqlite3_column_type(s, 1) == SQLITE_NULL ? 1.0 : sqlite3_column_double(s, 1);
            expect_relative(units.at(code).factor(), factor, "unit " + std::to_string(code));
        });
    EXPECT_GT(unit_rows, 50);
    // Each proj.db code was looked up above, so equal counts also show that the reader holds no
    // additional units.
    EXPECT_EQ(units.size(), static_cast<std::size_t>(unit_rows));
    EXPECT_EQ(units.at(1042).type(), 11) << "metres per year is a length rate";
    EXPECT_EQ(units.at(9202).type(), 3) << "parts per million is no rate";

    // Ellipsoids: a in metres, 1/f given or from the axes.
    const int ellipsoid_rows = each_row(
        "SELECT CAST(e.code AS INTEGER), e.semi_major_axis * u.conv_factor, e.inv_flattening, "
        "e.semi_minor_axis * u.conv_factor FROM ellipsoid e JOIN unit_of_measure u ON u.auth_name = e.uom_auth_name "
        "AND u.code = e.uom_code WHERE e.auth_name = 'EPSG';",
        [&](sqlite3_stmt* s) {
            const epsg_code code = sqlite3_column_int64(s, 0);
            ASSERT_EQ(ellipsoids.count(code), 1u) << code;
            const double a = sqlite3_column_double(s, 1);
            double inverse_flattening = sqlite3_column_double(s, 2);
            // Covers both a NULL and a stored zero. Axes of 6378206.4 and 6356583.8 differ by
            // 21622.6, which gives 1/f of about 294.9787.
            if (sqlite3_column_type(s, 2) == SQLITE_NULL || inverse_flattening == 0.0) {
                const double b = sqlite3_column_double(s, 3);
                // Equal axes would divide by zero; a sphere is expressed as 1/f = 0 instead.
                inverse_flattening = b < a ? a / (a - b) : 0.0;
            }
            expect_relative(ellipsoids.at(code).a(), a, "ellipsoid a " + std::to_string(code));
            if (inverse_flattening == 0.0) {
                EXPECT_EQ(ellipsoids.at(code).inverse_flattening(), 0.0) << code;
            } else {
                expect_relative(ellipsoids.at(code).inverse_flattening(), inverse_flattening,
                                "ellipsoid 1/f " + std::to_string(code));
            }
        });
    EXPECT_GT(ellipsoid_rows, 40);
    EXPECT_EQ(ellipsoids.size(), static_cast<std::size_t>(ellipsoid_rows));

    // Prime meridians: radians from degrees, grads or packed DMS.
    const int meridian_rows = each_row(
        "SELECT CAST(code AS INTEGER), longitude, CAST(uom_code AS INTEGER) FROM prime_meridian "
        "WHERE auth_name = 'EPSG';",
        [&](sqlite3_stmt* s) {
            const epsg_code code = sqlite3_column_int64(s, 0);
            ASSERT_EQ(meridians.count(code), 1u) << code;
            const double value = sqlite3_column_double(s, 1);
            const epsg_code unit = sqlite3_column_int64(s, 2);
            // Unit 9105 is scaled by 0.9 and 9110 is unpacked; other units count as degrees. A
            // longitude of 2.5969213 grads becomes 2.33722917 degrees, or about 0.0407923 radians.
            const double degrees = unit == 9105 ? value * 0.9 : unit == 9110 ? test::packed_dms(value) : value;
            const double expected = degrees * pi / 180.0;
            if (expected == 0.0) {
                EXPECT_EQ(meridians.at(code).longitude(), 0.0) << code;
            } else {
                expect_relative(meridians.at(code).longitude(), expected, "meridian " + std::to_string(code));
            }
        });
    EXPECT_GT(meridian_rows, 10);

    // The rest of the dataset arrived too.
    EXPECT_EQ(look.geographic_crs_codes().at("wgs_84"), 4326);
    EXPECT_EQ(look.geocentric_crs_set().count(4978), 1u);
    EXPECT_EQ(look.projected_crs_set().count(32631), 1u);
    EXPECT_EQ(look.conversion_methods().at(16031), 9807);
    EXPECT_EQ(look.greenwich_crs_of().at(4807), 4275);
    EXPECT_EQ(look.parameter_wkt_names().at(8605), "X_Axis_Translation");
    std::string text;
    EXPECT_GT(epsg_database(dataset).version(text), 10.0);
}

// The look-ups by code answer each query with a scan; an index on the
// converted copy keeps the whole-table walks short without changing a row.
void index_crs_table(const std::string& path) {
    sqlite3* db = nullptr;
    // Without the create flag a wrong path fails to open instead of producing an empty database.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Two tests call this on the same shared copy, so the second call must accept indexes that
    // already exist.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE INDEX IF NOT EXISTS test_crs_code ON epsg_coordinatereferencesystem(coord_ref_sys_code);"
                           "CREATE INDEX IF NOT EXISTS test_crs_datum ON epsg_coordinatereferencesystem(datum_code);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(EpsgProjDb, CrsKindsAndDatumsEqualProjDb) {
    index_crs_table(dataset);
    epsg_database reader(dataset);
    ASSERT_TRUE(reader.is_open()) << reader.last_error_text();
    // proj.db's kind and datum; a projected CRS has its base's datum, a
    // compound one that of its horizontal part or of that part's base.
    int mismatched = 0;
    // The left joins keep a CRS whose base or datum is not found. A compound CRS on a geodetic
    // part takes g's datum; on a projected part such as 32631 g is NULL, and COALESCE takes that
    // of the base b.
    const int rows = each_row(
        "SELECT CAST(code AS INTEGER), type, CAST(datum_code AS INTEGER) FROM geodetic_crs WHERE auth_name = 'EPSG' "
        "UNION ALL SELECT CAST(p.code AS INTEGER), 'projected', CAST(g.datum_code AS INTEGER) FROM projected_crs p "
        "LEFT JOIN geodetic_crs g ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code "
        "WHERE p.auth_name = 'EPSG' "
        "UNION ALL SELECT CAST(code AS INTEGER), 'vertical', CAST(datum_code AS INTEGER) FROM vertical_crs "
        "WHERE auth_name = 'EPSG' "
        "UNION ALL SELECT CAST(k.code AS INTEGER), 'compound', CAST(COALESCE(g.datum_code, b.datum_code) AS INTEGER) "
        "FROM compound_crs k LEFT JOIN geodetic_crs g ON g.auth_name = k.horiz_crs_auth_name "
        "AND g.code = k.horiz_crs_code LEFT JOIN projected_crs p ON p.auth_name = k.horiz_crs_auth_name "
        "AND p.code = k.horiz_crs_code LEFT JOIN geodetic_crs b ON b.auth_name = p.geodetic_crs_auth_name "
        "AND b.code = p.geodetic_crs_code WHERE k.auth_name = 'EPSG';",
        [&](sqlite3_stmt* s) {
            const epsg_code code = sqlite3_column_int64(s, 0);
            const std::string kind = column_string(s, 1);
            // A NULL datum reads as 0, so for such a CRS the reader has to answer 0 too.
            const epsg_code datum = sqlite3_column_int64(s, 2);
            const bool same = reader.crs_kind(code) == kind && reader.datum_code_of_crs(code) == datum;
            // Each mismatch is counted but only the first ten are printed, so a general error does
            // not flood the log with thousands of lines.
            if (!same && ++mismatched <= 10) {
                ADD_FAILURE() << code << ": kind " << reader.crs_kind(code) << " vs " << kind << ", datum "
                              << reader.datum_code_of_crs(code) << " vs " << datum;
            }
        });
    EXPECT_GT(rows, 5000);
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(reader.last_error_text(), "");
}

TEST_F(EpsgProjDb, VerticalCrsOfDatumFindsTheOnlyCrs) {
    index_crs_table(dataset);
    epsg_database reader(dataset);
    ASSERT_TRUE(reader.is_open()) << reader.last_error_text();
    // The coordinate systems of the unit and direction table.
    struct system {
        epsg_code cs;
        epsg_code unit;
        const char* direction;
    };
    // The reader is given only the unit and direction, the SQL below only the coordinate system.
    // Agreement therefore proves that the reader maps, for example, 9001 and UP to 6499.
    const system systems[] = {{6499, 9001, "UP"},  {6498, 9001, "DOWN"}, {1030, 9002, "UP"}, {6495, 9002, "DOWN"},
                              {6497, 9003, "UP"},  {1043, 9003, "DOWN"}, {6496, 9095, "UP"}};
    int checked = 0;
    for (const system& sys : systems) {
        // Grouping gives one row per datum with the number of its CRSs in this coordinate system.
        const std::string sql =
            "SELECT MIN(CAST(code AS INTEGER)), CAST(datum_code AS INTEGER), COUNT(*) FROM vertical_crs WHERE "
            "auth_name = 'EPSG' AND coordinate_system_auth_name = 'EPSG' AND coordinate_system_code = '" +
            std::to_string(sys.cs) + "' GROUP BY datum_auth_name, datum_code;";
        each_row(sql.c_str(), [&](sqlite3_stmt* s) {
            const epsg_code datum = sqlite3_column_int64(s, 1);
            // With a count of 1 the minimum is the only code. Several CRSs are ambiguous, and the
            // reader must then answer 0 rather than pick one.
            const epsg_code expected = sqlite3_column_int64(s, 2) == 1 ? sqlite3_column_int64(s, 0) : 0;
            EXPECT_EQ(reader.vertical_crs_of_datum(datum, sys.direction, sys.unit), expected)
                << "datum " << datum << " cs " << sys.cs;
            ++checked;
        });
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace Orv::geo2
