#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/ShiftModelInfo.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

const std::string kNad27 =
    R"(GEOGCS["NAD27",DATUM["North_American_Datum_1927",SPHEROID["Clarke 1866",6378206.4,294.9786982138982,)"
    R"(AUTHORITY["EPSG","7008"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4267"]])";
const std::string kNad83 =
    R"(GEOGCS["NAD83",DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101,)"
    R"(AUTHORITY["EPSG","7019"]]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4269"]])";

std::string parameter(const std::string& name, const std::string& file) {
    return ",PARAMETER[\"" + name + "\",\"" + file + "\"]";
}

std::string transform(const std::string& children, const std::string& name = "NAD27 to NAD83 (1)") {
    return "TRANSFORM[\"" + name + "\"," + children + "]";
}

std::string nadcon(const std::string& las, const std::string& los) {
    return transform(kNad27 + "," + kNad83 + ",PARAM_MT[\"NADCON\"" + parameter("latitude_difference_file", las) +
                     parameter("longitude_difference_file", los) +
                     R"(,PARAMETER["transformation_accuracy",0.15],AUTHORITY["EPSG","9613"]],)"
                     R"(AUTHORITY["EPSG","1241"],AUTHORITY["ORV","41"])");
}

std::string one_file(const std::string& name, const std::string& file) {
    return transform(kNad27 + "," + kNad83 + ",PARAM_MT[\"m\"" + parameter(name, file) + "]");
}

