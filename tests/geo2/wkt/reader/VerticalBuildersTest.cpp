/*
 * Feeds short WKT texts to the vertical side of wkt_reader and checks both the objects built and
 * the exact messages left in the reader. The first tests cover how parameter names map to ids,
 * then read_geoid by itself, including where it finds a model file on disk. Later tests read a
 * VERT_CS into a vertical_datum, and finally run read_vertical_model, which appends models to a
 * datum and looks up their reference datum in a coordinate_manager. The tests are mostly tables of
 * rows, with the row's text streamed into the assertions so that a failure names its input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Holds what read_geoid hands back through its out parameters. The start values -1 and "unset"
// match no expected result, so a kind of 0 after a failure shows that the reader wrote it.
struct Geoid {
    std::unique_ptr<geoid> g;
    std::int32_t kind = -1;
    std::string datum_name = "unset";
    std::string message;
};

Geoid ReadGeoid(const std::string& text) {
    const wkt_object tree(text);
    wkt_reader reader;
    Geoid out;
    // Parsing may give a root that wraps the node, and read_geoid wants the PARAM_MT node itself,
    // so a root is stepped through to its first child. The text must therefore hold at least one
    // node.
    reader.read_geoid(tree.is_root() ? tree.children().front() : tree, out.g, out.kind, out.datum_name);
    out.message = reader.message;
    return out;
}

// params must bring its own leading comma, as in ,PARAMETER["data_mask","5"], because it is joined
// straight onto the quoted name.
std::string GeoidText(const std::string& name, const std::string& params) {
    return "PARAM_MT[\"" + name + "\"" + params + "]";
}

TEST(GridModelParameterId, ExactNamesInTableOrder) {
    struct Row {
        const char* name;
        std::int32_t id;
    };
    // Several names may share an id, as the geoid_ and shift_ spellings do. Matching is
    // case-sensitive: "ellipsoid" gives 7 but "Ellipsoid" gives -1. An unknown name has to be -1
    // because 0 is a real id, that of orv_id.
    const Row rows[] = {{"geoid_model_name", 1}, {"shift_model_name", 1}, {"geoid_model_file", 14},
                        {"shift_model_file", 14}, {"file_format", 15},    {"file_type", 17},
                        {"file_unit", 22},        {"interpolation_method", 18}, {"data_mask", 20},
                        {"transformation_accuracy", 26}, {"orv_id", 0}, {"model_datum_name", 7},
                        {"ellipsoid", 7},         {"Ellipsoid", -1},  {"vertical_offset", -1}, {"", -1}};
    for (const Row& r : rows) EXPECT_EQ(grid_model_parameter_id(r.name), r.id) << r.name;
}

TEST(ReadGeoid, FileFormatNamedModels) {
    struct Row {
        const char* interpolation;
        const char* datum_name;
        std::int32_t orv_id;
        const char* file_unit;
        std::int32_t interpolation_code;
    };
    // Both rows use the same format and file, so the interpolation method alone accounts for the
    // differences: with bilinear the datum name falls back to the file name and the unit is
    // degrees, while tin gives a local model name, id 900 and metres.
    const Row rows[] = {
        {"bilinear", "egm08_25.gtx", 0, "degrees", 0},
        {"tin", "Local Geoid Height Model", 900, "metres", 2},
    };
    for (const Row& r : rows) {
        // The node's own name, "gtx", supplies the file format here; no file_format parameter is
        // given.
        const Geoid out = ReadGeoid(GeoidText(
            "gtx", std::string(R"(,PARAMETER["interpolation_method",")") + r.interpolation +
                       R"("],PARAMETER["geoid_model_file","egm08_25.gtx"])"));
        // An assertion that ends the test is needed because the next line dereferences g.
        ASSERT_NE(out.g, nullptr) << r.interpolation << ": " << out.message;
        const auto& p = out.g->parameters();
        EXPECT_EQ(out.kind, 11);
        EXPECT_EQ(p.file_format(), file_format_from_name("gtx"));
        EXPECT_EQ(out.datum_name, r.datum_name);
        EXPECT_EQ(p.orv_id(), r.orv_id);
        EXPECT_EQ(file_unit_to_name(p.file_unit()), r.file_unit) << r.interpolation;
        EXPECT_EQ(p.interpolation(), r.interpolation_code);
        EXPECT_EQ(p.file_name(), "egm08_25.gtx");
        EXPECT_EQ(out.message, "");
    }
}

TEST(ReadGeoid, NamedModels) {
    const Geoid out = ReadGeoid(GeoidText(
        "Height_Correction_Model",
        R"(,PARAMETER["geoid_model_name","NKG2016LAT"],PARAMETER["model_datum_name","ETRS89"],)"
        R"(PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",0.03],UNIT["foot",0.3048])"));
    ASSERT_NE(out.g, nullptr) << out.message;
    // This node name yields kind 12, where the format-named and Geoid_Height_Model nodes yield 11.
    EXPECT_EQ(out.kind, 12);
    EXPECT_EQ(out.g->name(), "NKG2016LAT");
    EXPECT_EQ(out.datum_name, "ETRS89");
    EXPECT_EQ(out.g->parameters().accuracy(), 0.03);
    EXPECT_EQ(out.g->parameters().linear_unit().factor(), 0.3048) << "the node's UNIT is the model unit";
    // The foot applies to the model's linear unit only; the unit of the file's values stays
    // metres.
    EXPECT_EQ(file_unit_to_name(out.g->parameters().file_unit()), "metres");
}

TEST(ReadGeoid, DataMask) {
    struct Row {
        const char* text;
        bool set;
        double mask;
    };
    // Large values such as 9999 and 999999.4, and also 0.0, come back as -999, while 5 and -32767
    // are kept. "none", "nan" and 1e999, which is beyond the range of a double, leave the
    // parameter unset and the mask reads 0.
    const Row rows[] = {
        {"9999", true, -999.0},   {"5", true, 5.0},       {"999999.4", true, -999.0},
        {"0.0", true, -999.0},    {"-32767", true, -32767.0}, {"none", false, 0.0},
        {"1e999", false, 0.0},    {"nan", false, 0.0},
    };
    for (const Row& r : rows) {
        // Declared outside the macro because ASSERT_NO_THROW wraps its statement in a block of its
        // own, and the result is needed afterwards.
        Geoid out;
        ASSERT_NO_THROW(out = ReadGeoid(GeoidText("Geoid_Height_Model", std::string(R"(,PARAMETER["data_mask",")") +
                                                                            r.text +
                                                                            R"("],PARAMETER["interpolation_method","bilinear"])")))
            << r.text;
        ASSERT_NE(out.g, nullptr) << r.text << ": " << out.message;
        // 20 is the id that grid_model_parameter_id gives for "data_mask".
        EXPECT_EQ(out.g->parameters().has_parameter(20), r.set) << r.text;
        EXPECT_EQ(out.g->parameters().data_mask(), r.mask) << r.text;
        // A mask that is no number warns; the reading goes on.
        EXPECT_EQ(out.message.rfind("Warning:", 0) == 0, !r.set) << r.text << ": " << out.message;
    }
}

TEST(ReadGeoid, FailureMessages) {
    struct Row {
        const char* text;
        const char* message;
        std::int32_t kind;
    };
    // The kind tells how far the reading got: 0 when the node is no usable PARAM_MT, 11 when the
    // model name was recognised but its settings were refused. Messages are compared whole, so the
    // trailing space in the first two counts.
    const Row rows[] = {
        {R"(VERT_CS["v"])", "Geoid not of PARAM_MT type. ", 0},
        {R"(PARAM_MT[])", "Geoid not of PARAM_MT type. ", 0},
        {R"(PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","cubic"]])",
         "Could not construct geoid object - file type or interpolation method not supported.", 11},
        {R"(PARAM_MT["gtx",PARAMETER["geoid_model_file","g.gtx"]])",
         "Could not construct geoid object - file type or interpolation method not supported.", 11},
        {R"(PARAM_MT["Geoid_Height_Model",PARAMETER["orv_id",-1],PARAMETER["interpolation_method","tin"]])",
         "Could not construct geoid object - file type or interpolation method not supported.", 11},
    };
    for (const Row& r : rows) {
        const Geoid out = ReadGeoid(r.text);
        EXPECT_EQ(out.g, nullptr) << r.text;
        EXPECT_EQ(out.message, r.message) << r.text;
        EXPECT_EQ(out.kind, r.kind) << r.text;
    }
}

// Points the geoid search at three scope folders under a temporary root. The folder settings are
// not held by the fixture and would outlast it, so the destructor clears them for later tests. Its
// body runs before root_ is destroyed.
class GeoidFolders : public ::testing::Test {
protected:
    GeoidFolders() : root_("geoid_folders") {
        settings::set_data_folder(settings::geoid, "Geoid");
        settings::set_scope_folder(settings::project, Scope("project"));
        settings::set_scope_folder(settings::support, Scope("support"));
        settings::set_scope_folder(settings::program, Scope("program"));
        // The folders must exist before the files are written, since ofstream creates no
        // directories. Only support gets a model file, so finding it shows that an empty project
        // folder does not stop the search.
        for (const char* s : {"project", "support", "program"})
            std::filesystem::create_directories(root_.Path() / s / "Geoid");
        std::ofstream(root_.Path() / "support/Geoid/g.gtx") << "x";
        // These two files are bait for the relative paths: from support/Geoid, "../outside.gtx"
        // leads to support/outside.gtx and "../../outside.gtx" to the one in the root. Both exist,
        // so an empty folder in the results means they were refused, not merely absent.
        std::ofstream(root_.Path() / "outside.gtx") << "x";
        std::ofstream(root_.Path() / "support/outside.gtx") << "x";
    }
    ~GeoidFolders() override { settings::clear_folders(); }

    std::string Scope(const char* name) const { return (root_.Path() / name).string(); }

    // Returns the folder recorded for a file name, or "" when none was found; a missing file still
    // gives a geoid. The name goes into the quoted WKT unescaped, so it must hold no double quote.
    std::string FolderOf(const std::string& file) const {
        const Geoid out = ReadGeoid(GeoidText("Geoid_Height_Model", R"(,PARAMETER["interpolation_method","bilinear"],)"
                                                                    R"(PARAMETER["geoid_model_file",")" +
                                                                        file + "\"]"));
        // The ASSERT macros return without a value and cannot be used in a function returning a
        // string. The null case is therefore handled below, with a text that equals no expected
        // folder.
        EXPECT_NE(out.g, nullptr) << file;
        return out.g ? out.g->parameters().folder() : "no geoid";
    }

    OrvTest::TestFolder root_;
};

TEST_F(GeoidFolders, OnlyAFileInAGeoidFolder) {
    struct Row {
        std::string file;
        std::string folder;
    };
    // The recorded folder ends with a slash, so the expected value needs one too.
    const std::string support = Scope("support") + "/Geoid/";
    const Row rows[] = {
        {"g.gtx", support},
        {"nowhere.gtx", ""},
        {"models/g.gtx", support},                      // a directory part: its last name is looked for
        {(root_.Path() / "support/Geoid/g.gtx").string(), support},
        {(root_.Path() / "outside.gtx").string(), ""},  // absolute: never found outside the folders
        {"../outside.gtx", ""},
        {"../../outside.gtx", ""},
        {"..", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(FolderOf(r.file), r.folder) << r.file;
}

TEST(ReadVerticalCs, NamesUnitAndAuthority) {
    // Two AUTHORITY nodes sit at different depths: 5100 inside VERT_DATUM belongs to the datum,
    // 5714 to the coordinate system. Mixing up the levels would swap the codes.
    const wkt_object tree(
        R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005,AUTHORITY["EPSG","5100"]],UNIT["foot",0.3048],AXIS["Up",UP],AUTHORITY["EPSG","5714"]])");
    // A reference into tree, which must stay alive while node is used.
    const wkt_object& node = tree.children().front();
    wkt_reader reader;
    vertical_datum v;
    ASSERT_TRUE(reader.read_vertical_cs(node, v));
    EXPECT_EQ(v.name(), "MSL height");
    EXPECT_EQ(v.datum().name(), "Mean Sea Level");
    EXPECT_EQ(v.datum().authority_code(), 5100);
    EXPECT_EQ(v.unit().factor(), 0.3048);
    EXPECT_EQ(v.authority_code(), 5714);
    EXPECT_EQ(reader.message, "");
}

TEST(ReadVerticalCs, FailureMessages) {
    struct Row {
        const char* text;
        const char* message;
    };
    // The last row shows a failure in the nested VERT_DATUM making the whole read fail, with the
    // datum's own message passed up.
    const Row rows[] = {
        {R"(GEOGCS["g"])", "Not of type vertical_cs"},
        {R"(VERT_CS[])", "Not enough parameters in vertical_cs parameter list."},
        {R"(VERT_CS["v",VERT_DATUM[]])", "Not enough parameters in vertical datum parameter list."},
    };
    for (const Row& r : rows) {
        const wkt_object tree(r.text);
        wkt_reader reader;
        vertical_datum v;
        EXPECT_FALSE(reader.read_vertical_cs(tree.children().front(), v)) << r.text;
        EXPECT_EQ(reader.message, r.message) << r.text;
    }
}

// Sets up a manager with two datums to look up. Their order matters, because the tests compare
// indexes: WGS 84 is 0 and ETRS89, on the GRS 1980 ellipsoid, is 1.
class VerticalModel : public ::testing::Test {
protected:
    VerticalModel() {
        geodetic_datum etrs = geodetic_datum::grs_1980();
        etrs.set_name("ETRS89");
        manager_.add_datum(geodetic_datum());  // "WGS 84"
        manager_.add_datum(etrs);
        datum_.set_reference_datum_name("WGS 84");
        datum_.set_reference_datum_index(0);
    }

    // Passes the parsed tree as it is, without stepping to its first child, and gives WGS 84 at
    // index 0 as the default datum. Successful reads add to datum_, so models pile up over several
    // calls in one test.
    bool Read(const std::string& text) {
        const wkt_object tree(text);
        return reader_.read_vertical_model(tree, "WGS 84", 0, datum_, manager_);
    }

    coordinate_manager manager_;
    vertical_datum datum_{"MSL"};
    wkt_reader reader_;
};

TEST_F(VerticalModel, FixedOffsets) {
    // A false return does not always come with a message, so callers have to check the result
    // itself.
    EXPECT_FALSE(Read(R"(PARAM_MT["Fixed Height Offset",PARAMETER["other",2]])"));
    EXPECT_EQ(reader_.message, "") << "no vertical_offset: no model, no message";
    EXPECT_TRUE(datum_.models().empty());
    ASSERT_TRUE(Read(
        R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",10],UNIT["foot",0.3048],PARAMETER["transformation_accuracy",0.5],AUTHORITY["ORV","7"]])"));
    ASSERT_EQ(datum_.models().size(), 1u);
    // The offset is stored after scaling by the node's unit, though UNIT follows the parameter in
    // the text: 10 * 0.3048 = 3.048.
    EXPECT_DOUBLE_EQ(datum_.fixed_vertical_offset(0), 3.048);
    EXPECT_EQ(datum_.models()[0]->accuracy(), 0.5);
    EXPECT_EQ(datum_.models()[0]->reference_datum().name(), "WGS 84");

    // Handed the PARAM_MT itself (as a TRANSFORM's child is), its AUTHORITY
    // is the model's and names its method.
    const wkt_object tree(R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",-2],AUTHORITY["ORV","7"]])");
    ASSERT_TRUE(reader_.read_vertical_model(tree.children().front(), "WGS 84", 0, datum_, manager_));
    ASSERT_EQ(datum_.models().size(), 2u);
    EXPECT_EQ(datum_.models()[1]->item_authority(), authority("ORV", 7));
    EXPECT_EQ(datum_.models()[1]->model_method_authority(), authority("ORV", 7));
}

TEST_F(VerticalModel, GeoidModelsFindTheirDatum) {
    struct Row {
        const char* model_datum;
        const char* name;
        std::int32_t index;
        const char* ellipsoid;
    };
    // The lookup ignores case, so "etrs89" finds ETRS89 at index 1, yet the model keeps the
    // spelling from the text. The ellipsoid follows the datum that was found.
    const Row rows[] = {
        {"etrs89", "etrs89", 1, "GRS 1980"},
        {"Unknown datum", "WGS 84", 0, "WGS 84"},  // unknown: the default datum
    };
    for (const Row& r : rows) {
        // Replacing the datum drops the model from the previous row, which keeps the count at 1
        // and index 0 on the current one.
        vertical_datum fresh("MSL");
        datum_ = fresh;
        ASSERT_TRUE(Read(std::string(R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","G"],)") +
                         R"(PARAMETER["interpolation_method","bilinear"],PARAMETER["model_datum_name",")" +
                         r.model_datum + R"("]])"))
            << reader_.message;
        ASSERT_EQ(datum_.models().size(), 1u);
        const vertical_model& m = *datum_.models()[0];
        EXPECT_EQ(m.reference_datum().name(), r.name) << r.model_datum;
        EXPECT_EQ(m.reference_datum().index(), r.index) << r.model_datum;
        EXPECT_EQ(m.name(), "G");
        EXPECT_EQ(m.model_ellipsoid().name(), r.ellipsoid) << r.model_datum;
        EXPECT_EQ(m.model_type(), 11);
    }
}

TEST_F(VerticalModel, FailureMessages) {
    struct Row {
        const char* text;
        const char* message;
    };
    // The last row shows read_geoid's message reaching the caller of read_vertical_model
    // unchanged.
    const Row rows[] = {
        {R"(VERT_CS["v"])", "Vertical model not of type param_mt."},
        {R"(PARAM_MT[])", "Vertical model does not have enough parameters."},
        {R"(PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","cubic"]])",
         "Could not construct geoid object - file type or interpolation method not supported."},
    };
    for (const Row& r : rows) {
        // The fixture's reader serves all rows, so the message is emptied first to keep one row's
        // text from passing for the next one's.
        reader_.message.clear();
        EXPECT_FALSE(Read(r.text)) << r.text;
        EXPECT_EQ(reader_.message, r.message) << r.text;
    }
}

}  // namespace
