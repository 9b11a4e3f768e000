#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/operations/Identity.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

TEST(Identity, ReturnsItsInputAndMakesIdentities) {
    const identity id;
    vertex<double> out{9, 9, 9};
    EXPECT_EQ(&id.apply(out, {1.5, -2.25, 100}), &out);
    EXPECT_EQ(out, (vertex<double>{1.5, -2.25, 100}));
    id.apply(out, {std::nan(""), 0, 0});
    EXPECT_TRUE(std::isnan(out.x)) << "not-a-number passes through";

    std::unique_ptr<transform> inverse, copy;
    id.inverse(inverse);
    id.clone(copy);
    for (const transform* t : {static_cast<const transform*>(inverse.get()), static_cast<const transform*>(copy.get()),
                               static_cast<const transform*>(&id)}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->type_info(), typeid(identity));
    }
}

TEST(NullTransformation, IsNullWhateverItsStatus) {
    null_transformation t(0x1011);
    EXPECT_EQ(t.status(), status_none);
    EXPECT_TRUE(t.is_null());
    EXPECT_TRUE(t.is_status_11());
    EXPECT_FALSE(t.has_status());
    t.set_status(status_made_link);
    EXPECT_TRUE(t.has_status());
    const status_item<status_type_t>& as_status = t;
    EXPECT_TRUE(as_status.is_status_11()) << "through the status part as well";

    EXPECT_EQ(t.operation_type(), 0);
    EXPECT_EQ(t.coordinate_kind(), 0x1011);
    EXPECT_EQ(t.method_code(), 0);
    EXPECT_EQ(t.method_name(), "");
    EXPECT_EQ(t.method_authority(), authority("EPSG", 0));
    t.set_method_name("Null");
    t.set_method_authority(authority("ORV", 3));
    EXPECT_EQ(t.method_name(), "Null");
    EXPECT_EQ(t.method_authority(), authority("ORV", 3));

    std::unique_ptr<transform> made;
    t.make_transform(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->type_info(), typeid(identity));

    std::unique_ptr<transformation> copy;
    t.clone(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->is_null());
    EXPECT_EQ(copy->coordinate_kind(), 0x1011);
    EXPECT_EQ(copy->status(), status_made_link);
    EXPECT_EQ(copy->method_name(), "Null");

    const auto* op = dynamic_cast<null_transformation_operation*>(t.operation());
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->source().kind, 0x1011);
    EXPECT_EQ(op->target().kind, 0x1011);
    EXPECT_EQ(op->source().crs_name, "");
    EXPECT_EQ(op->type(), 0);
}

TEST(NullTransformation, ItemDefaults) {
    null_transformation t(0x1011);
    EXPECT_EQ(t.name(), "");
    EXPECT_EQ(t.linear_unit().factor(), 1.0);
    EXPECT_TRUE(t.area_equals(world_radian_area()));
    t.update();  // does nothing
    EXPECT_TRUE(t.is_special(transformation_parameter_id_t(6)));
    EXPECT_FALSE(t.is_special(transformation_parameter_id_t(7)));
    t.reset_area();
    EXPECT_EQ(t.area().name(), "World");
    EXPECT_EQ(t.area().item_authority(), authority("EPSG", 1262));
}

position_item at(double x, double y, double z) {
    position_item p("input", 0x1011);
    p.point = {x, y, z};
    return p;
}

TEST(NullTransformationOperation, ForwardAndReverseCopyToBothSides) {
    struct Case {
        const char* direction;
        bool forward;
    };
    for (const Case c : {Case{"forward", true}, Case{"reverse", false}}) {
        SCOPED_TRACE(c.direction);
        null_transformation_operation op(0x1011);
        const position_item in = at(3875000.5, 332000.25, 5029000.75);
        position_item& out = c.forward ? op.forward(in) : op.reverse(in);
        EXPECT_EQ(&out, c.forward ? &op.target() : &op.source());
        for (const position_item* side : {&op.source(), &op.target()}) {
            EXPECT_EQ(side->point, in.point);
            EXPECT_EQ(side->set_mask & 0x0F, 0x0F);
        }
        EXPECT_EQ(op.source().crs_name, "") << "only the coordinates are copied";

        std::unique_ptr<operation> copy;
        op.clone(copy);
        ASSERT_NE(dynamic_cast<null_transformation_operation*>(copy.get()), nullptr);
        EXPECT_EQ(copy->target().point, in.point);
        copy->release();
        EXPECT_EQ(copy->target().point, in.point) << "release holds nothing to drop";
    }
}

// Its positions open to the test.
struct open_operation : null_transformation_operation {
    open_operation() : null_transformation_operation(0x1011) {}
    position_item& source_side() { return source_; }
    position_item& target_side() { return target_; }
};

TEST(Operation, ForwardNeededAfterAForwardComputation) {
    open_operation op;
    EXPECT_TRUE(op.forward_needed({0, 0, 0})) << "a fresh operation holds no result";
    EXPECT_TRUE(op.reverse_needed({0, 0, 0}));

    op.forward(at(10.0, 20.0, 30.0));
    struct Case {
        double tolerance;
        vertex<double> p;
        bool needed;
    };
    const Case cases[] = {
        {0.0, {10.0, 20.0, 30.0}, true},  // no tolerance: never near
        {0.5, {10.0, 20.0, 30.0}, false}, {0.5, {10.25, 19.75, 30.0}, false},
        {0.5, {10.5, 20.0, 30.0}, true},   // at the tolerance
        {0.5, {10.0, 20.0, 30.75}, true},  // beyond it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.p.x << " " << c.p.z);
        open_operation probe(op);
        probe.source_side().tolerance = c.tolerance;
        probe.target_side().tolerance = c.tolerance;
        EXPECT_EQ(probe.forward_needed(c.p), c.needed);
        EXPECT_EQ(probe.reverse_needed(c.p), c.needed);
    }
}

TEST(Operation, ForwardNeededWhenTheResultIsMarked) {
    open_operation op;
    op.forward(at(1.0, 2.0, 3.0));
    op.source_side().tolerance = 1.0;
    EXPECT_FALSE(op.forward_needed({1, 2, 3}));
    op.target_side().set_mask = 0x010F;  // a flag in the high byte voids the result
    EXPECT_TRUE(op.forward_needed({1, 2, 3}));
}

TEST(Operation, CrsTestsAndBounds) {
    open_operation op;
    EXPECT_FALSE(op.source_defined());
    EXPECT_FALSE(op.target_defined());
    position_item& source = op.source_side();
    position_item& target = op.target_side();
    source.crs_name = "WGS 84";
    EXPECT_FALSE(op.source_defined()) << "a name without a code";
    source.crs_id = 4326;
    EXPECT_TRUE(op.source_defined());
    EXPECT_FALSE(op.target_defined());
    target.crs_id = 0;
    EXPECT_FALSE(op.target_defined()) << "a code without a name";
    target.crs_name = "ED50";
    EXPECT_TRUE(op.target_defined());

    // Only the grid operations know the ellipsoids they were made for.
    const geodetic_datum wgs = geodetic_datum::wgs_84();
    const geodetic_datum grs = geodetic_datum::grs_1980();
    EXPECT_TRUE(op.differs_from_datums(wgs, grs));
    EXPECT_FALSE(op.fits_datums(wgs, wgs));
}

}  // namespace
