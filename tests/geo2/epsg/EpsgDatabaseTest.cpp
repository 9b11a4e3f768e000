// The EPSG reader's construction and load over the test fixture, the name
// clean-up rule, the version and the rebuild from scripts.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/items/AngleText.h"
#include "tests/geo2/support/EpsgCacheAccess.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2 {
namespace {

constexpr double deg = 3.14159265358979323846 / 180.0;

TEST(EpsgCleanName, Table) {
    struct row {
        const char* prefix;
        const char* name;
        int mode;
        bool result;
        const char* expected;
    };
    const row cases[] = {
        {"", "NAD83 / UTM zone 10N", 0, true, "NAD83_UTM_zone_10N"},
        {"", "NAD83 / UTM zone 10N", 2, true, "nad83_utm_zone_10n"},
        {"", "NAD83 / UTM zone 10N", 4, true, "Nad83_UTM_Zone_10N"},
        {"", "NAD83 / UTM zone 10N", 1, true, "NAD83_UTM_ZONE_10N"},
        {"", "X-axis translation", 4, true, "X_Axis_Translation"},
        {"", "Greenwich", 0, true, "Greenwich"},
        {"", "___", 2, true, ""},
        {"x", "", 2, false, ""},
        {"", "ab_cdef", 4, true, "AB_Cdef"},
        {"", "NAD_1983", 4, true, "NAD_1983"},
        {"", "__lead  and trail__", 0, true, "_lead_and_trail"},
        {"", "ETRS89 + EVRF2007 height", 2, true, "etrs89_+_evrf2007_height"},
        // Bytes of UTF-8 letters become one '_' each run.
        {"", "Hj\xC3\xB6rsey 1955", 2, true, "hj_rsey_1955"},
        {"", "Reseau G\xC3\xA9od\xC3\xA9sique", 4, true, "Reseau_G_OD_Sique"},
        {"GCS_", "WGS 84", 3, true, "GCS_WGS_84"},
        {"D_", "a", 4, true, "D_A"},
    };
    for (const row& r : cases) {
        std::string name = r.name;
        EXPECT_EQ(clean_epsg_name(r.prefix, name, r.mode), r.result) << r.name;
        EXPECT_EQ(name, r.expected) << r.name << " mode " << r.mode;
        EXPECT_EQ(cleaned_epsg_name(r.prefix, r.name, r.mode), r.expected);
        if (r.prefix[0] == '\0') {
            std::string short_form = r.name;
            EXPECT_EQ(clean_epsg_name(short_form, r.mode), r.result);
            EXPECT_EQ(short_form, r.expected);
            EXPECT_EQ(cleaned_epsg_name(r.name, r.mode), r.expected);
        }
    }
}

TEST(EpsgCleanName, ColumnNameString) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT 'WGS 84 / UTM', NULL;", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(column_name_string(s, 0, 1, 2, "p_"), "p_wgs_84_utm");
    EXPECT_EQ(column_name_string(s, 0, 0, 2, "p_"), "WGS 84 / UTM");
    EXPECT_EQ(column_name_string(s, 0, 2, 2, "p_"), "WGS 84 / UTM") << "only the flag 1 cleans";
    EXPECT_EQ(column_name_string(s, 1, 1, 2, "p_"), "") << "NULL reads empty and is not prefixed";
    sqlite3_finalize(s);
    sqlite3_close(db);
}

class EpsgFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dataset = new test::fixture_dataset(); }
    static void TearDownTestSuite() {
        delete dataset;
        dataset = nullptr;
    }
    static test::fixture_dataset* dataset;
};
test::fixture_dataset* EpsgFixture::dataset = nullptr;

TEST_F(EpsgFixture, Construction) {
    const epsg_database reader(dataset->path);
    const epsg_cache_access look(reader);
    EXPECT_TRUE(reader.is_open());
    EXPECT_TRUE(look.loaded());
    EXPECT_FALSE(look.extents_loaded());
    EXPECT_EQ(look.writer_option(), 0);
    EXPECT_EQ(look.writer_precision_level(), 2);
    EXPECT_TRUE(look.prefixes_empty());
    EXPECT_EQ(look.wkt_flavour(), 0);
    EXPECT_EQ(look.name_case(), 0);
    EXPECT_EQ(reader.last_error_text(), "");
    // The method-code sets are constants; a second reader changes nothing.
    const epsg_database second(dataset->path);
    EXPECT_EQ(supported_transformation_methods.size(), 19u);
    EXPECT_EQ(supported_transformation_methods_with_grids.size(), 22u);
}

