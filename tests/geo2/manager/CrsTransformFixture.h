/*
 * Builds an EPSG-style dataset in memory, mostly by copying the rows of the base fixture and then
 * appending datums, CRSs, extents, usages and operations that refer to one another by numeric
 * code. The finished builder is returned by value, so a suite can add rows of its own before a
 * reader loads it. CrsTransformSuite loads it once per suite into a reader held by a static
 * pointer, and its helpers make definitions over that reader. A new row needs a code that is free
 * in its table, and rows that refer to it must repeat that code exactly.
 */
#pragma once
// The dataset of the CRS transform suites: the hand-written fixture without
// its ED50 to WGS 84 transformation (so that ED50 reaches WGS 84 only
// through ETRS89), with NAD83(HARN) and a parametric NAD83 to HARN
// transformation, and the extents the fixed tables of choices name.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "tests/geo2/epsg/EpsgTestReader.h"
#include "tests/geo2/support/EpsgTestDataset.h"

namespace Orv::geo2::test {

// The NAD83 to HARN Helmert of the fixture (metres, arc-seconds, ppm), a
// synthetic transformation large enough that a reversed one shows.
inline constexpr double harn_helmert[7] = {1.5, -2.0, -0.75, 0.02, -0.03, 0.1, 0.5};
inline constexpr std::int64_t harn_transformation = 8999;
// Ranks above its worldwide rival below by accuracy, 1.0 against 5.0, but its usage covers only
// extent 1296.
inline constexpr std::int64_t ed50_to_etrs89 = 8998;
// A worse ED50 to ETRS89 transformation valid worldwide, and a projected
// ED50 CRS whose area is the world.
inline constexpr std::int64_t ed50_to_etrs89_world = 8997;
inline constexpr std::int64_t ed50_world_projected = 9997;
// UTM zone 31N with MSL heights.
inline constexpr std::int64_t utm_msl_compound = 9901;

// Tells whether the row holds exactly this integer in the named column. Columns and values are
// walked side by side up to the shorter of the two, and the first column of that name decides. A
// missing column, or a value stored as another type, counts as no match.
inline bool names_code(const epsg_row& row, const char* column, std::int64_t code) {
    for (std::size_t i = 0; i < row.table->columns.size() && i < row.values.size(); ++i) {
        if (std::string(row.table->columns[i].name) != column) continue;
        const auto* v = std::get_if<std::int64_t>(&row.values[i]);
        return v != nullptr && *v == code;
    }
    return false;
}

inline epsg_dataset_builder crs_transform_dataset() {
    const epsg_dataset_builder base = epsg_fixture();
    epsg_dataset_builder b;
    for (const epsg_row& row : base.rows()) {
        // Drops the operation's own rows as well as those that point at it through object_code, so
        // that no usage is left referring to an operation the dataset lacks.
        if (names_code(row, "coord_op_code", 1311) || names_code(row, "object_code", 1311)) continue;
        b.add_values(row.table->name, row.values);
    }
    using i = std::int64_t;
    b.add("epsg_datum", {{"datum_code", i{6152}},
                         {"datum_name", std::string("NAD83 (High Accuracy Reference Network)")},
                         {"datum_type", std::string("geodetic")},
                         {"ellipsoid_code", i{7019}},
                         {"prime_meridian_code", i{8901}},
                         {"deprecated", i{0}}});
    b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", i{4152}},
                                             {"coord_ref_sys_name", std::string("NAD83(HARN)")},
                                             {"area_of_use_code", i{1337}},
                                             {"coord_ref_sys_kind", std::string("geographic 2D")},
                                             {"coord_sys_code", i{6422}},
                                             {"datum_code", i{6152}},
                                             {"show_crs", i{1}},
                                             {"deprecated", i{0}}});
    // The datums' usages, without which the dataset composes no CRS on them.
    const std::int64_t datums[] = {6230, 6258, 6269, 6152, 6267};
    // Usage codes run from 2150 to 2154, clear of the 2101 to 2109 used below: datum 6152, at
    // index 3, gets 2153. Datum 6267 has its usage here, while nad27_dataset adds the datum row.
    for (std::size_t k = 0; k < std::size(datums); ++k)
        add_usage(b, 2150 + static_cast<std::int64_t>(k), "epsg_datum", datums[k], 1262, 1027);
    // The bounds are given as west, east, south, north.
    add_extent(b, 1337, "USA - HARN", -124.79, -66.91, 24.41, 49.38);
    add_extent(b, 2374, "USA - CONUS including EEZ", -129.16, -65.69, 23.82, 49.38);
    // West is greater than east because this extent crosses the 180° meridian: from 167.65 to
    // -129.99 it spans 62.36 degrees. A plain west <= longitude <= east test would match nothing
    // here. The NAD27 extent below wraps in the same way.
    add_extent(b, 2373, "USA - Alaska including EEZ", 167.65, -129.99, 47.88, 74.71);
    add_extent(b, 1349, "North America - NAD27", 167.65, -47.74, 7.15, 83.17);
    add_extent(b, 2792, "UK - Great Britain mainland onshore", -6.4, 1.77, 49.93, 58.71);
    add_usage(b, 2101, "epsg_coordinatereferencesystem", 4152, 1337, 1027);
    // Source 4269 comes before target 4152, and the seven values added below hold for that
    // direction.
    add_transformation(b, harn_transformation, "NAD83 to NAD83(HARN) (test)", 9606, 4269, 4152, 0.05);
    add_usage(b, 2102, "epsg_coordoperation", harn_transformation, 1337, 1027);
    // Same order as harn_helmert: three translations, three rotations, scale. The first three
    // codes also serve the three-parameter operations at the end.
    const std::int64_t parameters[7] = {8605, 8606, 8607, 8608, 8609, 8610, 8611};
    const std::int64_t units[7] = {9001, 9001, 9001, 9104, 9104, 9104, 9202};
    // One index ties code, value and unit together: k = 3 stores 0.02 arc-seconds as parameter
    // 8608, and k = 6 stores 0.5 ppm as parameter 8611. Reordering one array alone would give a
    // value the wrong meaning.
    for (int k = 0; k < 7; ++k) {
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", harn_transformation},
                                                {"coord_op_method_code", i{9606}},
                                                {"parameter_code", parameters[k]},
                                                {"parameter_value", harn_helmert[k]},
                                                {"uom_code", units[k]}});
    }
    add_transformation(b, ed50_to_etrs89, "ED50 to ETRS89 (test)", 9603, 4230, 4258, 1.0);
    add_usage(b, 2103, "epsg_coordoperation", ed50_to_etrs89, 1296, 1027);
    add_transformation(b, ed50_to_etrs89_world, "ED50 to ETRS89 (world test)", 9603, 4230, 4258, 5.0);
    add_usage(b, 2105, "epsg_coordoperation", ed50_to_etrs89_world, 1262, 1027);
    b.add("epsg_coordinatereferencesystem", {{"coord_ref_sys_code", ed50_world_projected},
                                             {"coord_ref_sys_name", std::string("ED50 / world test")},
                                             {"area_of_use_code", i{1262}},
                                             {"coord_ref_sys_kind", std::string("projected")},
                                             {"coord_sys_code", i{4400}},
                                             {"base_crs_code", i{4230}},
                                             {"projection_conv_code", i{16031}},
                                             {"show_crs", i{1}},
                                             {"deprecated", i{0}}});
    add_usage(b, 2106, "epsg_coordinatereferencesystem", ed50_world_projected, 1262, 1024);
    // EGM2008 height on WGS 84, the vertical CRS of geoid model 15.
    b.add("epsg_datum", {{"datum_code", i{1027}},
                         {"datum_name", std::string("EGM2008 geoid")},
                         {"datum_type", std::string("vertical")},
                         {"deprecated", i{0}}});
    add_crs(b, 3855, "EGM2008 height", "vertical", i{6499}, i{1027});
    // A compound CRS has no coordinate system or datum of its own, hence the nulls; the last two
    // arguments are its horizontal and vertical parts, 4326 and 3855.
    add_crs(b, 9518, "WGS 84 + EGM2008 height", "compound", sql_null, sql_null, sql_null, sql_null, i{4326}, i{3855});
    add_usage(b, 2107, "epsg_coordinatereferencesystem", 3855, 1262, 1024);
    add_crs(b, utm_msl_compound, "WGS 84 / UTM zone 31N + MSL height", "compound", sql_null, sql_null, sql_null,
            sql_null, i{32631}, i{5714});
    add_usage(b, 2109, "epsg_coordinatereferencesystem", utm_msl_compound, 2060, 1024);
    add_usage(b, 2108, "epsg_coordinatereferencesystem", 9518, 1262, 1024);
    // Second leg of the way from ED50 to WGS 84. Its three translations are stored below as zeros,
    // so the whole shift is that of the first leg.
    add_transformation(b, 1149, "ETRS89 to WGS 84 (1)", 9603, 4258, 4326, 1.0);
    add_usage(b, 2104, "epsg_coordoperation", 1149, 1298, 1027);
    const double ed50_shift[3] = {-87.0, -98.0, -121.0};
    for (int k = 0; k < 3; ++k) {
        // The worldwide variant gets -77, -88, -111 where the better one has -87, -98, -121. The
        // 10 m on each axis, about 17 m together, let a result show which of the two was applied.
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", ed50_to_etrs89_world},
                                                {"coord_op_method_code", i{9603}},
                                                {"parameter_code", parameters[k]},
                                                {"parameter_value", ed50_shift[k] + 10.0},
                                                {"uom_code", i{9001}}});
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", ed50_to_etrs89},
                                                {"coord_op_method_code", i{9603}},
                                                {"parameter_code", parameters[k]},
                                                {"parameter_value", ed50_shift[k]},
                                                {"uom_code", i{9001}}});
        b.add("epsg_coordoperationparamvalue", {{"coord_op_code", i{1149}},
                                                {"coord_op_method_code", i{9603}},
                                                {"parameter_code", parameters[k]},
                                                {"parameter_value", 0.0},
                                                {"uom_code", i{9001}}});
    }
    return b;
}

// The pointer is one static shared by all suites deriving from this class. GoogleTest runs suites
// one after another, so each gets a new reader before its first test and frees it after its last.
class CrsTransformSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new test_reader(crs_transform_dataset()); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    // Dereferences the pointer unchecked, so it may be called only between SetUpTestSuite and
    // TearDownTestSuite, not from a static initialiser.
    static epsg_database& reader() { return data_->reader; }
    // Does not check that the text was understood; a test that needs a valid definition has to ask
    // for that itself.
    static std::unique_ptr<CrsDefinition> Definition(const std::string& text) {
        return std::make_unique<CrsDefinition>(&reader(), text);
    }
    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. On
    // failure the test is marked failed, but the caller still gets a non-null definition.
    static std::unique_ptr<CrsDefinition> Epsg(epsg_code code) {
        auto d = std::make_unique<CrsDefinition>(&reader());
        EXPECT_TRUE(d->set_from_epsg_code(code)) << code << ": " << d->error_text();
        return d;
    }

private:
    static inline test_reader* data_ = nullptr;
};

}  // namespace Orv::geo2::test
