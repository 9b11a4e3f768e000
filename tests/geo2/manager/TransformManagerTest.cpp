/*
 * Checks that a list of coordinate managers holds working copies: the operations inside each copy
 * must name that copy, not the manager it was copied from, as their owner. One helper makes a
 * small two-datum manager, built or unbuilt, and another walks a manager's operations and compares
 * owners. The tests run these over adding, building, appending, copying and growing the list, then
 * over managers read from WKT and written back. The owner check needs a built manager, so entries
 * copied unbuilt have to be built before it.
 */
#include "geo2/manager/TransformManager.h"

#include <gtest/gtest.h>

#include <string>

#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using wkt::wkt_reader;
using wkt::wkt_writer;

// The two datums lie on different ellipsoids and are joined by a shift of 1, 2, 3 m, so a built
// manager has operations to own. Datum 0, which carries the plain name, is current, and the tests
// tell entries apart by it.
coordinate_manager Named(const std::string& name, bool built) {
    coordinate_manager m;
    m.add_datum(geodetic_datum(name, datum_ellipsoid::international_1924(), datum_meridian()));
    m.add_datum(geodetic_datum(name + " 2", datum_ellipsoid::bessel_1841(), datum_meridian()));
    m.select_current_datum(0);
    const transformation_matrix h(1, 2, 3, unit_of_measure::meter());
    m.add_transformation_definition(name, name + " 2", &h, 0);
    if (built) m.rebuild();
    return m;
}

// Every operation the manager lists, its paths' included, names it as owner.
void ExpectOwnedBy(const coordinate_manager& m) {
    // Without this an unbuilt manager could pass, with nothing to compare.
    ASSERT_FALSE(m.datum_operations().empty());
    for (const operation* op : m.datum_operations()) {
        if (op != nullptr) {
            EXPECT_EQ(op->owner(), &m);
        }
    }
    for (const operation* op : m.transformation_operations()) {
        if (op != nullptr) {
            EXPECT_EQ(op->owner(), &m);
        }
    }
    for (std::int32_t s = 0; s < m.datum_count(); ++s)
        for (std::int32_t t = 0; t < m.datum_count(); ++t) {
            const datum_transformation* p = m.find_datum_path(s, t);
            if (p == nullptr) continue;
            for (const operation* op : p->operations()) EXPECT_EQ(op->owner(), &m);
        }
}

TEST(TransformManager, ListOfCopies) {
    transform_manager list;
    EXPECT_EQ(list.get(0), nullptr);
    EXPECT_EQ(list.get(-1), nullptr);
    EXPECT_FALSE(list.all_prepared()) << "an empty list";
    EXPECT_EQ(list.add(Named("A", false)), 0);
    EXPECT_EQ(list.add(Named("B", true)), 1);
    EXPECT_EQ(list.add(Named("C", false)), 2);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.get(3), nullptr);
    ASSERT_NE(list.get(1), nullptr);
    EXPECT_EQ(list.get(1)->current_datum_name(), "B");
    EXPECT_EQ(list.get(1)->datum_count(), Named("B", true).datum_count());
    const transform_manager& constant = list;
    EXPECT_EQ(constant.get(2), list.get(2));
    // Prepared is less than built: A counts as prepared although its operation list is still
    // empty, as checked below.
    EXPECT_TRUE(list.all_prepared());
    ExpectOwnedBy(*list.get(1));
    EXPECT_TRUE(list.get(0)->datum_operations().empty()) << "an unbuilt manager is copied unbuilt";

    // Gives A and C the operations they lacked; the owner check would stop at its first assertion
    // on them otherwise.
    list.build_all();
    for (std::int32_t i = 0; i < list.count(); ++i) ExpectOwnedBy(*list.get(i));
    list.rebuild_all();
    list.refresh_all();
    for (std::int32_t i = 0; i < list.count(); ++i) ExpectOwnedBy(*list.get(i));

    list.append(list);
    EXPECT_EQ(list.count(), 3) << "appending the list to itself adds nothing";
    transform_manager other;
    other.append(list);
    other.append(list);
    ASSERT_EQ(other.count(), 6);
    // The order is A, B, C, A, B, C, so index 4 is the B of the second append.
    EXPECT_EQ(other.get(4)->current_datum_name(), "B");
    const transform_manager copy = other;
    ASSERT_EQ(copy.count(), 6);
    for (std::int32_t i = 0; i < copy.count(); ++i) ExpectOwnedBy(*copy.get(i));

    coordinate_manager unprepared;
    other.add(unprepared);
    EXPECT_FALSE(other.all_prepared());
}

// Growing the list never leaves an operation naming a moved or destroyed
// manager as its owner.
TEST(TransformManager, GrownToAHundredBuiltManagers) {
    transform_manager list;
    for (int i = 0; i < 100; ++i) list.add(Named("D" + std::to_string(i), true));
    for (std::int32_t i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(i);
        coordinate_manager& m = *list.get(i);
        EXPECT_EQ(m.current_datum_name(), "D" + std::to_string(i));
        ExpectOwnedBy(m);
        // The owner is used, not only compared.
        m.set_coverage_policy(2);
        // Reads the mode just set on m through the owner pointer; an owner left at old storage
        // could not be relied on to show it.
        for (const operation* op : m.transformation_operations()) {
            if (op != nullptr) {
                EXPECT_EQ(op->owner()->coverage_policy().mode(), 2);
            }
        }
    }
}

TEST(TransformManager, ReadIntoAndWrittenBack) {
    const std::string text =
        R"(GEOGCS["Site",DATUM["Site datum",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]]])";
    wkt_reader reader;
    transform_manager list;
    ASSERT_TRUE(reader.append_coordinate_manager(text, list, true));
    ASSERT_TRUE(reader.append_coordinate_manager(text, list, false));
    ASSERT_EQ(list.count(), 2);
    ExpectOwnedBy(*list.get(0));
    wkt_writer writer(0);
    const std::string written = writer.first_manager_wkt(list);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(written.rfind(R"(GEOGCS["Site",)", 0), 0u) << written;
    coordinate_manager back;
    ASSERT_TRUE(reader.read_coordinate_manager(written, back, true));
    EXPECT_EQ(back.current_datum_name(), "Site");
}

}  // namespace