TEST_F(EpsgFixture, Lookups) {
    const epsg_database reader(dataset->path);
    const epsg_cache_access look(reader);
    const auto units = look.units();
    const auto ellipsoids = look.ellipsoids();
    const auto meridians = look.prime_meridians();

    // Unit types and factors.
    const struct {
        epsg_code code;
        std::int32_t type;
        double factor;
    } unit_cases[] = {
        {9001, 1, 1.0},
        {9002, 1, 0.3048},
        {9102, 2, deg},
        {9105, 2, deg * 0.9},
        {9110, 2, 1.0},  // NULL factors
        {9202, 3, 1e-6},  // "parts per million" is not a rate: its target is unity
        {1029, 4, 31556925.445},
        {1042, 11, 1.0 / 31556925.445},
        {1043, 12, 4.84813681109536e-06 / 31556925.445},
        {1041, 13, 1e-6 / 31556925.445},
        {1026, 11, 1.0},
        {9990, 1, 1.0},  // factor_c 0
        {9991, 0, 1.0},  // an unknown kind
    };
    for (const auto& u : unit_cases) {
        ASSERT_EQ(units.count(u.code), 1u) << u.code;
        const unit_of_measure& unit = units.at(u.code);
        EXPECT_EQ(unit.type(), u.type) << u.code;
        EXPECT_NEAR(unit.factor(), u.factor, std::fabs(u.factor) * 1e-12) << u.code;
        EXPECT_EQ(unit.authority_name(), "EPSG");
        EXPECT_EQ(unit.authority_code(), u.code);
        EXPECT_EQ(unit.alias(), "");
    }
    EXPECT_EQ(units.at(9102).name(), "degree");

    // Unit names are found through their cleaned form (as the look-ups clean).
    const auto unit_codes = look.unit_codes();
    EXPECT_EQ(unit_codes.at("us_survey_foot"), 9003);
    EXPECT_EQ(unit_codes.at("degree_supplier_to_define_representation"), 9122);
    EXPECT_EQ(unit_codes.at("arc_seconds_per_year"), 1043);
    EXPECT_EQ(unit_codes.count("US survey foot"), 0u);

    // Ellipsoids.
    EXPECT_DOUBLE_EQ(ellipsoids.at(7030).a(), 6378137.0);
    EXPECT_NEAR(ellipsoids.at(7030).inverse_flattening(), 298.257223563, 1e-9);
    EXPECT_EQ(ellipsoids.at(7030).name(), "WGS 84");
    EXPECT_EQ(ellipsoids.at(7030).authority_code(), 7030);
    EXPECT_NEAR(ellipsoids.at(7011).inverse_flattening(), 6378249.2 / (6378249.2 - 6356515.0), 1e-9)
        << "from its axes";
    EXPECT_DOUBLE_EQ(ellipsoids.at(7035).inverse_flattening(), 0.0) << "a sphere from equal axes";
    EXPECT_NEAR(ellipsoids.at(7990).a(), 20925646.0 * 0.3048, 1e-6) << "axis in feet";
    EXPECT_EQ(ellipsoids.count(7991), 0u) << "unit not cached";
    const auto ellipsoid_codes = look.ellipsoid_codes();
    EXPECT_EQ(ellipsoid_codes.at("test_ellipsoid"), 7993) << "the later of two names that clean alike";
    EXPECT_EQ(ellipsoid_codes.at("clarke_1880_ign"), 7011);
    EXPECT_EQ(ellipsoid_codes.count("test_ellipsoid_unknown_unit"), 0u);

    // Prime meridians, names cleaned in mode 0.
    const struct {
        epsg_code code;
        const char* name;
        double degrees;
    } meridian_cases[] = {
        {8901, "Greenwich", 0.0},
        {8903, "Paris", 2.5969213 * 0.9},
        {8902, "Lisbon", sexagesimal_dms_to_degrees(-9.0754862)},
        {8990, "Test_grad_meridian", 2.103506253},
    };
    for (const auto& m : meridian_cases) {
        ASSERT_EQ(meridians.count(m.code), 1u) << m.code;
        EXPECT_NEAR(meridians.at(m.code).longitude(), m.degrees * deg, 1e-12) << m.code;
        EXPECT_EQ(meridians.at(m.code).name(), m.name);
        EXPECT_EQ(meridians.at(m.code).authority_code(), m.code);
    }
    EXPECT_NEAR(meridians.at(8902).longitude() / deg, -(9.0 + 7.0 / 60 + 54.862 / 3600), 1e-9);
    EXPECT_EQ(look.prime_meridian_codes().at("test_grad_meridian"), 8990);

    // Datums.
    EXPECT_EQ(look.geodetic_datum_codes().at("world_geodetic_system_1984_ensemble"), 6326);
    EXPECT_EQ(look.geodetic_datum_codes().at("nouvelle_triangulation_francaise_paris"), 6807);
    EXPECT_EQ(look.geodetic_datum_codes().count("mean_sea_level"), 0u);
    EXPECT_EQ(look.vertical_datum_codes().at("mean_sea_level"), 5100);
    EXPECT_EQ(look.geodetic_datum_codes().count("seabed_surface"), 0u) << "engineering datums in neither map";

    // CRSs.
    const auto crs_names = look.crs_names();
    EXPECT_EQ(crs_names.at(0), "");
    EXPECT_EQ(crs_names.at(4807), "NTF (Paris)");
    EXPECT_EQ(crs_names.at(900913), "Google Maps Global Mercator");
    EXPECT_EQ(look.geographic_crs_codes().at("wgs_84"), 4326);
    EXPECT_EQ(look.geographic_crs_set().count(4979), 1u) << "geographic 3D in the set";
    EXPECT_EQ(look.geocentric_crs_codes().at("wgs_84"), 4978);
    EXPECT_EQ(look.geocentric_crs_set().count(4328), 1u) << "WGS 84 (geocentric), deprecated";
    EXPECT_EQ(look.geocentric_crs_codes().count("wgs_84_geocentric"), 0u);
    EXPECT_EQ(look.projected_crs_codes().at("google_maps_global_mercator"), 900913);
    EXPECT_EQ(look.projected_crs_set().count(32631), 1u);
    EXPECT_EQ(look.vertical_crs_codes().at("msl_height"), 5714);
    EXPECT_EQ(look.compound_crs_codes().at("wgs_84_+_msl_height"), 9705);
    EXPECT_EQ(look.compound_crs_set().count(9705), 1u);
    for (const auto& [key, code] : look.geographic_crs_codes()) EXPECT_NE(code, 4979) << key;

    // Longitude rotations: the twins map the same pair.
    EXPECT_EQ(look.greenwich_crs_of().at(4807), 4275);
    EXPECT_EQ(look.rotated_crs_of().at(4275), 4807);
    EXPECT_EQ(look.greenwich_crs_of().at(4803), 4207);
    EXPECT_EQ(look.greenwich_crs_of().size(), 2u);

    // Conversions and methods.
    const auto conversions = look.conversion_methods();
    EXPECT_EQ(conversions.size(), 4u);
    EXPECT_EQ(conversions.at(16031), 9807);
    EXPECT_EQ(conversions.at(19883), 9804);
    EXPECT_EQ(conversions.at(3856), 1024);
    EXPECT_EQ(conversions.count(1193), 0u) << "transformations are not conversions";
    EXPECT_EQ(look.method_names().at(9606), "Position Vector transformation (geog2D domain)");
    EXPECT_EQ(look.method_codes().at("position_vector_transformation_geog2d_domain"), 9606);

    // Parameters.
    EXPECT_EQ(look.parameter_names().at(8605), "X-axis translation");
    EXPECT_EQ(look.parameter_wkt_names().at(8605), "X_Axis_Translation");
    EXPECT_EQ(look.parameter_wkt_names().at(8611), "Scale_Difference");
    EXPECT_EQ(look.parameter_wkt_names().at(8656), "Latitude_AND_Longitude_Difference_File");
}

