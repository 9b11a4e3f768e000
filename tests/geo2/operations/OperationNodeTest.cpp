#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::test_operation;

constexpr vertex<double> kEarlier{0.25, 0.5, 10.0};
constexpr vertex<double> kOther{1.0, 2.0, 3.0};

const char* const kRefused =
    "Invalid Input in operation: operation_geodetic_datum, input: "
    "(1.000000000000000,2.000000000000000,3.000000000000000), expected: "
    "(1.250000000000000,1.500000000000000,11.000000000000000)";

bool all_nan(const vertex<double>& p) { return std::isnan(p.x) && std::isnan(p.y) && std::isnan(p.z); }

// Each input policy mode, in both directions, for an input of this
// operation and for one of another system; the operation first holds a
// result for kEarlier, which a refused input must never replace as valid.
TEST(OperationNode, InputPolicyModes) {
    struct Case {
        std::int32_t mode;
        bool forward;
        bool matching;
    };
    std::vector<Case> cases;
    for (std::int32_t mode : {1, 2, 3})
        for (bool forward : {true, false})
            for (bool matching : {true, false}) cases.push_back({mode, forward, matching});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.forward ? " forward" : " reverse")
                                        << (c.matching ? " matching" : " other system"));
        test_operation op;
        op.input_policy().set_mode(c.mode);
        const std::uint16_t input_kind = c.forward ? 0x0112 : 0x1011;
        const position_item earlier("A", input_kind, kEarlier);
        auto run = [&](const position_item& p) -> position_item& { return c.forward ? op.forward(p) : op.reverse(p); };
        run(earlier);
        ASSERT_EQ(op.calls, 1);

        const position_item input(c.matching ? "A" : "B", input_kind, kOther);
        const position_item& output = c.forward ? op.target() : op.source();
        const double shift = c.forward ? 1.0 : -1.0;
        if (c.matching) {
            EXPECT_EQ(&run(input), &output);
            EXPECT_EQ(output.point, (vertex<double>{1.0 + shift, 2.0 + shift, 3.0 + shift}));
            EXPECT_EQ(output.set_mask, 0x000F);
            EXPECT_EQ(op.calls, 2);
            continue;
        }
        if (c.mode == 3) {
            try {
                run(input);
                ADD_FAILURE() << "no exception";
            } catch (const geo_error& e) {
                if (c.forward) {
                    EXPECT_STREQ(e.what(), kRefused);
                }
                EXPECT_EQ(std::string(e.what()).rfind("Invalid Input in operation: operation_geodetic_datum", 0), 0u);
            }
            EXPECT_TRUE(output.holds_point()) << "the earlier result stands";
            EXPECT_EQ(output.point, (vertex<double>{0.25 + shift, 0.5 + shift, 10.0 + shift}))
                << "untouched by the refused input";
            run(earlier);
            EXPECT_EQ(op.calls, 1) << "and is reused";
            continue;
        }
        EXPECT_EQ(&run(input), &output);
        // the target is the expected position in both directions
        if (c.forward) {
            EXPECT_EQ(op.input_policy().message(), kRefused);
        }
        if (c.mode == 1) {
            EXPECT_EQ(output.point, kOther) << "mode 1 passes the input";
        } else {
            EXPECT_TRUE(all_nan(output.point));
        }
        EXPECT_EQ(output.set_mask, 0x010F);
        EXPECT_FALSE(output.holds_point()) << "a refused input is no result";
        EXPECT_EQ(op.calls, 1);

        position_item& again = run(earlier);
        EXPECT_EQ(op.calls, 2) << "the earlier input computes again";
        EXPECT_EQ(again.point, (vertex<double>{0.25 + shift, 0.5 + shift, 10.0 + shift}));
        EXPECT_EQ(again.set_mask, 0x000F);
    }
}

TEST(OperationNode, ForwardReusesWithinTheToleranceBox) {
    test_operation op;
    const position_item first("A", 0x0112, {0.0, 0.5, 10.0});
    op.forward(first);
    ASSERT_EQ(op.calls, 1);
    const double tolerance = op.source().tolerance;
    ASSERT_EQ(tolerance, 1.5696105811844188e-11);

    op.forward(position_item("A", 0x0112, {0.5 * tolerance, 0.5, 10.0}));
    EXPECT_EQ(op.calls, 1) << "inside the box: the cached result";
    EXPECT_EQ(op.target().point.x, 1.0);
    op.forward(position_item("A", 0x0112, {std::nextafter(tolerance, 1.0), 0.5, 10.0}));
    EXPECT_EQ(op.calls, 2) << "one step outside: computed";
}

