// Transform endpoints: the fixed tables of preferred transformations and
// geoid models (transcribed here again), the kind-flag widening, the hub
// of an end, completion to WGS 84 and copies of a completed end.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geo2/manager/TransformEndpoint.h"
#include "geo2/predefined/ModelRegistries.h"
#include "tests/geo2/manager/CrsTransformFixture.h"
#include "tests/geo2/support/GridWriter.h"

namespace Orv::geo2::test {
namespace {

using TransformEndpointSuite = CrsTransformSuite;

// Every TRANSFORM child of the list by its EPSG code, in order.
std::vector<std::string> transform_codes(const CrsDefinition& d) {
    std::vector<std::string> codes;
    for (const wkt::wkt_object& child : d.wkt()->children()) {
        if (child.keyword() != "TRANSFORM") continue;
        const wkt::wkt_object* authority = nullptr;
        for (const wkt::wkt_object& c : child.children())
            if (c.keyword() == "AUTHORITY") authority = &c;
        // The code is the second value of the AUTHORITY entry, counted from 0:
        // AUTHORITY["EPSG","1149"] gives "1149". A TRANSFORM without an authority appears under
        // its name, so it still shows up in a comparison.
        codes.push_back(authority != nullptr ? authority->value_string(1) : child.name());
    }
    return codes;
}

TEST_F(TransformEndpointSuite, PreferredTransformations) {
    // The first code is the return value and the second comes back through the reference argument.
    // The area can change the first alone: 4267 to 4326 gives 1241 in area 1349 but 1243 in 2373,
    // with 1188 second in both. No preference is reported as 0 and -1.
    const struct {
        epsg_code source, target, area;
        epsg_code first, second;
    } cases[] = {
        {4267, 4326, 1349, 1241, 1188},
        // Alaska is covered by 2373 only.
        {4267, 4326, 2373, 1243, 1188},
        {4267, 4326, 2374, 1241, 1188},
        {4267, 4326, 1262, 1241, 1188},
        {4139, 4326, 1262, 1461, 1188},
        {4135, 4326, 1262, 1454, 1188},
        {4152, 4326, 1337, harn_transformation, 1188},
        {4202, 4326, 1262, 1803, 1150},
        {4203, 4269, 1262, 1804, 1150},
        {4277, 4258, 1262, 7709, 1149},
        // Not towards a WGS 84 equivalent, or a source without a choice.
        {4267, 4230, 1349, 0, -1},
        {4230, 4326, 1262, 0, -1},
        {4326, 4326, 1262, 0, -1},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a code left by the case before cannot pass for a result.
        epsg_code second = -1;
        EXPECT_EQ(TransformEndpoint::preferred_transformation(reader(), c.source, c.target, c.area, second), c.first)
            << c.source << " to " << c.target << " in " << c.area;
        EXPECT_EQ(second, c.second) << c.source << " to " << c.target;
    }
}

// The box stands for area 100000: over France both ED50 to ETRS89
// transformations cover it and the better one is found.
TEST_F(TransformEndpointSuite, SearchInABox) {
    // The order is west, east, south, north in degrees, the same as in the set_user_extent call
    // further down.
    const double france[4] = {-4.0, 8.0, 43.0, 50.0};
    EXPECT_EQ(TransformEndpoint::find_transformation_in_box(reader(), france, 4230, 4258), ed50_to_etrs89);
    // Stored the other way round: not found.
    EXPECT_EQ(TransformEndpoint::find_transformation_in_box(reader(), france, 4258, 4230), 0);
    // A null box is accepted and simply finds nothing.
    EXPECT_EQ(TransformEndpoint::find_transformation_in_box(reader(), nullptr, 4230, 4258), 0);
}

TEST_F(TransformEndpointSuite, GeoidModelIds) {
    // Several vertical codes may share a model, as 5703, 6357, 6358 and 6360 do with 92. An id of
    // 0 means no model, which is the answer for 5714 and 5702 even on WGS 84. With 4230 as the
    // horizontal system the whole table gives 0.
    const struct {
        epsg_code vertical;
        std::int32_t id;
    } table[] = {{3855, 15}, {5773, 4},  {5798, 14}, {5709, 2},  {5783, 9},  {5613, 28}, {5718, 27},
                 {5799, 26}, {5711, 12}, {5713, 84}, {6647, 87}, {5730, 5},  {5621, 18}, {5720, 61},
                 {5721, 62}, {5703, 92}, {6358, 92}, {6357, 92}, {6360, 92}, {5714, 0},  {5702, 0}};
    for (const auto& row : table) {
        EXPECT_EQ(TransformEndpoint::geoid_model_id(reader(), row.vertical, 4326, 1262), row.id) << row.vertical;
        EXPECT_EQ(TransformEndpoint::geoid_model_id(reader(), row.vertical, 4230, 1262), 0) << row.vertical;
    }
    // ODN only inside Great Britain.
    EXPECT_EQ(TransformEndpoint::geoid_model_id(reader(), 5701, 4326, 2792), 30);
    EXPECT_EQ(TransformEndpoint::geoid_model_id(reader(), 5701, 4326, 1262), 0);
    EXPECT_EQ(TransformEndpoint::geoid_model_id(reader(), 5701, 4326, 1298), 0);
}

TEST_F(TransformEndpointSuite, KindFlagsAndCodeTests) {
    // The low byte is kept. Bit 0x02 adds 0x0100, and either of 0x04 and 0x20 adds 0x1000, once
    // even if both are set: 0x26 becomes 0x0026 + 0x0100 + 0x1000 = 0x1126.
    const struct {
        std::uint8_t flags;
        std::uint16_t wide;
    } cases[] = {{0x00, 0x0000}, {0x02, 0x0102}, {0x04, 0x1004}, {0x20, 0x1020},
                 {0x12, 0x0112}, {0x26, 0x1126}, {0x08, 0x0008}, {0xFF, 0x11FF}};
    // The cast makes a failure print a number, since a stream writes an 8-bit integer as a
    // character.
    for (const auto& c : cases) EXPECT_EQ(TransformEndpoint::widen_kind_flags(c.flags), c.wide) << int(c.flags);
    EXPECT_TRUE(TransformEndpoint::is_harn_code(4152));
    EXPECT_FALSE(TransformEndpoint::is_harn_code(4269));
    EXPECT_TRUE(TransformEndpoint::is_british_grid_code(27700));
    EXPECT_TRUE(TransformEndpoint::is_british_grid_code(7405));
    EXPECT_FALSE(TransformEndpoint::is_british_grid_code(27701));
}

TEST_F(TransformEndpointSuite, EndsFromDefinitions) {
    // An endpoint's from is the very pointer passed in, so these definitions have to outlive the
    // endpoints built on them.
    const auto wgs84 = Epsg(4326);
    const auto utm = Epsg(32631);
    const TransformEndpoint geographic(&reader(), wgs84.get(), false);
    const TransformEndpoint projected(&reader(), utm.get(), true);
    const TransformEndpoint none(&reader(), nullptr, true);
    EXPECT_EQ(geographic.from, wgs84.get());
    // 274 is 0x0112, the widened form of 0x12.
    EXPECT_EQ(geographic.kind_flags, 274);
    EXPECT_EQ(geographic.hub_kind_flags, 274);
    EXPECT_TRUE(geographic.is_hub);
    EXPECT_FALSE(geographic.is_source);
    EXPECT_EQ(geographic.hub_datum_name, TransformEndpoint::hub_datum_name_of(wgs84->manager()));
    EXPECT_EQ(projected.kind_flags & 0x0F, 4);
    EXPECT_FALSE(projected.is_hub);
    EXPECT_TRUE(projected.is_source);
    EXPECT_TRUE(projected.valid());
    // A null definition may be passed; the endpoint is then constructed but reports itself as not
    // valid.
    EXPECT_FALSE(none.valid());
    EXPECT_TRUE(TransformEndpoint::hub_datum_name_of(nullptr).empty());
}

// ED50 reaches WGS 84 only through ETRS89 in this dataset.
TEST_F(TransformEndpointSuite, Ed50IsCompletedThroughEtrs89AndCopiesForgetIt) {
    const auto ed50 = Epsg(4230);
    TransformEndpoint end(&reader(), ed50.get(), true);
    ASSERT_FALSE(end.is_hub);
    // Taken before completion, because a copy is expected to return to exactly this text.
    const std::string before = end.wkt_text();
    // A box in France: both ED50 to ETRS89 transformations cover it, the
    // better one is taken.
    reader().set_user_extent(-4.0, 8.0, 43.0, 50.0);
    end.complete_to_wgs84(nullptr);
    EXPECT_EQ(end.hub_datum_name, "WGS_84");
    // The order is the order of travel: first ED50 to ETRS89, then 1149 from there to WGS 84.
    // Neither step needs a geoid registry, hence the null argument above.
    const std::vector<std::string> expected{std::to_string(ed50_to_etrs89), "1149"};
    EXPECT_EQ(transform_codes(end), expected);

    // A copy drops the appended TRANSFORM entries but keeps the source pointer and the hub datum
    // name found by completion. Assignment below has to treat the text in the same way.
    const TransformEndpoint copy(end);
    EXPECT_EQ(copy.wkt_text(), before);
    EXPECT_TRUE(transform_codes(copy).empty());
    EXPECT_EQ(copy.from, ed50.get());
    EXPECT_EQ(copy.hub_datum_name, "WGS_84");
    TransformEndpoint assigned(&reader());
    assigned = end;
    EXPECT_EQ(assigned.wkt_text(), before);
}

TEST_F(TransformEndpointSuite, AnEndWithATransformIsLeftAsItIs) {
    const std::string ed50 =
        R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const std::string wgs84 =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
    const auto d = Definition(ed50 + R"(,TRANSFORM["ED50_to_WGS84",)" + ed50 + "," + wgs84 +
                              R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],)"
                              R"(PARAMETER["dz",-121]]])");
    // Without this check the test could pass for the wrong reason, with an ED50 definition whose
    // TRANSFORM had been lost in reading.
    ASSERT_TRUE(d->has_transformations());
    TransformEndpoint end(&reader(), d.get(), true);
    const std::string before = end.wkt_text();
    end.complete_to_wgs84(nullptr);
    EXPECT_EQ(end.wkt_text(), before);
}

