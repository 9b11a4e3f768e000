/*
 * Checks geoid_model_info, which reads a TRANSFORM text into plain members and into pointers to
 * nodes of the document it owns, and then passes the result on as grid_model_parameters or as
 * exported WKT. The helpers at the top build the texts: transform and param_mt wrap their
 * arguments, least gives a small readable description and full_description one with the optional
 * parameters filled in. Most tests are tables whose rows are read and compared member by member.
 * The fixture at the end covers two directory helpers on a temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/GeoidModelInfo.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Holds three AUTHORITY nodes at different depths. The tests expect 4326, the one directly under
// GEOGCS, as the code of the CRS.
const std::string kGeogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";
const std::string kVertCs =
    R"(VERT_CS["EGM2008 height",VERT_DATUM["EGM2008 geoid",2005],UNIT["metre",1],AUTHORITY["EPSG","3855"]])";

// The parameters follow the method name without a separator, so a non-empty text must bring its
// own leading comma, as in ",PARAMETER[...]".
std::string param_mt(const std::string& parameters, const std::string& method = "Geoid_Height_Model") {
    return "PARAM_MT[\"" + method + "\"" + parameters + "]";
}

// Adds the comma after the name itself, so unlike in param_mt the children must not start with
// one. The name is inserted without escaping quotes.
std::string transform(const std::string& children, const std::string& name = "WGS 84 to EGM2008 height (1)") {
    return "TRANSFORM[\"" + name + "\"," + children + "]";
}

// The least description that parses: GEOGCS, VERT_CS and a PARAM_MT naming the file.
std::string least(const std::string& parameters = ",PARAMETER[\"geoid_model_file\",\"g.gtx\"]",
                  const std::string& tail = "") {
    // The tail lands behind the PARAM_MT but still inside the TRANSFORM, where an AUTHORITY
    // belongs to the transform and not to the method. It needs a leading comma too.
    return transform(kGeogcs + "," + kVertCs + "," + param_mt(parameters) + tail);
}

// A text in which every member has its parameter.
std::string full_description() {
    // The first raw string uses the delimiter ~ because "EGM08 (World)" contains a bracket
    // followed by a quote, which would end a plain raw string. Of the AUTHORITY nodes, 9665 sits
    // inside the PARAM_MT and is the method's, while 3858 and the ORV id are the transform's.
    return transform(kGeogcs + "," + kVertCs + "," +
                         param_mt(R"~(,PARAMETER["geoid_model_name","EGM08 (World)"],)~"
                                  R"(PARAMETER["geoid_model_file","egm08_25.gtx"],PARAMETER["file_format","gtx"],)"
                                  R"(PARAMETER["file_type","binary"],PARAMETER["interpolation_method","bilinear"],)"
                                  R"(PARAMETER["file_unit",UNIT["degree",0.0174532925199433]],)"
                                  R"(PARAMETER["data_mask",-32767],PARAMETER["transformation_accuracy",0.5],)"
                                  R"(PARAMETER["reference_year",2008],UNIT["US survey foot",0.304800609601219],)"
                                  R"(AUTHORITY["EPSG","9665"])") +
                         R"(,AUTHORITY["EPSG","3858"],AUTHORITY["ORV","12"])",
                     "WGS 84 to EGM08 height (1)");
}

// The last VERT_CS is the target. The source is the first VERT_CS if there are two, otherwise the
// GEOGCS, even when that is nested in a PROJCS or FITTED_CS. The horizontal CRS is the outer one
// in that case.
TEST(GeoidModelInfo, NodeClassification) {
    const std::string projcs = R"(PROJCS["UTM 31",)" + kGeogcs + R"(,PROJECTION["Transverse_Mercator"],AUTHORITY["EPSG","32631"]])";
    const std::string fitted = R"(FITTED_CS["f",PARAM_MT["Affine"],)" + kGeogcs + "]";
    const std::string second_vert = R"(VERT_CS["MSL height",VERT_DATUM["MSL",2005]])";
    const std::string file = R"(,PARAMETER["geoid_model_file","g.gtx"])";
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        const char* source;  // name of source_crs
        const char* target;
        const char* horizontal;
        // Expected vertical_offset_added, which is set when the PARAM_MT is wrapped in a
        // CONCAT_MT.
        bool offset;
    };
    const Row rows[] = {
        {"GEOGCS", least(), true, "WGS 84", "EGM2008 height", "WGS 84", false},
        {"PROJCS around its GEOGCS", transform(projcs + "," + kVertCs + "," + param_mt(file)), true, "WGS 84",
         "EGM2008 height", "UTM 31", false},
        {"FITTED_CS", transform(fitted + "," + kVertCs + "," + param_mt(file)), true, "WGS 84", "EGM2008 height", "f",
         false},
        {"two VERT_CS: the first is the source",
         transform(kGeogcs + "," + second_vert + "," + kVertCs + "," + param_mt(file)), true, "MSL height",
         "EGM2008 height", "WGS 84", false},
        {"children in any order", transform(param_mt(file) + "," + kVertCs + "," + kGeogcs), true, "WGS 84",
         "EGM2008 height", "WGS 84", false},
        {"CONCAT_MT around the PARAM_MT",
         transform(kGeogcs + "," + kVertCs + ",CONCAT_MT[" + param_mt(file) +
                   R"(,PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1]]])"),
         true, "WGS 84", "EGM2008 height", "WGS 84", true},
        {"CONCAT_MT without PARAM_MT",
         transform(kGeogcs + "," + kVertCs + R"(,CONCAT_MT[INVERSE_MT[PARAM_MT_X["x"]]])"), false, "", "", "", false},
        {"no method", transform(kGeogcs + "," + kVertCs), false, "", "", "", false},
        {"no VERT_CS", transform(kGeogcs + "," + param_mt(file)), false, "", "", "", false},
        {"no horizontal CRS", transform(kVertCs + "," + param_mt(file)), false, "", "", "", false},
        {"PROJCS without GEOGCS", transform(R"(PROJCS["p",PROJECTION["x"]],)" + kVertCs + "," + param_mt(file)), false,
         "", "", "", false},
        {"no TRANSFORM", kGeogcs, false, "", "", "", false},
        {"brackets left open", least().substr(0, least().size() - 1), false, "", "", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        geoid_model_info m;
        // Not part of the text, so finding it empty after a failed read shows that the whole
        // record was cleared.
        m.source_path = "/set/before.wkt";
        ASSERT_EQ(m.read(r.text), r.ok);
        if (!r.ok) {
            EXPECT_TRUE(m.source_path.empty()) << "the record is cleared";
            EXPECT_TRUE(m.transform_name.empty());
            EXPECT_TRUE(m.document.text().empty());
            EXPECT_EQ(m.method, nullptr);
            // The node links are null after a failed read, so the checks below would dereference
            // null.
            continue;
        }
        EXPECT_EQ(m.source_crs->name(), r.source);
        EXPECT_EQ(m.target_crs->name(), r.target);
        EXPECT_EQ(m.vertical_crs_name, r.target);
        EXPECT_EQ(m.horizontal_crs->name(), r.horizontal);
        EXPECT_TRUE(m.geographic_crs->keyword_is("GEOGCS"));
        // The same in all readable rows, also where the horizontal CRS is "UTM 31" or "f".
        EXPECT_EQ(m.geographic_crs_name, "WGS 84");
        EXPECT_EQ(m.method->name(), "Geoid_Height_Model");
        EXPECT_EQ(m.vertical_offset_added, r.offset);
    }
}

// With no geoid_model_name the display name falls back to the file name. The title then consists
// of the transform name and the vertical CRS name twice, and here the "(1)" stays, whereas
// TitleRule has it cut off when a model name is given.
TEST(GeoidModelInfo, WithoutModelNameTheVerticalCrsNameIsDoubled) {
    geoid_model_info m(least());
    EXPECT_EQ(m.display_name, "g.gtx");
    EXPECT_EQ(m.model_file, "g.gtx");
    EXPECT_EQ(m.title, "WGS 84 to EGM2008 height (1) - EGM2008 height - EGM2008 height");
    EXPECT_EQ(m.transform_name, "WGS 84 to EGM2008 height (1)");
    EXPECT_EQ(m.vertical_crs_code, 3855);
    EXPECT_EQ(m.geographic_crs_code, 4326);
    // The horizontal CRS is the GEOGCS itself, so both codes agree.
    EXPECT_EQ(m.horizontal_crs_code, 4326);
    // Zero means that the TRANSFORM has no EPSG code of its own; the codes of nested nodes are not
    // taken for it.
    EXPECT_EQ(m.transform_code, 0);
    EXPECT_EQ(m.orv_id, uint128{});
    EXPECT_FALSE(m.has_data_mask);
    EXPECT_FALSE(m.has_accuracy);
    EXPECT_TRUE(m.area_name.empty());
}

TEST(GeoidModelInfo, EveryMemberFromItsParameter) {
    const geoid_model_info m(full_description());
    // The initializer of uint128 gives the low half first, so {12, 0} is the number 12.
    EXPECT_EQ(m.orv_id, (uint128{12, 0}));
    EXPECT_TRUE(m.orv_id_is_number);
    EXPECT_EQ(m.display_name, "EGM08 (World)");
    // Taken from the brackets at the end of the display name.
    EXPECT_EQ(m.area_name, "World");
    // Area, model name without its brackets, then the transform name without "(1)".
    EXPECT_EQ(m.title, "World - EGM08 - WGS 84 to EGM08 height");
    EXPECT_EQ(m.model_file, "egm08_25.gtx");
    EXPECT_EQ(m.method_code, 9665);
    EXPECT_EQ(m.transform_code, 3858);
    EXPECT_EQ(m.file_format, "gtx");
    EXPECT_EQ(m.file_type, "binary");
    EXPECT_EQ(m.interpolation_method, "bilinear");
    EXPECT_EQ(m.file_unit.name(), "degree");
    // The factor in the text is rounded to 16 decimals, so it is compared with a tolerance and not
    // for equality.
    EXPECT_NEAR(m.file_unit.factor(), std::numbers::pi / 180, 1e-15);
    // The UNIT directly inside the PARAM_MT gives the model unit, the one nested in the file_unit
    // parameter the file unit.
    EXPECT_EQ(m.model_unit.name(), "US survey foot");
    EXPECT_TRUE(m.has_data_mask);
    EXPECT_EQ(m.data_mask, -32767.0);
    EXPECT_TRUE(m.has_accuracy);
    EXPECT_EQ(m.accuracy, 0.5);
    EXPECT_EQ(m.reference_year, 2008);
    EXPECT_EQ(m.method_name, "Geoid_Height_Model");
}

// The length of the AUTHORITY text picks the base: up to eight characters are read as decimal,
// longer text as hexadecimal. So "99999999" is decimal, "123456789" is 0x123456789, and
// "12345678g" fails because g is no hexadecimal digit. An id that cannot be read makes the whole
// read fail.
TEST(GeoidModelInfo, OrvIdForms) {
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        uint128 id;
        // True for ids read as decimal from the AUTHORITY, false for hexadecimal ones and for the
        // orv_id parameter.
        bool is_number;
    };
    const std::string file = R"(,PARAMETER["geoid_model_file","g.gtx"])";
    // Places the id in an AUTHORITY directly under the TRANSFORM.
    const auto with_authority = [&](const std::string& id) { return least(file, ",AUTHORITY[\"ORV\",\"" + id + "\"]"); };
    // For "-5" the low half is the 64-bit two's complement, ~4 or 0xFFFFFFFFFFFFFFFB, and the high
    // half stays 0. With 32 digits the first sixteen go to the high half, hence {2, 1}.
    const Row rows[] = {
        {"decimal", with_authority("12"), true, {12, 0}, true},
        {"decimal, blanks, sign and trailing text", with_authority(" +12abc"), true, {12, 0}, true},
        {"negative, sign-extended into the low half", with_authority("-5"), true, {~std::uint64_t{4}, 0}, true},
        {"eight digits still decimal", with_authority("99999999"), true, {99999999, 0}, true},
        {"nine digits read as hexadecimal", with_authority("123456789"), true, {0x123456789, 0}, false},
        {"sixteen hexadecimal digits", with_authority("0123456789ABCDEF"), true, {0x0123456789ABCDEFull, 0}, false},
        {"32 digits fill both halves", with_authority("00000000000000010000000000000002"), true, {2, 1}, false},
        {"no digits", with_authority("x1"), false, {}, false},
        {"empty", with_authority(""), false, {}, false},
        {"nine characters, not hexadecimal", with_authority("12345678g"), false, {}, false},
        {"long text with a blank", with_authority("0123456789 ABCDEF"), false, {}, false},
        {"orv_id parameter", least(file + R"(,PARAMETER["orv_id",7])"), true, {7, 0}, false},
        {"orv_id parameter outside the method", least(file, R"(,PARAMETER["orv_id",8])"), true, {8, 0}, false},
        {"the AUTHORITY wins over the parameter",
         least(file + R"(,PARAMETER["orv_id",7])", R"(,AUTHORITY["ORV","12"])"), true, {12, 0}, true},
        {"an EPSG AUTHORITY is no ORV id", least(file, R"(,AUTHORITY["EPSG","12"])"), true, {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        geoid_model_info m;
        bool ok = false;
        // Bad digits must show as a false result; an exception from the number conversion may not
        // escape read.
        EXPECT_NO_THROW(ok = m.read(r.text));
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(m.orv_id, r.id);
        EXPECT_EQ(m.orv_id_is_number, r.is_number);
        if (!r.ok) {
            EXPECT_TRUE(m.transform_name.empty()) << "cleared";
        }
        // The constructor reports nothing and leaves a failed record cleared.
        std::unique_ptr<geoid_model_info> constructed;
        EXPECT_NO_THROW(constructed = std::make_unique<geoid_model_info>(r.text));
        // The constructor has no return value, so a null method link is how a caller can tell that
        // reading failed.
        EXPECT_EQ(constructed->method != nullptr, r.ok);
    }
}

// The values 9999.5, 0.9, -0.5 and 999999 are replaced by the current grid mask value, while
// -32767, -9999 and 99999 are kept. The flag is set in both cases and tells a given mask from an
// absent one, whose value stays 0.
TEST(GeoidModelInfo, DataMask) {
    struct Row {
        const char* parameter;
        bool has;
        double mask;  // NAN: the grid mask value
    };
    const Row rows[] = {
        {R"(,PARAMETER["data_mask",9999.5])", true, NAN},   {R"(,PARAMETER["data_mask",-32767])", true, -32767},
        {R"(,PARAMETER["data_mask",0.9])", true, NAN},      {R"(,PARAMETER["data_mask",-0.5])", true, NAN},
        {R"(,PARAMETER["data_mask",999999])", true, NAN},   {R"(,PARAMETER["data_mask",-9999])", true, -9999},
        {R"(,PARAMETER["data_mask",99999])", true, 99999},  {"", false, 0},
    };
    // grid_mask_value is shared by the whole process and must be put back for later tests. The
    // loops use EXPECT, which does not leave the test, so a mismatch still reaches the restoring
    // line.
    const double saved = grid_mask_value;
    // Two different settings show that the replacement value is looked up when a text is read and
    // is not a constant.
    for (const double mask_value : {-999.0, -88.25}) {
        grid_mask_value = mask_value;
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.parameter) + " with the grid mask value " + std::to_string(mask_value));
            const geoid_model_info m(least(R"(,PARAMETER["geoid_model_file","g.gtx"])" + std::string(r.parameter)));
            EXPECT_EQ(m.has_data_mask, r.has);
            // NAN compares unequal to everything, itself included, so the marker has to be
            // recognised with isnan.
            EXPECT_EQ(m.data_mask, std::isnan(r.mask) ? mask_value : r.mask);
        }
    }
    grid_mask_value = saved;
}

// The reference_year parameter wins; without it the year is worked out from the file name. Among
// several four-digit years the last one counts, as 2018 in "nlgeo2004_2018.bin", and without one
// the last number of the name is used.
TEST(GeoidModelInfo, ReferenceYear) {
    struct Row {
        const char* file;
        const char* parameter;
        // The value -1 stands for a name without digits and no parameter.
        std::int32_t year;
    };
    // Two-digit numbers get a century: 12, 15 and 19 become 2012, 2015 and 2019, but 25 becomes
    // 1925, so the change lies somewhere above 19 and at most at 25. Other lengths, such as 100 or
    // 12345, are taken unchanged.
    const Row rows[] = {
        {"egm2008_25.gtx", "", 2008},  // a four-digit year wins over the grid spacing after it
        {"geoid_12b.bin", "", 2012},
        {"geoid.gtx", "", -1},
        {"egm96_15.gtx", "", 2015},  // no four-digit run: the last number, a two-digit year
        {"g_25.gtx", "", 1925},
        {"g_19.gtx", "", 2019},
        {"g_100.gtx", "", 100},
        {"gravsoft_1850.gtx", "", 1850},  // no year in range: the last number as it is
        {"geoid_12345.gtx", "", 12345},   // five digits are no year
        {"nlgeo2004_2018.bin", "", 2018},
        {"dvr1990_2008_1.gtx", "", 2008},
        {"egm2008_25.gtx", R"(,PARAMETER["reference_year",1996])", 1996},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const geoid_model_info m(
            least(",PARAMETER[\"geoid_model_file\",\"" + std::string(r.file) + "\"]" + std::string(r.parameter)));
        EXPECT_EQ(m.reference_year, r.year);
    }
}

// The last pair of brackets in the model name gives the area, which moves to the front: "A (b)
// (c)" turns into area "c" and model "A (b)". The transform name loses its trailing "(1)" and
// outer blanks; if nothing remains, its separator goes too, so "X" with "(1)" gives just "X".
// Empty brackets still produce a separator, hence the title that starts with " - ".
TEST(GeoidModelInfo, TitleRule) {
    struct Row {
        const char* model_name;
        const char* transform_name;
        // When set, the method is wrapped in a CONCAT_MT, which makes the title end in " +
        // Vertical Offset".
        bool offset;
        const char* title;
        const char* area;
    };
    const Row rows[] = {
        {"EGM08 (World)", "WGS 84 to EGM08 height (1)", false, "World - EGM08 - WGS 84 to EGM08 height", "World"},
        {"X", "WGS 84 to EGM08 height (1)", false, "X - WGS 84 to EGM08 height", ""},
        {"X", "  plain  ", false, "X - plain", ""},
        {"X", "(1)", false, "X", ""},
        {"DVR90 (Denmark)", "ETRS89 to DVR90 (1)", true, "Denmark - DVR90 - ETRS89 to DVR90 + Vertical Offset",
         "Denmark"},
        {"A (b) (c)", "T", false, "c - A (b) - T", "c"},
        {"EGM08 ()", "T", false, " - EGM08 - T", ""},
        {"EGM08 )x(", "T", false, "EGM08 )x( - T", ""},  // brackets out of order: the name unchanged
        {"EGM08 (World", "T", false, "EGM08 (World - T", ""},
        {"M", "T )1(", false, "M - T )1(", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.model_name);
        const std::string method = param_mt(",PARAMETER[\"geoid_model_name\",\"" + std::string(r.model_name) +
                                            "\"],PARAMETER[\"geoid_model_file\",\"g.gtx\"]");
        const std::string text = transform(kGeogcs + "," + kVertCs + "," + (r.offset ? "CONCAT_MT[" + method + "]" : method),
                                           r.transform_name);
        const geoid_model_info m(text);
        // The display name keeps its brackets; the split affects the title and the area name.
        ASSERT_EQ(m.display_name, r.model_name);
        EXPECT_EQ(m.title, r.title);
        EXPECT_EQ(m.area_name, r.area);
    }
}

// The second SPHEROID value may be an inverse flattening or a semi-minor axis. In the row with
// feet it is the axis: 20925832.16 / (20925832.16 - 20854892.01) gives about 294.9787, and the
// semi-major axis becomes 20925832.16 * 1200 / 3937, about 6378206.4 metres.
TEST(GeoidModelInfo, ModelEllipsoid) {
    struct Row {
        const char* what;
        std::string geogcs;
        const char* name;
        // Expected semi-major axis in metres; -1 marks an ellipsoid that could not be read.
        double a;
        double inverse_flattening;
    };
    const Row rows[] = {
        {"read", kGeogcs, "WGS 84", 6378137.0, 298.257223563},
        {"semi-minor axis and a unit",
         R"(GEOGCS["g",DATUM["d",SPHEROID["C",20925832.16,20854892.01,UNIT["US survey foot",0.304800609601219]]]])",
         "C", 20925832.16 * 1200 / 3937, 294.97868499009996},
        {"too few values", R"(GEOGCS["g",DATUM["d",SPHEROID["Bad",6378137]]])", "Bad", -1.0, 0.0},
        {"no SPHEROID", R"(GEOGCS["g",DATUM["d"]])", "", -1.0, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A PARAM_MT without parameters is enough here, since the ellipsoid comes from the
        // geographic CRS.
        const geoid_model_info m(transform(r.geogcs + "," + kVertCs + "," + param_mt("")));
        const datum_ellipsoid e = m.model_ellipsoid();
        EXPECT_EQ(e.name(), r.name);
        EXPECT_NEAR(e.a(), r.a, 1e-6);
        // An unread ellipsoid has no meaningful inverse flattening, so its marker values b = -1
        // and f = 0 are checked instead.
        if (r.a > 0) {
            EXPECT_NEAR(e.inverse_flattening(), r.inverse_flattening, 1e-6);
        } else {
            EXPECT_EQ(e.b(), -1.0);
            EXPECT_EQ(e.f(), 0.0);
        }
    }
    EXPECT_EQ(geoid_model_info().model_ellipsoid().a(), -1.0) << "no geographic CRS";
}

// The conversion depends on the ORV id: without one it passes nothing on, although this record has
// a file name and EPSG codes. Callers can test has_orv_id() on the result.
TEST(GeoidModelInfo, GridModelParametersWithoutOrvId) {
    const geoid_model_info m(least());
    const grid_model_parameters p = m.to_grid_model_parameters();
    EXPECT_FALSE(p.has_orv_id());
    EXPECT_EQ(p.orv_id(), -1);
    EXPECT_TRUE(p.name().empty());
    for (std::int32_t id = 1; id <= 27; ++id) EXPECT_FALSE(p.has_parameter(id)) << id;
}

TEST(GeoidModelInfo, GridModelParametersWithEveryMember) {
    geoid_model_info m(full_description());
    // The path is not read from the text but set by the caller. The conversion cuts off the file
    // name and turns backslashes into slashes, which gives "c:/models/geoid".
    m.source_path = R"(c:\models\geoid\egm08.wkt)";
    const grid_model_parameters p = m.to_grid_model_parameters();
    EXPECT_EQ(p.orv_id(), 12);
    EXPECT_EQ(p.name(), "EGM08 (World)");
    // The EPSG code of the transform takes precedence over the ORV id, which is still available
    // through orv_id().
    EXPECT_EQ(p.authority_name(), "EPSG");
    EXPECT_EQ(p.authority_code(), 3858);
    EXPECT_EQ(p.method_authority(), authority("EPSG", 9665));
    EXPECT_EQ(p.model_type(), model_geoid_height);
    EXPECT_EQ(p.file_name(), "egm08_25.gtx");
    EXPECT_EQ(p.folder(), "c:/models/geoid");
    EXPECT_EQ(p.file_format(), file_format_from_name("gtx"));
    EXPECT_EQ(p.interpolation(), interpolation_from_name("bilinear"));
    // One text, interpolation_method, feeds both the interpolation and the shift method.
    EXPECT_EQ(p.shift_method(), shift_method_from_name("bilinear"));
    // The file says "degree" while the lookup here uses "degrees"; both must lead to the same file
    // unit.
    EXPECT_EQ(p.file_unit(), file_unit_from_name("degrees"));
    EXPECT_EQ(p.angular_unit().name(), "degree");
    EXPECT_EQ(p.linear_unit().name(), "US survey foot") << "the model unit";
    EXPECT_EQ(p.data_mask(), -32767.0);
    EXPECT_EQ(p.accuracy(), 0.5);
    EXPECT_EQ(p.model_ellipsoid().name(), "WGS 84");
    EXPECT_NEAR(p.model_ellipsoid().a(), 6378137.0, 1e-9);
    EXPECT_EQ(p.source_ellipsoid_name(), "WGS 84");
    // For a geoid model the target slot carries the name of the vertical CRS, not of an ellipsoid.
    EXPECT_EQ(p.target_ellipsoid_name(), "EGM2008 height");
    EXPECT_EQ(p.area().name(), "World");
    // The description gives a name for the area but no bounds, so the area spans the whole globe,
    // in radians.
    EXPECT_DOUBLE_EQ(static_cast<double>(p.area().west()), -std::numbers::pi);
    EXPECT_DOUBLE_EQ(static_cast<double>(p.area().south()), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(p.area().east()), std::numbers::pi);
    EXPECT_DOUBLE_EQ(static_cast<double>(p.area().north()), std::numbers::pi / 2);

    // The folder is worked out anew in each conversion, so changing source_path afterwards takes
    // effect.
    m.source_path = "/data/geoid/egm08.wkt";
    EXPECT_EQ(m.to_grid_model_parameters().folder(), "/data/geoid");
    m.source_path.clear();
    EXPECT_EQ(m.to_grid_model_parameters().folder(), "");
}

// The method name decides the model type, and its case matters: "height_correction_model" is not
// recognised as a height correction and gets model_geoid, as "Geoid_Model" does.
TEST(GeoidModelInfo, GridModelParametersByMethodAndEllipsoid) {
    struct Row {
        const char* method;
        std::int32_t type;
    };
    const Row rows[] = {{"Geoid_Height_Model", model_geoid_height},
                        {"Height_Correction_Model", model_height_correction},
                        {"height_correction_model", model_geoid},
                        {"Geoid_Model", model_geoid}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.method);
        const geoid_model_info m(transform(kGeogcs + "," + kVertCs + "," +
                                           param_mt(R"(,PARAMETER["geoid_model_file","g.gtx"])", r.method) +
                                           R"(,AUTHORITY["ORV","3"])"));
        const grid_model_parameters p = m.to_grid_model_parameters();
        EXPECT_EQ(p.model_type(), r.type);
        // Parameters absent from the text are left unset, so that a reader of the result cannot
        // mistake a default 0 for a given value.
        EXPECT_FALSE(p.has_parameter(grid_model_item::p_data_mask));
        EXPECT_FALSE(p.has_parameter(grid_model_item::p_accuracy));
        EXPECT_EQ(p.authority_name(), "ORV") << "no EPSG code: the ORV id stands";
        EXPECT_EQ(p.authority_code(), 3);
    }

    // A SPHEROID that does not read: the ellipsoid the CRS name stands for.
    const geoid_model_info bad(transform(R"(GEOGCS["GRS 1980",DATUM["d",SPHEROID["x",1]]],)" + kVertCs + "," +
                                         param_mt("") + R"(,AUTHORITY["ORV","3"])"));
    const grid_model_parameters p = bad.to_grid_model_parameters();
    // The SPHEROID has a single value, so these figures can only come from the name "GRS 1980".
    EXPECT_NEAR(p.model_ellipsoid().a(), 6378137.0, 1e-9);
    EXPECT_NEAR(p.model_ellipsoid().inverse_flattening(), 298.257222101, 1e-9);
    EXPECT_EQ(p.source_ellipsoid_name(), "GRS 1980");
    EXPECT_FALSE(p.has_parameter(grid_model_item::p_file_unit)) << "an unnamed file unit is not passed";
}

// The transform code picks between two ways: without one the stored text is returned untouched,
// with one the tree is written anew without the ORV AUTHORITY.
TEST(GeoidModelInfo, ExportWkt) {
    // Transform code 0: the text byte for byte, blanks and all.
    const std::string odd = "  " + least() + " \n";
    EXPECT_EQ(geoid_model_info(odd).export_wkt(), odd);
    const std::string with_orv = least(R"(,PARAMETER["geoid_model_file","g.gtx"])", R"(, AUTHORITY["ORV","12"])");
    // The ORV AUTHORITY stays here, since the transform has no EPSG code to identify it.
    EXPECT_EQ(geoid_model_info(with_orv).export_wkt(), with_orv);

    // With an EPSG code: one line, the ORV AUTHORITY gone.
    const std::string text = R"(TRANSFORM["T", GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]],)"
                             R"( VERT_CS["V",VERT_DATUM["VD",2005]], PARAM_MT["Geoid_Height_Model",)"
                             R"(PARAMETER["geoid_model_file","g.gtx"]], AUTHORITY["EPSG","3858"], AUTHORITY["ORV","0123456789ABCDEF"]])";
    const geoid_model_info m(text);
    // Without this code the export would return the text unchanged and the comparison below would
    // test the wrong way.
    ASSERT_EQ(m.transform_code, 3858);
    EXPECT_EQ(m.export_wkt(),
              R"(TRANSFORM["T",GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]],VERT_CS["V",)"
              R"(VERT_DATUM["VD",2005]],PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","g.gtx"]],)"
              R"(AUTHORITY["EPSG","3858"]])");
    EXPECT_EQ(m.document.text(), text) << "the document itself is not changed";
}

// The links point into the document that the record owns, so moving a record must carry the nodes
// along without changing their addresses.
TEST(GeoidModelInfo, MoveKeepsTheNodeLinks) {
    auto source = std::make_unique<geoid_model_info>(full_description());
    const auto* method = source->method;
    geoid_model_info moved(std::move(*source));
    // Destroys the old record, so that a link still leading into it would be dangling in the
    // checks below.
    source.reset();
    ASSERT_EQ(moved.method, method);
    EXPECT_EQ(moved.method->name(), "Geoid_Height_Model");
    EXPECT_EQ(moved.target_crs->name(), "EGM2008 height");
    EXPECT_EQ(moved.model_ellipsoid().name(), "WGS 84");

    std::vector<geoid_model_info> list;
    list.push_back(std::move(moved));
    for (int k = 0; k < 20; ++k) list.emplace_back(least());  // reallocations move the records
    EXPECT_EQ(list.front().geographic_crs->name(), "WGS 84");
    EXPECT_EQ(list.front().document.text(), full_description());
    EXPECT_EQ(list.front().export_wkt().find("ORV"), std::string::npos);

    geoid_model_info assigned;
    // Move assignment into an existing record; the list is then emptied so that nothing of the old
    // storage remains.
    assigned = std::move(list.front());
    list.clear();
    EXPECT_EQ(assigned.source_crs->name(), "WGS 84");
    EXPECT_EQ(assigned.to_grid_model_parameters().source_ellipsoid_name(), "WGS 84");

    // Links and document have to go together, otherwise the pointers would outlive the nodes.
    assigned.clear();
    EXPECT_EQ(assigned.method, nullptr);
    EXPECT_TRUE(assigned.title.empty());
    EXPECT_EQ(assigned.orv_id, uint128{});
}

// locate_nodes can work on a node of a foreign document. The links then point into that document,
// which must live as long as they are used.
TEST(GeoidModelInfo, LocateNodes) {
    const const_wkt_object doc(transform(kGeogcs + "," + kVertCs + ",CONCAT_MT[" + param_mt("") + "]"));
    geoid_model_info m;
    m.title = "kept";
    ASSERT_TRUE(m.locate_nodes(*doc.find("TRANSFORM")));
    EXPECT_TRUE(m.vertical_offset_added);
    EXPECT_EQ(m.title, "kept") << "only the links and the flag";
    EXPECT_EQ(m.target_crs->name(), "EGM2008 height");

    const const_wkt_object partial(transform(kGeogcs + "," + param_mt("")));
    // There is no VERT_CS here, so the call fails, but the links it did find stay set: the method
    // is there and the target is null. Check the result before following them.
    EXPECT_FALSE(m.locate_nodes(*partial.find("TRANSFORM")));
    EXPECT_FALSE(m.vertical_offset_added) << "reset first";
    EXPECT_EQ(m.target_crs, nullptr);
    EXPECT_NE(m.method, nullptr);
}

// uses_file compares the whole file name without regard to case; a name without its extension or
// an empty one does not match.
TEST(GeoidModelInfo, UsesFileAndReadKeepsAbsentMembers) {
    geoid_model_info m(full_description());
    EXPECT_TRUE(m.uses_file("EGM08_25.GTX"));
    EXPECT_FALSE(m.uses_file("egm08_25"));
    EXPECT_FALSE(m.uses_file(""));

    // read does not reset: a member whose parameter is absent keeps its value.
    ASSERT_TRUE(m.read(least()));
    EXPECT_EQ(m.model_file, "g.gtx");
    EXPECT_EQ(m.file_format, "gtx");
    EXPECT_EQ(m.area_name, "World");
    EXPECT_FALSE(m.has_data_mask) << "the flags follow the text";
}

// ---- directory helpers ---------------------------------------------------

class ModelDirectories : public ::testing::Test {
protected:
    // Lays out the cases the helpers must tell apart: a folder named like a file, an extension in
    // capitals, an extension that is not the last, and links with and without a target.
    void SetUp() override {
        // The address of the fixture in the name keeps fixtures that are alive at the same time in
        // one process from sharing a folder.
        root_ = std::filesystem::temp_directory_path() /
                ("orv_model_dirs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        // Creates x.wkt as a folder, and root_ and "a" on the way.
        std::filesystem::create_directories(root_ / "a" / "x.wkt");
        std::filesystem::create_directories(root_ / "b");
        for (const char* name : {"a/one.wkt", "a/TWO.WKT", "a/three.wkt.bak", "a/four.txt", "a/five.wkt"})
            std::ofstream(root_ / name) << "TRANSFORM[\"t\"]";
        std::filesystem::create_symlink(root_ / "a" / "one.wkt", root_ / "a" / "link.wkt");
        // The target is not created, so the link exists but leads nowhere.
        std::filesystem::create_symlink(root_ / "a" / "missing", root_ / "a" / "dangling.wkt");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a failed cleanup raises no exception
        // in TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    std::filesystem::path root_;
};

// The absent folder, the plain file, the link to a file and the empty path drop out; the rest
// keeps its order, with "b" still before "a".
TEST_F(ModelDirectories, ExistingDirectoriesInInputOrder) {
    const std::vector<std::filesystem::path> given = {root_ / "b", root_ / "missing", root_ / "a" / "one.wkt",
                                                      root_ / "a", root_ / "a" / "link.wkt", root_ / "a" / "x.wkt",
                                                      std::filesystem::path()};
    const std::vector<std::filesystem::path> expected = {root_ / "b", root_ / "a", root_ / "a" / "x.wkt"};
    EXPECT_EQ(existing_directories(given), expected);
    EXPECT_TRUE(existing_directories({}).empty());
}

TEST_F(ModelDirectories, NextFileWithExtension) {
    // A sorted set, because the order in which a directory is listed is not specified.
    std::set<std::string> found;
    for (std::filesystem::directory_iterator it(root_ / "a"), end;; ++it) {
        // The helper moves the iterator to the next match, counting the entry it already stands
        // on, or to the end. The loop's ++it is therefore needed to get past a match that has been
        // handled.
        next_file_with_extension(it, ".wkt");
        // The loop has no condition of its own: the end can be reached inside the helper and must
        // be noticed before the iterator is dereferenced.
        if (it == end) break;
        found.insert(it->path().filename().string());
    }
    // Not TWO.WKT (the case differs), x.wkt (a folder) nor dangling.wkt (no file behind it).
    EXPECT_EQ(found, (std::set<std::string>{"five.wkt", "link.wkt", "one.wkt"}));

    // The iterator of an empty folder is already at the end, where the helper may neither read nor
    // advance it.
    std::filesystem::directory_iterator it(root_ / "b");
    next_file_with_extension(it, ".wkt");
    EXPECT_EQ(it, std::filesystem::directory_iterator()) << "an empty folder";
}

}  // namespace
