#include "geo2/db/KdbBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/support/KdbWriter.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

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
    model->transform_code = -1;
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

namespace {

using Orv::geo2::transformation_matrix;
using Orv::geo2::transformation_matrix_epoch;

kdb::record transformation_record(const db::kdb_datum_transformation& t) {
    return {db::key_datum_transformation, payload_of(t)};
}

// The datums ED50 (1) and WGS 84 (2), then the given records built.
coordinate_manager built(std::vector<kdb::record> records, const db::model_registries& registries = {},
                         std::vector<std::string> names = {"ED50", "WGS 84"}) {
    for (std::size_t i = 0; i < names.size(); ++i)
        records.push_back(datum_record(kdb::datum(static_cast<std::int32_t>(i + 1), names[i])));
    const auto index = index_of(records);
    coordinate_manager manager;
    db::build_datums(index, &manager, registries);
    db::build_transformation(index, &manager, registries);
    return manager;
}

TEST(KdbBuildTransformation, RecordChoice) {
    auto first = kdb::datum_transformation();
    first.source = 0;
    auto second = kdb::datum_transformation();
    second.tx = 5.0;
    auto past = kdb::datum_transformation();
    past.target = 7;
    const struct {
        const char* what;
        std::vector<db::kdb_datum_transformation> records;
        std::optional<double> tx;  // of the definition ED50 -> WGS 84
    } cases[] = {
        {"datum number 0 skipped for the next", {first, second}, 5.0},
        {"a number past the list gives ?? and is skipped", {past}, std::nullopt},
        {"past the list, then a good one", {past, second}, 5.0},
        {"only the first usable record counts", {kdb::datum_transformation(), second}, -87.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kdb::record> records;
        for (const auto& r : c.records) records.push_back(transformation_record(r));
        const coordinate_manager manager = built(records);
        const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
        ASSERT_EQ(link != nullptr, c.tx.has_value());
        if (!c.tx) {
            EXPECT_TRUE(manager.transformation_definitions().empty());
            continue;
        }
        const auto* m = dynamic_cast<const transformation_matrix*>(link->transformation());
        ASSERT_NE(m, nullptr);
        EXPECT_DOUBLE_EQ(m->translations().x, *c.tx);
    }
}

// Which matrix the rotation point and the epochs give.
TEST(KdbBuildTransformation, MatrixKinds) {
    auto absent_point = kdb::rotation_point();
    absent_point.present = 0;
    auto early = kdb::transformation_epochs();
    early.reference_epoch = 1899.5;
    auto mode3 = kdb::transformation_epochs();
    mode3.mode = 3;
    auto mode4 = kdb::transformation_epochs();
    mode4.mode = 4;
    auto other_pair = kdb::transformation_epochs();
    other_pair.target = 3;
    const kdb::record point{db::key_rotation_point, payload_of(kdb::rotation_point())};
    const kdb::record no_point{db::key_rotation_point, payload_of(absent_point)};
    const kdb::record rates{db::key_transformation_rates, payload_of(kdb::transformation_rates())};
    const auto epochs = [](const db::kdb_transformation_epochs& e) {
        return kdb::record{db::key_transformation_epochs, payload_of(e)};
    };
    const Orv::vertex<double> origin{};
    const Orv::vertex<double> p{3904000.0, 300000.0, 5014000.0};
    const struct {
        const char* what;
        std::vector<kdb::record> records;
        bool time_dependent;
        Orv::vertex<double> point;
        std::int32_t mode;
        double reference_epoch;
        double coordinate_epoch;
        double rate_tz;
    } cases[] = {
        {"plain", {}, false, origin, 0, 0, 0, 0},
        {"point present", {point}, false, p, 0, 0, 0, 0},
        {"point not present", {no_point}, false, origin, 0, 0, 0, 0},
        {"epochs and rates", {epochs(kdb::transformation_epochs()), rates}, true, origin, 1, 2010.0, 2020.5, -1.9},
        // The point stays with the epochs: rotating about the origin instead is metres off.
        {"point with epochs", {point, epochs(kdb::transformation_epochs()), rates}, true, p, 1, 2010.0, 2020.5, -1.9},
        {"first epoch before 1900", {epochs(early), rates}, true, origin, 0, 0, 0, 0},
        {"mode 3 repeats the first epoch", {epochs(mode3), rates}, true, origin, 3, 2010.0, 2010.0, -1.9},
        {"epochs without rates are not read", {epochs(kdb::transformation_epochs())}, false, origin, 0, 0, 0, 0},
        {"mode 4 is ignored", {epochs(mode4), rates}, false, origin, 0, 0, 0, 0},
        {"epochs of another pair", {epochs(other_pair), rates}, false, origin, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<kdb::record> records = c.records;
        records.push_back(transformation_record(kdb::datum_transformation()));
        const coordinate_manager manager = built(records);
        const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
        ASSERT_NE(link, nullptr);
        const auto* m = dynamic_cast<const transformation_matrix*>(link->transformation());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->is_time_dependent(), c.time_dependent);
        EXPECT_EQ(m->evaluation_point(), c.point);
        EXPECT_EQ(link->authority_name(), "");
        EXPECT_EQ(link->authority_code(), -1);
        if (const auto* e = dynamic_cast<const transformation_matrix_epoch*>(m)) {
            EXPECT_EQ(e->epoch_mode(), c.mode);
            EXPECT_DOUBLE_EQ(e->reference_epoch(), c.reference_epoch);
            EXPECT_DOUBLE_EQ(e->coordinate_epoch(), c.coordinate_epoch);
            EXPECT_DOUBLE_EQ(e->translation_rate().z, c.rate_tz);
        }
    }
}

TEST(KdbBuildTransformation, RotationUnits) {
    const struct {
        std::int32_t code;
        double factor;
        std::int32_t authority_code;
    } cases[] = {{0, 4.84813681109536e-06, 9104},
                 {1, 1e-6, 9109},
                 // An untyped unit of factor 1, which the matrix's unit check takes as the radian.
                 {2, 1.0, 9101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto t = kdb::datum_transformation();
        t.rotation_unit = c.code;
        t.rx = 1.0;
        const coordinate_manager manager = built({transformation_record(t)});
        const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
        ASSERT_NE(link, nullptr);
        const auto* m = dynamic_cast<const transformation_matrix*>(link->transformation());
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(std::fabs(m->angular_unit().factor()), c.factor, c.factor * 1e-12);
        EXPECT_EQ(m->angular_unit().authority_code(), c.authority_code);
    }
}

TEST(KdbBuildTransformation, IdentityOnlyBetweenUnjoinedDatums) {
    auto zero = kdb::datum_transformation();
    zero.tx = zero.ty = zero.tz = 0.0;
    {
        const coordinate_manager manager = built({transformation_record(zero)});
        const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
        ASSERT_NE(link, nullptr);
        const auto* m = dynamic_cast<const transformation_matrix*>(link->transformation());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->translations(), (Orv::vertex<double>{}));
        EXPECT_EQ(link->authority_code(), -1);
    }
    // Joined already: the HARN datum's null definition from WGS 84 to its base.
    auto harn = kdb::datum(1, "NAD83", "GRS 1980");
    harn.reference_kind = 3;
    std::vector<kdb::record> records{datum_record(harn), datum_record(kdb::datum(2, "WGS 84"))};
    auto back = zero;
    back.source = 2;
    back.target = 1;
    records.push_back(transformation_record(back));
    const auto index = index_of(records);
    coordinate_manager manager;
    db::build_datums(index, &manager, {});
    db::build_harn_datums(index, &manager, {});
    manager.add_transformation_definition("WGS 84", "NAD83 (HARN)",
                                          std::make_unique<Orv::geo2::null_transformation>(0x1011));
    const std::size_t before = manager.transformation_definitions().size();
    db::build_transformation(index, &manager, {});
    EXPECT_EQ(manager.transformation_definitions().size(), before);
}

TEST(KdbBuildTransformation, NadconAndHarnRules) {
    const shift_models models({shift_model(30, 9613, "conus"), shift_model(31, 9613, "flhpgn")});
    const db::model_registries registries{&models.registry, nullptr};
    auto nadcon = kdb::datum_transformation();
    nadcon.shift_model_id = 30;
    auto harn = kdb::datum_transformation();
    harn.shift_model_id = 31;
    const struct {
        const char* what;
        db::kdb_datum_transformation record;
        std::vector<std::string> names;
        std::string source;
        std::string target;
    } cases[] = {
        {"NAD83 to NAD27 swapped", nadcon, {"NAD83", "NAD27"}, "NAD27", "NAD83"},
        {"to NAD83 (1986) when held", nadcon, {"NAD83", "NAD27", "NAD83 (1986)"}, "NAD27", "NAD83 (1986)"},
        {"HARN from its base", harn, {"NAD83", "NAD83 (HARN)"}, "NAD83", "NAD83 (HARN)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const coordinate_manager manager = built({transformation_record(c.record)}, registries, c.names);
        const auto* link = manager.find_transformation_definition(c.source, c.target);
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->transformation(), nullptr);
        EXPECT_EQ(link->transformation()->method_code(), 9613);
        if (c.record.shift_model_id == 31) {
            EXPECT_EQ(manager.datums().size(), 3U);  // NAD83 exists, WGS 84 added
            const auto* null_link = manager.find_transformation_definition("WGS 84", "NAD83");
            ASSERT_NE(null_link, nullptr);
            EXPECT_TRUE(null_link->transformation()->is_null());
        }
    }
}

TEST(KdbBuildTransformation, NorwayVariantsAndMolodensky) {
    const shift_models models({shift_model(1, 1450, ""), shift_model(101, 8653, ""), shift_model(201, 1612, "")});
    const db::model_registries registries{&models.registry, nullptr};
    for (const std::int32_t id : {1, 101, 201}) {
        SCOPED_TRACE(id);
        auto t = kdb::datum_transformation();
        t.shift_model_id = id;
        const coordinate_manager manager = built({transformation_record(t)}, registries);
        const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
        ASSERT_NE(link, nullptr);
        const Orv::geo2::norway_offshore_transformation expected(id == 1 ? 0 : id == 101 ? 1 : 2);
        EXPECT_EQ(link->transformation()->method_name(), expected.method_name());
        EXPECT_EQ(link->authority_name(), "ORV");
        EXPECT_EQ(link->authority_code(), id);
    }
    auto molodensky = kdb::datum_transformation();
    molodensky.shift_type = 11;
    const coordinate_manager manager = built({transformation_record(molodensky)});
    const auto* link = manager.find_transformation_definition("ED50", "WGS 84");
    ASSERT_NE(link, nullptr);
    EXPECT_NE(dynamic_cast<const Orv::geo2::transformation_geographic*>(link->transformation()), nullptr);
}

}  // namespace

namespace {

// The parameter records of every projection family, as the writer makes them.
std::vector<kdb::record> parameter_records() {
    return {
        {db::key_transverse_mercator, payload_of(kdb::transverse_mercator())},
        {db::key_single_origin, payload_of(kdb::single_origin())},
        {db::key_conic, payload_of(kdb::conic())},
        {db::key_oblique_mercator, payload_of(kdb::oblique_mercator())},
        {db::key_tangent_plane, payload_of(kdb::tangent_plane())},
        {db::key_azimuthal, payload_of(kdb::azimuthal())},
        {db::key_equidistant_cylindrical, payload_of(kdb::equidistant_cylindrical())},
    };
}

coordinate_manager with_projection(std::int32_t type, std::vector<kdb::record> records,
                                   const db::kdb_geodetic_datum& datum = kdb::datum(1, "WGS 84")) {
    records.push_back({db::key_projection, payload_of(kdb::projection(type, "Grid  "))});
    records.push_back(datum_record(datum));
    const auto index = index_of(records);
    coordinate_manager manager;
    db::build_angular_unit(index, &manager);
    db::build_datums(index, &manager, {});
    db::build_projection(index, &manager, {});
    return manager;
}

TEST(KdbBuildProjection, EveryTypeWithItsMethod) {
    const struct {
        std::int32_t type;
        std::int32_t method;
    } cases[] = {
        {1, 9807},  {2, 9807},  {3, 9807},  {4, 9807},  {23, 9808},  {5, 9801},   {20, 9826},
        {8, 9806},  {6, 9802},  {21, 9803}, {22, 1051}, {19, 9822},  {7, 1044},   {11, 9811},
        {17, 9818}, {18, 9820}, {10, 9810}, {14, 9809}, {13, 9812},  {9, 9815},   {12, 9995},
        {15, 1029}, {16, 1029}, {1000, 9825},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const coordinate_manager manager = with_projection(c.type, parameter_records());
        const Orv::geo2::map_projection* p = manager.get_map_projection();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->method_code(), c.method);
        EXPECT_EQ(p->authority_name(), "EPSG");
        EXPECT_EQ(p->authority_code(), c.method);
        EXPECT_EQ(p->name(), "Grid");
        EXPECT_EQ(manager.get_name(coordinate_manager::component_projection, false), "Grid");
    }
}

TEST(KdbBuildProjection, VariantsAndMissingRecords) {
    auto mercator_a = kdb::single_origin();
    mercator_a.latitude_origin = kdb::dms(0, 0, 0.0F, 'N');
    mercator_a.scale_factor = 0.9996;
    auto mercator_unit_scale = kdb::single_origin();
    mercator_unit_scale.scale_factor = 1.0;
    auto stereo = kdb::azimuthal();
    stereo.standard_parallel = kdb::dms(0, 0, 0.0F, 'N');
    auto polar_b = kdb::azimuthal();
    polar_b.scale_factor = 1.0;
    auto hotine_90 = kdb::oblique_mercator();
    hotine_90.azimuth = 90.0;
    const struct {
        const char* what;
        std::int32_t type;
        std::vector<kdb::record> records;
        std::optional<std::int32_t> method;
    } cases[] = {
        {"Mercator at latitude 0 is variant A", 7, {{db::key_single_origin, payload_of(mercator_a)}}, 9804},
        {"Mercator of scale 1 is variant A", 7, {{db::key_single_origin, payload_of(mercator_unit_scale)}}, 9804},
        {"standard parallel 0 is stereographic", 10, {{db::key_azimuthal, payload_of(stereo)}}, 9809},
        {"polar of scale 1 is variant B", 10, {{db::key_azimuthal, payload_of(polar_b)}}, 9829},
        {"Hotine B at azimuth 90", 9, {{db::key_oblique_mercator, payload_of(hotine_90)}}, 9814},
        {"plate carree needs no record", 1000, {}, 9825},
        {"type 5 without its record", 5, {{db::key_single_origin, payload_of(kdb::single_origin())}}, std::nullopt},
        {"unknown type", 24, parameter_records(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const coordinate_manager manager = with_projection(c.type, c.records);
        const Orv::geo2::map_projection* p = manager.get_map_projection();
        ASSERT_EQ(p != nullptr, c.method.has_value());
        if (p) { EXPECT_EQ(p->method_code(), *c.method); }
    }
}

TEST(KdbBuildProjection, SphereRule) {
    auto sphere = kdb::datum(1, "Sphere");
    // Within 1e-4 of the record's radius: the datum's own sphere is kept.
    sphere.semi_major_axis = 6371007.00005;
    sphere.inverse_flattening = 0.0;
    auto other_sphere = sphere;
    other_sphere.semi_major_axis = 6370997.0;
    const struct {
        const char* what;
        db::kdb_geodetic_datum datum;
        double radius;  // the projection's sphere radius parameter
    } cases[] = {
        {"on an ellipsoid the record's radius", kdb::datum(1, "WGS 84"), 6371007.0},
        {"on that sphere nothing is set", sphere, 6371007.00005},
        {"on another sphere the record's radius", other_sphere, 6371007.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const coordinate_manager manager = with_projection(15, parameter_records(), c.datum);
        const Orv::geo2::map_projection* p = manager.get_map_projection();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->auxiliary_sphere_radius(), c.radius);
    }
}

}  // namespace

namespace {

TEST(KdbBuildVerticalDatum, FixedOffsetAndWhatEndsIt) {
    auto offset = kdb::vertical_datum(0, "");
    auto nothing = offset;
    nothing.settings.verticalOffset = 0.0;
    auto unknown_datum = offset;
    unknown_datum.settings.heightDatum = 7;
    const struct {
        const char* what;
        db::kdb_vertical_datum record;
        bool built;
    } cases[] = {
        {"a fixed offset", offset, true},
        {"no model and no offset", nothing, false},
        {"a datum the manager does not hold", unknown_datum, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        coordinate_manager manager;
        db::init(index_of({datum_record(kdb::datum(1, "ED50")), {db::key_vertical_datum, payload_of(c.record)}}),
                 &manager, false, {});
        const Orv::geo2::vertical_datum* vertical = manager.find_vertical_datum_by_datum_name("ED50");
        ASSERT_EQ(vertical != nullptr, c.built);
        const std::string component = manager.get_name(coordinate_manager::component_vertical, false);
        if (!vertical) {
            EXPECT_EQ(component, "");
            continue;
        }
        EXPECT_NE(manager.find_fixed_height_offset("ED50", 0.25), nullptr);
        std::string name = vertical->name();
        name.erase(name.find_last_not_of(" \t") + 1);
        EXPECT_EQ(component, name);
    }
}

}  // namespace

namespace {

std::string degrees_text(double degrees) {
    std::ostringstream out;
    out.precision(17);
    out << degrees;
    return out.str();
}

// Projections built from records against the same projection made by hand
// (exactly) and against cs2cs on the equivalent PROJ definition (to 1 mm),
// over a fixed-seed sample inside the projection's zone.
TEST(KdbBuildProjection, AgreesWithHandBuiltAndCs2cs) {
    using Orv::geo2::datum_ellipsoid;
    using Orv::geo2::geographic_origin;
    using Orv::geo2::grid_origin;
    const auto tm = kdb::transverse_mercator();
    const auto lcc = kdb::conic();
    const datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563);
    const geographic_origin tm_origin = db::read_origin(tm.latitude_origin, tm.central_meridian);
    const geographic_origin lcc_origin = db::read_origin(lcc.latitude_origin, lcc.longitude_origin);
    const Orv::geo2::transverse_mercator tm_by_hand(wgs84, tm_origin, {tm.false_easting, tm.false_northing},
                                                    tm.scale_factor);
    const Orv::geo2::lambert_conic_conformal_2sp lcc_by_hand(
        wgs84, lcc_origin, {lcc.false_easting, lcc.false_northing}, lcc.scale_factor,
        DmsToRadians(lcc.standard_parallel_1), DmsToRadians(lcc.standard_parallel_2));
    const struct {
        const char* what;
        std::int32_t type;
        const Orv::geo2::map_projection* by_hand;
        std::string proj;
        double lon0, lon1, lat0, lat1;  // degrees
    } cases[] = {
        {"transverse Mercator", 1, &tm_by_hand,
         "+proj=tmerc +lat_0=" + degrees_text(DmsToDegrees(tm.latitude_origin)) +
             " +lon_0=" + degrees_text(DmsToDegrees(tm.central_meridian)) + " +k=0.9996 +x_0=500000 +y_0=0",
         0.0, 6.0, -80.0, 84.0},
        {"two-parallel Lambert", 6, &lcc_by_hand,
         "+proj=lcc +lat_1=" + degrees_text(DmsToDegrees(lcc.standard_parallel_1)) +
             " +lat_2=" + degrees_text(DmsToDegrees(lcc.standard_parallel_2)) +
             " +lat_0=" + degrees_text(DmsToDegrees(lcc.latitude_origin)) +
             " +lon_0=" + degrees_text(DmsToDegrees(lcc.longitude_origin)) + " +x_0=649328 +y_0=5400088.438",
         2.5, 6.5, 49.4, 51.6},
    };
    const bool have_cs2cs = OrvTest::ToolAvailable("cs2cs");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const coordinate_manager manager = with_projection(c.type, parameter_records());
        const Orv::geo2::map_projection* built_projection = manager.get_map_projection();
        ASSERT_NE(built_projection, nullptr);
        std::mt19937 random(123);
        std::uniform_real_distribution<double> lon(c.lon0, c.lon1);
        std::uniform_real_distribution<double> lat(c.lat0, c.lat1);
        std::vector<Orv::vertex<double>> grid;
        std::ostringstream input;
        input.precision(15);
        for (int i = 0; i < 300; ++i) {
            const double x = lon(random);
            const double y = lat(random);
            input << x << ' ' << y << " 0\n";
            const Orv::vertex<double> p{x * M_PI / 180.0, y * M_PI / 180.0, 0.0};
            Orv::vertex<double> out{};
            Orv::vertex<double> expected{};
            built_projection->apply(out, p);
            c.by_hand->apply(expected, p);
            EXPECT_EQ(out, expected) << x << " " << y;
            grid.push_back(out);
        }
        if (!have_cs2cs) continue;
        const auto rows = OrvTest::RunToolOnLines(
            "cs2cs -f %.6f +proj=longlat +datum=WGS84 +no_defs +to " + c.proj + " +datum=WGS84 +units=m +no_defs",
            input.str());
        ASSERT_EQ(rows.size(), grid.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_GE(rows[i].size(), 2U);
            worst = std::max({worst, std::fabs(rows[i][0] - grid[i].x), std::fabs(rows[i][1] - grid[i].y)});
        }
        EXPECT_LT(worst, 1e-3);
    }
    if (!have_cs2cs) OrvTest::SkipOrFailUnderCi("no cs2cs (package proj-bin)");
}

}  // namespace

namespace {

// The Irish polynomial goes from the TM65/TM75 side, the matrix turned with it.
TEST(KdbBuildTransformation, IrishPolynomialSwap) {
    const struct {
        const char* what;
        std::vector<std::string> names;  // datums 1 and 2
        std::string source;
        std::string target;
        double tx;  // of the polynomial's matrix
    } cases[] = {
        {"towards TM75: swapped and inverted", {"ETRS89", "TM75"}, "TM75", "ETRS89", 87.0},
        {"towards tm65 in any case", {"ETRS89", "tm65"}, "tm65", "ETRS89", 87.0},
        {"from TM75 as given", {"TM75", "ETRS89"}, "TM75", "ETRS89", -87.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = kdb::datum_transformation();
        t.shift_type = 7;
        const coordinate_manager manager = built({transformation_record(t)}, {}, c.names);
        const auto* link = manager.find_transformation_definition(c.source, c.target);
        ASSERT_NE(link, nullptr);
        const auto* polynomial = dynamic_cast<const Orv::geo2::transformation_polynomial*>(link->transformation());
        ASSERT_NE(polynomial, nullptr);
        const transformation_matrix* helmert = polynomial->helmert();
        ASSERT_NE(helmert, nullptr);
        EXPECT_NEAR(helmert->translations().x, c.tx, 1e-9);
    }
}

}  // namespace

namespace {

TEST(KdbBuildProjection, ProjectedGridShift) {
    const shift_models models({shift_model(5, 0, "BD72LB72")});
    const db::model_registries registries{&models.registry, nullptr};
    const struct {
        const char* what;
        std::int32_t type;
        std::int16_t id;
        std::int16_t on;
        const char* first;  // null: no shift
        const char* second;
    } cases[] = {
        {"the model's grid files", 6, 5, 1, "BD72LB72E.BIN", "BD72LB72N.BIN"},
        {"switched off", 6, 5, 0, nullptr, nullptr},
        {"an unknown model", 6, 6, 1, nullptr, nullptr},
        {"stereographic 14 takes the RD grids", 14, 0, 0, "RDNAPTRANSX2C.grd", "RDNAPTRANSY2C.grd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto projection = kdb::projection(c.type, "Grid");
        projection.grid_shift_id = c.id;
        projection.grid_shift_switch = c.on;
        std::vector<kdb::record> records = parameter_records();
        records.push_back({db::key_projection, payload_of(projection)});
        records.push_back(datum_record(kdb::datum(1, "WGS 84")));
        const auto index = index_of(records);
        coordinate_manager manager;
        db::build_datums(index, &manager, registries);
        db::build_projection(index, &manager, registries);
        ASSERT_NE(manager.get_map_projection(), nullptr);
        const Orv::geo2::shift_grid* shift = manager.get_projection_grid_shift();
        ASSERT_EQ(shift != nullptr, c.first != nullptr);
        if (!shift) continue;
        EXPECT_EQ(shift->first_file, c.first);
        EXPECT_EQ(shift->second_file, c.second);
    }
}

}  // namespace

namespace {

// A registered geoid model (5) and level model (1005) for the vertical datum.
std::string height_model_wkt(std::int32_t id, const std::string& method, const std::string& file) {
    return "TRANSFORM[\"Model " + std::to_string(id) + "\",PARAM_MT[\"" + method +
           "\",PARAMETER[\"geoid_model_name\",\"M\"],PARAMETER[\"geoid_model_file\",\"" + file +
           "\"]],GEOGCS[\"WGS 84\",AUTHORITY[\"EPSG\",\"4326\"]],VERT_CS[\"MSL height\",AUTHORITY[\"EPSG\",\"5714\"]],"
           "AUTHORITY[\"ORV\",\"" + std::to_string(id) + "\"]]";
}

struct geoid_models {
    geoid_models()
        : wkt_list([] {
              Orv::geo2::geoid_model_list::list_type list;
              for (const auto& [id, method, file] :
                   {std::tuple{5, "Geoid_Height_Model", "geoid.kgf"},
                    std::tuple{1005, "Height_Correction_Model", "level.kgf"}}) {
                  auto info = std::make_shared<Orv::geo2::wkt::geoid_model_info>();
                  EXPECT_TRUE(info->read(height_model_wkt(id, method, file)));
                  list.push_back(info);
              }
              return list;
          }),
          xml_list([] { return Orv::geo2::geoid_model_list::list_type{}; }),
          registry(&wkt_list, &xml_list) {
        registry.load();
    }
    Orv::geo2::geoid_model_list wkt_list;
    Orv::geo2::geoid_model_list xml_list;
    Orv::geo2::geoid_model_registry registry;
};

// The geoid and level models of the settings record, each with its type, and
// the fixed offset after them.
TEST(KdbBuildVerticalDatum, GeoidAndLevelModels) {
    const geoid_models geoids;
    const struct {
        const char* what;
        std::int32_t geoid_code;
        std::int32_t level_code;
        double offset;
        bool with_registry;
        bool built;
        // {model type, ORV id, ellipsoid} of the geoid models. Both are given on WGS 84, which the
        // copied record moves to GRS 80 for the geoid code.
        std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> models;
        bool fixed_offset;
        bool wgs84_datum, grs80_datum;  // the reference datums the manager holds afterwards
    } cases[] = {
        {"a geoid model alone", 5, kNoLevelModel, 0.0, true, true, {{11, 5, "GRS 1980"}}, false, false, true},
        {"a level model alone", 1, 1005, 0.0, true, true, {{12, 1005, "WGS 84"}}, false, true, false},
        {"both and the offset", 5, 1005, 0.25, true, true, {{11, 5, "GRS 1980"}, {12, 1005, "WGS 84"}}, true, true,
         true},
        {"a model the registry lacks", 6, kNoLevelModel, 0.25, true, true, {}, true, false, true},
        {"no registry: the offset alone", 5, 1005, 0.25, false, true, {}, true, false, false},
        {"codes out of range are not models", 999, 1999, 0.0, true, false, {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = kdb::vertical_datum(c.geoid_code, "geoid.kgf");
        record.settings.levelModelCode = c.level_code;
        SetModelFileNameText(record.settings.levelFileName, "level.kgf");
        record.settings.verticalOffset = c.offset;
        coordinate_manager manager;
        db::init(index_of({datum_record(kdb::datum(1, "ED50")), {db::key_vertical_datum, payload_of(record)}}),
                 &manager, false, {nullptr, c.with_registry ? &geoids.registry : nullptr});
        const Orv::geo2::vertical_datum* vertical = manager.find_vertical_datum_by_datum_name("ED50");
        ASSERT_EQ(vertical != nullptr, c.built);
        if (!vertical) continue;
        std::vector<std::tuple<std::int32_t, std::int32_t, std::string>> models;
        bool fixed_offset = false;
        for (const auto& m : vertical->models()) {
            if (const auto* g = dynamic_cast<const Orv::geo2::geoid_model*>(m.get()))
                models.emplace_back(g->model_type(), g->orv_id(), g->model_ellipsoid().name());
            else if (dynamic_cast<const Orv::geo2::fixed_vertical_offset*>(m.get()))
                fixed_offset = true;
        }
        EXPECT_EQ(models, c.models);
        EXPECT_EQ(fixed_offset, c.fixed_offset);
        // The manager held ED50 alone: a model's selector -2 finds or adds the WGS 84 datum and -3 a
        // GRS 80 datum, before the registry is asked for the model.
        EXPECT_EQ(manager.find_wgs84_datum_index(false) >= 0, c.wgs84_datum);
        EXPECT_EQ(manager.find_grs80_datum(false) >= 0, c.grs80_datum);
        std::string name = vertical->name();
        name.erase(name.find_last_not_of(" \t") + 1);
        EXPECT_EQ(manager.get_name(coordinate_manager::component_vertical, false), name);
    }
}

}  // namespace

namespace {

constexpr std::uint16_t kGridMetres = 0x1014;
constexpr std::uint16_t kGeographicDegrees = 0x0212;

// A whole manager read from a kdb file (ED50 on the International 1924
// ellipsoid with its projection, WGS 84, the three-translation shift) converts
// exactly as the same contents put together by hand, both ways.
TEST(KdbInit, ConvertsAsTheHandBuiltManager) {
    using Orv::geo2::datum_ellipsoid;
    using Orv::geo2::geodetic_datum;
    const datum_ellipsoid international = datum_ellipsoid::international_1924();
    const auto tm = kdb::transverse_mercator();
    const auto lcc = kdb::conic();
    const auto tm_by_hand = [&] {
        return std::make_unique<Orv::geo2::transverse_mercator>(
            international, db::read_origin(tm.latitude_origin, tm.central_meridian),
            Orv::geo2::grid_origin{tm.false_easting, tm.false_northing}, tm.scale_factor);
    };
    const auto lcc_by_hand = [&] {
        return std::make_unique<Orv::geo2::lambert_conic_conformal_2sp>(
            international, db::read_origin(lcc.latitude_origin, lcc.longitude_origin),
            Orv::geo2::grid_origin{lcc.false_easting, lcc.false_northing}, lcc.scale_factor,
            DmsToRadians(lcc.standard_parallel_1), DmsToRadians(lcc.standard_parallel_2));
    };
    const struct {
        const char* what;
        std::int32_t type;
        std::function<std::unique_ptr<Orv::geo2::map_projection>()> by_hand;
        double lon0, lon1, lat0, lat1;  // degrees
    } cases[] = {
        {"transverse Mercator", 1, tm_by_hand, 0.0, 6.0, -80.0, 84.0},
        {"two-parallel Lambert", 6, lcc_by_hand, 2.5, 6.5, 49.4, 51.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ed50 = kdb::datum(1, "ED50", "International 1924");
        ed50.semi_major_axis = international.a();
        ed50.inverse_flattening = international.inverse_flattening();
        std::vector<kdb::record> records = parameter_records();
        records.push_back({db::key_projection, payload_of(kdb::projection(c.type, "Grid"))});
        records.push_back(datum_record(ed50));
        records.push_back(datum_record(kdb::datum(2, "WGS 84")));
        records.push_back(transformation_record(kdb::datum_transformation()));
        coordinate_manager from_file;
        db::init(index_of(records), &from_file, true, {});

        coordinate_manager by_hand;
        by_hand.add_datum_as_current(geodetic_datum("ED50", international, Orv::geo2::datum_meridian()));
        by_hand.add_datum(geodetic_datum());
        const transformation_matrix helmert(-87.0, -98.0, -121.0, Orv::geo2::unit_of_measure::meter());
        by_hand.add_transformation_definition("ED50", "WGS 84", &helmert, 0);
        by_hand.set_map_projection(c.by_hand());
        by_hand.rebuild();

        Orv::geo2::conversion_request to_grid_built, to_grid_hand, to_geographic_built, to_geographic_hand;
        ASSERT_TRUE(from_file.prepare_conversion("WGS 84", kGeographicDegrees, "ED50", kGridMetres, to_grid_built));
        ASSERT_TRUE(by_hand.prepare_conversion("WGS 84", kGeographicDegrees, "ED50", kGridMetres, to_grid_hand));
        ASSERT_TRUE(
            from_file.prepare_conversion("ED50", kGridMetres, "WGS 84", kGeographicDegrees, to_geographic_built));
        ASSERT_TRUE(by_hand.prepare_conversion("ED50", kGridMetres, "WGS 84", kGeographicDegrees, to_geographic_hand));
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> lon(c.lon0, c.lon1);
        std::uniform_real_distribution<double> lat(c.lat0, c.lat1);
        std::uniform_real_distribution<double> height(-100.0, 3000.0);
        double moved = 0.0;  // from the projection of the unshifted point: the datums were crossed
        for (int i = 0; i < 300; ++i) {
            const Orv::vertex<double> p{lon(random), lat(random), height(random)};
            Orv::vertex<double> grid_built{}, grid_hand{}, back_built{}, back_hand{};
            ASSERT_TRUE(from_file.convert(grid_built, p, to_grid_built));
            ASSERT_TRUE(by_hand.convert(grid_hand, p, to_grid_hand));
            EXPECT_EQ(grid_built, grid_hand) << p.x << " " << p.y;
            ASSERT_TRUE(from_file.convert(back_built, grid_built, to_geographic_built));
            ASSERT_TRUE(by_hand.convert(back_hand, grid_hand, to_geographic_hand));
            EXPECT_EQ(back_built, back_hand) << p.x << " " << p.y;
            Orv::vertex<double> unshifted{};
            c.by_hand()->apply(unshifted, {p.x * M_PI / 180.0, p.y * M_PI / 180.0, 0.0});
            moved = std::max(moved, std::hypot(grid_built.x - unshifted.x, grid_built.y - unshifted.y));
        }
        EXPECT_GT(moved, 1.0);
    }
}

}  // namespace
