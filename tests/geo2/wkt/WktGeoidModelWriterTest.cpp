/*
 * Checks the PARAM_MT node that wkt_writer makes from a geoid_model, both as a wkt_object tree and
 * as one-line text. Where a grid is needed, grid() supplies basic parameters, a
 * geoid_grid_bilinear is built from them, and the model gets that grid by address, so the grid is
 * declared first and outlives the model. The cases cover the node's name, the optional parameters,
 * model settings against grid settings, and a model with no geoid.
 */
#include <gtest/gtest.h>

#include <string>

#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {
namespace {

// Accuracy, data mask, method authority and vertical unit stay unset here, so that a test adds
// just the ones it is about.
grid_model_parameters grid(const std::string& name) {
    grid_model_parameters p;
    p.set_name(name);
    p.set_file_name("g.bin");
    p.set_file_format_by_name("ntv2");
    p.set_interpolation_by_name("spline");
    p.set_orv_id(7);
    return p;
}

TEST(WktGeoidModelWriter, KindsNameTheParamMt) {
    const wkt_writer writer(1);
    // Two kinds share one name, so the name in the text does not tell them apart.
    const struct {
        std::int32_t kind;
        const char* name;
    } cases[] = {{model_geoid, "Geoid_Height_Model"},
                 {model_geoid_height, "Geoid_Height_Model"},
                 {model_height_correction, "Height_Correction_Model"}};
    for (const auto& c : cases) {
        const geoid_grid_bilinear g(grid("G"));
        const geoid_model model(&g, "Datum", -1, c.kind);
        wkt_object node;
        ASSERT_TRUE(writer.write_geoid_model(model, node));
        EXPECT_EQ(node.keyword(), "PARAM_MT");
        EXPECT_EQ(node.name_ref(), c.name) << c.kind;
        EXPECT_EQ(writer.geoid_model_wkt(model), node.to_string(false));
    }
}

TEST(WktGeoidModelWriter, OptionalParametersAndAuthority) {
    const wkt_writer writer(1);
    grid_model_parameters p = grid("G");
    p.set_data_mask(-88.0);
    p.set_accuracy(0.25);
    p.set_method_authority(authority("EPSG", 9665));
    p.use_vertical_unit(unit_of_measure::meter());
    const geoid_grid_bilinear g(p);
    EXPECT_EQ(writer.geoid_model_wkt(geoid_model(&g, "Datum", -1, model_geoid_height)),
              "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"G\"],"
              "PARAMETER[\"geoid_model_file\",\"g.bin\"],PARAMETER[\"model_datum_name\",\"Datum\"],"
              "PARAMETER[\"file_format\",\"NTV2\"],PARAMETER[\"file_type\",\"binary\"],"
              "PARAMETER[\"file_unit\",UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]]],"
              "PARAMETER[\"interpolation_method\",\"spline\"],PARAMETER[\"data_mask\",-88],"
              "PARAMETER[\"transformation_accuracy\",0.25,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
              "PARAMETER[\"orv_id\",\"7\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],"
              "AUTHORITY[\"EPSG\",\"9665\"]]");

    // A negative accuracy writes no accuracy parameter at all.
    p.set_accuracy(-1.0);
    // The kind argument is left out too, as this check only looks for the absence of one
    // parameter.
    const geoid_grid_bilinear negative(p);
    EXPECT_EQ(writer.geoid_model_wkt(geoid_model(&negative, "Datum", -1)).find("transformation_accuracy"),
              std::string::npos);
}

// The model's own data mask, accuracy and method authority stand over its
// grid's: the reader sets the accuracy and the AUTHORITY on the model.
TEST(WktGeoidModelWriter, ModelSettingsStandOverTheGrids) {
    const wkt_writer writer(0);
    grid_model_parameters p = grid("G");
    p.set_accuracy(0.25);
    p.set_data_mask(-88.0);
    p.set_method_authority(authority("EPSG", 9665));
    p.use_vertical_unit(unit_of_measure::meter());
    const geoid_grid_bilinear g(p);
    geoid_model model(&g, "Datum", -1, model_geoid_height);
    model.set_accuracy(0.5);
    model.set_method_authority(authority("ORV", 3));
    const std::string text = writer.geoid_model_wkt(model);
    EXPECT_NE(text.find(R"(PARAMETER["data_mask",-88])"), std::string::npos) << "the grid's, the model has none";
    EXPECT_NE(text.find(R"(PARAMETER["transformation_accuracy",0.5,)"), std::string::npos) << text;
    const std::string last = R"(,AUTHORITY["ORV","3"]])";
    // Comparing the tail shows that this AUTHORITY closes the PARAM_MT itself and is not nested in
    // a UNIT. The text must be at least as long as last: otherwise the unsigned subtraction wraps
    // and substr throws.
    EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

TEST(WktGeoidModelWriter, ModelWithoutGeoidIsNotWritten) {
    const wkt_writer writer(1);
    // The cast gives the null a type, so overload resolution sees a geoid pointer and not a bare
    // nullptr.
    const geoid_model empty(static_cast<const geoid*>(nullptr), "Datum", -1);
    // The node starts with content, so the empty keyword and children below prove that a refused
    // write also clears what was there.
    wkt_object node("PARAM_MT[\"old\"]");
    EXPECT_FALSE(writer.write_geoid_model(empty, node));
    EXPECT_TRUE(node.keyword().empty());
    EXPECT_TRUE(node.children().empty());
    EXPECT_EQ(writer.geoid_model_wkt(empty), "");
}

TEST(WktGeoidModelWriter, UnitOnlyParameter) {
    const wkt_writer writer(1);
    wkt_object parent;
    writer.add_unit_only_parameter("file_unit", unit_of_measure::meter(), parent);
    // This unit leaves the parameter in place but without a UNIT child. Both calls append to the
    // same parent, which has no keyword and so prints as its children joined by a comma.
    writer.add_unit_only_parameter("file_unit", unit_of_measure(1.0, 0), parent);
    EXPECT_EQ(parent.to_string(false),
              "PARAMETER[\"file_unit\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],PARAMETER[\"file_unit\"]");
}

}  // namespace
}  // namespace Orv::geo2::wkt
