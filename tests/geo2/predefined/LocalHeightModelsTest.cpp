#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo2/predefined/LocalHeightModels.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/epsg/EpsgCrsWktDataset.h"
#include "tests/geo2/epsg/EpsgTestReader.h"

namespace Orv::geo2 {
namespace {

using wkt::wkt_object;

// A registered geoid model, to tell a registry search from a composition.
const std::string kRegistered =
    R"(TRANSFORM["Registered 901",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","R"],)"
    R"(PARAMETER["geoid_model_file","r.gtx"]],GEOGCS["NAD83",AUTHORITY["EPSG","4269"]],)"
    R"(VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],AUTHORITY["ORV","901"]])";

class LocalHeightModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { data_ = new test::test_reader(test::crs_wkt_dataset()); }
    static void TearDownTestSuite() {
        delete data_;
        data_ = nullptr;
    }
    static epsg_database& database() { return data_->reader; }

    // The accessor the registry is given, counting its calls.
    std::function<epsg_database*()> accessor() {
        return [this] {
            ++accessor_calls_;
            return &database();
        };
    }
    static wkt_object transform_of(const std::string& text) {
        const wkt_object document(text);
        EXPECT_EQ(document.children().size(), 1u) << text;
        return document.children().empty() ? wkt_object() : document.children().front();
    }

    geoid_model_list wkt_models_{[] {
        auto r = std::make_shared<wkt::geoid_model_info>();
        EXPECT_TRUE(r->read(kRegistered));
        return geoid_model_list::list_type{r};
    }};
    geoid_model_list xml_models_{[] { return geoid_model_list::list_type{}; }};
    geoid_model_registry registry_{&wkt_models_, &xml_models_};
    int accessor_calls_ = 0;

    void SetUp() override { registry_.load(); }

private:
    static inline test::test_reader* data_ = nullptr;
};

TEST_F(LocalHeightModels, LocalIds) {
    const std::pair<uint128, bool> rows[] = {
        {{900, 0}, true},  {{1900, 0}, true},  {{901, 0}, false}, {{0, 0}, false},
        {{900, 1}, false}, {{1900, 1ull << 63}, false}, {{900 | (1ull << 32), 0}, false},
    };
    for (const auto& [id, local] : rows) EXPECT_EQ(is_local_height_model_id(id), local) << uint128_to_hex(id);
}

TEST_F(LocalHeightModels, BackslashPathEndingInABlank) {
    const geoid_model_ptr record =
        registry_.parse_model_info_wkt(uint128{900, 0}, "C:\\Survey\\Models\\harbour.kgf ", accessor());
    ASSERT_TRUE(record);
    EXPECT_EQ(accessor_calls_, 1);
    EXPECT_EQ(record->model_file, "harbour.kgf");
    EXPECT_EQ(record->transform_name, "Local Geoid Height Model - harbour.kgf");
    EXPECT_EQ(record->orv_id, (uint128{900, 0}));
    EXPECT_EQ(record->file_format, "KGF");
    EXPECT_EQ(record->interpolation_method, "tin");
    EXPECT_EQ(record->geographic_crs_code, 4326);
    EXPECT_EQ(record->vertical_crs_code, 5714);

    const geoid_model_ptr level = registry_.parse_model_info_wkt(uint128{1900, 0}, "/data/lake level.kgf", accessor());
    ASSERT_TRUE(level);
    EXPECT_EQ(level->model_file, "lake level.kgf");
    EXPECT_EQ(level->transform_name, "Local Height Level Model - lake level.kgf");
    EXPECT_EQ(level->method_name, "Height_Correction_Model");
    EXPECT_EQ(level->orv_id, (uint128{1900, 0}));
}