TEST(OperationNode, ResultComputesTheMissingSideOnce) {
    test_operation op;
    EXPECT_TRUE(op.set_position(position_item("A", 0x1011, {5, 6, 7})));
    EXPECT_FALSE(op.source().holds_point());
    EXPECT_EQ(op.result("A", 0x0112), (vertex<double>{4, 5, 6}));
    EXPECT_EQ(op.calls, 1);
    EXPECT_EQ(op.result("A", 0x0112), (vertex<double>{4, 5, 6}));
    EXPECT_EQ(op.calls, 1) << "the stored point";

    try {
        op.result("B", 0x0112);
        ADD_FAILURE() << "no exception";
    } catch (const undefined_result& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
    }
    EXPECT_THROW(op.result(4326, 0x0112), undefined_result);
    test_operation empty;
    EXPECT_THROW(empty.result("A", 0x1011), undefined_result) << "neither side holds a point";
}

TEST(OperationNode, NodesAndValidity) {
    test_operation op;
    EXPECT_EQ(op.source_node(), -1);
    EXPECT_EQ(op.assign_nodes(4), 6);
    EXPECT_EQ(op.source_node(), 4);
    EXPECT_EQ(op.target_node(), 5);
    EXPECT_EQ(op.find_node(5), &op);
    EXPECT_EQ(op.find_node(6), nullptr);

    op.set_position({5, 6, 7}, "A", 0x1011);
    std::vector<std::int32_t> nodes{99};
    EXPECT_EQ(op.valid_nodes(nodes), 1);
    EXPECT_EQ(nodes, (std::vector<std::int32_t>{99, 5})) << "only the target";
    EXPECT_EQ(&op.target_result(), &op.target());
    EXPECT_THROW(op.source_result(), undefined_result);

    op.target_side().set_mask |= 0x0400;  // outside the area of use
    EXPECT_FALSE(op.has_any_result());
    EXPECT_FALSE(op.has_result("A", 0x1011));
    EXPECT_TRUE(op.has_position("A", 0x1011));
    nodes.clear();
    EXPECT_EQ(op.valid_nodes(nodes), 0);
    EXPECT_THROW(op.target_result(), undefined_result);
}

TEST(OperationNode, TypeNames) {
    struct Case {
        std::int32_t type;
        const char* name;
    };
    for (const Case c : {Case{0, "operation_null"}, Case{1, "operation_geodetic_datum"},
                         Case{14, "operation_norway_offshore"}, Case{15, "??"}, Case{-1, "??"}}) {
        EXPECT_EQ(operation_type_name(c.type), c.name);
    }
}

TEST(OperationNode, CopySwapAndNaming) {
    test_operation a;
    a.assign_nodes(2);
    a.input_policy().set_mode(3);
    a.forward(position_item("A", 0x0112, kEarlier));
    test_operation b(a);
    EXPECT_EQ(b.target().point, a.target().point);
    EXPECT_EQ(b.input_policy().mode(), 3);
    EXPECT_EQ(b.source_node(), 2);

    test_operation c;
    c.set_crs_names("S", "T", true);
    c.set_crs_ids(1, 2, true);
    EXPECT_EQ(c.source().crs_name, "T");
    EXPECT_EQ(c.target().crs_id, 1);
    EXPECT_TRUE(c.source_defined());
    c.swap(a);
    EXPECT_EQ(a.source().crs_name, "T");
    EXPECT_EQ(c.source().crs_name, "A");
    EXPECT_EQ(c.input_policy().mode(), 3);
    EXPECT_EQ(c.source_node(), 2);
    EXPECT_EQ(a.crs_id(), 2);
    EXPECT_EQ(c.crs_id(), -1);
    EXPECT_EQ(c.crs_name(), "A");

    EXPECT_TRUE(a.is_linked_to(&b) == false);
    EXPECT_TRUE(b.is_linked_to(&c));
    EXPECT_FALSE(b.is_linked_to(nullptr));
}

TEST(OperationNode, ConvertByTheMatchingSide) {
    test_operation op;
    op.assign_nodes(0);
    const position_item other("B", 0x0112, kOther);
    EXPECT_EQ(&op.convert(other), &other) << "no side: the input unchanged";
    EXPECT_EQ(op.calls, 0);

    position_item p("mine", 0x0112, kOther);
    p.crs_name = "A";
    EXPECT_TRUE(op.convert_after(p, 0, "A", 0x1011));
    EXPECT_EQ(p.point, (vertex<double>{2, 3, 4}));
    EXPECT_EQ(p.kind, 0x1011);

    position_item late("A", 0x1011, kOther);
    EXPECT_FALSE(op.convert_after(late, 2, "A", 0x0112)) << "both nodes before the node";
    EXPECT_FALSE(op.convert_before(late, -1, "A", 0x0112)) << "the node before both";
}

}  // namespace