TEST_F(EpsgFixture, Version) {
    epsg_database reader(dataset->path);
    std::string text = "unchanged";
    EXPECT_DOUBLE_EQ(reader.version(text), 10.076);
    EXPECT_EQ(text, "EPSG Geodetic Database v10.076, Release Date: 2022-08-31");

    reader.close();
    text = "unchanged";
    EXPECT_DOUBLE_EQ(reader.version(text), 0.0);
    EXPECT_EQ(text, "unchanged");
}

TEST(EpsgDatabase, WithoutDataset) {
    const epsg_database empty("");
    const epsg_cache_access look(empty);
    EXPECT_FALSE(empty.is_open());
    EXPECT_FALSE(look.loaded());
    EXPECT_EQ(empty.last_error_text(), "");
    EXPECT_TRUE(look.units().empty());
    EXPECT_EQ(look.datum_aliases().size(), 79u) << "the legacy tables do not need the dataset";

    test::temp_folder folder;
    epsg_database missing(folder.file("absent.sqlite3"));
    const epsg_cache_access look_missing(missing);
    EXPECT_FALSE(missing.is_open());
    EXPECT_FALSE(look_missing.loaded());
    EXPECT_EQ(missing.last_error_text(), "SQLITE_CANTOPEN");
    EXPECT_TRUE(look_missing.units().empty());
    EXPECT_TRUE(look_missing.crs_names().empty());
    EXPECT_FALSE(std::filesystem::exists(folder.file("absent.sqlite3"))) << "read-only: nothing created";

    // A later load retries.
    ASSERT_TRUE(test::epsg_fixture().write_database(folder.file("absent.sqlite3")));
    missing.load();
    EXPECT_TRUE(look_missing.loaded());
    EXPECT_EQ(look_missing.units().count(9001), 1u);
}

