#include "geo2/db/KdbBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/support/KdbWriter.h"

namespace {

namespace db = Orv::geo2::db;
namespace kdb = OrvTest::kdb;
using Orv::geo2::coordinate_manager;
using kdb::payload_of;

db::record_index index_of(const std::vector<kdb::record>& records) {
    if (records.empty()) return {};
    const kdb::bytes file = kdb::file_of(records);
    std::istringstream in(std::string(file.begin(), file.end()));
    db::read_stream stream(in, file.size());
    return db::read_record_index(stream);
}

kdb::record datum_record(const Orv::geo2::db::kdb_geodetic_datum& d) { return {db::key_geodetic_datum, payload_of(d)}; }

// A shift model registry over a fixed list of models.
struct shift_models {
    explicit shift_models(std::vector<Orv::geo2::shift_model_ptr> models)
        : list([models] { return models; }), registry(&list) {
        registry.load();
    }
    Orv::geo2::shift_model_list list;
    Orv::geo2::shift_model_registry registry;
};

Orv::geo2::shift_model_ptr shift_model(std::int32_t id, std::int32_t method, const std::string& file) {
    auto model = std::make_shared<Orv::geo2::wkt::shift_model_info>();
    model->orv_id = Orv::geo2::uint128_from_int(id);
    model->method_code = method;
    model->grid_file = file;
    return model;
}

TEST(KdbUnitByFactor, FindsTheFirstMatchingRow) {
    const struct {
        double factor;
        std::optional<std::string> abbreviation;
    } cases[] = {
        {1.0, "m"},
        {1852.0, "NM"},
        {1609.347218694437, "miUS"},
        {1609.344, "mi"},
        {1000.0, "km"},
        {0.304800609601219, "ftUS"},
        {1200.0 / 3937.0, "ftUS"},
        {0.3048, "ft"},
        {0.00432222222, "pc"},
        {1.0 / 72.0 * 0.0254 * 6.0, std::nullopt},  // a pica of 1/6 inch is not the row
        {0.00035277778, "pt"},
        {0.0042333, std::nullopt},
        {0.3048 * (1.0 + 1e-11), std::nullopt},
        {0.0, std::nullopt},
        {-1.0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db::unit_by_factor(c.factor), c.abbreviation) << c.factor;
    }
}

TEST(KdbReadOrigin, LongitudeFirstInRadians) {
    const Orv::geo2::geographic_origin origin =
        db::read_origin(kdb::dms(52, 30, 0.0F, 'S'), kdb::dms(3, 0, 0.0F, 'W'));
    EXPECT_NEAR(origin.longitude, -3.0 * M_PI / 180.0, 1e-15);
    EXPECT_NEAR(origin.latitude, -52.5 * M_PI / 180.0, 1e-15);
}

// A unit the library predefines is replaced by its predefined form; another
// keeps the record's name and the abbreviation of its row.
TEST(KdbBuildLinearUnit, RecordFactorNameAndAlias) {
    using Orv::geo2::unit_of_measure;
    const unit_of_measure odd = [] {
        unit_of_measure u(0.0042333, 0);
        u.set_name("Odd");
        return u;
    }();
    const unit_of_measure chain = [] {
        unit_of_measure u(20.1168, 0);
        u.set_name("Gunter's chain");
        u.set_alias("ch");
        return u;
    }();
    const struct {
        const char* what;
        std::vector<kdb::record> records;
        unit_of_measure expected;
    } cases[] = {
        {"no record", {}, unit_of_measure::meter()},
        {"factor 0 is ignored", {{db::key_linear_unit, payload_of(kdb::linear_unit("Nothing", 0.0))}},
         unit_of_measure::meter()},
        {"feet", {{db::key_linear_unit, payload_of(kdb::linear_unit("International Feet", 0.3048))}},
         unit_of_measure::foot()},
        {"a row the library does not predefine", {{db::key_linear_unit, payload_of(kdb::linear_unit("Gunter's chain", 20.1168))}},
         chain},
        {"no row", {{db::key_linear_unit, payload_of(kdb::linear_unit("Odd", 0.0042333))}}, odd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        coordinate_manager manager;
        db::build_linear_unit(index_of(c.records), &manager);
        EXPECT_DOUBLE_EQ(manager.linear_unit.factor(), c.expected.factor());
        EXPECT_EQ(manager.linear_unit.type(), c.expected.type());
        EXPECT_EQ(manager.linear_unit.name(), c.expected.name());
        EXPECT_EQ(manager.linear_unit.alias(), c.expected.alias());
        EXPECT_EQ(manager.linear_unit.authority_code(), c.expected.authority_code());
    }
    db::build_linear_unit(index_of({}), nullptr);
}

TEST(KdbBuildAngularUnit, Degrees) {
    coordinate_manager manager;
    db::build_angular_unit(index_of({}), &manager);
    EXPECT_DOUBLE_EQ(manager.angular_unit.factor(), 0.017453292519943295);
    EXPECT_EQ(manager.angular_unit.type(), 2);
}

std::vector<std::string> datum_names(const coordinate_manager& manager) {
    std::vector<std::string> names;
    for (const auto& d : manager.datums()) names.push_back(d.name());
    return names;
}

TEST(KdbBuildDatums, NumberingFillsTheListUpToTheFirstGap) {
    const struct {
        const char* what;
        std::vector<int> numbers;
        std::vector<std::string> names;
        std::string current;
        std::string secondary;
    } cases[] = {
        {"1, 2 and 4 of three", {1, 2, 4}, {"D1", "D2"}, "D1", "D2"},
        {"1 and 3 only", {1, 3}, {"D1"}, "D1", ""},
        {"file order does not matter", {2, 1}, {"D1", "D2"}, "D1", "D2"},
        {"0 and negative skipped", {0, -1, 1}, {"D1"}, "D1", ""},
        {"no datum 1", {2, 3, 3}, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kdb::record> records;
        for (int n : c.numbers) records.push_back(datum_record(kdb::datum(n, "D" + std::to_string(n) + "  \t")));
        coordinate_manager manager;
        db::build_datums(index_of(records), &manager, {});
        EXPECT_EQ(datum_names(manager), c.names);
        EXPECT_EQ(manager.current_datum_name(), c.current);
        const std::int32_t secondary = manager.secondary_datum_index();
        EXPECT_EQ(secondary < 0 ? std::string() : manager.datum_name(secondary), c.secondary);
    }
}

TEST(KdbBuildDatums, AxisUnitAndFlattening) {
    const struct {
        const char* what;
        double axis;
        double factor;
        double inverse_flattening;
        double expected_axis;    // metres
        double expected_factor;  // of the ellipsoid's unit
        double expected_inverse_flattening;
    } cases[] = {
        {"kilometres kept", 6378.137, 1000.0, 298.257223563, 6378137.0, 1000.0, 298.257223563},
        {"axis in metres with factor 1000 falls back", 6378137.0, 1000.0, 298.257223563, 6378137.0, 1.0,
         298.257223563},
        {"far axis falls back", 5000000.0, 1.0, 298.3, 5000000.0, 1.0, 298.3},
        {"inverse flattening 300 kept", 6378137.0, 1.0, 300.0, 6378137.0, 1.0, 300.0},
        {"0 a sphere", 6378137.0, 1.0, 0.0, 6378137.0, 1.0, 0.0},
        {"330 a sphere", 6378137.0, 1.0, 330.0, 6378137.0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = kdb::datum(1, "D", "Ell  ");
        d.semi_major_axis = c.axis;
        d.axis_unit = c.factor;
        d.inverse_flattening = c.inverse_flattening;
        coordinate_manager manager;
        db::build_datums(index_of({datum_record(d)}), &manager, {});
        ASSERT_EQ(manager.datums().size(), 1U);
        const auto& e = manager.datums()[0].ellipsoid();
        EXPECT_EQ(e.name(), "Ell");
        EXPECT_NEAR(e.a(), c.expected_axis, 1e-6);
        EXPECT_DOUBLE_EQ(e.unit().factor(), c.expected_factor);
        EXPECT_NEAR(e.inverse_flattening(), c.expected_inverse_flattening, 1e-9);
    }
}

TEST(KdbBuildDatums, ReferenceKindNames) {
    const shift_models models({shift_model(41, 9613, "FLHPGN"), shift_model(42, 9613, "conus")});
    const db::model_registries registries{&models.registry, nullptr};
    const struct {
        const char* what;
        const char* name;
        std::int16_t code;
        std::int16_t kind;
        const char* expected;
    } cases[] = {
        {"kind 3", "NAD83", 0, 3, "NAD83 (HARN)"},
        {"already HARN in another case", "NAD83 (harn)", 0, 3, "NAD83 (harn)"},
        {"kind 0 from an hpgn model", "NAD83", 41, 0, "NAD83 (HARN)"},
        {"kind 0 from a NADCON model", "NAD83", 42, 0, "NAD83"},
        {"unknown model", "NAD83", 43, 0, "NAD83"},
        {"kind 3 with a model code stays 3", "NAD83", 42, 3, "NAD83 (HARN)"},
        {"Paris meridian", "NTF", 8903, 8900, "NTF (Paris)"},
        {"Paris already named", "NTF (paris)", 8903, 8900, "NTF (paris)"},
        {"Greenwich adds nothing", "WGS84", 8901, 8900, "WGS84"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = kdb::datum(1, c.name);
        d.reference_code = c.code;
        d.reference_kind = c.kind;
        coordinate_manager manager;
        db::build_datums(index_of({datum_record(d)}), &manager, registries);
        ASSERT_EQ(manager.datums().size(), 1U);
        EXPECT_EQ(manager.datums()[0].name(), c.expected);
        if (c.kind == 8900 && c.code == 8903) {
            EXPECT_NEAR(manager.datums()[0].meridian().longitude(), 2.33722917 * M_PI / 180.0, 1e-8);
        }
    }
}

TEST(KdbBuildHarnDatums, BaseDatumNadconAndNullToWgs84) {
    auto model = shift_model(41, 9613, "flhpgn");
    model->orv_id_is_number = true;
    const shift_models models({model});
    const db::model_registries registries{&models.registry, nullptr};
    auto harn = kdb::datum(1, "NAD83", "GRS 1980");
    harn.reference_code = 41;
    auto unknown = kdb::datum(2, "NAD27");
    unknown.reference_code = 99;  // no such model: not a HARN datum
    const auto index = index_of({datum_record(harn), datum_record(unknown)});
    coordinate_manager manager;
    db::build_datums(index, &manager, registries);
    db::build_harn_datums(index, &manager, registries);

    EXPECT_EQ(datum_names(manager), (std::vector<std::string>{"NAD83 (HARN)", "NAD27", "NAD83", "WGS 84"}));
    const Orv::geo2::geodetic_datum* base = manager.find_datum("NAD83");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->ellipsoid().name(), "GRS 1980");
    const auto* null_link = manager.find_transformation_definition("WGS 84", "NAD83");
    ASSERT_NE(null_link, nullptr);
    ASSERT_NE(null_link->transformation(), nullptr);
    EXPECT_TRUE(null_link->transformation()->is_null());
    const auto* nadcon = manager.find_transformation_definition("NAD83", "NAD83 (HARN)");
    ASSERT_NE(nadcon, nullptr);
    EXPECT_EQ(nadcon->authority_name(), "ORV");
    EXPECT_EQ(nadcon->authority_code(), 41);

    // A second pass adds neither the base nor WGS 84 again.
    db::build_harn_datums(index, &manager, registries);
    EXPECT_EQ(manager.datums().size(), 4U);
}

TEST(KdbShiftModelAuthority, ByKind) {
    auto own = shift_model(41, 9615, "a.gsb");
    own->orv_id_is_number = true;
    own->transform_code = 1313;
    auto epsg = shift_model(42, -1, "b.gsb");
    epsg->transform_code = 1313;
    auto bare = shift_model(43, -1, "c.gsb");
    bare->transform_code = -1;
    auto unset = shift_model(-1, 9615, "d.gsb");
    const struct {
        const char* what;
        std::int32_t kind;
        const Orv::geo2::wkt::shift_model_info* model;
        const char* name;
        std::int32_t code;
    } cases[] = {
        {"kind 0 the method", 0, own.get(), "EPSG", 9615},
        {"kind 0 without method the id", 0, bare.get(), "ORV", 43},
        {"kind 1 own model", 1, own.get(), "ORV", 41},
        {"kind 1 the transformation", 1, epsg.get(), "EPSG", 1313},
        {"kind 1 without code the id", 1, bare.get(), "ORV", 43},
        {"kind 2 the id as EPSG", 2, bare.get(), "EPSG", 43},
        {"other kind", 3, own.get(), "", -1},
        {"no model", 1, nullptr, "", -1},
        {"unset id", 0, unset.get(), "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Orv::geo2::authority a = db::authority_from_shift_model(c.kind, c.model);
        EXPECT_EQ(a.name(), c.name);
        EXPECT_EQ(a.code(), c.code);
    }
}

TEST(KdbBuildEngineeringDatum, DefinitionAndNaming) {
    const struct {
        const char* what;
        std::int32_t definition;
        const char* record_name;
        const char* projection_name;  // given to the manager before the build
        const char* expected;         // null: no engineering datum
    } cases[] = {
        {"on a projected system", 1001, "Local Construction Grid", "UTM zone 31N",
         "ED50 / UTM zone 31N + Local Construction Grid"},
        {"without a projection name", 1001, "Local Construction Grid ", "", "Local Construction Grid"},
        {"another name is kept", 1002, "Site grid  ", "UTM zone 31N", "Site grid"},
        {"unknown definition", 1003, "Local Construction Grid", "UTM zone 31N", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = kdb::engineering_datum(c.record_name);
        e.definition = c.definition;
        coordinate_manager manager;
        db::build_datums(index_of({datum_record(kdb::datum(1, "ED50"))}), &manager, {});
        manager.set_name(coordinate_manager::component_projection, c.projection_name);
        db::build_engineering_datum(index_of({{db::key_engineering_datum, payload_of(e)}}), &manager);
        EXPECT_EQ(manager.get_name(coordinate_manager::component_engineering, false), c.expected ? c.expected : "");
    }
}

TEST(KdbInit, WarnsOfEmptyRegistriesAndBuildsTheDatums) {
    coordinate_manager manager;
    testing::internal::CaptureStderr();
    db::init(index_of({datum_record(kdb::datum(1, "ED50", "International 1924"))}), &manager, false, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Orv::geo2::db::init: Encountered empty shift_model_list object.\n"
              "Orv::geo2::db::init: Encountered empty geoid_model_list object.\n");
    EXPECT_EQ(manager.current_datum_name(), "ED50");
    EXPECT_EQ(manager.angular_unit.type(), 2);

    const shift_models models({shift_model(41, 9613, "conus")});
    testing::internal::CaptureStderr();
    db::init(index_of({}), nullptr, true, {&models.registry, nullptr});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Orv::geo2::db::init: Encountered empty geoid_model_list object.\n");
}

}  // namespace