// A registry holding geoid model 15 over a small GTX file of the test writer.
class GeoidRegistryFixture {
public:
    GeoidRegistryFixture() {
        OrvTest::grid_nodes nodes{4, 4, {}};
        // Heights rise by 1 per column and by 0.5 per row, so neighbouring nodes differ: row 2,
        // column 3 holds 30 + 3 + 1 = 34.
        for (std::uint32_t r = 0; r < 4; ++r)
            for (std::uint32_t c = 0; c < 4; ++c) nodes.values.push_back({30.0 + c + 0.5 * r, 0.0});
        OrvTest::grid_writer gtx;
        gtx.header = OrvTest::gtx_header({4, 4, 0.0, 40.0, 1.0, 1.0}, true);
        gtx.big_endian = true;
        // The path must be stored before the model list is read, because read() writes it into the
        // record's text.
        path_ = files_.write("orv_test_egm.gtx", gtx.write(nodes));
        registry_.load();
    }
    const geoid_model_registry& registry() const { return registry_; }

private:
    geoid_model_list::list_type read() const {
        auto record = std::make_shared<wkt::geoid_model_info>();
        const std::string text =
            R"(TRANSFORM["Test EGM",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Test EGM"],)"
            R"(PARAMETER["geoid_model_file",")" + path_ + R"("],PARAMETER["file_format","gtx"],)"
            R"(PARAMETER["interpolation_method","bilinear"]],GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]],)"
            R"(VERT_CS["EGM2008 height",AUTHORITY["EPSG","3855"]],AUTHORITY["ORV","15"]])";
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a list.
        EXPECT_TRUE(record->read(text));
        return {record};
    }
    OrvTest::scratch_files files_;
    std::string path_;
    // The lambda captures this and reads path_ when it is called, so the fixture has to stay at
    // its address while the list is in use.
    geoid_model_list wkt_models_{[this] { return read(); }};
    // Left empty on purpose, so a model the registry finds can come only from the WKT record.
    geoid_model_list xml_models_{[] { return geoid_model_list::list_type(); }};
    // Declared last because it holds the addresses of both lists: they are constructed before it
    // and destroyed after it.
    geoid_model_registry registry_{&wkt_models_, &xml_models_};
};

