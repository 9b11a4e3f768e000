// Managers written, read back and written again give the same text.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

#include "geo2/wkt/WktWriter.h"
#include "tests/geo2/wkt/ManagerCorpus.h"
#include "tests/geo2/wkt/ReadManager.h"

namespace Orv::geo2::wkt {
namespace {

namespace corpus = OrvTest::wkt_corpus;

struct corpus_case {
    const char* name;
    std::function<coordinate_manager()> make;
    // The WGS 84 form reads back: its way to WGS 84 is a TOWGS84, or it has none.
    bool wgs84_form_reads_back = true;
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
    // Its PARAM_MT inside the DATUM is for other readers: this one takes a
    // TOWGS84 or a grid's CONCAT_MT there.
    {"time-dependent Helmert", corpus::time_dependent_helmert, false},
    {"NTv2 grid transformation", corpus::ntv2_grid},
};

wkt_writer fixed_writer(int option) {
    wkt_writer writer(option);
    writer.clock = wkt_clock::fixed(1700000000, 0);
    return writer;
}


// Three rounds: what the first text holds survives every reading.
TEST(WktManagerRoundTrip, WrittenReadAndWrittenAgain) {
    for (const corpus_case& c : round_trip_corpus)
        for (const int option : {0, 1})
            for (const bool to_wgs84 : {false, true}) {
                if (to_wgs84 && !c.wgs84_form_reads_back) continue;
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

}  // namespace
}  // namespace Orv::geo2::wkt