TEST(EpsgDatabase, MissingTableLeavesOnlyItsCacheEmpty) {
    test::epsg_dataset_builder builder = test::epsg_fixture();
    test::temp_folder folder;
    const std::string path = folder.file("partial.sqlite3");
    ASSERT_TRUE(builder.write_database(path));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DROP TABLE epsg_primemeridian;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const epsg_database reader(path);
    const epsg_cache_access look(reader);
    EXPECT_TRUE(look.loaded());
    EXPECT_TRUE(look.prime_meridians().empty());
    EXPECT_FALSE(look.ellipsoids().empty());
    EXPECT_FALSE(look.crs_names().empty());
    EXPECT_EQ(reader.last_error_text(), "SQLITE_ERROR");
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EpsgRebuild, FromTheFixtureScript) {
    test::temp_folder folder;
    const std::string script = folder.file("fixture.sql");
    ASSERT_TRUE(test::epsg_fixture().write_script(script));
    const std::string patch = folder.file("patch.sql");
    std::ofstream(patch) << "UPDATE epsg_unitofmeasure SET unit_of_meas_name = 'metre (patched)' WHERE uom_code = 9001;";

    epsg_database rebuilt(folder.file("rebuilt.sqlite3"));
    EXPECT_TRUE(rebuilt.rebuild(script, ""));
    EXPECT_FALSE(rebuilt.is_open());
    rebuilt.load();
    test::fixture_dataset direct;
    const epsg_database reader(direct.path);
    const epsg_cache_access a(rebuilt), b(reader);
    EXPECT_EQ(a.units().size(), b.units().size());
    for (const auto& [code, unit] : b.units()) {
        EXPECT_EQ(a.units().at(code).factor(), unit.factor()) << code;
        EXPECT_EQ(a.units().at(code).type(), unit.type()) << code;
    }
    for (const auto& [code, e] : b.ellipsoids()) {
        EXPECT_EQ(a.ellipsoids().at(code).a(), e.a()) << code;
        EXPECT_EQ(a.ellipsoids().at(code).inverse_flattening(), e.inverse_flattening()) << code;
    }
    for (const auto& [code, m] : b.prime_meridians()) {
        EXPECT_EQ(a.prime_meridians().at(code).longitude(), m.longitude()) << code;
    }
    EXPECT_EQ(a.unit_codes(), b.unit_codes());
    EXPECT_EQ(a.ellipsoid_codes(), b.ellipsoid_codes());
    EXPECT_EQ(a.prime_meridian_codes(), b.prime_meridian_codes());
    EXPECT_EQ(a.geodetic_datum_codes(), b.geodetic_datum_codes());
    EXPECT_EQ(a.vertical_datum_codes(), b.vertical_datum_codes());
    EXPECT_EQ(a.crs_names(), b.crs_names());
    EXPECT_EQ(a.geographic_crs_codes(), b.geographic_crs_codes());
    EXPECT_EQ(a.geocentric_crs_codes(), b.geocentric_crs_codes());
    EXPECT_EQ(a.projected_crs_codes(), b.projected_crs_codes());
    EXPECT_EQ(a.geographic_crs_set(), b.geographic_crs_set());
    EXPECT_EQ(a.greenwich_crs_of(), b.greenwich_crs_of());
    EXPECT_EQ(a.conversion_methods(), b.conversion_methods());
    EXPECT_EQ(a.method_codes(), b.method_codes());
    EXPECT_EQ(a.parameter_wkt_names(), b.parameter_wkt_names());

    // The second script runs on top of the first.
    epsg_database patched(folder.file("patched.sqlite3"));
    EXPECT_TRUE(patched.rebuild(script, patch));
    patched.load();
    EXPECT_EQ(epsg_cache_access(patched).units().at(9001).name(), "metre (patched)");
}

