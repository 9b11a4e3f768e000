// Managers written, read back and written again give the same text.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"
#include "tests/geo2/wkt/ReadManager.h"

namespace Orv::geo2::wkt {
namespace {

namespace corpus = OrvTest::wkt_corpus;

// The Helmert to WGS 84 of a built copy, the manager itself left as it is.
std::unique_ptr<transformation> Wgs84Matrix(const coordinate_manager& m) {
    coordinate_manager built = m;
    built.rebuild();
    return built.wgs84_matrix();
}

struct corpus_case {
    const char* name;
    std::function<coordinate_manager()> make;
};

const corpus_case round_trip_corpus[] = {
    {"geographic", corpus::geographic},
    {"UTM with TOWGS84", corpus::utm_towgs84},
    {"south-orientated TM", corpus::south_orientated},
    {"West Lambert", corpus::west_lambert},
    {"Mercator A", [] { return corpus::mercator_variant(1); }},
    {"Mercator B", [] { return corpus::mercator_variant(2); }},
    {"Mercator C", [] { return corpus::mercator_variant(3); }},
    {"projected compound with a geoid model", corpus::projected_with_geoid},
    {"engineering grid by one point", [] { return corpus::engineering(corpus::one_point_grid()); }},
    {"engineering grid by two points", [] { return corpus::engineering(corpus::two_point_grid()); }},
    {"vertical offset", corpus::vertical_offset},
    // In the WGS 84 form its shift is a PARAM_MT inside the DATUM.
    {"time-dependent Helmert", corpus::time_dependent_helmert},
    {"NTv2 grid transformation", corpus::ntv2_grid},
};

wkt_writer fixed_writer(int option) {
    wkt_writer writer(option);
    writer.clock = wkt_clock::fixed(1700000000, 0);
    return writer;
}


// The links the manager makes itself are left out of the text, a null
// transformation the user gave is not.
TEST(WktManagerRoundTrip, AGivenNullTransformationIsWritten) {
    coordinate_manager m = corpus::with_datums({corpus::ed50(), corpus::wgs84()});
    const null_transformation given(0x1011);
    m.add_transformation_definition("ED50", "WGS 84", &given, 1);
    m.rebuild();
    const std::string text = fixed_writer(0).manager_wkt(m, false);
    EXPECT_NE(text.find("TRANSFORM["), std::string::npos) << text;
}

// Three rounds: what the first text holds survives every reading.
TEST(WktManagerRoundTrip, WrittenReadAndWrittenAgain) {
    for (const corpus_case& c : round_trip_corpus)
        for (const int option : {0, 1})
            for (const bool to_wgs84 : {false, true}) {
                coordinate_manager m = c.make();
                wkt_writer writer = fixed_writer(option);
                const std::string text = writer.manager_wkt(m, to_wgs84);
                ASSERT_FALSE(text.empty()) << c.name;
                std::string previous = text;
                for (int round = 1; round <= 3; ++round) {
                    coordinate_manager back = OrvTest::read_manager(previous);
                    wkt_writer again = fixed_writer(option);
                    const std::string next = again.manager_wkt(back, to_wgs84);
                    EXPECT_EQ(next, text) << c.name << ", option " << option << (to_wgs84 ? ", WGS 84 form" : "")
                                          << ", round " << round;
                    previous = next;
                }
            }
}

// The south-orientated TM is written with its definition's false origin,
// and read back it holds the same.
TEST(WktManagerRoundTrip, SouthOrientatedFalseOriginIsTheDefinitions) {
    coordinate_manager m = corpus::south_orientated();
    wkt_writer writer = fixed_writer(0);
    const std::string text = writer.manager_wkt(m, false);
    EXPECT_NE(text.find(R"(PARAMETER["false_easting",50000],PARAMETER["false_northing",20000])"), std::string::npos)
        << text;
    coordinate_manager back = OrvTest::read_manager(text);
    const auto* south = dynamic_cast<const transverse_mercator_south*>(back.get_map_projection());
    ASSERT_NE(south, nullptr);
    EXPECT_TRUE(south->south_orientated());
    EXPECT_EQ(south->false_origin(), m.get_map_projection()->false_origin());
}

// A variant A Mercator on WGS 84 with nothing but zeros reads back as that
// Mercator, not as the web pseudo-Mercator.
TEST(WktManagerRoundTrip, MercatorVariantAStaysVariantA) {
    for (const int variant : {1, 2, 3}) {
        coordinate_manager m = corpus::mercator_variant(variant);
        coordinate_manager back = OrvTest::read_manager(fixed_writer(0).manager_wkt(m, false));
        const map_projection* p = back.get_map_projection();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(typeid(*p), typeid(mercator)) << variant;
        EXPECT_EQ(p->variant(), variant);
    }
}

// The time-dependent Helmert that TOWGS84 cannot hold is written inside the
// DATUM in the WGS 84 form: read back, it is the same shift as the list
// form's TRANSFORM, with its epochs, and moves a point the same way.
TEST(WktManagerRoundTrip, TimeDependentHelmertInsideTheDatumReadsBack) {
    coordinate_manager original = corpus::time_dependent_helmert();
    const std::unique_ptr<transformation> expected = Wgs84Matrix(original);
    const auto* h = dynamic_cast<const transformation_matrix_epoch*>(expected.get());
    ASSERT_NE(h, nullptr);
    std::unique_ptr<transform> expected_transform;
    h->make_transform(expected_transform);
    const vertex<double> xyz{3.9e6, 3.0e5, 5.0e6};
    vertex<double> expected_point{};
    expected_transform->apply(expected_point, xyz);
    for (const int option : {0, 1})
        for (const bool to_wgs84 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "option " << option << (to_wgs84 ? ", WGS 84 form" : ", list"));
            const std::string text = fixed_writer(option).manager_wkt(original, to_wgs84);
            // The WGS 84 form holds the shift inside the DATUM, ahead of PRIMEM.
            EXPECT_EQ(text.find("TRANSFORM[") == std::string::npos, to_wgs84);
            if (to_wgs84) {
                EXPECT_LT(text.find("PARAM_MT["), text.find("PRIMEM[")) << text;
            }
            coordinate_manager back = OrvTest::read_manager(text);
            const std::unique_ptr<transformation> read = Wgs84Matrix(back);
            const auto* r = dynamic_cast<const transformation_matrix_epoch*>(read.get());
            ASSERT_NE(r, nullptr) << text;
            EXPECT_EQ(r->reference_epoch(), h->reference_epoch());
            EXPECT_EQ(r->coordinate_epoch(), h->coordinate_epoch());
            EXPECT_EQ(r->translation_at_reference(), h->translation_at_reference());
            EXPECT_EQ(r->rotation_at_reference(), h->rotation_at_reference());
            EXPECT_EQ(r->scale_at_reference(), h->scale_at_reference());
            EXPECT_EQ(r->translation_rate(), h->translation_rate());
            EXPECT_EQ(r->rotation_rate(), h->rotation_rate());
            EXPECT_EQ(r->scale_rate(), h->scale_rate());
            std::unique_ptr<transform> t;
            r->make_transform(t);
            vertex<double> point{};
            t->apply(point, xyz);
            EXPECT_NEAR(point.x, expected_point.x, 1e-9);
            EXPECT_NEAR(point.y, expected_point.y, 1e-9);
            EXPECT_NEAR(point.z, expected_point.z, 1e-9);
            EXPECT_GT(std::hypot(point.x - xyz.x, point.y - xyz.y, point.z - xyz.z), 0.05) << "a real shift";
        }
}

}  // namespace
}  // namespace Orv::geo2::wkt