TEST(ShiftModelInfo, GridFileAndCrsFromTheDescription) {
    struct Row {
        const char* what;
        std::string text;
        const char* grid_file;
    };
    const Row rows[] = {
        {"NADCON pair, the first parameter", nadcon("c:/grids/conus.las", "c:/grids/conus.los"), "conus"},
        {"NADCON pair written with backslashes", nadcon(R"(c:\grids\conus.las)", R"(c:\grids\conus.los)"), "conus"},
        {"NTv2, the name in any case", one_file("Latitude_And_Longitude_Difference_File", "ntv2_0.gsb"),
         "ntv2_0.gsb"},
        {"easting E", one_file("easting_difference_file", "nzE.grd"), "nz"},
        {"easting X2C", one_file("easting_difference_file", "nzX2C.bin"), "nz"},
        {"easting X", one_file("Easting_Difference_File", R"(d:\nz\nzX.grd)"), "nz"},
        {"easting, no letter", one_file("easting_difference_file", "nz.grd"), "nz"},
        {"easting, letter case kept", one_file("easting_difference_file", "nze.grd"), "nze"},
        {"northing N", one_file("northing_difference_file", "nzN.grd"), "nz"},
        {"northing Y2C", one_file("northing_difference_file", "nzY2C.bin"), "nz"},
        {"other _file parameter unchanged", one_file("grid_file", "c:/g/a.b"), "c:/g/a.b"},
        {"only the first _file parameter",
         transform(kNad27 + ",PARAM_MT[\"m\",PARAMETER[\"file\",\"a\"]" + parameter("x_file", "first.gsb") +
                   parameter("latitude_difference_file", "second.las") + "]"),
         "first.gsb"},
        {"no _file parameter", one_file("grid", "a.gsb"), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        shift_model_info m;
        ASSERT_TRUE(m.read(r.text));
        EXPECT_EQ(m.grid_file, r.grid_file);
    }

    shift_model_info m;
    ASSERT_TRUE(m.read(nadcon("c:/grids/conus.las", "c:/grids/conus.los")));
    EXPECT_EQ(m.display_name, "NAD27 to NAD83 (1)");
    EXPECT_EQ(m.transform_name, "NAD27 to NAD83 (1)");
    EXPECT_EQ(m.transform_code, 1241);
    EXPECT_EQ(m.orv_id, (uint128{41, 0}));
    EXPECT_TRUE(m.orv_id_is_number);
    EXPECT_EQ(m.method_name, "NADCON");
    EXPECT_EQ(m.method_code, 9613);
    EXPECT_TRUE(m.has_accuracy);
    EXPECT_EQ(m.accuracy, 0.15);
    EXPECT_EQ(m.source_crs_code, 4267);
    EXPECT_EQ(m.source_crs_name, "NAD27");
    EXPECT_EQ(m.source_ellipsoid.name(), "Clarke 1866");
    EXPECT_EQ(m.target_crs_code, 4269);
    EXPECT_EQ(m.target_crs_name, "NAD83");
    EXPECT_NEAR(m.target_ellipsoid.inverse_flattening(), 298.257222101, 1e-9);
    EXPECT_EQ(m.wkt_text, nadcon("c:/grids/conus.las", "c:/grids/conus.los")) << "the text as given";
    EXPECT_EQ(m.projected_crs_code, 0);
}

TEST(ShiftModelInfo, MethodNodes) {
    struct Row {
        const char* what;
        std::string method;
        const char* method_name;
        const char* grid_file;
        bool has_accuracy;
    };
    const std::string grid_shift = R"(PARAM_MT["grid_shift",PARAMETER["latitude_and_longitude_difference_file","a.gsb"],)"
                                   R"(PARAMETER["transformation_accuracy",1]])";
    const Row rows[] = {
        {"CONCAT_MT: its grid_shift step", R"(CONCAT_MT[PARAM_MT["Helmert"],)" + grid_shift + "]", "grid_shift",
         "a.gsb", true},
        {"CONCAT_MT without grid_shift: no method", R"(CONCAT_MT[PARAM_MT["Helmert",PARAMETER["x_file","h"]]])", "",
         "", false},
        {"empty CONCAT_MT", "CONCAT_MT[]", "", "", false},
        {"PARAM_MT without accuracy", R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","b.gsb"]])",
         "NTv2", "b.gsb", false},
        {"no method", "", "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        shift_model_info m;
        ASSERT_TRUE(m.read(transform(kNad27 + "," + kNad83 + (r.method.empty() ? "" : "," + r.method))));
        EXPECT_EQ(m.method_name, r.method_name);
        EXPECT_EQ(m.method_code, 0);
        EXPECT_EQ(m.grid_file, r.grid_file);
        EXPECT_EQ(m.has_accuracy, r.has_accuracy);
        EXPECT_EQ(m.target_crs_code, 4269) << "the GEOGCS still read";
    }
}

TEST(ShiftModelInfo, ReadFailures) {
    // No TRANSFORM: false, nothing touched.
    shift_model_info m;
    m.display_name = "before";
    EXPECT_FALSE(m.read(kNad27));
    EXPECT_EQ(m.display_name, "before");
    EXPECT_FALSE(m.read(nadcon("a.las", "a.los").substr(1)));

    struct Row {
        const char* id;
        bool ok;
        uint128 orv_id;
        bool is_number;
    };
    const Row rows[] = {
        {"12", true, {12, 0}, true},
        {"0123456789ABCDEF", true, {0x0123456789ABCDEFull, 0}, false},
        {"x1", false, {}, false},
        {"12345678g", false, {}, false},  // nine characters, not hexadecimal: false, nothing thrown
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const std::string text = transform(kNad27 + "," + kNad83 + R"(,AUTHORITY["EPSG","1241"],AUTHORITY["ORV",")" +
                                           r.id + "\"]");
        shift_model_info s;
        bool ok = false;
        EXPECT_NO_THROW(ok = s.read(text));
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(s.orv_id, r.orv_id);
        EXPECT_EQ(s.orv_id_is_number, r.is_number);
        // What was read before the id stays; nothing after it is read.
        EXPECT_EQ(s.transform_code, 1241);
        EXPECT_EQ(s.source_crs_code, r.ok ? 4267 : 0);
        EXPECT_NO_THROW(shift_model_info{text});
    }
}

TEST(ShiftModelInfo, UsesGridFile) {
    struct Row {
        const char* model_file;
        const char* file;
        bool uses;
    };
    const Row rows[] = {
        {"conus.las", "CONUS.LAS", true},  {"conus.las", "conus.los", true}, {"conus.las", "conus.gsb", false},
        {"conus.las", R"(c:\grids\conus.las)", true}, {"ntv2_0.gsb", "NTV2_0.GSB", true},
        {"ntv2_0.gsb", "ntv2_0", false},   {"nzE.grd", "nzN.grd", true},      {"nzE.grd", "nzY2C.bin", true},
        {"nzE.grd", "nz.txt", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.model_file) + " / " + r.file);
        const char* name = std::string(r.model_file).ends_with(".gsb")   ? "latitude_and_longitude_difference_file"
                           : std::string(r.model_file).ends_with(".las") ? "latitude_difference_file"
                                                                         : "easting_difference_file";
        const shift_model_info m(one_file(name, r.model_file));
        EXPECT_EQ(m.uses_grid_file(r.file), r.uses);
    }
}