TEST_F(LocalHeightModels, ChildrenOfTheTransform) {
    struct Row {
        std::int32_t id;
        std::vector<std::string> children;  // keyword:name
    };
    const Row rows[] = {
        {900, {"PARAM_MT:Geoid_Height_Model", "GEOGCS:WGS 84", "VERT_CS:MSL height", "AUTHORITY:ORV"}},
        {1900,
         {"PARAM_MT:Height_Correction_Model", "GEOGCS:WGS 84", "VERT_CS:Local Height Level", "VERT_CS:MSL height",
          "AUTHORITY:ORV"}},
    };
    for (const Row& row : rows) {
        const wkt_object transform = transform_of(local_height_model_wkt("m.kgf", row.id, database(), 4326, 5714));
        EXPECT_EQ(transform.keyword(), "TRANSFORM");
        std::vector<std::string> children;
        for (const wkt_object& c : transform.children()) children.push_back(c.keyword() + ":" + c.name());
        EXPECT_EQ(children, row.children) << row.id;
        EXPECT_EQ(transform.children().back().value_string(1), std::to_string(row.id));
        EXPECT_EQ(transform.children()[1].child("AUTHORITY")->value_string(1), "4326");
    }
    const wkt_object level = transform_of(local_height_model_wkt("m.kgf", 1900, database(), 4326, 5714));
    EXPECT_EQ(level.children()[2].to_string(),
              R"(VERT_CS["Local Height Level",VERT_DATUM["Local Height Level Model",2005],AXIS["height",UP],)"
              R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]]])");
    EXPECT_EQ(local_height_model_wkt("m.kgf", 5, database(), 4326, 5714), "");
    EXPECT_EQ(local_height_model_wkt("m.kgf", 901, database(), 4326, 5714), "");
}

TEST_F(LocalHeightModels, OtherIdsSearchTheRegistry) {
    const geoid_model_ptr registered = registry_.parse_model_info_wkt(uint128{901, 0}, "x.kgf", accessor());
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered, registry_.find_by_id(uint128{901, 0})) << "the registry's own record";
    EXPECT_FALSE(registry_.parse_model_info_wkt(uint128{900, 1}, "x.kgf", accessor()));
    EXPECT_FALSE(registry_.parse_model_info_wkt(uint128{1900 | (1ull << 40), 0}, "x.kgf", accessor()));
    EXPECT_FALSE(registry_.parse_model_info_wkt(uint128{5, 0}, "x.kgf", accessor()));
    EXPECT_EQ(accessor_calls_, 0) << "the database is asked for local models only";
}

TEST_F(LocalHeightModels, EveryCallANewEqualRecord) {
    const geoid_model_ptr a = registry_.parse_model_info_wkt(uint128{900, 0}, "d:\\m\\same.kgf", accessor());
    const geoid_model_ptr b = registry_.parse_model_info_wkt(uint128{900, 0}, "d:\\m\\same.kgf", accessor());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->export_wkt(), b->export_wkt());
    EXPECT_EQ(a->model_file, b->model_file);
    EXPECT_EQ(a->title, b->title);
    EXPECT_FALSE(registry_.find_by_id(uint128{900, 0})) << "not added to the registry";
}

TEST_F(LocalHeightModels, ParamMt) {
    const std::string text = local_height_model_param_mt("d:\\m\\port.kgf", 900);
    const wkt_object method = transform_of(text);
    EXPECT_EQ(method.keyword(), "PARAM_MT");
    EXPECT_EQ(method.name(), "Geoid_Height_Model");
    ASSERT_TRUE(method.child("PARAMETER", "geoid_model_file"));
    EXPECT_EQ(method.child("PARAMETER", "geoid_model_file")->value_string(1), "d:\\m\\port.kgf") << "used as given";
    ASSERT_TRUE(method.child("PARAMETER", "orv_id"));
    EXPECT_EQ(method.child("PARAMETER", "orv_id")->value_string(1), "900");
    EXPECT_EQ(text,
              R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Geoid Height"],)"
              R"(PARAMETER["geoid_model_file","d:\m\port.kgf"],PARAMETER["file_format","KGF"],)"
              R"(PARAMETER["file_type","binary"],PARAMETER["file_unit",UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
              R"(PARAMETER["interpolation_method","tin"],PARAMETER["transformation_accuracy",0.05,)"
              R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["orv_id","900"],)"
              R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]]])");
    const wkt_object level = transform_of(local_height_model_param_mt("l.kgf", 1900));
    EXPECT_EQ(level.name(), "Height_Correction_Model");
    EXPECT_EQ(level.child("PARAMETER", "geoid_model_name")->value_string(1), "Height Level");
    EXPECT_EQ(level.child("PARAMETER", "orv_id")->value_string(1), "1900");
    EXPECT_EQ(local_height_model_param_mt("port.kgf", 5), "");
    EXPECT_EQ(local_height_model_param_mt("port.kgf", 0), "");
}

