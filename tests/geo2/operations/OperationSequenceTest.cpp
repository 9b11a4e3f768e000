// The conversions within a datum and the paths between datums: linking and
// bridging neighbours, walking a position up and down the kinds, running a
// path, and the two maps that hold them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/operations/OperationSequence.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::test_operation;

constexpr std::int32_t kDatum = 5;

// A counting operation between two kinds of datum 5.
test_operation node(std::uint16_t source_kind, std::uint16_t target_kind, std::int32_t type) {
    test_operation op(source_kind, target_kind, type);
    op.set_crs_id(kDatum);
    return op;
}

TEST(DatumConversion, LinkAndBridge) {
    test_operation geodetic = node(kind_geographic, kind_geocentric, 1);
    test_operation projection = node(kind_geographic, kind_projected, 8);
    test_operation helmert = node(kind_geocentric, kind_geocentric, 4);
    // A type-1 operation of the datum that joins nothing here.
    test_operation stray = node(kind_projected, kind_local_grid, 1);
    // Ends in degrees: no bridge type joins it to radians.
    test_operation degrees = node(kind_local_grid, 0x0212, 4);

    struct Case {
        const char* what;
        std::vector<operation*> list;
        bool throws;
        std::vector<operation*> linked;
    };
    // In the second case helmert and projection share no kind. geodetic, geocentric on one side
    // and geographic on the other, goes between them, so three entries become four and the same
    // pointer stands in the list twice.
    const Case cases[] = {
        {"geographic datum and projection share a side", {&geodetic, &projection}, false, {&geodetic, &projection}},
        {"bridged by the list's geographic datum operation",
         {&geodetic, &helmert, &projection},
         false,
         {&geodetic, &helmert, &geodetic, &projection}},
        {"no geographic datum operation to bridge", {&helmert, &projection}, true, {}},
        {"the bridge found does not join the current operation", {&stray, &helmert, &projection}, true, {}},
        {"a null entry", {&geodetic, nullptr}, true, {}},
        {"a null first entry", {nullptr, &geodetic}, true, {}},
        {"kinds that admit no bridge", {&degrees, &projection}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datum_conversion conversion(kDatum);
        // A null goes in here without complaint; the failure is expected from link(). The
        // operations are locals held by pointer, so they must outlive the conversion.
        for (operation* op : c.list) conversion.push_back(op);
        if (c.throws) {
            try {
                conversion.link();
                ADD_FAILURE() << "no exception";
            } catch (const invalid_sequence& e) {
                EXPECT_STREQ(e.what(), "geo2::error: Cannot link two unrelated operations");
            }
            // A failed link() may already have put in one bridge, but it must not go on inserting:
            // three entries may end as four at most.
            EXPECT_LE(conversion.size(), c.list.size() + 1) << "bounded";
            continue;
        }
        conversion.link();
        EXPECT_EQ(conversion.operations(), c.linked);
    }
}

// projection lifts geographic to projected; from there engineering leads to the local grid and
// vertical to the height kind. Going down runs the same operation backward, hence 9 from 10 in the
// second case.
TEST(DatumConversion, ConvertToKind) {
    test_operation geodetic = node(kind_geographic, kind_geocentric, 1);
    test_operation projection = node(kind_geographic, kind_projected, 8);
    test_operation engineering = node(kind_projected, kind_local_grid, 3);
    test_operation vertical = node(kind_projected, kind_height, 2);
    datum_conversion conversion(kDatum);
    for (operation* op : {&geodetic, &projection, &engineering, &vertical}) conversion.push_back(op);

    struct Case {
        const char* what;
        std::uint16_t from;
        std::uint16_t wanted;
        vertex<double> expected;  // each step adds 1, each step back takes 1
        int projection_calls, engineering_calls, vertical_calls;
    };
    // From geocentric no step applies, and no exception tells the caller: point and kind just stay
    // as they were. Compare the kind afterwards to see whether the conversion took place.
    const Case cases[] = {
        {"geographic to projected", kind_geographic, kind_projected, {11, 21, 31}, 1, 0, 0},
        {"projected to geographic", kind_projected, kind_geographic, {9, 19, 29}, 1, 0, 0},
        {"geocentric: nothing", kind_geocentric, kind_projected, {10, 20, 30}, 0, 0, 0},
        {"projected to local by the 0x0c bits", kind_projected, kind_local_grid, {11, 21, 31}, 0, 1, 0},
        {"projected to projected height by the 0x30 bits", kind_projected, kind_height, {11, 21, 31}, 0, 0, 1},
        {"already there", kind_projected, kind_projected, {10, 20, 30}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (test_operation* op : {&geodetic, &projection, &engineering, &vertical}) {
            // The cases share the operations, which keep their last result. With {10, 20, 30}
            // coming in again, a kept result could be handed out without a call and the counts
            // below would be off.
            op->clear_points();
            op->calls = 0;
        }
        position_item p(std::string(), kDatum, c.from, {10, 20, 30});
        conversion.convert_to_kind(p, c.wanted);
        EXPECT_EQ(p.point, c.expected);
        const bool moved = c.expected != vertex<double>{10, 20, 30};
        EXPECT_EQ(p.kind, moved ? c.wanted : c.from);
        EXPECT_EQ(projection.calls, c.projection_calls);
        EXPECT_EQ(engineering.calls, c.engineering_calls);
        EXPECT_EQ(vertical.calls, c.vertical_calls);
        EXPECT_EQ(geodetic.calls, 0) << "the geographic datum operation adds no kind bit";
    }
    EXPECT_EQ(conversion.make_position({1, 2, 3}, kDatum, kind_geographic, kind_projected).point,
              (vertex<double>{2, 3, 4}));
}

// convert_to_kind picks operations by kind bits and calls them directly: a
// position of another kind (degrees) reaches the projection's input policy,
// and what comes back is never a valid result, nor reused.
TEST(DatumConversion, ConvertToKindWithAPositionOfAnotherKind) {
    for (std::int32_t mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        test_operation projection = node(kind_geographic, kind_projected, 8);
        projection.input_policy().set_mode(mode);
        datum_conversion conversion(kDatum);
        conversion.push_back(&projection);
        // 0.125, 0.875 and their sums with 1 are exact in binary, so results can be compared with
        // ==. This first run leaves a result in the projection for the later positions to meet.
        position_item earlier(std::string(), kDatum, kind_geographic, {0.125, 0.875, 0});
        conversion.convert_to_kind(earlier, kind_projected);
        ASSERT_EQ(projection.calls, 1);

        // The numbers are the same as before and only the kind differs. A comparison of
        // coordinates alone would hand out the earlier result for a position in degrees.
        position_item degrees(std::string(), kDatum, 0x0212, {0.125, 0.875, 0});
        // Mode 3 refuses the position by throwing. Modes 1 and 2 return a flagged one, with NaN
        // coordinates in mode 2 only.
        if (mode == 3) {
            EXPECT_THROW(conversion.convert_to_kind(degrees, kind_projected), geo_error);
        } else {
            conversion.convert_to_kind(degrees, kind_projected);
            // 0x010F is the 0x000F of a set point plus the flag 0x0100, and that flag is enough to
            // make holds_point() false.
            EXPECT_EQ(degrees.set_mask, 0x010F);
            EXPECT_FALSE(degrees.holds_point());
            EXPECT_EQ(std::isnan(degrees.point.x), mode == 2);
        }
        position_item again(std::string(), kDatum, kind_geographic, {0.125, 0.875, 0});
        conversion.convert_to_kind(again, kind_projected);
        EXPECT_EQ(again.point, (vertex<double>{1.125, 1.875, 1}));
        EXPECT_EQ(again.set_mask, 0x000F);
        // In mode 3 the throw leaves the first result in place, so this position is answered from
        // it and the count stays 1. In modes 1 and 2 that result no longer stands, and the
        // projection computes a second time.
        EXPECT_EQ(projection.calls, mode == 3 ? 1 : 2) << "computed again unless the earlier result stood";
    }
}

TEST(DatumConversion, KindSteps) {
    const test_operation projection = node(kind_geographic, kind_projected, 8);
    const test_operation engineering = node(kind_projected, kind_local_grid, 3);
    const test_operation geodetic = node(kind_geographic, kind_geocentric, 1);
    struct Case {
        std::uint16_t current, wanted;
        const operation* op;
        bool up, down;
    };
    // In the fourth row engineering counts as a step up from geographic although it starts at
    // projected. The decision rests on kind bits, so a true answer does not mean that the
    // operation takes the current kind as its input.
    const Case cases[] = {
        {kind_geographic, kind_projected, &projection, true, false},
        {kind_projected, kind_geographic, &projection, false, true},
        {kind_projected, kind_projected, &projection, false, false},
        {kind_geographic, kind_local_grid, &engineering, true, false},
        {kind_local_grid, kind_projected, &engineering, false, true},
        {kind_geographic, kind_geocentric, &geodetic, false, false},
        {kind_geographic, kind_projected, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.current << " to " << c.wanted);
        EXPECT_EQ(can_step_up(c.current, c.wanted, c.op), c.up);
        EXPECT_EQ(can_step_down(c.current, c.wanted, c.op), c.down);
    }
    // The bit added is the one the operation arrives at: 0x04 for projected, 0x08 for the local
    // grid, 0x20 for the height kind. geodetic adds none, which is why neither step function
    // accepts it above.
    EXPECT_EQ(added_kind_bits(projection), 0x04);
    EXPECT_EQ(added_kind_bits(engineering), 0x08);
    EXPECT_EQ(added_kind_bits(node(kind_projected, kind_height, 2)), 0x20);
    EXPECT_EQ(added_kind_bits(geodetic), 0);

    struct Level {
        std::uint16_t a, b;
        int difference;
    };
    // The low four bits are compared first, wanted minus current, and the 0x30 bits count only
    // when those are equal. Projected to local grid is 0x8 - 0x4 = 4; projected to height is 0x20
    // - 0x10 = 0x10. A positive result means up.
    const Level levels[] = {
        {kind_geographic, kind_projected, 2},     // low bits: 0x2 to 0x4
        {kind_projected, kind_geographic, -2},
        {kind_projected, kind_local_grid, 4},
        {kind_projected, kind_height, 0x10},       // same low bits: 0x10 to 0x20
        {kind_height, kind_projected, -0x10},
        {kind_projected, kind_projected, 0},
        {0x1014, 0x2014, 0},                       // units only
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(testing::Message() << std::hex << l.a << " to " << l.b);
        EXPECT_EQ(kind_level_difference(l.a, l.b), l.difference);
    }
}

// prepare() has two ways to fail, and callers must handle both: it returns false when a conversion
// is empty and throws when neighbours cannot be linked.
TEST(DatumConversion, PrepareNumbersTheNodes) {
    test_operation geodetic = node(kind_geographic, kind_geocentric, 1);
    test_operation projection = node(kind_geographic, kind_projected, 8);
    datum_conversion conversion(kDatum);
    EXPECT_FALSE(conversion.prepare()) << "empty";
    conversion.push_back(&geodetic);
    conversion.push_back(&projection);
    EXPECT_TRUE(conversion.prepare());
    // The operation at index i gets the numbers 2i and 2i + 1. The second one therefore has 2 and
    // 3, although it shares its geographic side with the first.
    EXPECT_EQ(geodetic.source_node(), 0);
    EXPECT_EQ(geodetic.target_node(), 1);
    EXPECT_EQ(projection.source_node(), 2);
    EXPECT_EQ(projection.target_node(), 3);

    datum_conversion_map map;
    map.add_operation(kDatum, &geodetic);
    map.add_operation(kDatum, &projection);
    // The map files by the id it is given, not by the operation's own, so the projection of datum
    // 5 can stand under 7 as well.
    map.add_operation(7, &projection);
    EXPECT_TRUE(map.prepare());
    map.conversion(7)->clear();
    EXPECT_FALSE(map.prepare()) << "an empty conversion";
    datum_conversion_map unrelated;
    test_operation helmert = node(kind_geocentric, kind_geocentric, 4);
    unrelated.add_operation(kDatum, &helmert);
    unrelated.add_operation(kDatum, &projection);
    EXPECT_THROW(unrelated.prepare(), invalid_sequence);
}

TEST(DatumConversionMap, AddFindAndPositions) {
    test_operation projection = node(kind_geographic, kind_projected, 8);
    datum_conversion_map map;
    // A negative id or a null operation is dropped silently, and no empty conversion is left
    // behind under id 3.
    map.add_operation(-1, &projection);
    map.add_operation(3, nullptr);
    EXPECT_EQ(map.size(), 0u) << "nothing added";
    map.add_operation(kDatum, &projection);
    ASSERT_NE(map.conversion(kDatum), nullptr);
    EXPECT_EQ(map.conversion(kDatum)->crs_id(), kDatum);
    // The first form goes by kind and id and matches the projection by its target; the second adds
    // the type and matches it by its source.
    EXPECT_EQ(map.find(kind_projected, kDatum), &projection);
    EXPECT_EQ(map.find(8, kind_geographic, kDatum), &projection);
    EXPECT_EQ(map.find(1, kind_geographic, kDatum), nullptr);
    EXPECT_EQ(map.find_operation(8, kDatum), &projection);
    EXPECT_EQ(map.find(kind_projected, 6), nullptr) << "no conversion of that id";
    EXPECT_EQ(map.find_operation(8, -1), nullptr);

    projection.forward(position_item("A", kDatum, kind_geographic, {1, 2, 3}));
    // Without the clearing, the old source {1, 2, 3} would stand beside the new target {7, 8, 9}
    // as if the two were a pair.
    map.set_point({7, 8, 9}, kDatum, kind_projected);
    EXPECT_FALSE(projection.source().holds_point()) << "cleared first";
    EXPECT_EQ(projection.target().point, (vertex<double>{7, 8, 9}));
    position_item p(std::string(), kDatum, kind_projected, {7, 8, 9});
    map.convert_to_kind(p, kind_geographic);
    EXPECT_EQ(p.point, (vertex<double>{6, 7, 8}));
    map.clear_points();
    EXPECT_FALSE(projection.has_any_result());
    map.clear();
    EXPECT_EQ(map.size(), 0u);
}

TEST(DatumTransformation, RunStopsAtTheTargetsGeographicResult) {
    test_operation helmert(kind_geocentric, kind_geocentric, 4);
    helmert.set_crs_ids(1, 2, false);
    test_operation geodetic(kind_geographic, kind_geocentric, 1);
    geodetic.set_crs_id(2);
    test_operation beyond(kind_geographic, kind_projected, 8);
    beyond.set_crs_id(2);
    datum_transformation path(1, 2);
    // The casts give the braced list a single element type, which nullptr beside a test_operation
    // pointer would not allow. The null entry shows that the walk passes over it.
    for (operation* op : {static_cast<operation*>(&helmert), static_cast<operation*>(nullptr),
                          static_cast<operation*>(&geodetic), static_cast<operation*>(&beyond)})
        path.push_back(op);

    position_item p(std::string(), 1, kind_geocentric, {10, 20, 30});
    // helmert takes {10, 20, 30} to {11, 21, 31} in datum 2; geodetic, run backward to geographic,
    // brings it to {10, 20, 30} again. So the equal numbers come from two steps, and the projected
    // kind asked for is not reached.
    path.run(p, 2, kind_projected);
    EXPECT_EQ(p.crs_id, 2);
    EXPECT_EQ(p.kind, kind_geographic) << "the geographic result of datum 2";
    EXPECT_EQ(p.point, (vertex<double>{10, 20, 30}));
    EXPECT_EQ(beyond.calls, 0) << "the walk stopped before it";

    // With geocentric wanted, the walk ends after helmert, so only its added 1 shows.
    position_item q = path.position_at({10, 20, 30}, kind_geocentric, 2, kind_geocentric);
    EXPECT_EQ(q.crs_id, 2);
    EXPECT_EQ(q.kind, kind_geocentric);
    EXPECT_EQ(q.point, (vertex<double>{11, 21, 31}));
}

TEST(DatumTransformation, CopiesLeaveOutNulls) {
    test_operation a(kind_geocentric, kind_geocentric, 4);
    test_operation b(kind_geocentric, kind_geocentric, 4);
    operation_sequence_container list;
    list.push_back(&a);
    list.push_back(nullptr);
    list.push_back(&b);
    // Copying closes the gaps, so an index into the original need not hold in the copy: &b moves
    // from 2 to 1.
    const operation_sequence_container copy(list);
    EXPECT_EQ(copy.operations(), (std::vector<operation*>{&a, &b}));
    // at() gives null both for a null entry and for an index out of range; compare the index with
    // size() to tell them apart.
    EXPECT_EQ(list.at(1), nullptr);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    operation_sequence_container assigned;
    assigned = list;
    EXPECT_EQ(assigned.size(), 2u);

    // A path whose only entry is null is empty once copied.
    datum_transformation path(1, 2);
    path.push_back(nullptr);
    datum_transformation copied(path);
    EXPECT_EQ(copied.source_datum(), 1);
    EXPECT_EQ(copied.target_datum(), 2);
    EXPECT_TRUE(copied.empty());
    // The original still holds its null and the copy holds nothing, yet both must fail alike. A
    // path without a real operation throws, with the input point in the exception, rather than
    // return that point as if it were converted.
    for (datum_transformation* t : {&path, &copied}) {
        try {
            t->position_at({1, 2, 3}, kind_geocentric, 2, kind_geocentric);
            ADD_FAILURE() << "no exception";
        } catch (const undefined_result& e) {
            EXPECT_EQ(e.point(), (vertex<double>{1, 2, 3}));
        }
    }
}

TEST(DatumTransformationMap, AddAndFind) {
    datum_transformation_map map;
    map.add(-1, datum_transformation(-1, 5));
    EXPECT_EQ(map.size(), 0u);
    map.add(2, datum_transformation(2, 3));
    map.add(2, datum_transformation(2, 5));
    // Adding the same pair twice is allowed and must leave both targets of source 2 findable.
    map.add(2, datum_transformation(2, 5));
    ASSERT_NE(map.find(2, 5), nullptr);
    EXPECT_EQ(map.find(2, 5)->target_datum(), 5);
    EXPECT_EQ(map.find(2, 3)->target_datum(), 3);
    EXPECT_EQ(map.find(-1, 5), nullptr);
    EXPECT_EQ(map.find(2, -1), nullptr);
    // Source 2 is known but has no path to 4, while source 4 has no paths at all; both end in
    // null, not in an exception.
    EXPECT_EQ(map.find(2, 4), nullptr);
    EXPECT_EQ(map.find(4, 5), nullptr);
    map.clear();
    EXPECT_EQ(map.find(2, 5), nullptr);
}

}  // namespace
