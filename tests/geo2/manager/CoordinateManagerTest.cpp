/*
 * Checks how a coordinate_manager holds datums, finds them by name and keeps one of them current.
 * Datums get indexes in the order they are added, and projections, transformation definitions and
 * vertical datums are then set beside them. The definitions and the vertical datums name their
 * datums, and the manager turns those names into indexes. Each test builds its own manager, so no
 * state passes from one test to the next. The last test runs the longest path: naming,
 * definitions, prepare and then copies in a transform_manager.
 */
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/TransformManager.h"

#include <gtest/gtest.h>

#include <string>

#include "geo2/operations/Identity.h"
#include "tests/geo2/manager/ManagerDatums.h"

namespace {

using namespace Orv::geo2;

using OrvTest::Datum;

TEST(CoordinateManager, AddsEachNameOnceIgnoringCase) {
    coordinate_manager m;
    EXPECT_EQ(m.add_datum(Datum("ETRS89")), 0);
    EXPECT_EQ(m.add_datum(Datum("WGS 84")), 1);
    EXPECT_EQ(m.add_datum(Datum("ETRS89")), -1);
    EXPECT_EQ(m.add_datum(Datum("etrs89")), -1);
    EXPECT_EQ(m.datum_count(), 2);
    EXPECT_EQ(m.find_datum_index("wgs 84"), 1);
    // Only letter case is ignored, not spacing: "wgs 84" finds "WGS 84" at index 1, while "WGS84"
    // is a different name.
    EXPECT_EQ(m.find_datum_index("WGS84"), -1);
    EXPECT_EQ(m.datum_name(1), "WGS 84");
    EXPECT_EQ(m.datum_name(2), "??");
    EXPECT_EQ(m.get_datum(2), nullptr);
    EXPECT_EQ(m.get_datum(-1), nullptr);
}

TEST(CoordinateManager, FindDatumTriesTheCurrentDatumFirst) {
    coordinate_manager m;
    m.add_datum(Datum("North"));
    m.add_datum(Datum("South"));
    ASSERT_EQ(m.select_current_datum("South"), 1);
    // Renaming does not apply the duplicate test of add_datum: afterwards indexes 0 and 1 hold
    // names that differ only in case.
    m.set_name(coordinate_manager::component_datum, "NORTH");  // renames the current datum
    EXPECT_EQ(m.datum_name(1), "NORTH");
    EXPECT_EQ(m.current_datum_item().name(), "NORTH");
    EXPECT_EQ(m.find_datum("north"), m.get_datum(1)) << "the current datum before index 0";
    EXPECT_EQ(m.find_datum_index("north"), 0) << "the index search keeps index order";
    m.select_current_datum(-1);
    EXPECT_FALSE(m.has_current_datum());
    EXPECT_EQ(m.find_datum("north"), m.get_datum(0));
    EXPECT_EQ(m.find_datum("East"), nullptr);
}

TEST(CoordinateManager, Wgs84DatumIndex) {
    struct Row {
        std::vector<const char*> names;
        bool allow_itrf;
        std::int32_t index;
        std::int32_t entry;  // wgs84_datum: the found index, else WGS 84 or ITRF by name
    };
    const Row rows[] = {
        {{"ETRS89", "WGS 84"}, false, 1, 1},
        {{"ETRS89", "WGS_1984"}, false, 1, 1},  // "WGS" and "84" within the name
        {{"ETRS89", "ITRF2014"}, false, -1, 1},
        {{"ETRS89", "ITRF2014"}, true, 1, 1},
        {{"ITRF2014", "WGS 84"}, true, 1, 1},  // WGS 84 wins over an earlier ITRF
        {{"ED50"}, true, -1, -1},
    };
    for (const Row& r : rows) {
        coordinate_manager m;
        for (const char* n : r.names) m.add_datum(Datum(n));
        EXPECT_EQ(m.find_wgs84_datum(r.allow_itrf), r.index) << r.names.back() << " " << r.allow_itrf;
        // In the last row the entry is -1, for which get_datum returns null. In the third row the
        // index search refuses ITRF2014, yet wgs84_datum still returns it.
        EXPECT_EQ(m.wgs84_datum(), m.get_datum(r.entry));
    }
}

TEST(CoordinateManager, NamesTransformationsAndPreparation) {
    coordinate_manager m;
    m.add_datum(Datum("ED50"));
    m.add_datum(Datum("WGS 84"));
    m.set_name(coordinate_manager::component_datum, "WGS 84");  // nothing current yet: selects it
    EXPECT_EQ(m.current_datum_index(), 1);
    m.set_name(coordinate_manager::component_projection, "UTM 31N");
    m.set_name(coordinate_manager::component_system, "ED50 / UTM 31N");
    m.set_name(3, "ignored");
    EXPECT_EQ(m.get_projection().name(), "UTM 31N");
    EXPECT_EQ(m.name(), "ED50 / UTM 31N");

    const null_transformation t(0x1011);
    // A definition needs two different datums and a transformation; otherwise -1 is returned and
    // nothing is stored, so the first valid one still gets index 0.
    EXPECT_EQ(m.add_transformation_definition("ED50", "ED50", &t, 0), -1);
    EXPECT_EQ(m.add_transformation_definition("ED50", "WGS 84", nullptr, 0), -1);
    EXPECT_EQ(m.add_transformation_definition("ED50", "WGS 84", &t, 0), 0);
    EXPECT_EQ(m.add_transformation_definition("ED50", "WGS 84", &t, 0), 0) << "replaced, not added";
    ASSERT_EQ(m.transformation_definitions().size(), 1u);
    EXPECT_EQ(m.transformation_definitions()[0].source_datum().index(), 0);
    EXPECT_EQ(m.transformation_definitions()[0].target_datum().index(), 1);
    // The source datum, not current, becomes the secondary datum; the current one never does.
    EXPECT_EQ(m.set_secondary_datum(m.transformation_definitions()[0], false), 0);
    EXPECT_EQ(m.set_secondary_datum("WGS 84", false), -1);

    vertical_datum v("MSL");
    v.set_reference_datum_name("wgs 84");
    m.add_vertical_datum(v);
    m.add_vertical_datum(v);
    ASSERT_EQ(m.vertical_datums().size(), 1u);
    // prepare resolves the reference name without regard to case, so "wgs 84" becomes datum index
    // 1.
    EXPECT_TRUE(m.prepare());
    EXPECT_TRUE(m.is_prepared());
    EXPECT_EQ(m.vertical_datums()[0].reference_datum_index(), 1);
    EXPECT_EQ(m.angular_unit.name(), "degree") << "from the current datum";

    transform_manager list;
    EXPECT_EQ(list.add(m), 0);
    // Adding the same manager again is not treated as a duplicate: it gets index 1 and its own
    // copy.
    EXPECT_EQ(list.add(m), 1);
    EXPECT_EQ(list.get(1)->transformation_definitions().size(), 1u);
    EXPECT_NE(list.get(1)->transformation_definitions()[0].transformation(),
              m.transformation_definitions()[0].transformation())
        << "copies hold clones";
}

}  // namespace