TEST(ShiftModelInfo, GridFileBaseName) {
    struct Row {
        const char* file;
        const char* base;
    };
    const Row rows[] = {
        {"ntv2_0.gsb", "ntv2_0.gsb"},    {"c:/g/NTV2.GSB", "c:/g/NTV2.GSB"}, {"conus.las", "conus"},
        {"conus.LOS", "conus"},          {R"(c:\grids\hpgn.las)", "hpgn"},  {"/g/conus.los", "conus"},
        {"nzE.grd", "nz"},               {"nzX.bin", "nz"},                  {"nzN.GRD", "nz"},
        {"nzY.bin", "nz"},               {"nzX2C.bin", "nz"},                {"nzY2C.grd", "nz"},
        {"nze.grd", "nze"},              {"nz.grd", "nz"},                   {"nzx2c.bin", "nzx2c"},
        {"E.grd", ""},                   {"conus.txt", "conus.txt"},         {"conus", "conus"},
        {"", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(shift_model_info::grid_file_base_name(r.file), r.base) << r.file;
}

TEST(ShiftModelInfo, GridFileFromParameter) {
    struct Row {
        const char* file;
        const char* parameter;
        const char* grid_file;
    };
    const Row rows[] = {
        {"c:/g/ntv2_0.gsb", "latitude_and_longitude_difference_file", "c:/g/ntv2_0.gsb"},
        {"c:/g/conus.las", "LATITUDE_DIFFERENCE_FILE", "conus"},
        {R"(c:\g\conus.los)", "longitude_difference_file", "conus"},
        {"nzE.grd", "easting_difference_file", "nz"},
        {"nzX.grd", "easting_difference_file", "nz"},
        {"nzX2C.bin", "easting_difference_file", "nz"},
        {"nzN.grd", "easting_difference_file", "nzN"},
        {"nzN.grd", "northing_difference_file", "nz"},
        {"nzY.grd", "northing_difference_file", "nz"},
        {"nzY2C.bin", "northing_difference_file", "nz"},
        {"nzE.grd", "northing_difference_file", "nzE"},
        {"nzE.grd", "grid_file", "nzE.grd"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(shift_model_info::grid_file_from_parameter(r.file, r.parameter), r.grid_file)
            << r.file << " " << r.parameter;
}

TEST(ShiftModelInfo, WithoutGeogcsTheWgs84EllipsoidsArePassedOn) {
    shift_model_info m(transform(R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","a.gsb"]],)"
                                 R"(AUTHORITY["ORV","7"])"));
    EXPECT_EQ(m.source_ellipsoid.name(), "WGS 84");
    EXPECT_EQ(m.target_ellipsoid.name(), "WGS 84");
    EXPECT_TRUE(m.wkt_text.empty()) << "no target code and no PROJCS";
    const grid_model_parameters p = m.to_grid_model_parameters();
    EXPECT_EQ(p.model_ellipsoid().name(), "WGS 84");
    EXPECT_NEAR(p.model_ellipsoid().inverse_flattening(), 298.257223563, 1e-9);
    EXPECT_EQ(p.target_ellipsoid().name(), "WGS 84");
    EXPECT_FALSE(p.has_parameter(grid_model_item::p_source_name));
    EXPECT_FALSE(p.has_parameter(grid_model_item::p_target_name));
}

TEST(ShiftModelInfo, GridModelParameters) {
    EXPECT_FALSE(shift_model_info(one_file("x_file", "a.gsb")).to_grid_model_parameters().has_orv_id());

    shift_model_info m(nadcon("conus.las", "conus.los"));
    m.source_path = R"(c:\data\nadcon\conus.wkt)";
    const grid_model_parameters p = m.to_grid_model_parameters();
    EXPECT_EQ(p.orv_id(), 41);
    EXPECT_EQ(p.name(), "NAD27 to NAD83 (1)");
    EXPECT_EQ(p.authority_name(), "EPSG");
    EXPECT_EQ(p.authority_code(), 1241);
    EXPECT_EQ(p.method_authority(), authority("EPSG", 9613));
    EXPECT_EQ(p.model_type(), model_grid_shift);
    EXPECT_EQ(p.file_name(), "conus");
    EXPECT_EQ(p.folder(), "c:/data/nadcon");
    EXPECT_EQ(p.accuracy(), 0.15);
    EXPECT_NEAR(p.model_ellipsoid().a(), 6378206.4, 1e-9);
    EXPECT_NEAR(p.target_ellipsoid().a(), 6378137.0, 1e-9);
    EXPECT_EQ(p.source_ellipsoid_name(), "NAD27");
    EXPECT_EQ(p.target_ellipsoid_name(), "NAD83");
    EXPECT_FALSE(p.has_parameter(grid_model_item::p_model_datum_name));
    EXPECT_FALSE(p.has_parameter(grid_model_item::p_data_mask));

    // Ellipsoids that do not read: the CRS names stand for them, the
    // target's replacing the source's.
    m.source_ellipsoid = datum_ellipsoid("x", ellipsoid::from_axes(-1.0, -1.0));
    m.target_ellipsoid = datum_ellipsoid("y", ellipsoid::from_axes(-1.0, -1.0));
    m.source_crs_name = "Clarke 1866";
    m.target_crs_name = "Bessel 1841";
    m.projected_crs_name = "local";
    m.area_name = "World";
    const grid_model_parameters q = m.to_grid_model_parameters();
    EXPECT_EQ(q.model_ellipsoid().name(), "Bessel 1841");
    EXPECT_EQ(q.source_ellipsoid_name(), "Clarke 1866");
    EXPECT_EQ(q.model_datum_name(), "local");
    EXPECT_EQ(q.area().name(), "World");
    EXPECT_DOUBLE_EQ(static_cast<double>(q.area().east()), std::numbers::pi);
    EXPECT_DOUBLE_EQ(static_cast<double>(q.area().south()), -std::numbers::pi / 2);
}

TEST(ShiftModelInfo, LocalModelKeepsItsProjectedCrs) {
    const std::string text =
        R"(TRANSFORM["Local grid", GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",)"
        R"(SPHEROID["GRS 1980",6378137,298.257222101]]], PROJCS["ETRS89 / UTM zone 32N", GEOGCS["ETRS89"],)"
        R"( PROJECTION["Transverse_Mercator"], AUTHORITY["EPSG","25832"]],)"
        R"( PARAM_MT["grid_shift", PARAMETER["easting_difference_file","locE.grd"],)"
        R"( PARAMETER["northing_difference_file","locN.grd"]], AUTHORITY["ORV","0000000000000000000000000000ABCD"]])";
    const shift_model_info m(text);
    EXPECT_EQ(m.grid_file, "loc");
    EXPECT_EQ(m.target_crs_code, 0);
    EXPECT_EQ(m.projected_crs_name, "ETRS89 / UTM zone 32N");
    EXPECT_EQ(m.projected_crs_code, 25832);
    EXPECT_EQ(m.orv_id, (uint128{0xABCD, 0}));
    EXPECT_EQ(m.wkt_text,
              R"(PROJCS["ETRS89 / UTM zone 32N - Local grid",GEOGCS["ETRS89"],PROJECTION["Transverse_Mercator"],)"
              R"(PARAM_MT["grid_shift",PARAMETER["easting_difference_file","locE.grd"],)"
              R"(PARAMETER["northing_difference_file","locN.grd"]],)"
              R"(AUTHORITY["ORV","0000000000000000000000000000ABCD"]])");
    EXPECT_EQ(m.export_wkt(), m.wkt_text) << "no transform code";

    // Without a PARAM_MT the composed text is not made.
    const shift_model_info bare(R"(TRANSFORM["t",GEOGCS["g"],PROJCS["p",AUTHORITY["EPSG","3"]]])");
    EXPECT_EQ(bare.projected_crs_code, 3);
    EXPECT_TRUE(bare.wkt_text.empty());
}

TEST(ShiftModelInfo, ExportWkt) {
    const std::string spaced = " " + nadcon("a.las", "a.los") + "\n";
    shift_model_info m(spaced);
    ASSERT_EQ(m.transform_code, 1241);
    const std::string exported = m.export_wkt();
    EXPECT_EQ(exported.find("ORV"), std::string::npos);
    EXPECT_EQ(exported.find('\n'), std::string::npos) << "one line";
    std::string expected = nadcon("a.las", "a.los");
    const std::string orv = R"(,AUTHORITY["ORV","41"])";
    expected.erase(expected.find(orv), orv.size());
    EXPECT_EQ(exported, expected);

    const std::string no_code = transform(kNad27 + "," + kNad83 + R"(,  AUTHORITY["ORV","41"])");
    const shift_model_info n(no_code);
    EXPECT_EQ(n.export_wkt(), no_code) << "transform code 0: wkt_text as it is";

    shift_model_info cleared(spaced);
    cleared.clear();
    EXPECT_TRUE(cleared.wkt_text.empty());
    EXPECT_EQ(cleared.orv_id, uint128{});
    EXPECT_EQ(cleared.source_ellipsoid.name(), "WGS 84");
}

}  // namespace
