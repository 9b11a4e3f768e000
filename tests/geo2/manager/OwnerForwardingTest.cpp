#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/geo2/support/TestOwner.h"
#include "tests/geo2/operations/TestOperation.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::test_owner;
using OrvTest::test_operation;

TEST(OperationOwner, BringToThroughTheDatumOperation) {
    test_operation op;
    test_operation datum;
    const position_item geographic("A", 0x0112);
    position_item p("mine", 0x1011, {5, 6, 7});
    p.crs_name = "A";

    EXPECT_FALSE(op.bring_to(p, geographic)) << "no owner";
    EXPECT_EQ(op.find_operation(1, 0x0112, "A"), nullptr);

    test_owner owner;
    op.set_owner(&owner);
    EXPECT_FALSE(op.to_geographic(p, geographic)) << "the owner has no datum operation";
    EXPECT_EQ(owner.asked_type, 1);
    EXPECT_EQ(owner.asked_kind, 0x0112);
    EXPECT_EQ(owner.asked_name, "A");

    owner.found = &datum;
    EXPECT_TRUE(op.bring_to(p, geographic));
    EXPECT_EQ(p.point, (vertex<double>{4, 5, 6})) << "the datum operation's reverse";
    EXPECT_EQ(p.kind, 0x0112);
    EXPECT_EQ(datum.calls, 1);
    EXPECT_TRUE(op.bring_to(p, geographic)) << "already there";
    EXPECT_EQ(datum.calls, 1);

    EXPECT_TRUE(op.to_geocentric(p, position_item("A", 0x1011)));
    EXPECT_EQ(p.point, (vertex<double>{5, 6, 7}));
    EXPECT_EQ(p.kind, 0x1011);

    const position_item by_id("A", 42, 0x0112);
    datum.set_crs_id(42);
    p.crs_id = 42;
    EXPECT_TRUE(op.to_geographic(p, by_id));
    EXPECT_EQ(owner.asked_id, 42) << "asked by id when the wanted id is set";
    EXPECT_FALSE(op.bring_to(p, position_item("G", 0x1014))) << "neither geographic nor geocentric";
    EXPECT_TRUE(op.bring_to_kind(p, position_item("G", 0x1014)));
}

TEST(OperationOwner, OwnersPolicyTakesPrecedenceWhenSet) {
    test_operation op;
    test_owner owner;
    op.set_owner(&owner);
    op.failure_policy().set_mode(1);
    vertex<double> out;
    op.apply_failure_policy(out, {1, 2, 3}, true);
    EXPECT_EQ(out.z, 3.0) << "the owner's mode 0 leaves the operation's own";
    owner.set_coverage_policy(2);
    op.apply_failure_policy(out, {1, 2, 3}, true);
    EXPECT_TRUE(std::isnan(out.z));
    EXPECT_EQ(out.x, 1.0);
    owner.set_input_policy(3);
    EXPECT_THROW(op.apply_input_policy(out, {1, 2, 3}, false), geo_error);
}

// A geocentric transformation from datum 10 to datum 20 that adds 100.
class shift_operation : public transformation_operation {
public:
    shift_operation() : transformation_operation(4, 0x1011, "A", "B") { set_crs_ids(10, 20, false); }
    void release() override {}
    void clone(std::unique_ptr<operation>& out) const override { out = std::make_unique<shift_operation>(*this); }
    position_item& forward(const position_item& p) override {
        return step(p, true, [](vertex<double>& out, const vertex<double>& in) {
            out = {in.x + 100, in.y + 100, in.z + 100};
        });
    }
    position_item& reverse(const position_item& p) override {
        return step(p, false, [](vertex<double>& out, const vertex<double>& in) {
            out = {in.x - 100, in.y - 100, in.z - 100};
        });
    }
};

TEST(OperationOwner, ConvertViaGeocentric) {
    shift_operation op;
    EXPECT_THROW(op.convert_via_geocentric(10), undefined_result) << "no owner";
    test_owner owner;
    op.set_owner(&owner);
    EXPECT_THROW(op.convert_via_geocentric(10), undefined_result) << "no datum operation";

    test_operation datum;
    datum.set_crs_id(10);
    owner.found = &datum;
    EXPECT_THROW(op.convert_via_geocentric(10), undefined_result) << "the datum holds no geocentric point";
    datum.forward(position_item("A", 10, 0x0112, {1, 2, 3}));
    const position_item& out = op.convert(position_item("A", 10, 0x0112, {1, 2, 3}));
    EXPECT_EQ(out.point, (vertex<double>{102, 103, 104}));
    EXPECT_EQ(out.crs_id, 20);
    EXPECT_EQ(owner.asked_kind, 0x1011);
    EXPECT_EQ(owner.asked_id, 10);
}

}  // namespace