// WGS 84 itself needs no transformation: only the geoid model's TRANSFORM
// is appended (its text begins with ",", which the reader drops).
TEST_F(TransformEndpointSuite, VerticalCrsOnWgs84GainsOnlyTheGeoidModel) {
    const GeoidRegistryFixture geoids;
    // Id 15 is the model that vertical code 3855 maps to, so it must be in the registry before
    // completion can be expected to add anything.
    ASSERT_TRUE(geoids.registry().find_by_id(uint128_from_int(15)));
    const auto compound = Epsg(9518);
    ASSERT_NE(compound->codes(), nullptr);
    ASSERT_EQ(compound->codes()->geographic_crs, 4326);
    ASSERT_EQ(compound->codes()->vertical_crs, 3855);
    TransformEndpoint end(&reader(), compound.get(), true);
    const std::size_t before = end.wkt()->child_count();
    end.complete_to_wgs84(&geoids.registry());
    // Exactly one new child shows that no horizontal transformation came along with the geoid
    // model.
    ASSERT_EQ(end.wkt()->child_count(), before + 1);
    const wkt::wkt_object& added = end.wkt()->children().back();
    EXPECT_EQ(added.keyword(), "TRANSFORM");
    EXPECT_EQ(added.name(), "2D_to_3D_transformation");
    EXPECT_NE(added.find("VERT_CS"), nullptr);
    // Without a registry nothing can be added.
    TransformEndpoint bare(&reader(), compound.get(), true);
    EXPECT_FALSE(bare.complete_to_wgs84(nullptr));
    EXPECT_EQ(bare.wkt()->child_count(), before);
}

}  // namespace
}  // namespace Orv::geo2::test