TEST(EpsgRebuild, FailureKeepsTheEarlierDataset) {
    test::temp_folder folder;
    const std::string script = folder.file("fixture.sql");
    ASSERT_TRUE(test::epsg_fixture().write_script(script));
    const std::string bad = folder.file("bad.sql");
    std::ofstream(bad) << "CREATE TABLE x (a);\nINSERT INTO nowhere VALUES (1);\n";
    const std::string target = folder.file("epsg.sqlite3");
    ASSERT_TRUE(test::epsg_fixture().write_database(target));
    const std::string before = file_bytes(target);

    const struct {
        std::string first, second;
    } cases[] = {{bad, ""}, {script, bad}, {folder.file("absent.sql"), ""}, {script, folder.file("absent.sql")}};
    for (const auto& c : cases) {
        epsg_database reader(target);
        ASSERT_TRUE(reader.is_open());
        EXPECT_FALSE(reader.rebuild(c.first, c.second)) << c.first << " + " << c.second;
        EXPECT_FALSE(reader.last_error_text().empty());
        EXPECT_EQ(file_bytes(target), before) << c.first << " + " << c.second;
    }
    // No temporary file is left behind.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
        EXPECT_EQ(entry.path().string().find(".rebuild-"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files, 3u);

    // A folder at the path is never replaced.
    const std::string folder_path = folder.file("a_folder");
    std::filesystem::create_directory(folder_path);
    epsg_database at_folder(folder_path);
    EXPECT_FALSE(at_folder.rebuild(script, ""));
    EXPECT_TRUE(std::filesystem::is_directory(folder_path));
}

TEST(EpsgDatabase, ThreadsShareOneReader) {
    test::fixture_dataset dataset;
    test::temp_folder folder;
    epsg_database reader(folder.file("late.sqlite3"));
    ASSERT_TRUE(test::epsg_fixture().write_database(folder.file("late.sqlite3")));
    // First use (the retried load) and reads race on purpose.
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&reader, t] {
            for (int k = 0; k < 30; ++k) {
                reader.load();
                std::string text;
                reader.version(text);
                if (t % 3 == 0) {
                    auto hold = reader.lock();
                    reader.close();
                    reader.open();
                }
                const epsg_cache_access look(reader);
                (void)look.units().size();
                (void)reader.is_open();
                reader.set_error(t, nullptr, "thread");
                (void)reader.last_error_text();
                // Queries, look-ups and the extents cache filled on first use.
                std::string version;
                (void)reader.find_transformation(4230, 4326, 1296, t % 3, version);
                (void)reader.extent_overlap(1296, 2420);
                degree_area area;
                (void)reader.area_by_name("Earth", area);
                (void)reader.code_by_name(epsg_database::name_map::geographic_crs, "GCS_WGS_84");
                (void)reader.datum_code_of_crs(9705);
                (void)reader.vertical_crs_of_datum(5100, "up", 9001);
                (void)reader.projected_crs_candidates(4326, {9807});
                (void)reader.check_parameters(9601, {{8602, 400.0}}, t % 2);
                (void)reader.unit_code_by_factor(0.3048, nullptr);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(epsg_cache_access(reader).loaded());
    EXPECT_TRUE(reader.is_open());
}

}  // namespace
}  // namespace Orv::geo2