TEST_F(LocalHeightModels, ClosedDatasetGivesEmptyCrsNodes) {
    epsg_database closed{""};
    ASSERT_FALSE(closed.is_open());
    const std::string text = local_height_model_wkt("m.kgf", 900, closed, 4326, 5714);
    // Each empty node writes as nothing between its commas; read back, the
    // method and the authority are left.
    EXPECT_NE(text.find(R"(]]],,,AUTHORITY["ORV","900"]])"), std::string::npos) << text;
    const wkt_object transform = transform_of(text);
    ASSERT_EQ(transform.children().size(), 2u) << text;
    EXPECT_EQ(transform.children()[0].keyword(), "PARAM_MT");
    EXPECT_EQ(transform.children()[1].keyword(), "AUTHORITY");
    const std::string level = local_height_model_wkt("m.kgf", 1900, closed, 4326, 5714);
    EXPECT_NE(level.find(R"(]]],,VERT_CS["Local Height Level",)"), std::string::npos) << level;
    EXPECT_NE(level.find(R"(]]],,AUTHORITY["ORV","1900"]])"), std::string::npos) << level;

    // The registry still returns a record, filled as far as the text allows.
    const geoid_model_ptr record =
        registry_.parse_model_info_wkt(uint128{900, 0}, "m.kgf", [&closed]() -> epsg_database* { return &closed; });
    EXPECT_TRUE(record);
}

TEST_F(LocalHeightModels, EmptyPath) {
    const geoid_model_ptr record = registry_.parse_model_info_wkt(uint128{900, 0}, "", accessor());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->transform_name, "Local Geoid Height Model - ");
    EXPECT_EQ(record->model_file, "");
}

// Mended: a file name chosen by the user may hold a double quote; doubled,
// it stays one value and the text one TRANSFORM.
TEST_F(LocalHeightModels, QuoteInTheFileName) {
    for (std::int32_t id : {900, 1900}) {
        const std::string text = local_height_model_wkt("my \"best\" model.kgf", id, database(), 4326, 5714);
        const wkt_object transform = transform_of(text);
        EXPECT_EQ(transform.keyword(), "TRANSFORM");
        EXPECT_EQ(transform.children().size(), id == 900 ? 4u : 5u) << text;
        EXPECT_EQ(transform.name(), std::string(id == 900 ? "Local Geoid Height Model - " : "Local Height Level Model - ") +
                                        "my \"\"best\"\" model.kgf");
        const wkt_object* file = transform.find("PARAMETER", "geoid_model_file");
        ASSERT_TRUE(file) << text;
        EXPECT_EQ(file->value_string(1), "my \"\"best\"\" model.kgf");
        EXPECT_EQ(file->value_count(), 2u);
    }
    const wkt_object method = transform_of(local_height_model_param_mt("a\"b.kgf", 900));
    ASSERT_TRUE(method.child("PARAMETER", "geoid_model_file"));
    EXPECT_EQ(method.child("PARAMETER", "geoid_model_file")->value_string(1), "a\"\"b.kgf");
    EXPECT_EQ(method.children().size(), 9u);

    const geoid_model_ptr record = registry_.parse_model_info_wkt(uint128{900, 0}, "c:\\m\\q\"uote.kgf", accessor());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->orv_id, (uint128{900, 0})) << "the description still parses";
    EXPECT_EQ(record->model_file, "q\"\"uote.kgf");
}

}  // namespace
}  // namespace Orv::geo2
